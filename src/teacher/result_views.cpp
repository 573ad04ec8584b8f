/*
 * Formats stored results as text for the results table and the detail box. A table row is built
 * cell by cell from a column index, and the detail is the header followed by the pupil's text.
 * Both go through the same score, error and date helpers, so a result reads the same in either
 * place.
 */
#include "teacher/result_views.h"

#include "teacher/result_dates.h"

namespace velora {

std::string score_text(const std::optional<std::int64_t>& score) {
    return score ? std::to_string(*score) + "%" : std::string();
}

std::string errors_text(const std::optional<std::int64_t>& mistakes, const std::optional<std::int64_t>& total_words) {
    return count_text(mistakes) + "/" + count_text(total_words);
}

std::string attempt_text(std::int64_t attempt, const std::optional<std::int64_t>& first_score,
                         const std::optional<std::int64_t>& score) {
    std::string text = std::to_string(attempt);
    // Only the first score is required here; an unknown second one is left to count_text.
    // attempts_line is stricter and returns nothing unless both scores are known.
    if (attempt > 1 && first_score) {
        text += " (" + std::to_string(*first_score) + " → " + count_text(score) + ")";
    }
    return text;
}

std::string attempts_line(std::int64_t attempt, const std::optional<std::int64_t>& first_score,
                          const std::optional<std::int64_t>& score) {
    if (attempt < 2 || !first_score || !score) {
        return {};
    }
    return "1er essai " + std::to_string(*first_score) + " % → 2e essai " + std::to_string(*score) + " %";
}

std::string result_table_cell(const ResultSummary& row, std::size_t column) {
    // The case numbers follow the order of RESULT_TABLE_COLUMNS. Moving a column in one place only
    // would make a heading sort by something other than what its cells show. An index past the
    // last column gives an empty cell.
    switch (column) {
    case 0:
        return std::to_string(row.id);
    case 1:
        return row.student;
    case 2:
        return row.cls;
    case 3:
        return row.dictation;
    case 4:
        return shown_result_date(row.date);
    case 5:
        return score_text(row.score);
    case 6:
        return errors_text(row.mistakes, shown_word_count(row.word_count, row.total_words));
    case 7:
        return row.mode;
    case 8:
        return attempt_text(row.attempt, row.first_score, row.score);
    default:
        return {};
    }
}

std::array<std::string, RESULT_COLUMN_COUNT> result_table_cells(const ResultSummary& row) {
    std::array<std::string, RESULT_COLUMN_COUNT> cells;
    for (std::size_t i = 0; i < RESULT_COLUMN_COUNT; ++i) {
        cells[i] = result_table_cell(row, i);
    }
    return cells;
}

std::string format_result_header(const ResultRow& row) {
    std::string text;
    text += "ID: " + std::to_string(row.id) + " | Dictée: " + row.dictation + "\n";
    text += "Élève: " + row.student + " (" + row.cls + ") | Score: " + score_text(row.score) +
            " | Erreurs: " + errors_text(row.mistakes, shown_word_count(row.word_count, row.total_words)) + "\n";
    text += "Date: " + shown_result_date(row.date) + "\n";
    return text;
}

std::string format_result_detail(const ResultRow& row) {
    std::string text;
    // A size estimate that saves reallocations: the two rules take 157 bytes and the rest is for
    // the header and fixed wording. A longer header still works, the string just grows.
    text.reserve(row.student_text.size() + 320);
    text += format_result_header(row);
    text += std::string(80, '=') + "\n";
    text += "Texte de l'élève (Complet) :\n";
    text += row.student_text + "\n";
    text += "\n";
    text += std::string(77, '=') + "\n";
    return text;
}

} // namespace velora
