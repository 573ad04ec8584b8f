#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace velora {

// A pre-generation worker: a detached background thread, so that closing the window never waits
// for it. The owner keeps this handle; dropping or replacing it asks the thread to stop before
// its next task, so an abandoned run does not go on filling a cache that nobody reads.
class PregenWorker {
public:
    PregenWorker() = default;
    PregenWorker(PregenWorker&& other) noexcept = default;
    PregenWorker& operator=(PregenWorker&& other) noexcept;
    PregenWorker(const PregenWorker&) = delete;
    PregenWorker& operator=(const PregenWorker&) = delete;
    ~PregenWorker();

    // Runs body(stop) on a new thread; `stop` is set once the handle is dropped.
    static PregenWorker start(std::function<void(const std::atomic<bool>& stop)> body);

    explicit operator bool() const { return state_ != nullptr; }
    // True until the body has returned.
    bool alive() const;
    void request_stop();

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<bool> alive{true};
    };
    std::shared_ptr<State> state_;
};

} // namespace velora
