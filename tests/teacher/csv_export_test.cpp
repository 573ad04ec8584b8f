/*
 * Checks the CSV exports from a single field up to whole files. The smallest parts have their
 * expected bytes spelled out; several file tests then compare the file with results_csv(), so an
 * error in the format itself shows in BytesForTheFixture and not there. The file tests work in a
 * temporary folder and look at what is left in it, because a failed export must leave its target
 * as it was and no temporary file beside it. Failures come from a missing folder, a folder in the
 * target's place, a file size limit and sources that cannot be read.
 */
#include "base/leftovers.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "support/damaged_database.h"
#include "support/file_size_limit.h"
#include "support/older_results.h"
#include "support/temp_dir.h"
#include "teacher/csv_export.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velora {
namespace {

namespace fs = std::filesystem;

const std::string HEADER =
    "\xEF\xBB\xBFID;Élève;Classe;Dictée;Date;Score;MotsTotaux;Erreurs;Texte de l'Élève;Mode;Essai;Score1erEssai\r\n";

// Newest id first, as the exports write them. Between them the rows hold an empty class, a
// separator in a name, quotes and a line break in a text, and a date that cannot be read. The last
// two leave out trailing members, so their defaults are tested too. Other tests pick rows by
// index: keep the order.
std::vector<ResultRow> fixture_rows() {
    return {
        {3, "Zoé", "", "Dictée 1.2", "2025-10-26T23:59:59.999999+00:00", 71, 7, 2, "Il a dit \"non\" ; puis\nparti",
         "dictée", 2, 40},
        {2, "Tom;Jr", "CE2", "Le loup", "2025-10-26T14:03:09+00:00", 100, 5, 0, "Le loup court.", "trous"},
        {1, "Léa", "CM1", "Conte", "pas une date", 0, 3, 4, ""},
    };
}

// A semicolon, a double quote, a line feed or a carriage return calls for quotes; a comma does
// not. The apostrophe depends on the first character alone, so "a=b" stays as it is. It is put in
// before the quoting, which is why "\rretour" has it inside the quotes, while a leading tab gets
// the apostrophe without quotes.
TEST(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"l'école, oui", "l'école, oui"},
        {"🧑‍🎓", "🧑‍🎓"},
        // What a spreadsheet would run as a formula is written as text.
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\",\"clic\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"clic\"\")\""},
        {"+33 6 12 34 56 78", "'+33 6 12 34 56 78"},
        {"-x", "'-x"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tonglet", "'\tonglet"},
        {"\rretour", "\"'\rretour\""},
        {"Léa-Marie", "Léa-Marie"},
        {"a=b", "a=b"},
    };
    for (const auto& [value, written] : cases) {
        EXPECT_EQ(csv_field(value), written) << value;
    }
}

// The fraction is cut, not rounded: 23:59:59.999999 stays 23:59:59 and does not move to the next
// day. Missing parts of the time are filled with zeros, and an offset is accepted with or without
// its colon.
TEST(CsvDateTest, IsoDatesAreRewrittenWithTheirOwnClockFields) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025-10-26T23:59:59.999999+00:00", "2025-10-26 23:59:59"},
        {"2025-10-26T14:03:09+00:00", "2025-10-26 14:03:09"},
        {"2025-10-26T14:03:09Z", "2025-10-26 14:03:09"},
        {"2025-10-26T14:03:09.5-05:00", "2025-10-26 14:03:09"}, // no conversion between zones
        {"2025-10-26T14:03:09+0530", "2025-10-26 14:03:09"},
        {"2025-10-26 14:03:09", "2025-10-26 14:03:09"},
        {"2025-10-26T14:03", "2025-10-26 14:03:00"},
        {"2025-10-26", "2025-10-26 00:00:00"},
        {"2024-02-29T00:00:00+00:00", "2024-02-29 00:00:00"},
    };
    for (const auto& [stored, written] : cases) {
        EXPECT_EQ(csv_date(stored), std::optional<std::string>(written)) << stored;
    }
}

// The whole text has to match, so words after a valid date or a point without digits are enough to
// refuse it. The fields are checked against the calendar as well: 29 February is refused for 2025
// but accepted for 2024 in the test above.
TEST(CsvDateTest, WhatDoesNotReadAsADateIsRefused) {
    const char* cases[] = {"",
                           "pas une date",
                           "2025-13-01T00:00:00+00:00",
                           "2025-02-29T00:00:00+00:00",
                           "2025-10-26T24:00:00+00:00",
                           "2025-10-26T14:60:00",
                           "2025-10-26T14:03:09+00:00 et plus",
                           "2025-10-26T14:03:09.",
                           "2025/10/26 14:03:09",
                           "26/10/2025"};
    for (const char* stored : cases) {
        EXPECT_EQ(csv_date(stored), std::nullopt) << stored;
    }
}

