/*
 * Builds a one-row panel whose checkbox turns the dyslexia font on or off, and keeps the box in
 * step with the stored setting. The constructor reads the setting once; after that each click is
 * written to the database first and announced by signal only when the write succeeded.
 */
#include "maintenance/ui/display_options.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "base/ui/reading_font.h"
#include "base/ui/theme.h"
#include "store/display_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <iostream>

namespace velora {

DisplayOptions::DisplayOptions(DatabaseFile database, QWidget* parent)
    : QFrame(parent), database_(std::move(database)) {
    setObjectName(QStringLiteral("settings_display_panel"));
    // The selector must match the object name set above; it keeps the background and rounded
    // corners off the child widgets.
    setStyleSheet(QStringLiteral("QFrame#settings_display_panel { background-color: %1; border-radius: 8px; }")
                      .arg(theme_hex(ThemeRole::window)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(18);
    auto* heading = new QLabel(QStringLiteral("Affichage"), this);
    heading->setFont(verdana(14, true));
    row->addWidget(heading);

    dyslexia_check_ = new QCheckBox(QStringLiteral("Police adaptée à la dyslexie"), this);
    dyslexia_check_->setObjectName(QStringLiteral("dyslexia_check"));
    dyslexia_check_->setToolTip(QStringLiteral("Le texte de la dictée et la correction en OpenDyslexic, "
                                               "avec plus d’espace entre les lignes."));
    // Stays false when the read throws, so the panel still opens, with the box unticked.
    bool stored = false;
    try {
        stored = read_display_settings(database_).dyslexia_font;
    } catch (const std::exception& e) {
        std::cout << "[AFFICHAGE] " << e.what() << std::endl;
    }
    dyslexia_check_->setChecked(stored);
    // clicked, not toggled: only the pupil's own toggles are saved.
    connect(dyslexia_check_, &QCheckBox::clicked, this, [this] { _save_dyslexia_font(); });
    row->addWidget(dyslexia_check_);
    row->addStretch(1);
}

void DisplayOptions::_save_dyslexia_font() {
    // The box has already changed when clicked arrives, so this is the new state.
    const bool on = dyslexia_check_->isChecked();
    try {
        store_dyslexia_font(database_, on);
    } catch (const std::exception& e) {
        std::cout << "[AFFICHAGE] " << e.what() << std::endl;
        // Back to the state before the click: a failed tick ends unticked. setChecked does not
        // emit clicked, so this does not start another save.
        dyslexia_check_->setChecked(!on);
        Q_EMIT status_changed(QStringLiteral("Police non enregistrée : ") + qs(french_failure(e)), true);
        return;
    }
    Q_EMIT dyslexia_font_changed(on);
    Q_EMIT status_changed(QStringLiteral("Police adaptée à la dyslexie : %1.")
                              .arg(on ? QStringLiteral("Activée") : QStringLiteral("Désactivée")),
                          false);
}

} // namespace velora
