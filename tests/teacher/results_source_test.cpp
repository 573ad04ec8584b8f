/*
 * Checks which store the teacher's results are read from. Without a server in the configuration it
 * is this PC's database, with a reachable PostgreSQL server it is that server, and with one that
 * cannot be used it is this PC again, along with a failure text. Each test starts from two local
 * results and an empty server database of its own. Results reach the server only through
 * sync_outbox, so the server test has to send them before it can read them.
 */
#include "store/database.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"
#include "teacher/results_source.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

using namespace std::chrono_literals;

class ResultsSourceTest : public ::testing::Test {
protected:
    static test::PostgresServer& pg() { return test::shared_postgres_server(); }
    void SetUp() override {
        init_db(db);
        // The order of saving matters to the tests: in a new database Léa's row gets id 1, the one
        // the delete calls name, and Tom's comes after it. Only Léa's row has an error, which is
        // the single one counted on the server.
        save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "a", {}, {"standard", {{0, "accent", "é", "e", 1.0}}},
                    "PC-01");
        save_result(db, "Tom", "CM1", "Le loup", 90, 10, 1, "b", {}, {}, "PC-01");
    }
    ResultsConfig with_server(const std::string& uri) const {
        ResultsConfig config;
        config.server = uri;
        config.poste = "PC-01";
        return config;
    }
    std::string server_uri() const {
        return pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password());
    }

    // Members are built in the order they are declared: db takes its path from dir, so dir has to
    // stay above it.
    test::TempDir dir;
    DatabaseFile db{dir / "Velora_Q.db"};
    std::string database = pg().create_database();
};

// Keeps the order in which the source gives the rows, since the tests check it too: the result
// saved last comes first. The PC's name is joined on to show where each row is said to come from.
std::vector<std::string> students(const ResultsSource& source) {
    std::vector<std::string> names;
    source.for_each_summary({}, [&](const ResultSummary& s) { names.push_back(s.student + "@" + s.poste); });
    return names;
}

TEST_F(ResultsSourceTest, WithoutAServerTheTeacherReadsThisPc) {
    ResultsConfig config;
    config.poste = "PC-01";
    {
        // A result of an older version knows no PC: it is this one.
        SQLite::Database conn(db.path.string(), SQLite::OPEN_READWRITE);
        conn.exec("UPDATE results SET poste = NULL WHERE student = 'Tom'");
    }
    const TeacherSource opened = open_teacher_source(config, db);
    EXPECT_FALSE(opened.server_unreachable);
    ASSERT_TRUE(opened.source);
    EXPECT_FALSE(opened.source->is_server());
    EXPECT_EQ(students(*opened.source), (std::vector<std::string>{"Tom@PC-01", "Léa@PC-01"}));
    EXPECT_EQ(opened.source->count(), 2);
    std::size_t rows = 0;
    opened.source->for_each_row([&](const ResultRow&) { ++rows; });
    EXPECT_EQ(rows, 2u);
    // Id 1 is Léa's row, and the value returned is the number of rows deleted.
    const long long ids[] = {1};
    EXPECT_EQ(opened.source->delete_results(ids), 1u);
}

TEST_F(ResultsSourceTest, AReachableServerIsTheSourceWithEveryPcsResults) {
    // An empty server (no tables yet) is the source already, with nothing to show.
    TeacherSource opened = open_teacher_source(with_server(server_uri()), db);
    ASSERT_FALSE(opened.server_unreachable) << opened.diagnostic;
    EXPECT_TRUE(opened.source->is_server());
    EXPECT_EQ(opened.source->count(), 0);

    // The source opened above is already the server although it counts 0, while this PC holds two
    // results: local rows are not mixed in. They show up there only after this send.
    ASSERT_FALSE(sync_outbox(db, PgResultsServer({server_uri(), {}, RESULTS_SERVER_TIMEOUT}), "PC-01").failed);
    test::TempDir other;
    const DatabaseFile other_db(other / "Velora_Q.db");
    init_db(other_db);
    save_result(other_db, "Zoé", "CE2", "Automne", 70, 10, 3, "c", {}, {}, "PC-02");
    ASSERT_FALSE(sync_outbox(other_db, PgResultsServer({server_uri(), {}, RESULTS_SERVER_TIMEOUT}), "PC-02").failed);

    opened = open_teacher_source(with_server(server_uri()), db);
    EXPECT_EQ(students(*opened.source), (std::vector<std::string>{"Zoé@PC-02", "Tom@PC-01", "Léa@PC-01"}));
    EXPECT_EQ(opened.source->choices().postes, (std::vector<std::string>{"PC-01", "PC-02"}));
    std::vector<std::string> texts;
    opened.source->for_each_row([&](const ResultRow& r) { texts.push_back(r.student_text); });
    EXPECT_EQ(texts, (std::vector<std::string>{"c", "b", "a"}));
    std::size_t errors = 0;
    opened.source->for_each_error([&](const ResultErrorRow&) { ++errors; });
    EXPECT_EQ(errors, 1u);
    const long long ids[] = {1};
    // Deleting is refused when the source is the server, by an exception and not by a count of 0.
    // The count of 3 that follows shows that no row went.
    EXPECT_THROW(opened.source->delete_results(ids), ResultsServerError);
    EXPECT_EQ(opened.source->count(), 3);
}

TEST_F(ResultsSourceTest, AServerThatCannotBeUsedGivesThisPcWithinTheTimeOut) {
    const test::SilentTcpServer silent;
    const std::string secret = "Mauvais-Secret-42";
    // Two ways to fail: a real server given a wrong password, and a port where nothing ever
    // answers. Both must end the same way, with this PC's two results.
    for (const std::string& uri :
         {pg().uri(database, test::PostgresServer::ADMIN_USER, secret),
          "postgresql://velora:" + secret + "@127.0.0.1:" + std::to_string(silent.port()) + "/velora"}) {
        SCOPED_TRACE(uri);
        // The silent server holds every connection until it is destroyed: only the time-out can
        // end that opening.
        const TeacherSource opened = open_teacher_source(with_server(uri), db, 1s);
        EXPECT_TRUE(opened.server_unreachable);
        EXPECT_FALSE(opened.source->is_server());
        EXPECT_EQ(students(*opened.source).size(), 2u);
        EXPECT_FALSE(opened.failure.empty());
        // Both URIs contain the password, and neither the failure text nor the diagnostic may
        // repeat it.
        EXPECT_EQ((opened.failure + opened.diagnostic).find(secret), std::string::npos);
    }
}

} // namespace
} // namespace velora
