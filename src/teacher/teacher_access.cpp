#include "teacher/teacher_access.h"

#include "base/french_errors.h"
#include "store/teacher_password.h"
#include "text/utf8.h"

#include <algorithm>

namespace velora {

namespace {

// The wait that `failures` wrong passwords in a row earn: none for the first ones, then doubling
// from one second to the ceiling.
std::chrono::seconds wait_after(int failures) {
    if (failures < FREE_LOGIN_FAILURES) {
        return std::chrono::seconds{0};
    }
    const int doublings = std::min(failures - FREE_LOGIN_FAILURES, 5); // 2^5 s is past the ceiling
    return std::min(std::chrono::seconds{1 << doublings}, MAX_LOGIN_WAIT);
}

} // namespace

std::string new_password_refusal(const std::string& password, const std::string& confirmation) {
    if (utf8_to_code_points(password).size() < MIN_TEACHER_PASSWORD_LENGTH) {
        return "Le mot de passe doit contenir au moins " + std::to_string(MIN_TEACHER_PASSWORD_LENGTH) + " caractères.";
    }
    if (password != confirmation) {
        return "Les deux mots de passe ne correspondent pas.";
    }
    return {};
}

TeacherAccess::TeacherAccess(DatabaseFile database, std::string password_hash, LoginClock clock)
    : database_(std::move(database)), password_hash_(std::move(password_hash)),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

int TeacherAccess::login_wait_seconds() const {
    const auto left = last_failure_ + wait_after(failures_) - clock_();
    return left.count() > 0 ? static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count()) : 0;
}

std::string TeacherAccess::login_wait_message() const {
    return "Trop d'essais : réessayez dans " + std::to_string(std::max(1, login_wait_seconds())) + " s.";
}

TeacherAccess::Login TeacherAccess::log_in(const std::string& typed) {
    if (typed.empty()) {
        return Login::nothing_typed;
    }
    if (login_wait_seconds() > 0) {
        return Login::too_soon;
    }
    if (!teacher_password_matches(typed, password_hash_)) {
        ++failures_;
        last_failure_ = clock_(); // after the check, which takes its time
        return Login::refused;
    }
    failures_ = 0;
    // An older database's unsalted digest gives way to the salted form now that the password is known.
    try {
        if (auto upgraded = upgrade_teacher_password(database_, typed, password_hash_)) {
            password_hash_ = std::move(*upgraded);
        }
    } catch (const std::exception& e) {
        print_original_error("mot de passe", e.what()); // the login still holds; the next one tries again
    }
    open_ = true;
    return Login::opened;
}

void TeacherAccess::change_password(const std::string& new_password) {
    password_hash_ = store_teacher_password(database_, new_password);
}

bool TeacherAccess::choose_first_password(const std::string& password) {
    if (!needs_first_password()) {
        return false;
    }
    change_password(password);
    failures_ = 0;
    open_ = true;
    return true;
}

} // namespace velora
