#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollArea>

namespace velora {

// The page area of the revision tab: a white, vertically scrolled view whose column is always as
// wide as the view (the scroll area resizes it), with no horizontal bar.
class PdfCanvas final : public QScrollArea {
public:
    explicit PdfCanvas(QWidget* parent);

    // One unit of scrolling: a tenth of the visible height.
    int unit_height() const;
    void scroll_units(int units);

    // Scrolls by −delta ÷ 120 units, truncated toward zero. X11's wheel buttons 4 and 5 reach
    // Qt as wheel events of ±120, so they scroll one unit up or down.
    void _on_mousewheel(int delta);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// One page on show: white across the column, the page image centred at its own size. It paints
// the image itself, so a page is held once (as the QImage of pdf_images) and not again as a pixmap.
class PdfPageLabel final : public QLabel {
public:
    PdfPageLabel(const QImage& image, QWidget* parent);

    const QImage& image() const { return image_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace velora
