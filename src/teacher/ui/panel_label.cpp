/*
 * Makes a label with a translucent background; a parent, when given, owns and deletes it.
 */
#include "teacher/ui/panel_label.h"

#include <QLabel>

namespace velora {

QLabel* make_panel_label(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace velora
