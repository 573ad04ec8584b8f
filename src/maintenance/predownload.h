#pragma once

#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velora {

// Where a sentence of a run comes from, for the run's messages: one sentence of a dictation, one
// of its phrase groups, or the end announcement that every dictation shares.
struct SentenceOrigin {
    std::string class_name;  // "" for none
    std::string dict_name;   // the file name, with its ".txt"; "" for none
    int sentence_index = -1; // from 0
    bool end_message = false;
    int group_index = -1; // from 0 for a phrase group of the sentence; -1 for the whole sentence

    static SentenceOrigin sentence(std::string class_name, std::string dict_name, int sentence_index) {
        return {std::move(class_name), std::move(dict_name), sentence_index, false};
    }
    static SentenceOrigin phrase_group(std::string class_name, std::string dict_name, int sentence_index,
                                       int group_index) {
        return {std::move(class_name), std::move(dict_name), sentence_index, false, group_index};
    }
    static SentenceOrigin end_announcement() { return {{}, {}, -1, true}; }
    bool operator==(const SentenceOrigin&) const = default;
};

// One synthesis to do ahead of time: the sentence text that a reading of that dictation uses.
// The cache names the file after the text and the settings, so the file made here is the very
// file the reading looks for, as long as the settings stay.
struct PredownloadTask {
    SentenceOrigin origin;
    std::string text;
};

// Where a run stands after a task: `attempted` of `total` tasks are through, and `done` of them
// ended with their file in the cache.
struct PredownloadProgress {
    int attempted = 0;
    int done = 0;
    int total = 0;
};

// The end of a run. A run is complete only when every task left its file in the cache.
struct PredownloadOutcome {
    int done = 0;
    int total = 0;
    int failed = 0;
    bool cancelled = false;
    bool complete() const { return total > 0 && done == total; }
};

// Hears about a run while it goes on; called on the thread that runs it.
class PredownloadObserver {
public:
    virtual ~PredownloadObserver() = default;
    // One line for people: a class folder or a dictation file that was skipped.
    virtual void diagnostic(const std::string& line) = 0;
    virtual void task_finished(const PredownloadTask& task, const AudioResult& result,
                               const PredownloadProgress& progress) = 0;
};

// The task list of a run: for each class in order, its ".txt" files (letter case counting) in
// listing order, one task per sentence followed by one per phrase group of that sentence when it
// has more than one (a pupil may choose « Lecture par petits morceaux » on any dictation, so the
// groups are made whatever the teacher's setting); last, the end announcement. A class folder that cannot be
// listed and a file that cannot be read each give one diagnostic line and add no task.
std::vector<PredownloadTask> build_predownload_tasks(const std::filesystem::path& dictees_dir,
                                                     const std::vector<std::string>& classes,
                                                     PredownloadObserver& observer);

// Makes the file of one task with the given accent and speed; never fails outward.
using EnsureTaskAudio =
    std::function<AudioResult(const PredownloadTask& task, const std::string& lang_code, bool slow)>;

// Works through the tasks, `workers` of them at a time (one after the other when 1; `ensure` must
// then be safe to call from several threads). The accent and speed are read from `settings` as
// each task starts, so a change applies from the next one; the end announcement keeps its own.
// No task starts once `stop` is set. The observer hears of every task that started, in task
// order and on the calling thread, whichever worker finished it first. A task whose `ensure`
// throws counts as failed.
PredownloadOutcome run_predownload_tasks(const std::vector<PredownloadTask>& tasks, const LiveReadingSettings& settings,
                                         const EnsureTaskAudio& ensure, PredownloadObserver& observer,
                                         const std::atomic<bool>* stop = nullptr, int workers = 1);

// A whole run into an audio cache: builds the task list, then works through it with as many
// workers as the cache's speech service makes worthwhile (concurrent_syntheses).
PredownloadOutcome run_predownload(const std::filesystem::path& dictees_dir, const std::vector<std::string>& classes,
                                   AudioCache& cache, const LiveReadingSettings& settings,
                                   PredownloadObserver& observer, const std::atomic<bool>* stop = nullptr);

} // namespace velora
