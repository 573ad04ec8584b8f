#include "dictation/playback.h"

#include "base/dynamic_library.h"
#include "base/paths.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velora {

namespace fs = std::filesystem;

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// SDL2 and SDL2_mixer (with the codecs and sound servers they bring) are loaded at the first
// playback, not when the program starts: the functions used here, bound once.
struct Sdl {
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    std::string failure; // why the libraries could not be had; empty when they were
};

const Sdl& sdl() {
    static const Sdl bound = [] {
        Sdl s;
        static DynamicLibrary core(system_library::sdl2);
        static DynamicLibrary mixer(system_library::sdl2_mixer);
        const bool ok = core.bind(s.GetError, "SDL_GetError") && core.bind(s.SetHint, "SDL_SetHint") &&
                        core.bind(s.InitSubSystem, "SDL_InitSubSystem") &&
                        core.bind(s.QuitSubSystem, "SDL_QuitSubSystem") && core.bind(s.TLSCleanup, "SDL_TLSCleanup") &&
                        mixer.bind(s.Init, "Mix_Init") && mixer.bind(s.OpenAudio, "Mix_OpenAudio") &&
                        mixer.bind(s.LoadMUS, "Mix_LoadMUS") && mixer.bind(s.FreeMusic, "Mix_FreeMusic") &&
                        mixer.bind(s.PlayMusic, "Mix_PlayMusic") && mixer.bind(s.PlayingMusic, "Mix_PlayingMusic") &&
                        mixer.bind(s.HaltMusic, "Mix_HaltMusic");
        if (!ok) {
            s.failure = !core.error().empty() ? core.error() : mixer.error();
        }
        return s;
    }();
    return bound;
}

// SDL keeps per-thread data (its error text) that it frees only when asked: a reading thread asks
// as it ends.
struct SdlThreadData {
    ~SdlThreadData() {
        if (sdl().failure.empty()) {
            sdl().TLSCleanup();
        }
    }
};
thread_local SdlThreadData sdl_thread_data;

std::string sdl_error() {
    const char* e = sdl().GetError();
    return (e != nullptr && *e != '\0') ? std::string(e) : std::string("erreur inconnue");
}

struct MusicFree {
    void operator()(Mix_Music* music) const { sdl().FreeMusic(music); } // halts it first when it still plays
};

class SdlAudioOutput final : public AudioOutput {
public:
    void open() {
        std::lock_guard lock(lock_);
        open_locked();
    }

    bool is_open() const {
        std::lock_guard lock(lock_);
        return open_;
    }

    bool is_playing() const override {
        std::lock_guard lock(lock_);
        return open_ && sdl().PlayingMusic() != 0;
    }

    PlayResult play(const fs::path& path, const std::shared_ptr<StopToken>& token) override {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            return {false, "Fichier audio introuvable"};
        }
        (void)&sdl_thread_data; // constructed on this thread, so cleaned up when it ends
        std::uint64_t mine = 0;
        try {
            std::lock_guard lock(lock_);
            open_locked();
            if (token && token->is_set()) {
                return {true, {}};
            }
            set_slot_locked(nullptr);
            std::unique_ptr<Mix_Music, MusicFree> music(sdl().LoadMUS(path_to_utf8(path).c_str()));
            if (!music) {
                return {false, "Fichier audio illisible : " + sdl_error(), true};
            }
            Mix_Music* raw = music.get();
            mine = set_slot_locked(std::move(music));
            if (sdl().PlayMusic(raw, 1) != 0) {
                const std::string message = "Lecture impossible : " + sdl_error();
                set_slot_locked(nullptr);
                return {false, message};
            }
        } catch (const std::exception& e) {
            return {false, e.what()};
        }

        // Wait without the lock. A set token ends the wait at once; a newer playback that took the
        // slot ends it too, so an old wait never hangs on someone else's music.
        while (sdl().PlayingMusic() != 0 && generation_.load() == mine) {
            if (token) {
                if (token->wait_for(std::chrono::duration<double>(POLL_INTERVAL).count())) {
                    break;
                }
            } else {
                std::this_thread::sleep_for(POLL_INTERVAL);
            }
        }

        std::lock_guard lock(lock_);
        if (generation_.load() == mine) {
            set_slot_locked(nullptr);
        }
        return {true, {}};
    }

    void stop(const std::shared_ptr<StopToken>& token, bool release) override {
        std::lock_guard lock(lock_);
        if (token) {
            token->set();
        }
        if (!open_) {
            return;
        }
        sdl().HaltMusic();
        if (release) {
            set_slot_locked(nullptr);
        }
    }

private:
    void open_locked() {
        if (open_) {
            return;
        }
        if (!sdl().failure.empty()) {
            throw std::runtime_error("Sortie audio indisponible : bibliothèque SDL2_mixer illisible (" + sdl().failure +
                                     ")");
        }
        // The program handles Ctrl+C itself; SDL must not take it over.
        sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
            throw std::runtime_error("Sortie audio indisponible : " + sdl_error());
        }
        sdl().Init(MIX_INIT_MP3);
        // A small buffer keeps Stop-to-silence short.
        if (sdl().OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) != 0) {
            const std::string message = "Sortie audio indisponible : " + sdl_error();
            sdl().QuitSubSystem(SDL_INIT_AUDIO);
            throw std::runtime_error(message);
        }
        open_ = true;
    }

    // Puts `music` in the slot (freeing what was there) and returns the slot's new generation.
    std::uint64_t set_slot_locked(std::unique_ptr<Mix_Music, MusicFree> music) {
        slot_ = std::move(music);
        return generation_.fetch_add(1) + 1;
    }

    // Held while the output is tested and opened, while a playback tests its token and starts its
    // music or frees it, and while stop works; never while a playback waits for its music.
    mutable std::mutex lock_;
    bool open_ = false;
    // The music slot: SDL2_mixer plays one music at a time. Guarded by lock_; its generation
    // changes with every change of the slot, so a waiting playback sees without the lock that its
    // music is no longer there (a freed address may come back for a newer music).
    std::unique_ptr<Mix_Music, MusicFree> slot_;
    std::atomic<std::uint64_t> generation_{0};
};

const std::shared_ptr<SdlAudioOutput>& sdl_output() {
    static const std::shared_ptr<SdlAudioOutput> output = std::make_shared<SdlAudioOutput>();
    return output;
}

} // namespace

std::shared_ptr<AudioOutput> sdl_audio_output() {
    return sdl_output();
}

void ensure_audio_output() {
    sdl_output()->open();
}

bool audio_output_is_open() {
    return sdl_output()->is_open();
}

bool audio_is_playing() {
    return sdl_output()->is_playing();
}

PlayResult play_audio_blocking(const fs::path& path, const std::shared_ptr<StopToken>& token) {
    return sdl_output()->play(path, token);
}

void stop_audio(const std::shared_ptr<StopToken>& token, bool release) {
    sdl_output()->stop(token, release);
}

} // namespace velora
