// Speed of the text rules: the comparison behind every correction and the sentence rules over a
// large file.
#include "correction/alignment.h"
#include "correction/comparison.h"
#include "correction/correction_report.h"
#include "correction/fair_alignment.h"
#include "dictation/sentences.h"

#include "bench_texts.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace velora;
using velora::bench::french_text;
using velora::bench::with_errors;

void BM_CompareRealistic600(benchmark::State& state) {
    const std::string ref = french_text(600, 1);
    const std::string stu = with_errors(ref, static_cast<int>(state.range(0)), 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_texts(ref, stu));
    }
    // Computed by one more call outside the loop, so the counter costs no measured time.
    state.counters["mistakes"] = compare_texts(ref, stu).mistakes;
}
BENCHMARK(BM_CompareRealistic600)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// Mean seconds of one iteration of the benchmarks compared with difflib, by what they measure,
// for the ratios printed last.
std::map<std::string, double> seconds_of;

// Mean seconds of one iteration since `t0`.
double mean_seconds(const benchmark::State& state, std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
           static_cast<double>(state.iterations());
}

// The comparison alone, as the window runs it before anything else: the pupil's text prepared,
// then aligned with the reference and its mistakes counted.

void BM_CorrectionRealistic600(benchmark::State& state) {
    const std::string ref = french_text(600, 1);
    const std::string stu = with_errors(ref, 40, 2);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_for_correction(ref, prepare_student_text(stu)));
    }
    seconds_of["comparison"] = mean_seconds(state, t0);
}
BENCHMARK(BM_CorrectionRealistic600)->Unit(benchmark::kMicrosecond);

// python3 as found on PATH; empty when there is none.
std::filesystem::path python3() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "python3";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return {};
}

// The anchor: CPython difflib's SequenceMatcher (no junk, no popular tokens, as our block
// alignment) over the very tokens of that correction, timed by Python itself.
void BM_DifflibAnchor600(benchmark::State& state) {
    const std::string ref = french_text(600, 1);
    const ComparisonResult compared = compare_for_correction(ref, prepare_student_text(with_errors(ref, 40, 2)));
    velora::test::TempDir dir;
    const std::filesystem::path tokens = dir / "tokens.txt";
    {
        std::ofstream out(tokens, std::ios::binary);
        for (const auto* words : {&compared.ref_words, &compared.stu_words}) {
            for (const std::string& w : *words) {
                out << w << '\x1f';
            }
            out << '\n';
        }
    }
    const std::string script = "import difflib, sys, timeit\n"
                               "a, b = (line.split('\\x1f')[:-1] for line in "
                               "open(sys.argv[1], encoding='utf-8').read().split('\\n')[:2])\n"
                               "run = lambda: difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes()\n"
                               "n, t = timeit.Timer(run).autorange()\n"
                               "print(min(timeit.repeat(run, number=n, repeat=5)) / n)\n";
    if (python3().empty()) {
        state.SkipWithError("python3 is missing: no anchor");
        return;
    }
    for (auto _ : state) {
        const velora::test::ProgramRun run = velora::test::run_program(python3(), {"-c", script, tokens.string()});
        if (run.code != 0) {
            state.SkipWithError("python3 is missing or failed");
            return;
        }
        seconds_of["difflib"] = std::stod(run.out);
        state.SetIterationTime(seconds_of["difflib"]);
    }
}
BENCHMARK(BM_DifflibAnchor600)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

// Puts a space after each token, punctuation included, and so also leaves a space at the end.
std::string join(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& t : tokens) {
        out += t + " ";
    }
    return out;
}

// 2,000-token pairs of a handful of distinct tokens: the alignment's worst cases.
std::pair<std::string, std::string> pathological_pair(int kind) {
    constexpr int n = 2000;
    std::mt19937 rng(7);
    std::vector<std::string> a;
    std::vector<std::string> b;
    const std::vector<std::string> few = {"x", "y", "z", ",", "."};
    switch (kind) {
    case 0: // random over five tokens, with 60 errors
        for (int k = 0; k < n; ++k) {
            a.push_back(few[rng() % 5]);
        }
        b = a;
        for (int k = 0; k < 60; ++k) {
            // Up to 60 places differ: a place may be drawn twice, or receive the token it already
            // had.
            b[rng() % n] = few[rng() % 5];
        }
        break;
    case 1: // random over three tokens, unrelated texts
        for (int k = 0; k < n; ++k) {
            a.push_back(few[rng() % 3]);
            b.push_back(few[rng() % 3]);
        }
        break;
    case 2: // "x x y ..." against "x y ...": hundreds of short blocks
        for (int k = 0; k < n; ++k) {
            // Here `a` repeats every three tokens and `b` every two, so the two patterns fall back
            // into step every six.
            a.push_back(k % 3 == 2 ? "y" : "x");
            b.push_back(k % 2 == 1 ? "y" : "x");
        }
        break;
    default: // one token repeated against two alternating
        for (int k = 0; k < n; ++k) {
            // Each "x" of the first text can pair with any of the 1,000 in the second: 2,000 *
            // 1,000 = 2,000,000 possible pairs.
            a.push_back("x");
            b.push_back(k % 2 == 1 ? "y" : "x");
        }
        break;
    }
    return {join(a), join(b)};
}

