#include "dictation/espeak_engine.h"
#include "dictation/http_speech_engine.h"
#include "dictation/mp3_encoder.h"
#include "dictation/speech_service.h"
#include "support/audio_fakes.h"
#include "support/https_test_server.h"
#include "support/temp_dir.h"

#include <httplib.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// True when SDL2_mixer decodes the file as music.
bool decodes_as_music(const fs::path& path) {
    // A static initialised by a lambda runs once in the process, at the first call. Later calls
    // reuse the open device and the same outcome.
    static const bool opened = [] {
        // The hint must be set before SDL is initialised; it keeps SDL from installing its own
        // handlers for interrupt and termination signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
               Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) == 0;
    }();
    if (!opened) {
        // Reported as a failure of its own, so that a machine without an audio device is not
        // mistaken for one that wrote a bad MP3.
        ADD_FAILURE() << "audio output: " << SDL_GetError();
        return false;
    }
    Mix_Music* music = Mix_LoadMUS(path.string().c_str());
    if (music == nullptr) {
        return false;
    }
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    // Mix_MusicDuration gives -1 when it cannot tell the length, so this also turns down a file
    // that loads but has no known duration.
    return seconds > 0.2;
}

TEST(EspeakSpeechTest, EachLanguageAndSlowSpeechGivesAPlayableMp3) {
    test::TempDir dir;
    EspeakSpeechService espeak;
    const std::string text = "Le petit chat dort virgule au soleil point";
    struct Case {
        std::string lang;
        bool slow;
    };
    for (const Case& c : {Case{"fr", false}, Case{"fr", true}, Case{"fr-be", false}, Case{"fr-ca", false}}) {
        // The name carries language and speed, as in "fr.mp3" and "fr-slow.mp3", so no case finds
        // the file of an earlier one.
        const fs::path out = dir / (c.lang + (c.slow ? "-slow" : "") + ".mp3");
        const SpeechResult r = espeak.synthesize_to_file(text, c.lang, c.slow, out);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_GT(fs::file_size(out), 100u) << c.lang;
        EXPECT_TRUE(decodes_as_music(out)) << c.lang;
    }
    EXPECT_STREQ(EspeakSpeechService::voice_for("fr-be"), "fr-be");
    // Canadian French is read with the "fr" voice; the length test on numbers below relies on the
    // same choice.
    EXPECT_STREQ(EspeakSpeechService::voice_for("fr-ca"), "fr");
}

TEST(EspeakSpeechTest, SlowSpeechIsClearlyLonger) {
    const std::string text = "Les enfants jouent dans la cour de récréation point";
    const std::size_t normal = EspeakSpeechService::synthesize_pcm(text, "fr", false).samples.size();
    const std::size_t slow = EspeakSpeechService::synthesize_pcm(text, "fr", true).samples.size();
    // The number of samples stands for the duration. The margin leaves room for small changes in
    // the voice: with 100,000 samples at normal speed, slow speech needs more than 130,000.
    EXPECT_GT(static_cast<double>(slow), 1.3 * static_cast<double>(normal));
}

TEST(EspeakSpeechTest, BelgianVoiceSaysItsOwnNumbers) {
    // "septante nonante" is shorter than "soixante-dix quatre-vingt-dix".
    const std::size_t france = EspeakSpeechService::synthesize_pcm("70 90", "fr", false).samples.size();
    const std::size_t belgium = EspeakSpeechService::synthesize_pcm("70 90", "fr-be", false).samples.size();
    const std::size_t canada = EspeakSpeechService::synthesize_pcm("70 90", "fr-ca", false).samples.size();
    // Lengths are compared by ratio, not by exact counts: the Belgian reading must be at least a
    // fifth shorter, while the Canadian one stays close to the French.
    EXPECT_LT(static_cast<double>(belgium), 0.8 * static_cast<double>(france));
    EXPECT_GT(static_cast<double>(canada), 0.9 * static_cast<double>(france));
}

TEST(EspeakSpeechTest, ConfiguredEngineAndItsShortName) {
    SpeechConfig speech;
    // A default SpeechConfig selects espeak-ng, and with no name set the engine supplies its own.
    // A configured name replaces it.
    EXPECT_EQ(make_speech_service(speech, {})->short_name(), "espeak-ng");
    speech.name = "Voix de l'école";
    EXPECT_EQ(make_speech_service(speech, {})->short_name(), "Voix de l'école");
    speech.engine = SpeechEngine::http;
    speech.name = "";
    EXPECT_NE(dynamic_cast<HttpSpeechService*>(make_speech_service(speech, {}).get()), nullptr);
}

