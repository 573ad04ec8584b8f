// The student tab used from the keyboard alone, the focus ring, and Entrée in the teacher's
// password field.
#include "store/results_store.h"
#include "support/audio_fakes.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"
#include "teacher/teacher_access.h"

#include <QApplication>
#include <QTabWidget>
#include <QtTest>

using namespace velora;

namespace {

// CE2 is the class selected at the start. CM1 holds two dictations so that one press of the down
// arrow in the dictation menu has somewhere to go, from "Le chat" to "Le chien".
void two_classes(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CE2" / "La mer.txt", "La mer est bleue.");
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort.");
    test::write_file(p.dictees_dir / "CM1" / "Le chien.txt", "Le chien court.");
}

// The window shown and active, as a pupil has it, with recording speech and player.
struct Shown {
    // The order of these members matters: the player is built on the raw pointer of the log, and
    // the setup given to the fixture reads speech and player, so the fixture comes last. It is
    // also destroyed first.
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    std::shared_ptr<test::EventLog> log = std::make_shared<test::EventLog>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(log.get());
    test::AppFixture fixture;

    // Waits for activation because QApplication::focusWidget() is null while no window of the
    // program is active. qFatal ends the program here, whereas a QVERIFY would only leave the
    // constructor and let the test go on without a focus.
    Shown()
        : fixture(two_classes, "", [this](AppContext& c) {
              c.speech = speech;
              c.audio_output = player;
              // Scales the pauses between readings: at this value a pause of 12 s lasts about 12
              // ms.
              c.pause_unit_seconds = 0.001;
          }) {
        app().live_settings().set_read_repetitions(1);
        app().show();
        QApplication::setActiveWindow(&app());
        if (!QTest::qWaitForWindowActive(&app())) {
            qFatal("window not active");
        }
    }
    // Runs before the members are destroyed. A test may end while a sentence is still being read,
    // so the reading is stopped and its worker given up to two seconds to finish, before the
    // fixture goes away.
    ~Shown() {
        StudentTab& tab = test::student_tab(app());
        if (tab.reading_token()) {
            tab.stop_dictation();
            const WorkerHandle reading = tab.reading_worker();
            test::AppFixture::wait_until([&] { return !reading.alive(); }, 2000);
        }
    }
    DicteeApp& app() { return fixture.app(); }
    QWidget* focus() { return QApplication::focusWidget(); }
    // Keys as the pupil types them, accents included (QTest::keyClicks stops at the first one).
    void type(QWidget* target, const QString& text) {
        // One event per character, with the letter carried as the text of the event and no key
        // code: "Zoé" arrives as three clicks.
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    // The target is looked up at each call, so successive keys follow the focus: a Tab, then a
    // Backtab, go to two different widgets.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focus(), k, m); }
};

// An exact match: a pixel blended with its neighbour by smoothing does not count, so the tests
// sample points of plain colour.
bool is_accent(const QColor& c) {
    return c == QColor(QStringLiteral("#1F6AA5"));
}

} // namespace

// Each test that needs a window builds its own Shown, so neither the focus nor the typed text
// carries over from one test to the next.
class StudentKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_focus_waits_in_the_first_name_then_in_the_text_area() {
        Shown s;
        QCOMPARE(s.focus(), test::student_name_entry(s.app()));
        s.type(s.focus(), QStringLiteral("Zoé"));
        s.key(Qt::Key_Return);
        QCOMPARE(s.focus(), test::dictation_text_entry(s.app()));
        // A pick with a first name typed sends the pupil back to the text area.
        test::class_combo(s.app())->setFocus();
        // The menu was given the focus just before; otherwise the text area would still have it
        // from Entrée, and the check would pass without any move.
        test::pick(test::class_combo(s.app()), QStringLiteral("CE2"));
        QCOMPARE(s.focus(), test::dictation_text_entry(s.app()));
        // Without one, to the first name.
        test::student_name_entry(s.app())->clear();
        test::dict_combo(s.app())->setFocus();
        test::pick(test::dict_combo(s.app()), QStringLiteral("La mer"));
        QCOMPARE(s.focus(), test::student_name_entry(s.app()));
    }

    // A pick moves the focus, but reloading the list must not: it would pull the keyboard out of
    // the tab being used.
    void a_class_list_refreshed_on_another_tab_leaves_the_focus_there() {
        Shown s;
        test::show_tab(s.app(), "settings_tab");
        auto* check = test::find<QWidget>(s.app(), "dyslexia_check");
        check->setFocus();
        s.app().load_classes(); // as after a content update
        QCOMPARE(s.focus(), check);
    }

