#pragma once

#include "store/result_query.h"
#include "store/results_store.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velora {

// The seven columns of the results table, in order: ID, Élève, Classe, Dictée (the stored name,
// whole), Date (local time), Score, Erreurs; each is also what a click on its heading sorts by.
inline constexpr std::size_t RESULT_COLUMN_COUNT = 7;
inline constexpr std::array<ResultColumn, RESULT_COLUMN_COUNT> RESULT_TABLE_COLUMNS = {
    ResultColumn::id,   ResultColumn::student, ResultColumn::cls,      ResultColumn::dictation,
    ResultColumn::date, ResultColumn::score,   ResultColumn::mistakes,
};

// "71%", or nothing when the score is unknown.
std::string score_text(const std::optional<std::int64_t>& score);
// "2/7": mistakes over words, each empty when unknown.
std::string errors_text(const std::optional<std::int64_t>& mistakes, const std::optional<std::int64_t>& total_words);

std::string result_table_cell(const ResultSummary& row, std::size_t column);
std::array<std::string, RESULT_COLUMN_COUNT> result_table_cells(const ResultSummary& row);

// The three lines that head a result's detail, each ending with a line break: "ID: 42 | Dictée:
// …", "Élève: Léa (CM1) | Score: 71% | Erreurs: 2/7", "Date: 2025-10-27 00:59" (local time).
// With the dictation text the result was corrected against, Erreurs counts its words as the
// pupil's correction did (stored_word_count).
std::string format_result_header(const ResultRow& row, const std::optional<std::string>& reference_text = std::nullopt);

// The detail box's text for one result: the header, then the pupil's whole text between rules.
std::string format_result_detail(const ResultRow& row);

} // namespace velora
