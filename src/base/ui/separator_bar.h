#pragma once

#include "base/ui/theme.h"

#include <QColor>
#include <QFrame>
#include <QString>

namespace velora {

// A thin rule filled with one colour. Horizontal: `thickness` high, stretched in width by the
// parent's layout; any other orientation: `thickness` wide, stretched in height.
class SeparatorBar : public QFrame {
public:
    explicit SeparatorBar(QWidget* parent, const QString& orient = QStringLiteral("horizontal"),
                          const QColor& color = theme_color(ThemeRole::frame), int thickness = 2);
};

} // namespace velora
