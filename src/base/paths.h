#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velora {

// Every data folder and file of one installation, built once at start from the application root.
struct AppPaths {
    std::filesystem::path root;
    std::filesystem::path cours_dir;
    std::filesystem::path dictees_dir;
    std::filesystem::path cache_dir;
    std::filesystem::path coffee_dir;
    std::filesystem::path coffee_qr_code;
    std::filesystem::path db_path;
    std::filesystem::path lock_file;

    static AppPaths from_root(const std::filesystem::path& root);
};

// The folder that holds the running executable, whatever the working folder.
std::filesystem::path get_app_root();

// The places the data of one run may go, in order of precedence; an empty path is a step that
// does not apply.
struct DataRootCandidates {
    std::filesystem::path command_line;     // --root: taken as given
    std::filesystem::path environment;      // VELORA_ROOT
    std::filesystem::path configured;       // data_root of the configuration
    std::filesystem::path program_folder;   // a portable copy: the executable's folder...
    bool program_folder_has_config = false; // ...when velora.toml is beside the executable
    std::filesystem::path machine_folder;   // shared by every account of the machine
    std::filesystem::path user_folder;      // this account's own data folder
};

struct DataRootChoice {
    std::filesystem::path root;
    // A French line for the status line when the data are not where the installation meant
    // them (the account's own folder, or past a shared folder it cannot write); else empty.
    std::string notice;
};

// Whether this account may write into a folder (or create it).
using WritableFolder = std::function<bool(const std::filesystem::path&)>;

// The data root: --root; else the first of VELORA_ROOT, data_root, the portable program folder,
// the machine's shared folder that `writable` accepts; else the account's own folder. A named
// folder (VELORA_ROOT, data_root) that cannot be written is passed over, and the notice says so,
// so a pupil can always work and the teacher learns where the results went.
DataRootChoice choose_data_root(const DataRootCandidates& candidates, const WritableFolder& writable);

// The machine's shared data folder: /var/lib/velora-zivov, or %PROGRAMDATA%\Velora Zivov on
// Windows (which the installer makes writable by the Users group).
std::filesystem::path machine_data_folder();

// The machine's configuration file: /etc/velora-zivov/velora.toml, or velora.toml in the
// machine's data folder on Windows (written once by the installer, kept across updates).
std::filesystem::path machine_config_file();

// The account's own data folder, as the XDG rule has it: $XDG_DATA_HOME/velora-zivov when that is
// an absolute path, else ~/.local/share/velora-zivov. Either argument may be null. On Windows,
// %LOCALAPPDATA%\Velora Zivov when that is set.
std::filesystem::path user_data_folder(const char* xdg_data_home, const char* home);

// The candidates of this process: `command_line_root` (--root, may be empty), VELORA_ROOT,
// `configured_root` (data_root, may be empty), the executable's folder, the shared and the
// account's own folders.
DataRootCandidates data_root_candidates(const std::filesystem::path& command_line_root,
                                        const std::filesystem::path& configured_root);

// This account may write into `folder`, or create it: the folder, or else its nearest existing
// parent, is writable and searchable.
bool can_write_folder(const std::filesystem::path& folder);

// In a data root shared through its group (a set-group-ID folder, as the package makes
// /var/lib/velora-zivov), the files and folders this process makes are writable by the group too,
// so the next pupil's account can add its results to the same database (made here, empty, when
// there is none yet). Elsewhere nothing changes.
void share_new_files_with_group(const std::filesystem::path& root);

// Full path of a shipped resource for `installation` (the folder of the executable,
// get_app_root(), whatever the data root): its resources/ folder when it has one, else
// ../share/velora-zivov/ as installed by the package, otherwise the folder itself.
std::filesystem::path resource_path(const std::filesystem::path& installation,
                                    const std::filesystem::path& relative_path);

// Creates the course, dictation and cache folders, in that order (the support folder is not made).
// Throws std::filesystem::filesystem_error when one cannot be created.
void create_data_folders(const AppPaths& paths);

// Path from UTF-8 text and back; file names keep their accents on every platform.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace velora
