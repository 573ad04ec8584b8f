/*
 * Drives the pupil's tab through its menus, text area and buttons and checks what the pupil would
 * see: menu entries, enabled buttons, status messages and questions. Tests on choosing and typing
 * build a bare fixture over a folder of dictations. Tests that read aloud go through a rig whose
 * speech service and player are recording fakes, so the order of playback can be compared as a
 * list. Readings run on a worker, so these tests wait for a condition, then for the worker's end,
 * and then run the event loop once more before checking that nothing late has changed the tab.
 */
#include "store/results_store.h"
#include "support/audio_fakes.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// Stands first in both menus, so every expected list below starts with it and a count is one more
// than the entries on disk.
const QString NONE = QStringLiteral("(Aucune)");

// Takes the shown texts in menu order, so a comparison checks the sorting as well as the contents.
QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out << combo->itemText(i);
    }
    return out;
}

using test::pick;

// Two classes; CM1 holds two dictations, CE2 one, and "Vide" no ".txt" file.
void two_classes(const AppPaths& paths) {
    // The line end at the close of the file must not reach the pupil's text: a later test expects
    // the text to stop at "beau."
    test::write_file(paths.dictees_dir / "CM1" / "Dictée 1.txt", "Le chat dort. Il fait beau.\r\n");
    // Two dots in the name: only the last extension is dropped for the menu, which gives
    // "conte.court".
    test::write_file(paths.dictees_dir / "CM1" / "conte.court.txt", "Il était une fois. Un roi. Une reine.");
    // The extension is matched with its case, so this file must not appear among the dictations of
    // CM1.
    test::write_file(paths.dictees_dir / "CM1" / "notes.TXT", "pas une dictée");
    test::write_file(paths.dictees_dir / "CE2" / "Vacances.txt", "La mer est bleue.");
    // Nothing but white space: the file reads without error and gives zero sentences.
    test::write_file(paths.dictees_dir / "CE2" / "Vide.txt", " \n\t ");
    // The byte E9 is "é" in Windows-1252. In UTF-8 it opens a three-byte sequence, which the space
    // after it cannot continue, so the file is not valid UTF-8 and loading it must report an
    // error.
    test::write_file(paths.dictees_dir / "CE2" / "Windows-1252.txt", std::string("Le caf\xE9 est chaud."));
    // A class is a folder, so an empty one is still listed, with no dictation to choose.
    fs::create_directories(paths.dictees_dir / "Vide");
}

// The four buttons compared as one value. The order of the fields is the order of the braces in
// the tests: {true, true, false, false} means listen and start on, stop and correct off.
struct Buttons {
    bool listen, start, stop, correct;
    // QCOMPARE needs an equality operator; the defaulted one compares all four fields, and would
    // take in a field added later.
    bool operator==(const Buttons&) const = default;
};

// Reads the state from the widgets themselves, so a test sees what the pupil could click and not
// what the tab believes. Works from the tab alone or from the whole window, since the buttons are
// looked up by object name.
Buttons buttons(QWidget& app) {
    return {test::button(app, "listen_full_btn")->isEnabled(), test::button(app, "start_btn")->isEnabled(),
            test::button(app, "stop_btn")->isEnabled(), test::button(app, "correct_button")->isEnabled()};
}

// These overloads let one rig serve both fixtures: the root widget is the tab itself here and the
// main window in the next one. They must stay above the rig template, because a call that depends
// on the template parameter finds functions of this unnamed namespace only if they are declared
// before it.
QWidget& window_of(test::StudentFixture& f) {
    return f.tab();
}
QWidget& window_of(test::AppFixture& f) {
    return f.app();
}
// Gives the live object by reference, so a setting changed through it is changed for the fixture
// and not in a copy.
LiveReadingSettings& live_settings_of(test::StudentFixture& f) {
    return *f.shared()->live_settings;
}
LiveReadingSettings& live_settings_of(test::AppFixture& f) {
    return f.app().live_settings();
}

