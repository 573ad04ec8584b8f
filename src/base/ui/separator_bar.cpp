/*
 * Makes a coloured rule from the palette's background fill and a size fixed along one axis.
 */
#include "base/ui/separator_bar.h"

#include <QPalette>

namespace velora {

SeparatorBar::SeparatorBar(QWidget* parent, const QString& orient, const QColor& color, int thickness)
    : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // Qt leaves a child widget's background unfilled by default, so the colour would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    if (orient == u"horizontal") {
        setFixedHeight(thickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(thickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

} // namespace velora
