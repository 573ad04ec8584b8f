// Reading settings changed by hand in the database, as velora-cli dictate reads them: one out of
// its range is taken as its default and the command says so.
#include "store/database.h"
#include "store/settings_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

TEST(StoredSettingsCommandTest, DictateReadsEachSentenceTheDefaultCountWhenTheStoredOneIsOutOfRange) {
    test::TempDir root;
    test::TempDir conf;
    const fs::path config = test::write_test_config(conf.path());
    test::write_file(root / "VL_Dictées" / "CE1" / "Le chat.txt", "Le chat dort.");
    const fs::path db = root / "Velora_Q.db";
    init_db(db);
    // Each value is read in the core test; here, one each side of the range.
    for (const char* reps : {"-3", "2000000000"}) {
        SCOPED_TRACE(reps);
        set_setting(db, "reps", std::string(reps));
        set_setting(db, "pause", std::string("2000000000"));
        // The pause given on the command line, so the test does not wait the default 12 s.
        const test::ProgramRun r = test::run_cli(
            {"dictate", "CE1", "Le chat", "--pause", "0", "--root", root.path().string(), "--config", config.string()},
            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (conf / "heard.raw").string()}});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "Démarrage : Le chat.txt. Écoutez...\n"
                         "Lecture phrase 1/1 (Rép 1/3)\n"
                         "Lecture phrase 1/1 (Rép 2/3)\n"
                         "Lecture phrase 1/1 (Rép 3/3)\n"
                         "Dictée terminée. Relisez et corrigez.\n");
        const std::string said = "Réglage « Pause » hors limites (2000000000) : valeur par défaut (12) reprise. "
                                 "Réglage « Répétitions » hors limites (" +
                                 std::string(reps) + ") : valeur par défaut (3) reprise.\n";
        EXPECT_TRUE(r.err.starts_with(said)) << r.err; // SDL's disk driver says its own lines after
    }
}

} // namespace
} // namespace velora
