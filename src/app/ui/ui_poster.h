#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

namespace velora {

// Runs calls on the UI thread, in the order posted, from any thread. Workers keep a shared_ptr
// to it; once the window is gone (detach), what they post is dropped instead of touching it.
class UiPoster {
public:
    explicit UiPoster(QObject* target) : target_(target) {}

    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (target_ != nullptr) {
            QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
        }
    }

    void detach() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* target_;
};

} // namespace velora
