/*
 * Builds the form that replaces the teacher's password and carries the change through. A click
 * runs save_teacher_password, which goes through three gates in order: the teacher area is open,
 * the two entries are accepted, and the teacher access stores the password. A failure at one of
 * them shows a box and returns with both entries untouched; only a full success clears them and
 * emits status_changed.
 */
#include "teacher/ui/password_change.h"

#include "base/french_errors.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/masked_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

namespace velora {

namespace {

QLabel* add_label(QWidget* parent, QVBoxLayout* layout, const QString& text) {
    auto* label = new QLabel(text, parent);
    layout->addWidget(label);
    return label;
}

QLineEdit* add_entry(QWidget* parent, QVBoxLayout* layout, const QString& name) {
    QLineEdit* entry = make_masked_entry(parent, name);
    entry->setFixedWidth(260);
    layout->addWidget(entry, 0, Qt::AlignLeft);
    return entry;
}

} // namespace

PasswordForm::PasswordForm(std::shared_ptr<const SharedContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("password_form"));
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    add_label(this, form, QStringLiteral("Mot de passe Professeur"))->setFont(verdana(14, true));
    add_label(this, form, QStringLiteral("Nouveau mot de passe:"));
    new_pass_entry_ = add_entry(this, form, QStringLiteral("new_pass_entry"));
    add_label(this, form, QStringLiteral("Confirmer:"));
    confirm_pass_entry_ = add_entry(this, form, QStringLiteral("confirm_pass_entry"));
    change_password_btn_ = new QPushButton(QStringLiteral("Modifier le mot de passe"), this);
    change_password_btn_->setObjectName(QStringLiteral("change_password_btn"));
    connect(change_password_btn_, &QPushButton::clicked, this, [this] { save_teacher_password(); });
    form->addSpacing(4);
    form->addWidget(change_password_btn_, 0, Qt::AlignLeft);
}

void PasswordForm::save_teacher_password() {
    // Both pointers are used without a check, so the context must hold the dialogs and the teacher
    // access before the button can be clicked.
    Dialogs& dialogs = *context_->dialogs;
    TeacherAccess& access = *context_->teacher_access;
    const QString title = QStringLiteral("Erreur");
    if (!access.is_open()) {
        dialogs.show_error(window(), title,
                           QStringLiteral("Connectez-vous d'abord dans l'onglet « Mode Professeur » pour modifier "
                                          "le mot de passe."));
        return;
    }
    // An empty text means the two entries are accepted; any other text is the reason, shown to the
    // teacher as it stands.
    const std::string refusal =
        new_password_refusal(new_pass_entry_->text().toStdString(), confirm_pass_entry_->text().toStdString());
    if (!refusal.empty()) {
        dialogs.show_error(window(), title, qs(refusal));
        return;
    }
    try {
        // Failure is known only by an exception: no result is read, and going past the try block
        // counts as success.
        access.change_password(new_pass_entry_->text().toStdString());
    } catch (const std::exception& e) {
        // The hash in force and both entries stay as they were: the teacher can try again.
        std::cerr << "[ERREUR MOT DE PASSE] " << e.what() << std::endl;
        dialogs.show_error(window(), title,
                           QStringLiteral("Le mot de passe n'a pas été enregistré : ") + qs(french_failure(e)));
        return;
    }
    // Emptied only once the change has gone through, so the new password does not stay in the
    // form.
    new_pass_entry_->clear();
    confirm_pass_entry_->clear();
    dialogs.show_info(window(), QStringLiteral("Succès"), QStringLiteral("Mot de passe professeur modifié."));
    // The false marks the message as a success rather than an error.
    Q_EMIT status_changed(QStringLiteral("Mot de passe professeur mis à jour."), false);
}

} // namespace velora
