/*
 * Guards one boolean with a mutex, so a set() that falls between a waiter's check and its sleep is
 * not missed.
 */
#include "dictation/stop_token.h"

#include <chrono>

namespace velora {

void StopToken::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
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
    // The predicate filters out spurious wake-ups, and its value is the result on timeout.
    return cv_.wait_for(lock, timeout, [this] { return set_; });
}

} // namespace velora
