#include "dictation/runner.h"

#include "app/constants.h"
#include "app/paths.h"

#include <exception>
#include <iostream>
#include <set>
#include <system_error>

namespace velora {

namespace {

class SdlAudioPlayer final : public AudioPlayer {
public:
    PlayResult play(const std::filesystem::path& path, const std::shared_ptr<StopToken>& token) override {
        return play_audio_blocking(path, token);
    }
};

bool stopped(const ReadingCopy& copy) {
    return copy.token && copy.token->is_set();
}

// Plays the cache files of one reading. A file the decoder cannot read (damaged on disk, copied
// half) would fail at every reading: it is deleted and made again, once per file and reading.
class CachedPlayback {
public:
    CachedPlayback(const ReadingCopy& copy, const RunnerEnv& env) : copy_(copy), env_(env) {}

    // `index` -1 with `end_message` is the end announcement.
    PlayResult play(const std::filesystem::path& path, int index, const std::string& text, const std::string& lang,
                    bool slow, bool end_message = false) {
        const PlayResult played = env_.player->play(path, copy_.token);
        if (played.ok || !played.undecodable || stopped(copy_) || !remade_.insert(index).second) {
            return played;
        }
        std::cout << "[⚠️] Fichier audio illisible, refait : " << path_to_utf8(path) << " (" << played.error << ")"
                  << std::endl;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        const AudioResult again = env_.cache->ensure_audio_for_sentence(copy_.class_name, copy_.dict_name, index, text,
                                                                        lang, slow, end_message);
        if (!again.ok) {
            return {false, again.message};
        }
        return env_.player->play(again.path, copy_.token);
    }

private:
    const ReadingCopy& copy_;
    const RunnerEnv& env_;
    std::set<int> remade_;
};

// The last step of every reading, whatever happened before.
struct FinishOnExit {
    RunnerObserver& observer;
    ~FinishOnExit() { observer.finished(); }
};

} // namespace

std::shared_ptr<AudioPlayer> make_sdl_audio_player() {
    return std::make_shared<SdlAudioPlayer>();
}

ReadingEnd run_dictation_thread(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer) {
    FinishOnExit finish{observer};
    try {
        if (copy.sentences.empty()) {
            observer.status("Erreur: Aucune phrase à dicter.", true);
            return ReadingEnd::failed;
        }
        CachedPlayback playback(copy, env);
        const int n = static_cast<int>(copy.sentences.size());
        for (int i = 0; i < n && !stopped(copy); ++i) {
            // Creates the cache folders; a failure here ends the reading.
            (void)env.cache->get_audio_path(copy.class_name, copy.dict_name, i);
            const int reps = env.settings->read_repetitions();
            for (int r = 1; r <= reps; ++r) {
                if (stopped(copy)) {
                    break;
                }
                observer.status("Lecture phrase " + std::to_string(i + 1) + "/" + std::to_string(n) + " (Rép " +
                                    std::to_string(r) + "/" + std::to_string(env.settings->read_repetitions()) + ")",
                                false);
                const std::string lang = env.settings->lang_code();
                const bool slow = env.settings->slow();
                const AudioResult audio = env.cache->ensure_audio_for_sentence(copy.class_name, copy.dict_name, i,
                                                                               copy.sentences[i], lang, slow);
                if (!audio.ok) {
                    // No playback and no pause: the next reading asks for the audio again.
                    observer.status("Erreur audio: " + audio.message, true);
                    continue;
                }
                const PlayResult played = playback.play(audio.path, i, copy.sentences[i], lang, slow);
                if (!played.ok) {
                    observer.status("Erreur lecture: " + played.error, true);
                }
                if (!stopped(copy) && r < env.settings->read_repetitions()) {
                    const int pause = env.settings->pause_seconds();
                    observer.pause_started(pause);
                    const StopToken never_set;
                    (copy.token ? *copy.token : never_set).wait_for(pause * env.pause_unit_seconds);
                }
            }
        }
        if (stopped(copy)) {
            return ReadingEnd::stopped;
        }
        // The announcement's own failures are silent.
        (void)env.cache->ensure_audio_for_sentence("", "", -1, std::string(END_MESSAGE_TEXT),
                                                   std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW, true);
        (void)playback.play(env.cache->get_audio_path("", "", -1, true), -1, std::string(END_MESSAGE_TEXT),
                            std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW, true);
        observer.status("Dictée terminée. Relisez et corrigez.", false);
        return ReadingEnd::completed;
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR CRITIQUE DICTÉE] " << e.what() << '\n';
        observer.status(std::string("Erreur critique: ") + e.what(), true);
    }
    return ReadingEnd::failed;
}

ReadingEnd run_listen_worker(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer) {
    FinishOnExit finish{observer};
    try {
        observer.status("Lecture complète...", false);
        CachedPlayback playback(copy, env);
        const int n = static_cast<int>(copy.sentences.size());
        for (int idx = 0; idx < n; ++idx) {
            if (stopped(copy)) {
                return ReadingEnd::stopped;
            }
            const std::string lang = env.settings->lang_code();
            const bool slow = env.settings->slow();
            const AudioResult audio = env.cache->ensure_audio_for_sentence(copy.class_name, copy.dict_name, idx,
                                                                           copy.sentences[idx], lang, slow);
            if (!audio.ok) {
                observer.status("Erreur lecture complète (phrase " + std::to_string(idx + 1) + "): " + audio.message,
                                true);
                return ReadingEnd::failed;
            }
            // A failed playback is passed over: the next sentence follows.
            (void)playback.play(env.cache->get_audio_path(copy.class_name, copy.dict_name, idx), idx,
                                copy.sentences[idx], lang, slow);
        }
        if (stopped(copy)) {
            return ReadingEnd::stopped;
        }
        observer.status("Lecture complète terminée.", false);
        return ReadingEnd::completed;
    } catch (const std::exception& e) {
        observer.status(std::string("Erreur lecture complète: ") + e.what(), true);
    }
    return ReadingEnd::failed;
}

} // namespace velora
