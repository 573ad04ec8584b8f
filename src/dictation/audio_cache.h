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

// Which file of the cache: one sentence of a dictation, or the end announcement that every
// dictation shares.
struct AudioKey {
    std::string class_name;  // "" for none
    std::string dict_name;   // the file name, with its ".txt" (removed for the folder); "" for none
    int sentence_index = -1; // from 0
    bool end_message = false;

    static AudioKey sentence(std::string class_name, std::string dict_name, int sentence_index) {
        return {std::move(class_name), std::move(dict_name), sentence_index, false};
    }
    static AudioKey end_announcement() { return {{}, {}, -1, true}; }
    bool operator==(const AudioKey&) const = default;
};

// The audio cache folder: one MP3 per class, dictation and sentence index, made once through the
// speech service and re-used afterwards. Safe to use from several threads.
class AudioCache {
public:
    AudioCache(std::filesystem::path cache_dir, std::shared_ptr<SpeechService> speech);

    // The file of a key. Creates the class and dictation folders (not for the end announcement).
    // Throws on failure.
    std::filesystem::path get_audio_path(const AudioKey& key) const;

    // Makes sure the key's file exists, synthesising `sentence_text` when it does not; never fails
    // outward.
    AudioResult ensure_audio_for_sentence(const AudioKey& key, const std::string& sentence_text,
                                          const std::string& lang_code, bool slow);

    // The end announcement, with its own text, language and speed; never fails outward.
    AudioResult ensure_end_announcement();

    SpeechService& speech() const { return *speech_; }
    const std::filesystem::path& cache_dir() const { return cache_dir_; }

private:
    std::filesystem::path cache_dir_;
    std::shared_ptr<SpeechService> speech_;
};

} // namespace velora
