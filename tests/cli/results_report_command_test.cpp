#include "store/database.h"
#include "store/results_store.h"
#include "support/older_results.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <unistd.h>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

ResultClock on(int month, int day) {
    const auto when = sys_days{year{2025} / month / day} + hours{9};
    return [when] {
        return system_clock::time_point(when);
    };
}

// Reports show local times: UTC here, whatever the machine says.
const std::map<std::string, std::string> UTC = {{"TZ", "UTC0"}};

class ResultsReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_db(db);
        // Not saved in date order: the listing goes by date.
        save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "Le loup cour", on(10, 5),
                    ResultMarking{"standard", {{0, "accent", "à", "a", 1.0}, {1, "usage", "court", "cour", 1.0}}}, "",
                    std::string("Le loup court."));
        save_result(db, "Tom", "CM2", "La chèvre de M. Seguin", 50, 10, 5, "x", on(9, 20));
        save_result(db, "LEA", "CM1", "La chèvre de M. Seguin", 90, 10, 1, "y", on(11, 2),
                    ResultMarking{"standard", {{0, "accent", "é", "e", 1.0}}});
        save_result(db, "Léa", "CM1", "Le loup", 60, 10, 4, "z", on(9, 1));
    }
    test::ProgramRun cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--root", root.path().string(), "--config", config.string()});
        return test::run_cli(args, UTC);
    }

    test::TempDir root;
    test::TempDir conf;
    fs::path config = test::write_test_config(conf.path());
    fs::path db = root / "Velora_Q.db";
};

// The report read back as text: who, when, every result and every category with its count.
TEST_F(ResultsReportCommandTest, ReportWritesTheBilanOfOneStudent) {
    const fs::path pdf = root / "bilan léa.pdf";
    const test::ProgramRun r = cli({"report", "--pupil", "LÉA", "-o", pdf.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["results"], 3);
    const fs::path txt = root / "bilan.txt";
    const test::ProgramRun text = test::run_program("/usr/bin/pdftotext", {"-layout", pdf.string(), txt.string()});
    ASSERT_EQ(text.code, 0) << text.err;
    const std::string content = test::read_file(txt);
    for (const char* expected : {
             "Bilan de LEA",
             "Classe : CM1",
             "Période : du 01/09/2025 au 02/11/2025",
             "Dictées corrigées : 3",
             "Scores au fil du temps",
             "01/09/2025 09:00",
             "05/10/2025 09:00",
             "02/11/2025 09:00",
             "La chèvre de M. Seguin",
             "Erreurs par catégorie",
         }) {
        EXPECT_NE(content.find(expected), std::string::npos) << expected << "\n" << content;
    }
    EXPECT_EQ(content.find("Tom"), std::string::npos);
    // Accents 2, Orthographe 1, most first.
    const std::size_t accents = content.find("Accents");
    const std::size_t usage = content.find("Orthographe");
    ASSERT_NE(accents, std::string::npos) << content;
    ASSERT_NE(usage, std::string::npos) << content;
    EXPECT_LT(accents, usage);
    EXPECT_NE(content.find("2", accents), std::string::npos);
    EXPECT_EQ(test::read_file(pdf).substr(0, 5), "%PDF-");
}

// The Erreurs column counts a dictation's words as the pupil's correction did ("l’école" one word,
// the marks apart), where an older result was stored with its dictation; one without it keeps its total.
TEST_F(ResultsReportCommandTest, ReportCountsTheWordsOfEachDictationAsThePupilReadThem) {
    // 7 tokens (Il va à l ’ école .), 4 words.
    save_result(db, "Noé", "CM1", "L’école", 86, 7, 1, "Il va à lécole.", on(10, 6),
                ResultMarking{"standard", {{0, "segmentation", "l’école", "lécole", 1.0}}}, "",
                std::string("Il va à l’école."));
    save_result(db, "Noé", "CM1", "Ancienne", 80, 10, 2, "x", on(10, 7));
    test::forget_word_counts(db); // both stored by an older version, counted when the file is opened
    const fs::path pdf = root / "bilan noé.pdf";
    ASSERT_EQ(cli({"report", "--pupil", "Noé", "-o", pdf.string()}).code, 0);
    const fs::path txt = root / "bilan.txt";
    ASSERT_EQ(test::run_program("/usr/bin/pdftotext", {"-layout", pdf.string(), txt.string()}).code, 0);
    const std::string content = test::read_file(txt);
    EXPECT_NE(content.find("1/4"), std::string::npos) << content;
    EXPECT_NE(content.find("2/10"), std::string::npos) << content;
    EXPECT_EQ(content.find("1/7"), std::string::npos) << content;
}

TEST_F(ResultsReportCommandTest, ReportFailuresExitOneAndLeaveNothing) {
    const fs::path pdf = root / "bilan.pdf";
    const test::ProgramRun nobody = cli({"report", "--pupil", "Personne", "-o", pdf.string()});
    EXPECT_EQ(nobody.code, 1);
    EXPECT_NE(nobody.err.find("Aucun résultat pour l’élève « Personne »."), std::string::npos) << nobody.err;
    EXPECT_FALSE(fs::exists(pdf));

    // A part of the name is not the pupil.
    EXPECT_EQ(cli({"report", "--pupil", "Lé", "-o", pdf.string()}).code, 1);

    test::TempDir locked;
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const test::ProgramRun unwritable = cli({"report", "--pupil", "Léa", "-o", (locked / "bilan.pdf").string()});
    fs::permissions(locked.path(), fs::perms::owner_all);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(unwritable.code, 1);
        EXPECT_NE(unwritable.err.find("Erreur : bilan non écrit"), std::string::npos) << unwritable.err;
        EXPECT_TRUE(fs::is_empty(locked.path()));
    }
    const test::ProgramRun missing =
        cli({"report", "--pupil", "Léa", "-o", (root / "pas de dossier" / "bilan.pdf").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Erreur : bilan non écrit"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(root / "pas de dossier"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u); // the database alone
}

} // namespace
} // namespace velora