TEST(WavTest, BrokenAndUnsupportedWavAreRefused) {
    std::vector<unsigned char> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_THROW(decode_wav(wav), std::runtime_error); // no chunk at all
    // fmt chunk for 8-bit PCM
    const unsigned char fmt8[] = {'f',  'm',  't', ' ', 16,   0,    0, 0, 1, 0, 1, 0,
                                  0x22, 0x56, 0,   0,   0x22, 0x56, 0, 0, 1, 0, 8, 0};
    // Added to the same header, so the second call does find a chunk and must still refuse the
    // data.
    wav.insert(wav.end(), std::begin(fmt8), std::end(fmt8));
    EXPECT_THROW(decode_wav(wav), std::runtime_error);
}

// 16-bit mono WAV of a tone.
std::string tone_wav(double seconds, int rate = 16000) {
    // Sizes follow from the frame count: 0.5 s at 16000 Hz is 8000 frames, so 16000 bytes of data
    // and 16036 in the RIFF size field, which leaves out the first 8 bytes of the file.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string out = "RIFF";
    auto put32 = [&out](std::uint32_t v) {
        // Bytes are written lowest first, as WAV requires, whatever the byte order of the machine:
        // 16000, or 0x3E80, becomes 80 3E 00 00.
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&out](std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    put32(36 + frames * 2);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * 2));
    put16(2);
    put16(16);
    out += "data";
    put32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The sample goes through a signed type first, because converting a negative
        // floating-point value straight to an unsigned integer is undefined. The amplitude of 6000
        // stays well within 16 bits.
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(6000 * std::sin(i * 0.1))));
    }
    return out;
}

// A text-to-speech server on 127.0.0.1 that answers by path.
class FakeTtsServer {
public:
    FakeTtsServer() {
        const std::vector<unsigned char> mp3 = test::tone_mp3(0.5);
        mp3_.assign(mp3.begin(), mp3.end());
        server_.Get("/mp3", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            last_text_ = req.get_param_value("text");
            last_lang_ = req.get_param_value("lang");
            last_slow_ = req.get_param_value("slow");
            res.set_content(mp3_, "audio/mpeg");
        });
        server_.Get("/wav", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(tone_wav(0.5), "audio/wav");
        });
        server_.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>Service momentanément indisponible</html>", "text/html");
        });
        // Answers only once the server is being destroyed: a client leaves it by its own time-out.
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            release_cv_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~FakeTtsServer() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        release_cv_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    std::string last_text() {
        std::lock_guard lock(mutex_);
        return last_text_;
    }
    std::string last_lang() {
        std::lock_guard lock(mutex_);
        return last_lang_;
    }
    std::string last_slow() {
        std::lock_guard lock(mutex_);
        return last_slow_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string mp3_;
    std::mutex mutex_;
    std::condition_variable release_cv_;
    bool released_ = false;
    std::string last_text_, last_lang_, last_slow_;
};

HttpSpeechService http_engine(const std::string& url, int timeout_s = 15) {
    return HttpSpeechService(url, NetworkConfig{}, timeout_s, "serveur");
}

