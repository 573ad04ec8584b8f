#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace velora {

// One per reading: a flag that starts clear, is set at most once and never cleared. Safe on any
// thread; setting it wakes every thread waiting on it at once.
class StopToken {
public:
    void set();
    bool is_set() const;
    // Waits for at most `seconds`; returns true as soon as the flag is set.
    bool wait_for(double seconds) const;
    // Calls `wake` once when the flag is set (at once when it already is), outside the token's
    // lock: for waits that watch more than the token.
    void on_set(std::function<void()> wake);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool set_ = false;
    std::vector<std::function<void()>> wakes_;
};

} // namespace velora
