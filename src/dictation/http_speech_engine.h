#pragma once

#include "base/install_config.h"
#include "dictation/speech_service.h"

#include <string>

namespace velora {

// Speech from a text-to-speech server: GET on a URL template whose {text}, {lang} and {slow}
// ("true"/"false") are replaced, URL-encoded. TLS is verified (with the configuration's extra CA
// bundle when it names one). A 2xx MP3 body is stored as it is; a WAV body is encoded to MP3;
// anything else fails with a French message that names the cause.
class HttpSpeechService final : public SpeechService {
public:
    HttpSpeechService(std::string url_template, NetworkConfig network, int timeout_s, std::string short_name);

    SpeechResult synthesize_to_file(const std::string& spoken_text, const std::string& lang_code, bool slow,
                                    const std::filesystem::path& mp3_path) override;
    std::string short_name() const override { return short_name_; }
    std::string engine_name() const override { return "http " + url_template_; }

    // The template with its three fields URL-encoded.
    std::string build_url(const std::string& spoken_text, const std::string& lang_code, bool slow) const;

private:
    std::string url_template_;
    NetworkConfig network_;
    int timeout_s_;
    std::string short_name_;
};

} // namespace velora
