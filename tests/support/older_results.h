#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>

namespace velora::test {

// Leaves a results file as the version before word counts left it: no word_count column, schema
// version 3; the next open_results_database counts the words of its results as an upgrade does.
inline void forget_word_counts(const std::filesystem::path& db) {
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    d.exec("ALTER TABLE results DROP COLUMN word_count");
    d.exec("PRAGMA user_version = 3");
}

} // namespace velora::test
