// velora-cli review --pupil NAME [--class C]: the "Ma révision" dictation the window would give this pupil
// today, with the boxes of its words, as JSON, without storing anything.
#include "cli/commands.h"
#include "correction/review_schedule.h"
#include "store/database.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>

namespace velora::cli {

namespace {

nlohmann::ordered_json boxes_json(const std::vector<WordBox>& boxes) {
    // An explicit array, so that no boxes gives `[]`; a default-made JSON value would print
    // `null`.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const WordBox& box : boxes) {
        out.push_back({{"word", box.word}, {"box", box.box}, {"due", review_day_text(box.due)}});
    }
    return out;
}

// `cls` without a value means that no class was asked for. The plan is printed as JSON in each
// case where it could be made, even when it holds no sentence.
int run_review(const Installation& inst, const std::string& student, const std::optional<std::string>& cls) {
    // Comes before the plan, because opening migrates an older file, as in the listing of results.
    open_root_database(inst);
    ReviewPlan plan;
    try {
        plan = plan_review(DatabaseFile(inst.paths.db_path), student, review_today({}), cls);
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        return EXIT_FAILURE_CODE;
    }
    nlohmann::ordered_json out;
    out["pupil"] = student;
    out["sentences"] = plan.dictation.sentences;
    out["words"] = plan.dictation.words;
    // `reviewed` and `boxes` are separate lists of the plan, written in the same shape by
    // boxes_json.
    out["reviewed"] = boxes_json(plan.reviewed);
    out["boxes"] = boxes_json(plan.boxes);
    std::cout << out.dump() << '\n';
    // An empty plan is a normal answer: the explanation goes to stderr and the exit code stays
    // EXIT_OK. `next_due` separates a pupil whose words come back on a later day from one who has
    // no word to review.
    if (plan.dictation.empty()) {
        if (plan.next_due) {
            std::cerr << "Rien à revoir aujourd’hui pour « " << student << " » : prochains mots le "
                      << review_day_text(*plan.next_due) << ".\n";
        } else {
            std::cerr << "Aucun mot à revoir pour « " << student << " ».\n";
        }
    }
    return EXIT_OK;
}

} // namespace

void add_review_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "review", "Affiche la dictée « Ma révision » qu’un élève aurait aujourd’hui, faite de ses erreurs passées, et "
                  "les boîtes de ses mots (JSON ; rien n’est enregistré)");
    // Shared with the closures, because the parse fills it after this function has returned.
    auto student = std::make_shared<std::string>();
    cmd->add_option("--pupil", *student, "Prénom de l’élève (sans tenir compte des majuscules ni des accents)")
        ->type_name("NAME")
        ->required();
    auto cls = std::make_shared<std::string>();
    cmd->add_option("--class", *cls, "Seulement les résultats de cette classe")->type_name("CLASSE");
    cmd->callback([&r, student, cls] {
        r.action = [&r, student, cls] {
            // An option left out gives an empty string, which becomes no value here; otherwise the
            // plan would be asked for a class with an empty name.
            return run_review(load_installation(r.globals), *student,
                              cls->empty() ? std::nullopt : std::optional<std::string>(*cls));
        };
    });
}

} // namespace velora::cli
