// Placeholder body until the speech engines land.
#include "dictation/speech_service.h"

#include <stdexcept>

namespace velora {

std::shared_ptr<SpeechService> make_speech_service(const SpeechConfig&, const NetworkConfig&) {
    return nullptr;
}

} // namespace velora
