#include "base/constants.h"
#include "base/paths.h"
#include "base/single_instance_lock.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

// The audio files of a cache folder that count as present, and whether anything else is there.
struct CacheContents {
    int audio_files = 0;
    int other_entries = 0;
};

CacheContents cache_contents(const fs::path& cache_dir) {
    CacheContents contents;
    if (!fs::exists(cache_dir)) {
        return contents;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(cache_dir)) {
        if (e.is_regular_file() && e.path().extension() == ".mp3" && e.file_size() > 100) {
            ++contents.audio_files;
        } else {
            ++contents.other_entries;
        }
    }
    return contents;
}

class PredownloadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path cm1 = root / path_from_utf8(DICTEES_DIR) / "CM1";
        test::write_file(cm1 / path_from_utf8("Dictée 1.txt"), "Le chat dort. Il fait beau. Nous partons.");
        test::write_file(cm1 / path_from_utf8("Dictée 2.txt"), "Un. Deux. Trois. Quatre.");
        test::write_file(cm1 / "Latin1.txt", "Caf\xe9.");
    }
    test::ProgramRun predownload(const std::string& extra_config = "") {
        const fs::path config = test::write_test_config(conf.path(), extra_config);
        return test::run_cli({"pregen", "--root", root.path().string(), "--config", config.string()});
    }
    fs::path cache(const std::string& rel) const { return root / path_from_utf8(CACHE_DIR) / path_from_utf8(rel); }

    test::TempDir root;
    test::TempDir conf;
};

TEST_F(PredownloadCommandTest, FillsTheCacheWithTheDefaultEngineAndReportsEachTask) {
    const test::ProgramRun r = predownload();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Statut : Préchargement terminé (8/8)\n");
    // Not a terminal: one plain line per task, and one line for the file that is not UTF-8.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NE(r.err.find("Préchargement " + std::to_string(i) + "/8\n"), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("Erreur chargement dictée Latin1.txt "), std::string::npos) << r.err;
    // Seven different sentences and the announcement, each in its own file named by its digest.
    const CacheContents made = cache_contents(cache(""));
    EXPECT_EQ(made.audio_files, 8);
    EXPECT_EQ(made.other_entries, 0);
    EXPECT_FALSE(fs::exists(root / path_from_utf8(LOCK_FILE)));
}

TEST_F(PredownloadCommandTest, AnUnreachableEngineEndsIncompleteWithCodeOne) {
    const test::ProgramRun r = predownload(
        "[speech]\nengine = \"http\"\nhttp_url = \"http://127.0.0.1:1/tts?t={text}&l={lang}\"\ntimeout_s = 2\n");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "Statut : Incomplet (0/8)\n");
    EXPECT_NE(r.err.find("Échec : CM1/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Préchargement 8/8\n"), std::string::npos) << r.err;
    EXPECT_EQ(cache_contents(cache("")).audio_files, 0);
}

// A root the window has never started on: the run sets it up as the window would, with the
// welcome class, and makes that class's audio too.
TEST(PredownloadCommandFreshRootTest, SetsUpTheRootAndCoversTheWelcomeClass) {
    test::TempDir root;
    test::TempDir conf;
    const fs::path config = test::write_test_config(conf.path());
    const test::ProgramRun r = test::run_cli({"pregen", "--root", root.path().string(), "--config", config.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // Its two sentences, the six phrase groups of the longer ones, the announcement.
    EXPECT_EQ(r.out, "Statut : Préchargement terminé (9/9)\n");
    EXPECT_TRUE(fs::is_directory(root / path_from_utf8(COURS_DIR)));
    EXPECT_EQ(cache_contents(root / path_from_utf8(CACHE_DIR)).audio_files, 9);
}

TEST_F(PredownloadCommandTest, RefusesWhileTheProgramRuns) {
    LockAcquisition held = acquire_instance_lock(root / path_from_utf8(LOCK_FILE));
    ASSERT_EQ(held.outcome, LockAcquisition::Outcome::acquired);
    const test::ProgramRun r = predownload();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("déjà en cours"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(cache("CM1")));
    held.lock.release();
}

} // namespace
} // namespace velora
