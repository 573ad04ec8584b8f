#pragma once

class QApplication;

namespace velora {

// Puts Qt's own words in French, as the rest of the window: the buttons of the boxes (Oui/Non),
// the save dialog's labels, and what the toolkit names from the locale (file types such as
// "dossier", dates of the save dialog). Call once, after the application object exists.
void use_french_words(QApplication& app);

} // namespace velora
