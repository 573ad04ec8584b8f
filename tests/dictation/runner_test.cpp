/*
 * Runs the dictation, listening, single-sentence and single-group readings against recording fakes
 * and compares the ordered log of what was shown, played and paused. The player and the observer
 * write to one shared log, so the order between a status, a playback and a pause is checked as
 * well as their presence. Settings, stop token and commands are shared with the run, and tests
 * change them from the fakes' callbacks or from the test's thread while a reader thread works. In
 * the expected logs, a run that completes, fails or is stopped ends with "finished". One test uses
 * the real audio output instead, to check the repair of a damaged cache file.
 */
#include "dictation/runner.h"

#include "dictation/playback.h"
#include "support/audio_fakes.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace velora {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// A runner on a temporary cache with recording fakes; one pause second lasts 1 ms.
struct RunnerRig {
    test::TempDir dir;
    // Declared before the player and the observer, which are both built with its address.
    test::EventLog log;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(&log);
    std::shared_ptr<LiveReadingSettings> settings = std::make_shared<LiveReadingSettings>();
    test::RecordingObserver observer{&log};
    RunnerEnv env;
    ReadingCopy copy;

    // The label callback captures this, so a rig has to stay where it was built: a copy's player
    // would still ask the first rig for names. The last value of env is the length of a pause
    // second, 0.001 s, so a pause of 20 takes 20 ms.
    explicit RunnerRig(std::vector<std::string> sentences, int reps = 3, int pause = 5) {
        settings->set_read_repetitions(reps);
        settings->set_pause_seconds(pause);
        env = RunnerEnv{std::make_shared<AudioCache>(dir / "cache", speech), player, settings, 0.001};
        copy = ReadingCopy{std::make_shared<StopToken>(), "CM1", "Dictée 1.txt", std::move(sentences), nullptr};
        player->label = [this](const std::filesystem::path& path) {
            return label(path);
        };
    }
    // The sentence's file with the settings in use.
    std::filesystem::path audio_of(std::size_t index) const {
        // The path depends on the text, the language and the speed, so it is worked out anew at
        // each call. An index out of range throws.
        return env.cache->get_audio_path(copy.sentences.at(index), settings->lang_code(), settings->slow());
    }
    // Cache files are named by digests: the log names them by sentence number, as people do.
    std::string label(const std::filesystem::path& path) const {
        // Two sentences with the same text share one file, and the lower number then names it.
        for (std::size_t i = 0; i < copy.sentences.size(); ++i) {
            if (audio_of(i) == path) {
                char name[32];
                std::snprintf(name, sizeof name, "phrase_%02zu.mp3", i);
                return name;
            }
        }
        // A file that is neither a sentence nor the announcement keeps its own name, so an
        // unexpected playback still shows in the log.
        return path == env.cache->end_announcement_path() ? "Fin de la dictée.mp3" : path.filename().string();
    }
    // Runs on the calling thread and returns when the reading ends. Tests that have to act from
    // outside during the run start it in a std::thread.
    ReadingEnd dictate() { return run_dictation_thread(copy, env, observer); }
    ReadingEnd listen() { return run_listen_worker(copy, env, observer); }
};

