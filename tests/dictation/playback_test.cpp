/*
 * Checks blocking playback by its result, its elapsed time and the state of the shared output.
 * Tones of known length are written to a temporary folder, then played on the test's thread, or
 * through std::async when something else has to happen meanwhile. Tests that interrupt a running
 * playback use 10 s tones, so an early return can only come from the stop, the release or the
 * newer playback.
 */
#include "dictation/playback.h"

#include "dictation/mp3_encoder.h"
#include "support/audio_fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

// Real playback through SDL2_mixer with SDL's dummy driver (it plays in real time). Each test runs
// in a process of its own, so "the output is still closed" holds at a test's start.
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

// Gives up after 5 s without failing the test, so a caller that depends on the sound has to check
// audio_is_playing() itself.
void wait_until_playing() {
    const auto start = Clock::now();
    while (!audio_is_playing() && Clock::now() - start < 5s) {
        std::this_thread::sleep_for(5ms);
    }
}

// The closed output shows that the file is looked for before any device is opened.
TEST(PlaybackTest, MissingFileFailsWithoutOpeningTheOutput) {
    const PlayResult r = play_audio_blocking("/nonexistent/phrase_00.mp3");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Fichier audio introuvable");
    EXPECT_FALSE(audio_output_is_open());
}

TEST(PlaybackTest, StopBeforeAnyPlaybackSetsTheTokenAndOpensNothing) {
    auto token = std::make_shared<StopToken>();
    stop_audio(token);
    EXPECT_TRUE(token->is_set());
    EXPECT_FALSE(audio_output_is_open());
}

TEST(PlaybackTest, PlaysARealMp3ToItsEnd) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "phrase_00.mp3", 0.6);
    const auto start = Clock::now();
    const PlayResult r = play_audio_blocking(path, std::make_shared<StopToken>());
    const auto elapsed = Clock::now() - start;
    EXPECT_TRUE(r.ok) << r.error;
    // The tone lasts 600 ms: the lower bound proves that it was not cut off, with some slack, and
    // the upper one leaves time for opening the output.
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 1500ms);
    EXPECT_TRUE(audio_output_is_open());
    EXPECT_FALSE(audio_is_playing());
}

TEST(PlaybackTest, StopSilencesAtOnceAndThePlaybackReturnsWithinFiftyMilliseconds) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "long.mp3", 10);
    auto token = std::make_shared<StopToken>();
    auto playing = std::async(std::launch::async, [&] { return play_audio_blocking(path, token); });
    wait_until_playing();
    ASSERT_TRUE(audio_is_playing());
    const auto stopped_at = Clock::now();
    stop_audio(token);
    EXPECT_FALSE(audio_is_playing()); // halted under the call itself
    const PlayResult r = playing.get();
    EXPECT_LT(Clock::now() - stopped_at, 50ms);
    // A stopped playback counts as a success, so a caller has to look at the token to tell it from
    // one that reached its end.
    EXPECT_TRUE(r.ok);
}

TEST(PlaybackTest, TokenAlreadySetPlaysNothing) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "a.mp3", 2);
    auto token = std::make_shared<StopToken>();
    token->set();
    const auto start = Clock::now();
    EXPECT_TRUE(play_audio_blocking(path, token).ok);
    // Far below the 2 s of the tone, yet wide enough for a slow machine.
    EXPECT_LT(Clock::now() - start, 200ms);
}

TEST(PlaybackTest, FileThatDoesNotDecodeIsAFailure) {
    test::TempDir dir;
    test::write_file(dir / "bad.mp3", std::string(500, 'z'));
    const PlayResult r = play_audio_blocking(dir / "bad.mp3");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 is a prefix test; the detail after the prefix is left free.
    EXPECT_EQ(r.error.rfind("Fichier audio illisible", 0), 0u) << r.error;
    // The output opened for it stays usable.
    EXPECT_TRUE(play_audio_blocking(write_tone(dir, "ok.mp3", 0.2)).ok);
}

TEST(PlaybackTest, CloseReleaseDuringPlaybackLetsTheWorkerReturnWithoutFreeingTwice) {
    test::TempDir dir;
    const fs::path path = write_tone(dir, "long.mp3", 10);
    auto token = std::make_shared<StopToken>();
    auto playing = std::async(std::launch::async, [&] { return play_audio_blocking(path, token); });
    wait_until_playing();
    const auto closed_at = Clock::now();
    // The worker's own token stays unset, so its return has to come from the release and not from
    // a check of the token.
    stop_audio(nullptr, true); // the window's close: no token, release
    EXPECT_TRUE(playing.get().ok);
    EXPECT_LT(Clock::now() - closed_at, 100ms);
}

TEST(PlaybackTest, NewerPlaybackTakesOverAndTheOlderOneReturns) {
    test::TempDir dir;
    const fs::path first = write_tone(dir, "first.mp3", 10);
    const fs::path second = write_tone(dir, "second.mp3", 0.3);
    auto old_reading = std::async(std::launch::async, [&] { return play_audio_blocking(first); });
    // The first tone must be sounding before the second starts; otherwise the first could be the
    // newer one and take over instead.
    wait_until_playing();
    const auto start = Clock::now();
    EXPECT_TRUE(play_audio_blocking(second).ok); // plays from its start, to its end
    // 250 ms of a 300 ms tone shows that the newer playback was not cut by the older one's return.
    // The 1 s limit below shows that the older one did not play out its 10 s.
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_TRUE(old_reading.get().ok);
    EXPECT_LT(Clock::now() - start, 1s);
}

// Both threads may find the output closed and try to open it. Either may then take over from the
// other, so only success is checked, not duration.
TEST(PlaybackTest, TwoFirstPlaybacksAtOnceBothSucceed) {
    test::TempDir dir;
    const fs::path a = write_tone(dir, "a.mp3", 0.2);
    auto t1 = std::async(std::launch::async, [&] { return play_audio_blocking(a); });
    auto t2 = std::async(std::launch::async, [&] { return play_audio_blocking(a); });
    EXPECT_TRUE(t1.get().ok);
    EXPECT_TRUE(t2.get().ok);
}

} // namespace
} // namespace velora
