/*
 * Makes two kinds of broken input for tests: bytes without a SQLite header, and a real database
 * overwritten once its connection has closed.
 */
#include "support/damaged_database.h"

#include <SQLiteCpp/Database.h>

#include <fstream>

namespace velora::test {

std::string not_a_database() {
    return std::string(8192, 'x');
}

void write_database_with_a_damaged_schema(const std::filesystem::path& db_path) {
    {
        SQLite::Database db(db_path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student TEXT)");
        db.exec("INSERT INTO results (student) VALUES ('Léa')");
    }
    // The first page holds the schema after its 100-byte header.
    std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);
    // The 3000 bytes cover offsets 100 to 3099, so the header still marks a SQLite file.
    const std::string garbage(3000, '\x5A');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

} // namespace velora::test