// The fixture with a recording speech service and player in place of the real ones, short pauses
// and one reading of each sentence: the student tab alone, or the whole window when the test closes it.
template <typename Fixture> struct ReadingRigOf {
    // Declared first because members are built in this order: the reference below is bound to it,
    // and the player is then given the address of the log.
    std::shared_ptr<test::EventLog> log_owner = std::make_shared<test::EventLog>(); // may outlive the rig
    test::EventLog& log = *log_owner;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(&log);
    // Declared last on purpose. Its set-up lambda reads the speech and player members, which must
    // exist by then, and it is destroyed before them.
    Fixture fixture;

    // Builds the fixture around the fakes, then brings the tab to the point where a dictation can
    // start: one repetition, CM1, "Dictée 1" and a first name. A different prepare function must
    // still provide that class and that dictation.
    explicit ReadingRigOf(const std::function<void(const AppPaths&)>& prepare = two_classes)
        : fixture(prepare, "", [this](AppContext& c) {
              // The context is filled in through this hook so that the fakes are what the fixture
              // works with.
              c.speech = speech;
              c.audio_output = player;
              c.pause_unit_seconds = 0.001;
          }) {
        QWidget& app = window_of(fixture);
        LiveReadingSettings& settings = live_settings_of(fixture);
        settings.set_read_repetitions(1);
        // The class comes before the dictation, since choosing a class refills the second menu.
        pick(test::class_combo(app), QStringLiteral("CM1"));
        pick(test::dict_combo(app), QStringLiteral("Dictée 1"));
        test::student_name_entry(app)->setText(QStringLiteral("Paul"));
        // Gives the player readable names for the audio of each sentence, so that the log says
        // "play phrase_00.mp3". It has to follow the picks, the sentences being those of the
        // dictation now loaded, and it is done once: the names cover "Dictée 1" only.
        player->label = test::sentence_labels(AudioCache(fixture.paths().cache_dir, speech), student().sentences(),
                                              settings.lang_code(), settings.slow());
    }
    ~ReadingRigOf() {
        // Opened before the stop and the wait: a reading held at the closed gate could not end,
        // and the wait below would run to its limit.
        speech->open_gate();
        // Let a reading still under way end before the tab goes.
        if (student().reading_token()) {
            // The handle is a copy that outlasts the tab's own state. The wait is limited to two
            // seconds, so a stuck reading delays the end of a test but does not hang it.
            student().stop_dictation();
            const WorkerHandle reading = student().reading_worker();
            test::TabContext::wait_until([&] { return !reading.alive(); }, 2000);
        }
    }
    QWidget& app() { return window_of(fixture); }
    StudentTab& student() { return test::student_tab(window_of(fixture)); }
    StudentTab& tab() { return student(); }
    test::TabContext::Status last_status() const { return fixture.last_status(); }
};
using ReadingRig = ReadingRigOf<test::StudentFixture>;

} // namespace

