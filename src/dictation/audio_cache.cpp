// Placeholder bodies until the audio cache lands.
#include "dictation/audio_cache.h"

#include <stdexcept>

namespace velora {

AudioCache::AudioCache(std::filesystem::path cache_dir, std::shared_ptr<SpeechService> speech)
    : cache_dir_(std::move(cache_dir)), speech_(std::move(speech)) {}

std::filesystem::path AudioCache::get_audio_path(const std::string&, const std::string&, int, bool) const {
    throw std::logic_error("get_audio_path: not built yet");
}

AudioResult AudioCache::ensure_audio_for_sentence(const std::string&, const std::string&, int, const std::string&,
                                                  const std::string&, bool, bool) {
    return {false, {}, "not built yet"};
}

} // namespace velora
