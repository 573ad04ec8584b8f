#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace velora {

// The one way the program starts background work (a reading, a pre-generation, a content
// update, the start's read-ahead, the halves of a long alignment): a detached thread, so that
// closing the window never waits for it. Copies of a handle share their worker. The body gets a
// stop flag that request_stop() sets; it reports through the window's one poster, never by
// touching a widget. A worker whose body uses its starter's objects is waited for (wait(), or a
// ScopedWorker); every other one may be abandoned.
class WorkerHandle {
public:
    WorkerHandle() = default;

    // Runs body(stop) on a new thread; the body catches its own failures. Throws
    // std::system_error when no thread can be started.
    static WorkerHandle start(std::function<void(const std::atomic<bool>& stop)> body);

    // Runs fn() on a new worker; its value, or what it threw, comes through the future. The
    // future never waits in its destructor: one left unread abandons the worker.
    template <typename F> static std::future<std::invoke_result_t<F&>> start_for_result(F fn);

    explicit operator bool() const { return state_ != nullptr; }
    // True until the body has returned and what it held is released.
    bool alive() const;
    // Asks the body to finish early; it sees the flag at its next check. Never waits.
    void request_stop() const;
    // Waits until the body has returned and what it held is released (its captures destroyed),
    // so the caller's objects it used may go. Returns at once for an empty handle.
    void wait() const;

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<bool> alive{true};
    };
    std::shared_ptr<State> state_;
};

// A worker that its owner waits for when it goes (a pool's thread, the other half of a
// computation, an object's own thread): the owner asks it to stop first if it must.
class ScopedWorker {
public:
    ScopedWorker() = default;
    explicit ScopedWorker(WorkerHandle worker) : worker_(std::move(worker)) {}
    ScopedWorker(ScopedWorker&&) noexcept = default;
    ScopedWorker& operator=(ScopedWorker&& other) noexcept {
        worker_.wait();
        worker_ = std::move(other.worker_);
        return *this;
    }
    ~ScopedWorker() { worker_.wait(); }

    const WorkerHandle& handle() const { return worker_; }

private:
    WorkerHandle worker_;
};

template <typename F> std::future<std::invoke_result_t<F&>> WorkerHandle::start_for_result(F fn) {
    using Result = std::invoke_result_t<F&>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    start([promise, fn = std::make_shared<F>(std::move(fn))](const std::atomic<bool>&) {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*fn)();
                promise->set_value();
            } else {
                promise->set_value((*fn)());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

} // namespace velora
