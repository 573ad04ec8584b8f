/*
 * Checks how the audio cache names, makes, reuses and deletes its sound files, with fake speech
 * services in place of a real one. A request goes from the sentence and its settings to a file
 * name, then to the file if it is large enough, and otherwise to the speech service, whose output
 * passes through a ".tmp" name before it takes the final one. The fakes count or hold the calls,
 * which is how the tests tell a reused file from a new one. Later tests cover links in the folder,
 * failures, and several threads asking at once.
 */
#include "dictation/audio_cache.h"

#include "base/constants.h"
#include "support/audio_fakes.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The order of the members matters: the cache is built from the folder and the service, so it
// comes last, and it is destroyed before them. root() has to repeat the path given to the cache.
// The folder does not exist until the cache or a test makes it.
struct CacheRig {
    test::TempDir dir;
    std::shared_ptr<test::RecordingSpeech> speech = std::make_shared<test::RecordingSpeech>();
    AudioCache cache{dir / "VL_CacheAudio", speech};
    fs::path root() const { return dir / "VL_CacheAudio"; }
};

// A speech service under another engine name, for the cache's names.
struct NamedSpeech final : SpeechService {
    explicit NamedSpeech(std::string engine) : name(std::move(engine)) {}
    SpeechResult synthesize_to_file(const std::string&, const std::string&, bool, const fs::path&) override {
        // Naming a file needs no synthesis, so a service that refuses every request is enough
        // here.
        return {false, "non"};
    }
    // The same for every engine, so when two of these services give different file names, the
    // difference comes from engine_name().
    std::string short_name() const override { return "affiché"; }
    std::string engine_name() const override { return name; }
    std::string name;
};

TEST(AudioCacheTest, FilesAreNamedAfterEngineVoiceSpeedAndSpokenText) {
    test::TempDir dir;
    const fs::path root = dir / "VL_CacheAudio";
    AudioCache espeak(root, std::make_shared<NamedSpeech>("espeak-ng"));
    AudioCache server(root, std::make_shared<NamedSpeech>("http https://tts.example/{text}"));
    const fs::path base = espeak.get_audio_path("Le chat dort.", "fr", false);
    // The files lie directly in the cache folder, with no subfolder for a class or a dictation.
    EXPECT_EQ(base.parent_path(), root);
    EXPECT_EQ(base.extension(), ".mp3");
    EXPECT_EQ(base.stem().string().size(), 32u);
    EXPECT_EQ(base.stem().string().find_first_not_of("0123456789abcdef"), std::string::npos) << base;
    EXPECT_FALSE(fs::exists(root)); // naming creates nothing

    // What is spoken and how: any change gives another file; the same spoken text the same file.
    const struct {
        // A reference, so that each row asks the cache under its own engine; both caches outlive
        // the table.
        const AudioCache& cache;
        std::string text, lang;
        bool slow;
        // Whether the row must give the same path as base, which is "Le chat dort." in "fr" at
        // normal speed.
        bool same;
    } cases[] = {
        {espeak, "Le chat dort.", "fr", false, true},
        {espeak, "  Le chat dort.\u00A0", "fr", false, true}, // trimmed: the same spoken text
        {espeak, "Le chat dort.", "fr-be", false, false},
        {espeak, "Le chat dort.", "fr", true, false},
        {server, "Le chat dort.", "fr", false, false},
        {espeak, "Le chat dort !", "fr", false, false},
        {espeak, "Le chien dort.", "fr", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cache.get_audio_path(c.text, c.lang, c.slow) == base, c.same) << c.text << " " << c.lang;
    }
    EXPECT_NE(espeak.end_announcement_path(), base);
    // The closing announcement is named like any sentence, so it shares the naming rule and needs
    // no reserved file name.
    EXPECT_EQ(espeak.end_announcement_path(), espeak.get_audio_path(std::string(END_MESSAGE_TEXT), "fr", false));
}

