/*
 * Ties a start sequence to the worker that calls its run_ahead(). Both the worker and the window
 * hold the sequence by shared pointer, so it lives as long as either needs it.
 */
#include "app/ui/startup_prefetch.h"

#include "base/ui/shared_context.h"

#include <system_error>

#include <utility>

namespace velora {

StartupPrefetch::StartupPrefetch(std::filesystem::path config_file, AppPaths paths,
                                 std::optional<LoadedConfig> already_read)
    : steps_(std::make_shared<StartSequence>(std::move(config_file), std::move(paths),
                                             std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS), std::move(already_read))) {
    try {
        worker_ = WorkerHandle::start([steps = steps_](const std::atomic<bool>&) { steps->run_ahead(); });
    } catch (const std::system_error&) {
        // nothing read ahead
    }
}

StartupPrefetch::~StartupPrefetch() {
    // Must come before the wait: it marks the steps not begun as skipped, so the worker stops
    // after its current one.
    steps_->finish();
    worker_.wait();
}

std::shared_ptr<StartSequence> start_steps(const AppContext& context) {
    if (context.prefetch) {
        return context.prefetch->shared_steps();
    }
    return std::make_shared<StartSequence>(std::filesystem::path(), context.paths, context.db_busy_timeout);
}

} // namespace velora
