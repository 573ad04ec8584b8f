// Course viewer costs: one A4 page at the usual display width, the whole open of a 20-page course,
// and the memory the page images of an open course hold. VELORA_BENCH_PDF=<file> adds the same
// figures for a real course sheet.

#include "../tests/revision/pdf_builder.h"
#include "revision/pdf_document.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace velora;

namespace {

constexpr int DISPLAY_WIDTH = 1000;

std::filesystem::path write_course(int pages) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("velora_bench_course_" + std::to_string(getpid()) + "_" + std::to_string(pages) + ".pdf");
    std::ofstream(path, std::ios::binary) << test::build_course_pdf(pages);
    return path;
}

const std::filesystem::path& course(int pages) {
    static const std::filesystem::path one = write_course(1);
    static const std::filesystem::path twenty = write_course(20);
    return pages == 1 ? one : twenty;
}

void render_one_page(benchmark::State& state, const std::filesystem::path& file) {
    const PdfDocument doc(file);
    size_t bytes = 0;
    for (auto _ : state) {
        RgbPixels page = doc.render_page_to_width(0, DISPLAY_WIDTH);
        bytes = page.size_bytes();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_MB"] = static_cast<double>(bytes) / (1 << 20);
}

// What the open button does once the file is found: open, then every page at the display width,
// all images kept until the end.
void open_whole_course(benchmark::State& state, const std::filesystem::path& file) {
    size_t held = 0;
    int pages = 0;
    for (auto _ : state) {
        const PdfDocument doc(file);
        std::vector<RgbPixels> images;
        for (int i = 0; i < doc.page_count(); ++i) {
            images.push_back(doc.render_page_to_width(i, DISPLAY_WIDTH));
        }
        held = 0;
        for (const RgbPixels& image : images) {
            held += image.size_bytes();
        }
        pages = doc.page_count();
        benchmark::DoNotOptimize(images.data());
    }
    const double per_page = static_cast<double>(held) / pages;
    state.counters["pages"] = pages;
    state.counters["MB_per_page"] = per_page / (1 << 20);
    state.counters["MB_held"] = static_cast<double>(held) / (1 << 20);
    state.counters["MB_for_300_pages"] = per_page * 300 / (1 << 20);
}

void BM_RenderA4CoursePage(benchmark::State& state) {
    render_one_page(state, course(1));
}
BENCHMARK(BM_RenderA4CoursePage)->Unit(benchmark::kMillisecond);

void BM_OpenTwentyPageCourse(benchmark::State& state) {
    open_whole_course(state, course(20));
}
BENCHMARK(BM_OpenTwentyPageCourse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (const char* real = std::getenv("VELORA_BENCH_PDF")) {
        const std::filesystem::path file(real);
        benchmark::RegisterBenchmark("BM_RenderRealCoursePage", [file](benchmark::State& s) {
            render_one_page(s, file);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_OpenRealCourse", [file](benchmark::State& s) {
            open_whole_course(s, file);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(course(1), ec);
    std::filesystem::remove(course(20), ec);
    return 0;
}
