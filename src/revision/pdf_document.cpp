/*
 * Opens, measures and draws PDF pages through functions bound from a shared library at run time.
 * The first call to pdf_module loads the library and fills a table of function pointers that later
 * calls reuse. A PdfDocument owns the opaque handle returned by the module's open and passes it
 * back for each operation, until Close returns it to the same module. The module reports failure
 * with a result and a message, which the code here turns into a PdfError.
 */
#include "revision/pdf_document.h"

#include "base/dynamic_library.h"
#include "base/paths.h"

#include <cmath>
#include <mutex>

namespace velora {

namespace {

// The PDF module's entry points (revision/mupdf/mupdf_pages.cpp), bound at the first document.
struct PdfModule {
    void* (*open)(const char*, int&, std::string&) = nullptr;
    void (*close)(void*) = nullptr;
    bool (*bounds)(void*, int, PageBounds&, std::string&) = nullptr;
    PixelSize (*pixels_at_zoom)(const PageBounds&, double) = nullptr;
    bool (*render)(void*, int, double, RgbPixels&, std::string&) = nullptr;
    bool (*render_to_width)(void*, int, int, RgbPixels&, std::string&) = nullptr;
};

const PdfModule& pdf_module() {
    static DynamicLibrary library(path_to_utf8(program_module("velora-pdf.so")).c_str());
    static PdfModule module;
    static bool bound = false;
    static std::once_flag once;
    // Binding is tried once and stops at the first name that fails; `bound` then stays false and
    // later calls throw as well.
    std::call_once(once, [] {
        bound = library.bind(module.open, "velora_pdf_open") && library.bind(module.close, "velora_pdf_close") &&
                library.bind(module.bounds, "velora_pdf_bounds") &&
                library.bind(module.pixels_at_zoom, "velora_pdf_pixels_at_zoom") &&
                library.bind(module.render, "velora_pdf_render") &&
                library.bind(module.render_to_width, "velora_pdf_render_to_width");
    });
    if (!bound) {
        throw PdfError("module PDF illisible (" + library.error() + ")");
    }
    return module;
}

// The zoom that makes a page `width` pixels wide; 0 when there is none.
double zoom_for_width(const PageBounds& bounds, int width) {
    // Bounds from x0 = 10 to x1 = 410 are 400 points wide, so a width of 800 gives a zoom of 2.
    const double page_width = static_cast<double>(bounds.x1) - bounds.x0;
    return width > 0 && page_width > 0 ? static_cast<double>(width) / page_width : 0.0;
}

} // namespace

void PdfDocument::Close::operator()(void* document) const {
    // A handle exists only after a successful binding, so pdf_module() does not throw here, inside
    // a deleter.
    pdf_module().close(document);
}

PdfDocument::PdfDocument(const std::filesystem::path& path) {
    const PdfModule& module = pdf_module();
    std::string error;
    int pages = 0;
    void* document = module.open(path_to_utf8(path).c_str(), pages, error);
    if (document == nullptr) {
        throw PdfError(error);
    }
    document_.reset(document);
    page_count_ = pages;
}

int PdfDocument::page_count() const {
    return page_count_;
}

PageSize PdfDocument::page_size(int index) const {
    const PageBounds b = page_bounds(index);
    return {b.x1 - b.x0, b.y1 - b.y0};
}

PageBounds PdfDocument::page_bounds(int index) const {
    PageBounds bounds;
    std::string error;
    if (!pdf_module().bounds(document_.get(), index, bounds, error)) {
        throw PdfError(error);
    }
    return bounds;
}

PixelSize page_pixels_at_width(const PageBounds& bounds, int width) {
    const double zoom = zoom_for_width(bounds, width);
    // The 0 from zoom_for_width ends here, so bounds without a width never reach the module.
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        return {};
    }
    return pdf_module().pixels_at_zoom(bounds, zoom);
}

RgbPixels PdfDocument::render_page(int index, double zoom) const {
    RgbPixels pixels;
    std::string error;
    if (!pdf_module().render(document_.get(), index, zoom, pixels, error)) {
        throw PdfError(error);
    }
    return pixels;
}

RgbPixels PdfDocument::render_page_to_width(int index, int width) const {
    // Checked first, because such a width would give the module a zoom that is not positive.
    if (width <= 0) {
        throw PdfError("zone d'affichage trop étroite");
    }
    RgbPixels pixels;
    std::string error;
    if (!pdf_module().render_to_width(document_.get(), index, width, pixels, error)) {
        throw PdfError(error);
    }
    return pixels;
}

} // namespace velora
