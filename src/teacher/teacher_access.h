#pragma once

#include "store/database.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace velora {

// The moment of a login try; tests pass a clock they move by hand.
using LoginClock = std::function<std::chrono::steady_clock::time_point()>;

// Wrong passwords in a row that cost nothing; each one after them makes the next try wait
// 1 s, then 2, 4 … up to MAX_LOGIN_WAIT.
inline constexpr int FREE_LOGIN_FAILURES = 3;
inline constexpr std::chrono::seconds MAX_LOGIN_WAIT{30};

// The shortest teacher password, in characters (not bytes).
inline constexpr std::size_t MIN_TEACHER_PASSWORD_LENGTH = 4;

// Why a new password typed twice is refused, in French ("" when it may be stored): too short, or
// the confirmation differs. Taken as typed, never trimmed.
std::string new_password_refusal(const std::string& password, const std::string& confirmation);

// Who may open the teacher area: the password verifier in force and whether the area is open. The
// area is locked at start and its state lives in memory only. The teacher tab logs in and out
// through it; the settings tab's password form changes the password through it.
class TeacherAccess {
public:
    // too_soon: a try during the wait that wrong passwords earned, refused without the password
    // being checked, so that guessing is slow and the window's thread never waits.
    enum class Login { opened, nothing_typed, refused, too_soon };

    // `clock` defaults to the steady clock.
    TeacherAccess(DatabaseFile database, std::string password_hash, LoginClock clock = {});

    // Opens the area when `typed`, taken as typed (a trailing space makes another password), is
    // the password in force. An empty hash in force lets nobody in. An older database's unsalted
    // digest is replaced by the salted form at the login that proves the password. The count of
    // wrong passwords lives as long as this object (one window) and starts again at a login.
    Login log_in(const std::string& typed);
    void log_out() { open_ = false; }
    bool is_open() const { return open_; }

    // Whole seconds, rounded up, before a try is checked again; 0 when one would be now.
    int login_wait_seconds() const;
    // "Trop d'essais : réessayez dans 4 s." for the wait in force.
    std::string login_wait_message() const;

    // Stores `new_password` in the salted form and puts it in force at once. Throws, and the hash
    // in force stays, when it cannot be stored.
    void change_password(const std::string& new_password);

    // No password at all (none configured, none stored): nobody can log in until the first
    // teacher chooses one.
    bool needs_first_password() const { return password_hash_.empty(); }
    // The first password: stored as change_password does, and the area opens. Does nothing and
    // returns false once a password is in force, so it never replaces one without a login.
    bool choose_first_password(const std::string& password);

    const std::string& password_hash() const { return password_hash_; }

private:
    DatabaseFile database_;
    std::string password_hash_;
    LoginClock clock_;
    bool open_ = false;
    int failures_ = 0; // wrong passwords since the last login
    std::chrono::steady_clock::time_point last_failure_{};
};

} // namespace velora
