#pragma once

#include "store/result_query.h"
#include "teacher/result_detail.h"
#include "teacher/results_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// One pupil's results over time, as the progress view and the PDF report ("Bilan") show them.
struct StudentReport {
    struct Entry {
        long long id = 0;
        std::optional<std::int64_t> seconds; // UTC; nullopt for a stored date that does not read
        std::string date_text;               // local time, as the table shows it
        std::string cls;
        std::string dictation;
        std::optional<std::int64_t> score;
        std::optional<std::int64_t> mistakes;
        std::optional<std::int64_t> word_count; // the dictation's words (shown_word_count)
        std::vector<CategoryCount> categories;  // of its stored errors
        // The pupil's second try at the same text, when they made one: its score.
        std::optional<std::int64_t> second_score;
    };

    std::string name;                 // as stored with the newest result
    std::vector<std::string> classes; // each once, in the order first met
    std::string first_day, last_day;  // local days of the oldest and newest results
    // Oldest first, first tries only: a second try goes with its first (second_score), so the
    // progress and the kinds of errors are those of the pupil's own dictations.
    std::vector<Entry> results;
    std::vector<CategoryCount> categories; // every result's errors together, most first
};

// The report of the pupil named `name` (the whole name, case and accents aside), within `filter`
// when given (its own pupil part is replaced), read from `source`; nullopt when that pupil has no
// result. Throws what the source throws.
std::optional<StudentReport> build_student_report(const ResultsSource& source, const std::string& name,
                                                  const ResultFilter& filter = {});

// The last `count` results (or fewer), oldest first, for the error categories chart.
std::vector<StudentReport::Entry> last_results(const StudentReport& report, std::size_t count);

// "Aucun résultat pour l'élève « Léa »." and the like, shared by the window and the command line.
std::string no_results_for_student(const std::string& name);

// One class's averages, as the class view shows them.
struct ClassSummary {
    struct DictationAverage {
        std::string dictation;
        double average = 0; // mean score of its results that have one
        int results = 0;
    };
    std::vector<DictationAverage> dictations;  // in French order
    std::vector<CategoryCount> top_categories; // the five most frequent, most first
    int result_count = 0;
};

// The summary of the first tries `filter` selects (a class, usually). Throws what the source throws.
ClassSummary build_class_summary(const ResultsSource& source, const ResultFilter& filter);

} // namespace velora
