// The PDF module (velora-pdf.so): MuPDF, with the libraries it brings (JPEG 2000, JBIG2, JPEG,
// its JavaScript and HTML parsers), loaded only when the revision tab first opens a course
// (revision/pdf_document.cpp opens it). Nothing here throws across the module's edge: each entry
// point says whether it worked and gives MuPDF's message when it did not.
#include "revision/pdf_document.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <string>

#define VELORA_PDF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using velora::MAX_PAGE_IMAGE_BYTES;
using velora::PageBounds;
using velora::PixelSize;
using velora::RgbPixels;

// A failure inside the module, turned into the caller's message at its edge.
struct Failure {
    std::string message;
};

// MuPDF prints its warnings and errors on stderr by default; the viewer reports them itself.
void ignore_message(void*, const char*) {}

// One open document with its own context.
struct Document {
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;

    ~Document() {
        fz_drop_document(ctx, doc); // the document before its context
        fz_drop_context(ctx);
    }
};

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
        throw Failure{fz_caught_message(ctx)};
    }
    return PagePtr(page, PageDeleter{ctx});
}

// The pixels a page covers at a zoom, as MuPDF rounds them.
fz_irect box_at_zoom(fz_rect bounds, double zoom) {
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    return fz_round_rect(fz_transform_rect(bounds, ctm));
}

RgbPixels draw_page(fz_context* ctx, fz_page* page, fz_rect bounds, double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        throw Failure{"facteur de zoom invalide"};
    }
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    const fz_irect box = box_at_zoom(bounds, zoom);
    const long long width = static_cast<long long>(box.x1) - box.x0;
    const long long height = static_cast<long long>(box.y1) - box.y0;
    if (width <= 0 || height <= 0) {
        throw Failure{"page vide"};
    }
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 3 > MAX_PAGE_IMAGE_BYTES) {
        throw Failure{"page trop grande pour être affichée"};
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
        throw Failure{fz_caught_message(ctx)};
    }
    return pixels;
}

// Runs `step`, reporting a failure (or running out of memory) in `error`.
template <typename Step> bool guarded(std::string& error, Step step) {
    try {
        step();
        return true;
    } catch (const Failure& f) {
        error = f.message;
    } catch (const std::bad_alloc&) {
        error = "mémoire insuffisante";
    }
    return false;
}

} // namespace

// Opens the document at `utf8_path`; nullptr with `error` set when it cannot be opened as a
// document, or asks for a password.
VELORA_PDF_EXPORT void* velora_pdf_open(const char* utf8_path, int& pages, std::string& error) {
    auto document = std::make_unique<Document>();
    document->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (document->ctx == nullptr) {
        error = "impossible de créer le contexte MuPDF";
        return nullptr;
    }
    fz_context* ctx = document->ctx;
    fz_set_warning_callback(ctx, ignore_message, nullptr);
    fz_set_error_callback(ctx, ignore_message, nullptr);
    fz_document* doc = nullptr;
    fz_var(doc);
    int count = 0;
    bool failed = false;
    bool locked = false;
    fz_var(count);
    fz_var(failed);
    fz_var(locked);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, utf8_path);
        // An empty user password opens most "protected" course sheets; anything else is refused.
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "")) {
            locked = true;
        } else {
            count = fz_count_pages(ctx, doc);
        }
    }
    fz_catch(ctx) {
        failed = true;
    }
    document->doc = doc;
    if (failed) {
        error = fz_caught_message(ctx);
        return nullptr;
    }
    if (locked) {
        error = "document protégé par un mot de passe";
        return nullptr;
    }
    pages = count;
    return document.release();
}

VELORA_PDF_EXPORT void velora_pdf_close(void* document) {
    delete static_cast<Document*>(document);
}

// Page `index`'s bounding box in points, its rotation applied.
VELORA_PDF_EXPORT bool velora_pdf_bounds(void* document, int index, PageBounds& out, std::string& error) {
    const auto* d = static_cast<Document*>(document);
    return guarded(error, [&] {
        fz_rect bounds{};
        load_page(d->ctx, d->doc, index, &bounds);
        out = {bounds.x0, bounds.y0, bounds.x1, bounds.y1};
    });
}

// The pixels page bounds `b` cover at `zoom`, as the renderer rounds them.
VELORA_PDF_EXPORT PixelSize velora_pdf_pixels_at_zoom(const PageBounds& b, double zoom) {
    const fz_irect box = box_at_zoom(fz_rect{b.x0, b.y0, b.x1, b.y1}, zoom);
    return {std::max(0, box.x1 - box.x0), std::max(0, box.y1 - box.y0)};
}

// Page `index` drawn `width` pixels wide (each page its own zoom, so pages of different sizes come
// out equally wide), RGB on white with its annotations.
VELORA_PDF_EXPORT bool velora_pdf_render_to_width(void* document, int index, int width, RgbPixels& out,
                                                  std::string& error) {
    const auto* d = static_cast<Document*>(document);
    return guarded(error, [&] {
        fz_rect bounds{};
        PagePtr page = load_page(d->ctx, d->doc, index, &bounds);
        const double page_width = static_cast<double>(bounds.x1) - bounds.x0;
        if (!(page_width > 0)) {
            throw Failure{"page de largeur nulle"};
        }
        out = draw_page(d->ctx, page.get(), bounds, width / page_width);
    });
}

// Page `index` drawn at `zoom`, RGB on white with its annotations.
VELORA_PDF_EXPORT bool velora_pdf_render(void* document, int index, double zoom, RgbPixels& out, std::string& error) {
    const auto* d = static_cast<Document*>(document);
    return guarded(error, [&] {
        fz_rect bounds{};
        PagePtr page = load_page(d->ctx, d->doc, index, &bounds);
        out = draw_page(d->ctx, page.get(), bounds, zoom);
    });
}
