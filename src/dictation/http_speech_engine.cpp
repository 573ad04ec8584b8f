#include "dictation/http_speech_engine.h"

#include "app/paths.h"
#include "dictation/mp3_encoder.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace velora {

namespace {

constexpr std::size_t MAX_BODY_BYTES = 32u * 1024u * 1024u; // far above any sentence

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::vector<unsigned char> bytes;
    bool too_large = false;
};

extern "C" size_t collect_body(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    if (body->bytes.size() + n > MAX_BODY_BYTES) {
        body->too_large = true;
        return 0; // aborts the transfer
    }
    body->bytes.insert(body->bytes.end(), data, data + n);
    return n;
}

std::string escape(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        throw std::runtime_error("Adresse du serveur de synthèse impossible à construire");
    }
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

std::string transfer_failure(CURLcode code, const char* detail, int timeout_s) {
    const std::string what = (detail != nullptr && *detail != '\0') ? detail : curl_easy_strerror(code);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return "Le serveur de synthèse ne répond pas (délai de " + std::to_string(timeout_s) + " s dépassé)";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Serveur de synthèse injoignable : " + what;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        return "Connexion sécurisée au serveur de synthèse refusée : " + what;
    default:
        return "Échec de la requête au serveur de synthèse : " + what;
    }
}

} // namespace

HttpSpeechService::HttpSpeechService(std::string url_template, NetworkConfig network, int timeout_s,
                                     std::string short_name)
    : url_template_(std::move(url_template)), network_(std::move(network)), timeout_s_(timeout_s),
      short_name_(std::move(short_name)) {
    global_init_once();
}

std::string HttpSpeechService::build_url(const std::string& spoken_text, const std::string& lang_code,
                                         bool slow) const {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw std::runtime_error("Client HTTP indisponible");
    }
    const std::string& url = url_template_;
    // Values are escaped first, so a "{lang}" inside the text is never replaced again.
    const std::string text = escape(curl.get(), spoken_text);
    const std::string lang = escape(curl.get(), lang_code);
    std::string out;
    for (std::size_t i = 0; i < url.size();) {
        if (url.compare(i, 6, "{text}") == 0) {
            out += text;
            i += 6;
        } else if (url.compare(i, 6, "{lang}") == 0) {
            out += lang;
            i += 6;
        } else if (url.compare(i, 6, "{slow}") == 0) {
            out += slow ? "true" : "false";
            i += 6;
        } else {
            out += url[i++];
        }
    }
    return out;
}

SpeechResult HttpSpeechService::synthesize_to_file(const std::string& spoken_text, const std::string& lang_code,
                                                   bool slow, const std::filesystem::path& mp3_path) {
    try {
        if (url_template_.empty()) {
            return {false, "Aucune adresse de serveur de synthèse n'est configurée (speech.http_url)"};
        }
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) {
            return {false, "Client HTTP indisponible"};
        }
        const std::string url = build_url(spoken_text, lang_code, slow);
        Body body;
        char error[CURL_ERROR_SIZE] = {0};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN));
        const std::string ca = network_.ca_bundle.empty() ? std::string() : path_to_utf8(network_.ca_bundle);
        if (!ca.empty()) {
            curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
        }
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_s_));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout_s_));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "VeloraZivov/2.0");

        const CURLcode code = curl_easy_perform(c);
        if (body.too_large) {
            return {false, "Réponse du serveur de synthèse trop volumineuse"};
        }
        if (code != CURLE_OK) {
            return {false, transfer_failure(code, error, timeout_s_)};
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) {
            return {false, "Le serveur de synthèse a répondu HTTP " + std::to_string(status)};
        }
        if (looks_like_mp3(body.bytes)) {
            write_binary_file(mp3_path, body.bytes);
        } else if (looks_like_wav(body.bytes)) {
            write_binary_file(mp3_path, encode_mp3(decode_wav(body.bytes)));
        } else {
            return {false, "Réponse inattendue du serveur de synthèse (ni MP3 ni WAV)"};
        }
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace velora
