#include "dictation/runner.h"

#include "base/constants.h"
#include "base/paths.h"
#include "dictation/phrase_groups.h"
#include "dictation/teacher_voice.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>
#include <system_error>

namespace velora {

namespace {

// A reading without a token can't be stopped: this is then false throughout.
bool stopped(const ReadingCopy& copy) {
    return copy.token && copy.token->is_set();
}

// Plays the cache files of one reading. A file the decoder cannot read (damaged on disk, copied
// half) would fail at every reading: it is deleted and made again, once per file and reading.
class CachedPlayback {
public:
    // Keeps references only, so the copy and the environment must outlive this object.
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
    // Destructors are noexcept, so an exception leaving finished() would end the program.
    ~FinishOnExit() { observer.finished(); }
};

// Reads sentences of one reading's copy, each as one reading heard, and reports where it is.
class SentenceReader {
public:
    // `by_groups`: the dictation's own readings follow "Lecture par groupes de mots" (the pupil's
    // extra readings and the listening read whole sentences).
    SentenceReader(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer, bool by_groups = false)
        : copy_(copy), env_(env), observer_(observer), playback_(copy, env), by_groups_(by_groups) {}

    // One reading of a sentence with the settings in use now. False when its audio could not be
    // made or played: then the failure has been said and the reading must stop.
    bool read(const ReadingPosition& where) {
        if (where.extra) {
            observer_.status(
                "Réécoute phrase " + std::to_string(where.sentence + 1) + "/" + std::to_string(where.count), false);
        }
        observer_.position(where);
        heard_ = where.sentence;
        if (!where.extra) {
            furthest_ = std::max(furthest_, where.sentence);
        }
        const std::string lang = env_.settings->lang_code();
        const bool slow = env_.settings->slow();
        const std::string& sentence = copy_.sentences.at(static_cast<std::size_t>(where.sentence));
        // The teacher's voice, as recorded, whatever the speed, accent and groups set.
        if (const std::optional<std::filesystem::path> recorded = recording_for(copy_.voice_dir, sentence)) {
            const PlayResult played = env_.output->play(*recorded, copy_.token);
            if (!played.ok && !stopped(copy_)) {
                return fail(played.error);
            }
            return true;
        }
        if (!by_groups_ || where.extra || !(env_.settings->phrase_groups() || copy_.phrase_groups)) {
            return play_text(sentence, lang, slow);
        }
        // Group by group, each its own spoken text and cache file, the pause between two.
        const std::vector<std::string> groups = phrase_groups(sentence);
        for (std::size_t g = 0; g < groups.size() && !stopped(copy_); ++g) {
            if (g > 0) {
                const int pause = env_.settings->pause_seconds();
                observer_.pause_started(pause);
                const StopToken never_set;
                (copy_.token ? *copy_.token : never_set).wait_for(pause * env_.pause_unit_seconds);
                if (stopped(copy_)) {
                    break;
                }
            }
            if (!play_text(groups[g], lang, slow)) {
                return false;
            }
        }
        return true;
    }

    // The end announcement; its own failures are silent.
    void announce_end() {
        (void)env_.cache->ensure_end_announcement();
        (void)playback_.play(env_.cache->end_announcement_path(), std::string(END_MESSAGE_TEXT),
                             std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW);
    }

    // One phrase group of a sentence, asked for by the pupil; false when it failed (said).
    bool read_group(int sentence, int group) {
        const std::vector<std::string> groups = phrase_groups(copy_.sentences.at(static_cast<std::size_t>(sentence)));
        if (group < 0 || group >= static_cast<int>(groups.size())) {
            return true;
        }
        observer_.status("Phrase " + std::to_string(sentence + 1) + "/" + std::to_string(count()) + ", morceau " +
                             std::to_string(group + 1) + "/" + std::to_string(groups.size()),
                         false);
        if (!play_text(groups[static_cast<std::size_t>(group)], env_.settings->lang_code(), env_.settings->slow())) {
            return false;
        }
        if (!stopped(copy_)) {
            observer_.group_heard(sentence, group);
        }
        return true;
    }

    int heard() const { return heard_; }
    // The furthest sentence the run itself has read: the pupil may not hear ahead of it.
    int furthest() const { return furthest_; }
    int count() const { return static_cast<int>(copy_.sentences.size()); }

private:
    bool play_text(const std::string& text, const std::string& lang, bool slow) {
        const AudioResult audio = env_.cache->ensure_audio_for_sentence(text, lang, slow);
        if (!audio.ok) {
            return fail(audio.message);
        }
        const PlayResult played = playback_.play(audio.path, text, lang, slow);
        if (!played.ok && !stopped(copy_)) {
            return fail(played.error);
        }
        return true;
    }

    bool fail(const std::string& cause) {
        observer_.status(audio_failure_status(cause), true);
        observer_.audio_failed(cause);
        return false;
    }

