#include "dictation/playback.h"

#include "base/paths.h"
#include "dictation/sdl_library.h"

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
        clean_sdl_thread_data_at_exit();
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
        start_sdl_audio("Sortie audio indisponible");
        // OGG for the teacher's imported recordings, decoded through the open output.
        sdl().Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        // A small buffer keeps Stop-to-silence short.
        if (sdl().OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) != 0) {
            const std::string message = "Sortie audio indisponible : " + sdl_error();
            stop_sdl_audio();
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
