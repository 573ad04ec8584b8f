#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velora {

// PCM audio, signed 16-bit, interleaved when stereo.
struct PcmAudio {
    int sample_rate = 22050;
    int channels = 1;
    std::vector<std::int16_t> samples;
};

// Encodes PCM to MP3 with LAME (48 kbit/s mono, 64 stereo, no Xing/Info tag). Throws
// std::runtime_error with a French message.
std::vector<unsigned char> encode_mp3(const PcmAudio& pcm);

// Writes bytes to a file whole; throws std::runtime_error with a French message.
void write_binary_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// A RIFF/WAVE body with 16-bit PCM data as PcmAudio; throws std::runtime_error (French) when
// the body is a WAV file in another format or a broken one.
PcmAudio decode_wav(const std::vector<unsigned char>& bytes);

bool looks_like_wav(const std::vector<unsigned char>& bytes);
// ID3 tag or an MPEG audio frame header at the start.
bool looks_like_mp3(const std::vector<unsigned char>& bytes);

} // namespace velora
