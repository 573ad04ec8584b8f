/*
 * Runs PgResultsServer against a real PostgreSQL server and checks what is stored, what is read
 * back and how failures are reported. Results built from a number go in through insert_batch or
 * store_batch and come out through list_results; since the number fixes both uid and content, a
 * batch can be sent again and counted. Expected failures go through expect_failure, which checks
 * the kind, the start of the message and the absence of given secrets. The tests share one server,
 * so the test that kills it has to start it again.
 */
#include "store/pg_results_server.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ResultsServerError::Kind;

// The number is zero-padded to twelve digits, so uid_of(7) ends in 000000000007. The 36 characters
// and the terminator fit in the buffer. The same number gives the same uid, which the resending
// tests rely on.
std::string uid_of(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Everything but the poste depends on n alone, so two calls with the same n count as the same
// result and not as a conflict. The error totals below are computed from the two errors per
// result. Marking scheme and reference text stay unset.
ServerResult result_of(int n, const std::string& poste = "PC-01") {
    ServerResult r;
    r.uid = uid_of(n);
    r.poste = poste;
    r.row.student = "Élève " + std::to_string(n);
    r.row.cls = "CM1";
    r.row.dictation = "Le loup";
    r.row.date = "2025-10-26T14:03:09.123456+00:00";
    r.row.score = 80;
    r.row.total_words = 10;
    r.row.mistakes = 2;
    r.row.student_text = "Le loup et l'agneau.";
    r.errors = {{0, "accent", "été", "ete", 0.5}, {1, "omission", "le", "", 1.0}};
    return r;
}

// Consecutive numbers from first: batch_of(2, 3) holds results 2, 3 and 4.
std::vector<ServerResult> batch_of(int first, int count) {
    std::vector<ServerResult> batch;
    for (int n = first; n < first + count; ++n) {
        batch.push_back(result_of(n));
    }
    return batch;
}

std::set<std::string> uids_of(const std::vector<ServerResult>& rows) {
    std::set<std::string> uids;
    for (const ServerResult& r : rows) {
        uids.insert(r.uid);
    }
    return uids;
}

// Each test gets a database of its own on the program's one server.
class PgResultsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::shared_postgres_server(); }
    void SetUp() override { database = pg().create_database(); }

    static test::PostgresServer& pg() { return test::shared_postgres_server(); }

    PgResultsServer store(std::chrono::milliseconds timeout = RESULTS_SERVER_TIMEOUT) const {
        return PgResultsServer(
            {pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password()), {}, timeout});
    }
    PgResultsServer ready_store() const {
        PgResultsServer s = store();
        s.ensure_schema();
        return s;
    }
    // Counts through a full listing, read by a client of its own. Any name other than "results"
    // gives the number of errors attached to the listed results, so an error row without a result
    // is not counted.
    long long count(const std::string& table) const {
        const std::vector<ServerResult> rows = store().list_results({.with_errors = true});
        if (table == "results") {
            return static_cast<long long>(rows.size());
        }
        long long errors = 0;
        for (const ServerResult& r : rows) {
            errors += static_cast<long long>(r.errors.size());
        }
        return errors;
    }

    std::string database;
};

TEST_F(PgResultsServerTest, SchemaCreatedTwiceKeepsTheStoredRows) {
    const PgResultsServer s = store();
    s.ensure_schema();
    ASSERT_EQ(s.insert_batch(batch_of(1, 2)), 2u);
    s.ensure_schema();
    // A server whose tables predate the nullable columns gets them, rows kept.
    pg().exec(database, "ALTER TABLE results DROP COLUMN reference_text");
    // Puts the table back to a form without these columns, with two rows in it, so the next
    // ensure_schema has to add them to existing data.
    pg().exec(database, "ALTER TABLE results DROP COLUMN mode, DROP COLUMN voice, DROP COLUMN rules_version, "
                        "DROP COLUMN attempt, DROP COLUMN first_uid, DROP COLUMN shown_correction, "
                        "DROP COLUMN word_count");
    s.ensure_schema();
    EXPECT_EQ(uids_of(s.list_results()), (std::set<std::string>{uid_of(1), uid_of(2)}));
    EXPECT_EQ(count("result_errors"), 4);
    // Rows sent by an older version read as first tries of whole dictations, made with unknown settings.
    for (const ServerResult& r : s.list_results()) {
        EXPECT_EQ(r.row.mode, RESULT_MODE_DICTATION);
        EXPECT_EQ(r.row.attempt, 1);
        EXPECT_EQ(r.provenance, ResultProvenance{});
        EXPECT_EQ(r.row.word_count, std::nullopt) << "shown as its stored total";
    }
}

