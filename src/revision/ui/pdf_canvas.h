#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollArea>

#include <functional>

namespace velora {

// The page area of the revision tab: a vertically scrolled view in the theme's colour whose
// column is always as wide as the view (the scroll area resizes it), with no horizontal bar.
class PdfCanvas final : public QScrollArea {
public:
    explicit PdfCanvas(QWidget* parent);

    // One unit of scrolling: a tenth of the visible height.
    int unit_height() const;
    void scroll_units(int units);

    // Scrolls by −delta ÷ 120 units, truncated toward zero. X11's wheel buttons 4 and 5 reach
    // Qt as wheel events of ±120, so they scroll one unit up or down.
    void _on_mousewheel(int delta);

    // Called after each change of size (the pages follow the new width).
    void set_on_resized(std::function<void()> on_resized) { on_resized_ = std::move(on_resized); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> on_resized_;
};

// One page of the column: white across it, `page_size` high, with the page image centred at its
// own size once it is drawn (white until then, and again once it is dropped). It paints the image
// itself, so a page is held once (as the QImage of pdf_images) and not again as a pixmap.
class PdfPageLabel final : public QLabel {
public:
    PdfPageLabel(QSize page_size, QWidget* parent);

    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    // The place the page takes at a new width; the image stays until another replaces it.
    void set_page_size(QSize page_size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize page_size_;
    QImage image_;
};

} // namespace velora
