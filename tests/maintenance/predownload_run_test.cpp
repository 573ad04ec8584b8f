#include "base/constants.h"
#include "maintenance/predownload.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace velora {
namespace {

struct RecordingObserver : PredownloadObserver {
    void diagnostic(const std::string& line) override { lines.push_back(line); }
    void task_finished(const PredownloadTask&, const AudioResult&, const PredownloadProgress& p) override {
        progress.push_back(p);
    }
    std::vector<std::string> lines;
    std::vector<PredownloadProgress> progress;
};

struct Call {
    std::string dict_name;
    int index;
    std::string lang;
    bool slow;
};

std::vector<PredownloadTask> three_sentences_and_end() {
    return {{SentenceOrigin::sentence("CM1", "a.txt", 0), "Un."},
            {SentenceOrigin::sentence("CM1", "a.txt", 1), "Deux."},
            {SentenceOrigin::sentence("CM1", "b.txt", 0), "Trois."},
            {SentenceOrigin::end_announcement(), std::string(END_MESSAGE_TEXT)}};
}

TEST(PredownloadRunTest, AccentAndSpeedAreReadAtEachTaskAndTheEndKeepsItsOwn) {
    LiveReadingSettings settings;
    settings.set_lang_code("fr");
    settings.set_slow(true);
    std::vector<Call> calls;
    const EnsureTaskAudio ensure = [&](const PredownloadTask& t, const std::string& lang, bool slow) {
        calls.push_back({t.origin.dict_name, t.origin.sentence_index, lang, slow});
        // The teacher changes the accent and the speed while the first task runs.
        settings.set_lang_code("fr-be");
        settings.set_slow(false);
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PredownloadOutcome outcome = run_predownload_tasks(three_sentences_and_end(), settings, ensure, observer);

    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].lang, "fr");
    EXPECT_TRUE(calls[0].slow);
    EXPECT_EQ(calls[1].lang, "fr-be");
    EXPECT_FALSE(calls[1].slow);
    EXPECT_EQ(calls[3].index, -1);
    EXPECT_EQ(calls[3].lang, END_MESSAGE_LANG);
    EXPECT_EQ(calls[3].slow, END_MESSAGE_SLOW);
    EXPECT_EQ(outcome.done, 4);
    EXPECT_EQ(outcome.total, 4);
    EXPECT_TRUE(outcome.complete());
}

TEST(PredownloadRunTest, FailedSynthesesAreNotCountedDoneButTheBarStillAdvances) {
    LiveReadingSettings settings;
    const EnsureTaskAudio ensure = [](const PredownloadTask& t, const std::string&, bool) {
        if (t.origin.dict_name == "a.txt") {
            return AudioResult{false, {}, "Service injoignable"};
        }
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PredownloadOutcome outcome = run_predownload_tasks(three_sentences_and_end(), settings, ensure, observer);

    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.total, 4);
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_FALSE(outcome.complete());
    ASSERT_EQ(observer.progress.size(), 4u);
    const int expected_done[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].attempted, i + 1);
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].done, expected_done[i]);
        EXPECT_EQ(observer.progress[static_cast<size_t>(i)].total, 4);
    }
}

TEST(PredownloadRunTest, StopsBeforeTheNextTaskOnceAsked) {
    LiveReadingSettings settings;
    std::atomic<bool> stop{false};
    int calls = 0;
    const EnsureTaskAudio ensure = [&](const PredownloadTask&, const std::string&, bool) {
        ++calls;
        stop = true;
        return AudioResult{true, "x.mp3", ""};
    };
    RecordingObserver observer;
    const PredownloadOutcome outcome =
        run_predownload_tasks(three_sentences_and_end(), settings, ensure, observer, &stop);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.complete());
}

std::vector<PredownloadTask> sentence_tasks(int count) {
    std::vector<PredownloadTask> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back({SentenceOrigin::sentence("CM1", "a.txt", i), "Phrase " + std::to_string(i) + "."});
    }
    tasks.push_back({SentenceOrigin::end_announcement(), std::string(END_MESSAGE_TEXT)});
    return tasks;
}

