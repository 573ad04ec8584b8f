// An installation whose configuration names no teacher password (the package's): the teacher tab
// asks the first teacher to choose one, and nothing else opens the area until then.
#include "base/constants.h"
#include "store/settings_store.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/password_change.h"
#include "teacher/ui/teacher_tab.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velora;

namespace {

// The window on a fresh root whose configuration has neither default_password nor
// teacher_password_hash.
test::AppFixture without_password() {
    return test::AppFixture({}, "", [](AppContext& context) {
        context.config.default_password.clear();
        context.config.teacher_password_hash.clear();
    });
}

// Shown in the teacher tab, whichever tab is in front.
bool shown(DicteeApp& app, const char* name) {
    return test::find<QWidget>(app, name)->isVisibleTo(test::find<TeacherTab>(app, "teacher_tab"));
}

std::optional<std::string> stored_password(const test::AppFixture& f) {
    return get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_ARGON2_KEY));
}

void choose(DicteeApp& app, const QString& password, const QString& confirmation) {
    test::find<QLineEdit>(app, "first_password_entry")->setText(password);
    test::find<QLineEdit>(app, "first_password_confirm")->setText(confirmation);
    test::find<QPushButton>(app, "first_password_btn")->click();
}

QString error_text(DicteeApp& app) {
    return test::find<QLabel>(app, "teacher_error_label")->text();
}

} // namespace

class FirstPasswordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_first_teacher_chooses_the_password_then_logs_in_with_it() {
        test::AppFixture f = without_password();
        DicteeApp& app = f.app();
        auto* tab = test::find<TeacherTab>(app, "teacher_tab");
        test::show_tab(app, "teacher_tab");
        QVERIFY(shown(app, "first_password_form"));
        QVERIFY(!shown(app, "teacher_password_entry"));

        // Each refusal says why, empties both entries and stores nothing.
        const struct {
            const char* password;
            const char* confirmation;
            const char* why;
        } refusals[] = {
            {"", "", "au moins 4 caractères"},
            {"éàü", "éàü", "au moins 4 caractères"},
            {"Préau 2027", "Préau 2028", "ne correspondent pas"},
        };
        for (const auto& r : refusals) {
            choose(app, QString::fromUtf8(r.password), QString::fromUtf8(r.confirmation));
            QVERIFY2(error_text(app).contains(QString::fromUtf8(r.why)), qPrintable(error_text(app)));
            QVERIFY(test::find<QLineEdit>(app, "first_password_entry")->text().isEmpty());
            QVERIFY(test::find<QLineEdit>(app, "first_password_confirm")->text().isEmpty());
            QVERIFY(!app.teacher_access().is_open());
            QCOMPARE(stored_password(f), std::nullopt);
        }

        choose(app, QStringLiteral("Preau 2027"), QStringLiteral("Preau 2027"));
        QVERIFY(app.teacher_access().is_open());
        QVERIFY(shown(app, "results_panel"));
        QVERIFY(!shown(app, "login_panel"));
        QVERIFY(stored_password(f).has_value());
        QVERIFY(stored_password(f)->starts_with("$argon2id$"));

        // After a logout the usual login asks for it.
        tab->teacher_logout();
        QVERIFY(!shown(app, "first_password_form"));
        QVERIFY(shown(app, "teacher_password_entry"));
        auto* entry = test::find<QLineEdit>(app, "teacher_password_entry");
        // A wrong password is emptied: the next one typed is not appended to it.
        QTest::keyClicks(entry, QStringLiteral("mauvais"));
        tab->teacher_login();
        QVERIFY(!app.teacher_access().is_open());
        QCOMPARE(error_text(app), QStringLiteral("Mot de passe incorrect."));
        QCOMPARE(entry->text(), QString());
        QTest::keyClicks(entry, QStringLiteral("Preau 2027"));
        QTest::keyClick(entry, Qt::Key_Return);
        QVERIFY(app.teacher_access().is_open());
    }

    // A pupil at the PC before the teacher: no way round the form into the area.
    void nothing_opens_the_area_before_a_password_is_chosen() {
        test::AppFixture f = without_password();
        DicteeApp& app = f.app();
        auto* tab = test::find<TeacherTab>(app, "teacher_tab");
        test::show_tab(app, "teacher_tab");
        for (const QString& typed : {QString(), QStringLiteral("Dictees"), QStringLiteral(" ")}) {
            test::find<QLineEdit>(app, "teacher_password_entry")->setText(typed);
            tab->teacher_login();
            QVERIFY(!app.teacher_access().is_open());
        }
        QVERIFY(!shown(app, "results_panel"));
        // The settings tab's password form asks for a login first and stores nothing.
        test::show_tab(app, "settings_tab");
        test::find<QLineEdit>(app, "new_pass_entry")->setText(QStringLiteral("pirate1"));
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(QStringLiteral("pirate1"));
        test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        QVERIFY(!app.teacher_access().is_open());
        QCOMPARE(stored_password(f), std::nullopt);
        // Coming back, the form still asks for the first password.
        test::show_tab(app, "teacher_tab");
        QVERIFY(shown(app, "first_password_form"));
        QVERIFY(app.teacher_access().needs_first_password());
    }

    // With a password in the configuration, the usual login only.
    void a_configured_password_shows_no_first_access_form() {
        test::AppFixture f;
        test::show_tab(f.app(), "teacher_tab");
        QVERIFY(!shown(f.app(), "first_password_form"));
        QVERIFY(shown(f.app(), "teacher_password_entry"));
    }
};

VELORA_QTEST_MAIN(FirstPasswordTest)

#include "first_password_test.moc"
