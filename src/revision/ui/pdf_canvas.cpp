/*
 * Shows white pages in a vertical scroll view and moves through them in tenths of the visible
 * height. A wheel event passes from wheelEvent to _on_mousewheel, where wheel_scroll_units turns
 * the delta into units, and scroll_units turns the units into pixels. Each page label keeps a
 * fixed height and paints its image itself.
 */
#include "revision/ui/pdf_canvas.h"

#include "revision/course_list.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace velora {

namespace {

void paint_white(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace

PdfCanvas::PdfCanvas(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The column follows the view's width, and the scroll range follows the column's height.
    setWidgetResizable(true);
    paint_white(this);
    paint_white(viewport());
}

int PdfCanvas::unit_height() const {
    return viewport()->height() / 10;
}

void PdfCanvas::scroll_units(int units) {
    QScrollBar* bar = verticalScrollBar();
    // The bar clamps the value to its range, so scrolling past either end stops there. With a
    // viewport 805 pixels high a unit is 80 pixels, and −2 units move up by 160.
    bar->setValue(bar->value() + units * unit_height());
}

void PdfCanvas::_on_mousewheel(int delta) {
    scroll_units(wheel_scroll_units(delta));
}

void PdfCanvas::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    _on_mousewheel(delta);
    event->accept();
}

void PdfCanvas::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Below 10 pixels of height a unit is 0, which would leave the bar's arrows without effect.
    verticalScrollBar()->setSingleStep(std::max(1, unit_height()));
}

PdfPageLabel::PdfPageLabel(const QImage& image, QWidget* parent) : QLabel(parent), image_(image) {
    paint_white(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(image_.height());
}

QSize PdfPageLabel::sizeHint() const {
    return image_.size();
}

QSize PdfPageLabel::minimumSizeHint() const {
    // The column may get narrower than a page after a resize: the page then loses its sides.
    return {0, image_.height()};
}

void PdfPageLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A 600-pixel page in an 800-pixel column starts at x = 100; in a 500-pixel column it starts
    // at −50 and loses 50 pixels on each side.
    const QRect target((width() - image_.width()) / 2, 0, image_.width(), image_.height());
    const QRect dirty = event->rect() & target;
    if (!dirty.isEmpty()) {
        painter.drawImage(dirty, image_, dirty.translated(-target.topLeft()));
    }
}

} // namespace velora