struct OrderObserver : PredownloadObserver {
    void diagnostic(const std::string&) override {}
    void task_finished(const PredownloadTask& task, const AudioResult& result, const PredownloadProgress& p) override {
        indices.push_back(task.origin.sentence_index);
        oks.push_back(result.ok);
        progress.push_back(p);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int> indices;
    std::vector<bool> oks;
    std::vector<PredownloadProgress> progress;
    std::vector<std::thread::id> threads;
};

// Later tasks finish first and every third one fails: the observer still hears of them in task
// order, on the calling thread, with the same counts as a run one task at a time.
TEST(PredownloadRunTest, SeveralWorkersReportInTaskOrderWithTheSameCounts) {
    const std::vector<PredownloadTask> tasks = sentence_tasks(12);
    for (const int workers : {1, 4, 32}) {
        SCOPED_TRACE(workers);
        LiveReadingSettings settings;
        std::mutex lock;
        std::condition_variable cv;
        int running = 0;
        bool overlapped = false;
        const EnsureTaskAudio ensure = [&](const PredownloadTask& t, const std::string&, bool) {
            {
                // The first task waits (a short while at most) for a second one to run beside it.
                std::unique_lock held(lock);
                ++running;
                overlapped = overlapped || running > 1;
                cv.notify_all();
                if (t.origin.sentence_index == 0) {
                    cv.wait_for(held, std::chrono::seconds(workers > 1 ? 10 : 0), [&] { return overlapped; });
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (12 - std::max(t.origin.sentence_index, 0))));
            {
                std::lock_guard held(lock);
                --running;
            }
            if (t.origin.sentence_index % 3 == 2) {
                throw std::runtime_error("Service injoignable"); // what a faulty engine might do
            }
            return AudioResult{true, "x.mp3", ""};
        };
        OrderObserver observer;
        const PredownloadOutcome outcome = run_predownload_tasks(tasks, settings, ensure, observer, nullptr, workers);
        EXPECT_EQ(overlapped, workers > 1);
        EXPECT_EQ(outcome.total, 13);
        EXPECT_EQ(outcome.failed, 4);
        EXPECT_EQ(outcome.done, 9);
        EXPECT_FALSE(outcome.cancelled);
        ASSERT_EQ(observer.indices.size(), 13u);
        int done = 0;
        for (int i = 0; i < 13; ++i) {
            const auto k = static_cast<std::size_t>(i);
            EXPECT_EQ(observer.indices[k], i < 12 ? i : -1);
            EXPECT_EQ(observer.oks[k], i == 12 || i % 3 != 2);
            done += observer.oks[k] ? 1 : 0;
            EXPECT_EQ(observer.progress[k].attempted, i + 1);
            EXPECT_EQ(observer.progress[k].done, done);
            EXPECT_EQ(observer.threads[k], std::this_thread::get_id());
        }
    }
}

// Stop is asked during the first task while the two other workers' tasks wait for it: a task can
// only be handed out once one of those three ended, after the stop, so no fourth one starts; every
// task that did start is reported, in order.
TEST(PredownloadRunTest, SeveralWorkersStopTakingTasksOnceAskedAndReportThoseUnderWay) {
    const std::vector<PredownloadTask> tasks = sentence_tasks(8);
    LiveReadingSettings settings;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    const EnsureTaskAudio ensure = [&](const PredownloadTask& t, const std::string&, bool) {
        ++calls;
        if (t.origin.sentence_index == 0) {
            stop = true;
        }
        // The others finish once the stop is asked.
        test::eventually([&] { return stop.load(); }, std::chrono::seconds(10));
        return AudioResult{true, "x.mp3", ""};
    };
    OrderObserver observer;
    const PredownloadOutcome outcome = run_predownload_tasks(tasks, settings, ensure, observer, &stop, 3);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);
    ASSERT_EQ(observer.indices.size(), static_cast<std::size_t>(calls.load()));
    for (std::size_t k = 0; k < observer.indices.size(); ++k) {
        EXPECT_EQ(observer.indices[k], static_cast<int>(k));
    }
    EXPECT_EQ(outcome.done, calls);
}

