/*
 * Works out where the program, its data, its configuration and its resources live, and prepares
 * the data folder. data_root_candidates() collects the possible roots from the command line, the
 * environment, the configuration and the system; choose_data_root() picks one with the write test
 * it is given, and AppPaths::from_root() derives the fixed locations below a root. Path text is
 * UTF-8 and goes through path_from_utf8() and path_to_utf8(), so accents survive on Windows.
 */
#include "base/paths.h"

#include "base/constants.h"

#include <cstdlib>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

// Built from char8_t because a path made from plain char text is read in the active code page on
// Windows.
fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_to_utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

AppPaths AppPaths::from_root(const fs::path& root) {
    AppPaths p;
    p.root = root;
    p.cours_dir = root / path_from_utf8(COURS_DIR);
    p.dictees_dir = root / path_from_utf8(DICTEES_DIR);
    p.cache_dir = root / path_from_utf8(CACHE_DIR);
    p.coffee_dir = root / path_from_utf8(COFFEE_DIR);
    p.coffee_qr_code = p.coffee_dir / path_from_utf8(COFFEE_QR_CODE);
    p.db_path = root / path_from_utf8(DB_PATH);
    p.lock_file = root / path_from_utf8(LOCK_FILE);
    return p;
}

fs::path get_app_root() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer's size means the name was cut, so the buffer doubles (260,
        // 520, ...) and the call is repeated.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return exe.parent_path();
    }
    return fs::current_path();
#endif
}

// Tries the candidates in order of precedence and returns the first usable one, with a French
// notice when the user should know where the data went. The command line's folder is taken without
// a write test. When nothing else is usable, the user's folder is returned untested.
DataRootChoice choose_data_root(const DataRootCandidates& c, const WritableFolder& writable) {
    if (!c.command_line.empty()) {
        return {c.command_line, ""};
    }
    std::string passed_over; // the named shared folders this account cannot write, in order
    // Used for the two folders somebody named, so that a refusal is remembered for the notice; an
    // empty candidate is skipped without a trace.
    const auto usable = [&](const fs::path& folder) {
        if (folder.empty()) {
            return false;
        }
        if (writable(folder)) {
            return true;
        }
        const std::string text = "« " + path_to_utf8(folder) + " »";
        // The quotes are part of the text searched for, so "/srv/a" is not taken as already listed
        // because "/srv/a/b" is.
        if (passed_over.find(text) == std::string::npos) {
            passed_over += (passed_over.empty() ? "" : ", ") + text;
        }
        return false;
    };
    // Silent when no named folder was passed over, unless always_say is set.
    const auto chosen = [&](const fs::path& root, bool always_say) -> DataRootChoice {
        if (passed_over.empty() && !always_say) {
            return {root, ""};
        }
        std::string notice = "Vos données sont dans « " + path_to_utf8(root) + " »";
        if (!passed_over.empty()) {
            // A separator in the list means at least two folders, hence the plural sentence.
            notice += passed_over.find(", ") == std::string::npos
                          ? " : le dossier commun " + passed_over + " n'est pas accessible en écriture"
                          : " : les dossiers communs " + passed_over + " ne sont pas accessibles en écriture";
        }
        return {root, notice + "."};
    };

    if (usable(c.environment)) {
        return chosen(c.environment, false);
    }
    // The same folder named twice is tested once.
    if (c.configured != c.environment && usable(c.configured)) {
        return chosen(c.configured, false);
    }
    // A portable copy is never reported: its data are beside it, as they always were.
    if (c.program_folder_has_config && !c.program_folder.empty() && writable(c.program_folder)) {
        return chosen(c.program_folder, false);
    }
    // Calls writable() directly, not usable(): nobody named this folder, so a refusal is not
    // reported. The comparisons skip a folder already refused above.
    if (!c.machine_folder.empty() && c.machine_folder != c.environment && c.machine_folder != c.configured &&
        writable(c.machine_folder)) {
        return chosen(c.machine_folder, false);
    }
    // Reported each time, since the data then belong to one account instead of being shared.
    return chosen(c.user_folder, true);
}

#if defined(_WIN32)
namespace {

// A folder named by an environment variable of Windows (PROGRAMDATA, LOCALAPPDATA), read wide so
// that an accented account name stays intact; empty when it is not set.
fs::path windows_folder(const wchar_t* variable) {
    const wchar_t* value = ::_wgetenv(variable);
    return value != nullptr && *value != L'\0' ? fs::path(value) : fs::path();
}

// The folder name under ProgramData and AppData, as Windows programs name theirs.
constexpr const char* WINDOWS_FOLDER_NAME = "Velora Zivov";

} // namespace
#endif

fs::path machine_data_folder() {
#if defined(_WIN32)
    const fs::path program_data = windows_folder(L"PROGRAMDATA");
    return program_data.empty() ? fs::path() : program_data / WINDOWS_FOLDER_NAME;
#else
    return fs::path("/var/lib") / std::string(PACKAGE_NAME);
#endif
}

