#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velora {

// A label of the teacher area's panels: its own font, over the panel's colour.
QLabel* make_panel_label(QWidget* parent, const QString& text, const QFont& font);

} // namespace velora