// Writes a file larger than a missing one; counts its calls and keeps what it was asked for.
struct WritingSpeech : SpeechService {
    SpeechResult synthesize_to_file(const std::string& spoken, const std::string& lang, bool,
                                    const std::filesystem::path& p) override {
        ++calls;
        {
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

TEST(PredownloadRunTest, FilesFollowTheAccentInUseAndAnEditRemakesOnlyTheChangedSentences) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "dictees" / "CM1" / "a.txt";
    test::write_file(file, "Le chat dort. Il pleut. Nous partons.");
    auto speech = std::make_shared<WritingSpeech>();
    AudioCache cache(dir / "VL_CacheAudio", speech);
    LiveReadingSettings settings;
    settings.set_lang_code("fr");
    RecordingObserver observer;
    const auto run = [&] {
        const PredownloadOutcome outcome = run_predownload(dir / "dictees", {"CM1"}, cache, settings, observer);
        EXPECT_TRUE(outcome.complete());
        return speech->calls.load();
    };
    EXPECT_EQ(run(), 4); // three sentences and the announcement
    EXPECT_EQ(run(), 4); // all present: nothing made again

    settings.set_lang_code("fr-be");
    EXPECT_EQ(run(), 7); // every sentence again; the announcement keeps its own accent
    EXPECT_EQ(speech->asked.back(), "fr-be Nous partons point. ");

    test::write_file(file, "Le chat dort. Il neige. Nous partons.");
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(speech->asked.back(), "fr-be Il neige point. ");
}

// The phrase groups a pupil may hear one by one are made too, each its own spoken text and file:
// the very file a reading by groups then looks for, so it plays offline with nothing made.
TEST(PredownloadRunTest, PhraseGroupsGetTheirOwnFilesTheReadingByGroupsFinds) {
    test::TempDir dir;
    const std::string long_sentence = "Le petit chat de la voisine dort sur le canapé du salon.";
    test::write_file(dir / "dictees" / "CM1" / "a.txt", "Il pleut. " + long_sentence);
    auto speech = std::make_shared<WritingSpeech>();
    AudioCache cache(dir / "VL_CacheAudio", speech);
    LiveReadingSettings settings; // the teacher's setting off: the pupil may still choose groups
    settings.set_lang_code("fr");
    RecordingObserver observer;
    const PredownloadOutcome outcome = run_predownload(dir / "dictees", {"CM1"}, cache, settings, observer);
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(outcome.total, 6); // two sentences, three groups of the long one, the announcement
    const std::vector<std::string> groups = {"Le petit chat", "de la voisine dort", "sur le canapé du salon."};
    for (const std::string& text : groups) {
        EXPECT_TRUE(std::filesystem::exists(cache.get_audio_path(text, settings.lang_code(), settings.slow()))) << text;
    }
    {
        std::lock_guard lock(speech->mutex);
        // The group's own spoken text, not the sentence's.
        EXPECT_NE(std::find_if(speech->asked.begin(), speech->asked.end(),
                               [](const std::string& a) { return a.rfind("fr de la voisine dort", 0) == 0; }),
                  speech->asked.end());
    }
    // "Il pleut." is one group, the sentence itself: no second file of it.
    const std::vector<PredownloadTask> tasks = build_predownload_tasks(dir / "dictees", {"CM1"}, observer);
    ASSERT_EQ(tasks.size(), 6u);
    EXPECT_EQ(tasks[0].origin, SentenceOrigin::sentence("CM1", "a.txt", 0));
    EXPECT_EQ(tasks[1].origin, SentenceOrigin::sentence("CM1", "a.txt", 1));
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(tasks[static_cast<std::size_t>(2 + g)].origin, SentenceOrigin::phrase_group("CM1", "a.txt", 1, g));
        EXPECT_EQ(tasks[static_cast<std::size_t>(2 + g)].text, groups[static_cast<std::size_t>(g)]);
    }

    const int made = speech->calls.load();
    EXPECT_TRUE(run_predownload(dir / "dictees", {"CM1"}, cache, settings, observer).complete());
    EXPECT_EQ(speech->calls.load(), made) << "all present: nothing made again";
}

TEST(PredownloadRunTest, ACacheFolderThatCannotBeWrittenEndsIncompleteWithoutSynthesis) {
    test::TempDir dir;
    // A plain file where the cache folder should be: no audio file can be made under it.
    test::write_file(dir / "VL_CacheAudio", "not a folder");
    test::write_file(dir / "dictees" / "CM1" / "a.txt", "Un. Deux.");
    auto speech = std::make_shared<WritingSpeech>();
    AudioCache cache(dir / "VL_CacheAudio", speech);
    LiveReadingSettings settings;
    RecordingObserver observer;
    const PredownloadOutcome outcome = run_predownload(dir / "dictees", {"CM1"}, cache, settings, observer);
    EXPECT_EQ(outcome.total, 3);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_FALSE(outcome.complete());
    EXPECT_EQ(observer.progress.size(), 3u);
}

} // namespace
} // namespace velora
