#include "store/database.h"

#include "app/paths.h"

#include <SQLiteCpp/Transaction.h>

namespace velora {

SQLite::Database open_database(const std::filesystem::path& db_path) {
    SQLite::Database db(path_to_utf8(db_path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, DB_BUSY_TIMEOUT_MS);
    return db;
}

void init_db(const std::filesystem::path& db_path) {
    SQLite::Database db = open_database(db_path);
    SQLite::Transaction tx(db);
    db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)");
    db.exec("CREATE TABLE IF NOT EXISTS results ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "student TEXT, class TEXT, dictation TEXT, date TEXT, "
            "score INTEGER, total_words INTEGER, mistakes INTEGER, student_text TEXT)");
    tx.commit();
}

} // namespace velora
