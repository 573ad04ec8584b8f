#include "revision/pdf_document.h"

#include "app/paths.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velora {

namespace {

// MuPDF prints its warnings and errors on stderr by default; the viewer reports them itself.
void ignore_message(void*, const char*) {}

fz_context* new_quiet_context() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        throw PdfError("impossible de créer le contexte MuPDF");
    }
    fz_set_warning_callback(ctx, ignore_message, nullptr);
    fz_set_error_callback(ctx, ignore_message, nullptr);
    return ctx;
}

struct PageDeleter {
    fz_context* ctx;
    void operator()(fz_page* page) const { fz_drop_page(ctx, page); }
};
using PagePtr = std::unique_ptr<fz_page, PageDeleter>;

// Nothing between fz_try and fz_catch may throw a C++ exception or own a C++ object with a
// destructor (MuPDF unwinds with longjmp), so each call copies the message out and throws after.
PagePtr load_page(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
    fz_page* page = nullptr;
    bool failed = false;
    fz_var(page);
    fz_var(failed);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed) {
        fz_drop_page(ctx, page);
        throw PdfError(fz_caught_message(ctx));
    }
    return PagePtr(page, PageDeleter{ctx});
}

// The zoom that makes a page `width` pixels wide; 0 when there is none.
double zoom_for_width(fz_rect bounds, int width) {
    const double page_width = static_cast<double>(bounds.x1) - bounds.x0;
    return width > 0 && page_width > 0 ? static_cast<double>(width) / page_width : 0.0;
}

// The pixels a page covers at a zoom, as MuPDF rounds them.
fz_irect box_at_zoom(fz_rect bounds, double zoom) {
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    return fz_round_rect(fz_transform_rect(bounds, ctm));
}

RgbPixels draw_page(fz_context* ctx, fz_page* page, fz_rect bounds, double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        throw PdfError("facteur de zoom invalide");
    }
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    const fz_irect box = box_at_zoom(bounds, zoom);
    const long long width = static_cast<long long>(box.x1) - box.x0;
    const long long height = static_cast<long long>(box.y1) - box.y0;
    if (width <= 0 || height <= 0) {
        throw PdfError("page vide");
    }
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 3 > MAX_PAGE_IMAGE_BYTES) {
        throw PdfError("page trop grande pour être affichée");
    }

    // MuPDF draws straight into our buffer, so the page image is never copied.
    RgbPixels pixels(static_cast<int>(width), static_cast<int>(height));
    unsigned char* samples = pixels.data();
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    bool failed = false;
    fz_var(pix);
    fz_var(dev);
    fz_var(failed);
    fz_try(ctx) {
        pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, nullptr, 0, samples);
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        dev = fz_new_draw_device(ctx, ctm, pix);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed) {
        throw PdfError(fz_caught_message(ctx));
    }
    return pixels;
}

} // namespace

RgbPixels::RgbPixels(int width, int height)
    : width_(width), height_(height), samples_(std::make_unique_for_overwrite<unsigned char[]>(
                                          static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height))) {}

void PdfDocument::ContextDeleter::operator()(fz_context* ctx) const {
    fz_drop_context(ctx);
}

void PdfDocument::DocumentDeleter::operator()(fz_document* doc) const {
    fz_drop_document(ctx, doc);
}

PdfDocument::PdfDocument(const std::filesystem::path& path) : ctx_(new_quiet_context()) {
    fz_context* ctx = ctx_.get();
    const std::string utf8 = path_to_utf8(path);
    fz_document* doc = nullptr;
    fz_var(doc);
    int pages = 0;
    bool failed = false;
    bool locked = false;
    fz_var(pages);
    fz_var(failed);
    fz_var(locked);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, utf8.c_str());
        // An empty user password opens most "protected" course sheets; anything else is refused.
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "")) {
            locked = true;
        } else {
            pages = fz_count_pages(ctx, doc);
        }
    }
    fz_catch(ctx) {
        failed = true;
    }
    doc_ = std::unique_ptr<fz_document, DocumentDeleter>(doc, DocumentDeleter{ctx});
    if (failed) {
        throw PdfError(fz_caught_message(ctx));
    }
    if (locked) {
        throw PdfError("document protégé par un mot de passe");
    }
    page_count_ = pages;
}

PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
    if (this != &other) {
        doc_.reset();
        ctx_ = std::move(other.ctx_);
        doc_ = std::move(other.doc_);
        page_count_ = other.page_count_;
    }
    return *this;
}

int PdfDocument::page_count() const {
    return page_count_;
}

PageSize PdfDocument::page_size(int index) const {
    fz_rect bounds{};
    load_page(ctx_.get(), doc_.get(), index, &bounds);
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

PageBounds PdfDocument::page_bounds(int index) const {
    fz_rect bounds{};
    load_page(ctx_.get(), doc_.get(), index, &bounds);
    return {bounds.x0, bounds.y0, bounds.x1, bounds.y1};
}

PixelSize page_pixels_at_width(const PageBounds& b, int width) {
    const fz_rect bounds{b.x0, b.y0, b.x1, b.y1};
    const double zoom = zoom_for_width(bounds, width);
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        return {};
    }
    const fz_irect box = box_at_zoom(bounds, zoom);
    return {std::max(0, box.x1 - box.x0), std::max(0, box.y1 - box.y0)};
}

RgbPixels PdfDocument::render_page(int index, double zoom) const {
    fz_rect bounds{};
    PagePtr page = load_page(ctx_.get(), doc_.get(), index, &bounds);
    return draw_page(ctx_.get(), page.get(), bounds, zoom);
}

RgbPixels PdfDocument::render_page_to_width(int index, int width) const {
    if (width <= 0) {
        throw PdfError("zone d'affichage trop étroite");
    }
    fz_rect bounds{};
    PagePtr page = load_page(ctx_.get(), doc_.get(), index, &bounds);
    // Each page gets its own zoom, so pages of different sizes come out equally wide.
    const double zoom = zoom_for_width(bounds, width);
    if (!(zoom > 0)) {
        throw PdfError("page de largeur nulle");
    }
    return draw_page(ctx_.get(), page.get(), bounds, zoom);
}

} // namespace velora
