#pragma once

// Recording fakes shared by the dictation and window tests: a speech service, a player and an observer that
// write into one ordered event log.
#include "dictation/mp3_encoder.h"
#include "dictation/runner.h"
#include "dictation/speech_service.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velora::test {

// A sine tone of `seconds` as MP3 (a real, decodable file).
inline std::vector<unsigned char> tone_mp3(double seconds, int rate = 22050) {
    PcmAudio pcm;
    pcm.sample_rate = rate;
    pcm.samples.resize(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] =
            static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / rate));
    }
    return encode_mp3(pcm);
}

// A speech engine that makes a real, decodable MP3 of a tone for every text, quickly.
class ToneSpeech final : public SpeechService {
public:
    explicit ToneSpeech(double seconds = 0.05) : seconds_(seconds) {}
    SpeechResult synthesize_to_file(const std::string&, const std::string&, bool,
                                    const std::filesystem::path& mp3_path) override {
        ++calls;
        const std::vector<unsigned char> mp3 = tone_mp3(seconds_);
        std::ofstream(mp3_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
        return {true, {}};
    }
    std::string short_name() const override { return "tone"; }
    std::atomic<int> calls{0};

private:
    double seconds_;
};

class EventLog {
public:
    void add(std::string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Writes a 200-byte stand-in for MP3 (the fake player never decodes it). `fail_when` decides
// per call (1-based) whether to fail; `gate` blocks each call until opened.
class RecordingSpeech final : public SpeechService {
public:
    explicit RecordingSpeech(EventLog* log = nullptr) : log_(log) {}

    SpeechResult synthesize_to_file(const std::string& text, const std::string& lang, bool slow,
                                    const std::filesystem::path& mp3_path) override {
        const int call = ++calls;
        {
            std::lock_guard lock(mutex_);
            texts.push_back(text);
            langs.push_back(lang);
            slows.push_back(slow);
        }
        if (log_) {
            log_->add("synth " + text);
        }
        waiting = true;
        {
            std::unique_lock lock(mutex_);
            gate_cv_.wait(lock, [this] { return gate_open_; });
        }
        waiting = false;
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
        }
        if (fail_when && fail_when(call)) {
            return {false, "service en panne"};
        }
        std::ofstream(mp3_path, std::ios::binary) << std::string(200, 'x');
        return {true, {}};
    }
    std::string short_name() const override { return "fake"; }

    void close_gate() {
        std::lock_guard lock(mutex_);
        gate_open_ = false;
    }
    void open_gate() {
        {
            std::lock_guard lock(mutex_);
            gate_open_ = true;
        }
        gate_cv_.notify_all();
    }

    std::atomic<int> calls{0};
    std::atomic<bool> waiting{false};
    std::function<bool(int)> fail_when;
    std::chrono::milliseconds delay{0};
    std::vector<std::string> texts, langs;
    std::vector<bool> slows;

private:
    EventLog* log_;
    std::mutex mutex_;
    std::condition_variable gate_cv_;
    bool gate_open_ = true;
};

// Records "play <file name>" for each playback that would be heard (a set token plays nothing,
// as the SDL output does); `seconds` of "sound" are a wait on the token, which stop() sets.
class RecordingPlayer final : public AudioOutput {
public:
    explicit RecordingPlayer(EventLog* log) : log_(log) {}

    PlayResult play(const std::filesystem::path& path, const std::shared_ptr<StopToken>& token) override {
        const int call = ++calls;
        if (on_play) {
            on_play(call);
        }
        if (token && token->is_set()) {
            return {true, {}};
        }
        log_->add("play " + (label ? label(path) : path.filename().string()));
        playing = true;
        if (token && seconds > 0) {
            token->wait_for(seconds);
        }
        playing = false;
        if (fail_when && fail_when(call)) {
            return {false, "sortie en panne"};
        }
        return {true, {}};
    }
    void stop(const std::shared_ptr<StopToken>& token, bool) override {
        if (token) {
            token->set();
        }
    }
    bool is_playing() const override { return playing.load(); }

    std::atomic<int> calls{0};
    std::atomic<bool> playing{false};
    double seconds = 0;
    std::function<void(int)> on_play;
    std::function<bool(int)> fail_when;
    // How a played file shows in the log; its file name when not set.
    std::function<std::string(const std::filesystem::path&)> label;

private:
    EventLog* log_;
};

// Names the cache files of `sentences` spoken with these settings "phrase_00.mp3", "phrase_01.mp3",
// ... and the end announcement's "Fin de la dictée.mp3", as people call them: the cache names
// them by digests.
inline std::function<std::string(const std::filesystem::path&)>
sentence_labels(const AudioCache& cache, const std::vector<std::string>& sentences, const std::string& lang,
                bool slow) {
    std::map<std::filesystem::path, std::string> names;
    for (std::size_t i = sentences.size(); i-- > 0;) { // the first of equal sentences names their file
        char name[32];
        std::snprintf(name, sizeof name, "phrase_%02zu.mp3", i);
        names[cache.get_audio_path(sentences[i], lang, slow)] = name;
    }
    names[cache.end_announcement_path()] = "Fin de la dictée.mp3";
    return [names = std::move(names)](const std::filesystem::path& path) {
        const auto it = names.find(path);
        return it != names.end() ? it->second : path.filename().string();
    };
}

class RecordingObserver final : public RunnerObserver {
public:
    explicit RecordingObserver(EventLog* log) : log_(log) {}
    void status(const std::string& text, bool is_error) override {
        log_->add((is_error ? "ERROR " : "status ") + text);
    }
    void pause_started(int seconds) override {
        log_->add("pause " + std::to_string(seconds));
        if (on_pause) {
            on_pause(seconds);
        }
    }
    void position(const ReadingPosition& where) override {
        std::lock_guard lock(mutex_);
        positions.push_back(where);
    }
    void audio_failed(const std::string& cause) override { log_->add("audio_failed " + cause); }
    void dictation_completed() override { completed = true; }
    void group_heard(int sentence, int group) override {
        log_->add("heard " + std::to_string(sentence) + "/" + std::to_string(group));
    }
    void finished() override {
        log_->add("finished");
        done = true;
    }
    std::vector<ReadingPosition> positions_seen() const {
        std::lock_guard lock(mutex_);
        return positions;
    }

    std::function<void(int)> on_pause;
    std::atomic<bool> completed{false};
    std::atomic<bool> done{false};

private:
    EventLog* log_;
    mutable std::mutex mutex_;
    std::vector<ReadingPosition> positions;
};

} // namespace velora::test
