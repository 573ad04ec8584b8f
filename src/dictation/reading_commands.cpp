/*
 * Passes commands and a pause flag between threads through one mutex and one condition variable.
 * Changes to the queue or flag are made under the mutex, then notified; a stop comes through the
 * token's callback. Both waits leave the queue as it is, and only take removes from it.
 */
#include "dictation/reading_commands.h"

#include <chrono>

namespace velora {

std::shared_ptr<ReadingCommands> ReadingCommands::create(std::shared_ptr<StopToken> token) {
    auto commands = std::make_shared<ReadingCommands>(Tag{}, token);
    // The object holds the token, so a strong pointer in the token's callback could keep both
    // alive forever.
    token->on_set([weak = std::weak_ptr<ReadingCommands>(commands)] {
        if (const auto alive = weak.lock()) {
            alive->wake();
        }
    });
    return commands;
}

ReadingCommands::ReadingCommands(Tag, std::shared_ptr<StopToken> token) : token_(std::move(token)) {}

void ReadingCommands::post(ReadingCommand command) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(command);
    }
    changed_.notify_all();
}

void ReadingCommands::set_paused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    changed_.notify_all();
}

bool ReadingCommands::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool ReadingCommands::take(ReadingCommand& command) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        return false;
    }
    command = queue_.front();
    queue_.pop_front();
    return true;
}

ReadingCommands::Wake ReadingCommands::wait_for(double seconds) {
    std::unique_lock lock(mutex_);
    // Negative or NaN seconds become 0; the predicate is still tested, so a queued command is
    // reported even then.
    const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    Wake why = Wake::elapsed;
    changed_.wait_for(lock, timeout, [&] {
        // The order sets the priority: with a command queued while paused, the result is command,
        // not paused.
        if (stopped()) {
            why = Wake::stopped;
        } else if (!queue_.empty()) {
            why = Wake::command;
        } else if (paused_) {
            why = Wake::paused;
        } else {
            return false;
        }
        return true;
    });
    return why;
}

void ReadingCommands::wait_while_paused() {
    std::unique_lock lock(mutex_);
    // Returns at once while a command stays queued, so the caller must take it before waiting
    // again.
    changed_.wait(lock, [&] { return !paused_ || !queue_.empty() || stopped(); });
}

void ReadingCommands::wake() {
    // Taking the lock orders the wake after a waiter's test of the token.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

} // namespace velora
