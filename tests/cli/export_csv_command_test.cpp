/*
 * Runs the export-csv command in its own process and compares its file with what the library's
 * export functions give for the same database. On success the command prints a JSON report with
 * the file and a count. On failure it exits with 1 and explains itself on the error stream. Each
 * test decides whether the database exists, is empty or is damaged, because the fixture only sets
 * its path.
 */
#include "store/database.h"
#include "store/results_store.h"
#include "support/damaged_database.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "teacher/csv_export.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

namespace fs = std::filesystem;

class ExportCsvCommandTest : public ::testing::Test {
protected:
    // Puts one option before the command and one after it, so both positions are exercised.
    test::ProgramRun export_to(const fs::path& file) {
        return test::run_cli(
            {"--root", root.path().string(), "export-csv", file.string(), "--config", config.string()});
    }
    test::TempDir root;
    test::TempDir conf;
    fs::path config = test::write_test_config(conf.path());
    fs::path db = root / "Velora_Q.db";
};

TEST_F(ExportCsvCommandTest, WritesTheSameBytesAsTheTeacherTabAndReportsJson) {
    init_db(db);
    // The separator, the quotes and the line break inside the text are the characters that CSV has
    // to quote; the class is left empty on purpose.
    save_result(db, "Léa", "", "Dictée 1.2", 71, 7, 2, "a;b\n\"c\"");
    save_result(db, "Tom", "CM1", "Le loup", 100, 3, 0, "Le loup.");
    const fs::path out = root / "résultats.csv";
    // Older content shows that the export replaces the file and does not append to it.
    test::write_file(out, "old");
    const test::ProgramRun r = export_to(out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::read_file(out), results_csv(query_results(db)));
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["results"], 2);
    EXPECT_EQ(report["file"], out.string());
}

TEST_F(ExportCsvCommandTest, ErrorsFlagWritesTheTeacherTabsErrorDetails) {
    init_db(db);
    save_result(db, "Léa", "", "Dictée 1.2", 71, 7, 2, "a;b", {},
                ResultMarking{"demi-fautes", {{0, "accent", "été", "ete", 0.5}, {1, "ajout", "", "b", 1.0}}});
    save_result(db, "Tom", "CM1", "Le loup", 100, 3, 0, "Le loup.");
    const fs::path out = root / "erreurs.csv";
    const test::ProgramRun r = test::run_cli(
        {"--root", root.path().string(), "export-csv", "--errors", out.string(), "--config", config.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const fs::path same = root / "même.csv";
    EXPECT_EQ(export_error_details_csv(same, db), 2u);
    EXPECT_EQ(test::read_file(out), test::read_file(same));
    // Two files with only a header would also be equal. This requires a data row, after a CRLF
    // line end.
    EXPECT_NE(test::read_file(out).find("\r\n1;"), std::string::npos);
    const auto report = nlohmann::json::parse(r.out);
    // Counts errors, not results: two for the first pupil and none for the second.
    EXPECT_EQ(report["errors"], 2);
    EXPECT_EQ(report["file"], out.string());
}

TEST_F(ExportCsvCommandTest, FailuresExitOneWithAMessageAndNoFile) {
    const fs::path out = root / "out.csv";
    test::ProgramRun r = export_to(out); // no database yet
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("aucune base"), std::string::npos) << r.err;
    // SQLite normally creates a file that it is asked to open, so a failed export must not leave
    // an empty database behind.
    EXPECT_FALSE(fs::exists(db));

    init_db(db);
    // The parent folder does not exist, and the export reports this as a failure.
    r = export_to(root / "absent" / "out.csv");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Erreur export"), std::string::npos) << r.err;
    // No report is printed on failure, so a script reading the standard output does not mistake it
    // for success.
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportCsvCommandTest, DamagedDatabaseIsOneFrenchLineAndExitOne) {
    test::write_file(db, test::not_a_database());
    const fs::path out = root / "out.csv";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"export-csv", out.string()},
                                                    std::vector<std::string>{"export-csv", "--errors", out.string()},
                                                    std::vector<std::string>{"reset-teacher-password"}}) {
        std::vector<std::string> args = {"--root", root.path().string(), "--config", config.string()};
        args.insert(args.end(), command.begin(), command.end());
        const test::ProgramRun r = test::run_cli(args);
        EXPECT_EQ(r.code, 1) << command[0];
        // Compared as a whole, not searched, so a second line or a different wording in one of the
        // three commands would fail.
        EXPECT_EQ(r.err, "Erreur : le fichier des résultats « " + db.string() +
                             " » est endommagé : Velora Zivov ne peut pas le lire. Ouvrez Velora Zivov : il propose de "
                             "le mettre de côté et de repartir d'une base neuve. [file is not a database]\n")
            << command[0];
    }
    // The command line only points to the window, which asks first; it does not rename or repair
    // the file itself.
    EXPECT_EQ(test::read_file(db), test::not_a_database());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportCsvCommandTest, MissingFileArgumentIsAUsageError) {
    EXPECT_EQ(test::run_cli({"--root", root.path().string(), "export-csv"}).code, 2);
}

} // namespace
} // namespace velora
