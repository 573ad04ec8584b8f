#include "maintenance/ui/predownload_runner.h"

#include "base/ui/shared_context.h"
#include "base/ui/ui_poster.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "maintenance/predownload.h"

#include <QPointer>

#include <algorithm>
#include <iostream>

namespace velora {

namespace {

// What a run takes with it when it starts. The class list is copied: a reload during the run
// affects the next run only. The accent and speed are not: they are read at each task.
struct RunCopy {
    std::vector<std::string> classes;
    std::filesystem::path dictees_dir;
    std::shared_ptr<AudioCache> cache;
    std::shared_ptr<const LiveReadingSettings> settings;
    std::shared_ptr<UiPoster> poster;
    QPointer<PredownloadRunner> runner; // used only inside posts, which run on the UI thread
};

// Reports a run to the runner: each change is posted to the UI thread, in order, and dropped
// once the window or the runner is gone.
class PostingObserver final : public PredownloadObserver {
public:
    explicit PostingObserver(const RunCopy& copy) : poster_(copy.poster), runner_(copy.runner) {}

    void diagnostic(const std::string& line) override { std::cout << line << std::endl; }

    void task_finished(const PredownloadTask&, const AudioResult&, const PredownloadProgress& p) override {
        poster_->post([runner = runner_, p] {
            if (runner) {
                Q_EMIT runner->progress(p.attempted, p.total);
            }
        });
    }

private:
    std::shared_ptr<UiPoster> poster_;
    QPointer<PredownloadRunner> runner_;
};

void run(const RunCopy& copy, const std::atomic<bool>& stop, const std::function<void(int done, int total)>& finished) {
    PostingObserver observer(copy);
    PredownloadOutcome outcome;
    try {
        outcome = run_predownload(copy.dictees_dir, copy.classes, *copy.cache, *copy.settings, observer, &stop);
    } catch (const std::exception& e) {
        // Every run ends with its final post, so the button comes back and the bar goes.
        std::cerr << "[ERREUR PRÉCHARGEMENT] " << e.what() << std::endl;
        outcome.total = std::max(outcome.total, 1);
    }
    copy.poster->post([finished, outcome] { finished(outcome.done, outcome.total); });
}

} // namespace

PredownloadRunner::PredownloadRunner(std::shared_ptr<const SharedContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

PredownloadRunner::~PredownloadRunner() {
    worker_.request_stop();
}

void PredownloadRunner::set_class_list_source(std::function<std::vector<std::string>()> classes) {
    class_list_ = std::move(classes);
}

PredownloadRunner::Start PredownloadRunner::start() {
    if (under_way_) {
        return Start::already_running;
    }
    if (!context_->audio_cache) {
        return Start::no_speech;
    }
    under_way_ = true;
    Q_EMIT started();

    RunCopy copy{class_list_ ? class_list_() : std::vector<std::string>(),
                 context_->paths.dictees_dir,
                 context_->audio_cache,
                 context_->live_settings,
                 context_->poster,
                 this};
    const QPointer<PredownloadRunner> self(this);
    const auto finished = [self](int done, int total) {
        if (self) {
            self->end_run(done, total);
        }
    };
    worker_ = WorkerHandle::start(
        [copy = std::move(copy), finished](const std::atomic<bool>& stop) { run(copy, stop, finished); });
    return Start::started;
}

void PredownloadRunner::end_run(int done, int total) {
    under_way_ = false;
    Q_EMIT finished(done, total);
}

} // namespace velora
