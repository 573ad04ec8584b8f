/*
 * Binds the SDL2 and SDL2_mixer functions at run time and shares one table of them with the whole
 * process. The first call to sdl() loads both libraries and records a problem in `failure` instead
 * of throwing. start_sdl_audio turns that record into an exception; sdl_error and stop_sdl_audio
 * call through the table without looking at it, so they belong after that check.
 */
#include "dictation/sdl_library.h"

#include "base/dynamic_library.h"

#include <stdexcept>

namespace velora {

const SdlLibrary& sdl() {
    static const SdlLibrary bound = [] {
        SdlLibrary s;
        // Static, so the handles outlive this lambda: the bound pointers are used long after it
        // returns.
        static DynamicLibrary core(system_library::sdl2);
        static DynamicLibrary mixer(system_library::sdl2_mixer);
        // The chain stops at the first bind that fails, so every pointer after it stays null.
        const bool ok =
            core.bind(s.GetError, "SDL_GetError") && core.bind(s.SetHint, "SDL_SetHint") &&
            core.bind(s.InitSubSystem, "SDL_InitSubSystem") && core.bind(s.QuitSubSystem, "SDL_QuitSubSystem") &&
            core.bind(s.TLSCleanup, "SDL_TLSCleanup") && core.bind(s.RWFromFile, "SDL_RWFromFile") &&
            core.bind(s.OpenAudioDevice, "SDL_OpenAudioDevice") &&
            core.bind(s.CloseAudioDevice, "SDL_CloseAudioDevice") &&
            core.bind(s.PauseAudioDevice, "SDL_PauseAudioDevice") && core.bind(s.DequeueAudio, "SDL_DequeueAudio") &&
            core.bind(s.NewAudioStream, "SDL_NewAudioStream") && core.bind(s.AudioStreamPut, "SDL_AudioStreamPut") &&
            core.bind(s.AudioStreamFlush, "SDL_AudioStreamFlush") &&
            core.bind(s.AudioStreamAvailable, "SDL_AudioStreamAvailable") &&
            core.bind(s.AudioStreamGet, "SDL_AudioStreamGet") && core.bind(s.FreeAudioStream, "SDL_FreeAudioStream") &&
            mixer.bind(s.Init, "Mix_Init") && mixer.bind(s.OpenAudio, "Mix_OpenAudio") &&
            mixer.bind(s.QuerySpec, "Mix_QuerySpec") && mixer.bind(s.LoadMUS, "Mix_LoadMUS") &&
            mixer.bind(s.FreeMusic, "Mix_FreeMusic") && mixer.bind(s.PlayMusic, "Mix_PlayMusic") &&
            mixer.bind(s.PlayingMusic, "Mix_PlayingMusic") && mixer.bind(s.HaltMusic, "Mix_HaltMusic") &&
            mixer.bind(s.LoadWAV_RW, "Mix_LoadWAV_RW") && mixer.bind(s.FreeChunk, "Mix_FreeChunk");
        if (!ok) {
            s.failure = !core.error().empty() ? core.error() : mixer.error();
        }
        return s;
    }();
    return bound;
}

std::string sdl_error() {
    const char* e = sdl().GetError();
    return (e != nullptr && *e != '\0') ? std::string(e) : std::string("erreur inconnue");
}

void start_sdl_audio(const std::string& unavailable) {
    if (!sdl().failure.empty()) {
        throw std::runtime_error(unavailable + " : bibliothèque SDL2_mixer illisible (" + sdl().failure + ")");
    }
    // Set before the subsystem starts, because SDL reads this hint while initialising.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(unavailable + " : " + sdl_error());
    }
}

void stop_sdl_audio() {
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

struct SdlThreadData {
    ~SdlThreadData() {
        // After a failed load the TLSCleanup pointer may be null.
        if (sdl().failure.empty()) {
            sdl().TLSCleanup();
        }
    }
};
// A thread that never touches this variable may never construct it, and then no cleanup runs
// there.
thread_local SdlThreadData sdl_thread_data;

} // namespace

void clean_sdl_thread_data_at_exit() {
    (void)&sdl_thread_data; // constructed on this thread, so cleaned up when it ends
}

} // namespace velora
