/*
 * Turns an audio file into mono 16-bit PCM by one of two routes. Bytes recognised as WAV go to
 * decode_wav, and what it accepts is averaged down to one channel. Everything else is loaded by
 * SDL2_mixer through the opened audio output, then passed through an SDL audio stream that makes
 * it mono at VOICE_SAMPLE_RATE.
 */
#include "dictation/audio_decoding.h"

#include "base/paths.h"
#include "dictation/playback.h"
#include "dictation/sdl_library.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace velora {

namespace fs = std::filesystem;

namespace {

struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const { sdl().FreeChunk(chunk); }
};
struct StreamFree {
    void operator()(SDL_AudioStream* stream) const { sdl().FreeAudioStream(stream); }
};

std::vector<unsigned char> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Impossible de lire « " + path_to_utf8(file) + " »");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts `bytes` of the mixer's format to mono S16 at VOICE_SAMPLE_RATE.
PcmAudio converted(const Uint8* bytes, Uint32 length, int frequency, Uint16 format, int channels) {
    std::unique_ptr<SDL_AudioStream, StreamFree> stream(
        sdl().NewAudioStream(format, static_cast<Uint8>(channels), frequency, AUDIO_S16SYS, 1, VOICE_SAMPLE_RATE));
    // Put and Flush return 0 on success. The flush says that no more input will come: without it,
    // the samples the resampler still holds back would be missing from the end.
    if (!stream || sdl().AudioStreamPut(stream.get(), bytes, static_cast<int>(length)) != 0 ||
        sdl().AudioStreamFlush(stream.get()) != 0) {
        throw std::runtime_error("Conversion audio impossible : " + sdl_error());
    }
    PcmAudio pcm;
    pcm.sample_rate = VOICE_SAMPLE_RATE;
    pcm.channels = 1;
    // The stream counts in bytes and a sample takes two: 4410 bytes available make room for 2205
    // samples.
    pcm.samples.resize(static_cast<std::size_t>(sdl().AudioStreamAvailable(stream.get())) / sizeof(std::int16_t));
    const int got = sdl().AudioStreamGet(stream.get(), pcm.samples.data(),
                                         static_cast<int>(pcm.samples.size() * sizeof(std::int16_t)));
    pcm.samples.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(std::int16_t) : 0);
    return pcm;
}

} // namespace

bool looks_like_ogg(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

PcmAudio mixed_to_mono(const PcmAudio& pcm) {
    if (pcm.channels <= 1) {
        return pcm;
    }
    PcmAudio mono;
    mono.sample_rate = pcm.sample_rate;
    const auto channels = static_cast<std::size_t>(pcm.channels);
    mono.samples.reserve(pcm.samples.size() / channels);
    // Steps over whole frames, so an incomplete last one is dropped. The sum is an int because 16
    // bits could overflow: 30000 and 20001 add up to 50001, and the average is cut to 25000.
    for (std::size_t k = 0; k + channels <= pcm.samples.size(); k += channels) {
        int sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += pcm.samples[k + c];
        }
        mono.samples.push_back(static_cast<std::int16_t>(sum / pcm.channels));
    }
    return mono;
}

PcmAudio decode_audio_file(const fs::path& file) {
    const std::vector<unsigned char> bytes = read_bytes(file);
    if (looks_like_wav(bytes)) {
        try {
            return mixed_to_mono(decode_wav(bytes));
        } catch (const std::runtime_error&) {
            // Another WAV format (8-bit, float, ADPCM): SDL2_mixer converts it.
        }
    }
    // The output must be open before the load, since SDL2_mixer converts a chunk to the output's
    // format while loading it.
    ensure_audio_output();
    clean_sdl_thread_data_at_exit();
    SDL_RWops* source = sdl().RWFromFile(path_to_utf8(file).c_str(), "rb");
    // The 1 makes the mixer close `source` itself, even when the load fails.
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk(source != nullptr ? sdl().LoadWAV_RW(source, 1) : nullptr);
    if (!chunk) {
        throw std::runtime_error("« " + path_to_utf8(file.filename()) +
                                 " » n’est pas un fichier audio lisible (WAV, MP3 ou OGG) : " + sdl_error());
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The chunk's bytes are in the output's format, not the file's, so the conversion starts from
    // what QuerySpec reports; 0 means that no output is open.
    if (sdl().QuerySpec(&frequency, &format, &channels) == 0) {
        throw std::runtime_error("Sortie audio indisponible : " + sdl_error());
    }
    return converted(chunk->abuf, chunk->alen, frequency, format, channels);
}

} // namespace velora
