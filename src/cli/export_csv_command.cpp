#include "cli/commands.h"
#include "store/results_store.h"
#include "teacher/csv_export.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace velora::cli {

namespace {

// The teacher tab's "Exporter le détail des erreurs": one record per stored error, read from the
// database as the file is written.
int export_error_details(const Installation& inst, const std::filesystem::path& target) {
    std::size_t count = 0;
    try {
        count = export_error_details_csv(target, inst.paths.db_path);
    } catch (const CsvExportError& e) {
        std::cerr << "Erreur export : " << failure_text(e) << '\n';
        return EXIT_FAILURE_CODE;
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        return EXIT_FAILURE_CODE;
    }
    std::cout << nlohmann::json{{"file", path_to_utf8(target)}, {"errors", count}}.dump() << '\n';
    std::cerr << count << " erreur(s) exportée(s).\n";
    return EXIT_OK;
}

} // namespace

// The teacher tab's CSV exports, for a teacher who collects results by script: the same bytes,
// written the same way (a temporary file renamed over FILE at the end).
void add_export_csv_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand("export-csv", "Exporte tous les résultats dans un fichier CSV");
    auto file = std::make_shared<std::string>();
    auto errors = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "Fichier CSV à écrire (remplacé s'il existe)")->required();
    cmd->add_flag("--errors", *errors, "Exporte le détail des erreurs (une ligne par erreur) au lieu des résultats");
    cmd->callback([&r, file, errors] {
        r.action = [&r, file, errors] {
            const Installation inst = load_installation(r.globals);
            if (!std::filesystem::exists(inst.paths.db_path)) {
                std::cerr << "Erreur : aucune base de données « " << path_to_utf8(inst.paths.db_path) << " ».\n";
                return EXIT_FAILURE_CODE;
            }
            open_root_database(inst); // an older file is migrated, as the window does at start
            if (*errors) {
                return export_error_details(inst, std::filesystem::absolute(path_from_utf8(*file)));
            }
            const std::filesystem::path target = std::filesystem::absolute(path_from_utf8(*file));
            std::size_t count = 0;
            try {
                count = export_results_csv(target, inst.paths.db_path);
            } catch (const CsvExportError& e) {
                std::cerr << "Erreur export : " << failure_text(e) << '\n';
                return EXIT_FAILURE_CODE;
            } catch (const std::exception& e) {
                std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
                return EXIT_FAILURE_CODE;
            }
            std::cout << nlohmann::json{{"file", path_to_utf8(target)}, {"results", count}}.dump() << '\n';
            std::cerr << count << " résultat(s) exporté(s).\n";
            return EXIT_OK;
        };
    });
}

} // namespace velora::cli
