#include "store/settings_store.h"

#include "base/constants.h"
#include "base/hex.h"
#include "store/database.h"

#include <SQLiteCpp/Statement.h>
#include <sodium/crypto_hash_sha256.h>

#include <array>

namespace velora {

namespace {

// The stored value; `null_as_missing` makes a NULL value count as no row instead of "".
std::optional<std::string> read_setting(const DatabaseFile& database, const std::string& key, bool null_as_missing) {
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    const SQLite::Column value = query.getColumn(0);
    if (value.isNull()) {
        return null_as_missing ? std::nullopt : std::optional<std::string>(std::string());
    }
    return value.getString();
}

} // namespace

std::optional<std::string> get_setting(const DatabaseFile& database, const std::string& key) {
    return read_setting(database, key, false);
}

std::optional<std::string> get_stored_setting(const DatabaseFile& database, const std::string& key) {
    return read_setting(database, key, true);
}

StoredSettings StoredSettings::read(const DatabaseFile& database) {
    StoredSettings stored;
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT key, value FROM settings");
    while (query.executeStep()) {
        const SQLite::Column value = query.getColumn(1);
        stored.rows_[query.getColumn(0).getString()] =
            value.isNull() ? std::nullopt : std::optional<std::string>(value.getString());
    }
    return stored;
}

std::optional<std::string> StoredSettings::get(const std::string& key) const {
    const auto row = rows_.find(key);
    if (row == rows_.end()) {
        return std::nullopt;
    }
    return row->second.value_or(std::string());
}

std::optional<std::string> StoredSettings::get_stored(const std::string& key) const {
    const auto row = rows_.find(key);
    return row == rows_.end() ? std::nullopt : row->second;
}

void set_setting(const DatabaseFile& database, const std::string& key, const std::string& value) {
    SQLite::Database db = open_database(database);
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
    insert.bind(1, key);
    insert.bind(2, value);
    insert.exec();
}

void set_setting(const DatabaseFile& database, const std::string& key, long long value) {
    set_setting(database, key, std::to_string(value));
}

void delete_setting(const DatabaseFile& database, const std::string& key) {
    SQLite::Database db = open_database(database);
    SQLite::Statement del(db, "DELETE FROM settings WHERE key = ?");
    del.bind(1, key);
    del.exec();
}

// libsodium, as for the salted form: the digest read at every start costs microseconds, where the
// first OpenSSL call starts the whole library (about a millisecond).
std::string hash_password(const std::string& password) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(password.data()), password.size());
    return to_hex(digest, HexCase::lower);
}

StartupSettings read_startup_settings(const DatabaseFile& database, const std::string& default_password) {
    return read_startup_settings(StoredSettings::read(database), default_password);
}

namespace {

StartupSettings read_with_initial_verifier(const StoredSettings& stored, std::string initial_verifier) {
    StartupSettings s;
    CheckedReadingSettings checked = check_reading_settings(stored);
    static_cast<ReadingSettings&>(s) = checked.settings;
    s.setting_resets = std::move(checked.resets);
    // The salted form when there is one, else an older database's digest (replaced at the next
    // login), else the initial password's verifier, held in memory only.
    const auto argon2id = stored.get(std::string(TEACHER_PASSWORD_ARGON2_KEY));
    const auto hash = argon2id ? argon2id : stored.get(std::string(TEACHER_PASSWORD_KEY));
    s.teacher_password_hash = hash ? *hash : std::move(initial_verifier);
    return s;
}

} // namespace

StartupSettings read_startup_settings(const StoredSettings& stored, const std::string& default_password) {
    return read_with_initial_verifier(stored, hash_password(default_password));
}

std::string initial_password_verifier(const InstallConfig& config) {
    if (!config.teacher_password_hash.empty()) {
        return config.teacher_password_hash;
    }
    // No initial password: an empty verifier, which lets nobody in until one is chosen.
    return config.default_password.empty() ? std::string() : hash_password(config.default_password);
}

StartupSettings read_startup_settings(const StoredSettings& stored, const InstallConfig& config) {
    return read_with_initial_verifier(stored, initial_password_verifier(config));
}

StartupSettings read_startup_settings(const DatabaseFile& database, const InstallConfig& config) {
    return read_startup_settings(StoredSettings::read(database), config);
}

} // namespace velora
