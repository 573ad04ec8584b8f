#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace velora {

// The four reading settings in use. Only the UI thread writes them; reading and pre-generation
// workers read them at each use, so a change applies from its next use.
class LiveReadingSettings {
public:
    int pause_seconds() const { return pause_seconds_.load(); }
    int read_repetitions() const { return read_repetitions_.load(); }
    bool slow() const { return slow_.load(); }
    std::string lang_code() const {
        std::lock_guard lock(lang_mutex_);
        return lang_code_;
    }

    void set_pause_seconds(int v) { pause_seconds_.store(v); }
    void set_read_repetitions(int v) { read_repetitions_.store(v); }
    void set_slow(bool v) { slow_.store(v); }
    void set_lang_code(std::string v) {
        std::lock_guard lock(lang_mutex_);
        lang_code_ = std::move(v);
    }

private:
    std::atomic<int> pause_seconds_{12};
    std::atomic<int> read_repetitions_{3};
    std::atomic<bool> slow_{true};
    mutable std::mutex lang_mutex_;
    std::string lang_code_ = "fr";
};

} // namespace velora
