/*
 * Checks how a list of synthesis tasks is run: which accent and speed each task gets, how progress
 * and failures are counted, and when a run stops. The first tests pass hand-made tasks and a
 * lambda to run_pregen_tasks, so no file or engine is involved. The later ones call run_pregen on
 * a real temporary folder with an AudioCache over a counting speech engine, which shows what is
 * synthesised again and what is taken from the cache.
 */
#include "app/constants.h"
#include "maintenance/pregen.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace velora {
namespace {

// Keeps a copy of the progress after each task, so a test can check the whole sequence and not
// just the final outcome.
struct RecordingObserver : PregenObserver {
    void diagnostic(const std::string& line) override { lines.push_back(line); }
    void task_finished(const PregenTask&, const AudioResult&, const PregenProgress& p) override {
        progress.push_back(p);
    }
    std::vector<std::string> lines;
    std::vector<PregenProgress> progress;
};

struct Call {
    std::string dict_name;
    int index;
    std::string lang;
    bool slow;
};

// Two dictations and the announcement, so a test can make a.txt fail (two tasks) while b.txt and
// the announcement succeed (two tasks).
std::vector<PregenTask> three_sentences_and_end() {
    return {{SentenceOrigin::sentence("CM1", "a.txt", 0), "Un."},
            {SentenceOrigin::sentence("CM1", "a.txt", 1), "Deux."},
            {SentenceOrigin::sentence("CM1", "b.txt", 0), "Trois."},
            {SentenceOrigin::end_announcement(), std::string(END_MESSAGE_TEXT)}};
}

TEST(PregenRunTest, AccentAndSpeedAreReadAtEachTaskAndTheEndKeepsItsOwn) {
    LiveReadingSettings settings;
    settings.set_lang_code("fr");
    settings.set_slow(true);
    std::vector<Call> calls;
    const EnsureTaskAudio ensure = [&](const PregenTask& t, const std::string& lang, bool slow) {
        calls.push_back({t.origin.dict_name, t.origin.sentence_index, lang, slow});
        // The teacher changes the accent and the speed while the first task runs.
        settings.set_lang_code("fr-be");
        // The change is made inside the first call, after its arguments were read, so it must show
        // from the second call on. A run that read the settings once at its start would give "fr"
        // and slow to all the sentences.
        settings.set_slow(false);
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PregenOutcome outcome = run_pregen_tasks(three_sentences_and_end(), settings, ensure, observer);

    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].lang, "fr");
    EXPECT_TRUE(calls[0].slow);
    EXPECT_EQ(calls[1].lang, "fr-be");
    EXPECT_FALSE(calls[1].slow);
    // The announcement belongs to no sentence, hence the index -1, and it ignores the settings
    // changed above.
    EXPECT_EQ(calls[3].index, -1);
    EXPECT_EQ(calls[3].lang, END_MESSAGE_LANG);
    EXPECT_EQ(calls[3].slow, END_MESSAGE_SLOW);
    EXPECT_EQ(outcome.done, 4);
    EXPECT_EQ(outcome.total, 4);
    EXPECT_TRUE(outcome.complete());
}

TEST(PregenRunTest, FailedSynthesesAreNotCountedDoneButTheBarStillAdvances) {
    LiveReadingSettings settings;
    const EnsureTaskAudio ensure = [](const PregenTask& t, const std::string&, bool) {
        if (t.origin.dict_name == "a.txt") {
            return AudioResult{false, {}, "Service injoignable"};
        }
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PregenOutcome outcome = run_pregen_tasks(three_sentences_and_end(), settings, ensure, observer);

    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.total, 4);
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_FALSE(outcome.complete());
    ASSERT_EQ(observer.progress.size(), 4u);
    // The first two tasks are those of a.txt and fail, so done stays at 0 while attempted reaches
    // 2; the last two bring done to 2.
    const int expected_done[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].attempted, i + 1);
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].done, expected_done[i]);
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].total, 4);
    }
}

