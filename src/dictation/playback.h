#pragma once

#include "dictation/audio_output.h"

#include <filesystem>
#include <memory>

namespace velora {

// The process's SDL2_mixer output. SDL2_mixer has one music slot for the whole process, so there
// is one of these; it opens the sound card at its first playback.
std::shared_ptr<AudioOutput> sdl_audio_output();

// Opens the SDL output now; throws std::runtime_error when it cannot be opened, and the next
// call tries again.
void ensure_audio_output();

// True once the SDL output has been opened.
bool audio_output_is_open();

// The SDL output's is_playing (false when it was never opened).
bool audio_is_playing();

// The SDL output's play.
PlayResult play_audio_blocking(const std::filesystem::path& path, const std::shared_ptr<StopToken>& token = nullptr);

// The SDL output's stop. Does nothing to an output that was never opened.
void stop_audio(const std::shared_ptr<StopToken>& token = nullptr, bool release = false);

} // namespace velora
