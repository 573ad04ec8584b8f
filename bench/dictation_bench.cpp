// Speech, cache and playback figures: Start to the first audible buffer (cached or not), Stop to
// silence (of one playback, and of a dictation run), and espeak-ng + LAME throughput. Runs with SDL's dummy driver
// unless told otherwise; the dummy driver plays in real time, so buffer times are those of a sound card.
#include "dictation/espeak_engine.h"
#include "dictation/mp3_encoder.h"
#include "dictation/playback.h"
#include "dictation/runner.h"
#include "support/temp_dir.h"

#include <SDL_mixer.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace velora;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Times the dictation sound path by watching what SDL mixes. A hook on the mixing thread stamps
// the time of the latest loud and the latest silent buffer in two atomics. The two playback
// benchmarks note a start time, act on a second thread, then poll until a stamp newer than that
// time appears, so the hook has to be installed before they play anything. The last two benchmarks
// play nothing and time synthesis and MP3 encoding alone.
const std::string SENTENCE_15_WORDS =
    "Le petit garçon regarde les oiseaux qui volent au-dessus du grand jardin fleuri ce matin.";

// Set by SDL's mixing thread: when the last buffer holding sound and the last silent one went out.
std::atomic<Clock::rep> last_loud{0};
std::atomic<Clock::rep> last_silent{0};

// Reads the buffer as signed 16-bit samples; `len` is in bytes, hence `len / 2`. The scan ends at
// the first sample beyond 200 either way, so a buffer peaking at 150 counts as silent and one
// holding 201 as loud. One buffer updates one of the two stamps and leaves the other as it was.
extern "C" void watch_mix(void*, Uint8* stream, int len) {
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    bool loud = false;
    for (int i = 0; i < len / 2 && !loud; ++i) {
        loud = samples[i] > 200 || samples[i] < -200;
    }
    (loud ? last_loud : last_silent).store(Clock::now().time_since_epoch().count());
}

// SDL_mixer keeps a single post-mix callback, so calling this again from the next benchmark
// replaces the hook with itself.
void install_mix_watch() {
    ensure_audio_output();
    Mix_SetPostMix(watch_mix, nullptr);
}

