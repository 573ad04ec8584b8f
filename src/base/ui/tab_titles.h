#pragma once

#include <QString>

namespace velora {

// The six tab titles, in their order; a title is also the key by which a tab is found.
inline QString student_tab_title() {
    return QStringLiteral("Mode Élève \U0001F9D1\u200D\U0001F393");
}
inline QString revision_tab_title() {
    return QStringLiteral("Mode Révision \U0001F4D6");
}
inline QString teacher_tab_title() {
    return QStringLiteral("Mode Professeur \U0001F9D1\u200D\U0001F3EB");
}
inline QString settings_tab_title() {
    return QStringLiteral("Paramètres \u2699\uFE0F");
}
inline QString coffee_tab_title() {
    return QStringLiteral("Offrir un Café \u2615");
}
inline QString about_tab_title() {
    return QStringLiteral("À Propos \u2139\uFE0F");
}

} // namespace velora
