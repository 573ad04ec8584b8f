/*
 * Runs a body on a detached thread that shares its stop and alive flags with the handle through a
 * shared_ptr, so whichever side ends last frees them. Stopping is only a request: the body must
 * poll the flag, and nothing here joins.
 */
#include "maintenance/pregen_worker.h"

#include <thread>

namespace velora {

PregenWorker& PregenWorker::operator=(PregenWorker&& other) noexcept {
    if (this != &other) {
        // Comes before the state is replaced, since no handle could reach the old run afterwards.
        request_stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

PregenWorker::~PregenWorker() {
    request_stop();
}

PregenWorker PregenWorker::start(std::function<void(const std::atomic<bool>& stop)> body) {
    PregenWorker worker;
    worker.state_ = std::make_shared<State>();
    std::thread([state = worker.state_, body = std::move(body)] {
        body(state->stop);
        state->alive.store(false);
    }).detach();
    return worker;
}

bool PregenWorker::alive() const {
    return state_ != nullptr && state_->alive.load();
}

void PregenWorker::request_stop() {
    if (state_) {
        state_->stop.store(true);
    }
}

} // namespace velora