TEST_F(PgResultsServerTest, EveryFieldComesBackAsSentNewestFirst) {
    const PgResultsServer s = ready_store();
    ServerResult plain = result_of(1, "PC-SALLE-12");
    plain.errors.clear();
    ServerResult odd = result_of(2, "Poste « B »");
    // Holds values that break careless quoting or conversion: quotes, a backslash, a newline, an
    // emoji, SQL in a name, an empty class, the largest 32-bit integer, and a date without a
    // fraction that must come back as the same text.
    odd.row.student = "'); DROP TABLE results; --";
    odd.row.cls = "";
    odd.row.student_text = "Noël 🎄 \"guillemets\" \\ fin\nligne 2";
    odd.row.date = "2025-10-26T14:03:09+00:00";
    odd.row.score = 0;
    odd.row.total_words = 2147483647;
    odd.marking_scheme = "demi-fautes";
    odd.reference_text = "Noël.";
    odd.errors = {{0, "majuscule", "Noël", "noël", 0.5}, {1, "ajout", "", "et", 1.0}, {2, "usage", "x'y", "x\"y", 1}};
    // A second try at a dictation with gaps, with what it was corrected with.
    odd.row.mode = std::string(RESULT_MODE_GAPS);
    odd.row.attempt = 2;
    odd.provenance = {"fr-be", 3, uid_of(1), "{\"form\":1,\"pieces\":[]}"};
    odd.row.word_count = 1; // "Noël." is one word and a mark; the plain one has no count
    ASSERT_EQ(s.insert_batch({plain, odd}), 2u);

    const std::vector<ServerResult> rows = s.list_results({.with_errors = true});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0].row.id, rows[1].row.id);
    // The id is given by the server, so it alone is copied from the row before whole results are
    // compared.
    ServerResult expected_odd = odd;
    expected_odd.row.id = rows[0].row.id;
    ServerResult expected_plain = plain;
    expected_plain.row.id = rows[1].row.id;
    EXPECT_EQ(rows[0], expected_odd);
    EXPECT_EQ(rows[1], expected_plain);
    EXPECT_FALSE(rows[1].marking_scheme.has_value());
    EXPECT_FALSE(rows[1].reference_text.has_value());

    // Without errors asked for, the rows come alone.
    const std::vector<ServerResult> bare = s.list_results();
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_TRUE(bare[0].errors.empty());
    EXPECT_EQ(bare[0].row, expected_odd.row);
}

TEST_F(PgResultsServerTest, TextTheServerCannotHoldIsStoredRatherThanBlockingTheBatch) {
    const PgResultsServer s = ready_store();
    ServerResult r = result_of(1);
    // The length is needed because the literal holds a null byte: five letters, the null and six
    // bytes, as è takes two. The two bytes appended after it are not valid UTF-8.
    r.row.student_text = std::string("avant\0après", 12) + "\xff\xfe fin";
    ASSERT_EQ(s.insert_batch({r}), 1u);
    // The null byte is dropped and each invalid byte becomes U+FFFD, written here as EF BF BD.
    EXPECT_EQ(s.list_results().at(0).row.student_text, "avantaprès\xEF\xBF\xBD\xEF\xBF\xBD fin");
}

