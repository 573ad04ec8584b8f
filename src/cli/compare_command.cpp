// velora-cli compare REF_FILE STU_FILE: the correction of a pupil's text against a dictation, as JSON.
#include "app/paths.h"
#include "cli/commands.h"
#include "correction/comparison.h"
#include "dictation/catalogue.h"
#include "text/text_file.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string_view>

namespace velora::cli {

namespace {

// A byte-order mark that an editor put at the start of the pupil's file; the pupil never typed it.
std::string without_byte_order_mark(std::string text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.starts_with(BOM)) {
        text.erase(0, BOM.size());
    }
    return text;
}

int run_compare(const std::string& ref_file, const std::string& stu_file) {
    std::string reference;
    std::string student;
    try {
        // The reference as the student tab loads a dictation, the pupil's text as the correction
        // takes the typing.
        reference = read_dictation_file(path_from_utf8(ref_file));
        student = prepare_student_text(without_byte_order_mark(read_utf8_text_file(path_from_utf8(stu_file))));
    } catch (const TextFileError& e) {
        std::cerr << "Erreur lecture : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    const ComparisonResult r = compare_for_correction(reference, student);
    nlohmann::ordered_json ops = nlohmann::ordered_json::array();
    for (const DiffOp& op : r.diff_ops) {
        ops.push_back({diff_tag_name(op.tag), op.i1, op.i2, op.j1, op.j2});
    }
    nlohmann::ordered_json out;
    out["score"] = r.score;
    out["mistakes"] = r.mistakes;
    out["total_words"] = r.total_words;
    out["ref_words"] = r.ref_words;
    out["stu_words"] = r.stu_words;
    out["diff_ops"] = std::move(ops);
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

} // namespace

void add_compare_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "compare", "Corrige le texte d’un élève par rapport à une dictée (JSON sur la sortie standard)");
    auto ref_file = std::make_shared<std::string>();
    auto stu_file = std::make_shared<std::string>();
    cmd->add_option("REF_FILE", *ref_file, "Fichier de la dictée (référence)")->required();
    cmd->add_option("STU_FILE", *stu_file, "Fichier du texte de l’élève")->required();
    cmd->callback([&action = r.action, ref_file, stu_file] {
        action = [ref_file, stu_file] {
            return run_compare(*ref_file, *stu_file);
        };
    });
}

} // namespace velora::cli