TEST(RunnerTest, TwoSentencesThreeRepetitionsReadPausePatternThenTheEnd) {
    // Three readings have two pauses between them: none follows the last reading of a sentence, so
    // the next sentence or the announcement comes straight after it.
    RunnerRig rig({"Le chat dort.", "Il pleut."}, 3, 5);
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    const Events expected = {
        "status Lecture phrase 1/2 (Rép 1/3)",
        "play phrase_00.mp3",
        "pause 5",
        "status Lecture phrase 1/2 (Rép 2/3)",
        "play phrase_00.mp3",
        "pause 5",
        "status Lecture phrase 1/2 (Rép 3/3)",
        "play phrase_00.mp3",
        "status Lecture phrase 2/2 (Rép 1/3)",
        "play phrase_01.mp3",
        "pause 5",
        "status Lecture phrase 2/2 (Rép 2/3)",
        "play phrase_01.mp3",
        "pause 5",
        "status Lecture phrase 2/2 (Rép 3/3)",
        "play phrase_01.mp3",
        "play Fin de la dictée.mp3",
        "status Dictée terminée. Relisez et corrigez.",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
    // Two sentences and the announcement, each made once, the announcement in "fr" at normal speed.
    ASSERT_EQ(rig.speech->calls, 3);
    // The announcement is synthesized last, so back() is its request. Seven playbacks needed three
    // syntheses, as repeated readings take the file from the cache.
    EXPECT_EQ(rig.speech->langs.back(), "fr");
    EXPECT_FALSE(rig.speech->slows.back());
    EXPECT_TRUE(std::filesystem::exists(rig.audio_of(1)));
}

// A dictation stopped in the second reading of sentence 2 goes on from that reading.
TEST(RunnerTest, AResumedDictationBeginsWithTheReadingItStoppedIn) {
    RunnerRig rig({"Un.", "Deux.", "Trois."}, 2, 5);
    // The sentence counts from 0 and the reading from 1: 1 and 2 give "phrase 2/3 (Rép 2/2)". That
    // is the sentence's last reading, so no pause follows, and sentence 3 starts again at its
    // first reading.
    rig.copy.first_sentence = 1;
    rig.copy.first_reading = 2;
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    const Events expected = {
        "status Lecture phrase 2/3 (Rép 2/2)",
        "play phrase_01.mp3",
        "status Lecture phrase 3/3 (Rép 1/2)",
        "play phrase_02.mp3",
        "pause 5",
        "status Lecture phrase 3/3 (Rép 2/2)",
        "play phrase_02.mp3",
        "play Fin de la dictée.mp3",
        "status Dictée terminée. Relisez et corrigez.",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
}

// Must match the cut the runner makes of the sentence about the cat, because the group files are
// recognised by the path of each text.
const std::vector<std::string> CHAT_GROUPS = {"Le petit chat", "de la voisine dort", "sur le canapé du salon."};

// The log names the group files "groupe_0.mp3"...
void label_groups(RunnerRig& rig, const std::vector<std::string>& groups) {
    // The groups are captured by value, so the callback does not depend on the caller's vector.
    // The rig is captured by reference and has to outlive its player's last playback.
    rig.player->label = [&rig, groups](const std::filesystem::path& path) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (path == rig.env.cache->get_audio_path(groups[g], rig.settings->lang_code(), rig.settings->slow())) {
                return "groupe_" + std::to_string(g) + ".mp3";
            }
        }
        return rig.label(path);
    };
}

// The teacher's « Lecture par groupes de mots » or the pupil's own « Lecture par petits morceaux ».
class PhraseGroupsTest : public ::testing::TestWithParam<bool> {};

// Both ways of asking for groups must give the same log. The setting and the flag of the copy are
// each tried with the other left as it was.
TEST_P(PhraseGroupsTest, AreReadOneByOneWithThePauseBetweenThem) {
    const bool pupils_choice = GetParam();
    RunnerRig rig({"Le petit chat de la voisine dort sur le canapé du salon."}, 2, 3);
    if (pupils_choice) {
        rig.copy.phrase_groups = true;
    } else {
        rig.settings->set_phrase_groups(true);
    }
    label_groups(rig, CHAT_GROUPS);
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    // The same pause separates groups and readings: two pauses inside each reading of three
    // groups, and one more between the two readings.
    const Events reading = {"play groupe_0.mp3", "pause 3", "play groupe_1.mp3", "pause 3", "play groupe_2.mp3"};
    Events expected = {"status Lecture phrase 1/1 (Rép 1/2)"};
    expected.insert(expected.end(), reading.begin(), reading.end());
    expected.push_back("pause 3");
    expected.push_back("status Lecture phrase 1/1 (Rép 2/2)");
    expected.insert(expected.end(), reading.begin(), reading.end());
    expected.push_back("play Fin de la dictée.mp3");
    expected.push_back("status Dictée terminée. Relisez et corrigez.");
    expected.push_back("finished");
    EXPECT_EQ(rig.log.events(), expected);

    // The listening and a sentence heard again read whole sentences.
    EXPECT_EQ(rig.listen(), ReadingEnd::completed);
    // The log goes on from the dictation, so the events of the listening are those after the first
    // expected.size(). The whole sentence matches no group path and falls back to its phrase name.
    const Events after = rig.log.events();
    const Events heard(after.begin() + static_cast<std::ptrdiff_t>(expected.size()), after.end());
    EXPECT_EQ(heard, (Events{"status Lecture complète...", "play phrase_00.mp3", "status Lecture complète terminée.",
                             "finished"}));
}

