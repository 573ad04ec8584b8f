/*
 * Converts between audio byte formats in memory: 16-bit PCM to MP3 through LAME, and WAV to PCM by
 * walking its chunks. The two signature tests let a caller pick the path for bytes of unknown
 * kind, and decode_wav() applies the WAV test itself. Encoding, decoding and writing report
 * failure with std::runtime_error and a French message, while the signature tests just return
 * false.
 */
#include "dictation/mp3_encoder.h"

#include "base/paths.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace velora {

namespace {

// LAME fills some shared tables while it sets up an encoder: set-ups go one at a time (the
// encoding itself works on the encoder's own state).
std::mutex lame_setup_lock;

// Closes the encoder on every way out of encode_mp3(), the throwing ones included.
struct LameDeleter {
    void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

// Reads byte by byte, so neither the machine's byte order nor alignment matters: 44 AC 00 00 gives
// 44100. The casts come before the shifts because a high byte shifted by 24 could overflow an int.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

std::vector<unsigned char> encode_mp3(const PcmAudio& pcm) {
    if (pcm.channels != 1 && pcm.channels != 2) {
        throw std::runtime_error("Encodage MP3 impossible : nombre de canaux non pris en charge");
    }
    // Declared before the encoder, so if set-up throws, the encoder is closed while the lock is
    // still held.
    std::unique_lock setup(lame_setup_lock);
    std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
    if (!gf) {
        throw std::runtime_error("Encodage MP3 impossible : LAME ne s'initialise pas");
    }
    lame_set_in_samplerate(gf.get(), pcm.sample_rate);
    lame_set_num_channels(gf.get(), pcm.channels);
    lame_set_mode(gf.get(), pcm.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf.get(), pcm.channels == 1 ? 48 : 64);
    lame_set_quality(gf.get(), 5);
    // Without this LAME would put a placeholder info frame first, to be rewritten once encoding is
    // done; here the output is used as it comes.
    lame_set_bWriteVbrTag(gf.get(), 0);
    // Must follow the setters, as it works out the encoder's state from them.
    if (lame_init_params(gf.get()) < 0) {
        throw std::runtime_error("Encodage MP3 impossible : paramètres refusés par LAME");
    }
    setup.unlock();

    // A frame is one sample per channel, so an unpaired last stereo sample is dropped.
    const int frames = static_cast<int>(pcm.samples.size() / static_cast<std::size_t>(pcm.channels));
    // LAME's worst case is 1.25 bytes per frame plus 7200, and the flush needs up to 7200 more.
    // One second at 22,050 Hz gets 41,962 bytes.
    std::vector<unsigned char> out(static_cast<std::size_t>(1.25 * frames + 7200 + 7200));
    int written = 0;
    if (frames > 0) {
        // LAME wants non-const buffers but does not write to them.
        auto* data = const_cast<short*>(pcm.samples.data());
        written =
            pcm.channels == 1
                ? lame_encode_buffer(gf.get(), data, nullptr, frames, out.data(), static_cast<int>(out.size()))
                : lame_encode_buffer_interleaved(gf.get(), data, frames, out.data(), static_cast<int>(out.size()));
        if (written < 0) {
            throw std::runtime_error("Encodage MP3 impossible (code LAME " + std::to_string(written) + ")");
        }
    }
    // LAME holds back the last samples until flushed; without this call the end of the sound would
    // be missing.
    const int flushed = lame_encode_flush(gf.get(), out.data() + written, static_cast<int>(out.size()) - written);
    if (flushed < 0) {
        throw std::runtime_error("Encodage MP3 impossible (code LAME " + std::to_string(flushed) + ")");
    }
    out.resize(static_cast<std::size_t>(written + flushed));
    return out;
}

void write_binary_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // One check after close() covers opening, writing and the final flush of the buffer, because a
    // stream stays failed after an error.
    if (!file) {
        throw std::runtime_error("Impossible d'écrire le fichier audio « " + path_to_utf8(path) + " »");
    }
}

// Bytes 4 to 7 hold the RIFF size, which is not checked.
bool looks_like_wav(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool looks_like_mp3(const std::vector<unsigned char>& bytes) {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
        return true;
    }
    // Frame sync (11 bits), a valid layer, a bit rate index other than "bad" and a valid rate.
    return bytes.size() >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0 &&
           (bytes[2] & 0xF0) != 0xF0 && (bytes[2] & 0x0C) != 0x0C;
}

PcmAudio decode_wav(const std::vector<unsigned char>& bytes) {
    if (!looks_like_wav(bytes)) {
        throw std::runtime_error("Fichier WAV invalide");
    }
    PcmAudio pcm;
    bool have_format = false;
    std::size_t pos = 12;
    // Each chunk has a 4-byte name, a 4-byte size and a body. Unknown chunks are skipped, and the
    // first "data" chunk ends the search.
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const std::uint32_t size = le32(chunk + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The declared size and the bytes really present must both cover the 16 bytes read
            // below.
            if (size < 16 || available < 16) {
                throw std::runtime_error("Fichier WAV invalide : en-tête de format tronqué");
            }
            const std::uint16_t format = le16(bytes.data() + body);
            pcm.channels = le16(bytes.data() + body + 2);
            pcm.sample_rate = static_cast<int>(le32(bytes.data() + body + 4));
            const std::uint16_t bits = le16(bytes.data() + body + 14);
            if ((format != 1 && format != 0xFFFE) || bits != 16 || (pcm.channels != 1 && pcm.channels != 2) ||
                pcm.sample_rate < 8000 || pcm.sample_rate > 48000) {
                throw std::runtime_error("Format WAV non pris en charge (PCM 16 bits mono ou stéréo attendu)");
            }
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) {
                throw std::runtime_error("Fichier WAV invalide : données avant le format");
            }
            // Servers that stream often leave the size at its maximum: take what arrived.
            const std::size_t length = std::min<std::size_t>(size, available) & ~static_cast<std::size_t>(1);
            // A declared size of 0xFFFFFFFF with 1001 bytes present gives 1000 bytes, hence 500
            // samples: the odd byte is no full sample.
            pcm.samples.resize(length / 2);
            for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
                pcm.samples[i] = static_cast<std::int16_t>(le16(bytes.data() + body + 2 * i));
            }
            return pcm;
        }
        // Chunk bodies are padded to an even length, so a size of 5 advances 6 bytes. A size
        // beyond the end stops the loop and leads to the error below.
        pos = body + size + (size & 1);
    }
    throw std::runtime_error("Fichier WAV invalide : aucune donnée audio");
}

} // namespace velora
