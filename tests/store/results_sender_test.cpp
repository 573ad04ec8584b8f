#include "store/database.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <mutex>
#include <thread>

namespace velora {
namespace {

using namespace std::chrono_literals;

// A PC's database and the room's server (a database of its own on the program's one server).
class ResultsSenderTest : public ::testing::Test {
protected:
    static test::PostgresServer& pg() { return test::shared_postgres_server(); }
    void SetUp() override { init_db(db); }
    void TearDown() override { pg().start(); } // a test that killed it leaves it running for the next

    PgResultsServer server(std::chrono::milliseconds timeout = RESULTS_SERVER_TIMEOUT) const {
        return PgResultsServer(
            {pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password()), {}, timeout});
    }
    void save(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Élève " + std::to_string(saved++);
            save_result(db, name, "CM1", "Le loup", 80, 10, 2, "texte de " + name, {},
                        ResultMarking{"standard", {{0, "accent", "été", "ete", 1.0}, {1, "omission", "le", "", 1.0}}},
                        "PC-07");
        }
    }
    // Every result of the server, by student name: how many times each is there.
    std::map<std::string, int> on_server() const {
        std::map<std::string, int> names;
        for (const ServerResult& r : server().list_results()) {
            ++names[r.row.student];
        }
        return names;
    }
    void expect_each_saved_once() const {
        const std::map<std::string, int> names = on_server();
        EXPECT_EQ(names.size(), static_cast<std::size_t>(saved));
        for (const auto& [name, times] : names) {
            EXPECT_EQ(times, 1) << name;
        }
    }

    test::TempDir dir;
    DatabaseFile db{dir / "Velora_Q.db", 5000ms};
    std::string database = pg().create_database();
    int saved = 0;
};

TEST_F(ResultsSenderTest, WaitingResultsAreSentInBatchesWithTheirErrorsAndListed) {
    save(5);
    const SyncOutcome outcome = sync_outbox(db, server(), "DEFAUT", 2);
    EXPECT_FALSE(outcome.failed) << outcome.message << " / " << outcome.diagnostic;
    EXPECT_EQ(outcome.sent, 5u);
    EXPECT_EQ(outcome.pending, 0u);
    EXPECT_EQ(pending_result_count(db), 0u);

    const std::vector<ServerResult> listed = server().list_results({.with_errors = true});
    ASSERT_EQ(listed.size(), 5u);
    for (const ServerResult& r : listed) {
        EXPECT_EQ(r.poste, "PC-07");
        EXPECT_EQ(r.uid.size(), 36u);
        EXPECT_EQ(r.row.score, 80);
        EXPECT_EQ(r.row.student_text, "texte de " + r.row.student);
        EXPECT_EQ(r.marking_scheme, "standard");
        EXPECT_EQ(r.errors.size(), 2u);
    }
    EXPECT_EQ(listed.front().row.student, "Élève 4") << "newest first";
    expect_each_saved_once();

    // An empty outbox: nothing to do, nothing to reach.
    const SyncOutcome idle = sync_outbox(db, PgResultsServer({"postgresql://nobody@127.0.0.1:1/x", {}, 200ms}), "D");
    EXPECT_FALSE(idle.failed);
    EXPECT_EQ(idle.sent + idle.pending, 0u);
}

TEST_F(ResultsSenderTest, TheServerTablesAreMadeWhenMissing) {
    save(1);
    const SyncOutcome outcome = sync_outbox(db, server(), "DEFAUT");
    ASSERT_FALSE(outcome.failed) << outcome.message;
    expect_each_saved_once();
}

// Committed on the server, then this PC stopped before it could take them out of its outbox:
// sent again, they are stored once.
TEST_F(ResultsSenderTest, ResultsCommittedButStillWaitingAreStoredOnce) {
    save(4);
    server().ensure_schema();
    ASSERT_EQ(server().insert_batch(pending_results(db, 3, "DEFAUT")), 3u);
    const SyncOutcome outcome = sync_outbox(db, server(), "DEFAUT");
    EXPECT_EQ(outcome.sent, 4u);
    EXPECT_EQ(outcome.pending, 0u);
    expect_each_saved_once();
}

