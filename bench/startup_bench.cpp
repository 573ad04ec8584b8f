// Start-up, side by side with anchors built here: the window from process start to shown (on a
// fresh root; a warm root too) against a bare Qt window with six tabs, and `velora-cli --version`
// against an empty C++ program. Runs are interleaved and their medians compared; the ratios are
// printed last. The platform is offscreen unless QT_QPA_PLATFORM says otherwise. With xcb the
// bench starts its own Xvfb, with -noreset, and holds one connection to it for the whole run, as
// a desktop session's own clients do: otherwise the server resets each time the last client
// leaves, and every start of either program waits for that reset (about 25 ms).
// VELORA_BENCH_X_RESET=1 starts it without -noreset and holds nothing, to show the difference.
#include "base/paths.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The programs measured: this build's, or those of VELORA_BENCH_BIN_DIR (an earlier build, to compare).
fs::path bin_dir() {
    const char* other = std::getenv("VELORA_BENCH_BIN_DIR");
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(VELORA_BIN_DIR);
}

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (extra.count(entry.substr(0, entry.find('='))) == 0) {
            env.push_back(entry);
        }
    }
    for (const auto& [k, v] : extra) {
        env.push_back(k + "=" + v);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// Seconds from spawning `argv` to the end of its first stdout line holding `marker` (killed then),
// or to its exit when `marker` is empty; negative on failure.
double seconds_until(std::vector<std::string> argv, const std::string& marker,
                     const std::map<std::string, std::string>& env) {
    int out[2];
    if (::pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env_strings = environment_with(env);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env_strings);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string seen;
    bool found = marker.empty();
    char buffer[4096];
    while (!found) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) {
            break;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
        const std::size_t at = seen.find(marker);
        found = at != std::string::npos && seen.find('\n', at) != std::string::npos;
    }
    auto t1 = Clock::now();
    if (!marker.empty()) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (marker.empty()) {
        t1 = Clock::now();
    }
    ::close(out[0]);
    const bool ok = found && (!marker.empty() || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// An Xvfb of the bench's own on a display it picks, stopped with the bench.
class XServer {
public:
    explicit XServer(bool reset_between_clients) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        std::vector<std::string> argv = {
            "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        if (!reset_between_clients) {
            argv.push_back("-noreset");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args = pointers(argv);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(ready[0]);
        if (spawned != 0 || number.empty()) {
            pid_ = -1;
            return;
        }
        display_ = ":" + number;
        if (!reset_between_clients) {
            held_ = xcb_connect(display_.c_str(), nullptr);
            if (xcb_connection_has_error(held_) != 0) {
                xcb_disconnect(held_);
                held_ = nullptr;
            }
        }
    }
    ~XServer() {
        if (held_ != nullptr) {
            xcb_disconnect(held_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ready() const { return !display_.empty(); }
    bool holds_a_connection() const { return held_ != nullptr; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    xcb_connection_t* held_ = nullptr;
};

XServer* x_server = nullptr;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::map<std::string, double> medians;

// A root as a school has it: the support tab's QR image in place (a 600 x 600 BMP of black and
// white squares), which the window must not decode while it starts.
void put_qr_image(const fs::path& root) {
    const velora::AppPaths paths = velora::AppPaths::from_root(root);
    constexpr int side = 600;
    constexpr int row_bytes = side * 3;
    std::string bmp = "BM";
    const auto le32 = [&bmp](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            bmp += static_cast<char>((v >> (8 * k)) & 0xFF);
        }
    };
    const auto le16 = [&bmp](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    le32(54 + row_bytes * side);
    le32(0);
    le32(54);
    le32(40);
    le32(side);
    le32(side);
    le16(1);
    le16(24);
    le32(0);
    le32(row_bytes * side);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const char v = ((x / 24 + y / 24) % 3 == 0) ? '\0' : '\xFF';
            bmp.append(3, v);
        }
    }
    velora::test::write_file(paths.coffee_qr_code, bmp);
}

std::map<std::string, std::string> gui_env() {
    auto env = velora::test::headless_gui_env();
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') {
        env["QT_QPA_PLATFORM"] = platform;
    }
    if (x_server != nullptr) {
        env["DISPLAY"] = x_server->display();
    }
    env["VELORA_TRACE_STARTUP"] = "1";
    return env;
}

// Arg 0: first start on an empty root; arg 1: a start on a root that already holds its data.
// Each iteration starts the anchor window, then the program's.
void BM_StartToWindowShown(benchmark::State& state) {
    velora::test::TempDir config_dir;
    const fs::path config = velora::test::write_test_config(config_dir.path());
    const bool warm = state.range(0) == 1;
    velora::test::TempDir warm_root;
    put_qr_image(warm_root.path());
    std::vector<double> app;
    std::vector<double> anchor;
    const auto env = gui_env();
    for (auto _ : state) {
        velora::test::TempDir fresh_root;
        put_qr_image(fresh_root.path());
        const fs::path root = warm ? warm_root.path() : fresh_root.path();
        const double a =
            seconds_until({(fs::path(VELORA_BENCH_DIR) / "minimal_qt_window").string()}, "[DÉMARRAGE]", env);
        const double t =
            seconds_until({(bin_dir() / "velora-zivov").string(), "--root", root.string(), "--config", config.string()},
                          "[DÉMARRAGE]", env);
        if (a < 0 || t < 0) {
            state.SkipWithError("a window was not shown");
            return;
        }
        anchor.push_back(a);
        app.push_back(t);
        state.SetIterationTime(t);
    }
    const std::string name = warm ? "warm" : "fresh";
    medians["window_" + name] = median(app);
    medians["anchor_window_" + name] = median(anchor);
    state.counters["median_ms"] = 1000 * median(app);
    state.counters["anchor_median_ms"] = 1000 * median(anchor);
}
BENCHMARK(BM_StartToWindowShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// `velora-cli --version` to its exit, interleaved with the empty program.
void BM_CliVersion(benchmark::State& state) {
    std::vector<double> cli;
    std::vector<double> anchor;
    for (auto _ : state) {
        const double a = seconds_until({(fs::path(VELORA_BENCH_DIR) / "empty_program").string()}, "", {});
        const double t = seconds_until({(bin_dir() / "velora-cli").string(), "--version"}, "", {});
        if (a < 0 || t < 0) {
            state.SkipWithError("a program failed");
            return;
        }
        anchor.push_back(a);
        cli.push_back(t);
        state.SetIterationTime(t);
    }
    medians["cli"] = median(cli);
    medians["anchor_cli"] = median(anchor);
    state.counters["median_ms"] = 1000 * median(cli);
    state.counters["anchor_median_ms"] = 1000 * median(anchor);
}
BENCHMARK(BM_CliVersion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* reset = std::getenv("VELORA_BENCH_X_RESET");
    const bool old_way = reset != nullptr && std::string(reset) == "1";
    std::string x_line = "X server: none (platform offscreen)";
    std::unique_ptr<XServer> own_x;
    if (platform != nullptr && std::string(platform) == "xcb") {
        own_x = std::make_unique<XServer>(old_way);
        if (!own_x->ready()) {
            std::fprintf(stderr, "Xvfb could not be started (the xvfb package)\n");
            return 1;
        }
        if (!old_way && !own_x->holds_a_connection()) {
            std::fprintf(stderr, "no connection to Xvfb %s\n", own_x->display().c_str());
            return 1;
        }
        x_server = own_x.get();
        x_line = old_way ? "X server: Xvfb " + own_x->display() +
                               " without -noreset, no connection held: it resets after each program, which the next "
                               "start waits for"
                         : "X server: Xvfb " + own_x->display() +
                               " started with -noreset, one connection held open for the whole run (as on a desktop)";
    }
    std::printf("%s\n", x_line.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* kind : {"fresh", "warm"}) {
        const std::string key = std::string("window_") + kind;
        if (medians.count(key) != 0) {
            std::printf("window shown (%s root): %.1f ms, bare six-tab Qt window %.1f ms: ratio %.2f (target at most "
                        "1.5)\n",
                        kind, 1000 * medians[key], 1000 * medians["anchor_" + key],
                        medians[key] / medians["anchor_" + key]);
        }
    }
    if (medians.count("cli") != 0) {
        std::printf("velora-cli --version: %.2f ms, empty C++ program %.2f ms: ratio %.2f (target at most 4)\n",
                    1000 * medians["cli"], 1000 * medians["anchor_cli"], medians["cli"] / medians["anchor_cli"]);
    }
    std::printf("%s\n", x_line.c_str());
    return 0;
}
