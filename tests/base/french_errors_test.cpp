/*
 * Checks that failures from the system, SQLite and libcurl are worded in French. Code tables are
 * tested first, then real exceptions passed to french_failure. A cause without a French wording
 * either keeps its original text or comes back as an empty optional, depending on the function.
 */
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

// What the system's own error category carries: Win32 codes on Windows, errno values elsewhere.
#ifdef _WIN32
constexpr bool SYSTEM_CATEGORY_IS_WIN32 = true;
#else
constexpr bool SYSTEM_CATEGORY_IS_WIN32 = false;
#endif

TEST(FrenchErrors, CommonSystemCausesAreWordedInFrench) {
    // One row ties an errno value and a Win32 code to the same wording. Values repeat where one
    // side is finer: Win32 codes 2 and 3 both pair with ENOENT.
    struct Case {
        int errno_value;
        unsigned long win32_code; // winerror.h: the same cause on Windows
        const char* french;
    };
    const Case cases[] = {
        {EACCES, 5, "accès refusé"},
        {ENOENT, 2, "fichier ou dossier introuvable"},
        {ENOENT, 3, "fichier ou dossier introuvable"},
        {ENOSPC, 112, "plus de place sur le disque"},
        {ENOTDIR, 267, "un élément du chemin n'est pas un dossier"},
        {EROFS, 19, "disque en lecture seule"},
        {EEXIST, 183, "le fichier existe déjà"},
        {ENOTEMPTY, 145, "le dossier n'est pas vide"},
        {EBUSY, 32, "fichier occupé par un autre programme"},
        {EBUSY, 33, "fichier occupé par un autre programme"},
        {ENAMETOOLONG, 206, "nom de fichier trop long"},
        {EXDEV, 17, "déplacement impossible d'un disque à l'autre"},
    };
    for (const auto& [value, win32, french] : cases) {
        EXPECT_EQ(french_system_error(value), french) << value;
        // The generic category carries errno values on every platform, so this check needs no
        // platform choice.
        EXPECT_EQ(french_system_error(std::error_code(value, std::generic_category())), french) << value;
        EXPECT_EQ(french_win32_error(win32), french) << win32;
        // The system category's numbers depend on the platform: the EACCES row is tried with 5 on
        // Windows and with EACCES itself elsewhere.
        const int system_value = SYSTEM_CATEGORY_IS_WIN32 ? static_cast<int>(win32) : value;
        EXPECT_EQ(french_system_error(std::error_code(system_value, std::system_category())), french) << system_value;
    }
    EXPECT_EQ(french_system_error(EPROTO), std::string(std::strerror(EPROTO))) << "a rare cause keeps its own words";
    EXPECT_FALSE(french_win32_error(1460).has_value()) << "ERROR_TIMEOUT: a rare cause keeps the system's words";
    if (SYSTEM_CATEGORY_IS_WIN32) {
        const std::error_code rare(1460, std::system_category());
        EXPECT_EQ(french_system_error(rare), rare.message());
    }
}

TEST(FrenchErrors, SqliteAndLibcurlCodesAreWordedInFrench) {
    EXPECT_EQ(french_sqlite_error(SQLITE_BUSY, "database is locked"),
              "la base de données est occupée par un autre programme (verrouillée)");
    // An extended code: SQLITE_IOERR_WRITE is 10 + 3 * 256 = 778, whose low byte 10 is
    // SQLITE_IOERR. It must still get a French wording.
    EXPECT_EQ(french_sqlite_error(SQLITE_IOERR_WRITE, "disk I/O error"),
              "erreur de lecture ou d'écriture sur le disque");
    EXPECT_EQ(french_sqlite_error(SQLITE_FULL, "database or disk is full"), "plus de place sur le disque");
    EXPECT_EQ(french_sqlite_error(SQLITE_NOTADB, "file is not a database"),
              "le fichier de la base de données est endommagé");
    // No French wording exists for this code, so the message passed in comes back unchanged.
    EXPECT_EQ(french_sqlite_error(SQLITE_CONSTRAINT, "UNIQUE constraint failed"), "UNIQUE constraint failed");
    EXPECT_EQ(french_curl_error(CURLE_PEER_FAILED_VERIFICATION),
              "certificat du serveur refusé (autorité inconnue, nom ou date non valables)");
    EXPECT_EQ(french_curl_error(CURLE_COULDNT_RESOLVE_HOST), "serveur introuvable ; vérifiez la connexion Internet");
    // No message is passed here to fall back on, so an unknown code yields an empty optional.
    EXPECT_FALSE(french_curl_error(CURLE_BAD_CONTENT_ENCODING).has_value());
}

TEST(FrenchErrors, CaughtFailuresOfTheLibrariesComeOutInFrench) {
    test::TempDir dir;
    test::write_file(dir / "Velora_Q.db", std::string(4096, 'x'));
    try {
        SQLite::Database db((dir / "Velora_Q.db").string(), SQLite::OPEN_READWRITE);
        // SQLite reads the file's header only when a statement needs it, so this query is what
        // surely brings out the failure if opening did not.
        db.exec("SELECT * FROM sqlite_master");
        FAIL() << "a file of x's opened as a database";
    } catch (const std::exception& e) {
        // The exception still carries SQLite's English text, which shows that the translation
        // happens in french_failure.
        EXPECT_EQ(std::string(e.what()), "file is not a database");
        EXPECT_EQ(french_failure(e), "le fichier de la base de données est endommagé");
    }

    test::write_file(dir / "fichier", "");
    try {
        // A regular file stands where a parent folder is needed. The expected message names only
        // the last part of the path, not the whole of it.
        fs::create_directories(dir / "fichier" / "sous-dossier");
        FAIL() << "a folder made under a file";
    } catch (const std::exception& e) {
        EXPECT_EQ(french_failure(e), "un élément du chemin n'est pas un dossier (« sous-dossier »)");
    }
    // A plain exception has no code to translate, so its own message passes through.
    EXPECT_EQ(french_failure(std::runtime_error("déjà en français")), "déjà en français");
}

} // namespace
} // namespace velora
