// Ctrl+Entrée to the correction drawn in the real window (offscreen, at its usual size) with a real
// dictation of 50 or 1,000 words and the pupil's copy typed with one word in four wrong:
//  - cold: the first correction of a session on a new PC (no compiled dictionary readings, no
//    sounds file), Ctrl+Entrée pressed as soon as the window shows, so the correction comes when
//    the preparation on its worker ends;
//  - prepared: the first correction of a session once the window has prepared the dictation (the
//    usual case: it did so while the dictation was read);
//  - warm: a later correction of the same session (the median of five).
// A session is a process of its own: each iteration runs this program again as a child on a new
// temporary root, which prints its figure. The anchor, in this process: a minimal Qt window of the
// same size shown and painted. The ratios to it are printed last.
#include "app/ui/dictee_app.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "correction/ui/correction_action.h"
#include "correction/ui/correction_view.h"
#include "dictation/ui/student_tab.h"
#include "support/temp_dir.h"
#include "ui_bench_main.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace velora;

// A dictation of `words` words and a pupil's copy of it with one word in four wrong, in the kinds
// a class makes: an accent left out, an agreement, a glued elision, a homophone, a word left out.
struct Copy {
    std::string reference;
    std::string typed;
};

Copy copy_of(int words) {
    static const char* const right[] = {"l’école", "les",      "enfants", "vont",   "à",     "la",      "rivière",
                                        "été",     "chantent", "forêt",   "petits", "chats", "dorment", "près",
                                        "du",      "feu",      "ses",     "amis",   "et",    "leur",    "maîtresse"};
    static const char* const wrong[] = {"lécole", "les",    "enfant", "vont",  "a",     "la",    "riviere",
                                        "ete",    "chante", "foret",  "petit", "chats", "dorme", "pres",
                                        "",       "feu",    "ces",    "amie",  "est",   "leurs", "maitresse"};
    std::mt19937 rng(7);
    Copy c;
    for (int i = 0; i < words; ++i) {
        const std::size_t k = rng() % std::size(right);
        const bool mistake = rng() % 4 == 0;
        const std::string sep = i % 12 == 11 ? ". " : " ";
        std::string word = right[k];
        if (i % 12 == 0) {
            word = i == 0 ? "Le" : "Puis";
        }
        c.reference += word + sep;
        const std::string typed = mistake && i % 12 != 0 ? wrong[k] : word;
        c.typed += typed.empty() ? std::string() : typed + sep;
    }
    return c;
}

