#include "store/settings_store.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/teacher_auto_lock.h"
#include "teacher/ui/teacher_tab.h"

#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace velora;
using namespace std::chrono_literals;

namespace {

// A steady clock the test moves on itself.
struct FakeClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point(1h));

    TeacherAutoLock::Clock clock() const {
        return [now = now] {
            return *now;
        };
    }
    void advance(std::chrono::steady_clock::duration by) const { *now += by; }
};

TeacherTab& teacher_tab(DicteeApp& app) {
    return *test::find<TeacherTab>(app, "teacher_tab");
}

// The teacher area as a pupil would find it: the login, not the results.
bool shows_only_the_login(DicteeApp& app) {
    return !test::find<QWidget>(app, "login_panel")->isHidden() &&
           test::find<QWidget>(app, "results_panel")->isHidden();
}

QString login_message(DicteeApp& app) {
    return test::find<QLabel>(app, "teacher_error_label")->text();
}

// Opens the area with the clock of `clock`.
bool open_area(DicteeApp& app, const FakeClock& clock) {
    teacher_tab(app).auto_lock().set_clock(clock.clock());
    return test::log_in_teacher(app);
}

} // namespace

class AutoLockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void locks_after_the_delay_without_input_and_says_why() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        const FakeClock clock;
        QVERIFY(open_area(app, clock));
        test::show_tab(app, "teacher_tab");
        TeacherAutoLock& lock = teacher_tab(app).auto_lock();
        clock.advance(10min - 1s);
        lock.check();
        QVERIFY(app.teacher_access().is_open());
        clock.advance(1s);
        lock.check();
        QVERIFY(!app.teacher_access().is_open());
        QVERIFY(shows_only_the_login(app));
        QCOMPARE(login_message(app), QStringLiteral("Session enseignant fermée après 10 min d'inactivité."));
        // The status line no longer speaks of the results it hid.
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Session enseignant fermée après 10 min d'inactivité."));
        // The settings tab locks with it; the teacher tab stays in front with its message.
        QVERIFY(!test::find<QWidget>(app, "settings_teacher_section")->isEnabled());
        QVERIFY(!test::find<QWidget>(app, "settings_lock_banner")->isHidden());
        QCOMPARE(app.tabs()->currentWidget(), static_cast<QWidget*>(&teacher_tab(app)));
        // Nothing more is watched once locked; the next login counts from then.
        QVERIFY(!lock.running());
        QVERIFY(open_area(app, clock));
        lock.check();
        QVERIFY(app.teacher_access().is_open());
    }

    void input_in_the_teacher_or_settings_tab_restarts_the_countdown() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        const FakeClock clock;
        QVERIFY(open_area(app, clock));
        // The teacher's setting, stored and in force at once.
        test::show_tab(app, "settings_tab");
        auto* delay = test::find<QSpinBox>(app, "lock_delay_spin");
        QCOMPARE(delay->value(), 10);
        delay->setValue(3);
        QCOMPARE(get_setting(f.paths().db_path, "verrouillage"), std::optional<std::string>("3"));
        QCOMPARE(teacher_tab(app).lock_minutes(), 3);
        TeacherAutoLock& lock = teacher_tab(app).auto_lock();

        test::show_tab(app, "teacher_tab");
        clock.advance(2min);
        QTest::keyClick(test::find<QTableView>(app, "results_tree"), Qt::Key_Down);
        clock.advance(2min);
        lock.check();
        QVERIFY(app.teacher_access().is_open());

        test::show_tab(app, "settings_tab");
        QTest::mouseClick(test::find<QWidget>(app, "settings_right_panel"), Qt::LeftButton);
        clock.advance(3min - 1s);
        lock.check();
        QVERIFY(app.teacher_access().is_open());
        clock.advance(1s);
        lock.check();
        QVERIFY(!app.teacher_access().is_open());
        QCOMPARE(login_message(app), QStringLiteral("Session enseignant fermée après 3 min d'inactivité."));
    }

    // The real timer, its delay made short: a pupil in the student tab does not lock the area at
    // once, and the pupil's typing there does not keep it open.
    void a_switch_to_the_student_tab_does_not_lock_at_once_the_delay_still_does() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        test::show_tab(app, "teacher_tab");
        TeacherAutoLock& lock = teacher_tab(app).auto_lock();
        lock.set_delay(300ms);
        test::show_tab(app, "student_tab");
        QVERIFY(app.teacher_access().is_open());
        QVERIFY(!test::find<QWidget>(app, "results_panel")->isHidden());
        QTest::keyClick(test::find<QWidget>(app, "student_tab"), Qt::Key_A);
        QVERIFY(test::AppFixture::wait_until([&] { return !app.teacher_access().is_open(); }));
        QVERIFY(shows_only_the_login(app));
        QCOMPARE(app.tabs()->currentWidget(), test::find<QWidget>(app, "student_tab"));
    }

    void minimising_the_window_locks_at_once() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        app.show();
        app.setWindowState(Qt::WindowMinimized);
        QVERIFY(test::AppFixture::wait_until([&] { return !app.teacher_access().is_open(); }));
        QVERIFY(shows_only_the_login(app));
        QVERIFY(login_message(app).startsWith(QStringLiteral("Session enseignant fermée")));
    }
};

VELORA_QTEST_MAIN(AutoLockTest)

#include "auto_lock_test.moc"