// A date that csv_date() refuses is exported as it was stored. A row without a first score ends in
// an empty field, hence the semicolon just before the line end, and an export without rows is the
// header alone.
TEST(ResultsCsvTest, BytesForTheFixture) {
    const std::string expected =
        HEADER + "3;Zoé;;Dictée 1.2;2025-10-26 23:59:59;71;7;2;\"Il a dit \"\"non\"\" ; puis\nparti\";dictée;2;40\r\n"
                 "2;\"Tom;Jr\";CE2;Le loup;2025-10-26 14:03:09;100;5;0;Le loup court.;trous;1;\r\n"
                 "1;Léa;CM1;Conte;pas une date;0;3;4;;dictée;1;\r\n";
    EXPECT_EQ(results_csv(fixture_rows()), expected);
    EXPECT_EQ(results_csv({}), HEADER);

    // Unknown counts are empty fields; large ones are written whole.
    ResultRow odd = fixture_rows()[2];
    // Does not fit in 32 bits, so a narrower conversion on the way to the file would show.
    odd.score = 99999999999999;
    odd.total_words = std::nullopt;
    EXPECT_EQ(results_csv({odd}), HEADER + "1;Léa;CM1;Conte;pas une date;99999999999999;;4;;dictée;1;\r\n");
}

class CsvFileTest : public ::testing::Test {
protected:
    // The order of a directory listing is unspecified. Callers therefore compare names only where
    // a single entry is expected, and otherwise look at the count; a test expecting several names
    // would have to sort them.
    std::vector<fs::path> files_in_dir() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            out.push_back(entry.path().filename());
        }
        return out;
    }
    test::TempDir dir;
};

TEST_F(CsvFileTest, WritesExactBytesAndReplacesAnExistingFile) {
    const fs::path target = dir / "résultats été.csv";
    test::write_file(target, "old content");
    // Mode 0640. The replaced file must keep the permissions of the old one, although its content
    // is entirely new.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    export_results_csv(target, fixture_rows());
    EXPECT_EQ(test::read_file(target), results_csv(fixture_rows()));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(files_in_dir(), std::vector<fs::path>{target.filename()});
}

// A killed export leaves its hidden temporary file beside the CSV, megabytes each time. The next
// export of the same file removes those older than its own start; a newer one may be the export of
// a run going on beside this one and stays, and so do the temporary files of other targets.
TEST_F(CsvFileTest, TheNextExportRemovesWhatAKilledOneLeft) {
    const fs::path target = dir / "résultats.csv";
    // An hour before this process started, so files given this time count as left by an earlier
    // run.
    const auto before_start = process_start_time() - std::chrono::hours(1);
    const fs::path stale = dir / ".résultats.csv.0a1b2c3d4e5f.tmp";
    const fs::path stale_too = dir / ".résultats.csv.ffffffffffff.tmp";
    const fs::path fresh = dir / ".résultats.csv.123456789abc.tmp";
    const fs::path other_target = dir / ".autre.csv.0a1b2c3d4e5f.tmp";
    // Old enough and named after the right target, but its middle part is not twelve hex digits
    // like the others, so it must be taken for somebody's own file.
    const fs::path not_ours = dir / ".résultats.csv.brouillon.tmp";
    for (const fs::path& file : {stale, stale_too, fresh, other_target, not_ours}) {
        test::write_file(file, std::string(1 << 16, 'x'));
    }
    // fresh is missing from this list on purpose: it keeps the time of its writing, which is later
    // than the start of the process.
    for (const fs::path& file : {stale, stale_too, other_target, not_ours}) {
        fs::last_write_time(file, before_start);
    }

    export_results_csv(target, fixture_rows());

    EXPECT_EQ(test::read_file(target), results_csv(fixture_rows()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(stale_too));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other_target));
    EXPECT_TRUE(fs::exists(not_ours));
}

// At more than 600 bytes a row the file passes 1.8 million bytes. Each text ends in a semicolon
// and a line break, so each row needs quoting, wherever a slice happens to end.
TEST_F(CsvFileTest, LargeExportSpanningManyWriteSlices) {
    std::vector<ResultRow> rows;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({3000 - i, "Élève " + std::to_string(i), "CM2", "Dictée", "2025-10-26T14:03:09+00:00", 50, 10, 5,
                        std::string(600, 'a') + ";\n"});
    }
    const fs::path target = dir / "big.csv";
    export_results_csv(target, rows);
    EXPECT_EQ(test::read_file(target), results_csv(rows));
}

