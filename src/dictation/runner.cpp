#include "dictation/runner.h"

#include "app/constants.h"

#include <exception>
#include <iostream>

namespace velora {

namespace {

bool stopped(const ReadingCopy& copy) {
    return copy.token && copy.token->is_set();
}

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
        const int n = static_cast<int>(copy.sentences.size());
        for (int i = 0; i < n && !stopped(copy); ++i) {
            // Creates the cache folders; a failure here ends the reading.
            const AudioKey key = AudioKey::sentence(copy.class_name, copy.dict_name, i);
            (void)env.cache->get_audio_path(key);
            const int reps = env.settings->read_repetitions();
            for (int r = 1; r <= reps; ++r) {
                if (stopped(copy)) {
                    break;
                }
                observer.status("Lecture phrase " + std::to_string(i + 1) + "/" + std::to_string(n) + " (Rép " +
                                    std::to_string(r) + "/" + std::to_string(env.settings->read_repetitions()) + ")",
                                false);
                const AudioResult audio = env.cache->ensure_audio_for_sentence(
                    key, copy.sentences[static_cast<std::size_t>(i)], env.settings->lang_code(), env.settings->slow());
                if (!audio.ok) {
                    // No playback and no pause: the next reading asks for the audio again.
                    observer.status("Erreur audio: " + audio.message, true);
                    continue;
                }
                const PlayResult played = env.output->play(audio.path, copy.token);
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
        (void)env.output->play(env.cache->get_audio_path(AudioKey::end_announcement()), copy.token);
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
        const int n = static_cast<int>(copy.sentences.size());
        for (int idx = 0; idx < n; ++idx) {
            if (stopped(copy)) {
                return ReadingEnd::stopped;
            }
            const AudioKey key = AudioKey::sentence(copy.class_name, copy.dict_name, idx);
            const AudioResult audio = env.cache->ensure_audio_for_sentence(
                key, copy.sentences[static_cast<std::size_t>(idx)], env.settings->lang_code(), env.settings->slow());
            if (!audio.ok) {
                observer.status("Erreur lecture complète (phrase " + std::to_string(idx + 1) + "): " + audio.message,
                                true);
                return ReadingEnd::failed;
            }
            // A failed playback is passed over: the next sentence follows.
            (void)env.output->play(env.cache->get_audio_path(key), copy.token);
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
