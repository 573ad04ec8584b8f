/*
 * Runs the correct and results sync commands as child processes and follows a pupil's result from
 * the typed copy to where it is stored. It is kept in the PC's own database, and goes on to a
 * PostgreSQL server when one is configured and accepts the login; otherwise it waits for a later
 * run. Each Pc has its own root and configuration, so several of them make up a room. The fixture
 * gives each test its own database on a shared server and reads the rows back from there. Outcomes
 * are checked in the JSON output, the local database and the server's rows.
 */
#include "correction/correction_report.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_store.h"
#include "store/settings_store.h"
#include "support/postgres_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A PC of the room: its root with one dictation, its configuration, a pupil's typed copy.
struct Pc {
    explicit Pc(const std::string& results_table = "") {
        test::write_file(root / "VL_Dictées" / "CM1" / "Le chat.txt", "Le chat dort sur le tapis.");
        // Starts with a UTF-8 byte-order mark and ends with a newline, neither of which may reach
        // the stored text. "dors" for "dort" is the one mistake.
        test::write_file(root / "copie.txt", "\xEF\xBB\xBFLe chat dors sur le tapis.\n");
        config = test::write_test_config(root.path(), results_table);
    }
    // Puts the root and configuration options before the command, so that every run of this Pc
    // works on its own files.
    std::vector<std::string> args(const std::vector<std::string>& command) const {
        std::vector<std::string> out{"--root", root.path().string(), "--config", config.string()};
        out.insert(out.end(), command.begin(), command.end());
        return out;
    }
    std::vector<std::string> correct_args(const std::string& name = "Léa") const {
        return args({"correct", "--class", "CM1", "--dictation", "Le chat", "--name", name, "--text",
                     (root / "copie.txt").string()});
    }
    test::TempDir root;
    // Lies inside root, so the path is good only as long as this Pc lives.
    fs::path config;
};

// The values go between the quotes as they are, so neither may contain a quote or a backslash.
std::string results_table(const std::string& uri, const std::string& poste) {
    return "[results]\nserver = \"" + uri + "\"\nposte = \"" + poste + "\"\n";
}

class CorrectCommandTest : public ::testing::Test {
protected:
    static test::PostgresServer& pg() { return test::shared_postgres_server(); }
    // The password is a parameter so that a test can configure a PC with a wrong one.
    std::string uri(const std::string& password) const {
        return pg().uri(database, test::PostgresServer::ADMIN_USER, password);
    }
    // Reads with the administrator's password whatever the PC's configuration holds, so it also
    // works while the PC itself is refused.
    std::vector<ServerResult> on_server() const {
        return PgResultsServer({uri(pg().admin_password()), {}, RESULTS_SERVER_TIMEOUT}).list_results();
    }
    // GoogleTest builds a new fixture object for each test, so each one gets a new database and
    // its row counts start from zero.
    std::string database = pg().create_database();
};

TEST_F(CorrectCommandTest, CorrectsAndStoresAsTheWindowDoesOnThisPcAlone) {
    const Pc pc("[results]\nposte = \"PC-12\"\n");
    // The spaces around the name are there to be trimmed: the stored row below must hold "Léa"
    // alone.
    const test::ProgramRun r = test::run_cli(pc.correct_args("  Léa "));
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json out = nlohmann::json::parse(r.out);
    // One mistake in 7 leaves 6 of 7, or 85.7 %, which rounds to 86. The sentence has six words,
    // so the count of 7 takes in the final full stop.
    EXPECT_EQ(out["score"], 86);
    EXPECT_EQ(out["mistakes"], 1);
    EXPECT_EQ(out["total_words"], 7);
    EXPECT_EQ(out["bareme"], "standard");
    ASSERT_EQ(out["errors"].size(), 1u);
    EXPECT_EQ(out["errors"][0]["category"], "accord");
    EXPECT_EQ(out["stored"], "local");
    EXPECT_EQ(out["poste"], "PC-12");

    const std::vector<ResultRow> rows = query_results(pc.root / "Velora_Q.db");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].student, "Léa");
    EXPECT_EQ(rows[0].cls, "CM1");
    EXPECT_EQ(rows[0].dictation, "Le chat");
    EXPECT_EQ(rows[0].score, 86);
    EXPECT_EQ(rows[0].student_text, "Le chat dors sur le tapis.") << "trimmed, without the byte-order mark";
    EXPECT_EQ(pending_result_count(pc.root / "Velora_Q.db"), 1u) << "waits for a server";

    // Without a server, sync has nowhere to send: the result waits, exit 1 with the count.
    const test::ProgramRun sync = test::run_cli(pc.args({"results", "sync"}));
    EXPECT_EQ(sync.code, 1);
    // The counts are printed even though the command exits with 1, so a script can read how many
    // results still wait.
    EXPECT_EQ(nlohmann::json::parse(sync.out), (nlohmann::json{{"sent", 0}, {"pending", 1}, {"conflicts", 0}}));
    EXPECT_NE(sync.err.find("Aucun serveur de résultats configuré"), std::string::npos) << sync.err;

    // The scheme the settings tab chose is the one used.
    set_setting(pc.root / "Velora_Q.db", "bareme", std::string("demi-fautes"));
    const test::ProgramRun again = test::run_cli(pc.correct_args("Tom"));
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["bareme"], "demi-fautes");
}

