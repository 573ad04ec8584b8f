#pragma once

#include "dictation/mp3_encoder.h"

#include <filesystem>
#include <vector>

namespace velora {

// The rate of the teacher's recordings and of what is decoded for them: the speech engine's.
inline constexpr int VOICE_SAMPLE_RATE = 22050;

// "OggS" at the start.
bool looks_like_ogg(const std::vector<unsigned char>& bytes);

// The channels of `pcm` averaged into one.
PcmAudio mixed_to_mono(const PcmAudio& pcm);

// An audio file as mono 16-bit PCM: a 16-bit WAV file at its own rate; anything else SDL2_mixer
// reads (MP3, OGG Vorbis, other WAV formats) at VOICE_SAMPLE_RATE, decoded through the opened
// audio output. Throws std::runtime_error with a French message.
PcmAudio decode_audio_file(const std::filesystem::path& file);

} // namespace velora
