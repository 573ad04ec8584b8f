/*
 * Builds two summaries from the results database: one pupil's results over time, and a whole
 * selection grouped by dictation. Both read the result rows first and collect their ids, then
 * fetch the stored errors for those ids and count them by category. The sort order asked of the
 * query matters to the pupil's report, which takes its period and its name from the first and last
 * rows.
 */
#include "teacher/pupil_report.h"

#include "teacher/result_dates.h"
#include "text/search_key.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

namespace velora {

namespace {

// The stored errors of these results, by result id, in one pass.
std::map<long long, std::vector<ResultError>> errors_by_result(const DatabaseFile& database,
                                                               const std::vector<long long>& ids) {
    // Each id must appear once in `ids`: a repeated one would get its errors twice.
    std::map<long long, std::vector<ResultError>> out;
    if (ids.empty()) {
        return out;
    }
    SQLite::Database db = open_database(database);
    SQLite::Statement select(db, "SELECT ord, category, ref, typed, points FROM result_errors WHERE result_id = ? "
                                 "ORDER BY ord");
    for (const long long id : ids) {
        select.bind(1, static_cast<std::int64_t>(id));
        // Creates the entry even when the result has no stored error, so each id asked for is in
        // the map.
        auto& errors = out[id];
        while (select.executeStep()) {
            errors.push_back(ResultError{select.getColumn(0).getInt(), select.getColumn(1).getString(),
                                         select.getColumn(2).getString(), select.getColumn(3).getString(),
                                         select.getColumn(4).getDouble()});
        }
        // The one prepared statement serves all the ids; it has to be reset before the next id can
        // be bound.
        select.reset();
    }
    return out;
}

} // namespace

std::optional<PupilReport> build_pupil_report(const DatabaseFile& database, const std::string& name,
                                              const ResultFilter& filter) {
    ResultQuery query;
    query.filter = filter;
    // Replaces any pupil already in `filter`; its other criteria still apply.
    query.filter.pupil = name;
    query.filter.pupil_whole = true;
    // Oldest first: front() and back() below are the first and last results, and last_results()
    // takes its entries from the end.
    query.sort = ResultColumn::date;
    query.descending = false;
    const std::vector<ResultSummary> rows = query_result_summaries(database, query);
    // A name with an empty search key gives no report, even if the query returned rows. Past this
    // point there is at least one row.
    if (rows.empty() || search_key(name).empty()) {
        return std::nullopt;
    }
    std::vector<long long> ids;
    ids.reserve(rows.size());
    for (const ResultSummary& row : rows) {
        ids.push_back(row.id);
    }
    const auto errors = errors_by_result(database, ids);

    PupilReport report;
    // The name as the latest result spells it, which may differ from the one asked for.
    report.name = rows.back().student;
    for (const ResultSummary& row : rows) {
        PupilReport::Entry entry;
        entry.id = row.id;
        entry.seconds = stored_date_seconds(row.date);
        entry.date_text = shown_result_date(row.date);
        entry.cls = row.cls;
        entry.dictation = row.dictation;
        entry.score = row.score;
        entry.mistakes = row.mistakes;
        entry.total_words = row.total_words;
        if (const auto found = errors.find(row.id); found != errors.end()) {
            entry.categories = count_categories(found->second);
        }
        // Each result's counts go both into its own entry and into the report's total.
        add_category_counts(report.categories, entry.categories);
        // Classes are listed once, in the order the pupil first appears in them; an empty class is
        // left out.
        if (!row.cls.empty() &&
            std::find(report.classes.begin(), report.classes.end(), row.cls) == report.classes.end()) {
            report.classes.push_back(row.cls);
        }
        report.results.push_back(std::move(entry));
    }
    // A date that does not read has no local day, so the stored text stands in for it.
    const auto day_of = [](const PupilReport::Entry& e) {
        return e.seconds ? local_day_text(*e.seconds) : e.date_text;
    };
    report.first_day = day_of(report.results.front());
    report.last_day = day_of(report.results.back());
    return report;
}

std::vector<PupilReport::Entry> last_results(const PupilReport& report, std::size_t count) {
    // Of 10 results, a count of 3 starts at index 7. The comparison comes first because the sizes
    // are unsigned: 2 - 3 would wrap round to a huge number.
    const std::size_t start = report.results.size() > count ? report.results.size() - count : 0;
    return {report.results.begin() + static_cast<std::ptrdiff_t>(start), report.results.end()};
}

std::string no_results_for_pupil(const std::string& name) {
    return "Aucun résultat pour l’élève « " + name + " ».";
}

ClassSummary build_class_summary(const DatabaseFile& database, const ResultFilter& filter) {
    ResultQuery query;
    query.filter = filter;
    query.sort = ResultColumn::dictation;
    query.descending = false;
    ClassSummary summary;
    std::vector<long long> ids;
    std::map<std::string, std::size_t> place; // dictation → index in summary.dictations
    std::vector<double> sums;
    for_each_result_summary(database, query, [&](const ResultSummary& row) {
        ++summary.result_count;
        ids.push_back(row.id);
        // The index offered is the current size, so the third new dictation gets 2. `sums` grows
        // together with `summary.dictations`, and one index serves both.
        auto [it, fresh] = place.try_emplace(row.dictation, summary.dictations.size());
        if (fresh) {
            summary.dictations.push_back({row.dictation, 0, 0});
            sums.push_back(0);
        }
        // A result without a score counts in result_count but not in the average: scores of 80 and
        // 60 and one missing give 70 over 2 results.
        if (row.score) {
            sums[it->second] += static_cast<double>(*row.score);
            ++summary.dictations[it->second].results;
        }
    });
    for (std::size_t i = 0; i < summary.dictations.size(); ++i) {
        const int n = summary.dictations[i].results;
        // A dictation with no scored result shows an average of 0; its `results`, also 0, tells it
        // from a real average of 0.
        summary.dictations[i].average = n > 0 ? sums[i] / n : 0;
    }
    std::vector<CategoryCount> all;
    for (const auto& [id, errors] : errors_by_result(database, ids)) {
        add_category_counts(all, count_categories(errors));
    }
    // Keeps the first five in the order add_category_counts leaves them.
    if (all.size() > 5) {
        all.resize(5);
    }
    summary.top_categories = std::move(all);
    return summary;
}

} // namespace velora