// Waits for a stamp strictly later than `after`: with `after` at 1000, a mark of 1000 keeps it
// waiting and 1001 ends it. Stamps left by an earlier iteration are thus ignored. False means the
// limit ran out.
bool wait_for(const std::atomic<Clock::rep>& mark, Clock::rep after, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (mark.load() <= after) {
        if (Clock::now() > deadline) {
            return false;
        }
        // The polling step adds up to about 0.2 ms, plus scheduling delay, to a measured time.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

class NullObserver final : public RunnerObserver {
public:
    void status(const std::string&, bool) override {}
    void finished() override {}
};

// Arg 0: the sentence's MP3 already cached; arg 1: made by espeak-ng + LAME first.
void BM_StartToFirstAudibleBuffer(benchmark::State& state) {
    install_mix_watch();
    test::TempDir dir;
    auto settings = std::make_shared<LiveReadingSettings>();
    settings->set_read_repetitions(1);
    settings->set_slow(false);
    RunnerEnv env{std::make_shared<AudioCache>(dir / "cache", std::make_shared<EspeakSpeechService>()),
                  sdl_audio_output(), settings, 1.0};
    const bool cached = state.range(0) == 0;
    const fs::path path = env.cache->get_audio_path(SENTENCE_15_WORDS, "fr", false);
    env.cache->ensure_end_announcement();
    for (auto _ : state) {
        if (cached) {
            env.cache->ensure_audio_for_sentence(SENTENCE_15_WORDS, "fr", false);
        } else {
            fs::remove(path);
        }
        ReadingCopy copy{std::make_shared<StopToken>(), "CM1", "Dictée.txt", {SENTENCE_15_WORDS}, nullptr};
        NullObserver observer;
        const auto t0 = Clock::now();
        std::thread reader([&] { run_dictation_thread(copy, env, observer); });
        const bool heard = wait_for(last_loud, t0.time_since_epoch().count(), std::chrono::seconds(5));
        const auto t1 = Clock::now();
        stop_audio(copy.token);
        reader.join();
        if (!heard) {
            state.SkipWithError("nothing heard");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the output fall silent
    }
}
BENCHMARK(BM_StartToFirstAudibleBuffer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Stops `token` and sets the iteration's time from the stop to the first silent buffer; adds the
// time from the stop to the return `running` stores in `returned` to `returned_total`. False when
// the output never fell silent (the benchmark is then skipped).
bool stop_and_time(benchmark::State& state, const std::shared_ptr<StopToken>& token, std::thread& running,
                   const std::atomic<Clock::rep>& returned, double& returned_total) {
    const auto t0 = Clock::now();
    stop_audio(token);
    const bool silent = wait_for(last_silent, t0.time_since_epoch().count(), std::chrono::seconds(2));
    const auto t1 = Clock::now();
    running.join();
    if (!silent) {
        state.SkipWithError("never silent");
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    returned_total +=
        std::chrono::duration<double>(Clock::duration(returned.load() - t0.time_since_epoch().count())).count();
    return true;
}

// From stop_audio to the first silent buffer, and to play_audio_blocking's return.
void BM_StopToSilence(benchmark::State& state) {
    install_mix_watch();
    test::TempDir dir;
    const fs::path path = dir / "long.mp3";
    write_binary_file(path, encode_mp3(EspeakSpeechService::synthesize_pcm(SENTENCE_15_WORDS, "fr", true)));
    double returned_total = 0;
    for (auto _ : state) {
        auto token = std::make_shared<StopToken>();
        std::atomic<Clock::rep> returned{0};
        const auto before = Clock::now().time_since_epoch().count();
        std::thread player([&] {
            play_audio_blocking(path, token);
            returned.store(Clock::now().time_since_epoch().count());
        });
        wait_for(last_loud, before, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!stop_and_time(state, token, player, returned, returned_total)) {
            break;
        }
    }
    state.counters["return_ms"] = benchmark::Counter(1000 * returned_total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StopToSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// espeak-ng + LAME on one core: sentences per second.
// The Stop button during a dictation run that takes the pupil's commands: from the stop to the
// first silent buffer (the time), and to the run's return (return_ms). Arg 0: while a sentence
// plays; arg 1: while the pupil's pause holds the run between two readings.
void BM_StopRunToSilence(benchmark::State& state) {
    install_mix_watch();
    test::TempDir dir;
    auto settings = std::make_shared<LiveReadingSettings>();
    settings->set_read_repetitions(2);
    settings->set_slow(true);
    RunnerEnv env{std::make_shared<AudioCache>(dir / "cache", std::make_shared<EspeakSpeechService>()),
                  sdl_audio_output(), settings, 1.0};
    env.cache->ensure_audio_for_sentence(SENTENCE_15_WORDS, "fr", true);
    const bool held = state.range(0) == 1;
    double returned_total = 0;
    for (auto _ : state) {
        auto token = std::make_shared<StopToken>();
        ReadingCopy copy{token, "CM1", "Dictée.txt", {SENTENCE_15_WORDS}, ReadingCommands::create(token)};
        NullObserver observer;
        std::atomic<Clock::rep> returned{0};
        const auto before = Clock::now().time_since_epoch().count();
        std::thread reader([&] {
            run_dictation_thread(copy, env, observer);
            returned.store(Clock::now().time_since_epoch().count());
        });
        wait_for(last_loud, before, std::chrono::seconds(5));
        if (held) {
            copy.commands->set_paused(true); // the sentence plays to its end, then the run holds
            while (audio_is_playing()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (!stop_and_time(state, token, reader, returned, returned_total)) {
            break;
        }
    }
    state.counters["return_ms"] = benchmark::Counter(1000 * returned_total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StopRunToSilence)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// espeak-ng + LAME on one core: sentences per second.
void BM_EspeakAndLameSentence(benchmark::State& state) {
    const bool slow = state.range(0) == 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_mp3(EspeakSpeechService::synthesize_pcm(SENTENCE_15_WORDS, "fr", slow)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EspeakAndLameSentence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LameOnly(benchmark::State& state) {
    // Synthesised once outside the loop, so that encoding alone is timed.
    const PcmAudio pcm = EspeakSpeechService::synthesize_pcm(SENTENCE_15_WORDS, "fr", false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_mp3(pcm));
    }
    // Length of the clip, to set against the encoding time: 44,100 samples at 22,050 per second
    // make 2 s.
    state.counters["audio_s"] = static_cast<double>(pcm.samples.size()) / pcm.sample_rate;
}
BENCHMARK(BM_LameOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The last argument, 0, keeps a driver already set in the environment. This must run before
    // the audio output is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
