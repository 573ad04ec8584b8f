#include "dictation/playback.h"

#include "app/paths.h"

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

// Held while the output is tested and opened, while a playback tests its token and starts its
// music or frees it, and while stop_audio works; never while a playback waits for its music.
std::mutex audio_output_lock;
bool output_open = false;
// The music slot: SDL2_mixer plays one music at a time. Guarded by audio_output_lock; its
// generation changes with every change of the slot, so a waiting playback sees without the lock
// that its music is no longer there (a freed address may come back for a newer music).
Mix_Music* music_slot = nullptr;
std::atomic<std::uint64_t> slot_generation{0};

void set_slot_locked(Mix_Music* music) {
    music_slot = music;
    slot_generation.fetch_add(1);
}

void free_slot_locked() {
    if (music_slot != nullptr) {
        Mix_Music* old = music_slot;
        set_slot_locked(nullptr);
        Mix_FreeMusic(old); // halts it first when it still plays
    }
}

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// SDL keeps per-thread data (its error text) that it frees only when asked: a reading thread asks
// as it ends.
struct SdlThreadData {
    ~SdlThreadData() { SDL_TLSCleanup(); }
};
thread_local SdlThreadData sdl_thread_data;

std::string sdl_error() {
    const char* e = SDL_GetError();
    return (e != nullptr && *e != '\0') ? std::string(e) : std::string("erreur inconnue");
}

void ensure_audio_output_locked() {
    if (output_open) {
        return;
    }
    // The program handles Ctrl+C itself; SDL must not take it over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error("Sortie audio indisponible : " + sdl_error());
    }
    Mix_Init(MIX_INIT_MP3);
    // A small buffer keeps Stop-to-silence short.
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) != 0) {
        const std::string message = "Sortie audio indisponible : " + sdl_error();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error(message);
    }
    output_open = true;
}

} // namespace

void ensure_audio_output() {
    std::lock_guard lock(audio_output_lock);
    ensure_audio_output_locked();
}

bool audio_output_is_open() {
    std::lock_guard lock(audio_output_lock);
    return output_open;
}

bool audio_is_playing() {
    std::lock_guard lock(audio_output_lock);
    return output_open && Mix_PlayingMusic() != 0;
}

PlayResult play_audio_blocking(const fs::path& path, const std::shared_ptr<StopToken>& token) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return {false, "Fichier audio introuvable"};
    }
    (void)&sdl_thread_data; // constructed on this thread, so cleaned up when it ends
    Mix_Music* mine = nullptr;
    std::uint64_t my_generation = 0;
    try {
        std::lock_guard lock(audio_output_lock);
        ensure_audio_output_locked();
        if (token && token->is_set()) {
            return {true, {}};
        }
        free_slot_locked();
        mine = Mix_LoadMUS(path_to_utf8(path).c_str());
        if (mine == nullptr) {
            return {false, "Fichier audio illisible : " + sdl_error(), true};
        }
        set_slot_locked(mine);
        my_generation = slot_generation.load();
        if (Mix_PlayMusic(mine, 1) != 0) {
            const std::string message = "Lecture impossible : " + sdl_error();
            free_slot_locked();
            return {false, message};
        }
    } catch (const std::exception& e) {
        return {false, e.what()};
    }

    // Wait without the lock. A set token ends the wait at once; a newer playback that took the
    // slot ends it too, so an old wait never hangs on someone else's music.
    while (Mix_PlayingMusic() != 0 && slot_generation.load() == my_generation) {
        if (token) {
            if (token->wait_for(std::chrono::duration<double>(POLL_INTERVAL).count())) {
                break;
            }
        } else {
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
    }

    std::lock_guard lock(audio_output_lock);
    if (slot_generation.load() == my_generation && music_slot == mine) {
        free_slot_locked();
    }
    return {true, {}};
}

void stop_audio(const std::shared_ptr<StopToken>& token, bool release) {
    std::lock_guard lock(audio_output_lock);
    if (token) {
        token->set();
    }
    if (!output_open) {
        return;
    }
    Mix_HaltMusic();
    if (release) {
        free_slot_locked();
    }
}

} // namespace velora
