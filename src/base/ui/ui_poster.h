#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QObject;
class QSocketNotifier;

namespace velora {

// Runs calls on the UI thread, in the order posted, from any thread. Workers keep a shared_ptr
// to it; once the window is gone (detach), what they post is dropped instead of touching it.
// A worker never calls into Qt to post: it queues the call here and wakes the UI thread through
// a pipe, so nothing of Qt is shared with workers (and ThreadSanitizer can see the hand-off).
class UiPoster {
public:
    // Calls run in `target`'s thread, the UI thread, while `target` lives.
    explicit UiPoster(QObject* target);
    ~UiPoster();
    UiPoster(const UiPoster&) = delete;
    UiPoster& operator=(const UiPoster&) = delete;

    void post(std::function<void()> fn);

    // From now on, posted calls are dropped, also those still waiting. On the UI thread.
    void detach();

private:
    void wake_locked();
    void run_pending(); // on the UI thread

    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    QObject* target_;
    QSocketNotifier* notifier_ = nullptr; // a child of target_, reading wake_[0]
    int wake_[2] = {-1, -1};
};

} // namespace velora