    void tab_and_shift_tab_leave_the_text_area() {
        Shown s;
        test::student_name_entry(s.app())->setText(QStringLiteral("Zoé"));
        QTextEdit* area = test::dictation_text_entry(s.app());
        area->setFocus();
        s.type(area, QStringLiteral("Le chat"));
        // A QTextEdit types a tab character by default; the unchanged text at the end shows that
        // neither key did so here.
        s.key(Qt::Key_Tab);
        QVERIFY(s.focus() != area);
        // The button is a stop only because something is typed: with an empty text it is disabled,
        // and Tab passes over disabled widgets.
        QCOMPARE(s.focus(), test::button(s.app(), "correct_button"));
        s.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(s.focus(), area);
        s.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(s.focus() != area);
        QCOMPARE(area->toPlainText(), QStringLiteral("Le chat"));
    }

    void ctrl_tab_still_switches_tabs_from_the_text_area() {
        Shown s;
        test::dictation_text_entry(s.app())->setFocus();
        QCOMPARE(s.app().tabs()->currentIndex(), 0);
        s.key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(s.app().tabs()->currentIndex(), 1);
    }

    // Qt Test runs the slot of the same name without "_data" once for each row. The key travels as
    // an int, and QFETCH must name the same type as the column.
    void ctrl_enter_asks_for_the_correction_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("from_the_name");
        QTest::addRow("Ctrl+Entrée in the text area") << int(Qt::Key_Return) << false;
        QTest::addRow("Ctrl+Entrée of the keypad") << int(Qt::Key_Enter) << false;
        QTest::addRow("from the first name") << int(Qt::Key_Return) << true;
    }
    void ctrl_enter_asks_for_the_correction() {
        QFETCH(int, key);
        QFETCH(bool, from_the_name);
        Shown s;
        QTextEdit* area = test::dictation_text_entry(s.app());
        // Nothing typed yet: the button is disabled, and so is Ctrl+Entrée.
        test::student_name_entry(s.app())->setText(QStringLiteral("Zoé"));
        area->setFocus();
        s.key(Qt::Key_Return, Qt::ControlModifier);
        test::wait_for_correction(s.app());
        QVERIFY(!test::student_tab(s.app()).shows_correction());
        // Checked before any typing, so the single row counted further down can come only from the
        // second shortcut.
        QVERIFY(query_results(s.fixture.paths().db_path).empty());

        s.type(area, QStringLiteral("Le chien court."));
        if (from_the_name) {
            test::student_name_entry(s.app())->setFocus();
        }
        s.key(Qt::Key(key), Qt::ControlModifier);
        test::wait_for_correction(s.app());
        QVERIFY(test::student_tab(s.app()).shows_correction());
        const auto rows = query_results(s.fixture.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].student_text, std::string("Le chien court."));
        QVERIFY(!area->toPlainText().contains(QLatin1Char('\n'))); // no line break typed by the shortcut
    }

    void a_keyboard_only_student_picks_types_starts_and_corrects() {
        Shown s;
        DicteeApp& app = s.app();
        QCOMPARE(s.focus(), test::student_name_entry(app));
        // Back to the class menu; the arrow keys browse it without leaving it.
        s.key(Qt::Key_Backtab, Qt::ShiftModifier);
        // Two steps back from the first name: the dictation menu, then the class menu.
        s.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(s.focus(), test::class_combo(app));
        QCOMPARE(test::class_combo(app)->currentText(), QStringLiteral("CE2"));
        s.key(Qt::Key_Down);
        QCOMPARE(test::class_combo(app)->currentText(), QStringLiteral("CM1"));
        QCOMPARE(s.focus(), test::class_combo(app));
        s.key(Qt::Key_Tab);
        QCOMPARE(s.focus(), test::dict_combo(app));
        s.key(Qt::Key_Down);
        QCOMPARE(test::dict_combo(app)->currentText(), QStringLiteral("Le chien"));
        // Entrée confirms the pick: on to the first name, still empty.
        s.key(Qt::Key_Return);
        QCOMPARE(s.focus(), test::student_name_entry(app));
        s.type(s.focus(), QStringLiteral("Zoé"));
        s.key(Qt::Key_Return);
        QCOMPARE(s.focus(), test::dictation_text_entry(app));
        // Alt+D starts the dictation, and the pupil types while it is read.
        s.key(Qt::Key_D, Qt::AltModifier);
        // A mnemonic clicks its button as a short animation: the reading follows the press.
        QTRY_VERIFY(!s.log->events().empty());
        // The wait for a first event has to come before this one: until the animated click lands
        // nothing is running, and this wait would succeed at once.
        QVERIFY(test::AppFixture::wait_until([&] { return !test::student_tab(app).is_running(); }));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Dictée terminée. Relisez et corrigez."));
        QCOMPARE(s.focus(), test::dictation_text_entry(app));
        s.type(s.focus(), QStringLiteral("Le chien court."));
        s.key(Qt::Key_Return, Qt::ControlModifier);
        test::wait_for_correction(s.app());
        const auto rows = query_results(s.fixture.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].cls, std::string("CM1"));
        QCOMPARE(rows[0].dictation, std::string("Le chien"));
        QCOMPARE(rows[0].student, std::string("Zoé"));
        // The typed text is the whole dictation, letter for letter, hence the full score.
        QCOMPARE(rows[0].score, 100);
    }

    void the_main_buttons_have_alt_letters() {
        Shown s;
        for (const char* name : {"listen_full_btn", "start_btn", "stop_btn", "correct_button"}) {
            const QString text = test::button(s.app(), name)->text();
            // mnemonic() gives an empty sequence for a text without "&"; "&Démarrer" would give
            // Alt+D.
            QVERIFY2(QKeySequence::mnemonic(text) != QKeySequence(), name);
        }
    }

    void a_focused_button_wears_a_ring_of_the_accent_colour() {
        Shown s;
        test::student_name_entry(s.app())->setText(QStringLiteral("Zoé"));
        QPushButton* start = test::button(s.app(), "start_btn");
        // Read on the panel, which paints what shows between the ring and the face.
        auto* panel = test::find<QWidget>(s.app(), "student_left_panel");
        // The middle of the button's left edge, in the panel's coordinates. The offsets below
        // count pixels rightwards from it, into the button.
        const QPoint left = start->mapTo(panel, QPoint(0, start->height() / 2));
        const auto at = [&](int dx) {
            // Grabbed afresh at each call, so the same offset can be compared before and after the
            // focus arrives.
            return panel->grab().toImage().pixelColor(left + QPoint(dx, 0));
        };
        QVERIFY(is_accent(at(3))); // the face runs to the edge
        start->setFocus(Qt::TabFocusReason);
        QVERIFY(is_accent(at(0)) && is_accent(at(1)));
        QVERIFY(!is_accent(at(3))); // the gap between ring and face
        // Going inwards with the focus: ring at 0 and 1, gap at 3, face again at 6. Offset 3 tells
        // the two states apart, since it was face before.
        QVERIFY(is_accent(at(6)));
    }

    void the_text_areas_frame_shows_the_ring_while_it_has_the_focus() {
        Shown s;
        auto* frame = test::find<QFrame>(s.app(), "dictation_text_frame");
        const auto border = [&] {
            // Top row, halfway across: on the border and away from the corners.
            return frame->grab().toImage().pixelColor(frame->width() / 2, 0);
        };
        QVERIFY(!is_accent(border()));
        test::dictation_text_entry(s.app())->setFocus();
        QVERIFY(is_accent(border()));
    }

    void entree_in_the_password_field_logs_in() {
        Shown s;
        test::show_tab(s.app(), "teacher_tab");
        auto* entry = test::find<QLineEdit>(s.app(), "teacher_password_entry");
        entry->setFocus();
        s.type(entry, QStringLiteral("faux"));
        s.key(Qt::Key_Return);
        QVERIFY(!s.app().teacher_access().is_open());
        QCOMPARE(test::find<QLabel>(s.app(), "teacher_error_label")->text(), QStringLiteral("Mot de passe incorrect."));
        // Typing adds to what the field holds, so anything left from the refused attempt is
        // removed first.
        entry->clear();
        s.type(entry, QStringLiteral("Dictees"));
        // The keypad's key this time; the refused attempt used the main one, so both are covered.
        s.key(Qt::Key_Enter);
        QVERIFY(s.app().teacher_access().is_open());
        QVERIFY(test::find<QFrame>(s.app(), "login_panel")->isHidden());
    }
};

// The moc output is included after this because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same translation unit.
VELORA_QTEST_MAIN(StudentKeyboardTest)
#include "student_keyboard_test.moc"
