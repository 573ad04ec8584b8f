// Placeholder body until the content update lands.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::update_dictations() {}

} // namespace velora
