// Placeholder body until the correction lands.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::correct_student_dictation() {}

} // namespace velora
