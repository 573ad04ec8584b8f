#pragma once

#include "store/libpq.h"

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

} // namespace velora
