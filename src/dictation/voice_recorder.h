#pragma once

#include "dictation/mp3_encoder.h"

#include <cstdint>

namespace velora {

// The default microphone, through SDL2's capture devices, recording mono 16-bit PCM at
// VOICE_SAMPLE_RATE from construction to finish(). SDL fills its queue on a thread of its own;
// the owner takes what came with collect(), from one thread (the window polls it with a timer),
// so nothing of the recording is shared between threads of ours.
class VoiceRecorder {
public:
    // Opens the microphone and starts recording. Throws std::runtime_error with a French message.
    VoiceRecorder();
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    // Takes what the microphone gave since the last call; its peak level from 0 to 1 (0 when
    // nothing came), for a level meter.
    double collect();
    // How long the recording is so far.
    double seconds() const;
    // Closes the microphone and returns the whole recording.
    PcmAudio finish();

private:
    void close();

    std::uint32_t device_ = 0;
    PcmAudio pcm_;
};

} // namespace velora
