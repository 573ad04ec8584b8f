/*
 * Shows a course's pages as a scrolled column: the canvas turns wheel movement into steps of the
 * vertical scroll bar and reports size changes through a callback, while each page label reserves
 * its page's place and paints the image it was given. A label's height comes from the page size
 * and not from the image, so the column keeps its length as images arrive and are dropped.
 */
#include "revision/ui/pdf_canvas.h"

#include "base/ui/theme.h"
#include "revision/course_list.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace velora {

namespace {

void paint(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Base, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void paint_white(QWidget* widget) {
    paint(widget, Qt::white);
}

// The theme's colour between the pages, and where there is no page yet.
void paint_column_colour(QWidget* widget) {
    paint(widget, theme_color(ThemeRole::text_box));
}

} // namespace

PdfCanvas::PdfCanvas(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The column follows the view's width, and the scroll range follows the column's height.
    setWidgetResizable(true);
    paint_column_colour(this);
    paint_column_colour(viewport());
}

int PdfCanvas::unit_height() const {
    // Integer division: 605 pixels give 60, and a view under 10 pixels high gives 0.
    return viewport()->height() / 10;
}

void PdfCanvas::scroll_units(int units) {
    QScrollBar* bar = verticalScrollBar();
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
    // The base class fits the column to the new size first, so the callback finds it up to date.
    QScrollArea::resizeEvent(event);
    verticalScrollBar()->setSingleStep(std::max(1, unit_height()));
    if (on_resized_) {
        on_resized_();
    }
}

PdfPageLabel::PdfPageLabel(QSize page_size, QWidget* parent) : QLabel(parent), page_size_(page_size) {
    paint_white(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(page_size_.height());
}

void PdfPageLabel::set_image(const QImage& image) {
    image_ = image;
    update();
}

void PdfPageLabel::set_page_size(QSize page_size) {
    page_size_ = page_size;
    setFixedHeight(page_size_.height());
    updateGeometry();
}

QSize PdfPageLabel::sizeHint() const {
    return page_size_;
}

QSize PdfPageLabel::minimumSizeHint() const {
    // The column may get narrower than a page until it is drawn again: the page loses its sides.
    return {0, page_size_.height()};
}

void PdfPageLabel::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) {
        return; // the white background alone
    }
    QPainter painter(this);
    // The left edge goes negative when the label is narrower than the image: 500 against 600 gives
    // −50, which cuts 50 pixels off each side.
    const QRect target((width() - image_.width()) / 2, 0, image_.width(), image_.height());
    const QRect dirty = event->rect() & target;
    if (!dirty.isEmpty()) {
        // Moving the rectangle back by the target's corner gives the same part in image
        // coordinates, so nothing is scaled.
        painter.drawImage(dirty, image_, dirty.translated(-target.topLeft()));
    }
}

} // namespace velora
