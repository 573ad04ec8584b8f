/*
 * Opens PDF files from disk with PdfDocument and checks what comes back: page counts and sizes,
 * the rendered pixels, or the PdfError thrown. Most inputs are built in memory by build_pdf and
 * written to a temporary folder; two encrypted ones are fixture files. Pages are indexed from 0.
 * Expected sizes and colours are worked out from the page boxes and the squares given to the
 * builder, so changing that geometry means changing the numbers in the assertions too.
 */
#include "revision/pdf_builder.h"
#include "revision/pdf_document.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velora;
using velora::test::build_pdf;
using velora::test::PdfPageSpec;

namespace {

const std::filesystem::path FIXTURES = std::filesystem::path(VELORA_FIXTURES_DIR) / "revision";

// A blue square at (50, 50)-(150, 150) in PDF space (bottom-left origin).
const std::string BLUE_SQUARE = "0 0 1 rg 50 50 100 100 re f";

struct Rgb {
    int r, g, b;
};

// Rows are stride() bytes apart and each pixel takes three bytes. x and y must lie inside the
// image. Row 0 is the top one, so callers turn a PDF height h into row page height - h.
Rgb pixel(const RgbPixels& p, int x, int y) {
    const unsigned char* s = p.data() + static_cast<size_t>(y) * p.stride() + static_cast<size_t>(x) * 3;
    return {s[0], s[1], s[2]};
}

std::filesystem::path write_pdf(const test::TempDir& dir, const std::string& name, const std::string& bytes) {
    test::write_file(dir / name, bytes);
    return dir / name;
}

} // namespace

TEST(PdfDocument, PagesOfEverySizeAndRotationComeOutAtTheRequestedWidth) {
    test::TempDir dir;
    // A4, a page twice as wide, A4 turned a quarter (842 wide once rotated), A5.
    const auto path = write_pdf(dir, "mixed.pdf",
                                build_pdf({{595, 842, 0, BLUE_SQUARE},
                                           {1190, 842, 0, BLUE_SQUARE},
                                           {595, 842, 90, BLUE_SQUARE},
                                           {420, 595, 0, BLUE_SQUARE}}));
    PdfDocument doc(path);
    ASSERT_EQ(doc.page_count(), 4);

    // The size is the one after rotation: the third page is declared 595 by 842 with /Rotate 90,
    // so its sides come back swapped.
    EXPECT_DOUBLE_EQ(doc.page_size(2).width, 842);
    EXPECT_DOUBLE_EQ(doc.page_size(2).height, 595);

    const struct { double page_width, page_height; } sizes[] = {{595, 842}, {1190, 842}, {842, 595}, {420, 595}};
    for (int width : {980, 1000, 333}) {
        for (int i = 0; i < 4; ++i) {
            const RgbPixels p = doc.render_page_to_width(i, width);
            EXPECT_EQ(p.width(), width) << "page " << i;
            // The zoom comes from the width alone. At 1000 pixels the first page is 842 * 1000 /
            // 595, about 1415 rows, and the second, twice as wide, about 708. The one-pixel
            // tolerance leaves the rounding of the last row to the renderer.
            const double expected_height = sizes[i].page_height * width / sizes[i].page_width;
            EXPECT_NEAR(p.height(), expected_height, 1.0) << "page " << i;
            // No padding at the end of a row: three bytes a pixel and nothing more.
            EXPECT_EQ(p.size_bytes(), static_cast<size_t>(p.width()) * 3 * static_cast<size_t>(p.height()));
            // The size is known without drawing, to the pixel.
            EXPECT_EQ(page_pixels_at_width(doc.page_bounds(i), width), (PixelSize{p.width(), p.height()}))
                << "page " << i;
        }
    }
    // A zero width, or bounds without any width, has no usable zoom and gives the empty size.
    EXPECT_EQ(page_pixels_at_width(doc.page_bounds(0), 0), PixelSize{});
    EXPECT_EQ(page_pixels_at_width(PageBounds{10, 10, 10, 50}, 100), PixelSize{});
}

TEST(PdfDocument, RendersRgbOnWhiteWithContentAndAnnotations) {
    test::TempDir dir;
    PdfPageSpec page{595, 842, 0, BLUE_SQUARE, true};
    const auto path = write_pdf(dir, "annotated.pdf", build_pdf({page}));
    PdfDocument doc(path);
    const RgbPixels p = doc.render_page(0, 1.0); // one pixel a point
    ASSERT_EQ(p.width(), 595);
    ASSERT_EQ(p.height(), 842);

    // Far from both squares, so this is bare paper, and it must be exactly white.
    const Rgb blank = pixel(p, 400, 400);
    EXPECT_EQ(blank.r, 255);
    EXPECT_EQ(blank.g, 255);
    EXPECT_EQ(blank.b, 255);
    // PDF's y axis goes up: the square at y 50..150 lands in rows 692..792.
    const Rgb blue = pixel(p, 75, 842 - 75);
    // The point (75, 75) is inside the blue square but outside the annotation, which starts at 100
    // and would hide the blue. The limits leave a little room for colour conversion.
    EXPECT_LT(blue.r, 20);
    EXPECT_LT(blue.g, 20);
    EXPECT_GT(blue.b, 235);
    const Rgb red = pixel(p, 150, 842 - 150); // the annotation over 100..200
    EXPECT_GT(red.r, 235);
    EXPECT_LT(red.g, 20);
    EXPECT_LT(red.b, 20);
}

