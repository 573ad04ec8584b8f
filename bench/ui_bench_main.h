// The main of a benchmark program that measures the window: offscreen unless QT_QPA_PLATFORM
// says otherwise, sound to SDL's dummy driver, the window's own theme.
#pragma once

#include "base/ui/dialogs.h"
#include "base/ui/theme.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace velora::bench {

// Dialogs that answer at once: yes to a question, no file to save to.
class QuietDialogs final : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_info(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return true; }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest&) override { return std::nullopt; }
};

// Runs the benchmarks, then `report` (the figures printed last).
[[noreturn]] inline void run_ui_benchmarks(int argc, char** argv, const std::function<void()>& report = {}) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication qt(argc, argv);
    apply_dark_theme(qt);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (report) {
        report();
    }
    std::fflush(stdout);
    std::_Exit(0); // the window is left standing, as at the program's end
}

} // namespace velora::bench
