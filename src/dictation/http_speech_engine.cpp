/*
 * Fetches speech from a server by filling a URL template, then stores the reply as an MP3 file.
 * The reply's first bytes, not its declared type, decide whether it is stored unchanged, converted
 * from WAV or refused. Transfer errors are worded by kind, and other standard exceptions pass on
 * their own message, so the caller reads a SpeechResult instead of catching them.
 */
#include "dictation/http_speech_engine.h"

#include "base/paths.h"
#include "dictation/mp3_encoder.h"
#include "net/http_session.h"

#include <stdexcept>
#include <vector>

namespace velora {

namespace {

constexpr std::size_t MAX_BODY_BYTES = 32u * 1024u * 1024u; // far above any sentence

// There is no default case, so a compiler that warns about unhandled enum values points out a new
// kind. The kind "other" leaves the switch for the general message below.
std::string transfer_failure(const HttpError& e, int timeout_s) {
    switch (e.kind()) {
    case HttpError::Kind::status:
        return "Le serveur de synthèse a répondu HTTP " + std::to_string(e.status());
    case HttpError::Kind::timeout:
        return "Le serveur de synthèse ne répond pas (délai de " + std::to_string(timeout_s) + " s dépassé)";
    case HttpError::Kind::connection:
        return std::string("Serveur de synthèse injoignable : ") + e.what();
    case HttpError::Kind::tls:
        return std::string("Connexion sécurisée au serveur de synthèse refusée : ") + e.what();
    case HttpError::Kind::too_large:
        return "Réponse du serveur de synthèse trop volumineuse";
    case HttpError::Kind::insecure_redirect:
        return std::string("Serveur de synthèse : ") + e.what();
    case HttpError::Kind::other:
        break;
    }
    return std::string("Échec de la requête au serveur de synthèse : ") + e.what();
}

// How failures name the server: the template cut before its query and its first field, without
// user and password. The spoken text travels in the address, and a failure on the pupil's status
// line or in the diagnostics must show neither the dictation nor a key that the query may carry.
std::string shown_address(const std::string& url_template) {
    // With neither "?" nor "{" the whole template is kept. One ending in "/tts?text={text}" is cut
    // after "/tts", and the ellipsis shows that something was left out.
    std::string shown = url_for_messages(url_template.substr(0, url_template.find_first_of("?{")));
    return shown.ends_with("…") ? shown : shown + "…";
}

} // namespace

// An empty template is accepted here and reported at synthesis.
HttpSpeechService::HttpSpeechService(std::string url_template, NetworkConfig network, int timeout_s,
                                     std::string short_name)
    : url_template_(std::move(url_template)), network_(std::move(network)), timeout_s_(timeout_s),
      short_name_(std::move(short_name)) {}

std::string HttpSpeechService::build_url(const std::string& spoken_text, const std::string& lang_code,
                                         bool slow) const {
    const std::string& url = url_template_;
    // Values are encoded first, so a "{lang}" inside the text is never replaced again.
    const std::string text = url_encode(spoken_text);
    const std::string lang = url_encode(lang_code);
    std::string out;
    // One pass over the template, never over inserted values. A field may occur several times, and
    // unknown braces are copied as they are. With "fr" and slow off, "/tts?l={lang}&s={slow}"
    // gives "/tts?l=fr&s=false". Near the end compare() looks at the shorter remainder, so it
    // stays in bounds.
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
        std::string body;
        const std::string url = build_url(spoken_text, lang_code, slow);
        // The inner try words HttpError by its kind; the outer one would pass on its bare what().
        try {
            HttpSession session;
            HttpOptions options{network_.ca_bundle, timeout_s_, MAX_BODY_BYTES};
            options.shown_address = shown_address(url_template_);
            body = session.get_text(url, options);
        } catch (const HttpError& e) {
            return {false, transfer_failure(e, timeout_s_)};
        }
        const std::vector<unsigned char> bytes(body.begin(), body.end());
        if (looks_like_mp3(bytes)) {
            write_binary_file(mp3_path, bytes);
        } else if (looks_like_wav(bytes)) {
            // Decoding and encoding finish before the file is opened, so a WAV that cannot be
            // converted leaves mp3_path untouched.
            write_binary_file(mp3_path, encode_mp3(decode_wav(bytes)));
        } else {
            return {false, "Réponse inattendue du serveur de synthèse (ni MP3 ni WAV)"};
        }
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace velora