TEST(PregenRunTest, StopsBeforeTheNextTaskOnceAsked) {
    LiveReadingSettings settings;
    std::atomic<bool> stop{false};
    int calls = 0;
    const EnsureTaskAudio ensure = [&](const PregenTask&, const std::string&, bool) {
        ++calls;
        // Raised during the first task: that task still completes, and the flag is looked at
        // before the second, so calls stays at 1.
        stop = true;
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PregenOutcome outcome = run_pregen_tasks(three_sentences_and_end(), settings, ensure, observer, &stop);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.complete());
}

// Writes a file larger than a missing one; counts its calls and keeps what it was asked for.
struct WritingSpeech : SpeechService {
    SpeechResult synthesize_to_file(const std::string& spoken, const std::string& lang, bool,
                                    const std::filesystem::path& p) override {
        ++calls;
        {
            // asked is guarded by the mutex, while calls is atomic and can be read without it.
            std::lock_guard lock(mutex);
            asked.push_back(lang + " " + spoken);
        }
        std::ofstream out(p, std::ios::binary);
        out << std::string(300, 'M');
        return {static_cast<bool>(out), out ? "" : "écriture impossible"};
    }
    std::string short_name() const override { return "test"; }
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<std::string> asked;
};

TEST(PregenRunTest, FilesFollowTheAccentInUseAndAnEditRemakesOnlyTheChangedSentences) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "dictees" / "CM1" / "a.txt";
    test::write_file(file, "Le chat dort. Il pleut. Nous partons.");
    // Shared with the cache, so the test can read the counts while the cache uses the engine.
    auto speech = std::make_shared<WritingSpeech>();
    AudioCache cache(dir / "VL_CacheAudio", speech);
    LiveReadingSettings settings;
    settings.set_lang_code("fr");
    RecordingObserver observer;
    // Returns the engine's calls since the beginning, not those of this run alone; a run that
    // makes nothing returns the same number as before.
    const auto run = [&] {
        const PregenOutcome outcome = run_pregen(dir / "dictees", {"CM1"}, cache, settings, observer);
        EXPECT_TRUE(outcome.complete());
        return speech->calls.load();
    };
    EXPECT_EQ(run(), 4); // three sentences and the announcement
    EXPECT_EQ(run(), 4); // all present: nothing made again

    settings.set_lang_code("fr-be");
    EXPECT_EQ(run(), 7); // every sentence again; the announcement keeps its own accent
    // The announcement is last in the list but already has its file, so the last text asked for is
    // the last sentence. The engine receives the full stop as the word "point".
    EXPECT_EQ(speech->asked.back(), "fr-be Nous partons point. ");

    test::write_file(file, "Le chat dort. Il neige. Nous partons.");
    // 7 + 1: the two unchanged sentences find their files again, because a file goes with the
    // sentence's text, accent and speed.
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(speech->asked.back(), "fr-be Il neige point. ");
}

TEST(PregenRunTest, ACacheFolderThatCannotBeWrittenEndsIncompleteWithoutSynthesis) {
    test::TempDir dir;
    // A plain file where the cache folder should be: no audio file can be made under it.
    test::write_file(dir / "VL_CacheAudio", "not a folder");
    test::write_file(dir / "dictees" / "CM1" / "a.txt", "Un. Deux.");
    auto speech = std::make_shared<WritingSpeech>();
    AudioCache cache(dir / "VL_CacheAudio", speech);
    LiveReadingSettings settings;
    RecordingObserver observer;
    const PregenOutcome outcome = run_pregen(dir / "dictees", {"CM1"}, cache, settings, observer);
    // Two sentences and the announcement.
    EXPECT_EQ(outcome.total, 3);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_FALSE(outcome.complete());
    // Each failed task is still reported to the observer.
    EXPECT_EQ(observer.progress.size(), 3u);
}

} // namespace
} // namespace velora