TEST(HttpSpeechTest, Mp3BodyIsStoredAsItIsWithTheFieldsEncoded) {
    FakeTtsServer server;
    test::TempDir dir;
    HttpSpeechService engine = http_engine(server.url("/mp3?text={text}&lang={lang}&slow={slow}"));
    // The text holds "&", "?" and a literal "{lang}". It arrives unchanged only if it is
    // percent-encoded and if placeholders inside an inserted value are not replaced in turn.
    const SpeechResult r =
        engine.synthesize_to_file("Le chat & la souris ? {lang} point", "fr-ca", true, dir / "a.mp3");
    ASSERT_TRUE(r.ok) << r.message;
    const std::vector<unsigned char> expected = test::tone_mp3(0.5);
    // The tone is made a second time here, so the comparison needs tone_mp3 to give the same bytes
    // for the same length.
    EXPECT_EQ(test::read_file(dir / "a.mp3"), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(server.last_text(), "Le chat & la souris ? {lang} point");
    EXPECT_EQ(server.last_lang(), "fr-ca");
    EXPECT_EQ(server.last_slow(), "true");
}

TEST(HttpSpeechTest, WavBodyIsEncodedToMp3) {
    FakeTtsServer server;
    test::TempDir dir;
    const SpeechResult r =
        http_engine(server.url("/wav?t={text}")).synthesize_to_file("Bonjour", "fr", false, dir / "w.mp3");
    ASSERT_TRUE(r.ok) << r.message;
    const std::string body = test::read_file(dir / "w.mp3");
    EXPECT_TRUE(looks_like_mp3(std::vector<unsigned char>(body.begin(), body.end())));
    EXPECT_TRUE(decodes_as_music(dir / "w.mp3"));
}

TEST(HttpSpeechTest, FailuresNameTheirCause) {
    FakeTtsServer server;
    test::TempDir dir;
    struct Case {
        std::string url;
        std::string expected;
    };
    // A port that nobody listens on: the server's own port once it is gone.
    int closed_port = 0;
    {
        FakeTtsServer gone;
        closed_port = gone.port();
    }
    const Case cases[] = {
        {server.url("/missing?t={text}"), "Le serveur de synthèse a répondu HTTP 404"},
        {server.url("/garbage?t={text}"), "Réponse inattendue du serveur de synthèse (ni MP3 ni WAV)"},
        {"http://127.0.0.1:" + std::to_string(closed_port) + "/mp3?cle=SECRET&t={text}",
         "Serveur de synthèse injoignable"},
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/mp3?t={text}",
         "Connexion sécurisée au serveur de synthèse refusée"},
        {"", "Aucune adresse de serveur de synthèse"},
    };
    for (const Case& c : cases) {
        const SpeechResult r = http_engine(c.url).synthesize_to_file("Bonjour", "fr", false, dir / "x.mp3");
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.message.rfind(c.expected, 0), 0u) << c.url << " -> " << r.message;
        // The message reaches the pupil's status line: never the sentence itself.
        EXPECT_EQ(r.message.find("Bonjour"), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("SECRET"), std::string::npos) << r.message;
        EXPECT_FALSE(fs::exists(dir / "x.mp3"));
    }
}

TEST(HttpSpeechTest, CredentialsAndKeysOfTheAddressAppearNeitherOnTheStatusLineNorInTheDiagnostics) {
    int closed_port = 0;
    {
        FakeTtsServer gone;
        closed_port = gone.port();
    }
    test::TempDir dir;
    for (const std::string& url :
         {"http://eleve:pw123@127.0.0.1:" + std::to_string(closed_port) + "/mp3?key=SECRET&t={text}",
          "http://eleve:pw123@127.0.0.1:" + std::to_string(closed_port) + "/say/{text}?key=SECRET"}) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const SpeechResult r = http_engine(url).synthesize_to_file("Bonjour", "fr", false, dir / "x.mp3");
        const std::string diagnostics = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.ok);
        for (const char* secret : {"pw123", "eleve", "SECRET", "Bonjour"}) {
            EXPECT_EQ(r.message.find(secret), std::string::npos) << r.message;
            EXPECT_EQ(diagnostics.find(secret), std::string::npos) << diagnostics;
        }
    }
}

TEST(HttpSpeechTest, ServerThatNeverAnswersTimesOut) {
    FakeTtsServer server;
    test::TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    const SpeechResult r =
        http_engine(server.url("/silent?t={text}"), 1).synthesize_to_file("Bonjour", "fr", false, dir / "x.mp3");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s); // the server holds it: the time-out ended it
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Le serveur de synthèse ne répond pas (délai de 1 s dépassé)");
}

TEST(HttpSpeechTest, HttpsIsVerifiedAgainstTheConfiguredAuthority) {
    test::HttpsTestServer server;
    const std::vector<unsigned char> mp3 = test::tone_mp3(0.3);
    test::Reply reply;
    reply.body.assign(mp3.begin(), mp3.end());
    reply.content_type = "audio/mpeg";
    server.serve("/tts", reply);
    test::TempDir dir;
    NetworkConfig trusted;
    // With the test authority as CA bundle, the server's certificate can be verified. The second
    // request differs only in its default network settings, so its refusal comes from the missing
    // authority.
    trusted.ca_bundle = server.certificates().ca_cert;
    const SpeechResult ok = HttpSpeechService(server.url("/tts?t={text}"), trusted, 5, "serveur")
                                .synthesize_to_file("Bonjour", "fr", false, dir / "ok.mp3");
    EXPECT_TRUE(ok.ok) << ok.message;
    EXPECT_EQ(fs::file_size(dir / "ok.mp3"), mp3.size());

    // The system's authorities alone do not know the test authority.
    const SpeechResult refused = HttpSpeechService(server.url("/tts?t={text}"), NetworkConfig{}, 5, "serveur")
                                     .synthesize_to_file("Bonjour", "fr", false, dir / "no.mp3");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message.rfind("Connexion sécurisée au serveur de synthèse refusée", 0), 0u) << refused.message;
    EXPECT_FALSE(fs::exists(dir / "no.mp3"));
}

} // namespace
} // namespace velora
