#include "dictation/audio_cache.h"

#include "base/atomic_file.h"
#include "base/constants.h"
#include "base/french_errors.h"
#include "base/inside_root.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "dictation/sentences.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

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

// Hex digits of the digest kept in a file name: 128 bits, far from any chance meeting.
constexpr std::size_t NAME_DIGITS = 32;

bool is_present(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size > PRESENT_MIN_SIZE;
}

// Each field with its length first, so no two different sets of fields give the same bytes.
void add_field(Sha256& digest, std::string_view field) {
    digest.update(std::to_string(field.size()));
    digest.update(":");
    digest.update(field);
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

AudioCache::AudioCache(fs::path cache_dir, std::shared_ptr<SpeechService> speech)
    : cache_dir_(std::move(cache_dir)), speech_(std::move(speech)) {}

fs::path AudioCache::get_audio_path(const std::string& sentence_text, const std::string& lang_code, bool slow) const {
    Sha256 digest;
    add_field(digest, speech_ ? speech_->engine_name() : std::string());
    add_field(digest, lang_code);
    add_field(digest, slow ? "lent" : "normal");
    add_field(digest, prepare_spoken_text(sentence_text));
    return cache_dir_ / (lower_ascii(digest.hex_upper().substr(0, NAME_DIGITS)) + ".mp3");
}

fs::path AudioCache::end_announcement_path() const {
    return get_audio_path(std::string(END_MESSAGE_TEXT), std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW);
}

AudioResult AudioCache::ensure_end_announcement() {
    return ensure_audio_for_sentence(std::string(END_MESSAGE_TEXT), std::string(END_MESSAGE_LANG), END_MESSAGE_SLOW);
}

AudioResult AudioCache::ensure_audio_for_sentence(const std::string& sentence_text, const std::string& lang_code,
                                                  bool slow) {
    try {
        const fs::path path = get_audio_path(sentence_text, lang_code, slow);
        if (is_present(path)) {
            return {true, path, {}};
        }
        if (!speech_) {
            return {false, {}, "Aucun moteur de synthèse vocale n'est configuré."};
        }
        // Made files go only into the real cache folder, never through a link into another one.
        if (is_link(cache_dir_)) {
            return {false,
                    {},
                    "Le dossier du cache « " + path_to_utf8(cache_dir_) +
                        " » est un lien vers un autre dossier : aucun fichier audio n'y est écrit."};
        }
        std::error_code ec;
        fs::create_directories(cache_dir_, ec);
        if (ec) {
            return {false,
                    {},
                    "Impossible de créer le dossier du cache « " + path_to_utf8(cache_dir_) +
                        " » : " + report_system_error(path_to_utf8(cache_dir_), ec)};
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
        if (!fs::exists(file.temporary_path(), ec)) {
            return {false, {}, "La synthèse vocale n'a écrit aucun fichier."};
        }
        file.commit();
        return {true, path, {}};
    } catch (const std::exception& e) {
        return {false, {}, e.what()};
    }
}

namespace {

// Everything below `folder`, which is a real folder: a link is removed as a link and a folder is
// entered only when it is a real one, so nothing outside is ever reached.
void delete_folder_content(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> entries; // listed first: deleting while listing may skip entries
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) {
        throw std::runtime_error(report_system_error(path_to_utf8(folder), ec));
    }
    for (const fs::path& entry : entries) {
        const bool real_folder = !is_link(entry) && fs::symlink_status(entry, ec).type() == fs::file_type::directory;
        if (real_folder) {
            delete_folder_content(entry);
        }
        fs::remove(entry, ec);
        if (ec) {
            throw std::runtime_error(report_system_error(path_to_utf8(entry), ec));
        }
    }
}

} // namespace

void delete_cached_audio(const fs::path& cache_dir) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(cache_dir, ec).type();
    if (type == fs::file_type::not_found) {
        return; // nothing to delete
    }
    const std::string shown = path_to_utf8(cache_dir);
    // A pupil can replace the folder by a link to any folder the session can write: what it leads
    // to is not the cache, and is left alone.
    if (is_link(cache_dir) || !is_inside_root(cache_dir.parent_path(), cache_dir)) {
        throw std::runtime_error("le dossier « " + shown +
                                 " » est un lien vers un autre dossier ; rien n'a été supprimé. Supprimez ce lien, "
                                 "le programme refera le dossier.");
    }
    if (type != fs::file_type::directory) {
        throw std::runtime_error("« " + shown + " » n'est pas un dossier ; rien n'a été supprimé.");
    }
    delete_folder_content(cache_dir);
}

} // namespace velora