TEST_F(PgResultsServerTest, ABatchSentAgainStoresEachUidOnce) {
    const PgResultsServer s = ready_store();
    EXPECT_EQ(s.insert_batch(batch_of(1, 3)), 3u);
    EXPECT_EQ(s.insert_batch(batch_of(1, 3)), 0u);
    // Partly sent before: only the new one is stored; a uid twice in a batch counts once.
    std::vector<ServerResult> mixed = batch_of(2, 3);
    // The batch is now 2, 3, 4, 4: the first two are held and the second 4 adds nothing, hence one
    // stored.
    mixed.push_back(result_of(4));
    EXPECT_EQ(s.insert_batch(mixed), 1u);
    EXPECT_EQ(s.insert_batch({}), 0u);

    const std::vector<ServerResult> rows = s.list_results({.with_errors = true});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(uids_of(rows), uids_of(batch_of(1, 4)));
    for (const ServerResult& r : rows) {
        EXPECT_EQ(r.errors, result_of(1).errors) << r.uid;
    }
}

// The receipt tells what the server holds: a uid is compared in lower case, stored so, and one
// held with other content is a conflict, never counted as held.
TEST_F(PgResultsServerTest, TheReceiptSaysWhichUidsAreHeldAsSentAndWhichInConflict) {
    const PgResultsServer s = ready_store();
    ServerResult capitals = result_of(1);
    capitals.uid = "00000000-A000-4000-8000-000000000001";
    const std::string lower = "00000000-a000-4000-8000-000000000001";
    BatchReceipt receipt = s.store_batch({capitals, result_of(2)});
    EXPECT_EQ(receipt.newly_stored, 2u);
    // Held uids come in lower case and in the order sent; sorted, uid_of(2) would come first,
    // since 0 precedes a.
    EXPECT_EQ(receipt.held, (std::vector<std::string>{lower, uid_of(2)}));
    EXPECT_TRUE(receipt.conflicts.empty());
    EXPECT_EQ(uids_of(s.list_results()), (std::set<std::string>{lower, uid_of(2)}));

    ServerResult same_in_lower = capitals;
    same_in_lower.uid = lower;
    ServerResult changed = result_of(2);
    changed.row.student_text = "Un autre texte.";
    // One of each outcome: held under the other case, in conflict, and new. The held list covers
    // both the old and the new one, while newly_stored counts the new one only.
    receipt = s.store_batch({same_in_lower, changed, result_of(3)});
    EXPECT_EQ(receipt.newly_stored, 1u);
    EXPECT_EQ(receipt.held, (std::vector<std::string>{lower, uid_of(3)}));
    EXPECT_EQ(receipt.conflicts, (std::vector<std::string>{uid_of(2)}));
    const std::vector<ServerResult> rows = s.list_results({.with_errors = true});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(count("result_errors"), 6) << "the errors of each result once";
    for (const ServerResult& r : rows) {
        // result_of gives the same text whatever the number, so one comparison serves all three
        // rows and would catch the changed text of result 2.
        EXPECT_EQ(r.row.student_text, result_of(1).row.student_text) << "nothing replaced";
    }

    // A row in capitals stored by an older version is the same result as its uid in lower case.
    pg().exec(database, "UPDATE results SET uid = upper(uid) WHERE uid = '" + uid_of(3) + "'");
    receipt = s.store_batch({result_of(3)});
    EXPECT_EQ(receipt.newly_stored, 0u);
    EXPECT_EQ(receipt.held, (std::vector<std::string>{uid_of(3)}));
    EXPECT_EQ(s.list_results().size(), 3u);
}

