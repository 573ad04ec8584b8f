#include "app/ui/dictee_app.h"

#include "app/french_errors.h"
#include "app/ui/tab_titles.h"
#include "app/ui/theme.h"
#include "store/teacher_password.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velora {

void DicteeApp::teacher_login() {
    // Taken as typed: a trailing space makes another password.
    const QString typed = teacher_password_entry->text();
    if (typed.isEmpty()) {
        teacher_error_label->setText(QStringLiteral("Entrez le mot de passe."));
        set_text_color(teacher_error_label, QString::fromLatin1(STATUS_ERROR_COLOR));
        return;
    }
    // An empty hash in force lets nobody in.
    if (!teacher_password_matches(typed.toStdString(), teacher_password_hash)) {
        teacher_error_label->setText(QStringLiteral("Mot de passe incorrect."));
        set_text_color(teacher_error_label, QString::fromLatin1(STATUS_ERROR_COLOR));
        return;
    }
    // An older database's unsalted digest gives way to the salted form now that the password is known.
    try {
        if (auto upgraded = upgrade_teacher_password(paths().db_path, typed.toStdString(), teacher_password_hash)) {
            teacher_password_hash = *upgraded;
        }
    } catch (const std::exception& e) {
        print_original_error("mot de passe", e.what()); // the login still holds; the next one tries again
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