TEST_F(CsvFileTest, MissingFolderFailsWithoutLeavingAnything) {
    try {
        export_results_csv(dir / "no such folder" / "out.csv", fixture_rows());
        FAIL();
    } catch (const CsvExportError& e) {
        EXPECT_NE(std::string(e.what()).find("fichier ou dossier introuvable"), std::string::npos) << e.what();
    }
    // The export must not create the missing folder either.
    EXPECT_TRUE(files_in_dir().empty());
}

TEST_F(CsvFileTest, FailedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
    // The chosen name is a folder: everything is written, and the last step fails.
    const fs::path target = dir / "a folder.csv";
    fs::create_directory(target);
    // With a file inside, the test can also see that the folder's content survives the failed
    // rename.
    test::write_file(target / "inside", "keep");
    EXPECT_THROW(export_results_csv(target, fixture_rows()), CsvExportError);
    EXPECT_EQ(files_in_dir(), std::vector<fs::path>{target.filename()});
    EXPECT_EQ(test::read_file(target / "inside"), "keep");
}

TEST_F(CsvFileTest, DiskFullMidwayLeavesThePreviousFileWholeAndNoTemporaryFile) {
    const fs::path target = dir / "export.csv";
    const std::string previous = "previous export, still whole\r\n";
    test::write_file(target, previous);
    // A row takes 93 bytes in the file, so 2000 of them make 186,000, well past the limit of
    // 65,536 set below: the failure comes after part of the data has been written.
    std::vector<ResultRow> rows(2000, fixture_rows()[0]);
    {
        // The limit object goes out of scope before the checks, which read the files again.
        test::FileSizeLimit limit(64 * 1024);
        try {
            export_results_csv(target, rows);
            FAIL() << "the export should have failed";
        } catch (const CsvExportError& e) {
            EXPECT_NE(std::string(e.what()).find("Écriture impossible"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::read_file(target), previous);
    EXPECT_EQ(files_in_dir(), std::vector<fs::path>{target.filename()});
}

// A source that cannot be read, at once or after several write slices, and a database that is
// none: the target keeps what it held (or stays absent), nothing else is left in the folder.
TEST_F(CsvFileTest, ReadFailureAtAnyPointLeavesTheTargetAsItWas) {
    // Kept in the same folder as the target, so it counts as one entry in the check at the end of
    // the loop.
    const fs::path damaged = dir / "damaged.db";
    test::write_file(damaged, test::not_a_database());
    const ResultRow big{1, "Léa", "CM1", "Conte", "2025-10-26T14:03:09+00:00", 50, 10, 5, std::string(600, 'a')};
    // Makes a source that hands over the given number of results and then throws. The count is
    // captured by value because the parameter is gone by the time the source runs; big is captured
    // by reference and outlives the calls.
    const auto failing_after = [&big](int rows) {
        return [&big, rows](const std::function<void(const ResultDetail&)>& result) {
            for (int i = 0; i < rows; ++i) {
                result(ResultDetail{big, std::nullopt, std::nullopt, {}, {}});
            }
            throw std::runtime_error("lecture interrompue");
        };
    };
    const struct {
        const char* name;
        std::function<std::size_t(const fs::path&)> run;
    } cases[] = {
        {"at once",
         [&](const fs::path& t) {
             return export_results_csv(t, failing_after(0));
         }},
        {"after several slices",
         [&](const fs::path& t) {
             // 5000 texts of 600 bytes are about 3 MB, so much has been passed on before the
             // source fails.
             return export_results_csv(t, failing_after(5000));
         }},
        {"not a database",
         [&](const fs::path& t) {
             return export_results_csv(t, DatabaseFile(damaged));
         }},
    };
    for (const auto& c : cases) {
        for (const bool previous : {false, true}) {
            const fs::path target = dir / "export.csv";
            // The previous pass may have left its export here, and the case without an earlier
            // file must start with none. Removing a file that is absent is no error.
            fs::remove(target);
            if (previous) {
                test::write_file(target, "previous export\r\n");
            }
            // The type is left open, as the failures come from different places: the source's own
            // exception or the opening of the database.
            EXPECT_ANY_THROW(c.run(target)) << c.name;
            if (previous) {
                EXPECT_EQ(test::read_file(target), "previous export\r\n") << c.name;
            } else {
                EXPECT_FALSE(fs::exists(target)) << c.name;
            }
            EXPECT_EQ(files_in_dir().size(), previous ? 2u : 1u) << c.name << ": the damaged database and the export";
        }
    }
}

TEST_F(CsvFileTest, DatabaseRowsAreWrittenAsTheyAreReadAndCounted) {
    const fs::path db = dir / "Velora_Q.db";
    init_db(db);
    for (int i = 0; i < 2500; ++i) {
        save_result(db, "Élève " + std::to_string(i), "CM2", "Dictée", 50, 10, 5, std::string(600, 'e') + ";\n");
    }
    const fs::path target = dir / "résultats.csv";
    // The returned number is the rows written, not counting the header. The comparison below also
    // requires the export to use the same order as query_results().
    EXPECT_EQ(export_results_csv(target, DatabaseFile(db)), 2500u);
    EXPECT_EQ(test::read_file(target), results_csv(query_results(db)));
}

// MotsTotaux is the words the pupil read in the correction's header, wherever a result of an
// older version was stored with its dictation; a total of another kind (the gaps to write) and an
// older result without its text keep what was stored.
TEST_F(CsvFileTest, TheWordTotalIsTheDictationsWordsWhereTheyCanBeCounted) {
    const fs::path db = dir / "Velora_Q.db";
    init_db(db);
    const std::string dictation = "Aujourd’hui, il va à l’école."; // 11 tokens, 5 words, 2 marks
    // The stored total of 11 equals the dictation's token count, so it can be recognised and
    // becomes 5 in the expected line; the score of 91 is not worked out again. Tom's 3 matches no
    // such count and stays.
    save_result(db, "Léa", "CM1", "École", 91, 11, 1, "a", {}, {}, "", dictation);
    save_result(db, "Tom", "CM1", "École", 67, 3, 1, "b", {}, {}, "", dictation); // 3 gaps
    save_result(db, "Noé", "CM1", "Ancienne", 50, 10, 5, "c");                    // no text
    test::forget_word_counts(db);
    open_results_database(db);
    const fs::path target = dir / "résultats.csv";
    ASSERT_EQ(export_results_csv(target, DatabaseFile(db)), 3u);
    // No clock was passed to save_result(), so the dates are not known beforehand and are read
    // back from the database. Index 0 is the newest result, id 3.
    EXPECT_EQ(test::read_file(target), HEADER + "3;Noé;CM1;Ancienne;" + csv_date(query_results(db)[0].date).value() +
                                           ";50;10;5;c;dictée;1;\r\n" + "2;Tom;CM1;École;" +
                                           csv_date(query_results(db)[1].date).value() + ";67;3;1;b;dictée;1;\r\n" +
                                           "1;Léa;CM1;École;" + csv_date(query_results(db)[2].date).value() +
                                           ";91;5;1;a;dictée;1;\r\n");
}

// Errors read from the database while the file is written, across many write slices.
TEST_F(CsvFileTest, ErrorDetailsOfManyResultsArriveWholeAndInOrder) {
    const fs::path db = dir / "Velora_Q.db";
    init_db(db);
    std::string expected = "\xEF\xBB\xBFID;Date;Élève;Classe;Dictée;Barème;Ordre;Catégorie;Attendu;Écrit;Points\r\n";
    std::string records;
    for (int id = 1; id <= 300; ++id) {
        ResultMarking marking{"demi-fautes", {}};
        std::string rows;
        for (int k = 0; k < 10; ++k) {
            // The digit at the end makes each error of a result different, so two that changed
            // places would be noticed.
            const std::string typed = std::string(400, 'a') + std::to_string(k);
            marking.errors.push_back({k, "usage", "mot", typed, k % 2 == 0 ? 1.0 : 0.5});
            // Ordre counts from 1 while k counts from 0, and points are written with a decimal
            // comma: k = 3 is expected as 4 with 0,5 points.
            rows += std::to_string(id) + ";2025-10-26 14:00:00;Léa;CM1;Conte;demi-fautes;" + std::to_string(k + 1) +
                    ";usage;mot;" + typed + (k % 2 == 0 ? ";1" : ";0,5") + "\r\n";
        }
        save_result(
            db, "Léa", "CM1", "Conte", 90, 10, 10, "t",
            [] {
                return std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2025} / 10 / 26} +
                                                             std::chrono::hours{14});
            },
            marking);
        // Only the results are reversed: after ids 1 and 2 the text holds the rows of 2, then
        // those of 1, each with its errors still in ascending order.
        records = rows + records; // newest result first
    }
    const fs::path target = dir / "erreurs.csv";
    // The number counts errors, not results: 300 results with 10 errors each.
    EXPECT_EQ(export_error_details_csv(target, db), 3000u);
    EXPECT_EQ(test::read_file(target), expected + records);

    // The disk fills midway: the previous file stays whole, no temporary file is left.
    const std::string before = test::read_file(target);
    {
        // The typed texts alone come to 1.2 million bytes, so this limit is reached early in the
        // second export.
        test::FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(export_error_details_csv(target, db), CsvExportError);
    }
    EXPECT_EQ(test::read_file(target), before);
    EXPECT_EQ(files_in_dir().size(), 2u) << "the database and the export";
}

} // namespace
} // namespace velora