TEST_F(PgResultsServerTest, ConcurrentSendersOfTheSameUidsStoreEachOnce) {
    const PgResultsServer s = ready_store();
    constexpr int SENDERS = 8;
    constexpr int RESULTS = 60;
    std::atomic<int> stored{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < SENDERS; ++t) {
        // t is copied because the loop changes it while threads run; the rest is taken by
        // reference and outlives them thanks to the joins below.
        senders.emplace_back([&, t] {
            // Each sender sends overlapping halves in its own order.
            std::vector<ServerResult> batch = batch_of(1, RESULTS);
            // Sender t starts 7t places further on, so sender 3 begins with result 22. The
            // different orders make transactions meet on the same uids in different sequences,
            // where waiting for each other can turn into a deadlock.
            std::rotate(batch.begin(), batch.begin() + (t * 7) % RESULTS, batch.end());
            try {
                for (int part = 0; part < 2; ++part) {
                    const std::vector<ServerResult> half(batch.begin() + part * RESULTS / 2,
                                                         batch.begin() + (part + 1) * RESULTS / 2);
                    stored += static_cast<int>(s.insert_batch(half));
                }
                // Both halves are held by now, so this whole batch should add nothing.
                stored += static_cast<int>(s.insert_batch(batch));
            } catch (const ResultsServerError& e) {
                // Caught inside the thread, because an exception that leaves a thread function
                // ends the program.
                ++failures;
                ADD_FAILURE() << e.what() << " / " << e.diagnostic();
            }
        });
    }
    for (std::thread& t : senders) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
    // Each sender offers 120 results, 960 in all, but the counts returned must add up to the 60
    // distinct uids.
    EXPECT_EQ(stored, RESULTS);
    EXPECT_EQ(count("results"), RESULTS);
    EXPECT_EQ(count("result_errors"), 2 * RESULTS);
}

struct FailureCase {
    const char* name;
    Kind kind;
    const char* message_start;
};

// The servers that never answer hold every connection until the test releases them, so a call
// that fails at all against them was ended by its own time-out.
void expect_failure(const std::function<void()>& call, const FailureCase& c, const std::vector<std::string>& secrets) {
    SCOPED_TRACE(c.name);
    try {
        call();
        ADD_FAILURE() << "no failure";
    } catch (const ResultsServerError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what() << " / " << e.diagnostic();
        EXPECT_TRUE(std::string(e.what()).starts_with(c.message_start)) << e.what();
        EXPECT_TRUE(e.diagnostic().starts_with("[SERVEUR RÉSULTATS] ")) << e.diagnostic();
        // Secrets must be absent from both the message and the diagnostic; callers with nothing to
        // hide pass an empty list.
        for (const std::string& secret : secrets) {
            EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
            EXPECT_EQ(e.diagnostic().find(secret), std::string::npos) << e.diagnostic();
        }
    }
}

