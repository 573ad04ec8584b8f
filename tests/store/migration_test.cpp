/*
 * Builds results databases as other schema versions would have left them, has init_db or
 * open_results_database bring them up to date, and checks the outcome. Some files are written by
 * hand in plain SQL; others are created by the current code and then partly undone, with
 * user_version set back. The outcome is read both by SQL, for columns, uids and the outbox, and
 * through the store's own functions, to show that migrated rows work with the rest of the program.
 */
#include "correction/result_recording.h"
#include "correction/word_count.h"
#include "store/database.h"
#include "store/migration.h"
#include "store/result_query.h"
#include "store/result_uid.h"
#include "store/results_store.h"
#include "support/older_results.h"
#include "support/temp_dir.h"
#include "teacher/csv_export.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

// Reads the schema number SQLite keeps in the file header, which is 0 in a file where nobody set
// it. SQLiteCpp opens read-only by default, so this helper neither creates nor changes the file.
int user_version(const std::filesystem::path& db) {
    SQLite::Database d(db.string());
    return d.execAndGet("PRAGMA user_version").getInt();
}

std::vector<std::string> columns_of(const std::filesystem::path& db, const std::string& table) {
    SQLite::Database d(db.string());
    SQLite::Statement info(d, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    std::vector<std::string> names;
    while (info.executeStep()) {
        names.push_back(info.getColumn(0).getString());
    }
    return names;
}

// A file written by an older version: no total_words column, no settings table, version 0.
TEST(SchemaMigration, OlderResultsTableGetsItsMissingColumnsAndKeepsItsRows) {
    test::TempDir dir;
    const auto db = dir / "Velora_Q.db";
    {
        // This connection is confined to a block so that it is closed before init_db opens the
        // file. No user_version is set, which leaves it at 0.
        SQLite::Database old(db.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student TEXT, class TEXT, "
                 "dictation TEXT, date TEXT, score INTEGER, mistakes INTEGER, student_text TEXT)");
        old.exec("INSERT INTO results (student, class, dictation, date, score, mistakes, student_text) VALUES "
                 "('Léa', 'CM1', 'Dictée 1', '2024-05-02T08:00:00+00:00', 80, 2, 'Le chat dort.'), "
                 "('Hugo', 'CE2', 'Le loup', '2024-05-03T09:30:00+00:00', 100, 0, 'Il pleut.')");
    }

    init_db(db);

    // The order matters here: the first eight columns are those of the old table, and the added
    // ones follow. total_words therefore comes after student_text, unlike in the version 1 table
    // built further down, where it precedes mistakes.
    EXPECT_EQ(columns_of(db, "results"), (std::vector<std::string>{"id",
                                                                   "student",
                                                                   "class",
                                                                   "dictation",
                                                                   "date",
                                                                   "score",
                                                                   "mistakes",
                                                                   "student_text",
                                                                   "total_words",
                                                                   "bareme",
                                                                   "uid",
                                                                   "poste",
                                                                   "reference_text",
                                                                   "mode",
                                                                   "voice",
                                                                   "rules_version",
                                                                   "attempt",
                                                                   "first_uid",
                                                                   "shown_correction",
                                                                   "word_count"}));
    EXPECT_EQ(columns_of(db, "result_errors"),
              (std::vector<std::string>{"result_id", "ord", "category", "ref", "typed", "points"}));
    EXPECT_EQ(columns_of(db, "settings"), (std::vector<std::string>{"key", "value"}));
    EXPECT_EQ(columns_of(db, "drafts"),
              (std::vector<std::string>{"class", "dictation", "name", "text", "updated_at", "cleared_at"}));
    EXPECT_EQ(columns_of(db, "review_words"),
              (std::vector<std::string>{"student", "word", "box", "due", "updated_at"}));
    EXPECT_EQ(user_version(db), SCHEMA_VERSION);
    const std::vector<ResultRow> rows = query_results(db);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come newest first, so Léa, inserted before Hugo, is at index 1.
    EXPECT_EQ(rows[1].student, "Léa");
    EXPECT_EQ(rows[1].score, 80);
    EXPECT_EQ(rows[1].mistakes, 2);
    EXPECT_EQ(rows[1].total_words, std::nullopt) << "left NULL";
    EXPECT_EQ(rows[1].student_text, "Le chat dort.");
    EXPECT_EQ(result_mode(db, rows[1].id), RESULT_MODE_DICTATION) << "an older result was a whole dictation";
    // What an older result was made with is unknown, and it was a first try.
    const std::optional<ResultDetail> old_detail = find_result(db, rows[1].id);
    ASSERT_TRUE(old_detail);
    // A default-made ResultProvenance stands for "nothing known", so an older row must not be
    // given the values of the present program.
    EXPECT_EQ(old_detail->provenance, ResultProvenance{});
    EXPECT_EQ(old_detail->row.attempt, 1);
    EXPECT_EQ(old_detail->row.first_score, std::nullopt);

    // Saving, the teacher's table and the export all work again; the unknown count stays empty.
    save_result(db, "Chloé", "CM1", "Dictée 2", 90, 10, 1, "Le soleil brille.", {},
                ResultMarking{"standard", {{0, "accent", "brillé", "brille", 1.0}}});
    const std::vector<ResultRow> after = query_results(db);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].total_words, 10);
    const std::string csv = results_csv(after);
    // The empty field between 80 and 2 is the unknown word count. Writing 0 there, or dropping the
    // field, would make this search fail.
    EXPECT_NE(csv.find("\r\n1;Léa;CM1;Dictée 1;2024-05-02 08:00:00;80;;2;Le chat dort.;dictée;1;\r\n"),
              std::string::npos)
        << csv;
    std::size_t errors = 0;
    // An error of result 3, the one just saved, adds 1 and an error of another result adds 100. A
    // sum of 1 thus proves both that the new error is there and that none was made up for the
    // older rows.
    for_each_result_error(db, [&](const ResultErrorRow& row) { errors += row.result_id == 3 ? 1 : 100; });
    EXPECT_EQ(errors, 1u) << "the new result's error only";
}