// Each private slot is run by Qt Test as a test of its own and builds its own fixture, so no
// selection, file or queued answer passes from one to the next.
class StudentTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no class on disk the start creates one, and selects it and its single dictation without
    // any pick.
    void empty_catalogue_gets_the_welcome_class() {
        test::StudentFixture f;
        StudentTab& page = f.tab();
        QCOMPARE(items(test::class_combo(page)), (QStringList{NONE, QStringLiteral("_ Instructions")}));
        QCOMPARE(test::class_combo(page)->currentText(), QStringLiteral("_ Instructions"));
        QCOMPARE(items(test::dict_combo(page)), (QStringList{NONE, QStringLiteral("Comment utiliser Velora Zivov")}));
        // Two sentences: the first ends at the "!" after the name, the second at the closing full
        // stop. The commas do not split.
        QCOMPARE(f.last_status().message,
                 QStringLiteral("Dictée 'Comment utiliser Velora Zivov' chargée (2 phrases)."));
        QCOMPARE(test::student_tab(page).current_dictation_name().value_or(""),
                 std::string("Comment utiliser Velora Zivov.txt"));
        QCOMPARE(test::student_tab(page).sentences().size(), size_t(2));
        const std::string welcome =
            test::read_file(f.paths().dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt");
        QCOMPARE(QString::fromStdString(welcome),
                 QStringLiteral("Bienvenue sur Velora Zivov ! Pour garantir une écoute parfaite, rends-toi dans "
                                "l'onglet Paramètres pour effectuer la mise à jour de l'application avant de commencer "
                                "ta première dictée."));
        // No first name yet: everything is disabled.
        QCOMPARE(buttons(page), (Buttons{false, false, false, false}));
        QVERIFY(test::student_name_entry(page)->placeholderText().startsWith(QStringLiteral("Ex : ")));
    }

    // Two cases: a teacher's own text under the welcome name is left as it is, and a folder that
    // already has classes gets no welcome class at all.
    void welcome_file_is_never_rewritten_and_only_made_without_classes() {
        test::StudentFixture f([](const AppPaths& p) {
            test::write_file(p.dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt",
                             "Texte du maître.");
        });
        QCOMPARE(test::read_file(f.paths().dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt"),
                 std::string("Texte du maître."));
        test::StudentFixture g(two_classes);
        QVERIFY(!fs::exists(g.paths().dictees_dir / "_ Instructions"));
    }

    void class_and_dictation_picks_load_the_selection() {
        test::StudentFixture f(two_classes);
        StudentTab& page = f.tab();
        // Three class folders and the "(Aucune)" entry make four.
        QVERIFY(test::class_combo(page)->count() == 4);
        pick(test::class_combo(page), QStringLiteral("CM1"));
        // Case-sensitive ".txt", French order, shown names less their last extension.
        QCOMPARE(items(test::dict_combo(page)),
                 (QStringList{NONE, QStringLiteral("conte.court"), QStringLiteral("Dictée 1")}));
        QCOMPARE(items(test::class_combo(page)),
                 (QStringList{NONE, QStringLiteral("CE2"), QStringLiteral("CM1"), QStringLiteral("Vide")}));
        pick(test::dict_combo(page), QStringLiteral("conte.court"));
        // The tab keeps the real file name with its extension; only the menu and the status show
        // the shortened one.
        QCOMPARE(test::student_tab(page).current_dictation_name().value_or(""), std::string("conte.court.txt"));
        QCOMPARE(f.last_status().message, QStringLiteral("Dictée 'conte.court' chargée (3 phrases)."));
        pick(test::dict_combo(page), QStringLiteral("Dictée 1"));
        QCOMPARE(test::student_tab(page).current_text(), std::string("Le chat dort. Il fait beau."));

        // Moving to a class without dictations must also drop the dictation loaded before, not
        // just empty the menu.
        pick(test::class_combo(page), QStringLiteral("Vide"));
        QCOMPARE(items(test::dict_combo(page)), QStringList{NONE});
        QVERIFY(!test::student_tab(page).current_dictation_name().has_value());
        // A first name alone is not enough: with no sentences loaded, listening and starting stay
        // off too.
        test::student_name_entry(page)->setText(QStringLiteral("Paul"));
        QCOMPARE(buttons(page), (Buttons{false, false, false, false}));
    }

    void names_with_percent_signs_show_as_they_are() {
        // Filling a message with one arg() call after another would alter such a name. Put into
        // "'%1' (%2)", it gives "'Soldes %1 %2' (%2)", and the next arg(1) would replace the
        // lowest marker, the one inside the name.
        test::StudentFixture f([](const AppPaths& p) {
            test::write_file(p.dictees_dir / "CM1" / "Soldes %1 %2.txt", "Tout est à moitié prix.");
        });
        QCOMPARE(f.last_status().message, QStringLiteral("Dictée 'Soldes %1 %2' chargée (1 phrases)."));
    }

    void none_in_the_class_menu_keeps_the_students_text() {
        test::StudentFixture f(two_classes);
        StudentTab& page = f.tab();
        // Both widgets are filled by hand, so the checks below can tell "left alone" from "was
        // empty anyway".
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Mon texte"));
        test::result_label(page)->setText(QStringLiteral("Score"));
        pick(test::class_combo(page), NONE);
        // The class, the dictation and its sentences go together; no sentence may remain without a
        // dictation it belongs to.
        QVERIFY(!test::student_tab(page).current_class() && !test::student_tab(page).current_dictation_name() &&
                test::student_tab(page).sentences().empty());
        QCOMPARE(items(test::dict_combo(page)), QStringList{NONE});
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(), QStringLiteral("Mon texte"));
        QCOMPARE(test::result_label(page)->text(), QStringLiteral("Score"));
        // Since nothing the pupil wrote is lost, there is no question to ask.
        QVERIFY(f.dialogs().boxes.empty());
    }

    void unreadable_and_empty_dictations() {
        test::StudentFixture f(two_classes);
        StudentTab& page = f.tab();
        pick(test::class_combo(page), QStringLiteral("CE2"));
        // Text is in place before the failing pick, to show that a failed read neither erases it
        // nor asks to.
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Gardé"));
        pick(test::dict_combo(page), QStringLiteral("Windows-1252"));
        QVERIFY(f.last_status().message.startsWith(QStringLiteral("Erreur lecture dictée: ")));
        QCOMPARE(f.last_status().is_error, true);
        // The choice stands although the read failed, but the text and the sentences are empty, so
        // nothing of the dictation loaded before can be read or corrected under this name.
        QCOMPARE(test::student_tab(page).current_dictation_name().value_or(""), std::string("Windows-1252.txt"));
        QVERIFY(test::student_tab(page).current_text().empty() && test::student_tab(page).sentences().empty());
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(),
                 QStringLiteral("Gardé")); // nothing emptied, nothing asked
        QVERIFY(f.dialogs().boxes.empty());

        // Emptied so that the next pick, which does load, has no typed text to ask about.
        test::dictation_text_entry(page)->clear();
        pick(test::dict_combo(page), QStringLiteral("Vide"));
        QCOMPARE(f.last_status().message, QStringLiteral("Dictée 'Vide' chargée (0 phrases)."));

        // The file removed after the list was made.
        fs::remove(f.paths().dictees_dir / "CE2" / "Vacances.txt");
        // The menu still offers the file because it was filled when the class was picked; the loss
        // shows only on reading.
        pick(test::dict_combo(page), QStringLiteral("Vacances"));
        QVERIFY(f.last_status().message.startsWith(QStringLiteral("Erreur lecture dictée: ")));
        // A class folder removed after the list was made keeps the previous choice.
        fs::remove_all(f.paths().dictees_dir / "CM1");
        // Unlike a dictation that cannot be read, a class that cannot be listed is not taken on:
        // the menu and the current class both go back to CE2.
        pick(test::class_combo(page), QStringLiteral("CM1"));
        QVERIFY(f.last_status().message.startsWith(QStringLiteral("Erreur lecture classe: ")));
        QCOMPARE(test::class_combo(page)->currentText(), QStringLiteral("CE2"));
        QCOMPARE(test::student_tab(page).current_class().value_or(""), std::string("CE2"));
    }

    void button_states_follow_name_text_and_correction_view() {
        test::StudentFixture f(two_classes);
        StudentTab& page = f.tab();
        pick(test::class_combo(page), QStringLiteral("CM1"));
        // Real key events here, so the buttons are shown to follow typing and not only text set by
        // the program.
        QTest::keyClicks(test::student_name_entry(page), QStringLiteral("Zoe"));
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("  \n\t "));
        // White space does not count as written text, so there is still nothing to correct.
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Le chat"));
        QCOMPARE(buttons(page), (Buttons{true, true, false, true}));
        test::student_name_entry(page)->setText(QStringLiteral("   "));
        // A name made of spaces counts as no name, and it switches off the correction too although
        // "Le chat" is still there.
        QCOMPARE(buttons(page), (Buttons{false, false, false, false}));
        test::student_name_entry(page)->setText(QStringLiteral("Zoé"));

        // A correction on view leaves the correction button as it is.
        test::show_a_correction(page);
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        // A fresh computation of the states must come to the same answer: while a correction is on
        // view, its text is not taken for something the pupil typed.
        test::student_tab(page).update_controls();
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        // Picking a dictation then puts the text area back, empty, without a question.
        pick(test::dict_combo(page), QStringLiteral("Dictée 1"));
        QVERIFY(f.dialogs().boxes.empty());
        QVERIFY(!test::student_tab(page).shows_correction());
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty());
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
    }

    void typed_text_is_not_lost_to_a_stray_pick() {
        test::StudentFixture f(two_classes);
        StudentTab& page = f.tab();
        pick(test::class_combo(page), QStringLiteral("CM1"));
        pick(test::dict_combo(page), QStringLiteral("Dictée 1"));
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Le chat dor"));
        test::result_label(page)->setText(QStringLiteral("r"));

        // No: nothing changes, and the menus show the previous choice again.
        pick(test::dict_combo(page), QStringLiteral("conte.court"));
        // No answer was queued, and the fake dialog then answers no.
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("question"));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Confirmer"));
        QCOMPARE(f.dialogs().boxes[0].text, QStringLiteral("Effacer le texte saisi ?"));
        QCOMPARE(test::dict_combo(page)->currentText(), QStringLiteral("Dictée 1"));
        QCOMPARE(test::student_tab(page).current_dictation_name().value_or(""), std::string("Dictée 1.txt"));
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(), QStringLiteral("Le chat dor"));

        pick(test::class_combo(page), QStringLiteral("CE2"));
        QCOMPARE(test::class_combo(page)->currentText(), QStringLiteral("CM1"));
        QCOMPARE(test::student_tab(page).current_class().value_or(""), std::string("CM1"));
        // A refused class change must leave the dictation menu with the entries of CM1, or the
        // menus would disagree.
        QVERIFY(items(test::dict_combo(page)).contains(QStringLiteral("conte.court")));
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(), QStringLiteral("Le chat dor"));

        // Yes: the pick goes through.
        f.dialogs().yes_no_answers = {true};
        // One queued yes is enough: a class pick asks once, even though it also changes the
        // dictation.
        pick(test::class_combo(page), QStringLiteral("CE2"));
        QCOMPARE(test::student_tab(page).current_class().value_or(""), std::string("CE2"));
        // The new class comes with its first dictation loaded, "Vacances" being first of the three
        // in CE2.
        QCOMPARE(test::student_tab(page).current_dictation_name().value_or(""), std::string("Vacances.txt"));
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty());
        QVERIFY(test::result_label(page)->text().isEmpty());
        // Two refused picks and one accepted, one question for each.
        QCOMPARE(f.dialogs().boxes.size(), size_t(3));
    }

    void start_asks_before_emptying_typed_text() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        auto& dialogs = rig.fixture.dialogs();
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Mon travail"));
        test::student_tab(page).start_dictation();
        QCOMPARE(dialogs.boxes.size(), size_t(1));
        // A refusal leaves everything untouched: no reading is started and, as the call count
        // shows, no speech is requested.
        QVERIFY(!test::student_tab(page).is_running());
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(), QStringLiteral("Mon travail"));
        QCOMPARE(rig.speech->calls.load(), 0);

        dialogs.yes_no_answers = {true};
        test::student_tab(page).start_dictation();
        QVERIFY(test::student_tab(page).is_running());
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty());
        // Lets the accepted reading run to its end before the rig is taken down.
        QVERIFY(test::TabContext::wait_until([&] { return !test::student_tab(page).is_running(); }));
    }

    void start_and_stop_checks_and_statuses() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        test::student_name_entry(page)->setText(QString());
        test::student_tab(page).start_dictation();
        QCOMPARE(rig.last_status().message, QStringLiteral("Veuillez saisir votre prénom."));
        test::student_name_entry(page)->setText(QStringLiteral("Paul"));

        // Long enough for the checks just after the start to find the reading still under way.
        rig.player->seconds = 0.2;
        test::show_a_correction(page, QStringLiteral("ancienne"));
        QVERIFY(!test::result_label(page)->text().isEmpty());
        test::student_tab(page).start_dictation();
        QVERIFY(!test::student_tab(page).shows_correction());
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty() &&
                test::result_label(page)->text().isEmpty());
        // Either message is right: the worker may already have reported its first sentence by the
        // time this line runs.
        QVERIFY(rig.last_status().message.startsWith(QStringLiteral("Démarrage : ")) ||
                rig.last_status().message.startsWith(QStringLiteral("Lecture phrase")));
        QCOMPARE(buttons(page), (Buttons{false, false, true, false}));
        QVERIFY(test::TabContext::wait_until(
            [&] { return rig.last_status().message == QStringLiteral("Dictée terminée. Relisez et corrigez."); }));
        // Waited for separately, because the closing message can be seen before the tab has left
        // its running state.
        QVERIFY(test::TabContext::wait_until([&] { return !test::student_tab(page).is_running(); }));
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        // A copy of the first run's three events; the log itself goes on growing in the second run
        // below.
        const std::vector<std::string> heard = rig.log.events();
        QCOMPARE(heard,
                 (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3", "play Fin de la dictée.mp3"}));

        // Stop during a sentence: the stop status stays, nothing more is heard.
        rig.player->seconds = 5;
        test::student_tab(page).start_dictation();
        QVERIFY(test::TabContext::wait_until([&] { return rig.player->playing.load(); }));
        test::student_tab(page).stop_dictation();
        QCOMPARE(rig.last_status().message, QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        QVERIFY(test::TabContext::wait_until([&] { return !rig.player->playing.load(); }));
        // Once the stopped reading has ended, everything it posted has been applied.
        const WorkerHandle stopped = rig.student().reading_worker();
        // The order matters: first the worker ends, so it can post nothing more, then the event
        // loop delivers what was queued. Only then does an unchanged status prove anything.
        QVERIFY(test::TabContext::wait_until([&] { return !stopped.alive(); }));
        QCoreApplication::processEvents();
        QCOMPARE(rig.last_status().message, QStringLiteral("Dictée arrêtée par l'utilisateur."));
        // Three events from the complete run and one for the sentence that was cut off; no end
        // announcement follows a stop during a sentence.
        QCOMPARE(rig.log.events().size(), size_t(4));
    }

    // The voice must never go on with the old text while the new one is shown.
    void picking_another_dictation_or_class_stops_the_reading_before_the_new_text_shows() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        rig.player->seconds = 5;
        // The same checks for both ways of leaving a dictation: another one in the same class,
        // then another class.
        for (const auto& [menu, value] : {std::pair{test::dict_combo(page), QStringLiteral("conte.court")},
                                          std::pair{test::class_combo(page), QStringLiteral("CE2")}}) {
            // Back to the starting choice for the second round. The text area is empty, so no
            // question gets in the way.
            pick(test::class_combo(page), QStringLiteral("CM1"));
            pick(test::dict_combo(page), QStringLiteral("Dictée 1"));
            test::student_tab(page).start_dictation();
            QVERIFY(test::TabContext::wait_until([&] { return rig.player->playing.load(); }));
            // Taken before the pick, so that they still refer to the old reading once the tab has
            // moved on.
            const auto token = rig.student().reading_token();
            const WorkerHandle reading = rig.student().reading_worker();
            const auto heard = rig.log.events().size();
            pick(menu, value);
            // Checked without running the event loop, so the stop is shown to be part of the pick
            // itself.
            QVERIFY(token->is_set());
            QVERIFY(!test::student_tab(page).is_running());
            QVERIFY(rig.last_status().message.startsWith(QStringLiteral("Dictée '")));
            QVERIFY(test::TabContext::wait_until([&] { return !reading.alive(); }));
            QCoreApplication::processEvents();
            QCOMPARE(rig.log.events().size(), heard); // nothing more of the old dictation
            // The same check as before the wait: a late message from the old reading must not
            // replace the one about the new dictation.
            QVERIFY(rig.last_status().message.startsWith(QStringLiteral("Dictée '")));
            QVERIFY(test::button(page, "start_btn")->isEnabled());
        }
    }

    // The correction stops the reading first: its stop status comes before the score, the button
    // stays off although the stop re-enables the others, and what the reading still posts is dropped.
    void correcting_during_a_dictation_stops_it_first() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        rig.player->seconds = 5;
        test::student_tab(page).start_dictation();
        QVERIFY(test::TabContext::wait_until([&] { return rig.player->playing.load(); }));
        const auto token = rig.student().reading_token();
        const WorkerHandle reading = rig.student().reading_worker();
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Le chat dort."));
        test::wait_for_preparation(rig.student()); // the usual case: prepared while the dictation was read
        // Attached only now, so the list holds nothing from the start of the reading and can be
        // compared whole.
        QSignalSpy statuses(&rig.student(), &TabPage::status_changed);
        rig.student().correct_student_dictation();
        test::wait_for_correction(rig.student());
        QVERIFY(token->is_set());
        QVERIFY(!rig.student().is_running());
        QVERIFY(rig.student().shows_correction());
        QCOMPARE(buttons(page), (Buttons{true, true, false, false}));
        QStringList said;
        // The first argument of the signal is the message.
        for (const QList<QVariant>& status : statuses) {
            said << status.at(0).toString();
        }
        // The score is 50% because the pupil wrote half of the dictation: one sentence of two,
        // three words of six.
        QCOMPARE(said, (QStringList{QStringLiteral("Dictée arrêtée par l'utilisateur."),
                                    QStringLiteral("Dictée arrêtée pour correction."),
                                    QStringLiteral("Correction terminée. Score : 50%")}));
        QVERIFY(test::TabContext::wait_until([&] { return !reading.alive(); }));
        QCoreApplication::processEvents();
        QCOMPARE(rig.last_status().message, QStringLiteral("Correction terminée. Score : 50%"));
        // The correction is stored once, however many steps it took to stop the reading.
        QCOMPARE(query_results(rig.fixture.paths().db_path).size(), size_t(1));
    }

    void stop_during_the_end_announcement_still_ends_the_dictation() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        // Two sentences read once each: the third playback is the end announcement, and it lasts.
        rig.player->on_play = [&rig](int call) {
            rig.player->seconds = call == 3 ? 5 : 0;
        };
        test::student_tab(page).start_dictation();
        // Both conditions are needed: the call count says that it is the announcement, and the
        // flag says that it is sounding now.
        QVERIFY(test::TabContext::wait_until([&] { return rig.player->calls.load() == 3 && rig.player->playing; }));
        test::student_tab(page).stop_dictation();
        QCOMPARE(rig.last_status().message, QStringLiteral("Dictée arrêtée par l'utilisateur."));
        // The announcement is cut short; the reading still says that the dictation is over.
        QVERIFY(test::TabContext::wait_until(
            [&] { return rig.last_status().message == QStringLiteral("Dictée terminée. Relisez et corrigez."); }));
        QVERIFY(test::TabContext::wait_until([&] { return !test::student_tab(page).is_running(); }));
        // Playback is logged even when it is cut short, so the announcement is the last event.
        QCOMPARE(rig.log.events().back(), std::string("play Fin de la dictée.mp3"));
    }

    void stop_then_start_while_the_old_reading_waits_for_the_service() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        // Keeps the new reading busy while the checks after the old one's end are made.
        rig.player->seconds = 0.5;
        rig.speech->close_gate();
        test::student_tab(page).start_dictation();
        // The first reading is now held inside the speech service, where a stop cannot end it at
        // once.
        QVERIFY(test::TabContext::wait_until([&] { return rig.speech->waiting.load(); }));
        // Must be read before the second start, after which the tab refers to the new reading.
        const WorkerHandle old_reading = rig.student().reading_worker();
        test::student_tab(page).stop_dictation();
        test::student_tab(page).start_dictation(); // the new reading waits behind the old one's synthesis
        QVERIFY(test::student_tab(page).is_running());
        rig.speech->open_gate();
        QVERIFY(test::TabContext::wait_until([&] { return rig.player->playing.load(); }));
        // The old reading's end was dropped: the new one still runs, and Stop stays enabled.
        QVERIFY(test::TabContext::wait_until([&] { return !old_reading.alive(); }));
        QCoreApplication::processEvents();
        QVERIFY(test::student_tab(page).is_running());
        QVERIFY(test::button(page, "stop_btn")->isEnabled());
        QVERIFY(rig.last_status().message.startsWith(QStringLiteral("Lecture phrase 1/2")));
        QVERIFY(test::TabContext::wait_until([&] { return !test::student_tab(page).is_running(); }));
        // Three events and not more: the first reading, let through after its stop, played
        // nothing.
        QCOMPARE(rig.log.events(),
                 (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3", "play Fin de la dictée.mp3"}));
        QCOMPARE(rig.last_status().message, QStringLiteral("Dictée terminée. Relisez et corrigez."));
    }

    void closing_the_window_mid_reading_stops_the_reading() {
        auto rig = std::make_unique<ReadingRigOf<test::AppFixture>>(); // the window is closed
        // Own shares of the player and the log, since both are looked at or written to after the
        // rig is gone.
        auto player = rig->player;
        auto log = rig->log_owner; // the reading may still write to it after the window is gone
        player->seconds = 5;
        test::student_tab(rig->app()).start_dictation();
        QVERIFY(test::TabContext::wait_until([&] { return player->playing.load(); }));
        auto token = rig->student().reading_token();
        const WorkerHandle reading = rig->student().reading_worker();
        rig->app().close();
        // Closing gives up the lock file at once, while the reading may still be ending.
        QVERIFY(!fs::exists(rig->fixture.paths().lock_file));
        QVERIFY(token->is_set()); // the reading learns of the close at once, not at the process's end
        rig.reset();
        // One second is far less than the five the sentence lasts, so the sound was cut and did
        // not simply run out.
        QVERIFY(test::TabContext::wait_until([&] { return !player->playing.load(); }, 1000));
        QVERIFY(test::TabContext::wait_until([&] { return !reading.alive(); }));
        QCOMPARE(player->calls.load(), 1); // nothing more is played, not even the end announcement
    }

    void listen_keeps_the_correction_and_an_empty_dictation_reports_it() {
        ReadingRig rig;
        StudentTab& page = rig.tab();
        test::show_a_correction(page);
        test::student_tab(page).listen_full();
        // Unlike starting a dictation, listening leaves the correction where it is, as the pupil
        // writes nothing meanwhile.
        QVERIFY(test::student_tab(page).shows_correction());
        QVERIFY(test::TabContext::wait_until(
            [&] { return rig.last_status().message == QStringLiteral("Lecture complète terminée."); }));
        QVERIFY(test::TabContext::wait_until([&] { return !test::student_tab(page).is_running(); }));
        // Listening to the whole text has no end announcement, so two events are the complete
        // list.
        QCOMPARE(rig.log.events(), (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3"}));

        pick(test::class_combo(page), QStringLiteral("CE2"));
        pick(test::dict_combo(page), QStringLiteral("Vide"));
        test::student_tab(page).listen_full();
        // Listening reports the empty dictation before the call returns, while the start below
        // reports it later and has to be waited for.
        QCOMPARE(rig.last_status().message, QStringLiteral("Aucune dictée disponible."));
        test::student_tab(page).start_dictation();
        QVERIFY(test::TabContext::wait_until(
            [&] { return rig.last_status().message == QStringLiteral("Erreur: Aucune phrase à dicter."); }));
        // The failed start must also give the buttons back, or the pupil could not try another
        // dictation.
        QVERIFY(test::TabContext::wait_until([&] { return test::button(page, "start_btn")->isEnabled(); }));
    }
};

// The class is declared in a source file with Q_OBJECT, so its generated code has to be included
// after it, as the last line does.
VELORA_QTEST_MAIN(StudentTabTest)

#include "student_tab_test.moc"
