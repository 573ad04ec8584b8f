#pragma once

#include "store/database.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velora {

// One stored result, its nine columns in table order.
struct ResultRow {
    long long id = 0;
    std::string student;
    std::string cls; // the `class` column
    std::string dictation;
    std::string date; // UTC, e.g. 2025-10-26T14:03:09.123456+00:00
    int score = 0;
    int total_words = 0;
    int mistakes = 0;
    std::string student_text;

    bool operator==(const ResultRow&) const = default;
};

// The moment a result is saved; tests pass a fixed one.
using ResultClock = std::function<std::chrono::system_clock::time_point()>;

// The stored date form: UTC, six fraction digits only when the microseconds are not 0, "+00:00".
std::string format_result_date(std::chrono::system_clock::time_point moment);

// Inserts one row dated now (by `clock`, the system clock when empty) and commits. Every value is
// bound; throws SQLite::Exception with the database's own description, and then nothing is stored.
void save_result(const DatabaseFile& database, const std::string& student, const std::string& cls,
                 const std::string& dict_name, int score, int total_words, int mistakes,
                 const std::string& student_text, const ResultClock& clock = {});

// Every row, newest (highest id) first. Throws SQLite::Exception.
std::vector<ResultRow> query_results(const DatabaseFile& database);

} // namespace velora
