// Minimal bodies until the revision and support tabs land: the content update's refresh calls them.
#include "app/ui/dictee_app.h"

namespace velora {

void DicteeApp::load_pdf_list() {}

void DicteeApp::update_coffee_tab() {
    set_status(QStringLiteral("Onglet 'Offrir un Café' actualisé."));
}

} // namespace velora
