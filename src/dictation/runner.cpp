#include "dictation/runner.h"

#include "app/constants.h"
#include "app/paths.h"

#include <exception>
#include <iostream>
#include <set>
#include <system_error>

namespace velora {

namespace {

bool stopped(const ReadingCopy& copy) {
    return copy.token && copy.token->is_set();
}

// Plays the cache files of one reading. A file the decoder cannot read (damaged on disk, copied
// half) would fail at every reading: it is deleted and made again, once per file and reading.
class CachedPlayback {
public:
    CachedPlayback(const ReadingCopy& copy, const RunnerEnv& env) : copy_(copy), env_(env) {}

    PlayResult play(const std::filesystem::path& path, const std::string& text, const std::string& lang, bool slow) {
        const PlayResult played = env_.output->play(path, copy_.token);
        if (played.ok || !played.undecodable || stopped(copy_) || !remade_.insert(path).second) {
            return played;
        }
        std::cout << "[⚠️] Fichier audio illisible, refait : " << path_to_utf8(path) << " (" << played.error << ")"
                  << std::endl;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        const AudioResult again = env_.cache->ensure_audio_for_sentence(text, lang, slow);
        if (!again.ok) {
            return {false, again.message};
        }
        return env_.output->play(again.path, copy_.token);
    }

private:
    const ReadingCopy& copy_;
    const RunnerEnv& env_;
    std::set<std::filesystem::path> remade_;
};

// The last step of every reading, whatever happened before.
struct FinishOnExit {
    RunnerObserver& observer;
    ~FinishOnExit() { observer.finished(); }
};

} // namespace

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
                const std::string& sentence = copy.sentences[static_cast<std::size_t>(i)];
                const AudioResult audio = env.cache->ensure_audio_for_sentence(sentence, lang, slow);
                if (!audio.ok) {
                    // No playback and no pause: the next reading asks for the audio again.
                    observer.status("Erreur audio: " + audio.message, true);
                    continue;
                }
                const PlayResult played = playback.play(audio.path, sentence, lang, slow);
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
        (void)env.cache->ensure_end_announcement();
        (void)playback.play(env.cache->end_announcement_path(), std::string(END_MESSAGE_TEXT),
                            std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW);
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
            const std::string& sentence = copy.sentences[static_cast<std::size_t>(idx)];
            const AudioResult audio = env.cache->ensure_audio_for_sentence(sentence, lang, slow);
            if (!audio.ok) {
                observer.status("Erreur lecture complète (phrase " + std::to_string(idx + 1) + "): " + audio.message,
                                true);
                return ReadingEnd::failed;
            }
            // A failed playback is passed over: the next sentence follows.
            (void)playback.play(audio.path, sentence, lang, slow);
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
