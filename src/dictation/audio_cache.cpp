#include "dictation/audio_cache.h"

#include "app/atomic_file.h"
#include "app/constants.h"
#include "app/french_errors.h"
#include "app/paths.h"
#include "dictation/catalogue.h"
#include "dictation/sentences.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace velora {

namespace fs = std::filesystem;

namespace {

// One lock per cache file being made, from the second presence test to the rename: readers and
// pre-generation never make the same file twice at once, and a synthesis that hangs (a speech
// server that never answers) holds up only the callers of that same file.
class MakingLocks {
    struct Entry {
        std::mutex mutex;
        int users = 0; // holders and waiters; the entry goes with the last of them
    };
    using Entries = std::map<fs::path, Entry>; // nodes stay where they are while others come and go

public:
    class Held {
    public:
        Held(MakingLocks& owner, Entries::iterator entry) : owner_(owner), entry_(entry), lock_(entry->second.mutex) {}
        ~Held() {
            lock_.unlock();
            owner_.release(entry_);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        MakingLocks& owner_;
        Entries::iterator entry_;
        std::unique_lock<std::mutex> lock_;
    };

    // Blocks while another caller makes the same file.
    std::unique_ptr<Held> lock(const fs::path& path) {
        Entries::iterator entry;
        {
            std::lock_guard guard(registry_);
            entry = entries_.try_emplace(path).first;
            ++entry->second.users;
        }
        return std::make_unique<Held>(*this, entry);
    }

private:
    void release(Entries::iterator entry) {
        std::lock_guard guard(registry_);
        if (--entry->second.users == 0) {
            entries_.erase(entry);
        }
    }

    std::mutex registry_;
    Entries entries_;
};

MakingLocks making_locks;

constexpr std::uintmax_t PRESENT_MIN_SIZE = 100; // a file of this size or less counts as missing

bool is_present(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size > PRESENT_MIN_SIZE;
}

std::string index_part(int sentence_index) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "phrase_%02d.mp3", sentence_index);
    return buffer;
}

} // namespace

AudioCache::AudioCache(fs::path cache_dir, std::shared_ptr<SpeechService> speech)
    : cache_dir_(std::move(cache_dir)), speech_(std::move(speech)) {}

fs::path AudioCache::get_audio_path(const AudioKey& key) const {
    if (key.end_message) {
        return cache_dir_ / path_from_utf8(END_MESSAGE_FILENAME);
    }
    const std::string class_part = key.class_name.empty() ? std::string("global") : key.class_name;
    const std::string dict_part = key.dict_name.empty() ? std::string("dict") : strip_last_extension(key.dict_name);
    const fs::path folder = cache_dir_ / path_from_utf8(class_part) / path_from_utf8(dict_part);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw std::runtime_error("Impossible de créer le dossier du cache « " + path_to_utf8(folder) +
                                 " » : " + report_system_error(path_to_utf8(folder), ec));
    }
    return folder / index_part(key.sentence_index);
}

AudioResult AudioCache::ensure_end_announcement() {
    return ensure_audio_for_sentence(AudioKey::end_announcement(), std::string(END_MESSAGE_TEXT),
                                     std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW);
}

AudioResult AudioCache::ensure_audio_for_sentence(const AudioKey& key, const std::string& sentence_text,
                                                  const std::string& lang_code, bool slow) {
    try {
        const fs::path path = get_audio_path(key);
        if (is_present(path)) {
            return {true, path, {}};
        }
        if (!speech_) {
            return {false, {}, "Aucun moteur de synthèse vocale n'est configuré."};
        }
        const std::string spoken = prepare_spoken_text(sentence_text);

        const auto making = making_locks.lock(path);
        // Someone else may have made it while this caller waited for the lock.
        if (is_present(path)) {
            return {true, path, {}};
        }
        AtomicFile file(path, fs::path(path) += ".tmp");
        const SpeechResult made = speech_->synthesize_to_file(spoken, lang_code, slow, file.temporary_path());
        if (!made.ok) {
            return {false, {}, made.message};
        }
        std::error_code ec;
        if (!fs::exists(file.temporary_path(), ec)) {
            return {false, {}, "La synthèse vocale n'a écrit aucun fichier."};
        }
        file.commit();
        return {true, path, {}};
    } catch (const std::exception& e) {
        return {false, {}, e.what()};
    }
}

} // namespace velora