fs::path machine_config_file() {
#if defined(_WIN32)
    const fs::path folder = machine_data_folder();
    return folder.empty() ? fs::path() : folder / "velora.toml";
#else
    return fs::path("/etc") / std::string(PACKAGE_NAME) / "velora.toml";
#endif
}

// The XDG specification has relative values ignored, hence the is_absolute() test. With /home/ana
// as home and no XDG value, the result is /home/ana/.local/share followed by the package name.
fs::path user_data_folder(const char* xdg_data_home, const char* home) {
#if defined(_WIN32)
    if (const fs::path local = windows_folder(L"LOCALAPPDATA"); local.is_absolute()) {
        return local / WINDOWS_FOLDER_NAME;
    }
#endif
    if (xdg_data_home != nullptr && fs::path(xdg_data_home).is_absolute()) {
        return fs::path(xdg_data_home) / std::string(PACKAGE_NAME);
    }
    fs::path home_folder = home != nullptr ? fs::path(home) : fs::path();
#if !defined(_WIN32)
    // HOME may be unset or relative, for example under a service; the account database then gives
    // the folder.
    if (!home_folder.is_absolute()) {
        if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
            home_folder = account->pw_dir;
        }
    }
#endif
    return home_folder / ".local" / "share" / std::string(PACKAGE_NAME);
}

DataRootCandidates data_root_candidates(const fs::path& command_line_root, const fs::path& configured_root) {
    DataRootCandidates c;
    // Made absolute now, so a later change of working directory cannot move the data. Empty values
    // stay empty, which choose_data_root() reads as "not given".
    if (!command_line_root.empty()) {
        c.command_line = fs::absolute(command_line_root);
    }
    if (const char* env = std::getenv("VELORA_ROOT"); env != nullptr && *env != '\0') {
        c.environment = fs::absolute(path_from_utf8(env));
    }
    if (!configured_root.empty()) {
        c.configured = fs::absolute(configured_root);
    }
    c.program_folder = get_app_root();
    std::error_code ec;
    // This file marks a portable copy, whose program folder may hold the data.
    c.program_folder_has_config = fs::is_regular_file(c.program_folder / "velora.toml", ec);
    c.machine_folder = machine_data_folder();
    c.user_folder = user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return c;
}

bool can_write_folder(const fs::path& folder) {
    std::error_code ec;
    fs::path probe = fs::absolute(folder, ec);
    if (ec) {
        return false;
    }
    // The nearest part of the path that exists decides: create_directories() makes the rest.
    while (!fs::exists(probe, ec)) {
        // The climb stops at the file system's root, which has no parent to try. For /srv/a/b with
        // only /srv present, the loop ends on /srv.
        if (!probe.has_relative_path()) {
            return false;
        }
        probe = probe.parent_path();
    }
    // A plain file in the way means no folder can be made below it.
    if (!fs::is_directory(probe, ec)) {
        return false;
    }
#if defined(_WIN32)
    return true;
#else
    // Creating an entry in a folder takes both the write and the search permission.
    return ::access(probe.c_str(), W_OK | X_OK) == 0;
#endif
}

// Acts only on a root with the setgid bit, whose new files take the folder's group. It changes the
// umask of the whole process, so it must run before the files to be shared are created.
void share_new_files_with_group(const fs::path& root) {
#if !defined(_WIN32)
    struct stat info {};
    if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISGID) != 0) {
        // umask() can be read only by setting it, so it is cleared and then set again without the
        // group-write bit: 0022 becomes 0002.
        const mode_t mask = ::umask(0);
        ::umask(mask & ~static_cast<mode_t>(S_IWGRP));
        // SQLite makes a database 0644 whatever the mask, and its journals take the database's
        // mode: an empty file made here first, which SQLite takes as a new database, sets it.
        const int fd = ::open(AppPaths::from_root(root).db_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd >= 0) {
            ::close(fd);
        }
    }
#else
    (void)root;
#endif
}

// Prefers "resources" beside the program, then the shared folder of an installed package: from
// /usr/bin the second resolves under /usr/share. The first folder that exists is used even if the
// file is not in it; with neither, the path is taken from the installation itself.
fs::path resource_path(const fs::path& installation, const fs::path& relative_path) {
    std::error_code ec;
    for (const fs::path& folder :
         {installation / "resources", installation / ".." / "share" / std::string(PACKAGE_NAME)}) {
        if (fs::is_directory(folder, ec)) {
            return (folder / relative_path).lexically_normal();
        }
    }
    return installation / relative_path;
}

// Missing parents, the root included, are made on the way and existing folders are left as they
// are; a failure throws filesystem_error.
void create_data_folders(const AppPaths& paths) {
    fs::create_directories(paths.cours_dir);
    fs::create_directories(paths.dictees_dir);
    fs::create_directories(paths.cache_dir);
}

} // namespace velora
