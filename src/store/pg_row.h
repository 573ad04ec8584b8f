#pragma once

#include "store/libpq.h"
#include "store/pg_results_server.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velora {

// Reading one field of a PostgreSQL answer (text format). A number that does not parse reads as 0.
std::string text_at(const PGresult* result, int row, int column);
// nullopt for SQL NULL.
std::optional<std::string> optional_at(const PGresult* result, int row, int column);
long long integer_at(const PGresult* result, int row, int column);
// nullopt for SQL NULL.
std::optional<std::int64_t> optional_integer_at(const PGresult* result, int row, int column);
double real_at(const PGresult* result, int row, int column);

// A whole result from a row whose columns are, in order: id, uid, poste, student, class, dictation,
// date, score, total_words, mistakes, student_text, bareme, reference_text, mode, voice,
// rules_version, attempt, first_uid, shown_correction, word_count; the first try's score in `first_score_column`
// when it is not -1.
ServerResult server_result_at(const PGresult* result, int row, int first_score_column = -1);

} // namespace velora
