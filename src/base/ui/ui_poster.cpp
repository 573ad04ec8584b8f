#include "base/ui/ui_poster.h"

#include <QObject>
#include <QSocketNotifier>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velora {

UiPoster::UiPoster(QObject* target) : target_(target) {
#if !defined(_WIN32)
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(wake_[0], QSocketNotifier::Read, target);
        QObject::connect(notifier_, &QSocketNotifier::activated, target, [this] { run_pending(); });
    }
#endif
}

UiPoster::~UiPoster() {
    for (const int fd : wake_) {
        if (fd >= 0) {
#if !defined(_WIN32)
            ::close(fd);
#endif
        }
    }
}

void UiPoster::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (target_ == nullptr) {
        return;
    }
    const bool was_empty = pending_.empty();
    pending_.push_back(std::move(fn));
    if (was_empty) {
        wake_locked();
    }
}

// One wake-up per batch: the UI thread takes every waiting call at once.
void UiPoster::wake_locked() {
#if !defined(_WIN32)
    if (notifier_ != nullptr) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
        return;
    }
#endif
    QMetaObject::invokeMethod(
        target_, [this] { run_pending(); }, Qt::QueuedConnection);
}

void UiPoster::run_pending() {
#if !defined(_WIN32)
    char bytes[64];
    while (::read(wake_[0], bytes, sizeof bytes) > 0) {
    }
#endif
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        calls.swap(pending_);
    }
    for (std::function<void()>& call : calls) {
        // A call may detach the poster (the window closing): what follows it is dropped.
        {
            std::lock_guard lock(mutex_);
            if (target_ == nullptr) {
                return;
            }
        }
        call();
    }
}

void UiPoster::detach() {
    std::deque<std::function<void()>> dropped;
    QSocketNotifier* notifier = nullptr;
    {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
        dropped.swap(pending_);
        std::swap(notifier, notifier_);
    }
    // Outside the lock: what a dropped call held may end a worker's wait, and that worker may post.
    dropped.clear();
    delete notifier;
}

} // namespace velora
