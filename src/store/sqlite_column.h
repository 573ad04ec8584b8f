#pragma once

#include <SQLiteCpp/Column.h>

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

} // namespace velora
