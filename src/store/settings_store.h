#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velora {

// The stored text of a setting; nullopt when there is no row. A NULL value reads as "".
std::optional<std::string> get_setting(const std::filesystem::path& db_path, const std::string& key);

// Stores a setting (INSERT OR REPLACE) and commits. Throws SQLite::Exception on failure.
void set_setting(const std::filesystem::path& db_path, const std::string& key, const std::string& value);
void set_setting(const std::filesystem::path& db_path, const std::string& key, long long value);

// Removes a setting, so its default applies again. Throws SQLite::Exception on failure.
void delete_setting(const std::filesystem::path& db_path, const std::string& key);

// SHA-256 of the password's UTF-8 bytes, as 64 lowercase hexadecimal characters.
std::string hash_password(const std::string& password);

// The five values read from the settings table at start.
struct StartupSettings {
    int pause_seconds = 12;
    int read_repetitions = 3;
    std::string lang_code = "fr";
    bool slow = true;
    std::string teacher_password_hash; // the verifier in force: an Argon2id string or a SHA-256 digest
};

// Reads the settings as the window does at start. A pause or repetition count whose stored text
// is not a decimal integer is read as its default, with one diagnostic line on stdout.
StartupSettings read_startup_settings(const std::filesystem::path& db_path, const std::string& default_password);

} // namespace velora
