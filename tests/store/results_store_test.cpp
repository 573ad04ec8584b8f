#include "store/database.h"
#include "store/results_store.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <chrono>

namespace velora {
namespace {

using namespace std::chrono;

system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s, long long micros = 0,
                             long long extra_nanos = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + microseconds{micros} +
           duration_cast<system_clock::duration>(nanoseconds{extra_nanos});
}

ResultClock fixed(system_clock::time_point t) {
    return [t] {
        return t;
    };
}

class ResultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    void save(const std::string& student, system_clock::time_point when = utc(2025, 10, 26, 14, 3, 9),
              milliseconds busy_timeout = milliseconds(DB_BUSY_TIMEOUT_MS)) {
        save_result(DatabaseFile(db, busy_timeout), student, "CM1", "Dictée 1", 71, 7, 2, "Le chat dors", fixed(when));
    }
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST(ResultDateTest, FractionOnlyWhenMicrosecondsAreNotZero) {
    struct Case {
        system_clock::time_point moment;
        const char* expected;
    } cases[] = {
        {utc(2025, 10, 26, 14, 3, 9), "2025-10-26T14:03:09+00:00"},
        {utc(2025, 10, 26, 14, 3, 9, 123456), "2025-10-26T14:03:09.123456+00:00"},
        {utc(2025, 10, 26, 14, 3, 9, 1), "2025-10-26T14:03:09.000001+00:00"},
        {utc(2025, 10, 26, 23, 59, 59, 999999), "2025-10-26T23:59:59.999999+00:00"},
        {utc(2024, 2, 29, 0, 0, 0), "2024-02-29T00:00:00+00:00"},
        // Below a microsecond the clock is cut, not rounded: still a whole second.
        {utc(2025, 1, 2, 3, 4, 5, 0, 999), "2025-01-02T03:04:05+00:00"},
        {utc(2025, 12, 31, 23, 59, 59, 999999, 999), "2025-12-31T23:59:59.999999+00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_result_date(c.moment), c.expected);
    }
}

TEST(ResultDateTest, SystemClockGivesTodayInUtc) {
    const std::string date = format_result_date(system_clock::now());
    ASSERT_GE(date.size(), 25u);
    EXPECT_EQ(date.substr(date.size() - 6), "+00:00");
    EXPECT_EQ(date[10], 'T');
    EXPECT_TRUE(date.size() == 25 || date.size() == 32) << date;
}

TEST_F(ResultsStoreTest, EmptyTableGivesEmptyList) {
    EXPECT_TRUE(query_results(db).empty());
}

TEST_F(ResultsStoreTest, SavedRowReadsBackWithEveryColumn) {
    save_result(db, "Léa", "CE2", "Le loup", 83, 6, 1, "L’école est fermée.", fixed(utc(2025, 10, 26, 14, 3, 9, 42)));
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), 1u);
    const ResultRow expected{
        1, "Léa", "CE2", "Le loup", "2025-10-26T14:03:09.000042+00:00", 83, 6, 1, "L’école est fermée."};
    EXPECT_EQ(rows[0], expected);
}

TEST_F(ResultsStoreTest, ErrorsAreStoredWithTheirResultAndHandedBackNewestResultFirst) {
    const ResultMarking first{"demi-fautes", {{0, "accent", "école", "ecole", 0.5}, {0, "omission", "petit", "", 1.0}}};
    const ResultMarking second{"standard", {{0, "ajout", "", "gros", 1.0}}};
    EXPECT_EQ(save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "t", fixed(utc(2025, 10, 26, 14, 3, 9)), first), 1);
    save_result(db, "Tom", "CE2", "Conte", 90, 10, 0, "u"); // as older versions stored: no scheme, no errors
    EXPECT_EQ(save_result(db, "Zoé", "", "Conte", 90, 10, 1, "v", fixed(utc(2025, 10, 27, 8, 0, 0)), second), 3);

    std::vector<ResultErrorRow> rows;
    for_each_result_error(db, [&](const ResultErrorRow& row) { rows.push_back(row); });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].result_id, 3);
    EXPECT_EQ(rows[0].student, "Zoé");
    EXPECT_EQ(rows[0].date, "2025-10-27T08:00:00+00:00");
    EXPECT_EQ(rows[0].marking_scheme, "standard");
    EXPECT_EQ(rows[0].error, (ResultError{0, "ajout", "", "gros", 1.0}));
    EXPECT_EQ(rows[1].result_id, 1);
    EXPECT_EQ(rows[1].marking_scheme, "demi-fautes");
    // Numbered in list order.
    EXPECT_EQ(rows[1].error, (ResultError{0, "accent", "école", "ecole", 0.5}));
    EXPECT_EQ(rows[2].error, (ResultError{1, "omission", "petit", "", 1.0}));

    SQLite::Database conn(db.string());
    EXPECT_TRUE(conn.execAndGet("SELECT bareme FROM results WHERE id = 2").isNull()) << "NULL: the default scheme";
    EXPECT_EQ(query_results(db).size(), 3u);
}

TEST_F(ResultsStoreTest, AResultWhoseErrorsCannotBeStoredIsNotStoredEither) {
    {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec("DROP TABLE result_errors");
    }
    const ResultMarking marking{"standard", {{0, "accent", "école", "ecole", 1.0}}};
    EXPECT_THROW(save_result(db, "Léa", "CM1", "Le loup", 90, 10, 1, "t", {}, marking), SQLite::Exception);
    EXPECT_TRUE(query_results(db).empty());
    SQLite::Database conn(db.string());
    EXPECT_EQ(conn.execAndGet("SELECT count(*) FROM outbox").getInt(), 0) << "nothing left to send";
}

