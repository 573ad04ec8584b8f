#include "teacher/ui/source_requests.h"

#include "base/ui/ui_poster.h"
#include "base/worker.h"

namespace velora {

SourceRequests::SourceRequests(std::shared_ptr<UiPoster> poster) : poster_(std::move(poster)) {}

void SourceRequests::ask(Channel channel, bool off_ui_thread, std::function<Answer()> read, Failed failed) {
    const std::size_t i = index(channel);
    const unsigned serial = ++serials_[i];
    if (!off_ui_thread) {
        waiting_[i] = false;
        Answer answer;
        try {
            answer = read();
        } catch (...) {
            failed(std::current_exception());
            return;
        }
        answer();
        return;
    }
    waiting_[i] = true;
    ++running_;
    // Runs on the UI thread: the poster drops it once the window is gone.
    auto arrive = [this, i, serial, failed = std::move(failed)](const Answer& answer, std::exception_ptr error) {
        --running_;
        if (serial != serials_[i]) {
            return; // a later request on this channel, or drop_all(), came in between
        }
        waiting_[i] = false;
        if (error) {
            failed(error);
        } else {
            answer();
        }
    };
    try {
        WorkerHandle::start([poster = poster_, read = std::move(read), arrive](const std::atomic<bool>&) {
            Answer answer;
            std::exception_ptr error;
            try {
                answer = read();
            } catch (...) {
                error = std::current_exception();
            }
            poster->post([arrive, answer = std::move(answer), error] { arrive(answer, error); });
        });
    } catch (...) {
        // No thread could be started: told as the read's own failure.
        arrive(Answer{}, std::current_exception());
    }
}

void SourceRequests::drop(Channel channel) {
    const std::size_t i = index(channel);
    ++serials_[i];
    waiting_[i] = false;
}

void SourceRequests::drop_all() {
    for (std::size_t i = 0; i < CHANNELS; ++i) {
        ++serials_[i];
        waiting_[i] = false;
    }
}

} // namespace velora
