/*
 * Translates failure codes from the system, SQLite and libcurl into short French phrases. System
 * failures meet in one errno table: Win32 codes are first mapped to the errno value of the same
 * cause, and error_code values are reduced to one or the other. french_failure picks the
 * translator from the exception's dynamic type, while the report_system_error overloads write the
 * original text to the error output before returning the French one. Codes outside the tables fall
 * back to the library's text or to nullopt, so the caller always learns that no French wording
 * exists or gets readable words.
 */
#include "base/french_errors.h"

#include "base/paths.h"

#include <SQLiteCpp/Exception.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace velora {

// The phrases start in lower case and have no final full stop, because callers append them to a
// sentence of their own, after a colon for example.
std::string french_system_error(int errno_value) {
    switch (errno_value) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case ENOENT:
        return "fichier ou dossier introuvable";
    case ENOSPC:
        return "plus de place sur le disque";
#if defined(EDQUOT)
    // Not every platform defines this value, hence the guard, repeated in the Win32 table below.
    case EDQUOT:
        return "quota de disque dépassé";
#endif
    case ENOTDIR:
        return "un élément du chemin n'est pas un dossier";
    case EISDIR:
        return "c'est un dossier, pas un fichier";
    case EROFS:
        return "disque en lecture seule";
    case EEXIST:
        return "le fichier existe déjà";
    case ENOTEMPTY:
        return "le dossier n'est pas vide";
    case EBUSY:
    case ETXTBSY:
        return "fichier occupé par un autre programme";
    case ENAMETOOLONG:
        return "nom de fichier trop long";
    case EIO:
        return "erreur de lecture ou d'écriture sur le disque";
    case ELOOP:
        return "trop de liens symboliques";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case ENOMEM:
        return "mémoire insuffisante";
    case EXDEV:
        return "déplacement impossible d'un disque à l'autre";
    case ENXIO:
    case ENODEV:
        return "périphérique absent";
    default:
        // Rare or unknown values get the C library's text, so the result is not necessarily
        // French.
        return std::strerror(errno_value);
    }
}

namespace {

// Windows' system_category holds Win32 codes; elsewhere it holds errno values.
#ifdef _WIN32
constexpr bool SYSTEM_CATEGORY_IS_WIN32 = true;
#else
constexpr bool SYSTEM_CATEGORY_IS_WIN32 = false;
#endif

// The errno value whose wording a Win32 code shares (winerror.h's values); 0 for a rare cause.
int errno_of_win32_error(unsigned long code) {
    // Several Win32 codes share one errno value, so the wording stays in a single table. A new
    // case needs a value that french_system_error translates; otherwise strerror's text would be
    // returned as if it were French.
    switch (code) {
    case 5:    // ERROR_ACCESS_DENIED
    case 65:   // ERROR_NETWORK_ACCESS_DENIED
    case 1314: // ERROR_PRIVILEGE_NOT_HELD
        return EACCES;
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 15:  // ERROR_INVALID_DRIVE
    case 53:  // ERROR_BAD_NETPATH
    case 67:  // ERROR_BAD_NET_NAME
    case 126: // ERROR_MOD_NOT_FOUND
        return ENOENT;
    case 39:  // ERROR_HANDLE_DISK_FULL
    case 112: // ERROR_DISK_FULL
        return ENOSPC;
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED
#if defined(EDQUOT)
        return EDQUOT;
#else
        // Without EDQUOT, an exceeded quota is worded as a full disk, the nearest cause in the
        // table.
        return ENOSPC;
#endif
    case 267: // ERROR_DIRECTORY
        return ENOTDIR;
    case 19: // ERROR_WRITE_PROTECT
        return EROFS;
    case 80:  // ERROR_FILE_EXISTS
    case 183: // ERROR_ALREADY_EXISTS
        return EEXIST;
    case 145: // ERROR_DIR_NOT_EMPTY
        return ENOTEMPTY;
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 170:  // ERROR_BUSY
    case 1224: // ERROR_USER_MAPPED_FILE
        return EBUSY;
    case 206: // ERROR_FILENAME_EXCED_RANGE
        return ENAMETOOLONG;
    case 23:   // ERROR_CRC
    case 29:   // ERROR_WRITE_FAULT
    case 30:   // ERROR_READ_FAULT
    case 1117: // ERROR_IO_DEVICE
        return EIO;
    case 1921: // ERROR_CANT_RESOLVE_FILENAME (a loop of links)
        return ELOOP;
    case 4: // ERROR_TOO_MANY_OPEN_FILES
        return EMFILE;
    case 8:  // ERROR_NOT_ENOUGH_MEMORY
    case 14: // ERROR_OUTOFMEMORY
        return ENOMEM;
    case 17: // ERROR_NOT_SAME_DEVICE
        return EXDEV;
    case 21: // ERROR_NOT_READY (no disk in the drive)
    case 55: // ERROR_DEV_NOT_EXIST
        return ENODEV;
    default:
        // Zero is free to mean "no equivalent", since no errno error has that value.
        return 0;
    }
}

} // namespace

