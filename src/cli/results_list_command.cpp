// velora-cli results: the results the teacher area would list, from the same source (the room's
// server when it answers, else this PC), newest first.
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/correction_json.h"
#include "cli/teacher_source_cli.h"
#include "store/database.h"
#include "teacher/result_dates.h"
#include "teacher/result_views.h"
#include "teacher/results_source.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

// Filled by CLI11 during the parse; an option that was not given stays empty, which run_list reads
// as no filter or passes on as it is.
struct ListOptions {
    std::string student;
    std::string cls;
    std::string dictation;
    std::string since; // AAAA-MM-JJ, local day
    std::string poste;
    bool json = false;
};

// A missing value becomes null instead of a missing key, so a reader finds the same keys in each
// result.
nlohmann::ordered_json optional_json(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_json(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// ordered_json keeps the order of insertion, so the order of these assignments is the order of the
// keys in the output.
nlohmann::ordered_json detail_json(const ResultDetail& d) {
    nlohmann::ordered_json out;
    out["id"] = d.row.id;
    out["student"] = d.row.student;
    out["class"] = d.row.cls;
    out["dictation"] = d.row.dictation;
    out["date"] = d.row.date;
    out["score"] = optional_json(d.row.score);
    out["total_words"] = optional_json(d.row.total_words);
    out["mistakes"] = optional_json(d.row.mistakes);
    // total_words keeps its meaning (the score's denominator); the words are what the views show.
    out["word_count"] = optional_json(shown_word_count(d.row.word_count, d.row.total_words));
    out["student_text"] = d.row.student_text;
    out["bareme"] = optional_json(d.marking_scheme);
    out["reference_text"] = optional_json(d.reference_text);
    out["poste"] = d.poste;
    // Unlike the optional values above, this key is left out when there is nothing to list: a
    // reader must test for it.
    if (!d.errors.empty()) {
        nlohmann::ordered_json errors = nlohmann::ordered_json::array();
        for (const ResultError& e : d.errors) {
            errors.push_back(
                {{"category", e.category}, {"ref", e.ref}, {"typed", e.typed}, {"points", points_json(e.points)}});
        }
        out["errors"] = std::move(errors);
    }
    return out;
}

// One line a result: id, local date and time, poste, pupil, class, dictation, score, errors.
std::string summary_line(const ResultSummary& s) {
    std::string line = std::to_string(s.id);
    // Each cell is preceded by a tab, so the id and the seven cells give eight columns; an empty
    // cell still takes its column.
    for (const std::string& cell :
         {shown_result_date(s.date), s.poste, s.student, s.cls, s.dictation, score_text(s.score),
          errors_text(s.mistakes, shown_word_count(s.word_count, s.total_words))}) {
        line += '\t';
        line += cell;
    }
    return line;
}

// Options are checked first, then the source is opened, then results are written as they are read;
// the total goes to stderr so that stdout holds results only.
int run_list(const Installation& inst, const ListOptions& options) {
    ResultQuery query;
    if (!options.cls.empty()) {
        query.filter.cls = options.cls;
    }
    if (!options.dictation.empty()) {
        query.filter.dictation = options.dictation;
    }
    if (!options.poste.empty()) {
        query.filter.poste = options.poste;
    }
    query.filter.student = options.student;
    if (!options.since.empty()) {
        // The filter compares in UTC, so the local day is turned into the UTC time at which it
        // starts. No value means the text was not a readable date, and the command stops before
        // opening anything.
        query.filter.since_utc = local_day_start_utc(options.since);
        if (!query.filter.since_utc) {
            std::cerr << "Erreur : date « " << options.since << " » illisible (attendu : AAAA-MM-JJ).\n";
            return EXIT_USAGE;
        }
    }
    const DatabaseFile database(inst.paths.db_path);
    const TeacherSource opened = open_teacher_source_for(inst, database);
    // Which source answers is known only once it is opened. On this PC, a file that does not exist
    // yet means zero results and not a failure; returning here also keeps open_root_database from
    // being reached. JSON readers still get a valid empty array.
    if (!opened.source->is_server() && !std::filesystem::exists(inst.paths.db_path)) {
        std::cout << (options.json ? "[]\n" : "");
        std::cerr << "0 résultat (ce poste).\n";
        return EXIT_OK;
    }
    // When the server answers, this PC's file is not opened here.
    if (!opened.source->is_server()) {
        open_root_database(inst); // an older file is migrated, as the window does at start
    }
    // Serves both as the total and as the test for the separator.
    std::size_t count = 0;
    try {
        if (options.json) {
            // One array, written a result at a time: memory stays the same whatever the count.
            std::cout << '[';
            opened.source->for_each_detail(query, [&](const ResultDetail& d) {
                // The comma goes before each result except the first: three results give
                // `[a,b,c]`, with `count` at 0, 1 and 2 when tested. The `replace` handler matters
                // because dump() otherwise throws on text that is not valid UTF-8, and one bad
                // name would end the whole listing.
                std::cout << (count++ == 0 ? "" : ",")
                          << detail_json(d).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            });
            std::cout << "]\n";
        } else {
            opened.source->for_each_summary(query, [&](const ResultSummary& s) {
                std::cout << summary_line(s) << '\n';
                ++count;
            });
        }
    } catch (const std::exception& e) {
        // Results may already be on stdout at this point, so a caller must rely on the exit code
        // to know that the listing is complete.
        return report_results_failure(inst, e);
    }
    std::cerr << count << " résultat(s) (" << (opened.source->is_server() ? "serveur de la salle" : "ce poste")
              << ").\n";
    return EXIT_OK;
}

} // namespace

void add_results_listing(CLI::App& results, CommandRegistry& r) {
    // Held by the callback and then by the action, since both run after this function has
    // returned.
    auto options = std::make_shared<ListOptions>();
    results.add_option("--pupil", options->student, "Élève (une partie du prénom, sans tenir compte des accents)")
        ->type_name("NAME");
    results.add_option("--class", options->cls, "Classe")->type_name("C");
    results.add_option("--dictation", options->dictation, "Dictée, nommée comme dans le menu")->type_name("D");
    results.add_option("--since", options->since, "À partir de ce jour (heure locale)")->type_name("AAAA-MM-JJ");
    results.add_option("--poste", options->poste, "Poste (serveur de la salle)")->type_name("POSTE");
    results.add_flag("--json", options->json, "Tout en JSON, textes et erreurs compris");
    results.callback([&r, &results, options] {
        // CLI11 also runs the parent's callback when a subcommand was given, after the
        // subcommand's own; without this return the listing would replace the action just stored.
        if (!results.get_subcommands().empty()) {
            return; // init-server or sync
        }
        r.action = [&r, options] {
            return run_list(load_installation(r.globals), *options);
        };
    });
}

} // namespace velora::cli
