// « Lecture par petits morceaux » chosen by the pupil: at their own pace, each phrase group of the
// sentence in hand played with its button or F7 while the text area keeps the keyboard.
#include "base/ui/theme.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/ui/student_tab.h"
#include "support/audio_fakes.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

#include <map>

using namespace velora;

namespace {

// CHAT_GROUPS joined by single spaces gives CHAT back, and the tab has to split the sentence at
// the same places. The audio names below are worked out from these texts, so change the two
// together.
const std::string CHAT = "Le petit chat de la voisine dort sur le canapé du salon.";
const std::vector<std::string> CHAT_GROUPS = {"Le petit chat", "de la voisine dort", "sur le canapé du salon."};

void one_dictation(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", CHAT + " Il pleut.");
}

// Member order matters: the player takes the address of log, and the fixture's setup hands over
// speech and player, so these come first. Destruction runs the other way, the fixture going while
// the log still exists.
struct Pace {
    test::EventLog log;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(&log);
    test::StudentFixture fixture;

    Pace()
        : fixture(one_dictation, "", [this](AppContext& c) {
              c.speech = speech;
              c.audio_output = player;
              c.pause_unit_seconds = 0.001;
          }) {
        // The files by what people call them: "groupe_1.mp3" for the second group of the first sentence.
        std::map<std::filesystem::path, std::string> names;
        // Built on the same folder and speech as the tab's context, so that text, language and
        // slow reading lead to the same paths. A text split otherwise finds no entry and shows up
        // under its bare file name.
        const AudioCache cache(fixture.paths().cache_dir, speech);
        const LiveReadingSettings& settings = *fixture.shared()->live_settings;
        for (std::size_t g = 0; g < CHAT_GROUPS.size(); ++g) {
            names[cache.get_audio_path(CHAT_GROUPS[g], settings.lang_code(), settings.slow())] =
                "groupe_" + std::to_string(g) + ".mp3";
        }
        names[cache.get_audio_path("Il pleut.", settings.lang_code(), settings.slow())] = "phrase_01.mp3";
        names[cache.get_audio_path(CHAT, settings.lang_code(), settings.slow())] = "phrase_00.mp3";
        // The map is captured by copy, because the player keeps this function after the
        // constructor's own map is gone.
        player->label = [names](const std::filesystem::path& path) {
            const auto it = names.find(path);
            return it != names.end() ? it->second : path.filename().string();
        };
        test::student_name_entry(tab())->setText(QStringLiteral("Léa"));
        fixture.show();
        QApplication::setActiveWindow(&fixture.window());
        // Without an active window QApplication::focusWidget() is null and the key presses below
        // have no target. A QVERIFY here would only leave the constructor and let the test go on,
        // hence qFatal.
        if (!QTest::qWaitForWindowActive(&fixture.window())) {
            qFatal("window not active");
        }
    }
    // Also runs when a failed check leaves a test early. A reading still under way is stopped and
    // its worker given up to three seconds to end, while the fixture, player and log are all still
    // there.
    ~Pace() {
        if (tab().reading_token()) {
            tab().stop_dictation();
            const WorkerHandle reading = tab().reading_worker();
            test::TabContext::wait_until([&] { return !reading.alive(); }, 3000);
        }
    }
    StudentTab& tab() { return fixture.tab(); }
    QTextEdit* text() { return test::dictation_text_entry(tab()); }
    QCheckBox* check(const char* name) { return test::find<QCheckBox>(tab(), name); }
    // Looked up at each call rather than kept, since the row changes with the sentence: 0 is the
    // first group of the sentence in hand.
    QPushButton* group(int g) {
        return test::find<QPushButton>(tab(), qPrintable(QStringLiteral("group_btn_%1").arg(g)));
    }
    int group_count() {
        return static_cast<int>(
            tab().findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^group_btn_"))).size());
    }
    bool heard(int g) { return group(g)->property("heard").toBool(); }
    // Waits until the log holds `count` plays in all; returns them.
    QStringList plays(int count) {
        // The log is read from its start at each poll, so the list is emptied first and `count` is
        // a running total, not the number of new plays. After a timeout the list is shorter, and
        // the caller's comparison fails.
        QStringList out;
        test::TabContext::wait_until([&] {
            out.clear();
            for (const std::string& e : log.events()) {
                // rfind from position 0 tests for a prefix: "play groupe_1.mp3" gives
                // "groupe_1.mp3", other entries are passed over.
                if (e.rfind("play ", 0) == 0) {
                    out << QString::fromStdString(e.substr(5));
                }
            }
            return out.size() >= count;
        });
        return out;
    }
    bool heard_becomes(int g) {
        return test::TabContext::wait_until([&] { return heard(g); });
    }
    // Sent to whichever widget has the focus, so the key is tried from the text area and from a
    // group button alike.
    void f7() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7); }
};

} // namespace

// Each test builds its own Pace, so ticked boxes, settings and logged plays don't carry over.
class PhraseGroupPaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groups_are_played_one_by_one_with_f7_while_the_text_area_keeps_the_focus() {
        Pace pace;
        QVERIFY2(!pace.check("own_pace_check")->isEnabled(), "« À mon rythme » goes with the groups");
        pace.check("pupil_groups_check")->setChecked(true);
        // setChecked would work on a disabled box too, so only this check shows that the pupil
        // could tick it.
        QVERIFY(pace.check("own_pace_check")->isEnabled());
        pace.check("own_pace_check")->setChecked(true);
        QVERIFY(!test::find<QWidget>(pace.tab(), "phrase_group_bar")->isVisible());

