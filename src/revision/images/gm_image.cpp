// The image module (velora-images.so): GraphicsMagick, with its dozens of coders, loaded only
// when the support tab first shows its QR image (revision/qr_image.cpp opens it).
#include "revision/qr_image.h"

#include <Magick++.h>

#include <mutex>
#include <string>

namespace {

void initialise_magick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // One small image: OpenMP's worker threads would cost more than they save, and spin on
        // every core afterwards.
        MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
    });
}

} // namespace

// Decodes `bytes` (of the raster `format`, already recognised from the content) and resizes it
// with a Lanczos filter to fit_into_box(box). False with `error` set when it cannot; never throws.
extern "C" __attribute__((visibility("default"))) bool
velora_fit_image(const std::string& bytes, const char* format, int box, velora::RgbaImage& out, std::string& error) {
    using namespace velora;
    try {
        initialise_magick();
        Magick::Image image;
        image.quiet(true); // warnings (a slightly damaged JPEG) must not refuse an image that decodes
        image.read(Magick::Blob(bytes.data(), bytes.size()), std::string(format));
        const ImageSize size = fit_into_box(static_cast<int>(image.columns()), static_cast<int>(image.rows()), box);
        if (size.width <= 0 || size.height <= 0) {
            error = "image trop étroite pour être affichée (" + std::to_string(image.columns()) + " × " +
                    std::to_string(image.rows()) + ")";
            return false;
        }
        Magick::Geometry geometry(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        geometry.aspect(true); // exactly this size: the ratio was worked out above
        image.resize(geometry, Magick::LanczosFilter);

        out.width = size.width;
        out.height = size.height;
        out.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
        image.write(0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), "RGBA",
                    Magick::CharPixel, out.pixels.data());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
