#pragma once

#include "store/result_query.h"
#include "store/results_store.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velora {

// The nine columns of the results table, in order: ID, Élève, Classe, Dictée (the stored name,
// whole), Date (local time), Score, Erreurs, Mode (dictée, trous, révision), Essai; each is also
// what a click on its heading sorts by.
inline constexpr std::size_t RESULT_COLUMN_COUNT = 9;
inline constexpr std::array<ResultColumn, RESULT_COLUMN_COUNT> RESULT_TABLE_COLUMNS = {
    ResultColumn::id,    ResultColumn::student,  ResultColumn::cls,  ResultColumn::dictation, ResultColumn::date,
    ResultColumn::score, ResultColumn::mistakes, ResultColumn::mode, ResultColumn::attempt,
};

// "71%", or nothing when the score is unknown.
std::string score_text(const std::optional<std::int64_t>& score);
// "2/7": mistakes over words, each empty when unknown.
std::string errors_text(const std::optional<std::int64_t>& mistakes, const std::optional<std::int64_t>& total_words);

// Which try a result was: "1", or "2 (72 → 90)" for a second try whose first is still stored.
std::string attempt_text(std::int64_t attempt, const std::optional<std::int64_t>& first_score,
                         const std::optional<std::int64_t>& score);
// "1er essai 72 % → 2e essai 90 %" for a second try whose first is known; "" otherwise.
std::string attempts_line(std::int64_t attempt, const std::optional<std::int64_t>& first_score,
                          const std::optional<std::int64_t>& score);

std::string result_table_cell(const ResultSummary& row, std::size_t column);
std::array<std::string, RESULT_COLUMN_COUNT> result_table_cells(const ResultSummary& row);

// The three lines that head a result's detail, each ending with a line break: "ID: 42 | Dictée:
// …", "Élève: Léa (CM1) | Score: 71% | Erreurs: 2/7", "Date: 2025-10-27 00:59" (local time).
// Erreurs counts the dictation's words as the pupil's correction did (shown_word_count).
std::string format_result_header(const ResultRow& row);

// The detail box's text for one result: the header, then the pupil's whole text between rules.
std::string format_result_detail(const ResultRow& row);

} // namespace velora
