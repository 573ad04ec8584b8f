#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace velora {

// A MuPDF failure (or a page this viewer refuses to render); what() is MuPDF's own message.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A rendered page: RGB, 3 bytes a pixel, rows top to bottom without gaps (stride = 3 × width).
// Move-only; release() hands the buffer to a new owner (the window's image) without a copy.
class RgbPixels {
public:
    RgbPixels() = default;
    RgbPixels(int width, int height)
        : width_(width), height_(height), samples_(std::make_unique_for_overwrite<unsigned char[]>(
                                              static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height))) {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 3; }
    std::size_t size_bytes() const { return stride() * static_cast<std::size_t>(height_); }
    unsigned char* data() { return samples_.get(); }
    const unsigned char* data() const { return samples_.get(); }

    // Gives up the buffer; the caller frees it with delete[].
    unsigned char* release() { return samples_.release(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<unsigned char[]> samples_;
};

// Size of a page in points, its rotation applied.
struct PageSize {
    double width = 0;
    double height = 0;
};

// A page's bounding box in points, its rotation applied (the origin need not be 0).
struct PageBounds {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The size of the image render_page_to_width makes of a page of these bounds, without drawing
// it; {0, 0} when it would draw none (a width of 0 or less, a page of no width).
PixelSize page_pixels_at_width(const PageBounds& bounds, int width);

// The largest page image the viewer makes; a page whose image would be larger is refused with a
// PdfError rather than exhausting the memory of a school PC.
inline constexpr std::size_t MAX_PAGE_IMAGE_BYTES = std::size_t{256} << 20;

// One open document with its own MuPDF context, in the PDF module (velora-pdf.so), which the first
// document opens. Use it on one thread at a time. MuPDF's own warnings are swallowed: the caller
// reports failures from the exceptions.
class PdfDocument {
public:
    // Throws PdfError when the file cannot be opened as a document, or asks for a password, or
    // when the PDF module cannot be loaded.
    explicit PdfDocument(const std::filesystem::path& path);

    int page_count() const;

    // Throws PdfError when page `index` (from 0) cannot be loaded.
    PageSize page_size(int index) const;
    PageBounds page_bounds(int index) const;

    // Renders page `index` at `zoom` on both axes: RGB on white, annotations drawn.
    RgbPixels render_page(int index, double zoom) const;

    // Renders page `index` so that it comes out `width` pixels wide (zoom = width ÷ page width).
    RgbPixels render_page_to_width(int index, int width) const;

private:
    struct Close {
        void operator()(void* document) const;
    };
    std::unique_ptr<void, Close> document_;
    int page_count_ = 0;
};

} // namespace velora