// One session: the window on a new root holding the dictation, the pupil's copy typed, then
// Ctrl+Entrée; prints the figure of `mode` in milliseconds.
int run_session(const std::string& mode, int words) {
    const Copy copy = copy_of(words);
    test::TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    create_data_folders(paths);
    std::filesystem::create_directories(paths.dictees_dir / "CM1");
    std::ofstream(paths.dictees_dir / "CM1" / "Dictée.txt", std::ios::binary) << copy.reference;
    AppContext context;
    context.paths = paths;
    context.config = parse_install_config(test::test_config_toml(), root.path() / "velora.toml").config;
    context.dialogs = std::make_shared<bench::QuietDialogs>();
    auto app = std::make_unique<DicteeApp>(std::move(context));
    app->resize(1150, 760);
    app->show();
    QApplication::setActiveWindow(app.get());
    if (!QTest::qWaitForWindowExposed(app.get())) {
        std::fprintf(stderr, "window not exposed\n");
        return 1;
    }
    auto* tab = app->findChild<StudentTab*>(QStringLiteral("student_tab"));
    auto* action = tab->findChild<CorrectionAction*>();
    auto* area = app->findChild<QTextEdit*>(QStringLiteral("dictation_text_entry"));
    app->findChild<QLineEdit*>(QStringLiteral("student_name_entry"))->setText(QStringLiteral("Léa"));
    QApplication::processEvents(); // the window shown: the chosen dictation's preparation starts

    const auto wait_for = [](const std::function<bool()>& done) {
        while (!done()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    };
    // Ctrl+Entrée in the text area, to the correction painted once.
    const auto corrected_ms = [&] {
        area->setPlainText(QString::fromStdString(copy.typed));
        area->setFocus();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (std::getenv("VELORA_BENCH_MARKS") != nullptr) {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            std::fprintf(stderr, "press %ld.%09ld\n", static_cast<long>(t.tv_sec), t.tv_nsec);
        }
        QTest::keyClick(area, Qt::Key_Return, Qt::ControlModifier);
        wait_for([&] { return tab->shows_correction(); });
        auto* view = tab->findChild<CorrectionView*>();
        view->repaint();
        QApplication::processEvents();
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    if (mode != "cold") {
        wait_for([&] { return action->prepared(tab->current_text()); });
    }
    double figure = corrected_ms();
    if (mode == "warm") {
        std::vector<double> warm;
        auto* combo = app->findChild<QComboBox*>(QStringLiteral("dict_combo"));
        for (int i = 0; i < 5; ++i) {
            // The same dictation picked again: the text area back, emptied.
            Q_EMIT combo->activated(combo->currentIndex());
            wait_for([&] { return !tab->shows_correction(); });
            warm.push_back(corrected_ms());
        }
        std::sort(warm.begin(), warm.end());
        figure = warm[warm.size() / 2];
    }
    std::printf("%.3f\n", figure);
    std::fflush(stdout);
    return 0;
}

std::string self_path;
std::map<std::string, double> figures_ms; // "cold/50" -> mean ms

// One session in a child process; its figure in milliseconds, or a failure.
double session_ms(const std::string& mode, int words) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString(self_path),
                {QStringLiteral("--session=") + QString::fromStdString(mode), QString::number(words)});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        return -1;
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

void BM_Session(benchmark::State& state, const std::string& mode) {
    const int words = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const double ms = session_ms(mode, words);
        if (ms < 0) {
            state.SkipWithError("the session failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    figures_ms[mode + "/" + std::to_string(words)] = total / static_cast<double>(state.iterations());
}

// The anchor: a minimal window of the window's size, with one line of text, shown and painted.
void BM_MinimalWindowPainted(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("Bonjour, Léa !")));
        window->resize(1150, 760);
        window->show();
        window->repaint();
        QApplication::processEvents();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    figures_ms["anchor"] = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MinimalWindowPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Session, cold, std::string("cold"))
    ->Arg(50)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Session, prepared, std::string("prepared"))
    ->Arg(50)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Session, warm, std::string("warm"))
    ->Arg(50)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void report() {
    const double anchor = figures_ms.count("anchor") != 0 ? figures_ms["anchor"] : 0;
    std::printf("\nCtrl+Entrée to the correction drawn (target for prepared and warm: 25 ms)\n");
    std::printf("  anchor, a minimal window shown and painted: %.2f ms\n", anchor);
    for (const char* mode : {"cold", "prepared", "warm"}) {
        for (const int words : {50, 1000}) {
            const std::string key = std::string(mode) + "/" + std::to_string(words);
            if (figures_ms.count(key) == 0) {
                continue;
            }
            const double ms = figures_ms[key];
            std::printf("  %-8s %4d words: %8.2f ms = %6.1f x the anchor\n", mode, words, ms,
                        anchor > 0 ? ms / anchor : 0.0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--session=", 10) == 0) {
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
        qputenv("SDL_AUDIODRIVER", "dummy");
        QApplication qt(argc, argv);
        apply_dark_theme(qt);
        const int code = run_session(argv[1] + 10, std::atoi(argv[2]));
        std::fflush(stdout);
        std::_Exit(code); // as the window's own end: workers abandoned
    }
    self_path = argv[0];
    bench::run_ui_benchmarks(argc, argv, report);
}
