// velora-cli correct: a pupil's typed copy corrected and stored as the window's correction button
// does, for scripted tests and for schools that import work typed elsewhere.
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/correction_json.h"
#include "correction/result_recording.h"
#include "dictation/catalogue.h"
#include "store/database.h"
#include "store/reading_settings.h"
#include "store/results_sender.h"
#include "text/text_file.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

struct CorrectOptions {
    std::string cls;
    std::string dictation;
    std::string name;
    std::string text_file;
};

// The dictation's file name: the menu's name with ".txt", which may already be there.
std::string dictation_file(const std::string& dictation) {
    return dictation.ends_with(DICTATION_EXTENSION) ? dictation : dictation + std::string(DICTATION_EXTENSION);
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The dictation's text, found as the student tab's menus offer it: a class of the catalogue and
// one of its dictations (named as in the menu, ".txt" allowed), never a path of the caller's.
std::optional<std::string> catalogue_text(const Installation& inst, const CorrectOptions& options) {
    const std::string file = dictation_file(options.dictation);
    try {
        if (!listed(list_classes(inst.paths.dictees_dir), options.cls)) {
            std::cerr << "Erreur : pas de classe « " << options.cls << " » dans "
                      << path_to_utf8(inst.paths.dictees_dir) << ".\n";
            return std::nullopt;
        }
        if (!listed(list_dictations(inst.paths.dictees_dir / path_from_utf8(options.cls)), file)) {
            std::cerr << "Erreur : pas de dictée « " << dictation_shown_name(file) << " » dans la classe « "
                      << options.cls << " ».\n";
            return std::nullopt;
        }
    } catch (const CatalogueError& e) {
        std::cerr << "Erreur : " << e.what() << '\n';
        return std::nullopt;
    }
    const LoadedDictation loaded = read_dictation(inst.paths.dictees_dir, options.cls, file);
    if (!loaded.ok) {
        std::cerr << "Erreur lecture : " << loaded.error << '\n';
        return std::nullopt;
    }
    return loaded.text;
}

// Sends the outbox at once, as the window's sender does after a save; true when it went through.
bool send_now(const Installation& inst, const DatabaseFile& database, nlohmann::ordered_json& out) {
    const ResultsConfig& results = inst.config.results;
    if (results.server.empty()) {
        return false;
    }
    const SyncOutcome outcome = sync_outbox(database, PgResultsServer(results_server_settings(results)), results.poste);
    out["pending"] = outcome.pending;
    if (outcome.failed) {
        std::cerr << RESULT_KEPT_ON_THIS_PC << '\n' << outcome.message << '\n' << outcome.diagnostic << '\n';
        return false;
    }
    return true;
}

int run_correct(const Installation& inst, const CorrectOptions& options) {
    const std::string student = trim_white_space(options.name);
    const std::optional<std::string> reference = catalogue_text(inst, options);
    if (!reference) {
        return EXIT_FAILURE_CODE;
    }
    if (reference->empty() || student.empty()) {
        std::cerr << "Sélectionnez une dictée et saisissez le prénom.\n";
        return EXIT_FAILURE_CODE;
    }
    std::string student_text;
    try {
        student_text = read_student_text_file(options.text_file);
    } catch (const TextFileError& e) {
        std::cerr << "Erreur lecture : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    if (student_text.empty()) {
        std::cerr << "Veuillez entrer du texte avant de corriger.\n";
        return EXIT_FAILURE_CODE;
    }

    const DatabaseFile database(inst.paths.db_path);
    long long id = 0;
    CorrectionReport report;
    try {
        open_results_database(database);
        // The scheme and the voice the settings tab chose, as the window corrects with them.
        const CheckedReadingSettings checked = read_checked_reading_settings(database);
        if (!checked.resets.empty()) {
            std::cerr << setting_resets_text(checked.resets) << '\n';
        }
        const ReadingSettings& settings = checked.settings;
        CorrectionOptions correction;
        correction.marking_scheme = settings.marking_scheme;
        correction.lang_code = settings.lang_code;
        correction.cache_dir = inst.paths.cache_dir;
        report = correct_dictation(*reference, student_text, correction);
        if (!report.refusal.empty()) {
            std::cerr << "Erreur : " << report.refusal << '\n';
            return EXIT_FAILURE_CODE;
        }
        CorrectedCopy copy{student, options.cls,
                           strip_extension(dictation_file(options.dictation), DICTATION_EXTENSION), student_text,
                           *reference};
        copy.voice = settings.lang_code;
        id = save_correction(database, copy, report, inst.config.results.poste);
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        return EXIT_FAILURE_CODE;
    }

    nlohmann::ordered_json out;
    out["id"] = id;
    out["score"] = report.score;
    out["mistakes"] = report.comparison.mistakes;
    out["total_words"] = report.comparison.total_words;
    out["points"] = points_json(report.points);
    out["bareme"] = marking_scheme_id(report.marking_scheme);
    out["errors"] = errors_json(report);
    out["poste"] = inst.config.results.poste;
    const bool on_server = send_now(inst, database, out);
    // Where the result is now: on the room's server too, or on this PC only (waiting to be sent).
    out["stored"] = on_server ? "server" : "local";
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

} // namespace

void add_correct_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "correct", "Corrige le texte d’un élève et enregistre le résultat comme la fenêtre (JSON sur la sortie)");
    auto options = std::make_shared<CorrectOptions>();
    cmd->add_option("--class", options->cls, "Classe (dossier de VL_Dictées)")->required();
    cmd->add_option("--dictation", options->dictation, "Dictée, nommée comme dans le menu")->required();
    cmd->add_option("--name", options->name, "Prénom de l’élève")->required();
    cmd->add_option("--text", options->text_file, "Fichier du texte tapé par l’élève (UTF-8)")
        ->required()
        ->type_name("FILE");
    cmd->callback([&r, options] {
        r.action = [&r, options] {
            return run_correct(load_installation(r.globals), *options);
        };
    });
}

} // namespace velora::cli
