#pragma once

#include "dictation/stop_token.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velora {

// (true, no error) or (false, the failure's message).
struct PlayResult {
    bool ok = false;
    std::string error;
    bool undecodable = false; // the file is there but is no audio the decoder can read
};

// Opens the audio output once (SDL2_mixer); throws std::runtime_error when it cannot be opened,
// and the next call tries again.
void ensure_audio_output();

// True once the audio output has been opened.
bool audio_output_is_open();

// True while a music plays (false when the output was never opened).
bool audio_is_playing();

// Plays an MP3 file once, on the calling worker thread, until it ends, is halted, or `token` is
// set. Never fails outward.
PlayResult play_audio_blocking(const std::filesystem::path& path, const std::shared_ptr<StopToken>& token = nullptr);

// Sets the token (when given) and halts the music; with `release`, also frees the loaded music.
// Does nothing to an output that was never opened. Never fails.
void stop_audio(const std::shared_ptr<StopToken>& token = nullptr, bool release = false);

} // namespace velora
