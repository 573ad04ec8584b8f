#pragma once

#include "dictation/mp3_encoder.h"
#include "dictation/speech_service.h"

#include <string>
#include <vector>

namespace velora {

// Offline speech: espeak-ng synthesises in memory, LAME encodes the MP3.
// Voices: "fr" and "fr-ca" get espeak-ng's French (France) voice, whose number words are those
// of Canada too (soixante-dix, quatre-vingt-dix); "fr-be" gets French (Belgium). Any other code
// falls back to French (France).
class EspeakSpeechService final : public SpeechService {
public:
    explicit EspeakSpeechService(std::string short_name = "espeak-ng");

    SpeechResult synthesize_to_file(const std::string& spoken_text, const std::string& lang_code, bool slow,
                                    const std::filesystem::path& mp3_path) override;
    std::string short_name() const override { return short_name_; }
    // espeak-ng synthesises one call at a time, but the MP3 encoding, most of a call's cost, runs
    // outside its lock: one call per core.
    int concurrent_syntheses() const override;
    std::string engine_name() const override { return "espeak-ng"; }

    // The PCM of one text (22,050 Hz mono); throws std::runtime_error with a French message.
    static PcmAudio synthesize_pcm(const std::string& spoken_text, const std::string& lang_code, bool slow);

    // The espeak-ng voice used for a language code.
    static const char* voice_for(const std::string& lang_code);

    // How the voice of lang_code pronounces each word: espeak-ng's IPA transcription, stress and
    // liaison marks included. Empty strings when espeak-ng cannot run; never throws.
    static std::vector<std::string> phonemes(const std::vector<std::string>& words, const std::string& lang_code);

    static constexpr int NORMAL_RATE = 165; // words per minute
    static constexpr int SLOW_RATE = 110;

private:
    std::string short_name_;
};

} // namespace velora
