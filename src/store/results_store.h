#pragma once

#include "store/database.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// One stored result, its nine columns in table order. Integers are read as 64-bit, whatever a
// hand-edited file holds; a count a column added later never received (NULL) is nullopt, and a
// NULL text reads as "".
struct ResultRow {
    long long id = 0;
    std::string student;
    std::string cls; // the `class` column
    std::string dictation;
    std::string date; // UTC, e.g. 2025-10-26T14:03:09.123456+00:00
    std::optional<std::int64_t> score = 0;
    std::optional<std::int64_t> total_words = 0;
    std::optional<std::int64_t> mistakes = 0;
    std::string student_text;

    bool operator==(const ResultRow&) const = default;
};

// A stored count as the teacher's views show it: its decimal digits, or nothing when unknown.
std::string count_text(const std::optional<std::int64_t>& count);

// The moment a result is saved; tests pass a fixed one.
using ResultClock = std::function<std::chrono::system_clock::time_point()>;

// The stored date form: UTC, six fraction digits only when the microseconds are not 0, "+00:00".
std::string format_result_date(std::chrono::system_clock::time_point moment);

// Inserts one row dated now (by `clock`, the system clock when empty) and commits. Every value is
// bound; throws SQLite::Exception with the database's own description, and then nothing is stored.
void save_result(const DatabaseFile& database, const std::string& student, const std::string& cls,
                 const std::string& dict_name, std::int64_t score, std::int64_t total_words, std::int64_t mistakes,
                 const std::string& student_text, const ResultClock& clock = {});

// Every row, newest (highest id) first. Throws SQLite::Exception.
std::vector<ResultRow> query_results(const DatabaseFile& database);

} // namespace velora
