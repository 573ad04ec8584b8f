#pragma once

class QApplication;

namespace velora {

// Puts Qt's own words in French, as the rest of the window: the buttons of the boxes (Oui/Non),
// the labels of the save dialog and the file types it lists ("Dossier", "document CSV").
// Call once, after the application object exists.
void use_french_words(QApplication& app);

} // namespace velora
