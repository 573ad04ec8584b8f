// Placeholder body until the teacher area lands.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::save_teacher_password() {}

} // namespace velora