TEST_F(PgResultsServerTest, UnusableServersFailInTimeWithAFrenchMessageAndNoPassword) {
    // Called for its tables, so that none of the failures below comes from missing ones.
    ready_store();
    const std::string wrong = "Mauvais-Secret-42";
    const std::string admin = test::PostgresServer::ADMIN_USER;
    test::TempDir dir;
    const fs::path wrong_pass_file = pg().write_pass_file(dir / "wrong.pgpass", admin, wrong);
    // Holds the right password, so what is refused is the permissions added on the next line and
    // not the login.
    const fs::path open_pass_file = pg().write_pass_file(dir / "open.pgpass", admin, pg().admin_password());
    fs::permissions(open_pass_file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const test::SilentTcpServer silent;
    const int closed_port = [] {
        const test::SilentTcpServer probe;
        return probe.port();
    }(); // nothing listens there any more
    const std::string silent_uri =
        "postgresql://" + admin + ":" + wrong + "@127.0.0.1:" + std::to_string(silent.port()) + "/" + database;
    const std::string closed_uri =
        "postgresql://" + admin + ":" + wrong + "@127.0.0.1:" + std::to_string(closed_port) + "/" + database;

    // A time-out of one second per row keeps the waiting short. The message expected from the
    // silent server quotes that value, so the two change together.
    struct Row {
        FailureCase expected;
        ResultsServerSettings settings;
    } rows[] = {
        {{"wrong password in the URI", Kind::Authentication, "Serveur de résultats : compte ou mot de passe refusé"},
         {pg().uri(database, admin, wrong), {}, 1s}},
        {{"wrong password in the pass file", Kind::Authentication, "Serveur de résultats : compte ou mot de passe"},
         {pg().uri(database, admin), wrong_pass_file, 1s}},
        {{"no password at all", Kind::Authentication, "Serveur de résultats : compte ou mot de passe"},
         {pg().uri(database, admin), {}, 1s}},
        {{"server that never answers", Kind::Unreachable,
          "Serveur injoignable : pas de réponse du serveur de résultats en 1 s"},
         {silent_uri, {}, 1s}},
        {{"nothing listening", Kind::Unreachable, "Serveur injoignable : la connexion"}, {closed_uri, {}, 1s}},
        {{"pass file others may read", Kind::Configuration, "Serveur de résultats : le fichier de mots de passe"},
         {pg().uri(database, admin), open_pass_file, 1s}},
        {{"pass file missing", Kind::Configuration, "Serveur de résultats : fichier de mots de passe introuvable"},
         {pg().uri(database, admin), dir / "missing.pgpass", 1s}},
        {{"malformed URI", Kind::Configuration, "Serveur de résultats : adresse invalide"},
         {"postgresql://" + admin + ":" + wrong + "@127.0.0.1:" + std::to_string(pg().port()) + "/x?nonsense=1",
          {},
          1s}},
        // The test server speaks no TLS: a URI that demands it must not fall back to plain text.
        {{"TLS demanded", Kind::Security, "Serveur de résultats : connexion sécurisée impossible"},
         {pg().uri(database, admin, wrong) + "?sslmode=verify-full&sslrootcert=" + (dir / "ca.crt").string(), {}, 1s}},
        {{"unknown database", Kind::Configuration, "Serveur de résultats : compte ou base"},
         {pg().uri("absente", admin, pg().admin_password()), {}, 1s}},
    };
    // Without a pass file of our own, libpq would read the user's; give it none.
    ::setenv("PGPASSFILE", (dir / "none.pgpass").c_str(), 1);
    for (const Row& row : rows) {
        // The client is built outside expect_failure, so construction must succeed even with the
        // malformed URI, and the failure has to come from the insert. Both the wrong and the right
        // password are searched for in each row.
        const PgResultsServer s(row.settings);
        expect_failure([&] { s.insert_batch(batch_of(1, 1)); }, row.expected, {wrong, pg().admin_password()});
    }
    ::unsetenv("PGPASSFILE");
}

TEST_F(PgResultsServerTest, AStatementLeftWithoutAnswerTimesOutAndCanBeSentAgain) {
    ready_store();
    // Another session holds the table, so the insert waits for an answer that does not come.
    const std::string conninfo = pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password());
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(conninfo.c_str()), &PQfinish);
    // PQconnectdb returns an object for a failed connection too, so the status has to be asked.
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK);
    // The transaction is left open, so the lock lasts until the session ends. ACCESS EXCLUSIVE
    // conflicts with every lock mode, the one an INSERT takes included.
    PQclear(PQexec(holder.get(), "BEGIN; LOCK TABLE results IN ACCESS EXCLUSIVE MODE"));

    expect_failure([&] { store(700ms).insert_batch(batch_of(1, 2)); },
                   {"held table", Kind::Unreachable, "Serveur injoignable : pas de réponse"}, {});
    // Ending the session rolls back its transaction and frees the table; otherwise the next insert
    // would wait too.
    holder.reset();
    // The abandoned insert may or may not have been committed meanwhile: sending again is safe.
    store().insert_batch(batch_of(1, 3));
    // Three whichever way the first insert ended, which is why the count returned by the second is
    // not checked.
    EXPECT_EQ(count("results"), 3);
    EXPECT_EQ(count("result_errors"), 6);
}

