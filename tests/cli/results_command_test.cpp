#include "store/database.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace velora {
namespace {

namespace fs = std::filesystem;

class ResultsInitServerTest : public ::testing::Test {
protected:
    static test::PostgresServer& pg() { return test::shared_postgres_server(); }

    test::ProgramRun init_server(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{"--root",  root.path().string(), "--config", config.string(),
                                      "results", "init-server"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli(args);
    }
    fs::path configure(const std::string& results_table) {
        return config = test::write_test_config(conf.path(), results_table);
    }

    test::TempDir root;
    test::TempDir conf;
    fs::path config = test::write_test_config(conf.path());
    std::string database = pg().create_database();
};

TEST_F(ResultsInitServerTest, CreatesTheTablesOnceAndAgainChangesNothing) {
    // The pass file is named relative to the configuration file, as in a school's installation.
    pg().write_pass_file(conf / "velora.pgpass", test::PostgresServer::ADMIN_USER, pg().admin_password());
    configure("[results]\nserver = \"" + pg().uri(database) + "\"\npassword_file = \"velora.pgpass\"\n");
    for (int run = 0; run < 2; ++run) {
        const test::ProgramRun r = init_server();
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "Tables du serveur de résultats prêtes : " + pg().uri(database) + "\n");
    }
    const PgResultsServer server({pg().uri(database), conf / "velora.pgpass", RESULTS_SERVER_TIMEOUT});
    ServerResult result;
    result.uid = "8b0e7c1a-3f5d-4d7e-9a61-2c4b5e6f7a80";
    result.poste = "PC-01";
    EXPECT_EQ(server.insert_batch({result}), 1u);
}

TEST_F(ResultsInitServerTest, FailuresExitOneWithAFrenchMessageAndNoPassword) {
    const std::string wrong = "Pas-Le-Bon-Secret";
    configure("[results]\nserver = \"" + pg().uri(database, test::PostgresServer::ADMIN_USER, wrong) + "\"\n");
    test::ProgramRun r = init_server();
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.starts_with("Erreur : Serveur de résultats : compte ou mot de passe refusé.")) << r.err;
    EXPECT_NE(r.err.find("[SERVEUR RÉSULTATS] postgresql://velora_admin:***@127.0.0.1"), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find(wrong), std::string::npos);

    // --server and --password-file name another account than the PCs'.
    const fs::path pass_file =
        pg().write_pass_file(root / "owner.pgpass", test::PostgresServer::ADMIN_USER, pg().admin_password());
    r = init_server({"--server", pg().uri(database), "--password-file", pass_file.string()});
    EXPECT_EQ(r.code, 0) << r.err;

    configure("");
    r = init_server();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("aucun serveur de résultats configuré"), std::string::npos) << r.err;
    EXPECT_EQ(test::run_cli({"--config", config.string(), "results", "nonsense"}).code, 2);
}

// velora-cli results lists what the teacher area would: the server's rows when it answers.
class ResultsListingTest : public ResultsInitServerTest {
protected:
    test::ProgramRun list(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{"--root", root.path().string(), "--config", config.string(), "results"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_cli(args);
    }
    void seed(const std::filesystem::path& db, const std::string& poste) const {
        init_db(db);
        using namespace std::chrono;
        const auto at = [](int day) {
            return [day] {
                return system_clock::time_point(sys_days{year{2025} / 10 / day} + hours{8});
            };
        };
        save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "texte ; \"Léa\"", at(5),
                    ResultMarking{"standard", {{0, "accent", "été", "ete", 1.0}, {1, "omission", "le", "", 1.0}}},
                    poste);
        save_result(db, "Émile", "CE2", "Automne", 100, 8, 0, "texte d'Émile", at(20), {}, poste);
    }
    std::vector<std::string> lines(const std::string& out) const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }
};

TEST_F(ResultsListingTest, ThisPcsResultsNewestFirstFilteredAsAsked) {
    configure("[results]\nposte = \"PC-07\"\n");
    EXPECT_EQ(list().out, "") << "no database yet: nothing";
    seed(root / "Velora_Q.db", "PC-07");
    test::ProgramRun r = list();
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> all = lines(r.out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].starts_with("2\t20/10/2025 ")) << all[0];
    EXPECT_NE(all[0].find("\tPC-07\tÉmile\tCE2\tAutomne\t100%\t0/8"), std::string::npos) << all[0];
    EXPECT_NE(r.err.find("2 résultat(s) (ce poste)"), std::string::npos) << r.err;

    EXPECT_EQ(lines(list({"--pupil", "EMILE"}).out).size(), 1u);
    EXPECT_EQ(lines(list({"--class", "CM1"}).out).size(), 1u);
    EXPECT_EQ(lines(list({"--dictation", "Le loup", "--since", "2025-10-10"}).out).size(), 0u);
    EXPECT_EQ(list({"--since", "hier"}).code, 2);

    r = list({"--json", "--class", "CM1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["student"], "Léa");
    EXPECT_EQ(rows[0]["student_text"], "texte ; \"Léa\"");
    EXPECT_EQ(rows[0]["bareme"], "standard");
    EXPECT_EQ(rows[0]["poste"], "PC-07");
    ASSERT_EQ(rows[0]["errors"].size(), 2u);
    EXPECT_EQ(rows[0]["errors"][1],
              (nlohmann::json{{"category", "omission"}, {"ref", "le"}, {"typed", ""}, {"points", 1}}));
}

TEST_F(ResultsListingTest, WithAServerEveryPcsResultsAndThisPcsWhenItCannotBeReached) {
    test::TempDir other;
    seed(other / "Velora_Q.db", "PC-02");
    seed(root / "Velora_Q.db", "PC-01");
    const std::string uri = pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password());
    for (const fs::path& db : {other / "Velora_Q.db", root / "Velora_Q.db"}) {
        ASSERT_FALSE(sync_outbox(db, PgResultsServer({uri, {}, RESULTS_SERVER_TIMEOUT}), "X").failed);
    }
    configure("[results]\nserver = \"" + uri + "\"\nposte = \"PC-01\"\n");
    test::ProgramRun r = list();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 4u);
    EXPECT_NE(r.err.find("4 résultat(s) (serveur de la salle)"), std::string::npos) << r.err;
    EXPECT_EQ(lines(list({"--poste", "PC-02"}).out).size(), 2u);
    r = list({"--json", "--pupil", "lea"});
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["poste"], "PC-01");
    EXPECT_EQ(rows[1]["poste"], "PC-02");
    EXPECT_EQ(rows[1]["errors"].size(), 2u);

    configure("[results]\nserver = \"" + pg().uri(database, test::PostgresServer::ADMIN_USER, "Faux-Secret-9") +
              "\"\nposte = \"PC-01\"\n");
    r = list();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 2u);
    EXPECT_TRUE(r.err.starts_with("Serveur injoignable : résultats de ce poste seulement.\n")) << r.err;
    EXPECT_EQ(r.err.find("Faux-Secret-9"), std::string::npos);
}

