// Time from process start to the window shown, with the real program on a fresh root each run
// (offscreen platform, so no display is needed).
#include "support/process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void BM_StartToWindowShown(benchmark::State& state) {
    velora::test::TempDir config_dir;
    const fs::path config = velora::test::write_test_config(config_dir.path());
    const bool warm = state.range(0) == 1;
    velora::test::TempDir warm_root;
    for (auto _ : state) {
        velora::test::TempDir fresh_root;
        const fs::path root = warm ? warm_root.path() : fresh_root.path();
        auto env = velora::test::headless_gui_env();
        env["VELORA_TRACE_STARTUP"] = "1";
        const auto t0 = std::chrono::steady_clock::now();
        velora::test::ChildProcess app(fs::path(VELORA_BIN_DIR) / "velora-zivov",
                                       {"--root", root.string(), "--config", config.string()}, env);
        const bool shown =
            velora::test::eventually([&] { return app.stdout_text().find("[DÉMARRAGE]") != std::string::npos; }, 20s);
        const auto t1 = std::chrono::steady_clock::now();
        if (!shown) {
            state.SkipWithError("window not shown");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        app.signal(SIGTERM);
        app.wait(10s);
    }
}
// Arg 0: first start on an empty root; arg 1: a start on a root that already holds its data.
BENCHMARK(BM_StartToWindowShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