TEST(AudioCacheTest, SameSentenceAndSettingsAreMadeOnceAnyChangeMakesAnotherFile) {
    CacheRig rig;
    const AudioResult first = rig.cache.ensure_audio_for_sentence("Le chat dort.", "fr", true);
    ASSERT_TRUE(first.ok) << first.message;
    const AudioResult again = rig.cache.ensure_audio_for_sentence("Le chat dort.", "fr", true);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(first.path, again.path);
    // Still one call after two requests: the second was answered from the file.
    EXPECT_EQ(rig.speech->calls, 1);
    // The service got the spoken text (punctuation as words), the code unchanged and the flag.
    EXPECT_EQ(rig.speech->texts[0], "Le chat dort point. ");
    EXPECT_EQ(rig.speech->langs[0], "fr");
    EXPECT_TRUE(rig.speech->slows[0]);
    // += adds the suffix to the file name itself, without a separator. The temporary file must be
    // gone once the final one is in place.
    EXPECT_FALSE(fs::exists(fs::path(first.path) += ".tmp"));

    const AudioResult other = rig.cache.ensure_audio_for_sentence("Le chat dort.", "fr-ca", false);
    ASSERT_TRUE(other.ok);
    EXPECT_NE(other.path, first.path);
    EXPECT_EQ(rig.speech->calls, 2);
    EXPECT_EQ(rig.speech->langs[1], "fr-ca");
}

TEST(AudioCacheTest, FilesOfTheOldLayoutAreNeverRead) {
    CacheRig rig;
    // At 4,000 bytes these files are well above the size limit for a usable file, so only their
    // names can keep them from being played.
    test::write_file(rig.root() / "CM1" / "Dictée 1" / "phrase_00.mp3", std::string(4000, 'o'));
    test::write_file(rig.root() / "Fin de la dictée.mp3", std::string(4000, 'o'));
    const AudioResult sentence = rig.cache.ensure_audio_for_sentence("Le chat dort.", "fr", false);
    const AudioResult end = rig.cache.ensure_end_announcement();
    ASSERT_TRUE(sentence.ok && end.ok);
    EXPECT_EQ(rig.speech->calls, 2);
    // The fake service writes 200 bytes, so this size tells a fresh file from an old one of 4,000.
    EXPECT_EQ(fs::file_size(sentence.path), 200u);
    EXPECT_EQ(fs::file_size(end.path), 200u);
}

TEST(AudioCacheTest, DeletingTheCachedAudioEmptiesTheFolderAndKeepsIt) {
    CacheRig rig;
    ASSERT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
    test::write_file(rig.root() / "CM1" / "Dictée 1" / "phrase_00.mp3", std::string(4000, 'o'));
    // The folder now holds a current file, a subfolder and an unfinished ".tmp" file: clearing has
    // to remove all three, not just the names the cache would give.
    test::write_file(rig.root() / "reste.mp3.tmp", "x");
    delete_cached_audio(rig.root());
    EXPECT_TRUE(fs::is_directory(rig.root()));
    EXPECT_TRUE(fs::is_empty(rig.root()));
    // The next reading makes its file again.
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
    // One call before the clearing and one after it.
    EXPECT_EQ(rig.speech->calls, 2);

    fs::remove_all(rig.root());
    EXPECT_NO_THROW(delete_cached_audio(rig.root())); // nothing to delete
    test::write_file(rig.dir / "fichier", "x");
    // A missing folder is accepted, but a plain file in its place is reported as an error.
    EXPECT_THROW(delete_cached_audio(rig.dir / "fichier"), std::runtime_error);
}

