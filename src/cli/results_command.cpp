#include "cli/commands.h"
#include "store/database.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/result_query.h"
#include "store/results_sender.h"
#include "teacher/result_dates.h"
#include "teacher/result_views.h"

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
            ResultsServerSettings settings = results_server_settings(inst.config.results);
            if (!server->empty()) {
                settings.uri = *server;
            }
            if (!password_file->empty()) {
                settings.password_file = std::filesystem::absolute(path_from_utf8(*password_file));
            }
            if (settings.uri.empty()) {
                std::cerr << "Erreur : aucun serveur de résultats configuré ; indiquez son adresse dans la table "
                             "[results] de velora.toml (clé « server ») ou avec --server.\n";
                return EXIT_FAILURE_CODE;
            }
            const PgResultsServer results_server(settings);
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
                init_db(database);
                if (inst.config.results.server.empty()) {
                    outcome.pending = pending_result_count(database);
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
            if (outcome.failed) {
                std::cerr << "Erreur : " << outcome.message << '\n' << outcome.diagnostic << '\n';
            }
            std::cout << nlohmann::json{{"sent", outcome.sent}, {"pending", outcome.pending}}.dump() << '\n';
            std::cerr << outcome.sent << " résultat(s) envoyé(s), " << outcome.pending << " en attente.\n";
            return outcome.pending == 0 ? EXIT_OK : EXIT_FAILURE_CODE;
        };
    });
}

// Which results the listing shows.
struct ListingOptions {
    std::string pupil;
    std::string cls;
    std::string dictation;
    std::string since;
    bool json = false;
    bool has_class = false;
    bool has_dictation = false;
};

nlohmann::json optional_json(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json optional_json(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// One result with every stored field, its errors included.
nlohmann::json result_json(const ResultDetail& d) {
    nlohmann::json errors = nlohmann::json::array();
    for (const ResultError& e : d.errors) {
        errors.push_back(
            {{"ord", e.ord}, {"category", e.category}, {"ref", e.ref}, {"typed", e.typed}, {"points", e.points}});
    }
    return {{"id", d.row.id},
            {"student", d.row.student},
            {"class", d.row.cls},
            {"dictation", d.row.dictation},
            {"date", d.row.date},
            {"score", optional_json(d.row.score)},
            {"total_words", optional_json(d.row.total_words)},
            {"mistakes", optional_json(d.row.mistakes)},
            {"student_text", d.row.student_text},
            {"bareme", optional_json(d.bareme)},
            {"reference_text", optional_json(d.reference_text)},
            {"uid", optional_json(d.uid)},
            {"poste", optional_json(d.poste)},
            {"errors", errors}};
}

int list_results(const Installation& inst, const ListingOptions& options) {
    ResultQuery query;
    query.sort = ResultColumn::date; // newest first
    query.descending = true;
    query.filter.pupil = options.pupil;
    if (options.has_class) {
        query.filter.cls = options.cls;
    }
    if (options.has_dictation) {
        query.filter.dictation = options.dictation;
    }
    if (!options.since.empty()) {
        query.filter.since_utc = local_day_start_utc(options.since);
        if (!query.filter.since_utc) {
            std::cerr << "Erreur : date invalide « " << options.since << " » (attendu AAAA-MM-JJ).\n";
            return EXIT_USAGE;
        }
    }
    const DatabaseFile database(inst.paths.db_path);
    try {
        init_db(database);
        nlohmann::json all = nlohmann::json::array();
        std::size_t count = 0;
        for_each_result_summary(database, query, [&](const ResultSummary& row) {
            ++count;
            if (!options.json) {
                const auto cells = result_table_cells(row);
                std::string line;
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    line += (i == 0 ? "" : " | ") + cells[i];
                }
                std::cout << line << '\n';
                return;
            }
            if (const auto detail = find_result(database, row.id)) {
                all.push_back(result_json(*detail));
            }
        });
        if (options.json) {
            std::cout << all.dump() << '\n';
        }
        std::cerr << count << " résultat(s).\n";
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        return EXIT_FAILURE_CODE;
    }
    return EXIT_OK;
}

} // namespace

// This PC's results, newest first, and the computer room's shared server.
void add_results_command(CommandRegistry& r) {
    CLI::App* results =
        r.app.add_subcommand("results", "Liste les résultats (les plus récents d'abord) ; serveur de la salle");
    auto options = std::make_shared<ListingOptions>();
    results->add_option("--pupil", options->pupil, "Élève (une partie du prénom suffit, sans souci des accents)")
        ->type_name("NAME");
    CLI::Option* cls = results->add_option("--class", options->cls, "Classe")->type_name("C");
    CLI::Option* dictation = results->add_option("--dictation", options->dictation, "Dictée")->type_name("D");
    results->add_option("--since", options->since, "À partir de ce jour (heure locale)")->type_name("AAAA-MM-JJ");
    results->add_flag("--json", options->json, "Tous les champs enregistrés, erreurs comprises, en JSON");
    results->require_subcommand(0, 1);
    add_init_server_command(*results, r);
    add_sync_command(*results, r);
    results->callback([&r, results, options, cls, dictation] {
        if (!results->get_subcommands().empty()) {
            return;
        }
        options->has_class = cls->count() > 0;
        options->has_dictation = dictation->count() > 0;
        r.action = [&r, options] {
            return list_results(load_installation(r.globals), *options);
        };
    });
}

} // namespace velora::cli
