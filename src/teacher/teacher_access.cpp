#include "teacher/teacher_access.h"

#include "base/french_errors.h"
#include "store/teacher_password.h"

namespace velora {

TeacherAccess::TeacherAccess(DatabaseFile database, std::string password_hash)
    : database_(std::move(database)), password_hash_(std::move(password_hash)) {}

TeacherAccess::Login TeacherAccess::log_in(const std::string& typed) {
    if (typed.empty()) {
        return Login::nothing_typed;
    }
    if (!teacher_password_matches(typed, password_hash_)) {
        return Login::refused;
    }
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

} // namespace velora
