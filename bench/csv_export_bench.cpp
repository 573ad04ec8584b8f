// The peak memory of the teacher's command-line exports, each a process of its own so its peak is
// its own, on databases of stored results of about 600 characters: the CSV export (velora-cli
// export-csv) at 10,000, 100,000 and 400,000 results beside a streaming Python export, and the JSON
// listing (velora-cli results --json) at 10,000 and 100,000 beside a Python listing that builds its
// array. A command that streams stays flat: the spreads, then the ratios to Python, are printed last.
#include "bench_support.h"
#include "store/database.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

// Each benchmark prepares a database of the size given by its argument, runs velora-cli or a
// Python script on it as a child process, and keeps the peak that peak_mib reads from the kernel's
// accounting of that child. The databases are shared through roots(), so both programs read the
// same rows. Successful peaks go into globals keyed by the number of results, which main turns
// into spreads and ratios once the benchmarks have run.
extern char** environ;

namespace {

using namespace velora;
namespace fs = std::filesystem;

// One root per size, filled once for the whole run.
struct Roots {
    // Declared before config, whose initialiser needs this directory: members are built in the
    // order of their declaration.
    test::TempDir conf;
    fs::path config = test::write_test_config(conf.path());
    std::map<int, std::unique_ptr<test::TempDir>> roots;

    // The database is filled the first time a size is asked for, and later calls reuse it. Callers
    // ask before their timed loop, so the filling is not in the time reported.
    const fs::path& root(int count) {
        auto& dir = roots[count];
        if (!dir) {
            dir = std::make_unique<test::TempDir>();
            bench::fill_results_database(dir->path() / "Velora_Q.db", count);
        }
        return dir->path();
    }
};

// Built on first use, so a run whose filter leaves out these benchmarks creates no directory.
Roots& roots() {
    static Roots r;
    return r;
}

// Runs the program to its end; its peak resident memory in MiB, or a negative value when it failed.
double peak_mib(const std::vector<std::string>& argv) {
    // The pointers borrow the strings of argv, which outlive the child's start. The cast is only
    // there for the signature of posix_spawnp, which does not write to them.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // The argument array must end with a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both outputs are thrown away: the JSON listing would otherwise land in the benchmark's own
    // report, and a pipe would have to be drained while the child runs.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A name without a slash, such as python3, is looked up in PATH, while velora-cli comes with
    // its directory. The error is the return value, not errno.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of the child it waits for, where getrusage with RUSAGE_CHILDREN would
    // give the largest of those already ended, so a big run would hide a smaller one after it. A
    // child killed by a signal or ending with a code other than 0 counts as failed.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    // Linux gives ru_maxrss in kB, so 51200 becomes 50.0 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The Python anchor: sqlite3's cursor read row by row into csv.writer, the same fields and ends.
constexpr const char* PYTHON_EXPORT = R"(
import csv, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:
    out.write('\ufeff')
    w = csv.writer(out, delimiter=';', lineterminator='\r\n')
    w.writerow(['ID', 'Élève', 'Classe', 'Dictée', 'Date', 'Score', 'MotsTotaux', 'Erreurs', "Texte de l'Élève"])
    for row in db.execute('SELECT id, student, class, dictation, date, score, total_words, mistakes, student_text '
                          'FROM results ORDER BY id DESC'):
        w.writerow(row)
)";

// The programs measured: this build's, or those of VELORA_BENCH_BIN_DIR (an earlier build, to compare).
fs::path bin_dir() {
    const char* other = std::getenv("VELORA_BENCH_BIN_DIR");
    // A variable set to nothing counts as unset. The Python anchors do not depend on this choice.
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(VELORA_BIN_DIR);
}

// Peak in MiB by number of results. A failed run leaves no entry, and main relies on that to know
// whether the sizes are complete.
std::map<int, double> peaks;
// Negative until the anchor has succeeded, which main checks before dividing.
double python_peak = -1;

void BM_ExportPeak(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& root = roots().root(count);
    double peak = 0;
    for (auto _ : state) {
        peak = peak_mib({(bin_dir() / "velora-cli").string(), "--root", root.string(), "export-csv",
                         (root / "export.csv").string(), "--config", roots().config.string()});
    }
    if (peak < 0) {
        state.SkipWithError("velora-cli export-csv failed");
        return;
    }
    peaks[count] = peak;
    state.counters["peak_MiB"] = peak;
    // The size of the file written, to set beside the peak: a streaming export lets this one grow
    // with the count while the peak stays put.
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(root / "export.csv")) / (1024.0 * 1024.0);
}
// One iteration is one whole export. Adding or removing a size here means changing the count of 3
// and the keys in main.
BENCHMARK(BM_ExportPeak)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PythonExportPeak(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& root = roots().root(count);
    const fs::path script = root / "export.py";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(PYTHON_EXPORT, f);
        std::fclose(f);
    }
    // If the script could not be written, python3 fails for want of it and the benchmark is
    // skipped below.
    double peak = 0;
    for (auto _ : state) {
        peak = peak_mib({"python3", script.string(), (root / "Velora_Q.db").string(), (root / "python.csv").string()});
    }
    if (peak < 0) {
        state.SkipWithError("python3 is missing or failed");
        return;
    }
    python_peak = peak;
    state.counters["peak_MiB"] = peak;
}
// python_peak holds a single figure, which main divides into peaks[400000], so this size and that
// key go together.
BENCHMARK(BM_PythonExportPeak)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The listing's anchor: every result with its errors as one JSON array, as Python would write it.
constexpr const char* PYTHON_LISTING = R"(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = []
for r in db.execute('SELECT id, student, class, dictation, date, score, total_words, mistakes, student_text, '
                    'bareme, reference_text, poste FROM results ORDER BY date DESC, id DESC'):
    item = dict(zip(['id', 'student', 'class', 'dictation', 'date', 'score', 'total_words', 'mistakes',
                     'student_text', 'bareme', 'reference_text', 'poste'], r))
    errors = [dict(zip(['category', 'ref', 'typed', 'points'], e)) for e in
              db.execute('SELECT category, ref, typed, points FROM result_errors WHERE result_id = ? ORDER BY ord',
                         (r[0],))]
    if errors:
        item['errors'] = errors
    rows.append(item)