    const ReadingCopy& copy_;
    const RunnerEnv& env_;
    RunnerObserver& observer_;
    CachedPlayback playback_;
    int heard_ = -1; // the sentence last read, -1 before the first
    int furthest_ = -1;
    bool by_groups_ = false;
};

// The sentence a command asks for, or -1 when there is none: nothing heard yet, or before the
// first or after the last sentence that may be heard.
int command_target(ReadingCommand command, int heard, int last_allowed) {
    if (heard < 0) {
        return -1;
    }
    int target = heard;
    if (command == ReadingCommand::previous) {
        target = heard - 1;
    } else if (command == ReadingCommand::next) {
        target = heard + 1;
    }
    return target >= 0 && target <= last_allowed ? target : -1;
}

// Between two readings of a dictation: holds while paused and plays what the pupil asked for.
// False when one of those readings failed.
bool between_readings(const ReadingCopy& copy, SentenceReader& reader) {
    if (!copy.commands) {
        return true;
    }
    while (!stopped(copy)) {
        ReadingCommand command{};
        if (copy.commands->take(command)) {
            const int target = command_target(command, reader.heard(), reader.furthest());
            if (target >= 0 && !reader.read({target, reader.count(), 0, 0, true})) {
                return false;
            }
            continue;
        }
        if (copy.commands->paused()) {
            copy.commands->wait_while_paused();
            continue;
        }
        break;
    }
    return true;
}

// The pause after a reading: the pupil's commands cut it short and are played, then the pause
// starts again; a pause of the run ends it (the run then holds before the next reading).
bool pause_after_reading(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer,
                         SentenceReader& reader) {
    while (!stopped(copy)) {
        const int pause = env.settings->pause_seconds();
        observer.pause_started(pause);
        const double seconds = pause * env.pause_unit_seconds;
        if (!copy.commands) {
            const StopToken never_set;
            (copy.token ? *copy.token : never_set).wait_for(seconds);
            return true;
        }
        if (copy.commands->wait_for(seconds) != ReadingCommands::Wake::command) {
            return true;
        }
        if (!between_readings(copy, reader)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string audio_failure_status(const std::string& cause) {
    return "Erreur audio : " + cause + " — la dictée est arrêtée.";
}

ReadingEnd run_dictation_thread(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer) {
    FinishOnExit finish{observer};
    try {
        if (copy.sentences.empty()) {
            observer.status("Erreur: Aucune phrase à dicter.", true);
            return ReadingEnd::failed;
        }
        SentenceReader reader(copy, env, observer, true);
        const int n = reader.count();
        for (int i = std::max(copy.first_sentence, 0); i < n && !stopped(copy); ++i) {
            const int reps = env.settings->read_repetitions();
            for (int r = i == copy.first_sentence ? std::max(copy.first_reading, 1) : 1; r <= reps; ++r) {
                if (!between_readings(copy, reader)) {
                    return ReadingEnd::failed;
                }
                if (stopped(copy)) {
                    break;
                }
                const int readings = env.settings->read_repetitions();
                observer.status("Lecture phrase " + std::to_string(i + 1) + "/" + std::to_string(n) + " (Rép " +
                                    std::to_string(r) + "/" + std::to_string(readings) + ")" +
                                    (recording_for(copy.voice_dir, copy.sentences[static_cast<std::size_t>(i)])
                                         ? " (voix de l’enseignant)"
                                         : ""),
                                false);
                if (!reader.read({i, n, r, std::max(readings, r), false})) {
                    return ReadingEnd::failed;
                }
                if (!stopped(copy) && r < env.settings->read_repetitions() &&
                    !pause_after_reading(copy, env, observer, reader)) {
                    return ReadingEnd::failed;
                }
            }
        }
        if (!between_readings(copy, reader)) {
            return ReadingEnd::failed;
        }
        if (stopped(copy)) {
            return ReadingEnd::stopped;
        }
        reader.announce_end();
        observer.status("Dictée terminée. Relisez et corrigez.", false);
        observer.dictation_completed();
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
        SentenceReader reader(copy, env, observer);
        const int n = reader.count();
        for (int idx = 0; idx < n; ++idx) {
            if (stopped(copy)) {
                return ReadingEnd::stopped;
            }
            if (!reader.read({idx, n, 1, 1, false})) {
                return ReadingEnd::failed;
            }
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

ReadingEnd run_group_reading(const ReadingCopy& copy, const RunnerEnv& env, int sentence, int group,
                             RunnerObserver& observer) {
    FinishOnExit finish{observer};
    try {
        if (sentence < 0 || sentence >= static_cast<int>(copy.sentences.size()) || stopped(copy)) {
            return ReadingEnd::stopped;
        }
        SentenceReader reader(copy, env, observer);
        if (!reader.read_group(sentence, group)) {
            return ReadingEnd::failed;
        }
        return stopped(copy) ? ReadingEnd::stopped : ReadingEnd::completed;
    } catch (const std::exception& e) {
        observer.status(std::string("Erreur critique: ") + e.what(), true);
    }
    return ReadingEnd::failed;
}

ReadingEnd run_extra_reading(const ReadingCopy& copy, const RunnerEnv& env, int sentence, RunnerObserver& observer) {
    FinishOnExit finish{observer};
    try {
        if (sentence < 0 || sentence >= static_cast<int>(copy.sentences.size()) || stopped(copy)) {
            return ReadingEnd::stopped;
        }
        SentenceReader reader(copy, env, observer);
        if (!reader.read({sentence, reader.count(), 0, 0, true})) {
            return ReadingEnd::failed;
        }
        return stopped(copy) ? ReadingEnd::stopped : ReadingEnd::completed;
    } catch (const std::exception& e) {
        observer.status(std::string("Erreur critique: ") + e.what(), true);
    }
    return ReadingEnd::failed;
}

} // namespace velora
