#include "dictation/espeak_engine.h"

#include "base/dynamic_library.h"
#include "base/french_errors.h"
#include "base/paths.h"
#include "dictation/espeak_text.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace velora {

namespace {

// espeak-ng (with the audio libraries it brings) is loaded by the first synthesis, not when the
// program starts: the functions used here, bound once. Used under espeak_lock only.
struct EspeakNg {
    decltype(&::espeak_GetCurrentVoice) espeak_GetCurrentVoice = nullptr;
    decltype(&::espeak_Info) espeak_Info = nullptr;
    decltype(&::espeak_SetParameter) espeak_SetParameter = nullptr;
    decltype(&::espeak_SetSynthCallback) espeak_SetSynthCallback = nullptr;
    decltype(&::espeak_SetVoiceByName) espeak_SetVoiceByName = nullptr;
    decltype(&::espeak_Synchronize) espeak_Synchronize = nullptr;
    decltype(&::espeak_Synth) espeak_Synth = nullptr;
    decltype(&::espeak_TextToPhonemes) espeak_TextToPhonemes = nullptr;
    decltype(&::espeak_ng_ClearErrorContext) espeak_ng_ClearErrorContext = nullptr;
    decltype(&::espeak_ng_GetSampleRate) espeak_ng_GetSampleRate = nullptr;
    decltype(&::espeak_ng_GetStatusCodeMessage) espeak_ng_GetStatusCodeMessage = nullptr;
    decltype(&::espeak_ng_Initialize) espeak_ng_Initialize = nullptr;
    decltype(&::espeak_ng_InitializeOutput) espeak_ng_InitializeOutput = nullptr;
    decltype(&::espeak_ng_InitializePath) espeak_ng_InitializePath = nullptr;
    decltype(&::espeak_ng_PrintStatusCodeMessage) espeak_ng_PrintStatusCodeMessage = nullptr;
};

const EspeakNg* espeak_ng = nullptr;

const EspeakNg& ng() {
    return *espeak_ng;
}

// Binds the library once; throws when it cannot be had (tried again at the next synthesis).
void bind_locked() {
    if (espeak_ng != nullptr) {
        return;
    }
    static DynamicLibrary library(system_library::espeak_ng);
    static EspeakNg e;
    const bool ok =
        library.bind(e.espeak_GetCurrentVoice, "espeak_GetCurrentVoice") &&
        library.bind(e.espeak_Info, "espeak_Info") && library.bind(e.espeak_SetParameter, "espeak_SetParameter") &&
        library.bind(e.espeak_SetSynthCallback, "espeak_SetSynthCallback") &&
        library.bind(e.espeak_SetVoiceByName, "espeak_SetVoiceByName") &&
        library.bind(e.espeak_Synchronize, "espeak_Synchronize") && library.bind(e.espeak_Synth, "espeak_Synth") &&
        library.bind(e.espeak_TextToPhonemes, "espeak_TextToPhonemes") &&
        library.bind(e.espeak_ng_ClearErrorContext, "espeak_ng_ClearErrorContext") &&
        library.bind(e.espeak_ng_GetSampleRate, "espeak_ng_GetSampleRate") &&
        library.bind(e.espeak_ng_GetStatusCodeMessage, "espeak_ng_GetStatusCodeMessage") &&
        library.bind(e.espeak_ng_Initialize, "espeak_ng_Initialize") &&
        library.bind(e.espeak_ng_InitializeOutput, "espeak_ng_InitializeOutput") &&
        library.bind(e.espeak_ng_InitializePath, "espeak_ng_InitializePath") &&
        library.bind(e.espeak_ng_PrintStatusCodeMessage, "espeak_ng_PrintStatusCodeMessage");
    if (!ok) {
        throw std::runtime_error("Synthèse vocale indisponible : bibliothèque espeak-ng illisible (" + library.error() +
                                 ")");
    }
    espeak_ng = &e;
}

// espeak-ng keeps global state: every call goes through this one lock.
std::mutex espeak_lock;
int espeak_sample_rate = 0; // 0 until initialised

extern "C" int collect_samples(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0 && events != nullptr && events->user_data != nullptr) {
        auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0; // go on
}

// "introuvables" for a folder without data, else "illisibles" with the cause.
std::string data_failure(espeak_ng_STATUS status, const std::string& folder) {
    const std::string where = " dans « " + folder + " »";
    if (status == ENOENT) {
        return "données d'espeak-ng introuvables" + where;
    }
    std::string cause;
    if (status == ENS_VERSION_MISMATCH) {
        cause = "version incompatible";
    } else if (static_cast<unsigned>(status) < 0x10000000U) {
        cause = french_system_error(static_cast<int>(status)); // below espeak-ng's own codes: errno
    } else {
        char english[256] = {};
        ng().espeak_ng_GetStatusCodeMessage(status, english, sizeof english);
        cause = english;
    }
    return "données d'espeak-ng illisibles" + where + " (" + cause + ")";
}

// The folder holding an espeak-ng-data/ that the installation ships beside the program (Windows
// has no system copy); "" when there is none, and espeak-ng looks where its system keeps it.
std::string bundled_data_parent() {
    std::error_code ec;
    const std::filesystem::path root = get_app_root();
    return std::filesystem::is_directory(root / "espeak-ng-data", ec) ? path_to_utf8(root) : std::string();
}

// espeak_Initialize ends the whole process when its data is missing or broken, from whichever
// thread reads; the espeak_ng calls report it, so it is a speech failure like any other. Tried
// again at the next synthesis, in case the data has been put back.
void initialise_locked() {
    if (espeak_sample_rate > 0) {
        return;
    }
    bind_locked();
    const std::string bundled = bundled_data_parent();
    ng().espeak_ng_InitializePath(bundled.empty() ? nullptr : bundled.c_str());
    const char* data_path = nullptr;
    ng().espeak_Info(&data_path);
    const std::string folder = data_path != nullptr ? data_path : "";
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = ng().espeak_ng_Initialize(&context);
    if (status != ENS_OK) {
        ng().espeak_ng_PrintStatusCodeMessage(status, stderr, context); // the library's own words, for the IT person
        ng().espeak_ng_ClearErrorContext(&context);
        throw std::runtime_error("Synthèse vocale indisponible : " + data_failure(status, folder));
    }
    if (ng().espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK ||
        ng().espeak_ng_GetSampleRate() <= 0) {
        throw std::runtime_error("Synthèse vocale indisponible : espeak-ng n'a pas pu démarrer");
    }
    ng().espeak_SetSynthCallback(collect_samples);
    espeak_sample_rate = ng().espeak_ng_GetSampleRate();
}

// Whether espeak-ng's current voice is `name` ("fr", "fr-be"): its identifier ends so ("roa/fr",
// "roa/fr-BE"); right after initialisation there is none.
bool voice_in_use(std::string_view name) {
    const espeak_VOICE* voice = ng().espeak_GetCurrentVoice();
    if (voice == nullptr || voice->identifier == nullptr) {
        return false;
    }
    std::string_view id = voice->identifier;
    id.remove_prefix(id.rfind('/') == std::string_view::npos ? 0 : id.rfind('/') + 1);
    return std::equal(id.begin(), id.end(), name.begin(), name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

EspeakSpeechService::EspeakSpeechService(std::string short_name) : short_name_(std::move(short_name)) {}

int EspeakSpeechService::concurrent_syntheses() const {
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

const char* EspeakSpeechService::voice_for(const std::string& lang_code) {
    if (lang_code == "fr-be") {
        return "fr-be";
    }
    return "fr";
}

PcmAudio EspeakSpeechService::synthesize_pcm(const std::string& spoken_text, const std::string& lang_code, bool slow) {
    std::lock_guard lock(espeak_lock);
    initialise_locked();
    // Right after start no voice is loaded and espeak-ng would speak English; loading one takes a
    // while, and this runs under the lock that every synthesis waits for: only when it changes.
    const char* voice = voice_for(lang_code);
    if (!voice_in_use(voice) && ng().espeak_SetVoiceByName(voice) != EE_OK &&
        ng().espeak_SetVoiceByName("fr") != EE_OK) {
        throw std::runtime_error("Synthèse vocale impossible : voix française introuvable");
    }
    ng().espeak_SetParameter(espeakRATE, slow ? SLOW_RATE : NORMAL_RATE, 0);
    PcmAudio pcm;
    pcm.sample_rate = espeak_sample_rate;
    pcm.channels = 1;
    const std::string text = text_for_espeak(spoken_text);
    const espeak_ERROR result =
        ng().espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm.samples);
    if (result != EE_OK) {
        throw std::runtime_error("Synthèse vocale impossible (espeak-ng, code " + std::to_string(result) + ")");
    }
    ng().espeak_Synchronize();
    if (pcm.samples.empty()) {
        // A sentence with nothing to say (a run of dots) still gets a short silence to play.
        pcm.samples.assign(static_cast<std::size_t>(pcm.sample_rate / 4), 0);
    }
    return pcm;
}

SpeechResult EspeakSpeechService::synthesize_to_file(const std::string& spoken_text, const std::string& lang_code,
                                                     bool slow, const std::filesystem::path& mp3_path) {
    try {
        write_binary_file(mp3_path, encode_mp3(synthesize_pcm(spoken_text, lang_code, slow)));
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

std::vector<std::string> EspeakSpeechService::phonemes(const std::vector<std::string>& words,
                                                       const std::string& lang_code) {
    std::vector<std::string> out(words.size());
    try {
        std::lock_guard lock(espeak_lock);
        initialise_locked();
        // Without a voice espeak_TextToPhonemes crashes, so the voice is checked before every
        // call; it is set only when another is in use, as espeak-ng 1.51 leaks about 1.3 KB a
        // call to espeak_SetVoiceByName once some 170 calls have been made.
        const char* voice = voice_for(lang_code);
        if (!voice_in_use(voice) && ng().espeak_SetVoiceByName(voice) != EE_OK &&
            ng().espeak_SetVoiceByName("fr") != EE_OK) {
            return out;
        }
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::string word = text_for_espeak(words[k]);
            if (word.empty()) {
                continue; // nothing espeak-ng can say
            }
            const void* text = word.c_str();
            while (text != nullptr) {
                const char* clause = ng().espeak_TextToPhonemes(&text, espeakCHARS_UTF8, espeakPHONEMES_IPA);
                if (clause == nullptr) {
                    break;
                }
                out[k] += clause;
            }
        }
    } catch (const std::exception&) {
        return std::vector<std::string>(words.size());
    }
    return out;
}

} // namespace velora
