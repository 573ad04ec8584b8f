/*
 * A one-way flag under a mutex: set() wakes the threads blocked in wait_for and runs the callbacks
 * queued by on_set, while a later on_set runs its callback on the caller's own thread.
 */
#include "dictation/stop_token.h"

#include <chrono>

namespace velora {

void StopToken::set() {
    std::vector<std::function<void()>> wakes;
    {
        std::lock_guard lock(mutex_);
        if (set_) {
            return;
        }
        set_ = true;
        // Taken out under the lock but run after it, so a callback may use the token without
        // deadlock.
        wakes.swap(wakes_);
    }
    cv_.notify_all();
    for (const std::function<void()>& wake : wakes) {
        wake();
    }
}

void StopToken::on_set(std::function<void()> wake) {
    {
        std::lock_guard lock(mutex_);
        if (!set_) {
            wakes_.push_back(std::move(wake));
            return;
        }
    }
    wake();
}

bool StopToken::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool StopToken::wait_for(double seconds) const {
    std::unique_lock lock(mutex_);
    if (seconds <= 0) {
        return set_;
    }
    const auto timeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    return cv_.wait_for(lock, timeout, [this] { return set_; });
}

} // namespace velora
