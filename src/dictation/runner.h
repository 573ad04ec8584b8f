#pragma once

#include "dictation/audio_cache.h"
#include "dictation/audio_output.h"
#include "dictation/live_settings.h"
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
};

// What a reading reports. The window posts each call to its UI thread, the command-line tool
// prints, tests record. Called on the reading's own thread.
class RunnerObserver {
public:
    virtual ~RunnerObserver() = default;
    virtual void status(const std::string& text, bool is_error) = 0;
    // A pause between two readings of a sentence begins (seconds as set).
    virtual void pause_started(int /*seconds*/) {}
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

// The dictation reading: every sentence read_repetitions times with pauses, then the end
// announcement. Synchronous: the window runs it on a worker thread of its own.
ReadingEnd run_dictation_thread(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer);

// The listening: every sentence once, no pause, no announcement.
ReadingEnd run_listen_worker(const ReadingCopy& copy, const RunnerEnv& env, RunnerObserver& observer);

} // namespace velora
