/*
 * Records the microphone by letting SDL queue the samples and draining that queue into pcm_ at
 * each collect(). A nonzero device_ means the device is open and the SDL audio start is still to
 * be undone; close() settles both once. finish() ends the recording and moves the samples out.
 */
#include "dictation/voice_recorder.h"

#include "dictation/audio_decoding.h"
#include "dictation/sdl_library.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace velora {

namespace {

constexpr const char* UNAVAILABLE = "Microphone indisponible";

} // namespace

VoiceRecorder::VoiceRecorder() {
    pcm_.sample_rate = VOICE_SAMPLE_RATE;
    pcm_.channels = 1;
    start_sdl_audio(UNAVAILABLE);
    clean_sdl_thread_data_at_exit();
    SDL_AudioSpec wanted{};
    wanted.freq = VOICE_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024; // about 46 ms: the level meter moves smoothly
    SDL_AudioSpec obtained{};
    // No callback: SDL queues what the device gives, in the format asked for (it converts).
    device_ = sdl().OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (device_ == 0) {
        // The error text is read before SDL audio is stopped, which could change it. The stop is
        // done by hand because a throwing constructor never reaches the destructor.
        const std::string message = std::string(UNAVAILABLE) + " : " + sdl_error();
        stop_sdl_audio();
        throw std::runtime_error(message);
    }
    sdl().PauseAudioDevice(device_, 0);
}

VoiceRecorder::~VoiceRecorder() {
    close();
}

void VoiceRecorder::close() {
    if (device_ != 0) {
        sdl().CloseAudioDevice(device_);
        device_ = 0;
        stop_sdl_audio();
    }
}

double VoiceRecorder::collect() {
    if (device_ == 0) {
        return 0.0;
    }
    int peak = 0;
    std::int16_t buffer[4096];
    for (;;) {
        const Uint32 got = sdl().DequeueAudio(device_, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        const std::size_t count = got / sizeof(std::int16_t);
        for (std::size_t k = 0; k < count; ++k) {
            peak = std::max(peak, std::abs(static_cast<int>(buffer[k])));
        }
        pcm_.samples.insert(pcm_.samples.end(), buffer, buffer + count);
    }
    // The lowest sample, -32768, has a magnitude of 32768 and would give slightly more than 1.
    return std::min(1.0, peak / 32767.0);
}

double VoiceRecorder::seconds() const {
    return static_cast<double>(pcm_.samples.size()) / VOICE_SAMPLE_RATE;
}

PcmAudio VoiceRecorder::finish() {
    // Takes the last queued samples, which closing the device would discard.
    collect();
    close();
    return std::move(pcm_);
}

} // namespace velora
