#include "base/worker.h"

#include <thread>

namespace velora {

WorkerHandle WorkerHandle::start(std::function<void(const std::atomic<bool>& stop)> body) {
    WorkerHandle worker;
    worker.state_ = std::make_shared<State>();
    try {
        std::thread([state = worker.state_, body = std::move(body)]() mutable {
            body(state->stop);
            // The body's captures go before the worker says it is done: a waiter may then
            // destroy what they pointed to.
            body = nullptr;
            state->alive.store(false);
            state->alive.notify_all();
        }).detach();
    } catch (...) {
        worker.state_->alive.store(false);
        throw;
    }
    return worker;
}

bool WorkerHandle::alive() const {
    return state_ != nullptr && state_->alive.load();
}

void WorkerHandle::request_stop() const {
    if (state_) {
        state_->stop.store(true);
    }
}

void WorkerHandle::wait() const {
    if (state_) {
        state_->alive.wait(true);
    }
}

} // namespace velora
