#pragma once

#include "base/ui/shared_context.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace velora {

// The teacher password form that the settings tab lays out: the new password twice and the
// button that changes it, through the teacher access, once the teacher area is open.
class PasswordForm final : public QWidget {
    Q_OBJECT

public:
    PasswordForm(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // The button: checks both entries, then stores the new password; every refusal is a box.
    void save_teacher_password();

Q_SIGNALS:
    void status_changed(const QString& message, bool is_error);

private:
    std::shared_ptr<const SharedContext> context_;
    QLineEdit* new_pass_entry_ = nullptr;
    QLineEdit* confirm_pass_entry_ = nullptr;
    QPushButton* change_password_btn_ = nullptr;
};

} // namespace velora