INSTANTIATE_TEST_SUITE_P(WhoseChoice, PhraseGroupsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Names the two instances in the test report. GoogleTest accepts only
                             // letters, digits and underscores here.
                             return param.param ? std::string("Pupil") : std::string("Teacher");
                         });

// At the pupil's pace: one group asked for, from its own file, said heard once played; a group
// or a sentence that is not there plays nothing; a failed synthesis is said and not heard.
TEST(RunnerTest, AGroupAskedForIsPlayedOnceFromItsOwnFileAndSaidHeard) {
    RunnerRig rig({"Un.", "Le petit chat de la voisine dort sur le canapé du salon."}, 3, 5);
    label_groups(rig, CHAT_GROUPS);
    // Both numbers count from 0, in the call and in "heard 1/1", while the status counts from 1:
    // sentence 1, group 1 is shown as "Phrase 2/2, morceau 2/3".
    EXPECT_EQ(run_group_reading(rig.copy, rig.env, 1, 1, rig.observer), ReadingEnd::completed);
    EXPECT_EQ(rig.log.events(),
              (Events{"status Phrase 2/2, morceau 2/3", "play groupe_1.mp3", "heard 1/1", "finished"}));
    // The group's own spoken text.
    ASSERT_EQ(rig.speech->texts.size(), 1u);
    // A prefix test: rfind with position 0 looks only at the start, so the spoken text may go on
    // after the group's words.
    EXPECT_EQ(rig.speech->texts[0].rfind("de la voisine dort", 0), 0u) << rig.speech->texts[0];

    struct Case {
        int sentence;
        int group;
        ReadingEnd end;
    };
    // The sentence has groups 0 to 2. Group 3 of an existing sentence counts as completed, while a
    // sentence out of range, above or below, gives stopped. In all three cases "finished" is still
    // sent, without a status.
    for (const Case& c :
         {Case{1, 3, ReadingEnd::completed}, Case{2, 0, ReadingEnd::stopped}, Case{-1, 0, ReadingEnd::stopped}}) {
        RunnerRig none({"Un.", "Le petit chat de la voisine dort sur le canapé du salon."}, 3, 5);
        EXPECT_EQ(run_group_reading(none.copy, none.env, c.sentence, c.group, none.observer), c.end);
        EXPECT_EQ(none.log.events(), (Events{"finished"})) << c.sentence << "/" << c.group;
    }

    RunnerRig failing({"Le petit chat de la voisine dort sur le canapé du salon."}, 3, 5);
    failing.speech->fail_when = [](int) {
        return true;
    };
    // The status comes before the synthesis, so it is logged even though nothing plays. No "heard"
    // follows, which keeps a group that failed from counting as listened to.
    EXPECT_EQ(run_group_reading(failing.copy, failing.env, 0, 0, failing.observer), ReadingEnd::failed);
    EXPECT_EQ(failing.log.events(), (Events{"status Phrase 1/1, morceau 1/3",
                                            "ERROR Erreur audio : service en panne — la dictée est arrêtée.",
                                            "audio_failed service en panne", "finished"}));
}

TEST(RunnerTest, OneRepetitionHasNoPauseAtAll) {
    RunnerRig rig({"Un.", "Deux.", "Trois."}, 1, 12);
    rig.dictate();
    for (const std::string& e : rig.log.events()) {
        EXPECT_NE(e.rfind("pause", 0), 0u) << e;
    }
    // Three sentences once each, and the announcement.
    EXPECT_EQ(rig.player->calls, 4);
}

