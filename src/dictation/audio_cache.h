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

// The audio cache folder: one MP3 per class, dictation and sentence index, made once through the
// speech service and re-used afterwards. Safe to use from several threads.
class AudioCache {
public:
    AudioCache(std::filesystem::path cache_dir, std::shared_ptr<SpeechService> speech);

    // class_name and dict_name: "" for none; dict_name keeps its ".txt" (removed for the folder).
    // Creates the class and dictation folders (not for the end announcement). Throws on failure.
    std::filesystem::path get_audio_path(const std::string& class_name, const std::string& dict_name,
                                         int sentence_index, bool is_end_message = false) const;

    // Makes sure the cache file exists; never fails outward.
    AudioResult ensure_audio_for_sentence(const std::string& class_name, const std::string& dict_name,
                                          int sentence_index, const std::string& sentence_text,
                                          const std::string& lang_code, bool slow, bool is_end_message = false);

    SpeechService& speech() const { return *speech_; }
    const std::filesystem::path& cache_dir() const { return cache_dir_; }

private:
    std::filesystem::path cache_dir_;
    std::shared_ptr<SpeechService> speech_;
};

} // namespace velora
