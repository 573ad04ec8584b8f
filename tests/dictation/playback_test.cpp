#include "dictation/playback.h"

#include "dictation/mp3_encoder.h"
#include "support/audio_fakes.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

// Real playback through SDL2_mixer with SDL's disk driver, which plays in real time as a sound
// card does and writes what it plays to a file: what was heard is counted in that file's frames,
// not guessed from a clock. Each test runs in a process of its own, so "the output is still
// closed" holds at a test's start, and the driver is chosen before SDL starts.
namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

fs::path write_tone(const test::TempDir& dir, const std::string& name, double seconds) {
    const fs::path path = dir / name;
    write_binary_file(path, test::tone_mp3(seconds));
    return path;
}

void wait_until_playing() {
    const auto start = Clock::now();
    while (!audio_is_playing() && Clock::now() - start < 60s) {
        std::this_thread::sleep_for(5ms);
    }
}

// One SDL mixing buffer (as the output opens it) and the file's own write buffer: what may still
// reach the file of a music halted at a given moment.
constexpr std::size_t FRAMES_IN_FLIGHT = 1024 + 2048;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", heard_path_.c_str(), 1);
    }

    // Frames of sound (not silence) in what the output played so far.
    std::size_t frames_heard() const {
        int rate = 0;
        int channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1) {
            ADD_FAILURE() << "the output is not open as 16-bit samples";
            return 0;
        }
        std::ifstream in(heard_path_, std::ios::binary);
        std::vector<std::int16_t> frame(static_cast<std::size_t>(channels));
        const auto frame_bytes = static_cast<std::streamsize>(frame.size() * sizeof(std::int16_t));
        std::size_t sound = 0;
        while (in.read(reinterpret_cast<char*>(frame.data()), frame_bytes)) {
            for (const std::int16_t sample : frame) {
                if (std::abs(sample) > 64) {
                    ++sound;
                    break;
                }
            }
        }
        return sound;
    }
    // Seconds of sound in what the output played so far.
    double seconds_heard() const {
        int rate = 0;
        Mix_QuerySpec(&rate, nullptr, nullptr);
        return rate > 0 ? static_cast<double>(frames_heard()) / rate : 0.0;
    }
    // Waits until the output has played `frames` more frames (silence or not) than it had now:
    // whatever was mixed before is in the file by then.
    void let_the_output_play_on(std::size_t frames = 4 * FRAMES_IN_FLIGHT) const {
        std::error_code ec;
        const auto size = fs::file_size(heard_path_, ec);
        ASSERT_TRUE(test::eventually(
            [&] { return fs::file_size(heard_path_, ec) >= size + frames * 2 * sizeof(std::int16_t); }, 60s));
    }

    test::TempDir dir_;
    const fs::path heard_path_ = dir_ / "heard.raw";
};

TEST_F(PlaybackTest, MissingFileFailsWithoutOpeningTheOutput) {
    const PlayResult r = play_audio_blocking("/nonexistent/phrase_00.mp3");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Fichier audio introuvable");
    EXPECT_FALSE(audio_output_is_open());
}

TEST_F(PlaybackTest, StopBeforeAnyPlaybackSetsTheTokenAndOpensNothing) {
    auto token = std::make_shared<StopToken>();
    stop_audio(token);
    EXPECT_TRUE(token->is_set());
    EXPECT_FALSE(audio_output_is_open());
}

TEST_F(PlaybackTest, PlaysARealMp3ToItsEnd) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "phrase_00.mp3", 0.6);
    const auto start = Clock::now();
    const PlayResult r = play_audio_blocking(path, std::make_shared<StopToken>());
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_GE(Clock::now() - start, 500ms); // played in real time, not skipped
    EXPECT_TRUE(audio_output_is_open());
    EXPECT_FALSE(audio_is_playing());
    let_the_output_play_on();
    EXPECT_GE(seconds_heard(), 0.55); // all of it reached the output
}

TEST_F(PlaybackTest, StopSilencesAtOnceAndThePlaybackReturns) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "long.mp3", 10);
    auto token = std::make_shared<StopToken>();
    auto playing = std::async(std::launch::async, [&] { return play_audio_blocking(path, token); });
    wait_until_playing();
    ASSERT_TRUE(audio_is_playing());
    stop_audio(token);
    EXPECT_FALSE(audio_is_playing()); // halted under the call itself
    const std::size_t heard_at_stop = frames_heard();
    const PlayResult r = playing.get(); // woken by the token
    EXPECT_TRUE(r.ok);
    let_the_output_play_on();
    EXPECT_LE(frames_heard(), heard_at_stop + FRAMES_IN_FLIGHT) << "nothing more is heard once stopped";
}

TEST_F(PlaybackTest, TokenAlreadySetPlaysNothing) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "a.mp3", 2);
    auto token = std::make_shared<StopToken>();
    token->set();
    EXPECT_TRUE(play_audio_blocking(path, token).ok);
    EXPECT_FALSE(audio_is_playing());
    let_the_output_play_on();
    EXPECT_EQ(frames_heard(), 0u);
}

TEST_F(PlaybackTest, FileThatDoesNotDecodeIsAFailure) {
    test::TempDir dir;
    test::write_file(dir / "bad.mp3", std::string(500, 'z'));
    const PlayResult r = play_audio_blocking(dir / "bad.mp3");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Fichier audio illisible", 0), 0u) << r.error;
    // The output opened for it stays usable.
    EXPECT_TRUE(play_audio_blocking(write_tone(dir, "ok.mp3", 0.2)).ok);
}

TEST_F(PlaybackTest, CloseReleaseDuringPlaybackLetsTheWorkerReturnWithoutFreeingTwice) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "long.mp3", 10);
    auto token = std::make_shared<StopToken>();
    auto playing = std::async(std::launch::async, [&] { return play_audio_blocking(path, token); });
    wait_until_playing();
    stop_audio(nullptr, true); // the window's close: no token, release
    const std::size_t heard_at_close = frames_heard();
    EXPECT_TRUE(playing.get().ok); // its music gone, it returns
    let_the_output_play_on();
    EXPECT_LE(frames_heard(), heard_at_close + FRAMES_IN_FLIGHT) << "nothing more is heard once closed";
}

TEST_F(PlaybackTest, NewerPlaybackTakesOverAndTheOlderOneReturns) {
    test::TempDir dir;
    const fs::path first = write_tone(dir, "first.mp3", 10);
    const fs::path second = write_tone(dir, "second.mp3", 0.3);
    auto old_reading = std::async(std::launch::async, [&] { return play_audio_blocking(first); });
    wait_until_playing();
    const auto start = Clock::now();
    EXPECT_TRUE(play_audio_blocking(second).ok); // plays from its start, to its end
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_TRUE(old_reading.get().ok); // its music gone, it returns
}

TEST_F(PlaybackTest, TwoFirstPlaybacksAtOnceBothSucceed) {
    test::TempDir dir;
    const fs::path a = write_tone(dir, "a.mp3", 0.2);
    auto t1 = std::async(std::launch::async, [&] { return play_audio_blocking(a); });
    auto t2 = std::async(std::launch::async, [&] { return play_audio_blocking(a); });
    EXPECT_TRUE(t1.get().ok);
    EXPECT_TRUE(t2.get().ok);
}

} // namespace
} // namespace velora
