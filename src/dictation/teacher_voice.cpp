/*
 * Keeps a teacher's recordings of a dictation's sentences as MP3 files in one folder, beside a
 * JSON index. A recording's file name is derived from the sentence's text, so finding it needs no
 * index, and an edited sentence stops matching its old file. The index remembers which text was
 * recorded under each sentence number, which lets voice_states tell a changed sentence from one
 * never recorded. Imports, new recordings and the pieces of one long take all end in store_mp3.
 */
#include "dictation/teacher_voice.h"

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "dictation/audio_decoding.h"
#include "dictation/mp3_encoder.h"
#include "dictation/voice_split.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace velora {

namespace fs = std::filesystem;

namespace {

// Sentence number -> the text and file it was recorded for.
struct IndexEntry {
    std::string text;
    std::string file;
};
using VoiceIndex = std::map<int, IndexEntry>;

VoiceIndex read_index(const fs::path& voice_dir) {
    VoiceIndex index;
    std::ifstream in(voice_dir / path_from_utf8(VOICE_INDEX_FILE), std::ios::binary);
    if (!in) {
        return index;
    }
    // A damaged index only loses the "à refaire" marks: the recordings are found by their names.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    // With exceptions turned off, a parse error gives a discarded value, which is not an array and
    // so ends here too.
    if (!json.is_array()) {
        return index;
    }
    for (const nlohmann::json& entry : json) {
        // A missing number counts as 0 and is skipped; when a number is repeated, the last entry
        // wins.
        if (entry.is_object() && entry.value("phrase", 0) > 0) {
            index[entry.value("phrase", 0)] = {entry.value("texte", std::string()),
                                               entry.value("fichier", std::string())};
        }
    }
    return index;
}

void write_index(const fs::path& voice_dir, const VoiceIndex& index) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto& [number, entry] : index) {
        json.push_back({{"phrase", number}, {"texte", entry.text}, {"fichier", entry.file}});
    }
    write_file_atomically(voice_dir / path_from_utf8(VOICE_INDEX_FILE), json.dump(2) + "\n");
}

std::vector<unsigned char> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Impossible de lire « " + path_to_utf8(file) + " »");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Numbers count from 1: with three sentences, 1 gives sentences[0], while 0 and 4 throw. The
// reference is valid only as long as `sentences` is.
const std::string& sentence_at(const std::vector<std::string>& sentences, int number) {
    if (number < 1 || number > static_cast<int>(sentences.size())) {
        throw std::runtime_error("La dictée n’a pas de phrase " + std::to_string(number) + " (elle en a " +
                                 std::to_string(sentences.size()) + ").");
    }
    return sentences[static_cast<std::size_t>(number - 1)];
}

} // namespace

// The name keeps the first 16 hex digits (64 bits) of the SHA-256. Identical sentences therefore
// share one file, and changing a single character gives another name.
std::string recording_file_name(const std::string& sentence) {
    Sha256 digest;
    digest.update(sentence);
    return digest.hex_upper().substr(0, 16) + ".mp3";
}

std::optional<fs::path> recording_for(const fs::path& voice_dir, const std::string& sentence) {
    // With an empty folder the path below would be looked up in the current directory.
    if (voice_dir.empty()) {
        return std::nullopt;
    }
    const fs::path file = voice_dir / recording_file_name(sentence);
    std::error_code ec;
    // symlink_status does not follow links, so a link bearing this name is not taken for a
    // recording; an error also ends in nullopt.
    if (fs::symlink_status(file, ec).type() == fs::file_type::regular) {
        return file;
    }
    return std::nullopt;
}

std::string_view voice_state_name(VoiceState state) {
    switch (state) {
    case VoiceState::recorded:
        return "enregistrée";
    case VoiceState::to_redo:
        return "à refaire";
    case VoiceState::synthesis:
        break;
    }
    return "synthèse";
}

std::vector<VoiceState> voice_states(const fs::path& voice_dir, const std::vector<std::string>& sentences) {
    const VoiceIndex index = read_index(voice_dir);
    std::vector<VoiceState> states;
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        if (recording_for(voice_dir, sentences[k])) {
            states.push_back(VoiceState::recorded);
            continue;
        }
        // No file matches the present text. If sentence 2 was recorded as "Il pleut." and now
        // reads "Il neige.", the texts differ and it is to be redone; if the text is unchanged and
        // only the file is gone, it falls back to synthesis.
        const auto entry = index.find(static_cast<int>(k) + 1);
        states.push_back(entry != index.end() && entry->second.text != sentences[k] ? VoiceState::to_redo
                                                                                    : VoiceState::synthesis);
    }
    return states;
}

