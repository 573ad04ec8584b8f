/*
 * Turns the text fields of a PostgreSQL answer into C++ values, and a whole row into a
 * ServerResult. The nullable readers test for SQL NULL, then hand over to the plain ones, which
 * would give an empty string or 0 for a NULL. A row is read by column position, so a query's
 * select list and server_result_at must change together.
 */
#include "store/pg_row.h"

#include <charconv>

namespace velora {

std::string text_at(const PGresult* result, int row, int column) {
    return std::string(libpq().PQgetvalue(result, row, column),
                       static_cast<std::size_t>(libpq().PQgetlength(result, row, column)));
}

std::optional<std::string> optional_at(const PGresult* result, int row, int column) {
    if (libpq().PQgetisnull(result, row, column) != 0) {
        return std::nullopt;
    }
    return text_at(result, row, column);
}

// Reads the leading digits only: "12abc" gives 12, while an empty field or a number too large for
// long long leaves the initial 0.
long long integer_at(const PGresult* result, int row, int column) {
    const char* text = libpq().PQgetvalue(result, row, column);
    long long value = 0;
    std::from_chars(text, text + libpq().PQgetlength(result, row, column), value);
    return value;
}

std::optional<std::int64_t> optional_integer_at(const PGresult* result, int row, int column) {
    if (libpq().PQgetisnull(result, row, column) != 0) {
        return std::nullopt;
    }
    return integer_at(result, row, column);
}

// from_chars ignores the locale, so "12.5" reads as 12.5 even where the decimal sign is a comma.
double real_at(const PGresult* result, int row, int column) {
    const char* text = libpq().PQgetvalue(result, row, column);
    double value = 0;
    std::from_chars(text, text + libpq().PQgetlength(result, row, column), value);
    return value;
}

ServerResult server_result_at(const PGresult* r, int i, int first_score_column) {
    ServerResult s;
    s.row.id = integer_at(r, i, 0);
    s.uid = text_at(r, i, 1);
    s.poste = text_at(r, i, 2);
    s.row.student = text_at(r, i, 3);
    s.row.cls = text_at(r, i, 4);
    s.row.dictation = text_at(r, i, 5);
    s.row.date = text_at(r, i, 6);
    s.row.score = optional_integer_at(r, i, 7);
    s.row.total_words = optional_integer_at(r, i, 8);
    s.row.mistakes = optional_integer_at(r, i, 9);
    s.row.student_text = text_at(r, i, 10);
    s.marking_scheme = optional_at(r, i, 11);
    s.reference_text = optional_at(r, i, 12);
    s.row.mode = text_at(r, i, 13);
    s.provenance.voice = optional_at(r, i, 14);
    s.provenance.rules_version = optional_integer_at(r, i, 15);
    const std::int64_t attempt = integer_at(r, i, 16);
    // A NULL attempt reads as 0 and, like a number outside 1 to MAX_RESULT_ATTEMPTS, becomes 1.
    s.row.attempt = attempt >= 1 && attempt <= MAX_RESULT_ATTEMPTS ? attempt : 1;
    s.provenance.first_uid = optional_at(r, i, 17);
    s.provenance.shown_correction = optional_at(r, i, 18);
    s.row.word_count = optional_integer_at(r, i, 19);
    if (first_score_column >= 0) {
        s.row.first_score = optional_integer_at(r, i, first_score_column);
    }
    return s;
}

} // namespace velora
