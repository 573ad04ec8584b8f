#pragma once

#include "base/constants.h"
#include "base/database_file.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/single_instance_lock.h"
#include "store/settings_store.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>

namespace velora {

// The window's first work on disk, in its order: the configuration read, the data folders made,
// the instance lock taken, the database's tables made or checked, the settings read, and the
// catalogue listed (the welcome class made in an empty one, the French collation loaded).
//
// Each step runs at most once, on whichever thread asks for it first, and keeps its outcome: a
// read-ahead runs the steps ahead in order (while Qt connects to the display, say), and the window
// asks for each outcome as it needs it, which runs the step then if the read-ahead had not begun it,
// or waits for it if it is running. A read-ahead stops at a step that failed or that the window took
// over, so the window meets each failure itself, with its usual messages. Thread-safe.
class StartSequence {
public:
    // `config_file` is read by the first step (a window given its configuration never asks for it);
    // `already_read`, when given, is that step's outcome, read by whoever chose the data root.
    StartSequence(std::filesystem::path config_file, AppPaths paths,
                  std::chrono::milliseconds db_busy_timeout = std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS),
                  std::optional<LoadedConfig> already_read = std::nullopt);
    StartSequence(const StartSequence&) = delete;
    StartSequence& operator=(const StartSequence&) = delete;

    // The window's side. Each gives the step's outcome, rethrowing what the step threw.
    const LoadedConfig& config();
    void make_data_folders();
    // The attempt's outcome, whatever it was; the lock is handed over to the first caller.
    LockAcquisition take_lock();
    void make_database();
    const StoredSettings& settings();
    // No step begins ahead any more; waits for the one under way (the catalogue's listing, say).
    // A step the window asks for afterwards runs then.
    void finish();

    // The read-ahead's side: every step not yet begun, in order, until one fails, finds the lock
    // held elsewhere, or was begun by the window.
    void run_ahead();

private:
    enum class Step { config, data_folders, lock, database, settings, catalogue, count };
    enum class State { not_begun, running, done, skipped };
    struct Progress {
        State state = State::not_begun;
        bool go_on = false; // done, and the steps after it may run
        std::exception_ptr failure;
    };

    // What each step does; true when the steps after it may run.
    bool run_step(Step step);
    // Begins `step` if no one has; true when this caller began it.
    bool begin(Step step);
    void run_begun(Step step);
    // Runs `step` here unless it was begun elsewhere, waits for it, rethrows its failure.
    void complete(Step step);
    Progress& progress(Step step) { return progress_[static_cast<std::size_t>(step)]; }

    const std::filesystem::path config_file_;
    const AppPaths paths_;
    const DatabaseFile database_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Progress, static_cast<std::size_t>(Step::count)> progress_{}; // under mutex_

    // Each written by its step only, read once that step is done.
    std::optional<LoadedConfig> config_;
    std::optional<LockAcquisition> lock_;
    std::optional<StoredSettings> settings_;
};

} // namespace velora
