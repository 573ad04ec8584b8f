#include "store/teacher_password.h"

#include "base/constants.h"
#include "store/database.h"
#include "store/settings_store.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace velora {

namespace {

void init_sodium_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium indisponible");
        }
    });
}

// Both rows in one transaction, so that only one form is ever stored.
void replace_password_rows(const DatabaseFile& database, const std::string& argon2id) {
    SQLite::Database db = open_database(database);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
    insert.bind(1, std::string(TEACHER_PASSWORD_ARGON2_KEY));
    insert.bind(2, argon2id);
    insert.exec();
    SQLite::Statement remove(db, "DELETE FROM settings WHERE key = ?");
    remove.bind(1, std::string(TEACHER_PASSWORD_KEY));
    remove.exec();
    tx.commit();
}

} // namespace

std::string hash_password_argon2id(const std::string& password) {
    init_sodium_once();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("mémoire insuffisante pour chiffrer le mot de passe");
    }
    return out;
}

bool is_argon2id_verifier(const std::string& verifier) {
    return verifier.starts_with(crypto_pwhash_argon2id_STRPREFIX);
}

bool teacher_password_matches(const std::string& typed, const std::string& verifier) {
    if (verifier.empty()) {
        return false;
    }
    if (is_argon2id_verifier(verifier)) {
        init_sodium_once();
        return crypto_pwhash_str_verify(verifier.c_str(), typed.data(), typed.size()) == 0;
    }
    const std::string digest = hash_password(typed);
    return digest.size() == verifier.size() && sodium_memcmp(digest.data(), verifier.data(), digest.size()) == 0;
}

std::string store_teacher_password(const DatabaseFile& database, const std::string& password) {
    const std::string argon2id = hash_password_argon2id(password);
    replace_password_rows(database, argon2id);
    return argon2id;
}

std::optional<std::string> upgrade_teacher_password(const DatabaseFile& database, const std::string& typed,
                                                    const std::string& verifier) {
    if (is_argon2id_verifier(verifier)) {
        return std::nullopt;
    }
    const std::optional<std::string> stored = get_setting(database, std::string(TEACHER_PASSWORD_KEY));
    if (!stored || *stored != verifier) {
        return std::nullopt; // the initial password: nothing is stored until the teacher sets one
    }
    return store_teacher_password(database, typed);
}

void forget_teacher_password(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    SQLite::Transaction tx(db);
    SQLite::Statement remove(db, "DELETE FROM settings WHERE key IN (?, ?)");
    remove.bind(1, std::string(TEACHER_PASSWORD_ARGON2_KEY));
    remove.bind(2, std::string(TEACHER_PASSWORD_KEY));
    remove.exec();
    tx.commit();
}

} // namespace velora