TEST(RunnerTest, LiveSettingsApplyFromTheirNextUse) {
    RunnerRig rig({"Un.", "Deux."}, 3, 12);
    // Repetitions 3 -> 1 during the second reading of sentence 1; pause 12 -> 2 once the first pause began.
    rig.player->on_play = [&](int call) {
        // The change comes during reading 2 of 3. No pause follows, since 2 is no longer below the
        // new total, yet the third reading takes place and shows "Rép 3/1": the number of readings
        // is settled when a sentence starts, and the total shown is read live. Sentence 2 then
        // gets one reading.
        if (call == 2) {
            rig.settings->set_read_repetitions(1);
        }
    };
    // Called once the pause has its length, so the first stays at 12. No other pause occurs in
    // this run.
    rig.observer.on_pause = [&](int) {
        rig.settings->set_pause_seconds(2);
    };
    rig.settings->set_lang_code("fr-be");
    rig.dictate();
    const Events expected = {
        "status Lecture phrase 1/2 (Rép 1/3)",
        "play phrase_00.mp3",
        "pause 12",
        "status Lecture phrase 1/2 (Rép 2/3)",
        "play phrase_00.mp3",
        "status Lecture phrase 1/2 (Rép 3/1)",
        "play phrase_00.mp3",
        "status Lecture phrase 2/2 (Rép 1/1)",
        "play phrase_01.mp3",
        "play Fin de la dictée.mp3",
        "status Dictée terminée. Relisez et corrigez.",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
    // Only the first request is compared, because the announcement is asked for in "fr" whatever
    // the language of the sentences.
    EXPECT_EQ(rig.speech->langs.front(), "fr-be");
}

TEST(RunnerTest, NextPauseTakesTheNewLength) {
    RunnerRig rig({"Un."}, 3, 12);
    // Three readings give two pauses: the first was already 12 when the callback set 2, and the
    // second reads the setting again.
    rig.observer.on_pause = [&](int) {
        rig.settings->set_pause_seconds(2);
    };
    rig.dictate();
    Events pauses;
    for (const std::string& e : rig.log.events()) {
        if (e.rfind("pause", 0) == 0) {
            pauses.push_back(e);
        }
    }
    EXPECT_EQ(pauses, (Events{"pause 12", "pause 2"}));
}

TEST(RunnerTest, AFailedSynthesisStopsTheDictationAtOnceAndSaysSo) {
    RunnerRig rig({"Un.", "Deux."}, 2, 20);
    // Real seconds instead of milliseconds, so a pause after the failure would last 20 s.
    rig.env.pause_unit_seconds = 1.0;
    rig.speech->fail_when = [](int) {
        return true;
    };
    // Every wait of a reading is a pause, and every pause is announced: one would show in the log
    // (and is cut short here, so that such a fault fails at once instead of waiting 20 s).
    rig.observer.on_pause = [&](int) {
        rig.copy.token->set();
    };
    EXPECT_EQ(rig.dictate(), ReadingEnd::failed);
    const Events expected = {
        "status Lecture phrase 1/2 (Rép 1/2)",
        "ERROR Erreur audio : service en panne — la dictée est arrêtée.",
        "audio_failed service en panne",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
    EXPECT_EQ(rig.speech->calls, 1); // neither the next reading nor the announcement is asked for
    EXPECT_EQ(rig.player->calls, 0);
    EXPECT_FALSE(rig.observer.completed);
}

TEST(RunnerTest, AFailedPlaybackStopsTheDictationAtOnceAndSaysSo) {
    RunnerRig rig({"Un.", "Deux."}, 2, 5);
    // The first playback succeeds and the second fails. The fake logs a playback before failing
    // it, so "play" still appears in front of the error.
    rig.player->fail_when = [](int call) {
        return call == 2;
    };
    EXPECT_EQ(rig.dictate(), ReadingEnd::failed);
    const Events expected = {
        "status Lecture phrase 1/2 (Rép 1/2)",
        "play phrase_00.mp3",
        "pause 5",
        "status Lecture phrase 1/2 (Rép 2/2)",
        "play phrase_00.mp3",
        "ERROR Erreur audio : sortie en panne — la dictée est arrêtée.",
        "audio_failed sortie en panne",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
}

TEST(RunnerTest, EachReadingReportsWhereItStands) {
    RunnerRig rig({"Un.", "Deux."}, 2, 5);
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    EXPECT_TRUE(rig.observer.completed);
    // Fields in order: sentence from 0, number of sentences, reading from 1, number of readings,
    // and whether it is a repeat asked for by the pupil.
    const std::vector<ReadingPosition> expected = {
        {0, 2, 1, 2, false}, {0, 2, 2, 2, false}, {1, 2, 1, 2, false}, {1, 2, 2, 2, false}};
    EXPECT_EQ(rig.observer.positions_seen(), expected);
}

// The pupil's commands, posted at a given moment of the run (a playback or a pause starting).
struct CommandRig : RunnerRig {
    using RunnerRig::RunnerRig;
    // Built on the stop token of the copy. The base class is constructed first, so the token
    // already exists here.
    std::shared_ptr<ReadingCommands> commands = ReadingCommands::create(copy.token);
    // Puts the commands into the copy the run works from. Call it before the run starts, or what
    // is posted does not reach the run.
    CommandRig& with_commands() {
        copy.commands = commands;
        return *this;
    }
};

TEST(RunnerTest, RepeatDuringAPauseIsHeardAtOnceThenThePauseStartsAgain) {
    CommandRig rig({"Un.", "Deux."}, 2, 5);
    rig.with_commands();
    // The pause that starts again after the repeat calls this too. The flag lets the first call
    // alone post, or each pause would ask for one more repeat without end.
    rig.observer.on_pause = [&, first = true](int) mutable {
        if (std::exchange(first, false)) {
            rig.commands->post(ReadingCommand::repeat);
        }
    };
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    const Events expected = {
        "status Lecture phrase 1/2 (Rép 1/2)",
        "play phrase_00.mp3",
        "pause 5",
        "status Réécoute phrase 1/2",
        "play phrase_00.mp3",
        "pause 5",
        "status Lecture phrase 1/2 (Rép 2/2)",
        "play phrase_00.mp3",
        "status Lecture phrase 2/2 (Rép 1/2)",
        "play phrase_01.mp3",
        "pause 5",
        "status Lecture phrase 2/2 (Rép 2/2)",
        "play phrase_01.mp3",
        "play Fin de la dictée.mp3",
        "status Dictée terminée. Relisez et corrigez.",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
    // The second position reported is the repeat: sentence 0 of 2, with 0 for both reading numbers
    // because it is outside the planned count.
    EXPECT_EQ(rig.observer.positions_seen().at(1), (ReadingPosition{0, 2, 0, 0, true}));
}

TEST(RunnerTest, PreviousAndNextAreHeardBetweenTwoReadingsWithinWhatWasRead) {
    CommandRig rig({"Un.", "Deux.", "Trois."}, 1, 5);
    rig.with_commands();
    // While sentence 2 plays: the one before, twice; then one after it, which the run has not read yet.
    rig.player->on_play = [&](int call) {
        if (call == 2) {
            rig.commands->post(ReadingCommand::previous);
            rig.commands->post(ReadingCommand::next);
            rig.commands->post(ReadingCommand::next);
            rig.commands->post(ReadingCommand::previous);
        }
    };
    EXPECT_EQ(rig.dictate(), ReadingEnd::completed);
    const Events expected = {
        "status Lecture phrase 1/3 (Rép 1/1)",
        "play phrase_00.mp3",
        "status Lecture phrase 2/3 (Rép 1/1)",
        "play phrase_01.mp3",
        "status Réécoute phrase 1/3",
        "play phrase_00.mp3", // previous
        "status Réécoute phrase 2/3",
        "play phrase_01.mp3", // next, back to the sentence read
        // next again: sentence 3 is not read yet, nothing; previous: sentence 1
        "status Réécoute phrase 1/3",
        "play phrase_00.mp3",
        "status Lecture phrase 3/3 (Rép 1/1)",
        "play phrase_02.mp3",
        "play Fin de la dictée.mp3",
        "status Dictée terminée. Relisez et corrigez.",
        "finished",
    };
    EXPECT_EQ(rig.log.events(), expected);
}

TEST(RunnerTest, APauseHoldsTheRunBetweenTwoReadingsUntilResumedOrStopped) {
    CommandRig rig({"Un.", "Deux."}, 1, 5);
    rig.with_commands();
    rig.player->on_play = [&](int call) {
        if (call == 1) {
            rig.commands->set_paused(true); // during the first sentence: it plays to its end
        }
    };
    std::thread reader([&] { rig.dictate(); });
    // A call counted and nothing playing means that the first sentence is over, so the run has
    // reached the hold.
    ASSERT_TRUE(test::eventually([&] { return rig.player->calls.load() == 1 && !rig.player->playing.load(); }, 5s));
    // A run that ignored the hold would have time here to play the second sentence, as one
    // repetition leaves no pause.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rig.player->calls, 1); // held
    // A repeat while held is heard, and the run stays held.
    rig.commands->post(ReadingCommand::repeat);
    ASSERT_TRUE(test::eventually([&] { return rig.player->calls.load() == 2; }, 5s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rig.player->calls, 2);
    rig.commands->set_paused(false);
    reader.join();
    // The last event is "finished", so the end status is the one before it.
    EXPECT_EQ(rig.log.events().at(rig.log.events().size() - 2), "status Dictée terminée. Relisez et corrigez.");

    CommandRig held({"Un.", "Deux."}, 1, 5);
    held.with_commands();
    // Set before the thread starts, so even the first reading has to wait.
    held.commands->set_paused(true);
    ReadingEnd end{};
    std::thread stopped_reader([&] { end = held.dictate(); }); // held before its first reading
    std::this_thread::sleep_for(50ms);
    // The hold has no end of its own and is never resumed: only the Stop can let the run return.
    held.copy.token->set();
    stopped_reader.join();
    // Written by the reader thread and read here only after join(), which makes the plain variable
    // enough.
    EXPECT_EQ(end, ReadingEnd::stopped);
    EXPECT_EQ(held.player->calls, 0);
}

TEST(RunnerTest, AnExtraReadingAfterTheEndPlaysOneSentenceOnce) {
    RunnerRig rig({"Un.", "Deux."}, 3, 5);
    // The index counts from 0. The sentence is played once although three repetitions are set,
    // with no pause and no announcement.
    EXPECT_EQ(run_extra_reading(rig.copy, rig.env, 1, rig.observer), ReadingEnd::completed);
    EXPECT_EQ(rig.log.events(), (Events{"status Réécoute phrase 2/2", "play phrase_01.mp3", "finished"}));
    EXPECT_EQ(run_extra_reading(rig.copy, rig.env, 2, rig.observer), ReadingEnd::stopped); // no such sentence

    RunnerRig failing({"Un."}, 3, 5);
    failing.speech->fail_when = [](int) {
        return true;
    };
    EXPECT_EQ(run_extra_reading(failing.copy, failing.env, 0, failing.observer), ReadingEnd::failed);
    // Event 0 is the status, logged before the synthesis is tried.
    EXPECT_EQ(failing.log.events().at(1), "ERROR Erreur audio : service en panne — la dictée est arrêtée.");
}

namespace {

// Writes a real, short MP3 for each request, or garbage when asked to.
class ToneSpeech final : public SpeechService {
public:
    // Reports success for garbage too, so the damage comes to light only when the player tries to
    // decode the file.
    SpeechResult synthesize_to_file(const std::string&, const std::string&, bool,
                                    const std::filesystem::path& mp3_path) override {
        ++calls;
        if (garbage) {
            test::write_file(mp3_path, std::string(600, 'z'));
        } else {
            write_binary_file(mp3_path, test::tone_mp3(0.05));
        }
        return {true, {}};
    }
    std::string short_name() const override { return "tone"; }
    std::atomic<int> calls{0};
    bool garbage = false;
};

} // namespace

// A cached file that cannot be decoded used to fail at every reading, for ever.
TEST(RunnerTest, CachedFileThatCannotBeDecodedIsMadeAgainOnceInAReading) {
    test::TempDir dir;
    auto speech = std::make_shared<ToneSpeech>();
    auto settings = std::make_shared<LiveReadingSettings>();
    settings->set_read_repetitions(2);
    settings->set_pause_seconds(1);
    // The one environment here with the real output: a fake player decodes nothing and would not
    // notice a damaged file.
    const RunnerEnv env{std::make_shared<AudioCache>(dir / "cache", speech), sdl_audio_output(), settings, 0.001};
    const ReadingCopy copy{std::make_shared<StopToken>(), "CM1", "Dictée 1.txt", {"Le chat dort."}, nullptr};
    const std::filesystem::path cached =
        env.cache->get_audio_path("Le chat dort.", settings->lang_code(), settings->slow());
    test::write_file(cached, std::string(4000, '\x07')); // damaged, but large enough to count as present
    // The announcement is put in place beforehand, so the calls counted below are those for the
    // sentence alone.
    write_binary_file(env.cache->end_announcement_path(), test::tone_mp3(0.05));

    test::EventLog log;
    test::RecordingObserver observer(&log);
    EXPECT_EQ(run_dictation_thread(copy, env, observer), ReadingEnd::completed);
    // Two readings, one synthesis: the first reading replaces the damaged file and the second
    // plays the new one.
    EXPECT_EQ(speech->calls, 1);
    const std::vector<unsigned char> tone = test::tone_mp3(0.05);
    EXPECT_EQ(test::read_file(cached), std::string(tone.begin(), tone.end()));
    for (const std::string& event : log.events()) {
        EXPECT_FALSE(event.starts_with("ERROR")) << event;
    }

    // Made again and still unreadable: reported, and not made a second time in that reading.
    speech->garbage = true;
    test::write_file(cached, std::string(4000, '\x07'));
    test::EventLog second;
    test::RecordingObserver second_observer(&second);
    run_listen_worker(copy, env, second_observer);
    // The count continues from the first run: one synthesis there and one here. A second attempt
    // in this reading would make it 3.
    EXPECT_EQ(speech->calls, 2);
    EXPECT_EQ(second.events().back(), "finished");
}

TEST(RunnerTest, EmptyDictationAndUnwritableCacheEndTheReading) {
    RunnerRig empty({}, 3, 5);
    // With no sentence at all the run fails before any status, synthesis or announcement, and
    // still reports "finished".
    EXPECT_EQ(empty.dictate(), ReadingEnd::failed);
    EXPECT_EQ(empty.log.events(), (Events{"ERROR Erreur: Aucune phrase à dicter.", "finished"}));

    RunnerRig blocked({"Un."}, 3, 5);
    // A plain file stands where the cache folder should be, so the folder cannot be created when
    // the first sentence is needed.
    test::write_file(blocked.dir / "cache", "not a folder");
    EXPECT_EQ(blocked.dictate(), ReadingEnd::failed);
    const Events events = blocked.log.events();
    // Has to stop the test on a mismatch, as the checks below index events 1 and 3.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].rfind("ERROR Erreur audio : Impossible de créer le dossier du cache", 0), 0u) << events[1];
    EXPECT_EQ(events[3], "finished");
}

TEST(RunnerTest, StopDuringAPauseEndsAtOnceWithNothingMoreHeard) {
    RunnerRig rig({"Un.", "Deux."}, 3, 20);
    rig.env.pause_unit_seconds = 1e6; // a pause of 20 "seconds" outlasts any test: only the Stop ends it
    std::thread reader([&] { rig.dictate(); });
    // The third event is the pause itself, so the Stop below arrives once it has been announced
    // and not during the playback.
    ASSERT_TRUE(test::eventually([&] { return rig.log.events().size() >= 3; }, 60s));
    rig.copy.token->set();
    reader.join();
    EXPECT_EQ(rig.log.events(),
              (Events{"status Lecture phrase 1/2 (Rép 1/3)", "play phrase_00.mp3", "pause 20", "finished"}));
}

TEST(RunnerTest, StopDuringASentenceHearsNothingMoreNotEvenTheEnd) {
    RunnerRig rig({"Un.", "Deux."}, 1, 5);
    // The fake playback would last 10 s, long enough for the token to be set in the middle of it.
    rig.player->seconds = 10;
    ReadingEnd end{};
    std::thread reader([&] { end = rig.dictate(); });
    ASSERT_TRUE(test::eventually([&] { return rig.player->playing.load(); }, 5s));
    rig.copy.token->set();
    reader.join();
    // Stopped, not completed, even though the sentence had begun. The next sentence and the
    // announcement are both left out.
    EXPECT_EQ(end, ReadingEnd::stopped);
    EXPECT_EQ(rig.log.events(), (Events{"status Lecture phrase 1/2 (Rép 1/1)", "play phrase_00.mp3", "finished"}));
}

TEST(RunnerTest, StoppedReaderWaitingForTheServicePlaysNothingOfItsOwn) {
    RunnerRig rig({"Un.", "Deux."}, 2, 5);
    // Holds the fake synthesis inside its call, so the Stop can be placed exactly between the
    // request and the playback.
    rig.speech->close_gate();
    std::thread old_reader([&] { rig.dictate(); });
    ASSERT_TRUE(test::eventually([&] { return rig.speech->waiting.load(); }, 5s));
    // The token must be set before the gate opens. In the other order the reader could start
    // playing before it saw the Stop.
    rig.copy.token->set(); // Stop, then a new reading of another dictation
    rig.speech->open_gate();
    old_reader.join();
    const Events events = rig.log.events();
    EXPECT_EQ(events, (Events{"status Lecture phrase 1/2 (Rép 1/2)", "finished"}));
    // What it made stays in the cache for later.
    EXPECT_TRUE(std::filesystem::exists(rig.audio_of(0)));
}

TEST(RunnerTest, ListeningReadsEachSentenceOnceWithoutPauseOrAnnouncement) {
    // Three repetitions and a pause of 5 are set to show that listening uses neither.
    RunnerRig rig({"Un.", "Deux.", "Trois."}, 3, 5);
    EXPECT_EQ(rig.listen(), ReadingEnd::completed);
    EXPECT_EQ(rig.log.events(), (Events{"status Lecture complète...", "play phrase_00.mp3", "play phrase_01.mp3",
                                        "play phrase_02.mp3", "status Lecture complète terminée.", "finished"}));
}

TEST(RunnerTest, ListeningEndsAtTheFirstFailedSynthesisOrPlayback) {
    RunnerRig rig({"Un.", "Deux.", "Trois.", "Quatre."}, 3, 5);
    rig.speech->fail_when = [](int call) {
        // The third synthesis fails: sentences 1 and 2 have been heard by then, and sentence 4 is
        // not reached.
        return call == 3;
    };
    EXPECT_EQ(rig.listen(), ReadingEnd::failed);
    EXPECT_EQ(rig.log.events(), (Events{"status Lecture complète...", "play phrase_00.mp3", "play phrase_01.mp3",
                                        "ERROR Erreur audio : service en panne — la dictée est arrêtée.",
                                        "audio_failed service en panne", "finished"}));

    RunnerRig silent({"Un.", "Deux."}, 3, 5);
    silent.player->fail_when = [](int) {
        return true;
    };
    EXPECT_EQ(silent.listen(), ReadingEnd::failed);
    // The first failed playback ends the listening, so the second sentence is not tried.
    EXPECT_EQ(silent.player->calls, 1);
}

TEST(RunnerTest, StoppedListeningNeverSaysItIsComplete) {
    RunnerRig rig({"Un.", "Deux."}, 3, 5);
    rig.player->seconds = 10;
    std::thread listener([&] { rig.listen(); });
    ASSERT_TRUE(test::eventually([&] { return rig.player->playing.load(); }, 5s));
    rig.copy.token->set();
    listener.join();
    // The "terminée" status is missing: only "finished" follows the sentence that was cut short.
    EXPECT_EQ(rig.log.events(), (Events{"status Lecture complète...", "play phrase_00.mp3", "finished"}));
}

} // namespace
} // namespace velora
