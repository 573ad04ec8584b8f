/*
 * Lists the sentences of the chosen classes' dictations as tasks, then has each one made into
 * audio, one after the other on the calling thread. run_pregen joins the two steps and supplies
 * the audio cache as the maker of files. A folder or file that fails to load costs one diagnostic
 * line and adds no task, so the run's total counts what could be read plus the end announcement.
 */
#include "maintenance/pregen.h"

#include "app/constants.h"
#include "app/paths.h"
#include "dictation/catalogue.h"
#include "dictation/sentences.h"
#include "text/utf8.h"

#include <system_error>

namespace velora {

namespace fs = std::filesystem;

std::vector<PregenTask> build_pregen_tasks(const fs::path& dictees_dir, const std::vector<std::string>& classes,
                                           PregenObserver& observer) {
    std::vector<PregenTask> tasks;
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
            // Wider than the catch above: whatever standard exception reading or splitting throws
            // skips this one file, and the tasks already listed stay.
            try {
                sentences = split_into_sentences(read_dictation_file(class_dir / path_from_utf8(file_name)));
            } catch (const std::exception& e) {
                observer.diagnostic("Erreur chargement dictée " + file_name + " " + e.what());
                continue;
            }
            // The index restarts at 0 for each file: three sentences give tasks 0, 1 and 2, in
            // reading order.
            for (size_t i = 0; i < sentences.size(); ++i) {
                tasks.push_back(
                    {SentenceOrigin::sentence(class_name, file_name, static_cast<int>(i)), std::move(sentences[i])});
            }
        }
    }
    // The end announcement goes last, with the text, accent and speed that a reading asks for,
    // so that a dictation read offline also ends with it.
    tasks.push_back({SentenceOrigin::end_announcement(), std::string(END_MESSAGE_TEXT)});
    return tasks;
}

PregenOutcome run_pregen_tasks(const std::vector<PregenTask>& tasks, const LiveReadingSettings& settings,
                               const EnsureTaskAudio& ensure, PregenObserver& observer, const std::atomic<bool>* stop) {
    PregenOutcome outcome;
    outcome.total = static_cast<int>(tasks.size());
    PregenProgress progress{0, 0, outcome.total};
    for (const PregenTask& task : tasks) {
        // Looked at between tasks only, so a synthesis under way is finished and counted first.
        // Stopped after 2 of 5 tasks, the outcome keeps total 5 with cancelled set. A null `stop`
        // means the run cannot be cancelled.
        if (stop != nullptr && stop->load()) {
            outcome.cancelled = true;
            break;
        }
        const AudioResult result = task.origin.end_message
                                       ? ensure(task, std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW)
                                       : ensure(task, settings.lang_code(), settings.slow());
        // Counted before the observer is called, so the progress it receives includes this task;
        // attempted equals done plus failed.
        ++progress.attempted;
        if (result.ok) {
            ++progress.done;
        } else {
            ++outcome.failed;
        }
        observer.task_finished(task, result, progress);
    }
    outcome.done = progress.done;
    return outcome;
}

PregenOutcome run_pregen(const fs::path& dictees_dir, const std::vector<std::string>& classes, AudioCache& cache,
                         const LiveReadingSettings& settings, PregenObserver& observer, const std::atomic<bool>* stop) {
    const std::vector<PregenTask> tasks = build_pregen_tasks(dictees_dir, classes, observer);
    // Holding the cache by reference is enough, as the callback is used only until this function
    // returns.
    const EnsureTaskAudio ensure = [&cache](const PregenTask& task, const std::string& lang_code, bool slow) {
        return cache.ensure_audio_for_sentence(task.text, lang_code, slow);
    };
    return run_pregen_tasks(tasks, settings, ensure, observer, stop);
}

} // namespace velora
