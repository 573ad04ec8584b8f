/*
 * Turns an image file into pixels that fit a box. The whole file is read into memory, its leading
 * bytes select a format name, and a function bound from a shared library decodes and resizes it.
 * Unrecognised content is refused before that library is loaded, and the bound function is kept
 * for later calls.
 */
#include "revision/qr_image.h"

#include "base/dynamic_library.h"
#include "base/paths.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

namespace velora {

namespace {

// The size test comes first, so a file shorter than the signature does not match and substr never
// starts past the end.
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
    // TIFF has two byte orders. The sv suffix counts the zero byte, so all four bytes are
    // compared; a plain C string would end at the zero.
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) {
        return "TIFF";
    }
    // RIFF also wraps other content, such as WAV audio, so the type at byte 8, after the four-byte
    // size, must match too.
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
    // An empty file passes and gives an empty string, which raster_format then does not recognise.
    if (in.bad()) {
        throw ImageError("fichier illisible");
    }
    return bytes;
}

} // namespace

RgbaImage load_image_fitted(const std::filesystem::path& file, int box) {
    const std::string bytes = read_bytes(file);
    const char* format = raster_format(bytes);
    if (format == nullptr) {
        throw ImageError("format d'image non reconnu");
    }
    using FitImage = bool (*)(const std::string&, const char*, int, RgbaImage&, std::string&);
    static DynamicLibrary module(path_to_utf8(program_module("velora-images.so")).c_str());
    static FitImage fit = nullptr;
    static std::once_flag bound;
    std::call_once(bound, [] { module.bind(fit, "velora_fit_image"); });
    if (fit == nullptr) {
        throw ImageError("module d'images illisible (" + module.error() + ")");
    }
    RgbaImage out;
    std::string error;
    if (!fit(bytes, format, box, out, error)) {
        throw ImageError(error);
    }
    return out;
}

} // namespace velora
