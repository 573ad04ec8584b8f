#pragma once

#include "base/database_file.h"

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>

namespace velora {

// Every database operation opens its own connection through this, runs its statements and lets
// the connection close when it goes out of scope, on every path.
SQLite::Database open_database(const DatabaseFile& db);

// True when SQLite found that the file is not a database or is damaged: setting it aside and
// starting a new one is then the way out (a locked or unreadable file is another matter).
bool is_damaged_database(const std::exception& e);

// What the teacher reads when the database cannot be used: which file, and why, in French.
std::string database_failure_text(const std::filesystem::path& db_path, const std::exception& e);

// A free name beside the database for setting a damaged file aside:
// "Velora_Q.db.endommagé-AAAAMMJJ-HHMMSS" in local time, with "-2", "-3"... when it is taken.
std::filesystem::path damaged_database_name(const std::filesystem::path& db_path,
                                            std::chrono::system_clock::time_point when);

// Renames the damaged file to `aside`, and the journal files SQLite keeps beside it with it, so a
// new database never picks up the old journal. Nothing is deleted or changed. Throws
// std::filesystem::filesystem_error.
void set_aside_damaged_database(const std::filesystem::path& db_path, const std::filesystem::path& aside);

// Creates the settings and results tables when they are missing and adds the columns an older
// file lacks (migrate_schema); existing rows are kept.
void init_db(const DatabaseFile& db);

} // namespace velora
