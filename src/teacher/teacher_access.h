#pragma once

#include "store/database.h"

#include <string>

namespace velora {

// Who may open the teacher area: the password verifier in force and whether the area is open. The
// area is locked at start and its state lives in memory only. The teacher tab logs in and out
// through it; the settings tab's password form changes the password through it.
class TeacherAccess {
public:
    enum class Login { opened, nothing_typed, refused };

    TeacherAccess(DatabaseFile database, std::string password_hash);

    // Opens the area when `typed`, taken as typed (a trailing space makes another password), is
    // the password in force. An empty hash in force lets nobody in. An older database's unsalted
    // digest is replaced by the salted form at the login that proves the password.
    Login log_in(const std::string& typed);
    void log_out() { open_ = false; }
    bool is_open() const { return open_; }

    // Stores `new_password` in the salted form and puts it in force at once. Throws, and the hash
    // in force stays, when it cannot be stored.
    void change_password(const std::string& new_password);

    const std::string& password_hash() const { return password_hash_; }

private:
    DatabaseFile database_;
    std::string password_hash_;
    bool open_ = false;
};

} // namespace velora