// A PC whose result the server holds with other content (its database copied from another PC):
// `results sync` does not count it as sent, says so, and it waits on this PC.
TEST_F(ResultsListingTest, SyncCountsAsSentOnlyWhatTheServerHoldsAndReportsConflicts) {
    const fs::path db = root / "Velora_Q.db";
    seed(db, "PC-01");
    const std::string uri = pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password());
    const PgResultsServer server({uri, {}, RESULTS_SERVER_TIMEOUT});
    server.ensure_schema();
    ServerResult other;
    {
        SQLite::Database d(db.string());
        other.uid = d.execAndGet("SELECT uid FROM results WHERE id = 1").getString();
    }
    other.poste = "PC-02";
    other.row.student = "Zoé";
    ASSERT_EQ(server.insert_batch({other}), 1u);
    configure("[results]\nserver = \"" + uri + "\"\nposte = \"PC-01\"\n");
    const std::vector<std::string> sync{"--root", root.path().string(), "--config", config.string(), "results", "sync"};
    for (int run = 0; run < 2; ++run) {
        const test::ProgramRun r = test::run_cli(sync);
        EXPECT_EQ(r.code, 1) << "a result still waits";
        EXPECT_EQ(nlohmann::json::parse(r.out),
                  (nlohmann::json{{"sent", run == 0 ? 1 : 0}, {"pending", 1}, {"conflicts", 1}}))
            << r.out;
        EXPECT_NE(r.err.find("1 résultat en conflit avec le serveur"), std::string::npos) << r.err;
    }
    EXPECT_EQ(server.list_results().size(), 2u);
}

// Every command opens the database as the window does: a file of an older version (no
// total_words, no uid) is brought up to date, and an empty file is a new database.
TEST_F(ResultsListingTest, OlderAndEmptyDatabasesAreOpenedAsTheWindowOpensThem) {
    const fs::path db = root / "Velora_Q.db";
    const fs::path out = root / "résultats.csv";
    const std::vector<std::string> base{"--root", root.path().string(), "--config", config.string()};
    const auto run = [&](std::vector<std::string> command) {
        command.insert(command.begin(), base.begin(), base.end());
        return test::run_cli(command);
    };
    {
        SQLite::Database old(db.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student TEXT, class TEXT, "
                 "dictation TEXT, date TEXT, score INTEGER, mistakes INTEGER, student_text TEXT)");
        old.exec("INSERT INTO results (student, class, dictation, date, score, mistakes, student_text) VALUES "
                 "('Léa', 'CM1', 'Dictée 1', '2024-05-02T08:00:00+00:00', 80, 2, 'Le chat dort.')");
    }
    test::ProgramRun r = run({"results"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find("Léa"), std::string::npos) << r.out;
    r = run({"results", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).at(0)["student"], "Léa");
    fs::remove(db);
    {
        SQLite::Database old(db.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student TEXT, class TEXT, "
                 "dictation TEXT, date TEXT, score INTEGER, mistakes INTEGER, student_text TEXT)");
        old.exec("INSERT INTO results (student, class, dictation, date, score, mistakes, student_text) VALUES "
                 "('Hugo', 'CE2', 'Le loup', '2024-05-03T09:30:00+00:00', 100, 0, 'Il pleut.')");
    }
    r = run({"export-csv", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["results"], 1);
    EXPECT_NE(test::read_file(out).find("Hugo"), std::string::npos);
    r = run({"export-csv", "--errors", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"results"}, std::vector<std::string>{"results", "--json"},
          std::vector<std::string>{"export-csv", out.string()},
          std::vector<std::string>{"export-csv", "--errors", out.string()}}) {
        SCOPED_TRACE(command.back());
        test::write_file(db, "");
        r = run(command);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("no such"), std::string::npos) << r.err;
        SQLite::Database d(db.string());
        EXPECT_TRUE(d.tableExists("results")) << "initialised, as the window does";
    }
}

} // namespace
} // namespace velora
