#pragma once

#include "dictation/speech_service.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velora {

// (true, path) or (false, message).
struct AudioResult {
    bool ok = false;
    std::filesystem::path path;
    std::string message;
};

// The audio cache folder. A file is named after what it holds: a digest of the engine, the voice,
// the speed and the spoken text. So a change of accent, speed, engine, splitting or text never
// plays stale audio, and equal sentences share one file. Files are made once through the speech
// service and re-used afterwards. Safe to use from several threads.
class AudioCache {
public:
    AudioCache(std::filesystem::path cache_dir, std::shared_ptr<SpeechService> speech);

    // The file of `sentence_text` spoken in `lang_code` at the given speed. Creates nothing.
    std::filesystem::path get_audio_path(const std::string& sentence_text, const std::string& lang_code,
                                         bool slow) const;
    // The end announcement's file, with its own text, language and speed.
    std::filesystem::path end_announcement_path() const;

    // Makes sure the file of the sentence exists, synthesising it when it does not; never fails
    // outward.
    AudioResult ensure_audio_for_sentence(const std::string& sentence_text, const std::string& lang_code, bool slow);

    // The end announcement; never fails outward.
    AudioResult ensure_end_announcement();

    SpeechService& speech() const { return *speech_; }
    const std::filesystem::path& cache_dir() const { return cache_dir_; }

private:
    std::filesystem::path cache_dir_;
    std::shared_ptr<SpeechService> speech_;
};

// Deletes everything under the cache folder, which stays, without following a link: a link in it is
// removed as a link. Deletes nothing and throws std::runtime_error with a French message when the
// folder itself is a link (or a Windows junction) or is not a folder; also names what could not
// be deleted.
void delete_cached_audio(const std::filesystem::path& cache_dir);

} // namespace velora
