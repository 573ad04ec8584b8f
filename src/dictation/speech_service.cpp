/*
 * Chooses the speech engine from the configuration: http receives the URL, network settings and
 * timeout, while other values fall through to espeak-ng. An empty configured name is replaced by a
 * fixed one for each engine.
 */
#include "dictation/speech_service.h"

#include "dictation/espeak_engine.h"
#include "dictation/http_speech_engine.h"

namespace velora {

std::shared_ptr<SpeechService> make_speech_service(const SpeechConfig& speech, const NetworkConfig& network) {
    if (speech.engine == SpeechEngine::http) {
        return std::make_shared<HttpSpeechService>(speech.http_url, network, speech.timeout_s,
                                                   speech.name.empty() ? std::string("serveur") : speech.name);
    }
    // espeak-ng, the shipped default.
    return std::make_shared<EspeakSpeechService>(speech.name.empty() ? std::string("espeak-ng") : speech.name);
}

} // namespace velora