// An empty result lets the caller supply the system's own message for the Win32 code, which
// strerror could not word.
std::optional<std::string> french_win32_error(unsigned long win32_code) {
    const int errno_value = errno_of_win32_error(win32_code);
    if (errno_value == 0) {
        return std::nullopt;
    }
    return french_system_error(errno_value);
}

std::string french_system_error(const std::error_code& ec) {
    // The category must be checked before the number is read: 32 is a sharing violation in Win32
    // but a broken pipe (EPIPE) in Linux's errno. On Windows it goes through EBUSY and gives
    // "fichier occupé par un autre programme".
    if (SYSTEM_CATEGORY_IS_WIN32 && ec.category() == std::system_category()) {
        return french_win32_error(static_cast<unsigned long>(ec.value())).value_or(ec.message());
    }
    // The default condition maps a platform code to its portable errno value where there is one. A
    // code from a category without such a mapping keeps its own category, and so its own message.
    const std::error_condition condition = ec.default_error_condition();
    if (condition.category() == std::generic_category()) {
        return french_system_error(condition.value());
    }
    return ec.message();
}

std::string french_sqlite_error(int result_code, std::string_view english) {
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, or 2 *
    // 256 + 5, and the mask leaves 5, SQLITE_BUSY. Without it, extended codes would all miss the
    // cases below.
    switch (result_code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "la base de données est occupée par un autre programme (verrouillée)";
    case SQLITE_FULL:
        return "plus de place sur le disque";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "le fichier de la base de données est endommagé";
    case SQLITE_CANTOPEN:
        return "le fichier de la base de données ne peut pas être ouvert";
    case SQLITE_READONLY:
        return "la base de données est en lecture seule";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "accès refusé";
    case SQLITE_IOERR:
        return "erreur de lecture ou d'écriture sur le disque";
    case SQLITE_NOMEM:
        return "mémoire insuffisante";
    default:
        return std::string(english);
    }
}

std::optional<std::string> french_curl_error(int curl_code) {
    // The parameter is a plain int so that the header need not include curl.h; the cast restores
    // the enumeration for the cases.
    switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "serveur introuvable ; vérifiez la connexion Internet";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "proxy introuvable ; vérifiez la connexion Internet";
    case CURLE_COULDNT_CONNECT:
        return "le serveur ne répond pas ou refuse la connexion";
    case CURLE_OPERATION_TIMEDOUT:
        return "le serveur n'a pas répondu à temps";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "certificat du serveur refusé (autorité inconnue, nom ou date non valables)";
    case CURLE_SSL_CONNECT_ERROR:
        return "la connexion sécurisée n'a pas pu être établie";
    case CURLE_SSL_CACERT_BADFILE:
        return "le fichier des autorités de certification (ca_bundle) est illisible";
    case CURLE_GOT_NOTHING:
        return "le serveur n'a rien répondu";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "la connexion a été coupée";
    case CURLE_TOO_MANY_REDIRECTS:
        return "trop de redirections";
    default:
        return std::nullopt;
    }
}

// The order of the tests matters: filesystem_error derives from system_error, so testing the base
// first would lose the file name. For a full disk and the path /a/b/notes.txt, the result is "plus
// de place sur le disque (« notes.txt »)".
std::string french_failure(const std::exception& e) {
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        return french_sqlite_error(sqlite->getExtendedErrorCode(), sqlite->what());
    }
    if (const auto* file_system = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string text = french_system_error(file_system->code());
        // Some file-system failures carry no path; the test avoids empty quotation marks. Only the
        // last part of the first path is shown.
        if (!file_system->path1().empty()) {
            text += " (« " + path_to_utf8(file_system->path1().filename()) + " »)";
        }
        return text;
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        return french_system_error(system->code());
    }
    return e.what();
}

void print_original_error(std::string_view where, std::string_view english) {
    // Workers report too: one whole line at a time.
    static std::mutex lines;
    // One lock shared by all callers covers the whole chain of insertions, which could otherwise
    // mix with another thread's; std::endl flushes the line before the lock is released.
    const std::lock_guard lock(lines);
    std::cerr << '[' << where << "] " << english << std::endl;
}

// Both overloads only add the diagnostic line; the returned text is exactly that of
// french_system_error for the same error. Callers in this program must save errno before building
// the arguments, as string work may change it.
std::string report_system_error(std::string_view where, int errno_value) {
    print_original_error(where, std::strerror(errno_value));
    return french_system_error(errno_value);
}

std::string report_system_error(std::string_view where, const std::error_code& ec) {
    print_original_error(where, ec.message());
    return french_system_error(ec);
}

} // namespace velora
