// Pre-generation: a run over a cache that is already full, and the default engine's synthesis
// throughput (sentences per second) as a run meets it.
#include "base/constants.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/speech_service.h"
#include "maintenance/predownload.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace velora;

// Takes the reports of a run and drops them, so that printing or display adds nothing to the timed
// figures.
struct QuietObserver : PredownloadObserver {
    void diagnostic(const std::string&) override {}
    void task_finished(const PredownloadTask&, const AudioResult&, const PredownloadProgress&) override {}
};

// An engine that must not be reached: a full cache makes no synthesis.
struct UnreachedSpeech : SpeechService {
    // Counts the call and reports a failure instead of writing a file, so a sentence missing from
    // the cache shows up in `calls` once the run is over.
    SpeechResult synthesize_to_file(const std::string&, const std::string&, bool, const fs::path&) override {
        ++calls;
        return {false, "unexpected"};
    }
    std::string short_name() const override { return "none"; }
    // Atomic, so the count stays right even when syntheses are asked for from several threads.
    std::atomic<int> calls{0};
};

// 10 classes of 10 dictations of 10 sentences: 1,000 sentence tasks and the end announcement.
void BM_RunOverFullCache(benchmark::State& state) {
    test::TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    std::vector<std::string> classes;
    std::string text;
    // Each dictation gets this same text of ten sentences, told apart by their number. The tasks
    // are counted per sentence of each file all the same: 10 x 10 x 10 = 1,000.
    for (int s = 0; s < 10; ++s) {
        text += "La phrase numéro " + std::to_string(s) + " parle du chat qui dort au soleil. ";
    }
    for (int c = 0; c < 10; ++c) {
        const std::string cls = "Classe " + std::to_string(c);
        classes.push_back(cls);
        for (int d = 0; d < 10; ++d) {
            test::write_file(
                paths.dictees_dir / path_from_utf8(cls) / path_from_utf8("Dictée " + std::to_string(d) + ".txt"), text);
        }
    }
    auto speech = std::make_shared<UnreachedSpeech>();
    AudioCache cache(paths.cache_dir, speech);
    QuietObserver observer;
    LiveReadingSettings live;
    // Fills the cache before timing, from the same task list a run works through. The end
    // announcement has a path of its own; the other tasks get theirs from text, language and
    // speed.
    for (const PredownloadTask& t : build_predownload_tasks(paths.dictees_dir, classes, observer)) {
        // Language and speed must come from the `live` that is also given to run_predownload: with
        // other values the run would look for other files and reach the engine.
        const fs::path path = t.origin.end_message ? cache.end_announcement_path()
                                                   : cache.get_audio_path(t.text, live.lang_code(), live.slow());
        // Filler bytes stand in for audio, as nothing here plays the file. The check after the
        // loop shows whether the run took them as cached.
        test::write_file(path, std::string(2000, 'M'));
    }
    PredownloadOutcome outcome;
    for (auto _ : state) {
        outcome = run_predownload(paths.dictees_dir, classes, cache, live, observer);
        benchmark::DoNotOptimize(outcome);
    }
    // `outcome` is that of the last iteration, while `calls` adds up over all of them, so a single
    // synthesis in any iteration fails the benchmark. The total is 1,000 sentences plus the end
    // announcement.
    if (!outcome.complete() || outcome.total != 1001 || speech->calls != 0) {
        state.SkipWithError("the full cache was not taken as complete");
    }
    state.counters["tasks"] = outcome.total;
}
BENCHMARK(BM_RunOverFullCache)->Unit(benchmark::kMillisecond);

