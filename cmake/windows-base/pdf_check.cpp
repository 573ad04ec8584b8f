// A course rendered under wine as the revision tab renders it: the first PDF of a course folder
// (listed and opened through wide paths, so accented names work), through the PDF module beside
// this program (velora-pdf.so), its first page drawn WIDTH pixels wide and saved as a binary PPM.
// Prints "pages=N width=W height=H expected_height=E ink=P" (P: pixels that are not white, per
// mille) and fails when the image is not of the size the viewer expects or has nothing drawn.
#include "base/paths.h"
#include "revision/course_list.h"
#include "revision/pdf_document.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pixels of the page image that are not white, per mille.
long ink_per_mille(const velora::RgbPixels& pixels) {
    const unsigned char* p = pixels.data();
    long long ink = 0;
    const long long count = static_cast<long long>(pixels.width()) * pixels.height();
    for (long long i = 0; i < count; ++i, p += 3) {
        if (p[0] < 250 || p[1] < 250 || p[2] < 250) {
            ++ink;
        }
    }
    return count > 0 ? static_cast<long>(ink * 1000 / count) : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pdf_check DOSSIER_DES_COURS LARGEUR SORTIE.ppm\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = velora::path_from_utf8(argv[1]);
        const std::vector<std::string> courses = velora::list_course_entries(folder);
        if (courses.empty()) {
            std::fprintf(stderr, "aucun PDF dans %s\n", argv[1]);
            return 1;
        }
        const int width = std::atoi(argv[2]);
        const velora::PdfDocument document(folder / velora::path_from_utf8(courses.front()));
        const velora::PageBounds bounds = document.page_bounds(0);
        const velora::RgbPixels pixels = document.render_page_to_width(0, width);
        const velora::PixelSize expected = velora::page_pixels_at_width(bounds, width);

        std::ofstream out(velora::path_from_utf8(argv[3]), std::ios::binary);
        out << "P6\n" << pixels.width() << ' ' << pixels.height() << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size_bytes()));
        out.close();

        const long ink = ink_per_mille(pixels);
        std::printf("course=%s pages=%d width=%d height=%d expected_height=%d ink=%ld\n", courses.front().c_str(),
                    document.page_count(), pixels.width(), pixels.height(), expected.height, ink);
        const bool right_size =
            pixels.width() == width && expected.width == width && pixels.height() == expected.height;
        return right_size && pixels.height() > 0 && ink > 0 && out ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