// The cache folder is the pupils' to change. Replaced by a link (a junction on Windows) to a school
// folder, clearing it deletes nothing there and says why; links inside it go as links, never
// followed; once the link is gone the cache is made and cleared as always.
TEST(AudioCacheTest, ClearingNeverReachesWhatALinkLeadsTo) {
    struct Case {
        const char* what;
        bool cache_is_link;
    };
    for (const Case c : {Case{"the cache folder is a link", true}, Case{"links inside the cache", false}}) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so the second one starts without the folder or link of the
        // first.
        CacheRig rig;
        const fs::path school = rig.dir / "school";
        test::make_school_files(school);
        if (c.cache_is_link) {
            fs::create_directory_symlink(school, rig.root());
        } else {
            test::write_file(rig.root() / "a.mp3", std::string(300, 'a'));
            test::write_file(rig.root() / "CM1" / "b.mp3", std::string(300, 'b'));
            fs::create_symlink(school / "secret.txt", rig.root() / "lien.mp3");
            fs::create_directory_symlink(school, rig.root() / "dossier");
            // A link one level down, so the rule is also tested inside a subfolder and not just at
            // the top.
            fs::create_directory_symlink(school / "bulletins", rig.root() / "CM1" / "jonction");
            // A named pipe is neither a file nor a folder. Opening one to read can block until a
            // writer comes, so it has to be removed without being opened.
            test::make_fifo(rig.root() / "tube");
        }
        // Taken once all the links are in place and before any clearing, so a later difference can
        // only come from the cache.
        const test::TreeSnapshot before = test::snapshot_tree(school);

        if (c.cache_is_link) {
            try {
                delete_cached_audio(rig.root());
                // Reached only if the call returns without throwing, which would mean that the
                // linked folder was accepted.
                ADD_FAILURE() << "a linked cache folder was cleared";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("est un lien vers un autre dossier ; rien n'a été supprimé"),
                          std::string::npos)
                    << e.what();
            }
            // The link itself stays too: the refusal comes before anything is removed.
            EXPECT_TRUE(fs::is_symlink(rig.root()));
            // Nothing is made there either.
            const AudioResult made = rig.cache.ensure_audio_for_sentence("Un.", "fr", false);
            EXPECT_FALSE(made.ok);
            EXPECT_NE(made.message.find("est un lien vers un autre dossier"), std::string::npos) << made.message;
            // The folder is checked before the service is asked, so a refused request costs no
            // synthesis.
            EXPECT_EQ(rig.speech->calls, 0);
            // Removes the link and not the folder it leads to, which the snapshot below confirms.
            fs::remove(rig.root());
        } else {
            delete_cached_audio(rig.root());
            EXPECT_TRUE(fs::is_directory(rig.root()));
            EXPECT_TRUE(fs::is_empty(rig.root()));
        }
        EXPECT_EQ(test::snapshot_tree(school), before);

        ASSERT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
        delete_cached_audio(rig.root());
        EXPECT_TRUE(fs::is_empty(rig.root()));
    }
}

// A link left under the name of the file being made is replaced, not written through.
TEST(AudioCacheTest, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
    CacheRig rig;
    const fs::path school = rig.dir / "school";
    test::make_school_files(school);
    const test::TreeSnapshot before = test::snapshot_tree(school);
    const fs::path path = rig.cache.get_audio_path("Un.", "fr", false);
    // The folder has to be made by hand here, because asking for a path creates nothing and the
    // link needs a place to stand.
    fs::create_directories(rig.root());
    // Stands at the exact name the next synthesis will use. Writing through it would change
    // notes.csv, and the snapshot would then differ.
    fs::create_symlink(school / "notes.csv", fs::path(path) += ".tmp");
    ASSERT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
    EXPECT_EQ(fs::file_size(path), 200u);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(test::snapshot_tree(school), before);
}

TEST(AudioCacheTest, FilesOfHundredBytesOrLessCountAsMissing) {
    CacheRig rig;
    const fs::path small = rig.cache.get_audio_path("Un.", "fr", false);
    const fs::path big = rig.cache.get_audio_path("Deux.", "fr", false);
    // The two sizes sit on either side of the limit: 100 bytes is made again, 101 is kept. The
    // single call and the unchanged content of the second file show which one was replaced.
    test::write_file(small, std::string(100, 'a'));
    test::write_file(big, std::string(101, 'b'));
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence("Deux.", "fr", false).ok);
    EXPECT_EQ(rig.speech->calls, 1);
    EXPECT_EQ(fs::file_size(small), 200u);
    EXPECT_EQ(test::read_file(big), std::string(101, 'b'));
}

