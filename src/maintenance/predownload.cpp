#include "maintenance/predownload.h"

#include "base/constants.h"
#include "base/paths.h"
#include "base/worker.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "dictation/phrase_groups.h"
#include "dictation/sentences.h"
#include "dictation/teacher_voice.h"
#include "text/utf8.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

namespace velora {

namespace fs = std::filesystem;

std::vector<PredownloadTask> build_predownload_tasks(const fs::path& dictees_dir,
                                                     const std::vector<std::string>& classes,
                                                     PredownloadObserver& observer) {
    std::vector<PredownloadTask> tasks;
    for (const std::string& class_name : classes) {
        const fs::path class_dir = dictees_dir / path_from_utf8(class_name);
        // A class folder removed or moved since the class list was made, or unreadable.
        std::vector<std::string> files;
        try {
            files = list_dictations(class_dir);
        } catch (const CatalogueError& e) {
            observer.diagnostic("Erreur chargement classe " + class_name + " " + e.what());
            continue;
        }
        for (const std::string& file_name : files) {
            std::vector<std::string> sentences;
            try {
                sentences = dictation_sentences(read_dictation_file(class_dir / path_from_utf8(file_name)));
            } catch (const std::exception& e) {
                observer.diagnostic("Erreur chargement dictée " + file_name + " " + e.what());
                continue;
            }
            // A sentence the teacher recorded is never synthesised for the reading.
            const fs::path voices = voice_folder(dictees_dir, class_name, dictation_shown_name(file_name));
            for (size_t i = 0; i < sentences.size(); ++i) {
                if (recording_for(voices, sentences[i])) {
                    continue;
                }
                const int index = static_cast<int>(i);
                std::vector<std::string> groups = phrase_groups(sentences[i]);
                tasks.push_back({SentenceOrigin::sentence(class_name, file_name, index), std::move(sentences[i])});
                // A single group is the sentence itself: its file is the sentence's.
                for (std::size_t g = 0; groups.size() > 1 && g < groups.size(); ++g) {
                    tasks.push_back({SentenceOrigin::phrase_group(class_name, file_name, index, static_cast<int>(g)),
                                     std::move(groups[g])});
                }
            }
        }
    }
    // The end announcement goes last, with the text, accent and speed that a reading asks for,
    // so that a dictation read offline also ends with it.
    tasks.push_back({SentenceOrigin::end_announcement(), std::string(END_MESSAGE_TEXT)});
    return tasks;
}

namespace {

// A task that throws all the same is a failed one: the run goes on.
AudioResult run_task(const PredownloadTask& task, const LiveReadingSettings& settings, const EnsureTaskAudio& ensure) {
    try {
        return task.origin.end_message ? ensure(task, std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW)
                                       : ensure(task, settings.lang_code(), settings.slow());
    } catch (const std::exception& e) {
        return {false, {}, e.what()};
    }
}

bool stop_asked(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load();
}

// Tasks handed out in order to a few workers; their results come back in that same order.
class TaskPool {
public:
    // Goes on with the workers it could start; throws std::system_error when it could start none.
    TaskPool(const std::vector<PredownloadTask>& tasks, const LiveReadingSettings& settings,
             const EnsureTaskAudio& ensure, const std::atomic<bool>* stop, int workers)
        : tasks_(tasks), settings_(settings), ensure_(ensure), stop_(stop), results_(tasks.size()) {
        workers_.reserve(static_cast<std::size_t>(workers));
        for (int k = 0; k < workers; ++k) {
            try {
                workers_.emplace_back(WorkerHandle::start([this](const std::atomic<bool>&) { work(); }));
            } catch (const std::system_error&) {
                if (workers_.empty()) {
                    throw;
                }
                break;
            }
        }
    }

    // Also when the observer threw: no task starts any more, the ones under way are waited for.
    ~TaskPool() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        workers_.clear();
    }
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // The result of task `index` once it is there; none when that task never started.
    std::optional<AudioResult> take(std::size_t index) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return results_[index].has_value() || (closed_ && index >= handed_out_); });
        if (!results_[index]) {
            return std::nullopt;
        }
        return std::move(results_[index]);
    }

private:
    void work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex_);
                if (!closed_ && (handed_out_ == tasks_.size() || stop_asked(stop_))) {
                    closed_ = true;
                }
                if (closed_) {
                    ready_.notify_all();
                    return;
                }
                index = handed_out_++;
            }
            AudioResult result = run_task(tasks_[index], settings_, ensure_);
            {
                std::lock_guard lock(mutex_);
                results_[index] = std::move(result);
            }
            ready_.notify_all();
        }
    }

    const std::vector<PredownloadTask>& tasks_;
    const LiveReadingSettings& settings_;
    const EnsureTaskAudio& ensure_;
    const std::atomic<bool>* stop_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<AudioResult>> results_;
    std::size_t handed_out_ = 0;
    bool closed_ = false;               // no task is handed out any more
    std::vector<ScopedWorker> workers_; // last: waited for before anything above goes
};

void count(PredownloadOutcome& outcome, PredownloadProgress& progress, const AudioResult& result) {
    ++progress.attempted;
    if (result.ok) {
        ++progress.done;
    } else {
        ++outcome.failed;
    }
}

} // namespace

PredownloadOutcome run_predownload_tasks(const std::vector<PredownloadTask>& tasks, const LiveReadingSettings& settings,
                                         const EnsureTaskAudio& ensure, PredownloadObserver& observer,
                                         const std::atomic<bool>* stop, int workers) {
    PredownloadOutcome outcome;
    outcome.total = static_cast<int>(tasks.size());
    PredownloadProgress progress{0, 0, outcome.total};
    workers = std::min(workers, outcome.total);
    if (workers <= 1) {
        for (const PredownloadTask& task : tasks) {
            if (stop_asked(stop)) {
                outcome.cancelled = true;
                break;
            }
            const AudioResult result = run_task(task, settings, ensure);
            count(outcome, progress, result);
            observer.task_finished(task, result, progress);
        }
    } else {
        TaskPool pool(tasks, settings, ensure, stop, workers);
        for (std::size_t index = 0; index < tasks.size(); ++index) {
            const std::optional<AudioResult> result = pool.take(index);
            if (!result) {
                outcome.cancelled = true;
                break;
            }
            count(outcome, progress, *result);
            observer.task_finished(tasks[index], *result, progress);
        }
    }
    outcome.done = progress.done;
    return outcome;
}

PredownloadOutcome run_predownload(const fs::path& dictees_dir, const std::vector<std::string>& classes,
                                   AudioCache& cache, const LiveReadingSettings& settings,
                                   PredownloadObserver& observer, const std::atomic<bool>* stop) {
    const std::vector<PredownloadTask> tasks = build_predownload_tasks(dictees_dir, classes, observer);
    const EnsureTaskAudio ensure = [&cache](const PredownloadTask& task, const std::string& lang_code, bool slow) {
        return cache.ensure_audio_for_sentence(task.text, lang_code, slow);
    };
    return run_predownload_tasks(tasks, settings, ensure, observer, stop, cache.speech().concurrent_syntheses());
}

} // namespace velora
