// velora-cli compare as a whole process, start-up included, on a 12,000-word pair (about the
// longest copy the correction takes), against a CPython script that runs difflib on the same
// tokens, timed the same way in the same run. The ratio is printed last.
#include "correction/comparison.h"

#include "bench_texts.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velora;
namespace fs = std::filesystem;

// The pair, its token files for the script, and a data root whose cache holds the dictionary's
// compiled readings (made by a first run, as the first correction of a machine makes it).
struct Pair {
    velora::test::TempDir dir;
    fs::path ref = dir / "dictée.txt";
    fs::path stu = dir / "copie.txt";
    fs::path tokens = dir / "tokens.txt";
    fs::path root = dir / "racine";
    int ref_tokens = 0;
    int mistakes = 0;
    bool ready = false;

    Pair() {
        const std::string text = velora::bench::french_text(12000, 11, velora::bench::SHORT_WORDS);
        const std::string copy = velora::bench::with_errors(text, 30, 12);
        std::ofstream(ref, std::ios::binary) << text;
        std::ofstream(stu, std::ios::binary) << copy;
        const ComparisonResult compared = compare_for_correction(text, prepare_student_text(copy));
        std::ofstream out(tokens, std::ios::binary);
        for (const auto* words : {&compared.ref_words, &compared.stu_words}) {
            for (const std::string& w : *words) {
                out << w << '\x1f';
            }
            out << '\n';
        }
        ref_tokens = static_cast<int>(compared.ref_words.size());
        const velora::test::ProgramRun first = velora::test::run_cli(args());
        if (first.code == 0) {
            mistakes = nlohmann::json::parse(first.out)["mistakes"];
            ready = true;
        }
    }

    std::vector<std::string> args() const { return {"--root", root.string(), "compare", ref.string(), stu.string()}; }
};

Pair& pair() {
    static Pair p;
    return p;
}

std::map<std::string, double> seconds_of;

// Times one whole run of a program per iteration; the median is kept for the ratio.
void time_runs(benchmark::State& state, const char* key, const fs::path& program,
               const std::vector<std::string>& args) {
    std::vector<double> runs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const velora::test::ProgramRun run = velora::test::run_program(program, args, {}, std::chrono::minutes(2));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (run.code != 0) {
            state.SkipWithError((std::string(key) + " failed: " + run.err).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
    }
    std::sort(runs.begin(), runs.end());
    seconds_of[key] = runs[runs.size() / 2];
}

void BM_VeloraCliCompare12k(benchmark::State& state) {
    if (!pair().ready) {
        state.SkipWithError("velora-cli compare failed on the pair");
        return;
    }
    time_runs(state, "velora", velora::test::cli_program(), pair().args());
    state.counters["tokens"] = pair().ref_tokens;
    state.counters["mistakes"] = pair().mistakes;
}
BENCHMARK(BM_VeloraCliCompare12k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The anchor: python3 reads the very tokens and runs difflib's SequenceMatcher (no junk, as our
// block alignment), printing the opcodes as JSON.
void BM_DifflibScript12k(benchmark::State& state) {
    const std::string script = "import difflib, json, sys\n"
                               "a, b = (line.split('\\x1f')[:-1] for line in "
                               "open(sys.argv[1], encoding='utf-8').read().split('\\n')[:2])\n"
                               "ops = difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes()\n"
                               "print(json.dumps(ops))\n";
    time_runs(state, "difflib", "/usr/bin/python3", {"-c", script, pair().tokens.string()});
}
BENCHMARK(BM_DifflibScript12k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds_of.count("velora") != 0 && seconds_of.count("difflib") != 0) {
        std::printf("velora-cli compare, whole process, %d-token pair: %.1f ms (median)\n", pair().ref_tokens,
                    1e3 * seconds_of["velora"]);
        std::printf("CPython difflib script, whole process, same tokens: %.1f ms (median)\n",
                    1e3 * seconds_of["difflib"]);
        std::printf("velora-cli compare / difflib script: %.4f (1/%.1f; target at most 1/30)\n",
                    seconds_of["velora"] / seconds_of["difflib"], seconds_of["difflib"] / seconds_of["velora"]);
    }
    return 0;
}
