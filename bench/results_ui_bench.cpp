// The teacher area with 100,000 stored results (texts of about 600 characters): filling the
// table, sorting it by each heading, filtering it, exporting the CSV, scrolling the table, and the
// memory the table holds (91 MB before it kept only the shown columns). Offscreen.
#include "app/install_config.h"
#include "app/paths.h"
#include "app/ui/dialogs.h"
#include "app/ui/dictee_app.h"
#include "app/ui/theme.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "teacher/csv_export.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/results_table.h"
#include "teacher/ui/teacher_tab.h"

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

constexpr int RESULT_COUNT = 100000;

// Answers every save dialog with one path; every other box is ignored.
class BenchDialogs final : public Dialogs {
public:
    QString path;
    void show_error(QWidget*, const QString&, const QString& text) override { errors.push_back(text); }
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_info(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest&) override { return path; }
    std::vector<QString> errors;
};

std::string pupil_text(std::mt19937& rng) {
    static const char* const words[] = {"Le",      "chat",   "dort", "sur",  "tapis",  "élève", "école", "maîtresse",
                                        "rentrée", "cahier", "et",   "leur", "classe", "il",    "pleut", "déjà",
                                        "été",     "fini",   ",",    ".",    ";",      "\"",    "l’"};
    std::string text;
    while (text.size() < 600) {
        text += words[rng() % std::size(words)];
        text += rng() % 40 == 0 ? "\n" : " ";
    }
    return text;
}

void fill_database(const fs::path& db_path) {
    init_db(db_path);
    SQLite::Database db(db_path.string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db, "INSERT INTO results (student, class, dictation, date, score, total_words, "
                                 "mistakes, student_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::mt19937 rng(42);
    const char* const classes[] = {"CP", "CE1", "CE2", "CM1", "CM2", ""};
    for (int i = 0; i < RESULT_COUNT; ++i) {
        insert.bind(1, "Élève " + std::to_string(i % 900));
        insert.bind(2, classes[i % std::size(classes)]);
        insert.bind(3, "Dictée " + std::to_string(i % 40) + ".1");
        insert.bind(4, "2025-10-26T14:03:09.123456+00:00");
        insert.bind(5, static_cast<int>(rng() % 101));
        insert.bind(6, 110);
        insert.bind(7, static_cast<int>(rng() % 30));
        insert.bind(8, pupil_text(rng));
        insert.exec();
        insert.reset();
    }
    tx.commit();
}

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

long resident_kb() {
    return status_kb("VmRSS:");
}

// The peak resident size from here on: the kernel's high-water mark is reset to the current size.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct World {
    test::TempDir root;
    std::shared_ptr<BenchDialogs> dialogs = std::make_shared<BenchDialogs>();
    std::unique_ptr<DicteeApp> app;
    ResultsPanel* panel = nullptr;
    QTableView* table = nullptr;

    World() {
        const AppPaths paths = AppPaths::from_root(root.path());
        create_data_folders(paths);
        fill_database(paths.db_path);
        AppContext context;
        context.paths = paths;
        context.config = parse_install_config(test::test_config_toml(), root / "velora.toml").config;
        context.dialogs = dialogs;
        dialogs->path = QString::fromStdString(path_to_utf8(root / "export.csv"));
        app = std::make_unique<DicteeApp>(std::move(context));
        app->resize(1150, 760);
        app->show();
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
        const long empty_kb = resident_kb();
        state.ResumeTiming();
        panel.load_results();
        state.PauseTiming();
        QApplication::processEvents();
        held_mb = static_cast<double>(resident_kb() - empty_kb) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["rss_held_MB"] = held_mb;
    // A reload over the full table: the new rows are built beside the old compact ones only.
    QApplication::processEvents();
    malloc_trim(0);
    const long before_kb = resident_kb();
    reset_peak();
    panel.load_results();
    state.counters["reload_peak_extra_MB"] = static_cast<double>(status_kb("VmHWM:") - before_kb) / 1024.0;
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
    auto* pupil = w.app->findChild<QLineEdit*>(QStringLiteral("pupil_filter"));
    auto* score = w.app->findChild<QSpinBox*>(QStringLiteral("score_filter"));
    const QString names[] = {QStringLiteral("ELEVE 1"), QStringLiteral("élève 12")};
    int turn = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            pupil->setText(names[turn++ % 2]); // about 1 in 9 and 1 in 90 of the rows
            w.panel->apply_filters();
        } else {
            score->setValue(turn++ % 2 == 0 ? 50 : 30);
        }
        QApplication::processEvents();
    }
    state.counters["shown"] = static_cast<double>(w.panel->model().rowCount());
    pupil->clear();
    score->setValue(0);
    w.panel->apply_filters();
}
BENCHMARK(BM_Filter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ExportCsv(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.panel->export_csv();
    }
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
        bar->setValue(static_cast<int>(rng() % static_cast<unsigned>(bar->maximum() + 1)));
        table->viewport()->repaint();
    }
    state.counters["max_scroll"] = bar->maximum();
}
BENCHMARK(BM_ScrollTableFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication qt(argc, argv);
    apply_dark_theme(qt);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0); // the window is left standing, as at the program's end
}
