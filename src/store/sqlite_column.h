#pragma once

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velora {

// Text of a column, NULL read as "", embedded NUL bytes kept.
std::string text_of(const SQLite::Column& column);
// nullopt for NULL.
std::optional<std::string> optional_text_of(const SQLite::Column& column);
// An integer column read whole (64-bit); NULL, as in a column added to an older file, is nullopt.
std::optional<std::int64_t> count_of(const SQLite::Column& column);

// A second try's first score, as a column of a statement on `results` (the uid is indexed).
std::string first_score_sql();

struct ResultRow;
// The mode, the try and the first try's score of a result, from three columns from `first`
// (mode, attempt, first_score_sql()); a missing mode is a dictation, an attempt outside 1..2 a
// first try.
void read_try(SQLite::Statement& statement, int first, ResultRow& into);

} // namespace velora
