#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace velora {

// SDL2 and SDL2_mixer (with the codecs and sound servers they bring) are loaded at the first
// playback, recording or decoding, not when the program starts: the functions the program uses,
// bound once for the whole process.
struct SdlLibrary {
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;
    decltype(&::SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_DequeueAudio) DequeueAudio = nullptr;
    decltype(&::SDL_NewAudioStream) NewAudioStream = nullptr;
    decltype(&::SDL_AudioStreamPut) AudioStreamPut = nullptr;
    decltype(&::SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
    decltype(&::SDL_AudioStreamAvailable) AudioStreamAvailable = nullptr;
    decltype(&::SDL_AudioStreamGet) AudioStreamGet = nullptr;
    decltype(&::SDL_FreeAudioStream) FreeAudioStream = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    std::string failure; // why the libraries could not be had; empty when they were
};

// The bound functions; `failure` says why there are none.
const SdlLibrary& sdl();

// SDL's last error, or "erreur inconnue".
std::string sdl_error();

// Starts SDL's audio (counted: each start wants its stop), with SDL kept off Ctrl+C, which the
// program handles itself. Throws std::runtime_error with a French message that begins with
// `unavailable` ("Sortie audio indisponible").
void start_sdl_audio(const std::string& unavailable);
void stop_sdl_audio();

// SDL keeps per-thread data (its error text) that it frees only when asked: a thread that called
// SDL calls this once, so the data goes when the thread ends.
void clean_sdl_thread_data_at_exit();

} // namespace velora
