#pragma once

#include "store/database.h"

#include <optional>
#include <string>

namespace velora {

// The password as libsodium's Argon2id string (crypto_pwhash_str, salted, with the interactive
// limits: about a tenth of a second and 64 MiB). Throws std::runtime_error when libsodium fails.
std::string hash_password_argon2id(const std::string& password);

// True when the verifier is an Argon2id string rather than an unsalted SHA-256 digest.
bool is_argon2id_verifier(const std::string& verifier);

// True when `typed` opens the teacher area for the verifier in force: an Argon2id string, or the
// unsalted SHA-256 digest of an older database or of the installation's initial password. An
// empty verifier lets nobody in.
bool teacher_password_matches(const std::string& typed, const std::string& verifier);

// Stores a new password in the Argon2id form and removes the older SHA-256 row, in one
// transaction. Returns the verifier now in force. Throws SQLite::Exception.
std::string store_teacher_password(const DatabaseFile& database, const std::string& password);

// After a successful login against the SHA-256 row of an older database: stores the Argon2id form
// in its place and returns it. nullopt when there is nothing to replace (the verifier is already
// Argon2id, or it is the initial password's digest, which is never stored). Throws
// SQLite::Exception.
std::optional<std::string> upgrade_teacher_password(const DatabaseFile& database, const std::string& typed,
                                                    const std::string& verifier);

// Forgets the stored password in both forms, so the installation's initial password applies again.
void forget_teacher_password(const DatabaseFile& database);

} // namespace velora
