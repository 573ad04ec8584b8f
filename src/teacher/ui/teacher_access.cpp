/*
 * Opens and closes the teacher area inside the application window. Login hashes the typed text,
 * compares it with the hash in force, then swaps the login panel for the results panel and loads
 * the results. Logout undoes the swap, disables the buttons and returns to the student tab.
 */
#include "app/ui/dictee_app.h"

#include "app/ui/tab_titles.h"
#include "app/ui/theme.h"
#include "store/settings_store.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velora {

void DicteeApp::teacher_login() {
    // Taken as typed: a trailing space makes another password.
    const QString typed = teacher_password_entry->text();
    // Tested apart from a wrong password so that an empty field gets its own message.
    if (typed.isEmpty()) {
        teacher_error_label->setText(QStringLiteral("Entrez le mot de passe."));
        set_tone(teacher_error_label, StatusTone::error);
        return;
    }
    // An empty hash in force lets nobody in: no digest is empty.
    if (teacher_password_hash.empty() || hash_password(typed.toStdString()) != teacher_password_hash) {
        teacher_error_label->setText(QStringLiteral("Mot de passe incorrect."));
        set_tone(teacher_error_label, StatusTone::error);
        return;
    }
    teacher_error_label->setText(QStringLiteral("Connexion réussie."));
    set_text_color(teacher_error_label, QStringLiteral("#A8D0FF"));
    login_panel->hide();
    results_panel->show();
    reload_btn->setEnabled(true);
    export_btn->setEnabled(true);
    logout_btn->setEnabled(true);
    teacher_area_open = true;
    load_results();
}

void DicteeApp::teacher_logout() {
    // Left in place, the typed password would let a click on the login button open the area again.
    teacher_password_entry->clear();
    teacher_error_label->clear();
    results_panel->hide();
    logout_btn->setEnabled(false);
    export_btn->setEnabled(false);
    reload_btn->setEnabled(false);
    login_panel->show();
    teacher_area_open = false;
    show_tab(student_tab_title());
}

} // namespace velora
