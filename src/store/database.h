#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>

namespace velora {

// Every database operation opens its own connection through this, runs its statements and lets
// the connection close when it goes out of scope, on every path. A connection waits up to
// 5 seconds for a lock held by another connection.
inline constexpr int DB_BUSY_TIMEOUT_MS = 5000;

SQLite::Database open_database(const std::filesystem::path& db_path);

// Creates the settings and results tables when they are missing and adds the columns an older
// file lacks (migrate_schema); existing rows are kept.
void init_db(const std::filesystem::path& db_path);

} // namespace velora
