// The teacher area with 100,000 stored results (texts of about 600 characters): filling the
// table, sorting it by each heading, filtering it, exporting the CSV, scrolling the table, and the
// memory the table holds (91 MB before it kept only the shown columns). Offscreen.
#include "app/ui/dictee_app.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/theme.h"
#include "bench_support.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "teacher/csv_export.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/results_table.h"
#include "teacher/ui/teacher_tab.h"
#include "ui_bench_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace velora;
namespace fs = std::filesystem;

// Drives the real teacher area in one window over a generated database. The first benchmark to run
// builds the shared `World`: folders, database, application, login. The later ones reuse its
// panel, table, dialogs and root folder, so what one leaves in the table is what the next one
// finds. `main` sets the platform variables before Qt starts and leaves the process without
// destroying the window.
constexpr int RESULT_COUNT = 100000;

// Answers every save dialog with one path; every other box is ignored.
class BenchDialogs final : public Dialogs {
public:
    // Has to be set before an export is started; `World` does so.
    QString path;
    // Kept instead of shown, so that the export benchmark can tell afterwards that something
    // failed.
    void show_error(QWidget*, const QString&, const QString& text) override { errors.push_back(text); }
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_info(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest&) override { return path; }
    std::vector<QString> errors;
};

struct World {
    test::TempDir root;
    std::shared_ptr<BenchDialogs> dialogs = std::make_shared<BenchDialogs>();
    std::unique_ptr<DicteeApp> app;
    ResultsPanel* panel = nullptr;
    QTableView* table = nullptr;

    World() {
        const AppPaths paths = AppPaths::from_root(root.path());
        create_data_folders(paths);
        bench::fill_results_database(paths.db_path, RESULT_COUNT);
        AppContext context;
        context.paths = paths;
        context.config = parse_install_config(test::test_config_toml(), root / "velora.toml").config;
        context.dialogs = dialogs;
        dialogs->path = QString::fromStdString(path_to_utf8(root / "export.csv"));
        app = std::make_unique<DicteeApp>(std::move(context));
        app->resize(1150, 760);
        app->show();
        app->build_every_tab(); // the window builds its tabs when first shown
        auto* teacher = app->findChild<TeacherTab*>(QStringLiteral("teacher_tab"));
        app->tabs()->setCurrentWidget(teacher);
        app->findChild<QLineEdit*>(QStringLiteral("teacher_password_entry"))
            ->setText(QString::fromStdString(app->config().default_password));
        teacher->teacher_login();
        panel = app->findChild<ResultsPanel*>(QStringLiteral("results_panel"));
        table = app->findChild<QTableView*>(QStringLiteral("results_tree"));
        QApplication::processEvents();
    }
};

World& world() {
    // Built on the first call. The benchmarks call this before their timed loop, so the long
    // set-up is not measured.
    static World* w = new World(); // left for the process's end, like the window of the program
    return *w;
}

void BM_LoadResults(benchmark::State& state) {
    ResultsPanel& panel = *world().panel;
    for (auto _ : state) {
        panel.load_results();
        QApplication::processEvents(); // the view lays out the new rows
    }
    state.counters["rows"] = static_cast<double>(panel.model().rowCount());
}
BENCHMARK(BM_LoadResults)->Unit(benchmark::kMillisecond)->Iterations(5);

// The memory the table holds: the process's growth from an empty table to the full one, and the
// bytes its rows account for. The time is that of one load into an emptied table.
void BM_TableMemory(benchmark::State& state) {
    ResultsPanel& panel = *world().panel;
    double held_mb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        panel.clear();
        malloc_trim(0);
        const long empty_kb = bench::resident_kb();
        state.ResumeTiming();
        panel.load_results();
        state.PauseTiming();
        QApplication::processEvents();
        held_mb = static_cast<double>(bench::resident_kb() - empty_kb) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["rss_held_MB"] = held_mb;
    // A reload over the full table: the new rows are built beside the old compact ones only.
    QApplication::processEvents();
    malloc_trim(0);
    const long before_kb = bench::resident_kb();
    bench::reset_peak();
    panel.load_results();
    state.counters["reload_peak_extra_MB"] = static_cast<double>(bench::status_kb("VmHWM:") - before_kb) / 1024.0;
    state.counters["accounted_MB"] = static_cast<double>(panel.model().held_bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_TableMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A click on a heading: every result queried again in that column's order and shown.
void BM_SortByColumn(benchmark::State& state) {
    QTableView* table = world().table;
    const int column = static_cast<int>(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(world().panel->model().rowCount());
    table->sortByColumn(0, Qt::DescendingOrder);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(4);

// A filter typed or picked: the matching results of the 100,000, in the current order.
void BM_Filter(benchmark::State& state) {
    World& w = world();
    auto* student = w.app->findChild<QLineEdit*>(QStringLiteral("pupil_filter"));
    auto* score = w.app->findChild<QSpinBox*>(QStringLiteral("score_filter"));
    const QString names[] = {QStringLiteral("ELEVE 1"), QStringLiteral("élève 12")};
    int turn = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            student->setText(names[turn++ % 2]); // about 1 in 9 and 1 in 90 of the rows
            w.panel->apply_filters();
        } else {
            score->setValue(turn++ % 2 == 0 ? 50 : 30);
        }
        QApplication::processEvents();
    }
    state.counters["shown"] = static_cast<double>(w.panel->model().rowCount());
    student->clear();
    score->setValue(0);
    w.panel->apply_filters();
}
BENCHMARK(BM_Filter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ExportCsv(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.panel->export_csv();
    }
    // The loop looks at no result, so a failed export is noticed through the recorded error boxes.
    if (!w.dialogs->errors.empty()) {
        state.SkipWithError(w.dialogs->errors.back().toStdString().c_str());
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(w.root / "export.csv")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

// One frame of scrolling: move the view by a page and paint it.
void BM_ScrollTableFrame(benchmark::State& state) {
    QTableView* table = world().table;
    QScrollBar* bar = table->verticalScrollBar();
    std::mt19937 rng(7);
    for (auto _ : state) {
        // Jumps to a random position, with the same sequence in each run. The `+ 1` makes the last
        // position reachable: a maximum of 99 gives 0 to 99.
        bar->setValue(static_cast<int>(rng() % static_cast<unsigned>(bar->maximum() + 1)));
        // Paints at once. `update()` would only queue the painting, and the loop would time next
        // to nothing.
        table->viewport()->repaint();
    }
    state.counters["max_scroll"] = bar->maximum();
}
BENCHMARK(BM_ScrollTableFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::run_ui_benchmarks(argc, argv);
}