TEST(AudioCacheTest, FailedSynthesisLeavesTheFinalPathAndIsTriedAgain) {
    CacheRig rig;
    const fs::path path = rig.cache.get_audio_path("Un.", "fr", false);
    // Four bytes count as missing, so the cache does ask the service, and the content lets the
    // test see whether a failure touched the final file.
    test::write_file(path, "tiny");
    test::write_file(fs::path(path) += ".tmp", "left over");
    // Calls are numbered from 1: the first fails and the second succeeds.
    rig.speech->fail_when = [](int call) {
        return call == 1;
    };
    const AudioResult failed = rig.cache.ensure_audio_for_sentence("Un.", "fr", false);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "service en panne");
    // The final file changes only after a successful synthesis; until then its old content stays.
    EXPECT_EQ(test::read_file(path), "tiny");
    // A failure is not remembered, and neither it nor the leftover ".tmp" file blocks the next
    // attempt.
    EXPECT_TRUE(rig.cache.ensure_audio_for_sentence("Un.", "fr", false).ok);
    EXPECT_EQ(fs::file_size(path), 200u);
}

TEST(AudioCacheTest, UnwritableCacheFolderIsAMessageNotAnException) {
    CacheRig rig;
    // A plain file at that path makes it impossible to create the folder. The caller must get this
    // as a result with ok false, not as an exception.
    test::write_file(rig.root(), "a file where the folder should be");
    const AudioResult r = rig.cache.ensure_audio_for_sentence("Un.", "fr", false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("Impossible de créer le dossier du cache"), std::string::npos) << r.message;
}

TEST(AudioCacheTest, TwoThreadsAskingForTheSameMissingFileCauseOneSynthesis) {
    CacheRig rig;
    // Keeps the first synthesis running long enough for the second thread to arrive meanwhile. The
    // expected count holds in either order, since a late thread finds the finished file.
    rig.speech->delay = 100ms;
    AudioResult a, b;
    std::thread t1([&] { a = rig.cache.ensure_audio_for_sentence("Un.", "fr", false); });
    std::thread t2([&] { b = rig.cache.ensure_audio_for_sentence("Un.", "fr", false); });
    // Both joins come before a and b are read, because each thread writes its result without a
    // lock.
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
    std::thread t1([&] { a = rig.cache.ensure_audio_for_sentence("Un.", "fr", false); });
    std::thread t2([&] { b = rig.cache.ensure_audio_for_sentence("Un.", "fr", false); });
    t1.join();
    t2.join();
    // Either thread may be first, so the test asks only that exactly one failed. The other did not
    // inherit the failure: it made the second call.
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
        // Atomic because the test thread polls it without taking the mutex.
        std::atomic<bool> hanging{false};
        SpeechResult synthesize_to_file(const std::string& text, const std::string&, bool,
                                        const fs::path& mp3_path) override {
            // Compares only the start, since the service receives the spoken text, in which the
            // punctuation is written out as words.
            if (text.starts_with("Lent")) {
                std::unique_lock lock(mutex);
                hanging = true;
                // The condition is tested under the mutex before waiting, so a release that comes
                // early is not missed and a spurious wake-up does not end the hang.
                changed.wait(lock, [this] { return released; });
            }
            // 200 bytes, above the 100 at which a file still counts as missing.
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
    std::thread slow([&] { cache.ensure_audio_for_sentence("Lent.", "fr", false); });
    // The second sentence is asked for only once the first is really stuck in the service;
    // otherwise the test could pass without any overlap.
    ASSERT_TRUE(test::eventually([&] { return speech->hanging.load(); }));

    // Run in its own thread, so that a cache that blocks shows up as a timeout instead of stopping
    // the test here.
    auto other = std::async(std::launch::async, [&] { return cache.ensure_audio_for_sentence("Vite.", "fr", false); });
    const bool other_done = other.wait_for(2s) == std::future_status::ready;
    // Released whatever the outcome and before any check: without it, the join would never return,
    // and a blocked second request could not finish either.
    speech->release();
    slow.join();
    EXPECT_TRUE(other_done) << "another sentence waited for the hung one";
    EXPECT_TRUE(other.get().ok);
}

} // namespace
} // namespace velora
