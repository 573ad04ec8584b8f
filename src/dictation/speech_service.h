#pragma once

#include "base/install_config.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velora {

struct SpeechResult {
    bool ok = false;
    std::string message; // French description of the failure when !ok
};

// The text-to-speech service: turns a spoken text, a language code and a slow flag into an MP3
// file. Implementations must be safe to call from several threads.
class SpeechService {
public:
    virtual ~SpeechService() = default;
    // Writes MP3 audio of `spoken_text` to `mp3_path` (replacing it), or fails with a message.
    virtual SpeechResult synthesize_to_file(const std::string& spoken_text, const std::string& lang_code, bool slow,
                                            const std::filesystem::path& mp3_path) = 0;
    // The engine's short name, shown in the settings tab ("Accent/Langue {name}:").
    virtual std::string short_name() const = 0;
    // How many calls are worth running at once for a batch of files (pre-generation): one, unless
    // the engine does part of its work in parallel.
    virtual int concurrent_syntheses() const { return 1; }
    // The engine and what sets its voices apart (a server's address), part of the audio cache's
    // file names: audio made by another engine is never played for this one.
    virtual std::string engine_name() const { return short_name(); }
};

// The engine that the configuration's [speech] table names.
std::shared_ptr<SpeechService> make_speech_service(const SpeechConfig& speech, const NetworkConfig& network);

} // namespace velora