TEST_F(PgResultsServerTest, AServerKilledThenRestartedAcceptsAgain) {
    const PgResultsServer s = ready_store();
    ASSERT_EQ(s.insert_batch(batch_of(1, 2)), 2u);
    pg().kill_hard();
    expect_failure([&] { s.insert_batch(batch_of(3, 1)); }, {"killed", Kind::Unreachable, "Serveur injoignable : "},
                   {});
    pg().start();
    // Results 1 and 2 survived the kill and 3 was not stored by the failed call, so 3 and 4 are
    // new.
    EXPECT_EQ(s.insert_batch(batch_of(1, 4)), 2u);
    EXPECT_EQ(uids_of(s.list_results()), uids_of(batch_of(1, 4)));

    // A fast shutdown and a start keep everything too.
    pg().restart();
    EXPECT_EQ(s.insert_batch(batch_of(1, 5)), 1u);
    EXPECT_EQ(count("result_errors"), 10);
}

// The account the README tells schools to create: it may insert and read results, nothing else.
TEST_F(PgResultsServerTest, TheReadmeAccountMayInsertAndReadButNotChangeResults) {
    // Roles belong to the whole server and not to one database, so the database name in them keeps
    // them apart from those of other tests.
    const std::string owner = "owner_" + database;
    const std::string sender = "room_" + database;
    pg().create_role(owner, "owner-secret");
    pg().create_role(sender, "room-secret");
    // Default privileges apply only to tables and sequences the named owner creates afterwards, so
    // this has to run before as_owner.ensure_schema(). The sender gets SELECT and INSERT on the
    // tables, and USAGE on sequences so that inserts can draw ids.
    pg().exec(database, "ALTER DATABASE " + database + " OWNER TO " + owner + "; ALTER SCHEMA public OWNER TO " +
                            owner + "; REVOKE ALL ON DATABASE " + database +
                            " FROM PUBLIC; GRANT CONNECT ON DATABASE " + database + " TO " + sender +
                            "; GRANT USAGE ON SCHEMA public TO " + sender + "; ALTER DEFAULT PRIVILEGES FOR ROLE " +
                            owner + " IN SCHEMA public GRANT SELECT, INSERT ON TABLES TO " + sender +
                            "; ALTER DEFAULT PRIVILEGES FOR ROLE " + owner +
                            " IN SCHEMA public GRANT USAGE ON SEQUENCES TO " + sender);
    const PgResultsServer as_owner({pg().uri(database, owner, "owner-secret"), {}, RESULTS_SERVER_TIMEOUT});
    const PgResultsServer as_sender({pg().uri(database, sender, "room-secret"), {}, RESULTS_SERVER_TIMEOUT});

    // The schema is still empty and the sender has no right to create in it.
    expect_failure([&] { as_sender.ensure_schema(); },
                   {"tables missing", Kind::MissingTables, "Serveur de résultats : tables absentes, et ce compte"},
                   {"room-secret"});
    as_owner.ensure_schema();
    as_sender.ensure_schema(); // present: nothing to do, nothing refused
    EXPECT_EQ(as_sender.insert_batch(batch_of(1, 2)), 2u);
    EXPECT_EQ(as_sender.insert_batch(batch_of(1, 3)), 1u);
    EXPECT_EQ(as_sender.list_results({.with_errors = true}).size(), 3u);
    // Each statement must be refused on its own; the last one shows that the sender cannot create
    // tables either.
    for (const char* sql : {"DELETE FROM results", "UPDATE results SET score = 100", "DELETE FROM result_errors",
                            "DROP TABLE result_errors", "CREATE TABLE other (x int)"}) {
        EXPECT_THROW(pg().exec_as(sender, "room-secret", database, sql), std::runtime_error) << sql;
    }
    EXPECT_EQ(count("results"), 3);
}

} // namespace
} // namespace velora
