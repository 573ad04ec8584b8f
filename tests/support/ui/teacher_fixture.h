#pragma once

// The teacher tab alone, with its login as a teacher opens it.
#include "base/install_config.h"
#include "support/ui/tab_fixture.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/teacher_tab.h"

#include <QLineEdit>

namespace velora::test {

using TeacherFixture = TabFixture<TeacherTab>;

// Opens the teacher area through the tab's login with the configuration's initial password; false
// when it stayed locked.
inline bool log_in_teacher(TeacherFixture& f) {
    f.find<QLineEdit>("teacher_password_entry")->setText(QString::fromStdString(f.config().default_password));
    f.tab().teacher_login();
    return f.shared()->teacher_access->is_open();
}
// Locks it again through the results panel's logout.
inline void log_out_teacher(TeacherFixture& f) {
    f.tab().teacher_logout();
}

} // namespace velora::test