TEST_F(CorrectCommandTest, RefusesWhatTheWindowWouldNotOfferAndStoresNothing) {
    const Pc pc;
    // Only spaces, a tab and newlines: a file that is not empty still counts as nothing typed.
    test::write_file(pc.root / "vide.txt", " \n\t\n");
    // A real file outside the dictation folder. From VL_Dictées, "../secret" leads to it, and from
    // CM1 so does "../../secret/Le chat", so both refusals must come from the name given and not
    // from a missing file.
    test::write_file(pc.root / "secret" / "Le chat.txt", "ailleurs");
    std::string pasted; // a paste past the limit
    // Each piece is 27 bytes and the loop stops at the first length above the limit, so the text
    // is too long by 27 bytes at most.
    while (pasted.size() <= MAX_STUDENT_TEXT_BYTES) {
        pasted += "Le chat dors sur le tapis. ";
    }
    test::write_file(pc.root / "collé.txt", pasted);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"unknown class",
         pc.args({"correct", "--class", "CE2", "--dictation", "Le chat", "--name", "Léa", "--text",
                  (pc.root / "copie.txt").string()}),
         "pas de classe « CE2 »"},
        {"a path for a class",
         pc.args({"correct", "--class", "../secret", "--dictation", "Le chat", "--name", "Léa", "--text",
                  (pc.root / "copie.txt").string()}),
         "pas de classe « ../secret »"},
        {"a path for a dictation",
         pc.args({"correct", "--class", "CM1", "--dictation", "../../secret/Le chat", "--name", "Léa", "--text",
                  (pc.root / "copie.txt").string()}),
         "pas de dictée"},
        {"blank name",
         pc.args({"correct", "--class", "CM1", "--dictation", "Le chat", "--name", "  ", "--text",
                  (pc.root / "copie.txt").string()}),
         "Sélectionnez une dictée et saisissez le prénom."},
        {"nothing typed",
         pc.args({"correct", "--class", "CM1", "--dictation", "Le chat", "--name", "Léa", "--text",
                  (pc.root / "vide.txt").string()}),
         "Veuillez entrer du texte avant de corriger."},
        {"a text too long to correct",
         pc.args({"correct", "--class", "CM1", "--dictation", "Le chat", "--name", "Léa", "--text",
                  (pc.root / "collé.txt").string()}),
         "Texte trop long pour être corrigé (plus de 64 Kio, environ 10 000 mots) : raccourcis-le."},
        {"no such copy",
         pc.args({"correct", "--class", "CM1", "--dictation", "Le chat", "--name", "Léa", "--text",
                  (pc.root / "absent.txt").string()}),
         "Erreur lecture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ProgramRun r = test::run_cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Leaving out required options is a wrong call and gives 2, unlike the refusals above, where
    // the call is complete but its content is turned down.
    EXPECT_EQ(test::run_cli(pc.args({"correct", "--class", "CM1"})).code, 2) << "usage";
    // A refused command may or may not have created the database; what counts is that it holds no
    // rows. The first half also keeps the query from running on a file that does not exist.
    EXPECT_TRUE(!fs::exists(pc.root / "Velora_Q.db") || query_results(pc.root / "Velora_Q.db").empty());
}

