/*
 * Checks how sentences become cached speech files: where a file lies, when it is used again and
 * what happens on failure or with several threads. A request names its file by a key; a file
 * already there that is long enough is returned without a call to the speech service, and
 * otherwise the service is asked to write it. The fake services can fail, wait or hang, and the
 * number of calls tells a cached answer from a new synthesis.
 */
#include "dictation/audio_cache.h"

#include "dictation/catalogue.h"
#include "support/audio_fakes.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder and the speech service come before the cache because its initialiser uses them, and
// members are built in the order of declaration.
struct CacheRig {
    test::TempDir dir;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    AudioCache cache{dir / "VL_CacheAudio", speech};
    fs::path root() const { return dir / "VL_CacheAudio"; }
};

TEST(AudioCacheTest, PathsMirrorClassDictationAndIndex) {
    CacheRig rig;
    struct Case {
        std::string cls, dict;
        int index;
        fs::path expected;
    };
    // The index is padded to two digits and may grow beyond them, so 100 gives phrase_100. An
    // empty class becomes "global" and an empty dictation "dict"; a bare ".txt" is a name without
    // an extension, so it stays whole.
    const Case cases[] = {
        {"CM1", "Dictée 1.txt", 0, fs::path("CM1") / "Dictée 1" / "phrase_00.mp3"},
        {"CM1", "Dictée 1.txt", 9, fs::path("CM1") / "Dictée 1" / "phrase_09.mp3"},
        {"CM1", "Dictée 1.txt", 10, fs::path("CM1") / "Dictée 1" / "phrase_10.mp3"},
        {"CM1", "Dictée 1.txt", 100, fs::path("CM1") / "Dictée 1" / "phrase_100.mp3"},
        {"CE2 b", "a.b.txt", 7, fs::path("CE2 b") / "a.b" / "phrase_07.mp3"},
        {"", "global_end", -1, fs::path("global") / "global_end" / "phrase_-1.mp3"},
        {"", "", 4, fs::path("global") / "dict" / "phrase_04.mp3"},
        {"X", ".txt", 1, fs::path("X") / ".txt" / "phrase_01.mp3"},
    };
    for (const Case& c : cases) {
        const fs::path got = rig.cache.get_audio_path(AudioKey::sentence(c.cls, c.dict, c.index));
        EXPECT_EQ(got, rig.root() / c.expected);
        EXPECT_TRUE(fs::is_directory(got.parent_path())) << got;
    }
    // The calls above created folders, so the tree is removed first to show that the next call
    // leaves the disk alone.
    fs::remove_all(rig.root());
    EXPECT_EQ(rig.cache.get_audio_path(AudioKey::end_announcement()), rig.root() / "Fin de la dictée.mp3");
    EXPECT_FALSE(fs::exists(rig.root())); // the end announcement's path creates nothing
}

TEST(AudioCacheTest, SecondRequestUsesTheCachedFileWhateverItAsks) {
    CacheRig rig;
    const AudioResult first =
        rig.cache.ensure_audio_for_sentence(AudioKey::sentence("CM1", "D.txt", 0), "Le chat dort.", "fr", true);
    ASSERT_TRUE(first.ok) << first.message;
    // The key alone decides: another text, another language code and another speed still give the
    // first file.
    const AudioResult second =
        rig.cache.ensure_audio_for_sentence(AudioKey::sentence("CM1", "D.txt", 0), "Autre texte.", "fr-ca", false);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.path, second.path);
    EXPECT_EQ(rig.speech->calls, 1);
    // The service got the spoken text (punctuation as words), the code unchanged and the flag.
    EXPECT_NE(rig.speech->texts[0].find("point"), std::string::npos) << rig.speech->texts[0];
    EXPECT_EQ(rig.speech->langs[0], "fr");
    EXPECT_TRUE(rig.speech->slows[0]);
    // += appends to the whole name, which gives phrase_00.mp3.tmp; this temporary file must be
    // gone after a success.
    EXPECT_FALSE(fs::exists(fs::path(first.path) += ".tmp"));
}

TEST(AudioCacheTest, FilesOfHundredBytesOrLessCountAsMissing) {
    CacheRig rig;
    const fs::path small = rig.cache.get_audio_path(AudioKey::sentence("C", "D.txt", 0));
    const fs::path big = rig.cache.get_audio_path(AudioKey::sentence("C", "D.txt", 1));
    // The limit lies between these two sizes: the file of 100 bytes is made again and the one of
    // 101 is kept. The single call and the new size of 200 bytes show which one the service wrote.
    test::write_file(small, std::string(100, 'a'));
    test::write_file(big, std::string(101, 'b'));
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false).ok);
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 1), "Deux.", "fr", false).ok);
    EXPECT_EQ(rig.speech->calls, 1);
    EXPECT_EQ(fs::file_size(small), 200u);
    EXPECT_EQ(test::read_file(big), std::string(101, 'b'));
}

