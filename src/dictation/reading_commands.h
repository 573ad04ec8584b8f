#pragma once

#include "dictation/stop_token.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace velora {

// What the pupil asks of a dictation under way: hear a sentence once more, and hold the run
// between two readings.
enum class ReadingCommand {
    repeat,   // the sentence being read or last heard
    previous, // the one before the sentence last heard
    next,     // the one after it, up to the last sentence the run has read
};

// The channel from the window to one dictation run. The window posts; the run takes the
// commands between two readings and waits here, so a command, a pause or a Stop (through the
// run's token) wakes it at once. Safe on any thread.
class ReadingCommands {
    struct Tag {};

public:
    enum class Wake { elapsed, command, paused, stopped };

    static std::shared_ptr<ReadingCommands> create(std::shared_ptr<StopToken> token);
    ReadingCommands(Tag, std::shared_ptr<StopToken> token);

    void post(ReadingCommand command);
    void set_paused(bool paused);
    bool paused() const;

    // The oldest command not taken yet, if any.
    bool take(ReadingCommand& command);
    // Waits for at most `seconds`: returns early for a command, a pause or a Stop.
    Wake wait_for(double seconds);
    // While paused: waits until resumed, a command or a Stop.
    void wait_while_paused();

private:
    void wake();
    bool stopped() const { return token_->is_set(); }

    std::shared_ptr<StopToken> token_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ReadingCommand> queue_;
    bool paused_ = false;
};

} // namespace velora
