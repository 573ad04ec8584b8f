#include "teacher/teacher_access.h"

#include "app/constants.h"
#include "store/settings_store.h"

namespace velora {

TeacherAccess::TeacherAccess(DatabaseFile database, std::string password_hash)
    : database_(std::move(database)), password_hash_(std::move(password_hash)) {}

TeacherAccess::Login TeacherAccess::log_in(const std::string& typed) {
    if (typed.empty()) {
        return Login::nothing_typed;
    }
    if (password_hash_.empty() || hash_password(typed) != password_hash_) {
        return Login::refused;
    }
    open_ = true;
    return Login::opened;
}

void TeacherAccess::change_password(const std::string& new_password) {
    std::string new_hash = hash_password(new_password);
    set_setting(database_, std::string(TEACHER_PASSWORD_KEY), new_hash);
    password_hash_ = std::move(new_hash);
}

} // namespace velora
