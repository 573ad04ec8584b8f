#pragma once

#include "app/ui/start_sequence.h"
#include "base/worker.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace velora {

struct AppContext;

// The start's steps, run ahead on a worker from the moment this is made (main makes it before Qt,
// so that they run while Qt connects to the display); the window asks the same steps for their
// outcomes. Without a thread to be had, nothing runs ahead and the window runs every step itself.
class StartupPrefetch {
public:
    // `already_read`: the configuration, when main read it to choose the data root.
    StartupPrefetch(std::filesystem::path config_file, AppPaths paths,
                    std::optional<LoadedConfig> already_read = std::nullopt);
    // No step begins any more; waits for the one under way.
    ~StartupPrefetch();
    StartupPrefetch(const StartupPrefetch&) = delete;
    StartupPrefetch& operator=(const StartupPrefetch&) = delete;

    StartSequence& steps() { return *steps_; }
    const std::shared_ptr<StartSequence>& shared_steps() const { return steps_; }

private:
    std::shared_ptr<StartSequence> steps_;
    WorkerHandle worker_;
};

// The steps the window's start goes through: those that main began reading ahead, or else a
// sequence of the window's own, not begun (its configuration is given, its folders made).
std::shared_ptr<StartSequence> start_steps(const AppContext& context);

} // namespace velora
