#pragma once

#include "store/results_store.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velora {

// A stored dictation name less its last extension, as the table and the detail box show it:
// "Dictée 1.2" → "Dictée 1", "Leçon 3. Le loup" → "Leçon 3"; "Dictée 12" and ".cache" stay whole.
std::string shorten_dictation_name(std::string_view name);

// The seven cells of a results table row: ID, Élève, Classe, Dictée, Date (UTC day), Score, Erreurs.
inline constexpr std::size_t RESULT_COLUMN_COUNT = 7;
std::string result_table_cell(const ResultRow& row, std::size_t column);
std::array<std::string, RESULT_COLUMN_COUNT> result_table_cells(const ResultRow& row);

// The detail box's text for one result, each line ending with a line break.
std::string format_result_detail(const ResultRow& row);

} // namespace velora