TEST_F(ResultsStoreTest, EachResultGetsItsOwnUidAndPosteAndWaitsInTheOutbox) {
    const long long first = save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "t", {}, {}, "PC-SALLE-12");
    const long long second = save_result(db, "Tom", "CM1", "Le loup", 90, 10, 1, "u");
    SQLite::Database conn(db.string());
    SQLite::Statement rows(conn, "SELECT r.id, r.uid, r.poste, o.result_id FROM results AS r "
                                 "LEFT JOIN outbox AS o ON o.result_id = r.id ORDER BY r.id");
    std::vector<std::string> uids;
    std::vector<std::string> postes;
    while (rows.executeStep()) {
        uids.push_back(rows.getColumn(1).getString());
        postes.push_back(rows.getColumn(2).getString());
        EXPECT_EQ(rows.getColumn(3).getInt64(), rows.getColumn(0).getInt64()) << "in the outbox";
    }
    ASSERT_EQ(uids.size(), 2u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_NE(uids[0], uids[1]);
    for (const std::string& uid : uids) {
        EXPECT_EQ(uid.size(), 36u) << uid;
    }
    EXPECT_EQ(postes[0], "PC-SALLE-12");
    EXPECT_FALSE(postes[1].empty()) << "the host name when none is given";
}

TEST_F(ResultsStoreTest, IdsAscendNeverReusedAndRowsComeNewestFirstWhateverTheirDates) {
    // The clock goes backwards: the order follows the ids, not the dates.
    save("A", utc(2025, 10, 26, 12, 0, 0));
    save("B", utc(2020, 1, 1, 0, 0, 0));
    save("C", utc(2030, 1, 1, 0, 0, 0));
    {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec("DELETE FROM results WHERE student = 'C'");
    }
    save("D");
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].student, "D");
    EXPECT_EQ(rows[0].id, 4); // AUTOINCREMENT: the deleted 3 is not given again
    EXPECT_EQ(rows[1].student, "B");
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[2].student, "A");
    EXPECT_EQ(rows[2].id, 1);
}

TEST_F(ResultsStoreTest, HostileTextIsStoredExactlyAndNeverInterpreted) {
    const std::string texts[] = {
        "Robert'); DROP TABLE results; --",
        "a;b\"c\"\r\nd\ne",
        "Emoji 🧑‍🎓 👍🏽 ✅",
        std::string("nul\0inside", 10),
        "",
        std::string(50000, 'x') + "é",
    };
    for (const std::string& t : texts) {
        save_result(db, t, t, t, 0, 0, 0, t, fixed(utc(2025, 1, 1, 0, 0, 0)));
    }
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), std::size(texts));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& t = texts[std::size(texts) - 1 - i];
        EXPECT_EQ(rows[i].student, t);
        EXPECT_EQ(rows[i].cls, t);
        EXPECT_EQ(rows[i].dictation, t);
        EXPECT_EQ(rows[i].student_text, t);
    }
    SQLite::Database conn(db.string());
    EXPECT_TRUE(conn.tableExists("results"));
}

TEST_F(ResultsStoreTest, NullValuesWrittenByOthersReadAsEmpty) {
    {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec("INSERT INTO results (student) VALUES (NULL)");
    }
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].student, "");
    EXPECT_EQ(rows[0].cls, "");
    EXPECT_EQ(rows[0].score, std::nullopt);
    EXPECT_EQ(count_text(rows[0].score), "");
}

// Edited by hand beyond 32 bits: read and written whole, never cut (99999999999999 once came out
// as 276447231).
TEST_F(ResultsStoreTest, IntegersAreReadAndWrittenAsSixtyFourBits) {
    constexpr std::int64_t big = 99999999999999;
    save_result(db, "Léa", "CM1", "Dictée 1", big, big + 1, -big, "texte");
    {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec("INSERT INTO results (student, score, total_words, mistakes) VALUES ('Hugo', 9223372036854775807, "
                  "-9223372036854775808, 4294967296)");
    }
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].score, INT64_MAX);
    EXPECT_EQ(rows[0].total_words, INT64_MIN);
    EXPECT_EQ(rows[0].mistakes, std::int64_t{4294967296});
    EXPECT_EQ(rows[1].score, big);
    EXPECT_EQ(rows[1].total_words, big + 1);
    EXPECT_EQ(rows[1].mistakes, -big);
    EXPECT_EQ(count_text(rows[1].score), "99999999999999");
}

TEST_F(ResultsStoreTest, SaveWaitsForALockShorterThanItsBusyTimeout) {
    {
        test::HeldDatabaseLock lock(db, milliseconds(300));
        save("Patient", utc(2025, 10, 26, 14, 3, 9), seconds(5));
    }
    const auto rows = query_results(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].student, "Patient");
}

TEST_F(ResultsStoreTest, LockHeldPastTheBusyTimeoutFailsWithTheDatabaseDescriptionAndStoresNothing) {
    {
        test::HeldDatabaseLock lock(db, seconds(30));
        try {
            // The busy time-out shortened, as the window's is 5 seconds.
            save("Bloqué", utc(2025, 10, 26, 14, 3, 9), milliseconds(200));
            FAIL() << "the save should have failed";
        } catch (const SQLite::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(query_results(db).empty());
}

TEST_F(ResultsStoreTest, MissingTableOrUnopenableFileReachesTheCaller) {
    {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec("DROP TABLE results");
    }
    EXPECT_THROW(save("X"), SQLite::Exception);
    EXPECT_THROW(query_results(db), SQLite::Exception);

    const auto folder = dir / "a folder";
    std::filesystem::create_directory(folder);
    EXPECT_THROW(save_result(folder, "X", "", "", 0, 0, 0, ""), SQLite::Exception);
}

} // namespace
} // namespace velora
