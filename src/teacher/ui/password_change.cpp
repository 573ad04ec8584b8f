#include "app/ui/dictee_app.h"

#include "app/constants.h"
#include "app/french_errors.h"
#include "store/teacher_password.h"

#include <QLineEdit>

#include <iostream>

namespace velora {

void DicteeApp::save_teacher_password() {
    const QString title = QStringLiteral("Erreur");
    if (!teacher_area_open) {
        dialogs().show_error(this, title,
                             QStringLiteral("Connectez-vous d'abord dans l'onglet « Mode Professeur » pour modifier "
                                            "le mot de passe."));
        return;
    }
    // As typed, never trimmed; the length counts characters, not bytes.
    const QString new_password = new_pass_entry->text();
    const QString confirmation = confirm_pass_entry->text();
    if (new_password.toUcs4().size() < 4) {
        dialogs().show_error(this, title, QStringLiteral("Mot de passe doit contenir au moins 4 caractères."));
        return;
    }
    if (new_password != confirmation) {
        dialogs().show_error(this, title, QStringLiteral("Mots de passe ne correspondent pas."));
        return;
    }
    std::string new_hash;
    try {
        new_hash = store_teacher_password(paths().db_path, new_password.toStdString());
    } catch (const std::exception& e) {
        // The hash in force and both entries stay as they were: the teacher can try again.
        std::cerr << "[ERREUR MOT DE PASSE] " << e.what() << std::endl;
        dialogs().show_error(this, title,
                             QStringLiteral("Le mot de passe n'a pas été enregistré : ") +
                                 QString::fromStdString(french_failure(e)));
        return;
    }
    teacher_password_hash = new_hash;
    new_pass_entry->clear();
    confirm_pass_entry->clear();
    dialogs().show_info(this, QStringLiteral("Succès"), QStringLiteral("Mot de passe professeur modifié."));
    set_status(QStringLiteral("Mot de passe professeur mis à jour."));
}

} // namespace velora
