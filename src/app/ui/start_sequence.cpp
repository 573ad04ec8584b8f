/*
 * Runs each start step at most once between two threads. A step's state changes under the mutex,
 * and whoever sets it to running does the work with the mutex released, then publishes it as done
 * and wakes the waiters. Asking for an outcome runs that step alone, not those before it, so
 * callers must ask in the steps' order.
 */
#include "app/ui/start_sequence.h"

#include "correction/result_recording.h"
#include "dictation/catalogue.h"
#include "store/database.h"

#include <algorithm>

namespace velora {

StartSequence::StartSequence(std::filesystem::path config_file, AppPaths paths,
                             std::chrono::milliseconds db_busy_timeout, std::optional<LoadedConfig> already_read)
    : config_file_(std::move(config_file)), paths_(std::move(paths)), database_(paths_.db_path, db_busy_timeout),
      config_(std::move(already_read)) {
    // With the configuration given, config() returns it without reading the file.
    if (config_) {
        progress(Step::config) = Progress{State::done, true, nullptr};
    }
}

bool StartSequence::run_step(Step step) {
    switch (step) {
    case Step::config:
        config_ = load_install_config(config_file_);
        return true;
    case Step::data_folders:
        create_data_folders(paths_);
        return true;
    case Step::lock:
        // A lock held elsewhere is an outcome, not an exception: the step ends normally but
        // returns false.
        lock_ = acquire_instance_lock(paths_.lock_file);
        return lock_->outcome == LockAcquisition::Outcome::acquired;
    case Step::database:
        open_results_database(database_);
        return true;
    case Step::settings:
        settings_ = StoredSettings::read(database_);
        return true;
    case Step::catalogue:
        // Only read ahead: the student tab lists the classes itself, and finds this done.
        load_class_list(paths_.dictees_dir);
        return true;
    case Step::count:
        break;
    }
    return false;
}

bool StartSequence::begin(Step step) {
    const std::lock_guard lock(mutex_);
    // Test and change share one lock, so two threads can't both begin a step. A skipped step is
    // refused here, though complete() still runs it.
    if (progress(step).state != State::not_begun) {
        return false;
    }
    progress(step).state = State::running;
    return true;
}

// The caller has set the step to running and must not hold the mutex, which is taken again below.
void StartSequence::run_begun(Step step) {
    bool go_on = false;
    std::exception_ptr failure;
    try {
        go_on = run_step(step);
    } catch (...) {
        // Whatever was thrown is kept, so the step still reaches done and no waiter hangs.
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        Progress& p = progress(step);
        p.state = State::done;
        p.go_on = go_on;
        p.failure = failure;
    }
    // Waiters in complete() and finish() have different conditions, so waking just one could wake
    // the wrong one.
    changed_.notify_all();
}

void StartSequence::complete(Step step) {
    std::unique_lock lock(mutex_);
    Progress& p = progress(step);
    if (p.state == State::not_begun || p.state == State::skipped) {
        p.state = State::running;
        lock.unlock();
        run_begun(step);
        lock.lock();
    }
    // Passes at once if the step ran here. A failure is kept, so later calls rethrow it without a
    // retry.
    changed_.wait(lock, [&] { return p.state == State::done; });
    if (p.failure) {
        std::rethrow_exception(p.failure);
    }
}

void StartSequence::run_ahead() {
    for (std::size_t k = 0; k < progress_.size(); ++k) {
        const auto step = static_cast<Step>(k);
        if (!begin(step)) {
            return;
        }
        run_begun(step);
        const std::lock_guard lock(mutex_);
        if (!progress(step).go_on) {
            return;
        }
    }
}

const LoadedConfig& StartSequence::config() {
    complete(Step::config);
    return *config_;
}

void StartSequence::make_data_folders() {
    complete(Step::data_folders);
}

LockAcquisition StartSequence::take_lock() {
    complete(Step::lock);
    // The lock is moved out, while the other fields are copied and stay for later callers.
    return LockAcquisition{lock_->outcome, lock_->message, lock_->took_over_stale, std::move(lock_->lock)};
}

void StartSequence::make_database() {
    complete(Step::database);
}

const StoredSettings& StartSequence::settings() {
    complete(Step::settings);
    return *settings_;
}

void StartSequence::finish() {
    std::unique_lock lock(mutex_);
    // Marking and waiting start under the same lock, so no step can begin ahead in between.
    for (Progress& p : progress_) {
        if (p.state == State::not_begun) {
            p.state = State::skipped;
        }
    }
    changed_.wait(lock, [&] {
        return std::none_of(progress_.begin(), progress_.end(),
                            [](const Progress& p) { return p.state == State::running; });
    });
}

} // namespace velora
