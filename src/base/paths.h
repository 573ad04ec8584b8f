#pragma once

#include <filesystem>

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

// Full path of a shipped resource below `installation` (the folder of the executable,
// get_app_root(), whatever the data root): its resources/ folder when it has one, otherwise the
// folder itself.
std::filesystem::path resource_path(const std::filesystem::path& installation,
                                    const std::filesystem::path& relative_path);

// Creates the course, dictation and cache folders, in that order (the support folder is not made).
// Throws std::filesystem::filesystem_error when one cannot be created.
void create_data_folders(const AppPaths& paths);

// Path from UTF-8 text and back; file names keep their accents on every platform.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace velora
