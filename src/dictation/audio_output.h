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

// Where the readings are heard: one MP3 at a time. The real one is SDL2_mixer's; tests put a
// recording one in its place. Safe to use from several threads.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Plays an MP3 file once, on the calling worker thread, until it ends, is halted, or `token`
    // is set; a newer playback takes the output over. Never fails outward.
    virtual PlayResult play(const std::filesystem::path& path, const std::shared_ptr<StopToken>& token) = 0;

    // Sets the token (when given) and halts the music; with `release`, also frees the loaded
    // music. Never fails.
    virtual void stop(const std::shared_ptr<StopToken>& token, bool release) = 0;

    // True while a music plays.
    virtual bool is_playing() const = 0;
};

} // namespace velora
