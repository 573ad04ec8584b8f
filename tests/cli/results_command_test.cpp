#include "store/pg_results_server.h"
#include "support/postgres_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(test::run_cli({"--config", config.string(), "results"}).code, 2);
}

} // namespace
} // namespace velora
