/*
 * Shares the current settings between threads without one big lock. Plain values are separate
 * atomics, while the language code, a string, is guarded by a mutex. Values are therefore
 * consistent one by one, not as a set: a reader running during apply() can see some new settings
 * beside old ones.
 */
#pragma once

#include "store/reading_settings.h"

#include <atomic>
#include <mutex>
#include <string>

namespace velora {

// The settings in use: the four reading settings, the marking scheme, "Réécoute à la demande" and
// "Lecture par groupes de mots" and "Deuxième essai". Only the UI thread
// writes them; reading and pre-generation workers read them at each use, so a change applies from its next use.
class LiveReadingSettings {
public:
    // No lock is taken for lang_code_, since no other thread can hold the object during
    // construction. The atomics and the mutex make the class non-copyable, so threads have to
    // share one instance.
    explicit LiveReadingSettings(const ReadingSettings& initial = {})
        : pause_seconds_(initial.pause_seconds), read_repetitions_(initial.read_repetitions), slow_(initial.slow),
          marking_scheme_(initial.marking_scheme), review_allowed_(initial.review_allowed),
          phrase_groups_(initial.phrase_groups), second_try_(initial.second_try), lang_code_(initial.lang_code) {}

    int pause_seconds() const { return pause_seconds_.load(); }
    int read_repetitions() const { return read_repetitions_.load(); }
    bool slow() const { return slow_.load(); }
    MarkingScheme marking_scheme() const { return marking_scheme_.load(); }
    bool review_allowed() const { return review_allowed_.load(); }
    bool phrase_groups() const { return phrase_groups_.load(); }
    bool second_try() const { return second_try_.load(); }
    // Returns a copy made under the lock; a reference would be read after the lock is released.
    std::string lang_code() const {
        std::lock_guard lock(lang_mutex_);
        return lang_code_;
    }
    // The values follow the member order of ReadingSettings. Several are bools, so a swapped pair
    // would still compile. lang_code() locks by itself, and the mutex is not recursive: do not
    // hold it here.
    ReadingSettings snapshot() const {
        return {pause_seconds(),  read_repetitions(), lang_code(),     slow(),
                marking_scheme(), review_allowed(),   phrase_groups(), second_try()};
    }

    void set_pause_seconds(int v) { pause_seconds_.store(v); }
    void set_read_repetitions(int v) { read_repetitions_.store(v); }
    void set_slow(bool v) { slow_.store(v); }
    void set_marking_scheme(MarkingScheme v) { marking_scheme_.store(v); }
    void set_review_allowed(bool v) { review_allowed_.store(v); }
    void set_phrase_groups(bool v) { phrase_groups_.store(v); }
    void set_second_try(bool v) { second_try_.store(v); }
    void set_lang_code(std::string v) {
        std::lock_guard lock(lang_mutex_);
        lang_code_ = std::move(v);
    }
    // A new setting needs a line here as well as in the constructor and in snapshot().
    void apply(const ReadingSettings& s) {
        set_pause_seconds(s.pause_seconds);
        set_read_repetitions(s.read_repetitions);
        set_slow(s.slow);
        set_marking_scheme(s.marking_scheme);
        set_review_allowed(s.review_allowed);
        set_phrase_groups(s.phrase_groups);
        set_second_try(s.second_try);
        set_lang_code(s.lang_code);
    }

private:
    std::atomic<int> pause_seconds_;
    std::atomic<int> read_repetitions_;
    std::atomic<bool> slow_;
    std::atomic<MarkingScheme> marking_scheme_;
    std::atomic<bool> review_allowed_;
    std::atomic<bool> phrase_groups_;
    std::atomic<bool> second_try_;
    // Mutable so that the const getter can lock it.
    mutable std::mutex lang_mutex_;
    std::string lang_code_;
};

} // namespace velora