void BM_ComparePathological2000(benchmark::State& state) {
    const auto [ref, stu] = pathological_pair(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_texts(ref, stu));
    }
}
BENCHMARK(BM_ComparePathological2000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

std::vector<int> ids_of(const std::string& text) {
    std::vector<int> out;
    std::map<std::string, int> ids;
    // Comparing with an empty text is a way to get the words as the comparison itself cuts them.
    for (const std::string& w : compare_texts(text, "").ref_words) {
        // A word already in the map keeps its number, a new one takes the map's current size: "x y
        // x" gives 0, 1, 0.
        out.push_back(ids.try_emplace(w, static_cast<int>(ids.size())).first->second);
    }
    return out;
}

void BM_ClassicAlignmentPathological2000(benchmark::State& state) {
    const auto [ref, stu] = pathological_pair(static_cast<int>(state.range(0)));
    const std::vector<int> a = ids_of(ref);
    const std::vector<int> b = ids_of(stu);
    for (auto _ : state) {
        benchmark::DoNotOptimize(align_tokens(a, b));
    }
}
BENCHMARK(BM_ClassicAlignmentPathological2000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FewestErrorsPathological2000(benchmark::State& state) {
    const auto [ref, stu] = pathological_pair(static_cast<int>(state.range(0)));
    const std::vector<int> a = ids_of(ref);
    const std::vector<int> b = ids_of(stu);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fewest_errors_alignment(a, b));
    }
}
BENCHMARK(BM_FewestErrorsPathological2000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A refrain of 2,000 tokens: one sentence over and over, the pupil's copy with a word left out
// near the start and 20 words misspelt. The block alignment pairs the repetitions one sentence
// apart and counts several hundred errors.
std::pair<std::string, std::string> refrain_pair(int tokens) {
    const std::vector<std::string> verse = {"Il",   "pleut", "sur",  "la",    "ville", ",",    "il", "pleut",
                                            "dans", "mon",   "cœur", "comme", "hier",  "soir", "."};
    std::vector<std::string> ref;
    while (static_cast<int>(ref.size()) < tokens) {
        ref.insert(ref.end(), verse.begin(), verse.end());
    }
    // Whole verses overshoot: 134 * 15 = 2,010 tokens, cut back to 2,000. The last verse keeps its
    // first five words.
    ref.resize(static_cast<std::size_t>(tokens));
    std::vector<std::string> stu = ref;
    // Drops "ville" from the first verse, so that from there on the copy runs one token ahead of
    // the reference.
    stu.erase(stu.begin() + 4);
    // With 1,999 tokens the step is 99, so the loop visits 20 places: 37, 136, 235 and on to 1918.
    // Eight of them hold a comma or a full stop and are passed over, which leaves twelve words
    // misspelt.
    for (std::size_t k = 37; k < stu.size(); k += stu.size() / 20) {
        if (stu[k] != "," && stu[k] != ".") {
            stu[k] += "e";
        }
    }
    return {join(ref), join(stu)};
}

void BM_CompareRepetitive2000(benchmark::State& state) {
    const auto [ref, stu] = refrain_pair(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_texts(ref, stu));
    }
    state.counters["mistakes"] = compare_texts(ref, stu).mistakes;
    const std::vector<int> a = ids_of(ref);
    const std::vector<int> b = ids_of(stu);
    state.counters["classic_mistakes"] = count_mistakes(align_tokens(a, b));
}
BENCHMARK(BM_CompareRepetitive2000)->Unit(benchmark::kMillisecond);

