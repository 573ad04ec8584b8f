#pragma once

#include "base/worker.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velora {

struct SharedContext;

// The audio pre-generation's run: a worker goes through the core loop, and each task it finishes
// is posted back to the UI thread as progress. One run at a time; destroying the runner stops a
// run under way before its next task, since nobody reads its cache any more.
class PredownloadRunner final : public QObject {
    Q_OBJECT

public:
    // Why start() did not start a run.
    enum class Start { started, already_running, no_speech };

    PredownloadRunner(std::shared_ptr<const SharedContext> context, QObject* parent);
    ~PredownloadRunner() override;

    // Where a run takes its class list when it starts.
    void set_class_list_source(std::function<std::vector<std::string>()> classes);

    // Starts a run unless one is under way or there is no speech engine; `started` is emitted
    // before this returns.
    Start start();
    // From the start of a run until its end is applied.
    bool under_way() const { return under_way_; }
    // The current or last run.
    const WorkerHandle& worker() const { return worker_; }

Q_SIGNALS:
    void started();
    void progress(int attempted, int total);
    // `done` of `total` tasks made their file; every run ends with it, a failed one too.
    void finished(int done, int total);

private:
    void end_run(int done, int total);

    std::shared_ptr<const SharedContext> context_;
    std::function<std::vector<std::string>()> class_list_;
    bool under_way_ = false;
    WorkerHandle worker_;
};

} // namespace velora