TEST_F(CorrectCommandTest, WithAServerTheResultIsSentAtOnceAndSyncSendsWhatWaited) {
    // First stored while the password is wrong: it waits, and says so.
    const std::string wrong = "Mauvais-Secret-42";
    Pc pc(results_table(uri(wrong), "PC-03"));
    test::ProgramRun r = test::run_cli(pc.correct_args("Léa"));
    // The server turns the login down, yet the command succeeds, because the correction is made
    // and kept on this PC.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["stored"], "local");
    EXPECT_NE(r.err.find("Résultat enregistré sur ce poste ; il sera envoyé au serveur dès que possible."),
              std::string::npos)
        << r.err;
    test::ProgramRun sync = test::run_cli(pc.args({"results", "sync"}));
    EXPECT_EQ(sync.code, 1);
    EXPECT_EQ(nlohmann::json::parse(sync.out)["pending"], 1);
    // The password is part of the server address, so a message quoting that address would show it.
    // Both streams of both runs are searched.
    EXPECT_EQ((r.out + r.err + sync.out + sync.err).find(wrong), std::string::npos);

    // The password mended: the next correction goes at once, with the one that waited.
    pc.config = test::write_test_config(pc.root.path(), results_table(uri(pg().admin_password()), "PC-03"));
    r = test::run_cli(pc.correct_args("Tom"));
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["stored"], "server");
    // Nothing waits any more: this run sent Léa's earlier result along with Tom's.
    EXPECT_EQ(out["pending"], 0);
    sync = test::run_cli(pc.args({"results", "sync"}));
    EXPECT_EQ(sync.code, 0) << sync.err;
    // The correction already emptied the queue, so sync sends nothing, and with nothing left
    // waiting it exits with 0.
    EXPECT_EQ(nlohmann::json::parse(sync.out), (nlohmann::json{{"sent", 0}, {"pending", 0}, {"conflicts", 0}}));

    std::set<std::string> students;
    for (const ServerResult& s : on_server()) {
        students.insert(s.row.student);
        EXPECT_EQ(s.poste, "PC-03");
    }
    EXPECT_EQ(students, (std::set<std::string>{"Léa", "Tom"}));
}

// A room of 25 PCs correcting at the same moment, each with its own root, against one server.
TEST_F(CorrectCommandTest, TwentyFivePcsAtOnceStoreTwentyFiveResultsOnce) {
    constexpr int PCS = 25;
    std::vector<std::unique_ptr<Pc>> pcs;
    std::vector<std::unique_ptr<test::ChildProcess>> runs;
    // All roots and configurations are made before the first start, so that the processes begin
    // close together.
    for (int i = 0; i < PCS; ++i) {
        pcs.push_back(std::make_unique<Pc>(results_table(uri(pg().admin_password()), "PC-" + std::to_string(i))));
    }
    // All processes are started before the first is waited for; waiting inside this loop would run
    // them one after another.
    for (int i = 0; i < PCS; ++i) {
        runs.push_back(std::make_unique<test::ChildProcess>(test::cli_program(),
                                                            pcs[i]->correct_args("Élève " + std::to_string(i))));
    }
    for (int i = 0; i < PCS; ++i) {
        const std::optional<int> code = runs[i]->wait(60s);
        // An optional without a value is not equal to 0, so a run that gave no exit code fails
        // here as well.
        ASSERT_EQ(code, 0) << runs[i]->stderr_text();
        EXPECT_EQ(nlohmann::json::parse(runs[i]->stdout_text())["stored"], "server") << runs[i]->stderr_text();
    }
    const std::vector<ServerResult> rows = on_server();
    // The exact count catches a lost result as well as one stored twice.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(PCS));
    std::set<std::string> uids;
    std::set<std::string> postes;
    for (const ServerResult& s : rows) {
        uids.insert(s.uid);
        postes.insert(s.poste);
        // Ties each row to the PC it came from: "PC-7" gives "7" and so "Élève 7". Rows that mixed
        // two PCs would keep the right count but fail here.
        EXPECT_EQ(s.row.student, "Élève " + s.poste.substr(3));
    }
    // Each PC makes its identifier on its own root, so 25 different ones show that simultaneous
    // runs did not pick the same.
    EXPECT_EQ(uids.size(), static_cast<std::size_t>(PCS));
    EXPECT_EQ(postes.size(), static_cast<std::size_t>(PCS));
}

} // namespace
} // namespace velora
