// The pupil's reading controls driving real dictation runs: a quick tone engine, the real SDL
// output on its dummy driver, the window shown and active so the keys reach their shortcuts.
#include "dictation/live_settings.h"
#include "dictation/playback.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_tab.h"
#include "support/audio_fakes.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace velora;

namespace {

void one_dictation(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort. Il fait beau.");
}

void five_sentences(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le jardin.txt", "Un. Deux. Trois. Quatre. Cinq.");
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort. Il fait beau.");
}

struct Run {
    test::StudentFixture fixture;
    QStringList statuses; // every status the student tab said, in order

    explicit Run(const std::function<void(const AppPaths&)>& prepare = one_dictation)
        : fixture(prepare, "", [](AppContext& c) {
              c.speech = std::make_shared<test::ToneSpeech>(0.25);
              c.pause_unit_seconds = 0.02; // the default pause of 12 s lasts a quarter of a second
          }) {
        fixture.shared()->live_settings->set_read_repetitions(2);
        fixture.shared()->live_settings->set_pause_seconds(12);
        test::student_name_entry(tab())->setText(QStringLiteral("Léa"));
        QObject::connect(&tab(), &TabPage::status_changed, &tab(),
                         [this](const QString& text, bool) { statuses << text; });
        fixture.show();
        QApplication::setActiveWindow(&fixture.window());
        if (!QTest::qWaitForWindowActive(&fixture.window())) {
            qFatal("window not active");
        }
    }
    ~Run() {
        if (tab().reading_token()) {
            tab().stop_dictation();
            const WorkerHandle reading = tab().reading_worker();
            test::TabContext::wait_until([&] { return !reading.alive(); }, 3000);
        }
    }
    StudentTab& tab() { return fixture.tab(); }
    QPushButton* button(const char* name) { return test::button(tab(), name); }
    QString indicator() { return test::find<QLabel>(tab(), "reading_indicator")->text(); }
    bool indicator_becomes(const QString& text) {
        return test::TabContext::wait_until([&] { return indicator() == text; }, 5000);
    }
    bool said(const QString& text) {
        return test::TabContext::wait_until([&] { return statuses.contains(text); }, 5000);
    }
    bool ended() { return said(QStringLiteral("Dictée terminée. Relisez et corrigez.")); }
    // A key as the pupil presses it, wherever the focus is in the tab.
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Which of repeat, previous, next and pause may be used now.
    QList<bool> enabled() {
        return {button("repeat_btn")->isEnabled(), button("previous_btn")->isEnabled(), button("next_btn")->isEnabled(),
                button("pause_btn")->isEnabled()};
    }
};

} // namespace

class ReadingControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_indicator_and_the_buttons_follow_the_run_and_name_their_keys() {
        Run run;
        QVERIFY(run.button("repeat_btn")->toolTip().contains(QStringLiteral("(F5)")));
        QVERIFY(run.button("pause_btn")->toolTip().contains(QStringLiteral("(F6)")));
        QVERIFY(run.button("stop_btn")->toolTip().contains(QStringLiteral("(Échap)")));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, false}));

        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        QCOMPARE(run.enabled(), (QList<bool>{true, false, false, true}));
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 2 · lecture 2 / 2")));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, true}));
        QVERIFY(run.ended());
        // After the end: any sentence again, no pause.
        QVERIFY(test::TabContext::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));
    }

    void repeat_mid_run_is_heard_once_more_then_the_run_goes_on() {
        Run run;
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        run.key(Qt::Key_F5);
        QCOMPARE(run.indicator(), QStringLiteral("Phrase 1 / 2 · lecture 1 / 2 · réécoute demandée")); // at once
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · réécoute")));
        QVERIFY(run.ended());
        const QStringList readings = run.statuses.filter(QRegularExpression(QStringLiteral("^(Lecture|Réécoute)")));
        QCOMPARE(
            readings,
            (QStringList{QStringLiteral("Lecture phrase 1/2 (Rép 1/2)"), QStringLiteral("Réécoute phrase 1/2"),
                         QStringLiteral("Lecture phrase 1/2 (Rép 2/2)"), QStringLiteral("Lecture phrase 2/2 (Rép 1/2)"),
                         QStringLiteral("Lecture phrase 2/2 (Rép 2/2)")}));
    }

    void pause_holds_the_run_between_two_readings_until_resumed() {
        Run run;
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        run.key(Qt::Key_F6);
        QCOMPARE(run.button("pause_btn")->text(), QStringLiteral("▶ Reprendre"));
        // Said at once, though the pause begins only once the reading heard now ends.
        QCOMPARE(run.indicator(), QStringLiteral("Phrase 1 / 2 · lecture 1 / 2 · pause demandée"));
        QCOMPARE(run.fixture.last_status().message,
                 QStringLiteral("Dictée en pause : ▶ Reprendre (F6) pour continuer."));
        QTest::qWait(600); // the reading, its pause and more: the run stays held
        QVERIFY(!run.statuses.contains(QStringLiteral("Lecture phrase 1/2 (Rép 2/2)")));
        QVERIFY(run.tab().is_running());

        run.button("pause_btn")->click();
        QCOMPARE(run.button("pause_btn")->text(), QStringLiteral("⏸ Pause"));
        QVERIFY(run.said(QStringLiteral("Lecture phrase 1/2 (Rép 2/2)")));
        QVERIFY(run.ended());
    }

    void after_the_end_any_sentence_may_be_heard_again() {
        Run run;
        run.fixture.shared()->live_settings->set_read_repetitions(1);
        run.tab().start_dictation();
        QVERIFY(run.ended());
        QVERIFY(test::TabContext::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(run.indicator(), QStringLiteral("Phrase 2 / 2 · lecture 1 / 1"));

        run.button("previous_btn")->click();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · réécoute")));
        QVERIFY(run.said(QStringLiteral("Réécoute phrase 1/2")));
        QCOMPARE(run.enabled(), (QList<bool>{true, false, true, false}));
        run.button("next_btn")->click();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 2 · réécoute")));
        run.statuses.clear();
        run.key(Qt::Key_F5);
        QVERIFY(run.said(QStringLiteral("Réécoute phrase 2/2")));
        // Échap stops a sentence heard again; the others may still be heard.
        run.key(Qt::Key_F5);
        run.key(Qt::Key_Escape);
        QCOMPARE(run.fixture.last_status().message, QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));
        // The correction is there to be used meanwhile.
        test::dictation_text_entry(run.tab())->setPlainText(QStringLiteral("Le chat dort."));
        QVERIFY(run.button("correct_button")->isEnabled());
    }

    void review_forbidden_by_the_teacher_leaves_only_the_pause() {
        Run run;
        run.fixture.shared()->live_settings->set_review_allowed(false);
        run.fixture.shared()->live_settings->set_read_repetitions(1);
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 1")));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, true}));
        run.key(Qt::Key_F5);
        QVERIFY(run.ended());
        QVERIFY(!run.statuses.contains(QStringLiteral("Réécoute phrase 1/2")));
        QVERIFY(test::TabContext::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, false}));
    }

    // A pupil clicks with the mouse while typing: the click acts, the keyboard stays in the text,
    // at the cursor and with its selection, so the next letters and spaces are typing, not clicks.
    void clicks_on_the_controls_leave_the_keyboard_in_the_text() {
        Run run;
        run.fixture.shared()->live_settings->set_read_repetitions(3);
        QTextEdit* area = test::dictation_text_entry(run.tab());
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 2 · lecture 1 / 3")));
        area->setFocus();
        QTest::keyClicks(area, QStringLiteral("Le chat dort."));
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(3);
        cursor.setPosition(7, QTextCursor::KeepAnchor); // "chat" selected
        area->setTextCursor(cursor);

        const char* clicked[] = {"repeat_btn", "previous_btn", "text_larger_btn", "text_smaller_btn", "accent_btn_0"};
        for (const char* name : clicked) {
            QPushButton* button = run.button(name);
            QVERIFY2(button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(area->hasFocus(), name);
            if (QByteArray(name) != "accent_btn_0") {
                QCOMPARE(area->textCursor().selectedText(), QStringLiteral("chat"));
            }
        }
        // The palette typed over the selection; the next letters and a space follow it.
        QCOMPARE(area->toPlainText(), QStringLiteral("Le é dort."));
        QTest::keyClicks(area, QStringLiteral("t "));
        QCOMPARE(area->toPlainText(), QStringLiteral("Le ét  dort."));
        QVERIFY(!run.tab().findChild<ReadingControls*>()->paused());
        QVERIFY(run.ended());
        // Each click was heard once, the space none: sentence 2 again, then sentence 1 before it.
        QCOMPARE(run.statuses.filter(QStringLiteral("Réécoute")),
                 (QStringList{QStringLiteral("Réécoute phrase 2/2"), QStringLiteral("Réécoute phrase 1/2")}));
    }

    // Without a mouse, Tab from the first name reaches every reading button usable now.
    void tab_reaches_the_reading_buttons() {
        Run run;
        run.fixture.shared()->live_settings->set_read_repetitions(3);
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 2 · lecture 1 / 3")));
        test::student_name_entry(run.tab())->setFocus();
        QStringList reached;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        for (const char* name : {"stop_btn", "repeat_btn", "previous_btn", "pause_btn", "text_smaller_btn"}) {
            QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
        }
        // Space on "Phrase précédente" at sentence 2: once sentence 1 plays the button is off, and
        // the keyboard goes back to the text, not on to Pause where the next space would pause.
        run.button("previous_btn")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(run.button("previous_btn"), Qt::Key_Space);
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · réécoute")));
        QVERIFY(!run.button("previous_btn")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), test::dictation_text_entry(run.tab()));
    }

    void escape_stops_the_run() {
        Run run;
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        run.key(Qt::Key_Escape);
        QVERIFY(!run.tab().is_running());
        QCOMPARE(run.fixture.last_status().message, QStringLiteral("Dictée arrêtée par l'utilisateur."));
        // Stopped part-way: the sentence read so far may be heard again, nothing else.
        QCOMPARE(run.enabled(), (QList<bool>{true, false, false, false}));
        QVERIFY(!audio_is_playing());
    }

    // Échap at sentence 3 of 5: the pupil hears the sentences read so far again, then goes on from
    // sentence 3 with the text kept and no question; "Recommencer" starts over and asks first.
    void a_stopped_dictation_goes_on_from_where_it_stopped() {
        Run run(five_sentences);
        test::pick(test::dict_combo(run.tab()), QStringLiteral("Le jardin"));
        QTextEdit* area = test::dictation_text_entry(run.tab());
        QPushButton* start = run.button("start_btn");
        QPushButton* restart = run.button("restart_btn");
        QCOMPARE(start->text(), QStringLiteral("▶️ &Démarrer la dictée"));
        QVERIFY(restart->isHidden());
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 3 / 5 · lecture 1 / 2")));
        area->setFocus();
        QTest::keyClicks(area, QStringLiteral("Un. Deux."));
        run.key(Qt::Key_Escape);
        QCOMPARE(run.indicator(), QStringLiteral("Arrêtée à la phrase 3 / 5"));
        QCOMPARE(start->text(), QStringLiteral("▶ Reprendre la &dictée"));
        QCOMPARE(QKeySequence::mnemonic(start->text()), QKeySequence(Qt::ALT | Qt::Key_D));
        QVERIFY(start->isEnabled() && restart->isVisible());
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));

        // Sentence 2 again, then 3, never ahead of where the run stopped.
        QTest::mouseClick(run.button("previous_btn"), Qt::LeftButton);
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 5 · réécoute")));
        QVERIFY(run.indicator_becomes(QStringLiteral("Arrêtée à la phrase 3 / 5")));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, true, false}));
        QTest::mouseClick(run.button("next_btn"), Qt::LeftButton);
        QVERIFY(run.indicator_becomes(QStringLiteral("Arrêtée à la phrase 3 / 5")));
        QVERIFY(run.said(QStringLiteral("Réécoute phrase 3/5")));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));
        QVERIFY(area->hasFocus());

        run.statuses.clear();
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(run.tab().is_running());
        QCOMPARE(start->text(), QStringLiteral("▶️ &Démarrer la dictée"));
        QVERIFY(restart->isHidden());
        QVERIFY(run.ended());
        QVERIFY(run.fixture.dialogs().boxes.empty()); // "Effacer le texte saisi ?" not asked
        QCOMPARE(area->toPlainText(), QStringLiteral("Un. Deux."));
        const QStringList readings = run.statuses.filter(QRegularExpression(QStringLiteral("^Lecture")));
        QCOMPARE(readings.first(), QStringLiteral("Lecture phrase 3/5 (Rép 1/2)"));
        QCOMPARE(readings.size(), 6); // sentences 3, 4 and 5, twice each
        QVERIFY(test::TabContext::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(start->text(), QStringLiteral("▶️ &Démarrer la dictée")); // read to its end

        // After the end, Démarrer starts over, asking before it erases the text.
        run.fixture.dialogs().yes_no_answers = {true};
        run.tab().start_dictation();
        QCOMPARE(run.fixture.dialogs().boxes.size(), size_t(1));
        run.fixture.dialogs().boxes.clear();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 5 · lecture 1 / 2")));
    }

    void starting_over_asks_before_erasing_and_reads_from_the_first_sentence() {
        Run run(five_sentences);
        test::pick(test::dict_combo(run.tab()), QStringLiteral("Le jardin"));
        QTextEdit* area = test::dictation_text_entry(run.tab());
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 2 / 5 · lecture 1 / 2")));
        QTest::keyClicks(area, QStringLiteral("Un."));
        run.tab().stop_dictation();
        run.fixture.dialogs().yes_no_answers = {false};
        run.button("restart_btn")->click(); // "Non": nothing changes
        QCOMPARE(area->toPlainText(), QStringLiteral("Un."));
        QCOMPARE(run.indicator(), QStringLiteral("Arrêtée à la phrase 2 / 5"));
        run.fixture.dialogs().yes_no_answers = {true};
        run.statuses.clear();
        run.button("restart_btn")->click();
        QCOMPARE(run.fixture.dialogs().boxes.size(), size_t(2));
        QCOMPARE(run.fixture.dialogs().boxes.back().text, QStringLiteral("Effacer le texte saisi ?"));
        QVERIFY(area->toPlainText().isEmpty());
        QVERIFY(run.said(QStringLiteral("Lecture phrase 1/5 (Rép 1/2)")));

        // Another dictation picked ends a stopped one.
        run.tab().stop_dictation();
        QVERIFY(run.tab().can_resume());
        test::pick(test::dict_combo(run.tab()), QStringLiteral("Le chat"));
        QVERIFY(!run.tab().can_resume());
        QCOMPARE(run.button("start_btn")->text(), QStringLiteral("▶️ &Démarrer la dictée"));
    }
};

VELORA_QTEST_MAIN(ReadingControlsTest)

#include "reading_controls_test.moc"