// A database copied from another PC: the server holds a result under the same uid with other
// content. It stays waiting on this PC, in conflict, with one diagnostic line; the other results
// go. Once someone settles it on the server, the next pass sends it.
TEST_F(ResultsSenderTest, AUidTheServerHoldsWithOtherContentStaysWaitingInConflict) {
    save(3);
    server().ensure_schema();
    std::vector<ServerResult> local = pending_results(db, 3, "DEFAUT");
    struct Case {
        const char* what;
        void (*change)(ServerResult&);
    };
    const Case cases[] = {
        {"another PC",
         [](ServerResult& r) {
             r.poste = "PC-99";
         }},
        {"another date",
         [](ServerResult& r) {
             r.row.date = "2024-01-01T00:00:00+00:00";
         }},
        {"another pupil",
         [](ServerResult& r) {
             r.row.student = "Quelqu'un d'autre";
         }},
        {"another text",
         [](ServerResult& r) {
             r.row.student_text += " modifié";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerResult other = local[1];
        c.change(other);
        pg().exec(database, "DELETE FROM result_errors; DELETE FROM results");
        ASSERT_EQ(server().insert_batch({other}), 1u);
        {
            SQLite::Database d = open_database(db);
            d.exec("DELETE FROM outbox; INSERT INTO outbox (result_id) SELECT id FROM results");
        }

        testing::internal::CaptureStderr();
        const SyncOutcome first = sync_outbox(db, server(), "DEFAUT");
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(first.failed) << first.message;
        EXPECT_EQ(first.sent, 2u) << "the two others went";
        EXPECT_EQ(first.pending, 1u);
        EXPECT_EQ(first.conflicts, 1u);
        EXPECT_EQ(pending_results(db, 10, "DEFAUT").at(0).row.id, local[1].row.id);
        EXPECT_EQ(conflicting_result_count(db), 1u);
        EXPECT_NE(diagnostic.find("[CONFLIT RÉSULTAT]"), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find(local[1].uid), std::string::npos) << diagnostic;
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        // The server keeps what it held; the local result is not counted as sent again and again.
        const std::map<std::string, int> names = on_server();
        EXPECT_EQ(names.size(), 3u);
        EXPECT_EQ(server().list_results().size(), 3u);

        testing::internal::CaptureStderr();
        const SyncOutcome again = sync_outbox(db, server(), "DEFAUT");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once";
        EXPECT_EQ(again.sent, 0u);
        EXPECT_EQ(again.pending, 1u);
        EXPECT_EQ(again.conflicts, 1u);
    }

    // Settled on the server (its row removed): the next pass sends this PC's result.
    pg().exec(database, "DELETE FROM result_errors WHERE result_id IN (SELECT id FROM results WHERE uid = '" +
                            local[1].uid + "'); DELETE FROM results WHERE uid = '" + local[1].uid + "'");
    const SyncOutcome settled = sync_outbox(db, server(), "DEFAUT");
    EXPECT_EQ(settled.sent, 1u);
    EXPECT_EQ(settled.pending, 0u);
    EXPECT_EQ(settled.conflicts, 0u);
    expect_each_saved_once();
}

// The same result sent twice (the outbox row put back) is stored once, and counts as sent; so
// does a uid this PC holds in capitals that the server holds in lower case, or the reverse.
TEST_F(ResultsSenderTest, TheSameResultSentAgainOrInCapitalsIsStoredOnceAndCountsAsSent) {
    save(2);
    ASSERT_EQ(sync_outbox(db, server(), "DEFAUT").sent, 2u);
    std::string first_uid;
    {
        SQLite::Database d = open_database(db);
        first_uid = d.execAndGet("SELECT uid FROM results WHERE id = 1").getString();
        d.exec("INSERT INTO outbox (result_id) VALUES (1)");
        d.exec("UPDATE results SET uid = upper(uid) WHERE id = 2");
        d.exec("INSERT INTO outbox (result_id) VALUES (2)");
    }
    const SyncOutcome outcome = sync_outbox(db, server(), "DEFAUT");
    EXPECT_FALSE(outcome.failed) << outcome.message;
    EXPECT_EQ(outcome.sent, 2u);
    EXPECT_EQ(outcome.pending, 0u);
    EXPECT_EQ(outcome.conflicts, 0u);
    expect_each_saved_once();

    // A server row of an older version, in capitals: the same result, not a second row.
    pg().exec(database, "UPDATE results SET uid = upper(uid) WHERE uid = '" + first_uid + "'");
    {
        SQLite::Database d = open_database(db);
        d.exec("INSERT INTO outbox (result_id) VALUES (1)");
    }
    EXPECT_EQ(sync_outbox(db, server(), "DEFAUT").sent, 1u);
    expect_each_saved_once();
}

TEST(ConflictNoticeTest, SaysHowManyInFrench) {
    EXPECT_EQ(conflict_notice(0), "");
    EXPECT_EQ(conflict_notice(1), "1 résultat en conflit avec le serveur");
    EXPECT_EQ(conflict_notice(2), "2 résultats en conflit avec le serveur");
}

TEST_F(ResultsSenderTest, AServerKilledBeforeAndDuringASyncGetsEveryResultOnceAfterItsRestart) {
    server().ensure_schema();
    save(3);
    pg().kill_hard();
    SyncOutcome outcome = sync_outbox(db, server(1s), "DEFAUT");
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.message.starts_with("Serveur injoignable")) << outcome.message;
    EXPECT_EQ(outcome.sent, 0u);
    EXPECT_EQ(outcome.pending, 3u);
    pg().start();

    // During: killed once some batches are through, while the others are on their way.
    save(400);
    std::thread sync([&] { outcome = sync_outbox(db, server(2s), "DEFAUT", 5); });
    ASSERT_TRUE(test::eventually([&] { return pending_result_count(db) < 350; }, 60s));
    pg().kill_hard();
    sync.join();
    EXPECT_TRUE(outcome.failed);
    EXPECT_GT(outcome.sent, 0u);
    EXPECT_GT(outcome.pending, 0u);
    EXPECT_EQ(outcome.sent + outcome.pending, 403u);
    pg().start();

    outcome = sync_outbox(db, server(), "DEFAUT");
    EXPECT_FALSE(outcome.failed) << outcome.message;
    EXPECT_EQ(outcome.pending, 0u);
    expect_each_saved_once();
}

TEST_F(ResultsSenderTest, AWrongPasswordOrASilentServerLeavesTheResultsWaitingWithinTheTimeOut) {
    save(2);
    const std::string wrong = "Mauvais-Secret-42";
    const test::SilentTcpServer silent;
    const struct {
        const char* name;
        std::string uri;
        const char* message_start;
    } cases[] = {
        {"wrong password", pg().uri(database, test::PostgresServer::ADMIN_USER, wrong),
         "Serveur de résultats : compte ou mot de passe refusé"},
        {"never answers",
         "postgresql://velora:" + wrong + "@127.0.0.1:" + std::to_string(silent.port()) + "/" + database,
         "Serveur injoignable : pas de réponse"},
    };
    // The silent server holds every connection until it is destroyed: only the time-out can end
    // that pass, and its message says so.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncOutcome outcome = sync_outbox(db, PgResultsServer({c.uri, {}, 1s}), "DEFAUT");
        EXPECT_TRUE(outcome.failed);
        EXPECT_TRUE(outcome.message.starts_with(c.message_start)) << outcome.message;
        EXPECT_EQ(outcome.pending, 2u);
        EXPECT_EQ((outcome.message + outcome.diagnostic).find(wrong), std::string::npos) << outcome.diagnostic;
    }
}

