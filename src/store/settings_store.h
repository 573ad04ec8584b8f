#pragma once

#include "base/install_config.h"

#include "store/database.h"

#include "store/reading_settings.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// The stored text of a setting; nullopt when there is no row. A NULL value reads as "".
std::optional<std::string> get_setting(const DatabaseFile& database, const std::string& key);

// The same, with a NULL value counted as no row.
std::optional<std::string> get_stored_setting(const DatabaseFile& database, const std::string& key);

// Every row of the settings table, read with one connection: several settings read together
// (at start, the reading settings and the password) open the database once, not once each.
class StoredSettings {
public:
    static StoredSettings read(const DatabaseFile& database);

    // As get_setting and get_stored_setting.
    std::optional<std::string> get(const std::string& key) const;
    std::optional<std::string> get_stored(const std::string& key) const;

private:
    std::map<std::string, std::optional<std::string>, std::less<>> rows_; // nullopt: a NULL value
};

// The reading settings among `stored` (store/reading_settings.h reads them from the database),
// with the ones reset to their default.
CheckedReadingSettings check_reading_settings(const StoredSettings& stored);
ReadingSettings read_reading_settings(const StoredSettings& stored);

// Stores a setting (INSERT OR REPLACE) and commits. Throws SQLite::Exception on failure.
void set_setting(const DatabaseFile& database, const std::string& key, const std::string& value);
void set_setting(const DatabaseFile& database, const std::string& key, long long value);

// Removes a setting, so its default applies again. Throws SQLite::Exception on failure.
void delete_setting(const DatabaseFile& database, const std::string& key);

// SHA-256 of the password's UTF-8 bytes, as 64 lowercase hexadecimal characters.
std::string hash_password(const std::string& password);

// The values read from the settings table at start: the settings of the settings tab, as the settings
// table reads them (store/reading_settings.h), and the teacher password hash in force.
struct StartupSettings : ReadingSettings {
    std::string teacher_password_hash;        // the verifier in force: an Argon2id string or a SHA-256 digest
    std::vector<SettingReset> setting_resets; // stored settings that could not be used: the status line says so
};

// Reads the settings as the window does at start; without a stored hash, the digest of the
// installation's initial password is in force.
StartupSettings read_startup_settings(const DatabaseFile& database, const std::string& default_password);
// The same from settings already read.
StartupSettings read_startup_settings(const StoredSettings& stored, const std::string& default_password);

// The verifier of the installation's initial password: its teacher_password_hash when it has one
// (an Argon2id string, so no clear password need be written where pupils can read it), else the
// digest of default_password; "" when the configuration has neither.
std::string initial_password_verifier(const InstallConfig& config);
// The settings read at start, with the configuration's initial password.
StartupSettings read_startup_settings(const StoredSettings& stored, const InstallConfig& config);
StartupSettings read_startup_settings(const DatabaseFile& database, const InstallConfig& config);

} // namespace velora
