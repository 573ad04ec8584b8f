#include "correction/word_sounds.h"

#include "base/paths.h"
#include "dictation/espeak_engine.h"
#include "text/utf8.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace velora {

namespace fs = std::filesystem;

namespace {

// Past this size the file is no longer appended to: a class's dictations are a few thousand words.
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{4} * 1024 * 1024;

using Sounds = std::unordered_map<std::string, std::string>;

// "word<TAB>transcription" lines; a line cut short by a process that died while appending, or
// not UTF-8, is passed over.
void read_sounds_file(const fs::path& file, Sounds& sounds) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string::npos || tab + 1 == line.size() ||
            line.find('\t', tab + 1) != std::string::npos || find_invalid_utf8(line) != std::string::npos) {
            continue;
        }
        sounds.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
}

// One write in append mode, so that processes appending at once never mix their lines.
void append_sounds(const fs::path& file, const std::string& lines) {
    std::error_code ec;
    if (fs::file_size(file, ec) > MAX_FILE_BYTES && !ec) {
        return;
    }
    fs::create_directories(file.parent_path(), ec);
    if (std::FILE* out = std::fopen(file.string().c_str(), "ab")) {
        std::setvbuf(out, nullptr, _IOFBF, lines.size() + 1);
        std::fwrite(lines.data(), 1, lines.size(), out);
        std::fclose(out);
    }
}

class SoundCache {
public:
    std::vector<std::string> pronounce(const std::vector<std::string>& words, const std::string& lang_code,
                                       const fs::path& cache_dir) {
        const std::string voice = EspeakSpeechService::voice_for(lang_code);
        const fs::path file = cache_dir.empty() ? fs::path() : word_sounds_path(cache_dir, lang_code);
        std::vector<std::string> out(words.size());
        std::vector<std::string> missing;
        std::vector<std::size_t> missing_at;
        {
            std::lock_guard lock(lock_);
            Sounds& known = sounds_of(voice, file);
            for (std::size_t k = 0; k < words.size(); ++k) {
                if (const auto it = known.find(words[k]); it != known.end()) {
                    out[k] = it->second;
                } else if (!words[k].empty()) {
                    missing.push_back(words[k]);
                    missing_at.push_back(k);
                }
            }
        }
        if (missing.empty()) {
            return out;
        }
        std::vector<std::string> sounds = EspeakSpeechService::phonemes(missing, lang_code);
        sounds.resize(missing.size());
        std::string lines;
        std::lock_guard lock(lock_);
        Sounds& known = sounds_of(voice, file);
        for (std::size_t k = 0; k < missing.size(); ++k) {
            out[missing_at[k]] = sounds[k];
            // An empty transcription is espeak-ng failing to run: asked again next time. A word or
            // a transcription with a line break or a tab would not read back.
            const bool keeps = !sounds[k].empty() && missing[k].find_first_of("\t\r\n") == std::string::npos &&
                               sounds[k].find_first_of("\t\r\n") == std::string::npos;
            if (keeps && known.emplace(missing[k], sounds[k]).second) {
                lines += missing[k] + '\t' + sounds[k] + '\n';
            }
        }
        if (!file.empty() && !lines.empty()) {
            append_sounds(file, lines);
        }
        return out;
    }

private:
    // The transcriptions of a voice, with those of its file read the first time it is named.
    Sounds& sounds_of(const std::string& voice, const fs::path& file) {
        Sounds& sounds = sounds_[voice];
        if (!file.empty() && read_files_.emplace(file, true).second) {
            read_sounds_file(file, sounds);
        }
        return sounds;
    }

    std::mutex lock_;
    std::unordered_map<std::string, Sounds> sounds_;
    std::map<fs::path, bool> read_files_;
};

SoundCache& sound_cache() {
    static SoundCache cache;
    return cache;
}

} // namespace

std::vector<std::string> word_sounds(const std::vector<std::string>& words, const std::string& lang_code,
                                     const fs::path& cache_dir) {
    return sound_cache().pronounce(words, lang_code, cache_dir);
}

fs::path word_sounds_path(const fs::path& cache_dir, const std::string& lang_code) {
    return cache_dir / path_from_utf8(std::string("sounds-") + EspeakSpeechService::voice_for(lang_code) + ".txt");
}

} // namespace velora
