/*
 * Checks how a picture is fitted into a box of 250 x 250: fit_into_box for the arithmetic alone,
 * load_image_fitted for the whole way from file bytes to RGBA pixels. The input pictures are
 * encoded in memory through Magick++ and then written out, so a file's content and its extension
 * can disagree. Files that cannot be decoded, or that would shrink to nothing, must end in
 * ImageError.
 */
#include "revision/qr_image.h"
#include "support/temp_dir.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace velora;

namespace {

// Writes a real image file through GraphicsMagick; `format` is its coder name ("PNG", "JPEG"...).
std::filesystem::path write_image(const test::TempDir& dir, const std::string& name, int w, int h,
                                  const std::string& format, const std::string& color = "#3366CC") {
    // GraphicsMagick has to be initialised before the first Image or Color is made.
    Magick::InitializeMagick(nullptr);
    Magick::Image image(Magick::Geometry(static_cast<unsigned>(w), static_cast<unsigned>(h)), Magick::Color(color));
    image.magick(format);
    Magick::Blob blob;
    // Writing to a blob leaves the choice of coder to magick(format); no file name takes part. The
    // blob's length is passed on below because encoded bytes may contain zeros.
    image.write(&blob);
    test::write_file(dir / name, std::string(static_cast<const char*>(blob.data()), blob.length()));
    return dir / name;
}

} // namespace

TEST(QrImage, FitsIntoTheBoxWithTruncatedDoubleRatio) {
    // The smaller of 250/w and 250/h scales both sides, and fractions are cut off: 100 x 50 takes
    // 2.5 and gives 250 x 125. For 333 the product falls just short of 250 in double, hence 249. A
    // side of 1 against 1000 becomes 0.25, cut to 0, and an empty side gives 0 x 0 instead of
    // being scaled by the other one.
    const struct {
        int w, h;
        ImageSize expected;
    } cases[] = {
        {500, 300, {250, 150}}, {300, 1000, {75, 250}}, {100, 50, {250, 125}}, {333, 333, {249, 249}},
        {250, 250, {250, 250}}, {1, 1000, {0, 250}},    {0, 10, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_into_box(c.w, c.h), c.expected) << c.w << " x " << c.h;
    }
}

TEST(QrImage, LoadsAndResizesRealFilesToTheFittedSize) {
    test::TempDir dir;
    const struct {
        int w, h;
        const char* format;
        ImageSize expected;
    } cases[] = {
        {500, 300, "PNG", {250, 150}},
        {300, 1000, "JPEG", {75, 250}},
        {100, 50, "GIF", {250, 125}},
        {333, 333, "BMP", {249, 249}},
    };
    for (const auto& c : cases) {
        // The name says JPEG whatever the content, as the shipped file name does.
        const auto path = write_image(dir, std::string("qr_") + c.format + ".jpg", c.w, c.h, c.format);
        const RgbaImage image = load_image_fitted(path);
        EXPECT_EQ(image.width, c.expected.width) << c.format;
        EXPECT_EQ(image.height, c.expected.height) << c.format;
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width * image.height * 4));
        // Solid #3366CC, opaque, survives the resize (JPEG within its loss).
        const unsigned char* mid = image.pixels.data() + (image.pixels.size() / 8) * 4;
        // Dividing by 8 before multiplying by 4 keeps the offset on the first byte of a pixel: 250
        // x 150 has 150,000 bytes, so this is pixel 18,750 at byte 75,000.
        EXPECT_NEAR(mid[0], 0x33, 6) << c.format;
        EXPECT_NEAR(mid[1], 0x66, 6) << c.format;
        EXPECT_NEAR(mid[2], 0xCC, 6) << c.format;
        EXPECT_EQ(mid[3], 255) << c.format;
    }
}

TEST(QrImage, ResizesWithALanczosFilter) {
    // Upscaling a sharp step between two mid greys: a Lanczos kernel has negative lobes and rings
    // past both levels near the edge; box, triangle or nearest filters never leave [64, 192].
    test::TempDir dir;
    Magick::InitializeMagick(nullptr);
    Magick::Image image(Magick::Geometry(20, 20), Magick::Color("#404040"));
    image.fillColor(Magick::Color("#C0C0C0"));
    // Columns 10 to 19 turn light, which puts the step in the middle, near column 125 once
    // enlarged to 250.
    image.draw(Magick::DrawableRectangle(10, 0, 19, 19));
    image.magick("PNG");
    Magick::Blob blob;
    image.write(&blob);
    test::write_file(dir / "step.png", std::string(static_cast<const char*>(blob.data()), blob.length()));

    const RgbaImage out = load_image_fitted(dir / "step.png");
    ASSERT_EQ(out.width, 250);
    int lowest = 255, highest = 0;
    const size_t row = 125;
    for (int x = 0; x < out.width; ++x) {
        // Only the first channel is read, since the three are equal in a grey.
        const int v = out.pixels[(row * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4];
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // Both comparisons are strict: a filter that stays within the two levels would stop at exactly
    // 0x40 and 0xC0 and fail here.
    EXPECT_LT(lowest, 0x40);
    EXPECT_GT(highest, 0xC0);
}

TEST(QrImage, UnreadableOrTooThinImagesThrowImageError) {
    test::TempDir dir;
    test::write_file(dir / "texte.jpg", "Ceci n'est pas une image.");
    test::write_file(dir / "vide.jpg", "");
    // The opening bytes mark a JPEG, so the format is recognised and the failure comes later, in
    // decoding.
    test::write_file(dir / "tronque.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, '\0'));
    // GraphicsMagick knows PostScript as a format, yet this must be refused just as plain text is.
    test::write_file(dir / "script.jpg", "%!PS-Adobe-3.0\n/Times findfont 12 scalefont setfont\nshowpage\n");
    // A valid PNG, but it fits to 0 x 250 and leaves nothing to show.
    write_image(dir, "ruban.png", 1, 1000, "PNG");
    for (const char* name : {"texte.jpg", "vide.jpg", "tronque.jpg", "script.jpg", "ruban.png", "absent.jpg"}) {
        try {
            load_image_fitted(dir / name);
            // Unlike FAIL, this lets the loop go on to the remaining names.
            ADD_FAILURE() << name << " loaded";
        } catch (const ImageError& e) {
            EXPECT_STRNE(e.what(), "") << name;
        }
    }
}
