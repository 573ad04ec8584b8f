#include "store/database.h"

#include "app/paths.h"

#include <SQLiteCpp/Transaction.h>

namespace velora {

SQLite::Database open_database(const DatabaseFile& file) {
    SQLite::Database db(path_to_utf8(file.path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        static_cast<int>(file.busy_timeout.count()));
    return db;
}

void init_db(const DatabaseFile& file) {
    SQLite::Database db = open_database(file);
    SQLite::Transaction tx(db);
    db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)");
    db.exec("CREATE TABLE IF NOT EXISTS results ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "student TEXT, class TEXT, dictation TEXT, date TEXT, "
            "score INTEGER, total_words INTEGER, mistakes INTEGER, student_text TEXT)");
    tx.commit();
}

} // namespace velora