// The sender's thread: a pass at start, one after each save, and retries while results wait.
TEST_F(ResultsSenderTest, TheSenderSendsAtStartAfterEachSaveAndAgainWhileResultsWait) {
    save(2);
    std::mutex mutex;
    std::vector<ResultsSender::Report> reports;
    const auto listener = [&](const ResultsSender::Report& r) {
        const std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(r);
    };
    const auto last = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return reports.empty() ? ResultsSender::Report{} : reports.back();
    };
    const auto count = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    };
    {
        ResultsSender sender(db, server(), "DEFAUT", 1h, listener);
        ASSERT_TRUE(test::eventually([&] { return count() >= 1; }));
        EXPECT_EQ(last().outcome.sent, 2u) << "at start";
        EXPECT_FALSE(last().after_save);
        save(1);
        sender.result_saved();
        ASSERT_TRUE(test::eventually([&] { return count() >= 2; }));
        EXPECT_EQ(last().outcome.sent, 1u);
        EXPECT_TRUE(last().after_save);
        EXPECT_EQ(pending_result_count(db), 0u);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(count(), 2u) << "idle while nothing waits";
    }
    expect_each_saved_once();

    // Down at start: the pass fails, and the next ones follow at the retry interval until the
    // server is back, with no save to wake them.
    pg().kill_hard();
    save(2);
    {
        ResultsSender sender(db, server(500ms), "DEFAUT", 100ms, listener);
        ASSERT_TRUE(test::eventually([&] { return count() >= 4; }));
        EXPECT_TRUE(last().outcome.failed);
        EXPECT_EQ(last().outcome.pending, 2u);
        pg().start();
        ASSERT_TRUE(test::eventually([&] { return pending_result_count(db) == 0; }));
    }
    expect_each_saved_once();
}

} // namespace
} // namespace velora
