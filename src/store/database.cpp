#include "store/database.h"

#include "app/paths.h"
#include "store/migration.h"

namespace velora {

SQLite::Database open_database(const std::filesystem::path& db_path) {
    SQLite::Database db(path_to_utf8(db_path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, DB_BUSY_TIMEOUT_MS);
    return db;
}

void init_db(const std::filesystem::path& db_path) {
    SQLite::Database db = open_database(db_path);
    migrate_schema(db);
}

} // namespace velora
