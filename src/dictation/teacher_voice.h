#pragma once

#include "dictation/mp3_encoder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// The teacher's own recordings of a dictation's sentences, kept with the dictation in
// DICTEES_DIR/class/title.voix/ so that copying the class folder carries them: one MP3 per
// sentence, named after a digest of the sentence's text (an edited sentence no longer finds its
// recording), and index.json, readable by a person, saying which sentence each file was made for.

inline constexpr std::string_view VOICE_INDEX_FILE = "index.json";

// The recording's file name for a sentence text: 16 hexadecimal digits of its SHA-256, ".mp3".
std::string recording_file_name(const std::string& sentence);

// The recording of this sentence in the folder, when there is one.
std::optional<std::filesystem::path> recording_for(const std::filesystem::path& voice_dir, const std::string& sentence);

// What the reading will do for each sentence.
enum class VoiceState { recorded, to_redo, synthesis };

// "enregistrée", "à refaire" or "synthèse".
std::string_view voice_state_name(VoiceState state);

// For each sentence: recorded when its recording is there; to_redo when the index holds a
// recording for that sentence number made for another text; synthesis otherwise.
std::vector<VoiceState> voice_states(const std::filesystem::path& voice_dir, const std::vector<std::string>& sentences);

// Stores `audio_file` (MP3 as it is; WAV or OGG re-encoded to MP3) as the recording of sentence
// `number` (from 1) of `sentences`, and writes the index. Throws std::runtime_error with a French
// message.
std::filesystem::path import_recording(const std::filesystem::path& voice_dir,
                                       const std::vector<std::string>& sentences, int number,
                                       const std::filesystem::path& audio_file);

// Stores `pcm` (from the microphone, or a piece of a whole recording), encoded to MP3, as the
// recording of sentence `number`. Throws std::runtime_error with a French message.
std::filesystem::path store_recording(const std::filesystem::path& voice_dir, const std::vector<std::string>& sentences,
                                      int number, const PcmAudio& pcm);

// A breath of silence kept around each piece of a whole recording, within its cuts.
inline constexpr double PIECE_MARGIN_SECONDS = 0.15;

// Stores the pieces of `mono` (one recording of the whole text) between `cuts`, one per
// sentence: there must be one cut fewer than sentences. Throws std::runtime_error (French).
void store_pieces(const std::filesystem::path& voice_dir, const std::vector<std::string>& sentences,
                  const PcmAudio& mono, const std::vector<double>& cuts);

// Removes the recording of sentence `number`; false when it had none.
bool delete_recording(const std::filesystem::path& voice_dir, const std::vector<std::string>& sentences, int number);

} // namespace velora
