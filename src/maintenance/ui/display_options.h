#pragma once

#include "store/database.h"

#include <QFrame>

class QCheckBox;

namespace velora {

// The pupil's side of the settings tab, "Affichage": options of the display alone, which change
// nothing of the teacher's and stay usable while the teacher's section is locked.
class DisplayOptions final : public QFrame {
    Q_OBJECT

public:
    DisplayOptions(DatabaseFile database, QWidget* parent);

Q_SIGNALS:
    // The dyslexia font was chosen or given up; stored already.
    void dyslexia_font_changed(bool on);
    void status_changed(const QString& message, bool is_error);

private:
    void _save_dyslexia_font();

    DatabaseFile database_;
    QCheckBox* dyslexia_check_ = nullptr;
};

} // namespace velora
