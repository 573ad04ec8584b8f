#pragma once

// Writes small, valid PDF files for the viewer's tests and benchmarks: pages of any size and
// rotation, course-like text, an optional annotation, and a page tree that can be made to lie.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velora::test {

struct PdfPageSpec {
    double width = 595; // points; A4 by default
    double height = 842;
    int rotate = 0;
    std::string content;         // the page's content stream
    bool red_annotation = false; // a filled red square annotation at (100, 100)-(200, 200)
};

inline std::string pdf_number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// `declared_count` < 0 declares the real number of pages; a larger value makes the pages past the
// real ones impossible to load ("cannot find page N in page tree").
inline std::string build_pdf(const std::vector<PdfPageSpec>& pages, int declared_count = -1) {
    std::map<int, std::string> objects;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    std::string kids;
    int next = 4;
    for (const PdfPageSpec& page : pages) {
        const int page_obj = next++;
        const int content_obj = next++;
        std::string annots;
        if (page.red_annotation) {
            const int annot_obj = next++;
            const int ap_obj = next++;
            const std::string ap = "1 0 0 rg 0 0 100 100 re f";
            objects[annot_obj] = "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] /IC [1 0 0] "
                                 "/F 4 /AP << /N " +
                                 std::to_string(ap_obj) + " 0 R >> >>";
            objects[ap_obj] = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " +
                              std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream";
            annots = " /Annots [" + std::to_string(annot_obj) + " 0 R]";
        }
        kids += std::to_string(page_obj) + " 0 R ";
        objects[page_obj] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdf_number(page.width) + " " +
                            pdf_number(page.height) + "] /Rotate " + std::to_string(page.rotate) +
                            " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(content_obj) +
                            " 0 R" + annots + " >>";
        objects[content_obj] =
            "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content + "\nendstream";
    }
    const int count = declared_count < 0 ? static_cast<int>(pages.size()) : declared_count;
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";

    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets(static_cast<size_t>(next), 0);
    for (const auto& [number, body] : objects) {
        offsets[static_cast<size_t>(number)] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
    for (int i = 1; i < next; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[static_cast<size_t>(i)]);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(next) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

// A page that looks like a course sheet: a coloured title band, a heading and three dozen lines of
// text, a framed rule box and a few underlines.
inline std::string course_page_content(int page_number) {
    std::string s;
    s += "0.12 0.42 0.65 rg 40 770 515 44 re f\n";
    s += "BT /F1 20 Tf 1 1 1 rg 56 785 Td (Le participe pass\\351 - fiche " + std::to_string(page_number) + ") Tj ET\n";
    s += "0.2 0.2 0.2 rg\n";
    const char* lines[] = {
        "Le participe pass\\351 employ\\351 avec l'auxiliaire \\352tre s'accorde avec le sujet.",
        "Employ\\351 avec avoir, il s'accorde avec le COD plac\\351 avant le verbe.",
        "Exemple : les pommes que j'ai mang\\351es \\351taient d\\351licieuses.",
        "Attention aux homophones : a / \\340, et / est, son / sont, ou / o\\371.",
    };
    double y = 740;
    for (int i = 0; i < 36; ++i) {
        s += "BT /F1 11 Tf 56 " + pdf_number(y) + " Td (" + lines[i % 4] + ") Tj ET\n";
        y -= 16;
        if (i == 19) {
            s += "0.95 0.61 0.07 RG 2 w 50 " + pdf_number(y - 4) + " 495 60 re S\n";
            y -= 70;
        }
    }
    s += "0 0 0 RG 0.5 w 56 60 m 539 60 l S\n";
    return s;
}

// A course of `pages` A4 pages.
inline std::string build_course_pdf(int pages) {
    std::vector<PdfPageSpec> specs;
    for (int i = 1; i <= pages; ++i) {
        specs.push_back({595, 842, 0, course_page_content(i), false});
    }
    return build_pdf(specs);
}

} // namespace velora::test
