// velora-cli compare REF_FILE STU_FILE: the correction of a pupil's text against a dictation, as JSON.
#include "base/constants.h"
#include "base/paths.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/correction_json.h"
#include "correction/comparison.h"
#include "correction/correction_report.h"
#include "dictation/catalogue.h"
#include "text/text_file.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string_view>

namespace velora::cli {

namespace {

// The initial values are the defaults: the parser writes a field only when its option is given.
// All are text as typed, and run_compare() converts them to paths and to a marking scheme.
struct CompareOptions {
    std::string ref_file;
    std::string stu_file;
    std::string marking_scheme = std::string(marking_scheme_id(DEFAULT_MARKING_SCHEME));
    std::string lang = std::string(DEFAULT_LANG);
    std::string dictionary = path_to_utf8(default_french_dictionary_path());
};

// The data root's cache folder, where the dictionary's compiled readings are kept; none when the
// installation cannot be read (the comparison then loads the dictionary itself).
std::filesystem::path readings_cache_dir(const GlobalOptions& globals) {
    // load_installation() has already printed its message when it throws CommandFailed, so the
    // user sees it on stderr while the comparison goes on. Other exceptions pass through.
    try {
        return load_installation(globals).paths.cache_dir;
    } catch (const CommandFailed&) {
        return {};
    }
}

// Standard output is written only at the very end, so a reading error or a refusal leaves it
// empty, with the message on stderr and exit code 1.
int run_compare(const CompareOptions& options, const GlobalOptions& globals) {
    const std::string& ref_file = options.ref_file;
    const std::string& stu_file = options.stu_file;
    std::string reference;
    std::string student;
    try {
        // The reference as the student tab loads a dictation, the pupil's text as the correction
        // takes the typing.
        reference = read_dictation_file(path_from_utf8(ref_file));
        student = read_student_text_file(stu_file);
    } catch (const TextFileError& e) {
        std::cerr << "Erreur lecture : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    CorrectionOptions correction;
    // The default also stands in for an id that marking_scheme_from_id() does not know; the
    // parser's check lets only the two listed ids through from the command line.
    correction.marking_scheme = marking_scheme_from_id(options.marking_scheme).value_or(DEFAULT_MARKING_SCHEME);
    correction.lang_code = options.lang;
    correction.dictionary_path = path_from_utf8(options.dictionary);
    correction.cache_dir = readings_cache_dir(globals);
    const CorrectionReport report = correct_dictation(reference, student, correction);
    // A refused correction is reported before any of its figures are used.
    if (!report.refusal.empty()) {
        std::cerr << "Erreur : " << report.refusal << '\n';
        return EXIT_FAILURE_CODE;
    }
    const ComparisonResult& r = report.comparison;
    nlohmann::ordered_json ops = nlohmann::ordered_json::array();
    // Each operation becomes an array of five values, the tag's name and then the bounds i1, i2,
    // j1 and j2, so a reader of the JSON depends on their positions.
    for (const DiffOp& op : r.diff_ops) {
        ops.push_back({diff_tag_name(op.tag), op.i1, op.i2, op.j1, op.j2});
    }
    // An ordered_json keeps its keys in the order of insertion, so the output follows the
    // assignments below.
    nlohmann::ordered_json out;
    out["score"] = report.score;
    out["mistakes"] = r.mistakes;
    out["total_words"] = r.total_words;
    out["ref_words"] = r.ref_words;
    out["stu_words"] = r.stu_words;
    out["diff_ops"] = std::move(ops);
    out["errors"] = errors_json(report);
    out["points"] = points_json(report.points);
    out["bareme"] = marking_scheme_id(report.marking_scheme);
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

} // namespace

void add_compare_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "compare", "Corrige le texte d’un élève par rapport à une dictée (JSON sur la sortie standard)");
    // The parser keeps references to these fields and fills them after this function has returned;
    // the callback's copy of the shared_ptr keeps them alive until then.
    auto options = std::make_shared<CompareOptions>();
    cmd->add_option("REF_FILE", options->ref_file, "Fichier de la dictée (référence)")->required();
    cmd->add_option("STU_FILE", options->stu_file, "Fichier du texte de l’élève")->required();
    cmd->add_option("--bareme", options->marking_scheme, "Barème : standard (une erreur = 1 point) ou demi-fautes")
        ->check(CLI::IsMember({std::string(marking_scheme_id(MarkingScheme::standard)),
                               std::string(marking_scheme_id(MarkingScheme::demi_fautes))}));
    // The accepted codes come from LANGUAGES, so a language added there is accepted here without
    // another change.
    std::vector<std::string> codes;
    for (const Language& l : LANGUAGES) {
        codes.emplace_back(l.code);
    }
    cmd->add_option("--lang", options->lang, "Voix de lecture, pour reconnaître les homophones")
        ->check(CLI::IsMember(codes));
    cmd->add_option("--dictionary", options->dictionary, "Dictionnaire Hunspell français (.dic, avec son .aff)")
        ->type_name("FILE.dic");
    // The callback only stores the action, which runs after parsing. It refers to the registry's
    // action and globals themselves, not to `r`, so those two must outlive the parsing, and
    // globals the action as well.
    cmd->callback([&action = r.action, &globals = r.globals, options] {
        action = [options, &globals] {
            return run_compare(*options, globals);
        };
    });
}

} // namespace velora::cli