TEST(AudioCacheTest, FailedSynthesisLeavesTheFinalPathAndIsTriedAgain) {
    CacheRig rig;
    const fs::path path = rig.cache.get_audio_path(AudioKey::sentence("C", "D.txt", 0));
    // Four bytes count as missing, so a synthesis is attempted, but its failure must leave the old
    // file as it was.
    test::write_file(path, "tiny");
    test::write_file(fs::path(path) += ".tmp", "left over");
    // Calls are numbered from 1, so the first one fails and the second attempt succeeds.
    rig.speech->fail_when = [](int call) {
        return call == 1;
    };
    const AudioResult failed =
        rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "service en panne");
    EXPECT_EQ(test::read_file(path), "tiny");
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false).ok);
    EXPECT_EQ(fs::file_size(path), 200u);
}

TEST(AudioCacheTest, UnwritableCacheFolderIsAMessageNotAnException) {
    CacheRig rig;
    // A plain file takes the folder's name, so the folder can't be created.
    // ensure_audio_for_sentence reports this in its result, while get_audio_path throws.
    test::write_file(rig.root(), "a file where the folder should be");
    const AudioResult r = rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("Impossible de créer le dossier du cache"), std::string::npos) << r.message;
    EXPECT_THROW(rig.cache.get_audio_path(AudioKey::sentence("C", "D.txt", 0)), std::runtime_error);
}

TEST(AudioCacheTest, TwoThreadsAskingForTheSameMissingFileCauseOneSynthesis) {
    CacheRig rig;
    // The delay gives the second thread time to ask while the first synthesis is still running.
    rig.speech->delay = 100ms;
    AudioResult a, b;
    std::thread t1(
        [&] { a = rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false); });
    std::thread t2(
        [&] { b = rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a.ok && b.ok);
    EXPECT_EQ(rig.speech->calls, 1);
    EXPECT_EQ(fs::file_size(a.path), 200u);
}

TEST(AudioCacheTest, WaiterMakesItsOwnAttemptWhenTheFirstSynthesisFails) {
    CacheRig rig;
    rig.speech->delay = 100ms;
    rig.speech->fail_when = [](int call) {
        return call == 1;
    };
    AudioResult a, b;
    std::thread t1(
        [&] { a = rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false); });
    std::thread t2(
        [&] { b = rig.cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Un.", "fr", false); });
    t1.join();
    t2.join();
    // Either thread may come first, so the test asks for exactly one success. The two calls show
    // that the waiter tried for itself and did not take over the first failure.
    EXPECT_NE(a.ok, b.ok);
    EXPECT_EQ(rig.speech->calls, 2);
}

// A speech request that hangs (a server that never answers) must not silence the other
// sentences: only callers of that same file wait.
TEST(AudioCacheTest, AHungSynthesisHoldsUpOnlyItsOwnFile) {
    struct HangingOnOneText final : SpeechService {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        // Atomic because the test polls it without taking the mutex.
        std::atomic<bool> hanging{false};
        SpeechResult synthesize_to_file(const std::string& text, const std::string&, bool,
                                        const fs::path& mp3_path) override {
            // The service receives the spoken form, in which the full stop is a word, so just the
            // beginning is compared.
            if (text.starts_with("Lent")) {
                std::unique_lock lock(mutex);
                hanging = true;
                // The condition covers a release that came before the wait as well as a spurious
                // wake-up.
                changed.wait(lock, [this] { return released; });
            }
            std::ofstream(mp3_path, std::ios::binary) << std::string(200, 'x');
            return {true, {}};
        }
        std::string short_name() const override { return "lent"; }
        void release() {
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
        }
    };
    test::TempDir dir;
    auto speech = std::make_shared<HangingOnOneText>();
    AudioCache cache(dir / "cache", speech);
    std::thread slow(
        [&] { cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 0), "Lent.", "fr", false); });
    // The second request must be made while the first one hangs, or it would prove nothing.
    ASSERT_TRUE(test::eventually([&] { return speech->hanging.load(); }));

    auto other = std::async(std::launch::async, [&] {
        return cache.ensure_audio_for_sentence(AudioKey::sentence("C", "D.txt", 1), "Vite.", "fr", false);
    });
    // The outcome is kept and the hung call released before the checks. If the second request did
    // wait for the first, this lets both finish, so the test fails with a message instead of
    // hanging itself.
    const bool other_done = other.wait_for(2s) == std::future_status::ready;
    speech->release();
    slow.join();
    EXPECT_TRUE(other_done) << "another sentence waited for the hung one";
    EXPECT_TRUE(other.get().ok);
}

} // namespace
} // namespace velora
