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

double real_at(const PGresult* result, int row, int column) {
    const char* text = libpq().PQgetvalue(result, row, column);
    double value = 0;
    std::from_chars(text, text + libpq().PQgetlength(result, row, column), value);
    return value;
}

} // namespace velora
