// velora-cli review --pupil NAME: the "Ma révision" dictation the window would give this pupil,
// as JSON, without storing anything.
#include "cli/commands.h"
#include "correction/review_dictation.h"
#include "store/database.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

int run_review(const Installation& inst, const std::string& student) {
    open_root_database(inst);
    ReviewDictation review;
    try {
        review = build_review_dictation(reviewable_errors(DatabaseFile(inst.paths.db_path), student));
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        return EXIT_FAILURE_CODE;
    }
    nlohmann::ordered_json out;
    out["pupil"] = student;
    out["sentences"] = review.sentences;
    out["words"] = review.words;
    std::cout << out.dump() << '\n';
    if (review.empty()) {
        std::cerr << "Aucun mot à revoir pour « " << student << " ».\n";
    }
    return EXIT_OK;
}

} // namespace

void add_review_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "review", "Affiche la dictée « Ma révision » d’un élève, faite de ses erreurs passées (JSON ; rien n’est "
                  "enregistré)");
    auto student = std::make_shared<std::string>();
    cmd->add_option("--pupil", *student, "Prénom de l’élève (sans tenir compte des majuscules ni des accents)")
        ->type_name("NAME")
        ->required();
    cmd->callback([&r, student] {
        r.action = [&r, student] {
            return run_review(load_installation(r.globals), *student);
        };
    });
}

} // namespace velora::cli
