#include "base/worker.h"

#include <thread>

namespace velora {

WorkerHandle WorkerHandle::start(std::function<void(const std::atomic<bool>& stop)> body) {
    WorkerHandle worker;
    worker.state_ = std::make_shared<State>();
    try {
        std::thread([state = worker.state_, body = std::move(body)] {
            body(state->stop);
            state->alive.store(false);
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

} // namespace velora