// 100,000 tokens: the pupil's copy with 30 scattered mistakes, and an unrelated text as long.
void BM_Compare100k(benchmark::State& state) {
    const std::string ref = french_text(100000, 11);
    // The second text differs by its seed but draws on the same word list, so many words still
    // occur in both.
    const std::string stu = state.range(0) == 0 ? with_errors(ref, 30, 12) : french_text(100000, 13);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_texts(ref, stu));
    }
    state.counters["mistakes"] = compare_texts(ref, stu).mistakes;
}
BENCHMARK(BM_Compare100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two lengths, 5,000 and 20,000 tokens, show how the time grows when the text is four times as
// long.
void BM_ClassicAlignmentLong(benchmark::State& state) {
    const std::string ref = french_text(static_cast<int>(state.range(0)), 11);
    const std::string stu = with_errors(ref, 30, 12);
    const std::vector<int> a = ids_of(ref);
    const std::vector<int> b = ids_of(stu);
    for (auto _ : state) {
        benchmark::DoNotOptimize(align_tokens(a, b));
    }
}
BENCHMARK(BM_ClassicAlignmentLong)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The options the window corrects with: the dictionary's compiled readings in a cache folder of
// this run (made by the first correction, before any timing).
const CorrectionOptions& window_options() {
    static const velora::test::TempDir cache;
    static const CorrectionOptions options = [] {
        CorrectionOptions o;
        o.cache_dir = cache.path();
        return o;
    }();
    return options;
}

// The whole correction as the window will run it: fair count, categories (dictionary and
// espeak-ng transcription), weights and the view's pieces. The dictionary is opened and the
// dictation prepared before timing, as the window does when a dictation is chosen.
// `measured` names it for the ratios printed last, when it is one of them.
void correction_bench(benchmark::State& state, const std::string& ref, const std::string& stu,
                      const char* measured = nullptr) {
    const std::string typed = prepare_student_text(stu);
    prepare_correction(ref, window_options());
    CorrectionReport report = correct_dictation(ref, typed, window_options());
    if (!report.refusal.empty()) {
        state.SkipWithError("the copy is refused: too long");
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(correct_dictation(ref, typed, window_options()));
    }
    if (measured != nullptr) {
        seconds_of[measured] = mean_seconds(state, t0);
    }
    state.counters["mistakes"] = report.comparison.mistakes;
    state.counters["homophones"] = 0;
    for (const ReportedError& e : report.errors) {
        state.counters["homophones"] += e.category == ErrorCategory::homophone ? 1 : 0;
    }
}

void BM_CorrectionWithCategories600(benchmark::State& state) {
    const std::string ref = french_text(600, 1);
    correction_bench(state, ref, with_errors(ref, 40, 2), "with_categories");
}
BENCHMARK(BM_CorrectionWithCategories600)->Unit(benchmark::kMillisecond);

void BM_CorrectionWithCategoriesRepetitive2000(benchmark::State& state) {
    const auto [ref, stu] = refrain_pair(2000);
    correction_bench(state, ref, stu);
}
BENCHMARK(BM_CorrectionWithCategoriesRepetitive2000)->Unit(benchmark::kMillisecond);

// 12,000 words of short words, about the longest copy the correction accepts (64 KiB): 30
// scattered mistakes, then an unrelated text as long (every token an error).
void BM_CorrectionWithCategories12k(benchmark::State& state) {
    const std::string ref = french_text(12000, 11, velora::bench::SHORT_WORDS);
    correction_bench(state, ref,
                     state.range(0) == 0 ? with_errors(ref, 30, 12)
                                         : french_text(12000, 13, velora::bench::SHORT_WORDS));
}
BENCHMARK(BM_CorrectionWithCategories12k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SplitAndSpeak1MB(benchmark::State& state) {
    std::string text;
    unsigned seed = 3;
    while (text.size() < 1000000) {
        // A new seed for each block avoids repeating the same passage. The added line brings in
        // what is awkward to split: quotation marks, an exclamation mark inside speech, the
        // abbreviation "M.", brackets and an ellipsis.
        text += french_text(200, seed++) + "\n« Viens ici ! » dit-elle; M. Dupont (le maître) répondit : oui…\n";
    }
    for (auto _ : state) {
        std::size_t chars = 0;
        for (const std::string& sentence : split_into_sentences(text)) {
            // Adding up the lengths gives the loop a result that depends on each prepared
            // sentence, which is then handed to `DoNotOptimize`.
            chars += prepare_spoken_text(sentence).size();
        }
        benchmark::DoNotOptimize(chars);
    }
    // Uses the real size, since the text ends a little over 1,000,000 bytes. Both factors are
    // 64-bit before they are multiplied, as 3,000 iterations would already pass the range of a
    // 32-bit int.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitAndSpeak1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // One 600-token pair with 40 errors, the same in every line; difflib gets its very tokens.
    const struct {
        const char* key;
        const char* what;
    } measured[] = {
        {"comparison", "comparison alone (BM_CorrectionRealistic600: the pupil's text prepared, aligned, counted)"},
        {"with_categories", "comparison with categories (BM_CorrectionWithCategories600: correct_dictation, "
                            "categories, weights and the view's pieces)"},
        {"difflib", "CPython difflib anchor (BM_DifflibAnchor600: SequenceMatcher.get_opcodes, this run)"},
    };
    for (const auto& m : measured) {
        if (seconds_of.count(m.key) != 0) {
            std::printf("%s: %.1f us\n", m.what, 1e6 * seconds_of[m.key]);
        }
    }
    if (seconds_of.count("difflib") != 0) {
        for (const auto& [key, label, target] :
             {std::tuple{"comparison", "comparison alone", "; target at most 1/30"},
              std::tuple{"with_categories", "comparison with categories", "; target at most 1/30"}}) {
            if (seconds_of.count(key) != 0) {
                std::printf("%s / difflib on a 600-token pair: %.4f (1/%.1f%s)\n", label,
                            seconds_of[key] / seconds_of["difflib"], seconds_of["difflib"] / seconds_of[key], target);
            }
        }
    }
    return 0;
}
