// The teacher passwords an admin sets without a clear password where pupils can read it: by
// velora-cli set-teacher-password from a pipe, or by teacher_password_hash in the configuration.
// Either opens the window's teacher area; the shipped clear password then does not.
#include "store/teacher_password.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/teacher_tab.h"

#include <QLineEdit>

using namespace velora;

namespace {

bool login(DicteeApp& app, const QString& password) {
    test::find<QLineEdit>(app, "teacher_password_entry")->setText(password);
    test::find<TeacherTab>(app, "teacher_tab")->teacher_login();
    const bool open = app.teacher_access().is_open();
    if (open) {
        test::find<TeacherTab>(app, "teacher_tab")->teacher_logout();
    }
    return open;
}

} // namespace

class TeacherPasswordLoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void password_set_from_a_pipe_opens_the_teacher_area() {
        test::TempDir conf;
        const std::filesystem::path config = test::write_test_config(conf.path());
        test::AppFixture f([&](const AppPaths& paths) {
            const test::ProgramRun r = test::run_program(
                "/bin/sh", {"-c", "printf 'Mon secret\\n' | \"$0\" set-teacher-password --root \"$1\" --config \"$2\"",
                            test::cli_program().string(), paths.root.string(), config.string()});
            QVERIFY2(r.code == 0, r.err.c_str());
        });
        QVERIFY(login(f.app(), QStringLiteral("Mon secret")));
        QVERIFY(!login(f.app(), QStringLiteral("Dictees")));
    }

    void configured_hash_stands_in_for_the_clear_password() {
        const std::string hash = hash_password_argon2id("Classe verte");
        test::AppFixture f({}, "", [&](AppContext& context) {
            context.config.default_password.clear();
            context.config.teacher_password_hash = hash;
        });
        QVERIFY(login(f.app(), QStringLiteral("Classe verte")));
        QVERIFY(!login(f.app(), QStringLiteral("Dictees")));
        QVERIFY(!login(f.app(), QString()));
    }
};

VELORA_QTEST_MAIN(TeacherPasswordLoginTest)

#include "teacher_password_login_test.moc"