print(json.dumps(rows, ensure_ascii=False))
)";

// Kept apart from peaks, since the two commands are measured at some of the same sizes.
std::map<int, double> listing_peaks;
double python_listing_peak = -1;

void BM_JsonListingPeak(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& root = roots().root(count);
    double peak = 0;
    for (auto _ : state) {
        // The listing goes to standard output, which peak_mib discards, so there is no file size
        // to report here.
        peak = peak_mib({(bin_dir() / "velora-cli").string(), "--root", root.string(), "results", "--json", "--config",
                         roots().config.string()});
    }
    if (peak < 0) {
        state.SkipWithError("velora-cli results --json failed");
        return;
    }
    listing_peaks[count] = peak;
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_JsonListingPeak)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PythonJsonListingPeak(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& root = roots().root(count);
    const fs::path script = root / "listing.py";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(PYTHON_LISTING, f);
        std::fclose(f);
    }
    double peak = 0;
    for (auto _ : state) {
        peak = peak_mib({"python3", script.string(), (root / "Velora_Q.db").string()});
    }
    if (peak < 0) {
        state.SkipWithError("python3 is missing or failed");
        return;
    }
    python_listing_peak = peak;
    state.counters["peak_MiB"] = peak;
}
// The size must match the key main uses for the listing's ratio, 100000.
BENCHMARK(BM_PythonJsonListingPeak)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With a filter or a failure some sizes are absent, and the summary is left out rather than
    // printed with zeros that operator[] would insert.
    if (peaks.size() == 3) {
        // The extremes are looked for by peak, not by size, as the largest database need not give
        // the highest peak: 30, 32 and 31 MiB make a spread of 2.
        const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        std::printf("peak MiB at 10k / 100k / 400k: %.1f / %.1f / %.1f; spread %.1f MiB (flat: within 20)\n",
                    peaks[10000], peaks[100000], peaks[400000], high->second - low->second);
        if (python_peak > 0) {
            std::printf("ratio to the streaming Python export at 400k: %.2f\n", peaks[400000] / python_peak);
        }
    }
    // With two sizes the spread is a plain difference, negative if the larger listing peaked
    // lower.
    if (listing_peaks.size() == 2) {
        std::printf("results --json peak MiB at 10k / 100k: %.1f / %.1f; spread %.1f MiB (flat: within 20)\n",
                    listing_peaks[10000], listing_peaks[100000], listing_peaks[100000] - listing_peaks[10000]);
        if (python_listing_peak > 0) {
            std::printf("ratio to the Python listing at 100k: %.2f\n", listing_peaks[100000] / python_listing_peak);
        }
    }
    // The limits in the printed lines are for the reader: the exit code is 0 whatever the figures
    // are.
    return 0;
}
