// Placeholder bodies until the runner lands.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::load_classes() {}
void DicteeApp::update_controls() {}
void DicteeApp::start_dictation() {}
void DicteeApp::stop_dictation() {}
void DicteeApp::listen_full() {}

} // namespace velora
