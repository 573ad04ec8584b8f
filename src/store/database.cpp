/*
 * Opens the SQLite file, brings its schema up to date, and tells a damaged file from one that is
 * merely unusable. The same test, is_damaged_database, picks the wording of database_failure_text.
 * For a damaged file, damaged_database_name finds a free name, set_aside_damaged_database renames
 * to it, and init_db can then create a new file at the old path.
 */
#include "store/database.h"

#include "base/french_errors.h"
#include "base/paths.h"
#include "store/migration.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <ctime>

namespace velora {

SQLite::Database open_database(const DatabaseFile& file) {
    SQLite::Database db(path_to_utf8(file.path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        static_cast<int>(file.busy_timeout.count()));
    return db;
}

bool is_damaged_database(const std::exception& e) {
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
    if (sqlite == nullptr) {
        return false;
    }
    // An extended SQLite code keeps its primary code in the low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xFF is 11, SQLITE_CORRUPT.
    const int code = sqlite->getErrorCode() & 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::string database_failure_text(const std::filesystem::path& db_path, const std::exception& e) {
    const std::string file = "« " + path_to_utf8(db_path) + " »";
    if (is_damaged_database(e)) {
        return "le fichier des résultats " + file + " est endommagé : Velora Zivov ne peut pas le lire";
    }
    return "le fichier des résultats " + file + " ne peut pas être utilisé : " + french_failure(e);
}

std::filesystem::path damaged_database_name(const std::filesystem::path& db_path,
                                            std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path_to_utf8(db_path.filename()) + ".endommagé-" + stamp;
    std::filesystem::path aside = db_path.parent_path() / path_from_utf8(base);
    // The journal's name must be free too, since it is renamed along with the database. The first
    // name has no number, so the second one tried ends in "-2".
    for (int n = 2;
         std::filesystem::exists(aside) || std::filesystem::exists(path_from_utf8(path_to_utf8(aside) + "-journal"));
         ++n) {
        aside = db_path.parent_path() / path_from_utf8(base + "-" + std::to_string(n));
    }
    return aside;
}

void set_aside_damaged_database(const std::filesystem::path& db_path, const std::filesystem::path& aside) {
    // The database goes first: if this rename throws, its companions are still beside it under
    // their old names.
    std::filesystem::rename(db_path, aside);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::filesystem::path companion = path_from_utf8(path_to_utf8(db_path) + suffix);
        std::error_code ec;
        // A check that fails counts as no companion, while a rename that fails throws.
        if (std::filesystem::exists(companion, ec)) {
            std::filesystem::rename(companion, path_from_utf8(path_to_utf8(aside) + suffix));
        }
    }
}

void init_db(const DatabaseFile& file) {
    SQLite::Database db = open_database(file);
    migrate_schema(db);
}

} // namespace velora
