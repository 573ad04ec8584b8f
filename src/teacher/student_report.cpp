/*
 * Builds the two summaries a teacher reads, one pupil's progress over time and one class's
 * averages per dictation. Each sends a sorted query to the source and accumulates while the
 * results stream past, then finishes what needs the whole set: pairing second tries, the first and
 * last days, the averages. Only first tries count in both, and the query's ascending order is
 * relied on throughout.
 */
#include "teacher/student_report.h"

#include "store/result_uid.h"
#include "teacher/result_dates.h"
#include "text/search_key.h"

#include <algorithm>
#include <map>

namespace velora {

std::optional<StudentReport> build_student_report(const ResultsSource& source, const std::string& name,
                                                  const ResultFilter& filter) {
    // A name that leaves no search key identifies nobody, so the source is not queried.
    if (search_key(name).empty()) {
        return std::nullopt;
    }
    ResultQuery query;
    query.filter = filter;
    query.filter.student = name;
    query.filter.student_whole = true;
    query.sort = ResultColumn::date;
    // Oldest first matters below: front() and back() give the first and last days, classes are
    // listed as met, and the last name assigned is the newest.
    query.descending = false;
    StudentReport report;
    // Holds indexes rather than pointers, because the results vector moves its entries as it
    // grows.
    std::map<std::string, std::size_t> entry_of_uid;                // first tries, in lower case
    std::vector<std::pair<std::string, std::int64_t>> second_tries; // first uid, score
    source.for_each_detail(query, [&](const ResultDetail& d) {
        if (d.row.attempt > 1) {
            // Second tries are set aside and paired after the loop, so pairing does not depend on
            // which row comes first. One without a first uid or a score is dropped.
            if (d.provenance.first_uid && d.row.score) {
                second_tries.emplace_back(lower_case_uid(*d.provenance.first_uid), *d.row.score);
            }
            return;
        }
        // Must come before the push_back below: the current size is the index this entry is about
        // to take.
        entry_of_uid.emplace(lower_case_uid(d.uid), report.results.size());
        StudentReport::Entry entry;
        entry.id = d.row.id;
        entry.seconds = stored_date_seconds(d.row.date);
        entry.date_text = shown_result_date(d.row.date);
        entry.cls = d.row.cls;
        entry.dictation = d.row.dictation;
        entry.score = d.row.score;
        entry.mistakes = d.row.mistakes;
        entry.word_count = shown_word_count(d.row.word_count, d.row.total_words);
        entry.categories = count_categories(d.errors);
        add_category_counts(report.categories, entry.categories);
        if (!d.row.cls.empty() &&
            std::find(report.classes.begin(), report.classes.end(), d.row.cls) == report.classes.end()) {
            report.classes.push_back(d.row.cls);
        }
        report.name = d.row.student; // the newest spelling wins
        report.results.push_back(std::move(entry));
    });
    if (report.results.empty()) {
        return std::nullopt;
    }
    for (const auto& [first_uid, score] : second_tries) {
        // A second try whose first is not among the selected results finds no entry and is left
        // out. If several point to the same first, the latest one's score stays.
        if (const auto found = entry_of_uid.find(first_uid); found != entry_of_uid.end()) {
            report.results[found->second].second_score = score;
        }
    }
    const auto day_of = [](const StudentReport::Entry& e) {
        // A date that could not be read falls back to its shown text, so the day is still filled
        // in.
        return e.seconds ? local_day_text(*e.seconds) : e.date_text;
    };
    report.first_day = day_of(report.results.front());
    report.last_day = day_of(report.results.back());
    return report;
}

std::vector<StudentReport::Entry> last_results(const StudentReport& report, std::size_t count) {
    // With 12 results and a count of 10 the start is 2. Testing the size first keeps the unsigned
    // subtraction from wrapping when there are only 3.
    const std::size_t start = report.results.size() > count ? report.results.size() - count : 0;
    return {report.results.begin() + static_cast<std::ptrdiff_t>(start), report.results.end()};
}

std::string no_results_for_student(const std::string& name) {
    return "Aucun résultat pour l’élève « " + name + " ».";
}

ClassSummary build_class_summary(const ResultsSource& source, const ResultFilter& filter) {
    ResultQuery query;
    query.filter = filter;
    query.sort = ResultColumn::dictation;
    query.descending = false;
    ClassSummary summary;
    std::map<std::string, std::size_t> place; // dictation → index in summary.dictations
    std::vector<double> sums;
    std::vector<CategoryCount> all;
    source.for_each_detail(query, [&](const ResultDetail& d) {
        if (d.row.attempt > 1) {
            return; // the class's level is that of the first tries
        }
        // Results without a score count here but not in the dictation's own number: scores 60, 80
        // and none give result_count 3, results 2 and an average of 70.
        ++summary.result_count;
        // `sums` and summary.dictations grow together, so one index serves both.
        auto [it, fresh] = place.try_emplace(d.row.dictation, summary.dictations.size());
        if (fresh) {
            summary.dictations.push_back({d.row.dictation, 0, 0});
            sums.push_back(0);
        }
        if (d.row.score) {
            sums[it->second] += static_cast<double>(*d.row.score);
            ++summary.dictations[it->second].results;
        }
        add_category_counts(all, count_categories(d.errors));
    });
    for (std::size_t i = 0; i < summary.dictations.size(); ++i) {
        // A dictation with no scored result shows average 0 with results 0; `results` tells it
        // from a real average of zero.
        const int n = summary.dictations[i].results;
        summary.dictations[i].average = n > 0 ? sums[i] / n : 0;
    }
    // The merge leaves the list sorted, so cutting the tail keeps the most frequent categories.
    if (all.size() > 5) {
        all.resize(5);
    }
    summary.top_categories = std::move(all);
    return summary;
}

} // namespace velora