namespace {

fs::path store_mp3(const fs::path& voice_dir, const std::vector<std::string>& sentences, int number,
                   const std::vector<unsigned char>& mp3) {
    const std::string& sentence = sentence_at(sentences, number);
    std::error_code ec;
    fs::create_directories(voice_dir, ec);
    if (ec) {
        throw std::runtime_error("Impossible de créer « " + path_to_utf8(voice_dir) + " »");
    }
    const std::string name = recording_file_name(sentence);
    const fs::path target = voice_dir / name;
    try {
        // Audio first, index second: if the index cannot be written, the recording is still found
        // by its name.
        write_file_atomically(target, std::string_view(reinterpret_cast<const char*>(mp3.data()), mp3.size()));
        VoiceIndex index = read_index(voice_dir);
        // Replaces the entry for this number; a file made for a former text stays in the folder.
        index[number] = {sentence, name};
        write_index(voice_dir, index);
    } catch (const AtomicFileError& e) {
        throw std::runtime_error(e.what());
    }
    return target;
}

} // namespace

fs::path import_recording(const fs::path& voice_dir, const std::vector<std::string>& sentences, int number,
                          const fs::path& audio_file) {
    sentence_at(sentences, number); // a wrong number is told before any decoding
    const std::vector<unsigned char> bytes = read_bytes(audio_file);
    // MP3 bytes are stored as they are, without a second lossy encoding; WAV and OGG are decoded
    // and then encoded.
    if (looks_like_mp3(bytes)) {
        return store_mp3(voice_dir, sentences, number, bytes);
    }
    if (!looks_like_wav(bytes) && !looks_like_ogg(bytes)) {
        throw std::runtime_error("« " + path_to_utf8(audio_file.filename()) +
                                 " » n’est ni un fichier WAV, ni un fichier MP3, ni un fichier OGG.");
    }
    return store_recording(voice_dir, sentences, number, decode_audio_file(audio_file));
}

fs::path store_recording(const fs::path& voice_dir, const std::vector<std::string>& sentences, int number,
                         const PcmAudio& pcm) {
    if (pcm.samples.empty()) {
        throw std::runtime_error("L’enregistrement est vide : rien n’a été entendu.");
    }
    return store_mp3(voice_dir, sentences, number, encode_mp3(pcm));
}

void store_pieces(const fs::path& voice_dir, const std::vector<std::string>& sentences, const PcmAudio& mono,
                  const std::vector<double>& cuts) {
    // This also keeps sentences.size() - 1 in the next message from wrapping round.
    if (sentences.empty()) {
        throw std::runtime_error("La dictée n’a aucune phrase à enregistrer.");
    }
    if (cuts.size() + 1 != sentences.size()) {
        throw std::runtime_error("Il faut " + std::to_string(sentences.size() - 1) + " coupures pour " +
                                 std::to_string(sentences.size()) + " phrases, il y en a " +
                                 std::to_string(cuts.size()) + ".");
    }
    const std::vector<SoundSpan> spans = sound_between(mono, cuts);
    const double duration = static_cast<double>(mono.samples.size()) / mono.sample_rate;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        // Each piece is bounded by its neighbouring cuts: cuts at 2 and 5 in a 9-second take give
        // 0 to 2, 2 to 5 and 5 to 9. Pieces are stored one by one, so a failure leaves the earlier
        // ones in place.
        const double low = k == 0 ? 0.0 : cuts[k - 1];
        const double high = k == cuts.size() ? duration : cuts[k];
        store_recording(voice_dir, sentences, static_cast<int>(k) + 1,
                        excerpt(mono, spans[k], PIECE_MARGIN_SECONDS, low, high));
    }
}

bool delete_recording(const fs::path& voice_dir, const std::vector<std::string>& sentences, int number) {
    const std::string& sentence = sentence_at(sentences, number);
    std::error_code ec;
    bool removed = fs::remove(voice_dir / recording_file_name(sentence), ec);
    VoiceIndex index = read_index(voice_dir);
    const auto entry = index.find(number);
    if (entry != index.end()) {
        // A recording "à refaire" was made for the sentence's former text: its file goes too,
        // unless another sentence still has that text.
        const fs::path former = path_from_utf8(entry->second.file);
        const bool still_used = std::find(sentences.begin(), sentences.end(), entry->second.text) != sentences.end();
        // The index's file name is followed only if it is a bare name and equals the one derived
        // from the recorded text, so a damaged entry such as "../x.mp3" deletes nothing.
        if (!still_used && former.has_filename() && former == former.filename() &&
            former == path_from_utf8(recording_file_name(entry->second.text))) {
            // The removal stands on the left of || so that it runs even when the current file was
            // already removed.
            removed = fs::remove(voice_dir / former, ec) || removed;
        }
        index.erase(entry);
        write_index(voice_dir, index);
    }
    return removed;
}

} // namespace velora
