// Placeholder bodies until the revision and support tabs land.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::load_pdf_list() {}
void DicteeApp::update_coffee_tab() {}

} // namespace velora
