#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace velora {

// The one way the program starts background work (a reading, a pre-generation, a content
// update): a detached thread, so that closing the window never waits for it. Copies of a handle
// share their worker. The body gets a stop flag that request_stop() sets; it reports through the
// window's one poster, never by touching a widget.
class WorkerHandle {
public:
    WorkerHandle() = default;

    // Runs body(stop) on a new thread; the body catches its own failures. Throws
    // std::system_error when no thread can be started.
    static WorkerHandle start(std::function<void(const std::atomic<bool>& stop)> body);

    explicit operator bool() const { return state_ != nullptr; }
    // True until the body has returned.
    bool alive() const;
    // Asks the body to finish early; it sees the flag at its next check. Never waits.
    void request_stop() const;

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<bool> alive{true};
    };
    std::shared_ptr<State> state_;
};

} // namespace velora
