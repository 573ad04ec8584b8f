#include "dictation/test_fakes.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

const QString NONE = QStringLiteral("(Aucune)");

QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out << combo->itemText(i);
    }
    return out;
}

// A pick in a menu, as the pupil makes it (also of the value already shown).
void pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Two classes; CM1 holds two dictations, CE2 one, and "Vide" no ".txt" file.
void two_classes(const AppPaths& paths) {
    test::write_file(paths.dictees_dir / "CM1" / "Dictée 1.txt", "Le chat dort. Il fait beau.\r\n");
    test::write_file(paths.dictees_dir / "CM1" / "conte.court.txt", "Il était une fois. Un roi. Une reine.");
    test::write_file(paths.dictees_dir / "CM1" / "notes.TXT", "pas une dictée");
    test::write_file(paths.dictees_dir / "CE2" / "Vacances.txt", "La mer est bleue.");
    test::write_file(paths.dictees_dir / "CE2" / "Vide.txt", " \n\t ");
    test::write_file(paths.dictees_dir / "CE2" / "Latin1.txt", std::string("Le caf\xE9 est chaud."));
    fs::create_directories(paths.dictees_dir / "Vide");
}

struct Buttons {
    bool listen, start, stop, correct;
    bool operator==(const Buttons&) const = default;
};

Buttons buttons(const DicteeApp& app) {
    return {app.listen_full_btn->isEnabled(), app.start_btn->isEnabled(), app.stop_btn->isEnabled(),
            app.correct_button->isEnabled()};
}

// The fixture with a recording speech service and player in place of the real ones.
struct ReadingRig {
    test::AppFixture fixture;
    std::shared_ptr<test::EventLog> log_owner = std::make_shared<test::EventLog>(); // may outlive the rig
    test::EventLog& log = *log_owner;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(&log);

    explicit ReadingRig(const std::function<void(const AppPaths&)>& prepare = two_classes) : fixture(prepare) {
        DicteeApp& app = fixture.app();
        app.audio_cache = std::make_shared<AudioCache>(fixture.paths().cache_dir, speech);
        app.audio_output = player;
        app.pause_unit_seconds = 0.001;
        app.live_settings->set_read_repetitions(1);
        pick(app.class_combo, QStringLiteral("CM1"));
        pick(app.dict_combo, QStringLiteral("Dictée 1"));
        app.student_name_entry->setText(QStringLiteral("Paul"));
    }
    ~ReadingRig() {
        speech->open_gate();
        // Let a reading still under way end before the window goes (unless a test abandons it).
        if (fixture.app().reading_token) {
            fixture.app().stop_dictation();
            test::AppFixture::wait_until([this] { return !fixture.app().is_running; }, 2000);
            QTest::qWait(50);
        }
    }
    DicteeApp& app() { return fixture.app(); }
};

} // namespace

class StudentTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void empty_catalogue_gets_the_welcome_class() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QCOMPARE(items(app.class_combo), (QStringList{NONE, QStringLiteral("_ Instructions")}));
        QCOMPARE(app.class_combo->currentText(), QStringLiteral("_ Instructions"));
        QCOMPARE(items(app.dict_combo), (QStringList{NONE, QStringLiteral("Comment utiliser Velora Zivov")}));
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée 'Comment utiliser Velora Zivov' chargée (2 phrases)."));
        QCOMPARE(app.current_dictation_name.value_or(""), std::string("Comment utiliser Velora Zivov.txt"));
        QCOMPARE(app.sentences.size(), size_t(2));
        const std::string welcome =
            test::read_file(f.paths().dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt");
        QCOMPARE(QString::fromStdString(welcome),
                 QStringLiteral("Bienvenue sur Velora Zivov ! Pour garantir une écoute parfaite, rends-toi dans "
                                "l'onglet Paramètres pour effectuer la mise à jour de l'application avant de commencer "
                                "ta première dictée."));
        // No first name yet: everything is disabled.
        QCOMPARE(buttons(app), (Buttons{false, false, false, false}));
        QVERIFY(app.student_name_entry->placeholderText().startsWith(QStringLiteral("Ex : ")));
    }

    void welcome_file_is_never_rewritten_and_only_made_without_classes() {
        test::AppFixture f([](const AppPaths& p) {
            test::write_file(p.dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt",
                             "Texte du maître.");
        });
        QCOMPARE(test::read_file(f.paths().dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt"),
                 std::string("Texte du maître."));
        test::AppFixture g(two_classes);
        QVERIFY(!fs::exists(g.paths().dictees_dir / "_ Instructions"));
    }

    void class_and_dictation_picks_load_the_selection() {
        test::AppFixture f(two_classes);
        DicteeApp& app = f.app();
        QVERIFY(app.class_combo->count() == 4);
        pick(app.class_combo, QStringLiteral("CM1"));
        // Case-sensitive ".txt", listing order, shown names less their last extension.
        QStringList dictations = items(app.dict_combo);
        dictations.sort();
        QCOMPARE(dictations, (QStringList{NONE, QStringLiteral("Dictée 1"), QStringLiteral("conte.court")}));
        pick(app.dict_combo, QStringLiteral("conte.court"));
        QCOMPARE(app.current_dictation_name.value_or(""), std::string("conte.court.txt"));
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée 'conte.court' chargée (3 phrases)."));
        pick(app.dict_combo, QStringLiteral("Dictée 1"));
        QCOMPARE(app.current_text, std::string("Le chat dort. Il fait beau."));

        pick(app.class_combo, QStringLiteral("Vide"));
        QCOMPARE(items(app.dict_combo), QStringList{NONE});
        QVERIFY(!app.current_dictation_name.has_value());
        app.student_name_entry->setText(QStringLiteral("Paul"));
        QCOMPARE(buttons(app), (Buttons{false, false, false, false}));
    }

    void names_with_percent_signs_show_as_they_are() {
        test::AppFixture f([](const AppPaths& p) {
            test::write_file(p.dictees_dir / "CM1" / "Soldes %1 %2.txt", "Tout est à moitié prix.");
        });
        QCOMPARE(f.app().status_bar->text(), QStringLiteral("Dictée 'Soldes %1 %2' chargée (1 phrases)."));
    }

    void none_in_the_class_menu_keeps_the_pupils_text() {
        test::AppFixture f(two_classes);
        DicteeApp& app = f.app();
        app.dictation_text_entry->setPlainText(QStringLiteral("Mon texte"));
        app.result_label->setText(QStringLiteral("Score"));
        pick(app.class_combo, NONE);
        QVERIFY(!app.current_class && !app.current_dictation_name && app.sentences.empty());
        QCOMPARE(items(app.dict_combo), QStringList{NONE});
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("Mon texte"));
        QCOMPARE(app.result_label->text(), QStringLiteral("Score"));
        QVERIFY(f.dialogs().boxes.empty());
    }

    void unreadable_and_empty_dictations() {
        test::AppFixture f(two_classes);
        DicteeApp& app = f.app();
        pick(app.class_combo, QStringLiteral("CE2"));
        app.dictation_text_entry->setPlainText(QStringLiteral("Gardé"));
        pick(app.dict_combo, QStringLiteral("Latin1"));
        QVERIFY(app.status_bar->text().startsWith(QStringLiteral("Erreur lecture dictée: ")));
        QCOMPARE(app.status_bar->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FF6B6B")));
        QCOMPARE(app.current_dictation_name.value_or(""), std::string("Latin1.txt"));
        QVERIFY(app.current_text.empty() && app.sentences.empty());
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("Gardé")); // nothing emptied, nothing asked
        QVERIFY(f.dialogs().boxes.empty());

        app.dictation_text_entry->clear();
        pick(app.dict_combo, QStringLiteral("Vide"));
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée 'Vide' chargée (0 phrases)."));

        // The file removed after the list was made.
        fs::remove(f.paths().dictees_dir / "CE2" / "Vacances.txt");
        pick(app.dict_combo, QStringLiteral("Vacances"));
        QVERIFY(app.status_bar->text().startsWith(QStringLiteral("Erreur lecture dictée: ")));
        // A class folder removed after the list was made keeps the previous choice.
        fs::remove_all(f.paths().dictees_dir / "CM1");
        pick(app.class_combo, QStringLiteral("CM1"));
        QVERIFY(app.status_bar->text().startsWith(QStringLiteral("Erreur lecture classe: ")));
        QCOMPARE(app.class_combo->currentText(), QStringLiteral("CE2"));
        QCOMPARE(app.current_class.value_or(""), std::string("CE2"));
    }

    void button_states_follow_name_text_and_correction_view() {
        test::AppFixture f(two_classes);
        DicteeApp& app = f.app();
        pick(app.class_combo, QStringLiteral("CM1"));
        QTest::keyClicks(app.student_name_entry, QStringLiteral("Zoe"));
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
        app.dictation_text_entry->setPlainText(QStringLiteral("  \n\t "));
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
        app.dictation_text_entry->setPlainText(QStringLiteral("Le chat"));
        QCOMPARE(buttons(app), (Buttons{true, true, false, true}));
        app.student_name_entry->setText(QStringLiteral("   "));
        QCOMPARE(buttons(app), (Buttons{false, false, false, false}));
        app.student_name_entry->setText(QStringLiteral("Zoé"));

        // A correction on view leaves the correction button as it is.
        app.correct_button->setEnabled(false);
        app.dictation_text_entry->setPlainText(QStringLiteral("✅ CORRECTION\nLe chat"));
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
        // Picking a dictation then empties it without a question and makes it editable again.
        app.dictation_text_entry->setReadOnly(true);
        pick(app.dict_combo, QStringLiteral("Dictée 1"));
        QVERIFY(f.dialogs().boxes.empty());
        QVERIFY(!app.dictation_text_entry->isReadOnly());
        QVERIFY(app.dictation_text_entry->toPlainText().isEmpty());
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
    }

    void typed_text_is_not_lost_to_a_stray_pick() {
        test::AppFixture f(two_classes);
        DicteeApp& app = f.app();
        pick(app.class_combo, QStringLiteral("CM1"));
        pick(app.dict_combo, QStringLiteral("Dictée 1"));
        app.dictation_text_entry->setPlainText(QStringLiteral("Le chat dor"));
        app.result_label->setText(QStringLiteral("r"));

        // No: nothing changes, and the menus show the previous choice again.
        pick(app.dict_combo, QStringLiteral("conte.court"));
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("question"));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Confirmer"));
        QCOMPARE(f.dialogs().boxes[0].text, QStringLiteral("Effacer le texte saisi ?"));
        QCOMPARE(app.dict_combo->currentText(), QStringLiteral("Dictée 1"));
        QCOMPARE(app.current_dictation_name.value_or(""), std::string("Dictée 1.txt"));
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("Le chat dor"));

        pick(app.class_combo, QStringLiteral("CE2"));
        QCOMPARE(app.class_combo->currentText(), QStringLiteral("CM1"));
        QCOMPARE(app.current_class.value_or(""), std::string("CM1"));
        QVERIFY(items(app.dict_combo).contains(QStringLiteral("conte.court")));
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("Le chat dor"));

        // Yes: the pick goes through.
        f.dialogs().yes_no_answers = {true};
        pick(app.class_combo, QStringLiteral("CE2"));
        QCOMPARE(app.current_class.value_or(""), std::string("CE2"));
        QCOMPARE(app.current_dictation_name.value_or(""), std::string("Vacances.txt"));
        QVERIFY(app.dictation_text_entry->toPlainText().isEmpty());
        QVERIFY(app.result_label->text().isEmpty());
        QCOMPARE(f.dialogs().boxes.size(), size_t(3));
    }

    void start_asks_before_emptying_typed_text() {
        ReadingRig rig;
        DicteeApp& app = rig.app();
        auto& dialogs = rig.fixture.dialogs();
        app.dictation_text_entry->setPlainText(QStringLiteral("Mon travail"));
        app.start_dictation();
        QCOMPARE(dialogs.boxes.size(), size_t(1));
        QVERIFY(!app.is_running);
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("Mon travail"));
        QCOMPARE(rig.speech->calls.load(), 0);

        dialogs.yes_no_answers = {true};
        app.start_dictation();
        QVERIFY(app.is_running);
        QVERIFY(app.dictation_text_entry->toPlainText().isEmpty());
        QVERIFY(test::AppFixture::wait_until([&] { return !app.is_running; }));
    }

    void start_and_stop_checks_and_statuses() {
        ReadingRig rig;
        DicteeApp& app = rig.app();
        app.student_name_entry->setText(QString());
        app.start_dictation();
        QCOMPARE(app.status_bar->text(), QStringLiteral("Veuillez saisir votre prénom."));
        app.student_name_entry->setText(QStringLiteral("Paul"));

        rig.player->seconds = 0.2;
        app.dictation_text_entry->setPlainText(QStringLiteral("✅ CORRECTION\nancienne"));
        app.dictation_text_entry->setReadOnly(true);
        app.result_label->setText(QStringLiteral("18/20"));
        app.start_dictation();
        QVERIFY(!app.dictation_text_entry->isReadOnly());
        QVERIFY(app.dictation_text_entry->toPlainText().isEmpty() && app.result_label->text().isEmpty());
        QVERIFY(app.status_bar->text().startsWith(QStringLiteral("Démarrage : ")) ||
                app.status_bar->text().startsWith(QStringLiteral("Lecture phrase")));
        QCOMPARE(buttons(app), (Buttons{false, false, true, false}));
        QVERIFY(test::AppFixture::wait_until(
            [&] { return app.status_bar->text() == QStringLiteral("Dictée terminée. Relisez et corrigez."); }));
        QVERIFY(test::AppFixture::wait_until([&] { return !app.is_running; }));
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
        const std::vector<std::string> heard = rig.log.events();
        QCOMPARE(heard,
                 (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3", "play Fin de la dictée.mp3"}));

        // Stop during a sentence: the stop status stays, nothing more is heard.
        rig.player->seconds = 5;
        app.start_dictation();
        QVERIFY(test::AppFixture::wait_until([&] { return rig.player->playing.load(); }));
        app.stop_dictation();
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(buttons(app), (Buttons{true, true, false, false}));
        QVERIFY(test::AppFixture::wait_until([&] { return !rig.player->playing.load(); }));
        QTest::qWait(100);
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(rig.log.events().size(), size_t(4));
    }

    void stop_during_the_end_announcement_still_ends_the_dictation() {
        ReadingRig rig;
        DicteeApp& app = rig.app();
        // Two sentences read once each: the third playback is the end announcement, and it lasts.
        rig.player->on_play = [&rig](int call) {
            rig.player->seconds = call == 3 ? 5 : 0;
        };
        app.start_dictation();
        QVERIFY(test::AppFixture::wait_until([&] { return rig.player->calls.load() == 3 && rig.player->playing; }));
        app.stop_dictation();
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée arrêtée par l'utilisateur."));
        // The announcement is cut short; the reading still says that the dictation is over.
        QVERIFY(test::AppFixture::wait_until(
            [&] { return app.status_bar->text() == QStringLiteral("Dictée terminée. Relisez et corrigez."); }));
        QVERIFY(test::AppFixture::wait_until([&] { return !app.is_running; }));
        QCOMPARE(rig.log.events().back(), std::string("play Fin de la dictée.mp3"));
    }

    void stop_then_start_while_the_old_reading_waits_for_the_service() {
        ReadingRig rig;
        DicteeApp& app = rig.app();
        rig.player->seconds = 0.5;
        rig.speech->close_gate();
        app.start_dictation();
        QVERIFY(test::AppFixture::wait_until([&] { return rig.speech->waiting.load(); }));
        app.stop_dictation();
        app.start_dictation(); // the new reading waits behind the old one's synthesis
        QVERIFY(app.is_running);
        rig.speech->open_gate();
        QVERIFY(test::AppFixture::wait_until([&] { return rig.player->playing.load(); }));
        // The old reading's end was dropped: the new one still runs, and Stop stays enabled.
        QTest::qWait(100);
        QVERIFY(app.is_running);
        QVERIFY(app.stop_btn->isEnabled());
        QVERIFY(app.status_bar->text().startsWith(QStringLiteral("Lecture phrase 1/2")));
        QVERIFY(test::AppFixture::wait_until([&] { return !app.is_running; }));
        QCOMPARE(rig.log.events(),
                 (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3", "play Fin de la dictée.mp3"}));
        QCOMPARE(app.status_bar->text(), QStringLiteral("Dictée terminée. Relisez et corrigez."));
    }

    void closing_the_window_mid_reading_abandons_the_reading() {
        auto rig = std::make_unique<ReadingRig>();
        auto player = rig->player;
        auto log = rig->log_owner; // the abandoned reading still writes to it
        player->seconds = 0.3;
        rig->app().start_dictation();
        QVERIFY(test::AppFixture::wait_until([&] { return player->playing.load(); }));
        rig->app().close();
        QVERIFY(!fs::exists(rig->fixture.paths().lock_file));
        // The window goes while its reading still plays; what the reading posts later is dropped.
        auto token = rig->app().reading_token;
        rig->app().reading_token.reset(); // keeps the rig from stopping it
        rig.reset();
        QVERIFY(!token->is_set());
        QVERIFY(player->calls.load() < 3);
        QVERIFY(test::AppFixture::wait_until([&] { return player->calls.load() >= 3 && !player->playing; }));
        QTest::qWait(100);
    }

    void listen_keeps_the_correction_and_an_empty_dictation_reports_it() {
        ReadingRig rig;
        DicteeApp& app = rig.app();
        app.dictation_text_entry->setPlainText(QStringLiteral("✅ CORRECTION\nLe chat"));
        app.dictation_text_entry->setReadOnly(true);
        app.listen_full();
        QVERIFY(!app.dictation_text_entry->isReadOnly());
        QCOMPARE(app.dictation_text_entry->toPlainText(), QStringLiteral("✅ CORRECTION\nLe chat"));
        QVERIFY(test::AppFixture::wait_until(
            [&] { return app.status_bar->text() == QStringLiteral("Lecture complète terminée."); }));
        QVERIFY(test::AppFixture::wait_until([&] { return !app.is_running; }));
        QCOMPARE(rig.log.events(), (std::vector<std::string>{"play phrase_00.mp3", "play phrase_01.mp3"}));

        pick(app.class_combo, QStringLiteral("CE2"));
        pick(app.dict_combo, QStringLiteral("Vide"));
        app.listen_full();
        QCOMPARE(app.status_bar->text(), QStringLiteral("Aucune dictée disponible."));
        app.start_dictation();
        QVERIFY(test::AppFixture::wait_until(
            [&] { return app.status_bar->text() == QStringLiteral("Erreur: Aucune phrase à dicter."); }));
        QVERIFY(test::AppFixture::wait_until([&] { return app.start_btn->isEnabled(); }));
    }
};

VELORA_QTEST_MAIN(StudentTabTest)

#include "student_tab_test.moc"
