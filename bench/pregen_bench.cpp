// Pre-generation: a run over a cache that is already full, and the default engine's synthesis
// throughput (sentences per second) as a run meets it.
#include "app/constants.h"
#include "app/install_config.h"
#include "app/paths.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/speech_service.h"
#include "maintenance/pregen.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velora;

// Both callbacks are empty, which keeps the cost of reporting out of the timed runs.
struct QuietObserver : PregenObserver {
    void diagnostic(const std::string&) override {}
    void task_finished(const PregenTask&, const AudioResult&, const PregenProgress&) override {}
};

// An engine that must not be reached: a full cache makes no synthesis.
struct UnreachedSpeech : SpeechService {
    // Answers with a failure and writes nothing; the count is what lets the benchmark tell that
    // the cache was missed.
    SpeechResult synthesize_to_file(const std::string&, const std::string&, bool, const fs::path&) override {
        ++calls;
        return {false, "unexpected"};
    }
    std::string short_name() const override { return "none"; }
    // Atomic because the run may call the engine from more than one thread.
    std::atomic<int> calls{0};
};

// 10 classes of 10 dictations of 10 sentences: 1,000 sentence tasks and the end announcement.
void BM_RunOverFullCache(benchmark::State& state) {
    test::TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    std::vector<std::string> classes;
    std::string text;
    // One text serves all 100 dictations; its sentences differ by their number, 0 to 9.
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
    // Puts a file in place for each task before the clock starts, at the path the cache itself
    // gives, so this loop needs no knowledge of how files are named.
    for (const PregenTask& t : build_pregen_tasks(paths.dictees_dir, classes, observer)) {
        // `live` supplies language and speed here and in the timed run; the two must agree, or the
        // run would look elsewhere and call the engine.
        const fs::path path = t.origin.end_message ? cache.end_announcement_path()
                                                   : cache.get_audio_path(t.text, live.lang_code(), live.slow());
        // The content is filler: the benchmark looks at whether the file is accepted, not at its
        // sound.
        test::write_file(path, std::string(2000, 'M'));
    }
    PregenOutcome outcome;
    for (auto _ : state) {
        outcome = run_pregen(paths.dictees_dir, classes, cache, live, observer);
        benchmark::DoNotOptimize(outcome);
    }
    // Checks the last outcome and the engine calls of all iterations together. 1001 is 10 classes
    // x 10 dictations x 10 sentences, plus one end announcement.
    if (!outcome.complete() || outcome.total != 1001 || speech->calls != 0) {
        state.SkipWithError("the full cache was not taken as complete");
    }
    state.counters["tasks"] = outcome.total;
}
BENCHMARK(BM_RunOverFullCache)->Unit(benchmark::kMillisecond);

// The default engine (espeak-ng and LAME) making a dictation's files from an empty cache.
void BM_DefaultEngineThroughput(benchmark::State& state) {
    const bool slow = state.range(0) == 1;
    // Shared by the iterations, so its creation stays outside the measured time.
    const std::shared_ptr<SpeechService> speech = make_speech_service(SpeechConfig{}, NetworkConfig{});
    const std::vector<std::string> sentences = {
        "Le petit chat gris dort paisiblement sur le rebord de la fenêtre ensoleillée.",
        "Les enfants, après l'école, jouent au ballon dans la cour du vieux château.",
        "Demain, nous partirons très tôt pour visiter la forêt et ses grands chênes.",
        "Ma grand-mère prépare une délicieuse tarte aux pommes pour le goûter.",
    };
    int64_t made = 0;
    for (auto _ : state) {
        // Each iteration needs an empty cache, or the sentences would already have their files;
        // making it is left out of the time.
        state.PauseTiming();
        test::TempDir dir;
        AudioCache cache(dir.path(), speech);
        state.ResumeTiming();
        for (size_t i = 0; i < sentences.size(); ++i) {
            const AudioResult r = cache.ensure_audio_for_sentence(sentences[i], "fr", slow);
            if (!r.ok) {
                // After SkipWithError the benchmark must leave the loop itself; the return also
                // keeps a partial count from being reported as a throughput.
                state.SkipWithError(r.message.c_str());
                return;
            }
            ++made;
        }
    }
    // Lets the library print sentences per second: each full iteration adds four.
    state.SetItemsProcessed(made);
}
// Arg 0: normal speed; arg 1: slow speech (the default setting).
BENCHMARK(BM_DefaultEngineThroughput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