        test::button(pace.tab(), "start_btn")->click();
        QCOMPARE(QApplication::focusWidget(), pace.text());
        QVERIFY(test::find<QWidget>(pace.tab(), "phrase_group_bar")->isVisible());
        QCOMPARE(pace.group_count(), 3);
        // Démarrer plays the first group, and nothing more until the pupil asks.
        QCOMPARE(pace.plays(1), QStringList{QStringLiteral("groupe_0.mp3")});
        QVERIFY(pace.heard_becomes(0));
        QVERIFY(pace.group(0)->styleSheet().contains(theme_hex(ThemeRole::group_heard)));
        QVERIFY(!pace.heard(1) && !pace.heard(2));
        QVERIFY(!pace.group(1)->styleSheet().contains(theme_hex(ThemeRole::group_heard)));

        // Typed between the groups, into the text area, F7 in the middle of it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Le petit chat "));
        pace.f7();
        QCOMPARE(pace.plays(2).last(), QStringLiteral("groupe_1.mp3"));
        QVERIFY(pace.heard_becomes(1));
        QCOMPARE(QApplication::focusWidget(), pace.text());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("de la voisine dort "));
        pace.f7();
        QCOMPARE(pace.plays(3).last(), QStringLiteral("groupe_2.mp3"));
        QVERIFY(pace.heard_becomes(2));

        // A group's button plays it again; a click leaves the keyboard in the text.
        QTest::mouseClick(pace.group(0), Qt::LeftButton);
        QCOMPARE(pace.plays(4).last(), QStringLiteral("groupe_0.mp3"));
        QCOMPARE(QApplication::focusWidget(), pace.text());
        // Qt::TabFocus leaves out focus by click, which is why the mouse click above did not take
        // the keyboard from the text.
        QVERIFY2(pace.group(0)->focusPolicy() == Qt::TabFocus, "reached with Tab only");

        // F7 goes on from the group last asked for; after the last, to the next sentence: one
        // group, the sentence itself.
        pace.f7();
        // The click put the place back at group 0, so F7 gives group 1 and not the second
        // sentence, although all three groups have been heard.
        QCOMPARE(pace.plays(5).last(), QStringLiteral("groupe_1.mp3"));
        pace.f7();
        QCOMPARE(pace.plays(6).last(), QStringLiteral("groupe_2.mp3"));
        // A Tab user on the last group's button: it goes with its sentence, the keyboard back in the
        // text rather than on the next button.
        pace.group(2)->setFocus(Qt::TabFocusReason);
        // Makes sure the focus really left the text; otherwise the check after F7 would prove
        // nothing.
        QCOMPARE(QApplication::focusWidget(), pace.group(2));
        pace.f7();
        QCOMPARE(pace.plays(7).last(), QStringLiteral("phrase_01.mp3"));
        QCOMPARE(QApplication::focusWidget(), pace.text());
        QVERIFY(test::find<QLabel>(pace.tab(), "phrase_group_indicator")
                    ->text()
                    .startsWith(QStringLiteral("Phrase 2 / 2")));
        QCOMPARE(pace.group_count(), 1);
        QVERIFY(pace.heard_becomes(0));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sur le canape du salon. Il pleut."));
        pace.f7();
        QVERIFY(test::TabContext::wait_until([&] {
            return pace.fixture.last_status().message ==
                   QStringLiteral("Tu as écouté toute la dictée. Relis-toi, puis clique sur Correction.");
        }));
        // The message has been waited for, so the last F7 is dealt with: still seven plays means
        // it played nothing.
        QCOMPARE(pace.plays(7).size(), 7);
        // The three typed pieces join up with nothing added by F7, and "canape" stays as typed.
        QCOMPARE(pace.text()->toPlainText(),
                 QStringLiteral("Le petit chat de la voisine dort sur le canape du salon. Il pleut."));
        QVERIFY(test::button(pace.tab(), "correct_button")->isEnabled());
        QVERIFY2(!pace.tab().is_running(), "nothing reads on by itself");
    }

    void without_own_pace_the_reading_reads_the_groups_by_itself() {
        Pace pace;
        // Read once each, the three groups and the second sentence are the first four plays;
        // repeats would shift the list.
        pace.fixture.shared()->live_settings->set_read_repetitions(1);
        pace.check("pupil_groups_check")->setChecked(true);
        test::button(pace.tab(), "start_btn")->click();
        QVERIFY(test::TabContext::wait_until([&] { return !pace.tab().is_running(); }));
        // Waits for five plays but compares four: what is read after the last sentence is left
        // open.
        QCOMPARE(pace.plays(5).mid(0, 4),
                 (QStringList{QStringLiteral("groupe_0.mp3"), QStringLiteral("groupe_1.mp3"),
                              QStringLiteral("groupe_2.mp3"), QStringLiteral("phrase_01.mp3")}));
        QVERIFY(!test::find<QWidget>(pace.tab(), "phrase_group_bar")->isVisible());

        // Unticked: whole sentences again.
        pace.check("pupil_groups_check")->setChecked(false);
        // Marks where the second reading begins in the log, so it has to be added before the start
        // button is clicked again.
        pace.log.add("--");
        test::button(pace.tab(), "start_btn")->click();
        QVERIFY(test::TabContext::wait_until([&] { return !pace.tab().is_running(); }));
        const std::vector<std::string> events = pace.log.events();
        const auto from = std::find(events.begin(), events.end(), "--");
        QVERIFY(from != events.end());
        // Raw log entries keep their "play " prefix. The first one after the mark is the whole
        // sentence, not groupe_0.mp3.
        QCOMPARE(*std::next(from), std::string("play phrase_00.mp3"));
    }
};

// The .moc include has to follow the class: with Q_OBJECT in a .cpp file, the generated code is
// compiled as part of it.
VELORA_QTEST_MAIN(PhraseGroupPaceTest)
#include "phrase_group_pace_test.moc"