// The default engine (espeak-ng and LAME) making a dictation's files from an empty cache.
void BM_DefaultEngineThroughput(benchmark::State& state) {
    const bool slow = state.range(0) == 1;
    // Made once, outside the loop, so that setting up the engine is not part of the time per
    // sentence.
    const std::shared_ptr<SpeechService> speech = make_speech_service(SpeechConfig{}, NetworkConfig{});
    const std::vector<std::string> sentences = {
        "Le petit chat gris dort paisiblement sur le rebord de la fenêtre ensoleillée.",
        "Les enfants, après l'école, jouent au ballon dans la cour du vieux château.",
        "Demain, nous partirons très tôt pour visiter la forêt et ses grands chênes.",
        "Ma grand-mère prépare une délicieuse tarte aux pommes pour le goûter.",
    };
    int64_t made = 0;
    for (auto _ : state) {
        // A new folder and cache for each iteration, made while the clock is paused: with a kept
        // folder, the second iteration would find its four files ready and measure no synthesis.
        state.PauseTiming();
        test::TempDir dir;
        AudioCache cache(dir.path(), speech);
        state.ResumeTiming();
        for (size_t i = 0; i < sentences.size(); ++i) {
            const AudioResult r = cache.ensure_audio_for_sentence(sentences[i], "fr", slow);
            if (!r.ok) {
                state.SkipWithError(r.message.c_str());
                return;
            }
            ++made;
        }
    }
    // Turns the count into items per second in the output, here sentences per second: ten
    // iterations of four sentences make 40 items.
    state.SetItemsProcessed(made);
}
// Arg 0: normal speed; arg 1: slow speech (the default setting).
BENCHMARK(BM_DefaultEngineThroughput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200 sentences in 10 dictations, pre-generated from an empty cache with the default engine:
// arg 1 one task at a time (as the loop ran before), arg 0 as run_pregen runs them.
std::map<int, double> run_seconds;

// Times the run with its own clock beside the library's, because main needs both means for the
// speed-up after the benchmarks have ended.
void BM_Predownload200FromEmptyCache(benchmark::State& state) {
    const bool one_at_a_time = state.range(0) == 1;
    test::TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    static const char* const words[] = {"chat", "maison", "école", "rivière", "soleil", "jardin", "enfant", "forêt"};
    for (int d = 0; d < 10; ++d) {
        std::string text;
        for (int s = 0; s < 20; ++s) {
            // The number d * 20 + s runs from 0 to 199 without a repeat, so no two sentences are
            // alike and one cannot reuse the file of another. For d = 3 and s = 5 it is 65, with
            // words[0], "chat", and words[6], "enfant".
            text += "Le petit " + std::string(words[(d + s) % 8]) + " numéro " + std::to_string(d * 20 + s) +
                    " regarde la " + words[(d * 3 + s) % 8] + " depuis la fenêtre ensoleillée. ";
        }
        test::write_file(paths.dictees_dir / "CM1" / path_from_utf8("Dictée " + std::to_string(d) + ".txt"), text);
    }
    const std::shared_ptr<SpeechService> speech = make_speech_service(SpeechConfig{}, NetworkConfig{});
    LiveReadingSettings live;
    QuietObserver observer;
    PredownloadOutcome outcome;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The iterations share one cache folder, so it is removed before each of them, and before
        // the new AudioCache is made on it; otherwise later iterations would find the files of the
        // first.
        std::filesystem::remove_all(paths.cache_dir);
        AudioCache cache(paths.cache_dir, speech);
        // Built while the clock is paused, for the one-at-a-time branch; the other branch starts
        // from the folder and the class names.
        const std::vector<PredownloadTask> tasks = build_predownload_tasks(paths.dictees_dir, {"CM1"}, observer);
        // Holds `cache` by reference, so it must not be used beyond this iteration.
        const EnsureTaskAudio ensure = [&cache](const PredownloadTask& task, const std::string& lang, bool slow) {
            return cache.ensure_audio_for_sentence(task.text, lang, slow);
        };
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // The final 1 limits this branch to one worker.
        outcome = one_at_a_time ? run_predownload_tasks(tasks, live, ensure, observer, nullptr, 1)
                                : run_predownload(paths.dictees_dir, {"CM1"}, cache, live, observer);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // 10 dictations of 20 sentences and the end announcement make 201. A failed check returns
    // before the mean is stored, so main then prints no speed-up.
    if (!outcome.complete() || outcome.total != 201) {
        state.SkipWithError("the run did not make every file");
        return;
    }
    run_seconds[state.range(0)] = total / static_cast<double>(state.iterations());
    state.counters["workers"] = one_at_a_time ? 1 : speech->concurrent_syntheses();
}
// Wall time is what counts here: the work may be spread over other threads, which the main
// thread's CPU time would not show.
BENCHMARK(BM_Predownload200FromEmptyCache)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both entries are there only if both arguments ran and passed their check; a filter on the
    // command line can leave one out.
    if (run_seconds.size() == 2) {
        // The map holds seconds, hence the factor 1000. With 8 s under key 1 and 2 s under key 0,
        // it prints 8000 ms, 2000 ms and 4.00x.
        std::printf("cores: %u; 200 sentences from an empty cache: %.0f ms one at a time, %.0f ms now; speed-up "
                    "%.2fx (target at least 3x on 8 cores or more)\n",
                    std::thread::hardware_concurrency(), 1000 * run_seconds[1], 1000 * run_seconds[0],
                    run_seconds[1] / run_seconds[0]);
    }
    return 0;
}
