#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace velora {

class UiPoster;

// The teacher area's reads of its results source. The room's server may take its whole time-out
// to answer: such a read runs on a worker and its answer comes back on the UI thread through the
// window's poster, so the window never waits for it. A read of this PC's file runs at once.
// On each channel (the table, the detail...) only the last request's answer counts: an older
// one that comes back later is dropped, and drop_all() drops every answer still awaited.
class SourceRequests {
public:
    enum class Channel { table, detail, progress, class_view, report, results_csv, errors_csv };
    // What a read gives back: the call that shows it, run on the UI thread.
    using Answer = std::function<void()>;
    // What a read threw, handed over on the UI thread.
    using Failed = std::function<void(std::exception_ptr)>;

    explicit SourceRequests(std::shared_ptr<UiPoster> poster);

    // Runs `read` (on a worker when `off_ui_thread`), then its answer on the UI thread, or
    // `failed` with what it threw, unless a later request on `channel` or drop_all() came in
    // between. On the UI thread.
    void ask(Channel channel, bool off_ui_thread, std::function<Answer()> read, Failed failed);
    // The answer of `channel`'s request, if one is awaited, will be dropped.
    void drop(Channel channel);
    // Every awaited answer will be dropped (a logout, another source).
    void drop_all();

    // True while `channel`'s last request waits for its answer.
    bool waiting(Channel channel) const { return waiting_[index(channel)]; }
    // Reads still running on workers, those whose answer will be dropped included.
    std::size_t running() const { return running_; }

private:
    static constexpr std::size_t CHANNELS = 7;
    static std::size_t index(Channel channel) { return static_cast<std::size_t>(channel); }

    std::shared_ptr<UiPoster> poster_;
    std::array<unsigned, CHANNELS> serials_{};
    std::array<bool, CHANNELS> waiting_{};
    std::size_t running_ = 0;
};

} // namespace velora