TEST(PdfDocument, APageThatCannotBeLoadedFailsWithMuPdfsMessageAndSparesTheOthers) {
    test::TempDir dir;
    const auto path =
        write_pdf(dir, "broken_third_page.pdf", build_pdf({{595, 842, 0, BLUE_SQUARE}, {595, 842, 0, BLUE_SQUARE}}, 3));
    PdfDocument doc(path);
    // The count is the declared one, not the two pages present, so the gap shows up only when
    // index 2 is rendered. The message counts from 1 and calls it page 3.
    ASSERT_EQ(doc.page_count(), 3);
    EXPECT_EQ(doc.render_page_to_width(0, 500).width(), 500);
    EXPECT_EQ(doc.render_page_to_width(1, 500).width(), 500);
    try {
        doc.render_page_to_width(2, 500);
        FAIL() << "the third page rendered";
    } catch (const PdfError& e) {
        EXPECT_STREQ(e.what(), "cannot find page 3 in page tree");
    }
}

TEST(PdfDocument, BadFilesThrowPdfErrorWithADescriptionAndPrintNothing) {
    test::TempDir dir;
    const std::string good = velora::test::build_course_pdf(3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.pdf", ""},
        {"text.pdf", "Ceci n'est pas un PDF.\n"},
        {"garbage.pdf", std::string(4096, '\x07')},
    };
    for (const auto& c : cases) {
        const auto path = write_pdf(dir, c.name, c.bytes);
        // Both streams are captured around the opening alone. PdfError is caught inside, so the
        // captures are ended whether the file opens or not.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            PdfDocument doc(path);
            // Some readers recover an empty document; it must then have no page to show.
            EXPECT_EQ(doc.page_count(), 0) << c.name;
        } catch (const PdfError& e) {
            EXPECT_STRNE(e.what(), "") << c.name;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    }
    // A missing file has nothing to recover, so here only the exception will do.
    EXPECT_THROW(PdfDocument(dir / "missing.pdf"), PdfError);
}

TEST(PdfDocument, ATruncatedFileNeverCrashesAndFailsOnlyThroughPdfError) {
    test::TempDir dir;
    const std::string good = velora::test::build_course_pdf(3);
    // The cross-reference table and the trailer sit at the end of the file. The first two cuts
    // lose them along with page data; the last removes the startxref pointer and part of the
    // trailer dictionary.
    for (size_t keep : {good.size() / 4, good.size() / 2, good.size() - 40}) {
        const auto path = write_pdf(dir, "cut.pdf", good.substr(0, keep));
        try {
            PdfDocument doc(path);
            for (int i = 0; i < doc.page_count(); ++i) {
                // A damaged file may open with some pages readable. Each page has its own try, so
                // one failure does not keep the later ones from being drawn.
                try {
                    EXPECT_EQ(doc.render_page_to_width(i, 300).width(), 300);
                } catch (const PdfError&) {
                }
            }
        } catch (const PdfError&) {
        }
    }
}

TEST(PdfDocument, PasswordProtectedSheetsAreRefusedUnlessTheUserPasswordIsEmpty) {
    try {
        PdfDocument doc(FIXTURES / "EncryptedWithUserPassword.pdf");
        FAIL() << "opened a locked document";
    } catch (const PdfError& e) {
        EXPECT_STREQ(e.what(), "document protégé par un mot de passe");
    }
    // An owner password restricts what may be done with a file, but the empty user password still
    // opens it.
    PdfDocument open(FIXTURES / "EncryptedOwnerPasswordOnly.pdf");
    ASSERT_EQ(open.page_count(), 1);
    const RgbPixels p = open.render_page(0, 1.0);
    EXPECT_GT(pixel(p, 100, 842 - 100).b, 235); // the blue square decrypted and drawn
    EXPECT_LT(pixel(p, 100, 842 - 100).r, 20);
}

TEST(PdfDocument, RefusesPagesItCannotDrawSensibly) {
    test::TempDir dir;
    // A ribbon one point wide: at 1,000 pixels wide it would need gigabytes.
    const auto path = write_pdf(dir, "ribbon.pdf", build_pdf({{1, 3000, 0, ""}, {595, 842, 0, ""}}));
    PdfDocument doc(path);
    // 1000 pixels over one point is a zoom of 1000, hence 3,000,000 rows and about 9 GB at three
    // bytes a pixel.
    EXPECT_THROW(doc.render_page_to_width(0, 1000), PdfError);
    EXPECT_THROW(doc.render_page_to_width(1, 0), PdfError);
    EXPECT_THROW(doc.render_page_to_width(1, -5), PdfError);
    EXPECT_THROW(doc.render_page(1, 0.0), PdfError);
    EXPECT_THROW(doc.render_page_to_width(7, 100), PdfError);
    // The refusals above leave the document usable: the same object still draws its normal page.
    EXPECT_EQ(doc.render_page_to_width(1, 100).width(), 100);
}

TEST(PdfDocument, MovesKeepTheDocumentUsable) {
    test::TempDir dir;
    const auto path = write_pdf(dir, "two.pdf", velora::test::build_course_pdf(2));
    PdfDocument first(path);
    PdfDocument moved(std::move(first));
    EXPECT_EQ(moved.page_count(), 2);
    PdfDocument other(path);
    // The target already holds an open document, which the assignment has to replace. Rendering
    // afterwards shows that the moved document still works, not just its page count.
    other = std::move(moved);
    EXPECT_EQ(other.render_page_to_width(1, 200).width(), 200);
}
