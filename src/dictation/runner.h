#pragma once

#include "dictation/audio_cache.h"
#include "dictation/audio_output.h"
#include "dictation/live_settings.h"
#include "dictation/reading_commands.h"
#include "dictation/stop_token.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velora {

// What a reading works on, copied when it starts: later picks in the menus do not affect it.
struct ReadingCopy {
    std::shared_ptr<StopToken> token;
    std::string class_name; // "" for none
    std::string dict_name;  // the file name, with its ".txt"
    std::vector<std::string> sentences;
    // The pupil's repeat, previous and pause during a dictation reading; none from velora-cli.
    std::shared_ptr<ReadingCommands> commands;
    // Where a dictation reading begins (from 0; reading from 1): a dictation stopped part-way goes
    // on from the reading it stopped in, with the readings left of that sentence.
    int first_sentence = 0;
    int first_reading = 1;
    // The teacher's recordings of this dictation (teacher_voice.h); empty: every sentence synthesised.
    std::filesystem::path voice_dir = {};
    // The pupil's own « Lecture par petits morceaux »: read by phrase groups as with the teacher's
    // « Lecture par groupes de mots ».
    bool phrase_groups = false;
};

// Which reading is heard: sentence `sentence` (from 0) of `count`, reading `reading` of
// `readings`; `extra` for a reading the pupil asked for (then reading and readings are 0).
struct ReadingPosition {
    int sentence = 0;
    int count = 0;
    int reading = 0;
    int readings = 0;
    bool extra = false;
    bool operator==(const ReadingPosition&) const = default;
};

// What a reading reports. The window posts each call to its UI thread, the command-line tool
// prints, tests record. Called on the reading's own thread.
class RunnerObserver {
public:
    virtual ~RunnerObserver() = default;
    virtual void status(const std::string& text, bool is_error) = 0;
    // A pause between two readings of a sentence begins (seconds as set).
    virtual void pause_started(int /*seconds*/) {}
    // A reading of a sentence begins.
    virtual void position(const ReadingPosition& /*where*/) {}
    // A sentence's audio could not be made or played: the reading stops, and says so.
    virtual void audio_failed(const std::string& /*cause*/) {}
    // The dictation was read to its end, the end announcement included.
    virtual void dictation_completed() {}
    // A phrase group asked for by the pupil (run_group_reading) was heard to its end.
    virtual void group_heard(int /*sentence*/, int /*group*/) {}
    // The final step, on every path.
    virtual void finished() = 0;
};

// What the loops use besides the reading's copy; the settings are read at each use.
struct RunnerEnv {
    std::shared_ptr<AudioCache> cache;
    std::shared_ptr<AudioOutput> output;
    std::shared_ptr<const LiveReadingSettings> settings;
    double pause_unit_seconds = 1.0; // length of one second of pause; tests shorten it
};

// How a reading ended, for callers that want an exit code.
enum class ReadingEnd { completed, stopped, failed };

// The status of a sentence whose audio fails; the reading stops there.
std::string audio_failure_status(const std::string& cause);

// The dictation reading: every sentence read_repetitions times with pauses, then the end
// announcement. With "Lecture par groupes de mots" (or the pupil's copy.phrase_groups), each reading of a sentence is
// its phrase groups one after the other, the pause between two. Between two readings it holds while paused and plays
// the sentences the pupil asks for (copy.commands). Synchronous: the window runs it on a worker thread of its own.
ReadingEnd run_dictation_thread(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer);

// The listening: every sentence once, no pause, no announcement.
ReadingEnd run_listen_worker(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer);

// The pupil's own pace: phrase group `group` (from 0) of sentence `sentence`, once, from its own
// cache file (its own spoken text). group_heard follows when it was played to its end.
ReadingEnd run_group_reading(const ReadingCopy& copy, const RunnerEnv& env, int sentence, int group,
                             RunnerObserver& observer);

// One more reading of one sentence, after the dictation's end.
ReadingEnd run_extra_reading(const ReadingCopy& copy, const RunnerEnv& env, int sentence, RunnerObserver& observer);

} // namespace velora
