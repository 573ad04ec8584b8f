#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velora {

// An image file that cannot be shown; what() describes why (the image library's message when
// it comes from there).
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The support QR image is shown inside a square of this side.
inline constexpr int QR_BOX_SIZE = 250;

// The size that fits width × height into box × box with its proportions kept, scaling up or
// down: ratio = min(box ÷ width, box ÷ height) in double precision, each side truncated toward
// zero (333 × 333 gives 249 × 249). A side may come out 0 for a very thin image.
inline ImageSize fit_into_box(int width, int height, int box = QR_BOX_SIZE) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const double ratio = std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
    return {static_cast<int>(width * ratio), static_cast<int>(height * ratio)};
}

// Decoded pixels: RGBA, 4 bytes a pixel, rows top to bottom without gaps.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Reads an image file (JPEG, PNG, GIF, BMP, TIFF or WebP, recognised by its content) and
// resizes it with a Lanczos filter to fit_into_box. GraphicsMagick does it, in the module
// velora-images.so, opened at the first call. Throws ImageError when the file cannot be
// read or decoded, or when a side of the fitted size is 0.
RgbaImage load_image_fitted(const std::filesystem::path& file, int box = QR_BOX_SIZE);

} // namespace velora
