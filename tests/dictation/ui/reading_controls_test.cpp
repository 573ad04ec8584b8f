// The pupil's reading controls driving real dictation runs: a quick tone engine, the real SDL
// output on its dummy driver, the window shown and active so the keys reach their shortcuts.
#include "dictation/playback.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_tab.h"
#include "support/audio_fakes.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velora;

namespace {

void one_dictation(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort. Il fait beau.");
}

struct Run {
    test::AppFixture fixture;
    QStringList statuses; // every status the student tab said, in order

    Run()
        : fixture(one_dictation, "", [](AppContext& c) {
              c.speech = std::make_shared<test::ToneSpeech>(0.25);
              c.pause_unit_seconds = 0.02; // the default pause of 12 s lasts a quarter of a second
          }) {
        app().live_settings().set_read_repetitions(2);
        app().live_settings().set_pause_seconds(12);
        test::student_name_entry(app())->setText(QStringLiteral("Léa"));
        QObject::connect(&tab(), &TabPage::status_changed, &tab(),
                         [this](const QString& text, bool) { statuses << text; });
        app().show();
        QApplication::setActiveWindow(&app());
        if (!QTest::qWaitForWindowActive(&app())) {
            qFatal("window not active");
        }
    }
    ~Run() {
        if (tab().reading_token()) {
            tab().stop_dictation();
            const WorkerHandle reading = tab().reading_worker();
            test::AppFixture::wait_until([&] { return !reading.alive(); }, 3000);
        }
    }
    DicteeApp& app() { return fixture.app(); }
    StudentTab& tab() { return test::student_tab(app()); }
    QPushButton* button(const char* name) { return test::button(app(), name); }
    QString indicator() { return test::find<QLabel>(app(), "reading_indicator")->text(); }
    bool indicator_becomes(const QString& text) {
        return test::AppFixture::wait_until([&] { return indicator() == text; }, 5000);
    }
    bool said(const QString& text) {
        return test::AppFixture::wait_until([&] { return statuses.contains(text); }, 5000);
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
        QVERIFY(test::AppFixture::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));
    }

    void repeat_mid_run_is_heard_once_more_then_the_run_goes_on() {
        Run run;
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        run.key(Qt::Key_F5);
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
        QCOMPARE(run.indicator(), QStringLiteral("Phrase 1 / 2 · lecture 1 / 2"));
        QCOMPARE(run.app().status_bar()->text(), QStringLiteral("Dictée en pause : ▶ Reprendre (F6) pour continuer."));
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
        run.app().live_settings().set_read_repetitions(1);
        run.tab().start_dictation();
        QVERIFY(run.ended());
        QVERIFY(test::AppFixture::wait_until([&] { return !run.tab().is_running(); }));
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
        QCOMPARE(run.app().status_bar()->text(), QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(run.enabled(), (QList<bool>{true, true, false, false}));
        // The correction is there to be used meanwhile.
        test::dictation_text_entry(run.app())->setPlainText(QStringLiteral("Le chat dort."));
        QVERIFY(run.button("correct_button")->isEnabled());
    }

    void review_forbidden_by_the_teacher_leaves_only_the_pause() {
        Run run;
        run.app().live_settings().set_review_allowed(false);
        run.app().live_settings().set_read_repetitions(1);
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 1")));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, true}));
        run.key(Qt::Key_F5);
        QVERIFY(run.ended());
        QVERIFY(!run.statuses.contains(QStringLiteral("Réécoute phrase 1/2")));
        QVERIFY(test::AppFixture::wait_until([&] { return !run.tab().is_running(); }));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, false}));
    }

    void escape_stops_the_run() {
        Run run;
        run.tab().start_dictation();
        QVERIFY(run.indicator_becomes(QStringLiteral("Phrase 1 / 2 · lecture 1 / 2")));
        run.key(Qt::Key_Escape);
        QVERIFY(!run.tab().is_running());
        QCOMPARE(run.app().status_bar()->text(), QStringLiteral("Dictée arrêtée par l'utilisateur."));
        QCOMPARE(run.enabled(), (QList<bool>{false, false, false, false}));
        QVERIFY(!audio_is_playing());
    }
};

VELORA_QTEST_MAIN(ReadingControlsTest)

#include "reading_controls_test.moc"
