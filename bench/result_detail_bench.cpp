// The teacher's detail of a result: drawn from the correction stored with it, beside what it cost
// when the copy was corrected again (the anchor, in the same run), and what storing the view adds
// to each correction.
#include "correction/correction_report.h"
#include "correction/shown_correction.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace velora;

const char* const DICTATION = "Le chat de Léa dort sur le tapis. Il fait beau aujourd’hui ! Les enfants jouent dans "
                              "la cour de l’école ; ils rient très fort. Où est passé le ballon rouge ? ";
const char* const COPY = "Le chat de Léa dors sur le tapi. Il fait beau aujourdhui ! Les enfant jouent dans "
                         "la cour de l’école ; ils rient très fort. Ou est passé le ballon rouge ? ";

// About `tokens` tokens of dictation and of the pupil's copy, five errors every 39 tokens.
std::pair<std::string, std::string> texts(int tokens) {
    std::string ref;
    std::string stu;
    for (int n = 0; n < tokens; n += 39) {
        ref += DICTATION;
        stu += COPY;
    }
    return {ref, stu};
}

struct Stored {
    CorrectionReport seen;
    std::string json;
    ResultRow row;
    std::vector<ResultError> errors;
};

Stored stored_result(int tokens) {
    const auto [ref, stu] = texts(tokens);
    Stored s;
    s.seen = correct_dictation(ref, stu);
    s.json = shown_correction_json(s.seen);
    s.row.score = s.seen.score;
    s.row.mistakes = s.seen.comparison.mistakes;
    s.row.total_words = s.seen.comparison.total_words;
    s.errors = result_marking(s.seen).errors;
    return s;
}

// What the detail did before: the copy corrected again (dictionary loaded before timing).
void BM_DetailCorrectedAgain(benchmark::State& state) {
    const auto [ref, stu] = texts(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(correct_dictation(ref, stu));
    for (auto _ : state) {
        benchmark::DoNotOptimize(correct_dictation(ref, stu));
    }
}
BENCHMARK(BM_DetailCorrectedAgain)->Arg(600)->Arg(3000)->Unit(benchmark::kMicrosecond);

// What it does now: the stored view read back with the stored errors.
void BM_DetailFromStoredView(benchmark::State& state) {
    const Stored s = stored_result(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(shown_correction_report(s.json, s.row, "standard", s.errors));
    }
    state.counters["pieces"] = static_cast<double>(s.seen.pieces.size());
}
BENCHMARK(BM_DetailFromStoredView)->Arg(600)->Arg(3000)->Unit(benchmark::kMicrosecond);

// What each correction adds to store its view, and how large the stored text is.
void BM_ViewWrittenForStorage(benchmark::State& state) {
    const Stored s = stored_result(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(shown_correction_json(s.seen));
    }
    state.counters["json_bytes"] = static_cast<double>(s.json.size());
    state.counters["bytes_per_token"] = static_cast<double>(s.json.size()) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_ViewWrittenForStorage)->Arg(600)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
