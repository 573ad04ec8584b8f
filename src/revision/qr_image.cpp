#include "revision/qr_image.h"

#include <Magick++.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

namespace velora {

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

bool starts_with(const std::string& bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() && std::string_view(bytes).substr(at, prefix.size()) == prefix;
}

// Only plain raster formats are decoded: the format is taken from the content, never from the
// name, so a file that is really PostScript or SVG is not handed to an outside interpreter.
const char* raster_format(const std::string& bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) {
        return "JPEG";
    }
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) {
        return "PNG";
    }
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) {
        return "GIF";
    }
    if (starts_with(bytes, "BM"sv)) {
        return "BMP";
    }
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) {
        return "TIFF";
    }
    if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) {
        return "WEBP";
    }
    return nullptr;
}

std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ImageError("fichier illisible");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ImageError("fichier illisible");
    }
    return bytes;
}

} // namespace

ImageSize fit_into_box(int width, int height, int box) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const double ratio = std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
    return {static_cast<int>(width * ratio), static_cast<int>(height * ratio)};
}

RgbaImage load_image_fitted(const std::filesystem::path& file, int box) {
    const std::string bytes = read_bytes(file);
    const char* format = raster_format(bytes);
    if (format == nullptr) {
        throw ImageError("format d'image non reconnu");
    }
    initialise_magick();
    try {
        Magick::Image image;
        image.quiet(true); // warnings (a slightly damaged JPEG) must not refuse an image that decodes
        image.read(Magick::Blob(bytes.data(), bytes.size()), std::string(format));
        const ImageSize size = fit_into_box(static_cast<int>(image.columns()), static_cast<int>(image.rows()), box);
        if (size.width <= 0 || size.height <= 0) {
            throw ImageError("image trop étroite pour être affichée (" + std::to_string(image.columns()) + " × " +
                             std::to_string(image.rows()) + ")");
        }
        Magick::Geometry geometry(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        geometry.aspect(true); // exactly this size: the ratio was worked out above
        image.resize(geometry, Magick::LanczosFilter);

        RgbaImage out;
        out.width = size.width;
        out.height = size.height;
        out.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
        image.write(0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), "RGBA",
                    Magick::CharPixel, out.pixels.data());
        return out;
    } catch (const Magick::Exception& e) {
        throw ImageError(e.what());
    }
}

} // namespace velora
