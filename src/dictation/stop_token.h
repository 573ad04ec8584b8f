#pragma once

#include <condition_variable>
#include <mutex>

namespace velora {

// One per reading: a flag that starts clear, is set at most once and never cleared. Safe on any
// thread; setting it wakes every thread waiting on it at once.
class StopToken {
public:
    void set();
    bool is_set() const;
    // Waits for at most `seconds`; returns true as soon as the flag is set.
    bool wait_for(double seconds) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool set_ = false;
};

} // namespace velora
