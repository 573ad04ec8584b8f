// The course viewer with a generated 300-page course, in the real window (offscreen): the open
// until the first pages are on show, then a scroll from the first page to the last, half a view a
// frame, each frame laid out and painted. Reports the longest frame and the process's peak
// memory (both targets: no frame over 50 ms, a peak under 200 MB).
#include "../tests/revision/pdf_builder.h"
#include "app/ui/dictee_app.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/theme.h"
#include "bench_support.h"
#include "revision/ui/revision_tab.h"
#include "support/temp_dir.h"
#include "ui_bench_main.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

using namespace velora;

constexpr int COURSE_PAGES = 300;

class QuietDialogs final : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_info(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest&) override { return std::nullopt; }
};

struct Figures {
    double open_ms = 0;
    double longest_frame_ms = 0;
    double peak_mb = 0;
    int frames = 0;
    int most_held = 0; // page images held at once
};
Figures figures;

void BM_OpenAndScroll300PageCourse(benchmark::State& state) {
    test::TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    create_data_folders(paths);
    test::write_file(paths.cours_dir / "Cours long.pdf", test::build_course_pdf(COURSE_PAGES));
    AppContext context;
    context.paths = paths;
    context.config = parse_install_config(test::test_config_toml(), root / "velora.toml").config;
    context.dialogs = std::make_shared<QuietDialogs>();
    DicteeApp app(std::move(context));
    app.resize(1150, 760);
    app.show();
    app.build_every_tab(); // the window builds its tabs when first shown
    auto* tab = app.findChild<RevisionTab*>(QStringLiteral("revision_tab"));
    app.tabs()->setCurrentWidget(tab);
    QApplication::processEvents();
    auto* canvas = app.findChild<QScrollArea*>(QStringLiteral("pdf_canvas"));
    QScrollBar* bar = canvas->verticalScrollBar();

    for (auto _ : state) {
        QElapsedTimer open;
        open.start();
        tab->display_pdf_in_tab();
        while (tab->display_under_way()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        figures.open_ms = static_cast<double>(open.elapsed());
        QApplication::processEvents();
        figures.frames = 0;
        figures.longest_frame_ms = 0;
        const int step = std::max(1, canvas->viewport()->height() / 2);
        for (int value = 0; value <= bar->maximum(); value += step) {
            // One frame: the scroll, what it sets off, the paint; then the rest of a 60 Hz frame
            // for the pages drawn meanwhile to come in.
            QElapsedTimer frame;
            frame.start();
            bar->setValue(value);
            QApplication::processEvents();
            canvas->viewport()->repaint();
            figures.longest_frame_ms = std::max(figures.longest_frame_ms, frame.nsecsElapsed() / 1e6);
            ++figures.frames;
            while (frame.elapsed() < 16) {
                QApplication::processEvents(QEventLoop::AllEvents, 2);
            }
            const auto& images = tab->page_images();
            const auto shown = std::count_if(images.begin(), images.end(), [](const QImage& i) { return !i.isNull(); });
            figures.most_held = std::max<int>(figures.most_held, static_cast<int>(shown));
        }
    }
    figures.peak_mb = bench::peak_resident_mb();
    state.counters["open_ms"] = figures.open_ms;
    state.counters["frames"] = figures.frames;
    state.counters["longest_frame_ms"] = figures.longest_frame_ms;
    state.counters["peak_MB"] = figures.peak_mb;
    state.counters["most_pages_held"] = figures.most_held;
}
BENCHMARK(BM_OpenAndScroll300PageCourse)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    bench::run_ui_benchmarks(argc, argv, [] {
        std::printf(
            "300-page course: opened in %.0f ms, %d frames scrolled end to end (at most %d pages held), longest "
            "%.1f ms (target at most 50), peak %.0f MB (target under 200)\n",
            figures.open_ms, figures.frames, figures.most_held, figures.longest_frame_ms, figures.peak_mb);
    });
}