TEST(SchemaMigration, CurrentDatabaseIsLeftUntouchedAndANewerVersionKeepsItsNumber) {
    test::TempDir dir;
    const auto db = dir / "Velora_Q.db";
    init_db(db);
    {
        SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
        // The number stands for a newer file as long as it is above SCHEMA_VERSION; raise it here
        // if the schema gets there.
        d.exec("PRAGMA user_version = 7");
    }
    // Whole files are compared as bytes, so a change in the header would be noticed as well as a
    // change in a row. The copy is taken after the connection above has closed, when its own
    // change is already in the file.
    const std::string before = test::read_file(db);
    init_db(db);
    EXPECT_EQ(test::read_file(db), before) << "nothing written";
    EXPECT_EQ(user_version(db), 7);
}

// A file of the previous version (1): results without uid. Each gets its own, and waits in the
// outbox so that a PC joining a results server sends its history too.
TEST(SchemaMigration, ResultsOfTheVersionBeforeGetAUidEachAndWaitToBeSent) {
    test::TempDir dir;
    const auto db = dir / "Velora_Q.db";
    {
        SQLite::Database old(db.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
        old.exec("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student TEXT, class TEXT, "
                 "dictation TEXT, date TEXT, score INTEGER, total_words INTEGER, mistakes INTEGER, "
                 "student_text TEXT, bareme TEXT)");
        old.exec("INSERT INTO results (student, class, dictation, date, score, total_words, mistakes, student_text) "
                 "VALUES ('Léa', 'CM1', 'D', '2024-05-02T08:00:00+00:00', 80, 10, 2, 'a'), "
                 "('Hugo', 'CE2', 'D', '2024-05-03T09:30:00+00:00', 100, 10, 0, 'b'), "
                 "('Zoé', 'CE2', 'D', '2024-05-04T09:30:00+00:00', 90, 10, 1, 'c')");
        // Removing the middle row leaves ids 1 and 3. The outbox check below then shows that real
        // row ids are queued, not numbers counted from 1 to 2.
        old.exec("DELETE FROM results WHERE student = 'Hugo'");
        old.exec("PRAGMA user_version = 1");
    }

    init_db(db);
    EXPECT_EQ(user_version(db), SCHEMA_VERSION);
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    std::vector<std::string> uids;
    SQLite::Statement rows(d, "SELECT uid, poste FROM results ORDER BY id");
    // Stepping to the end also ends the read on this connection. d stays open, and an unfinished
    // SELECT could keep the second init_db below from writing.
    while (rows.executeStep()) {
        uids.push_back(rows.getColumn(0).getString());
        EXPECT_TRUE(rows.getColumn(1).isNull()) << "the PC it was made on is this one, named when sent";
    }
    ASSERT_EQ(uids.size(), 2u);
    for (const std::string& uid : uids) {
        // A UUID in text has 32 hexadecimal digits and 4 hyphens, 36 characters. Its groups are
        // 8-4-4-4-12 long, so index 14 (8 + 1 + 4 + 1) is the first digit of the third group,
        // which is 4 for a random UUID.
        EXPECT_EQ(uid.size(), 36u) << uid;
        EXPECT_EQ(uid[14], '4') << "random UUID: " << uid;
    }
    EXPECT_NE(uids[0], uids[1]);
    EXPECT_EQ(d.execAndGet("SELECT group_concat(result_id) FROM outbox").getString(), "1,3");
    // Row 3 would take the uid of row 1; the database itself must refuse it, not just the code
    // that makes uids.
    EXPECT_THROW(d.exec("UPDATE results SET uid = '" + uids[0] + "' WHERE id = 3"), SQLite::Exception)
        << "a uid is unique";

    // Opened again, nothing changes: the uids stay, nothing is queued twice.
    init_db(db);
    EXPECT_EQ(d.execAndGet("SELECT uid FROM results WHERE id = 1").getString(), uids[0]);
    EXPECT_EQ(d.execAndGet("SELECT count(*) FROM outbox").getInt(), 2);
}

// A uid is compared in lower case on the results server: the ones of this PC are stored so. One in
// capitals whose lower case another result holds already is another result: it gets a new uid
// and waits to be sent under it.
TEST(SchemaMigration, UidsInCapitalsBecomeLowerCaseAndAClashGetsANewUid) {
    test::TempDir dir;
    const auto db = dir / "Velora_Q.db";
    init_db(db);
    save_result(db, "Léa", "CM1", "D", 80, 10, 2, "a");
    save_result(db, "Hugo", "CM1", "D", 90, 10, 1, "b");
    save_result(db, "Zoé", "CM1", "D", 70, 10, 3, "c");
    std::string lea;
    {
        SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
        // Emptied so that what is found in the outbox at the end was put there by the migration
        // and not by the saves above.
        d.exec("DELETE FROM outbox");
        // The three rows cover the three cases. Row 1 has capitals and no rival, so it is only
        // lowered; row 2 is in lower case already and stays; row 3 lowered would equal row 2, so
        // it needs a new uid. The capitals in row 3 are what lets both be stored for now.
        d.exec("UPDATE results SET uid = 'ABCDEF00-0000-4000-8000-00000000000A' WHERE id = 1");
        d.exec("UPDATE results SET uid = 'abcdef00-0000-4000-8000-00000000000b' WHERE id = 2");
        d.exec("UPDATE results SET uid = 'ABCDEF00-0000-4000-8000-00000000000B' WHERE id = 3");
        // Removing the column and setting version 2 takes the file back to the earlier layout.
        // Without the lower number, init_db would have no reason to migrate it.
        d.exec("ALTER TABLE outbox DROP COLUMN conflict");
        d.exec("PRAGMA user_version = 2");
    }
    init_db(db);
    EXPECT_EQ(user_version(db), SCHEMA_VERSION);
    EXPECT_EQ(columns_of(db, "outbox"), (std::vector<std::string>{"result_id", "conflict"}));
    SQLite::Database d(db.string());
    EXPECT_EQ(d.execAndGet("SELECT uid FROM results WHERE id = 1").getString(), "abcdef00-0000-4000-8000-00000000000a");
    EXPECT_EQ(d.execAndGet("SELECT uid FROM results WHERE id = 2").getString(), "abcdef00-0000-4000-8000-00000000000b");
    const std::string renamed = d.execAndGet("SELECT uid FROM results WHERE id = 3").getString();
    EXPECT_EQ(renamed.size(), 36u);
    EXPECT_EQ(renamed, lower_case_uid(renamed));
    EXPECT_NE(renamed, "abcdef00-0000-4000-8000-00000000000b");
    // Row 1 changed in case alone and is not queued again; row 3 now has another identity and is.
    EXPECT_EQ(d.execAndGet("SELECT group_concat(result_id) FROM outbox").getString(), "3") << "sent under its new uid";
}

// Results of the version before word counts get theirs once, from the dictation they were
// corrected against, as the pupil's correction counts it; the views show a result without its
// text, or without a total, as stored. A count once written is never counted again.
TEST(SchemaMigration, OlderResultsGetTheirDictationsWordsOnceFromTheirText) {
    test::TempDir dir;
    const auto db = dir / "Velora_Q.db";
    init_db(db);
    const std::string dictation = "Aujourd’hui, il va à l’école."; // 11 tokens, 5 words, 2 marks
    ASSERT_EQ(count_dictation_words(dictation).words, 5);
    // In the first case the total, 11, is the number of tokens in the text, and the migration
    // replaces it with 5 words. In the second, 3 does not match the text, so 3 is kept as the
    // count. Without a text or without a total no count is written.
    const struct {
        std::optional<std::int64_t> total;
        std::optional<std::string> text;
        std::optional<std::int64_t> word_count; // after the migration
        std::optional<std::int64_t> shown;      // in the table and the listing
    } cases[] = {
        {11, dictation, 5, 5},
        {3, dictation, 3, 3},                 // a dictation with gaps: its total is the gaps to write
        {10, std::nullopt, std::nullopt, 10}, // stored without its text
        {std::nullopt, dictation, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // save_result is given a plain number, so a missing total goes in as 0 and is then set to
        // NULL by SQL.
        const long long id = save_result(db, "Léa", "CM1", "D", 80, c.total.value_or(0), 1, "x", {}, {}, "", c.text);
        if (!c.total) {
            SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
            d.exec("UPDATE results SET total_words = NULL WHERE id = " + std::to_string(id));
        }
    }
    // Has to follow the last save, because the saves use the current code and the file must look
    // old when it is opened next.
    test::forget_word_counts(db);
    open_results_database(db);
    EXPECT_EQ(user_version(db), SCHEMA_VERSION);
    const std::vector<ResultSummary> rows = query_result_summaries(db, {});
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The cases were saved in order and the rows come back reversed: with four of them, row 0
        // is case 3 and row 3 is case 0.
        const auto& c = cases[std::size(cases) - 1 - i]; // newest first
        EXPECT_EQ(rows[i].word_count, c.word_count) << i;
        // With no word count, the stored total is shown instead: the result without its text shows
        // 10. The one without a total has neither and shows nothing.
        EXPECT_EQ(shown_word_count(rows[i].word_count, rows[i].total_words), c.shown) << i;
        EXPECT_EQ(find_result(db, rows[i].id)->row.word_count, c.word_count) << i;
    }

    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    // 42 differs from the 5 that counting this result's text would give, so a second count on
    // opening would be seen.
    d.exec("UPDATE results SET word_count = 42 WHERE id = 1");
    open_results_database(db);
    EXPECT_EQ(find_result(db, 1)->row.word_count, 42);
}

} // namespace
} // namespace velora
