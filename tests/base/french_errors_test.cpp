#include "base/french_errors.h"

#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velora {
namespace {

namespace fs = std::filesystem;

TEST(FrenchErrors, CommonSystemCausesAreWordedInFrench) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "accès refusé"},
        {ENOENT, "fichier ou dossier introuvable"},
        {ENOSPC, "plus de place sur le disque"},
        {ENOTDIR, "un élément du chemin n'est pas un dossier"},
        {EROFS, "disque en lecture seule"},
    };
    for (const auto& [value, french] : cases) {
        EXPECT_EQ(french_system_error(value), french) << value;
        EXPECT_EQ(french_system_error(std::error_code(value, std::generic_category())), french) << value;
        EXPECT_EQ(french_system_error(std::error_code(value, std::system_category())), french) << value;
    }
    EXPECT_EQ(french_system_error(EPROTO), std::string(std::strerror(EPROTO))) << "a rare cause keeps its own words";
}

TEST(FrenchErrors, SqliteAndLibcurlCodesAreWordedInFrench) {
    EXPECT_EQ(french_sqlite_error(SQLITE_BUSY, "database is locked"),
              "la base de données est occupée par un autre programme (verrouillée)");
    EXPECT_EQ(french_sqlite_error(SQLITE_IOERR_WRITE, "disk I/O error"),
              "erreur de lecture ou d'écriture sur le disque");
    EXPECT_EQ(french_sqlite_error(SQLITE_FULL, "database or disk is full"), "plus de place sur le disque");
    EXPECT_EQ(french_sqlite_error(SQLITE_NOTADB, "file is not a database"),
              "le fichier de la base de données est endommagé");
    EXPECT_EQ(french_sqlite_error(SQLITE_CONSTRAINT, "UNIQUE constraint failed"), "UNIQUE constraint failed");
    EXPECT_EQ(french_curl_error(CURLE_PEER_FAILED_VERIFICATION),
              "certificat du serveur refusé (autorité inconnue, nom ou date non valables)");
    EXPECT_EQ(french_curl_error(CURLE_COULDNT_RESOLVE_HOST), "serveur introuvable ; vérifiez la connexion Internet");
    EXPECT_FALSE(french_curl_error(CURLE_BAD_CONTENT_ENCODING).has_value());
}

TEST(FrenchErrors, CaughtFailuresOfTheLibrariesComeOutInFrench) {
    test::TempDir dir;
    test::write_file(dir / "Velora_Q.db", std::string(4096, 'x'));
    try {
        SQLite::Database db((dir / "Velora_Q.db").string(), SQLite::OPEN_READWRITE);
        db.exec("SELECT * FROM sqlite_master");
        FAIL() << "a file of x's opened as a database";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "file is not a database");
        EXPECT_EQ(french_failure(e), "le fichier de la base de données est endommagé");
    }

    test::write_file(dir / "fichier", "");
    try {
        fs::create_directories(dir / "fichier" / "sous-dossier");
        FAIL() << "a folder made under a file";
    } catch (const std::exception& e) {
        EXPECT_EQ(french_failure(e), "un élément du chemin n'est pas un dossier (« sous-dossier »)");
    }
    EXPECT_EQ(french_failure(std::runtime_error("déjà en français")), "déjà en français");
}

} // namespace
} // namespace velora
