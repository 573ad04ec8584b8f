/*
 * Builds the `results` command and two of its subcommands: one creates the tables on the results
 * server, the other sends the results waiting on this PC. Parsing only stores a closure in the
 * registry's action; the work runs when that action is called after the parse, so --root and
 * --config are known by then. Both closures load the installation first, then print the failures
 * they catch on stderr and return an exit code. Without a subcommand, the listing attached by
 * add_results_listing runs instead.
 */
#include "cli/commands.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace velora::cli {

namespace {

// Creates the results server's tables, for the school's IT person once the server is set up.
// The owner of the database runs it (--server and --password-file name that account), since the
// account of the PCs may only insert and read.
void add_init_server_command(CLI::App& results, CommandRegistry& r) {
    CLI::App* cmd = results.add_subcommand(
        "init-server", "Crée les tables du serveur de résultats quand elles manquent (sans rien changer sinon)");
    // Shared, because CLI11 writes into these strings during the parse, after this function has
    // returned; the closures keep them alive.
    auto server = std::make_shared<std::string>();
    auto password_file = std::make_shared<std::string>();
    cmd->add_option("--server", *server, "Adresse postgresql:// à utiliser (par défaut : [results] server)")
        ->type_name("URI");
    cmd->add_option("--password-file", *password_file,
                    "Fichier de mots de passe libpq (par défaut : [results] password_file)")
        ->type_name("FILE");
    cmd->callback([&r, server, password_file] {
        r.action = [&r, server, password_file] {
            const Installation inst = load_installation(r.globals);
            // The configuration gives the starting values and each flag replaces only its own:
            // --password-file alone keeps the configured address.
            ResultsServerSettings settings = results_server_settings(inst.config.results);
            if (!server->empty()) {
                settings.uri = *server;
            }
            if (!password_file->empty()) {
                // Made absolute here, so the setting no longer depends on the current directory.
                settings.password_file = std::filesystem::absolute(path_from_utf8(*password_file));
            }
            // Tested after the flags, so --server is enough when the configuration names no
            // server.
            if (settings.uri.empty()) {
                std::cerr << "Erreur : aucun serveur de résultats configuré ; indiquez son adresse dans la table "
                             "[results] de velora.toml (clé « server ») ou avec --server.\n";
                return EXIT_FAILURE_CODE;
            }
            const PgResultsServer results_server(settings);
            // Only the server's own error is reported here, with its diagnostic line; any other
            // exception goes up to velora_cli_run.
            try {
                results_server.ensure_schema();
            } catch (const ResultsServerError& e) {
                std::cerr << "Erreur : " << e.what() << '\n' << e.diagnostic() << '\n';
                return EXIT_FAILURE_CODE;
            }
            std::cout << "Tables du serveur de résultats prêtes : " << results_server.display_uri() << '\n';
            return EXIT_OK;
        };
    });
}

// Sends this PC's waiting results to the server now; exit 0 once none waits, 1 while some do.
void add_sync_command(CLI::App& results, CommandRegistry& r) {
    CLI::App* cmd = results.add_subcommand("sync", "Envoie au serveur les résultats de ce poste qui attendent");
    cmd->callback([&r] {
        r.action = [&r] {
            const Installation inst = load_installation(r.globals);
            const DatabaseFile database(inst.paths.db_path);
            SyncOutcome outcome;
            try {
                // Comes before both branches, since counting and sending each read this file.
                open_results_database(database);
                if (inst.config.results.server.empty()) {
                    // With no server the counts still come from the file, so stdout has the same
                    // JSON keys and the exit code keeps its meaning.
                    outcome.pending = pending_result_count(database);
                    outcome.conflicts = conflicting_result_count(database);
                    std::cerr << "Aucun serveur de résultats configuré ([results] server dans velora.toml) : "
                                 "les résultats restent sur ce poste.\n";
                } else {
                    const ResultsConfig& config = inst.config.results;
                    outcome = sync_outbox(database, PgResultsServer(results_server_settings(config)), config.poste);
                }
            } catch (const std::exception& e) {
                std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
                return EXIT_FAILURE_CODE;
            }
            // No return here: the counts are printed even after a failed sending.
            if (outcome.failed) {
                std::cerr << "Erreur : " << outcome.message << '\n' << outcome.diagnostic << '\n';
            }
            // "sent" counts only the results the server holds with their content.
            std::cout << nlohmann::json{{"sent", outcome.sent},
                                        {"pending", outcome.pending},
                                        {"conflicts", outcome.conflicts}}
                             .dump()
                      << '\n';
            // This sentence goes to stderr, which leaves stdout with the JSON object alone for a
            // script to parse.
            std::cerr << outcome.sent << " résultat(s) envoyé(s), " << outcome.pending << " en attente.\n";
            if (outcome.conflicts > 0) {
                std::cerr << conflict_notice(outcome.conflicts)
                          << " : le serveur garde un autre résultat sous le même identifiant ; ils restent sur ce "
                             "poste.\n";
            }
            // `pending` alone decides the code: with 0 pending and 2 conflicts the command prints
            // the notice and still gives EXIT_OK.
            return outcome.pending == 0 ? EXIT_OK : EXIT_FAILURE_CODE;
        };
    });
}

} // namespace

// The results the teacher reads, and the computer room's shared server.
void add_results_command(CommandRegistry& r) {
    CLI::App* results = r.app.add_subcommand(
        "results", "Liste les résultats que l'espace professeur afficherait (serveur de la salle, ou ce poste)");
    // Zero is allowed, since a bare `results` is the listing.
    results->require_subcommand(0, 1);
    add_results_listing(*results, r);
    add_init_server_command(*results, r);
    add_sync_command(*results, r);
}

} // namespace velora::cli
