#pragma once

// Generated recordings for the teacher's voice: tones where a teacher would speak, silence (or a
// soft hiss) where they pause, as PCM, a 16-bit WAV file or raw samples for SDL's disk driver.
#include "dictation/mp3_encoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace velora::test {

struct ToneSpan {
    double start = 0.0; // seconds
    double end = 0.0;
};

// `duration` seconds at `rate`, a 440 Hz tone over each span, and `hiss` (peak amplitude) of
// pseudo-random noise everywhere, as a microphone's floor.
inline PcmAudio tones(double duration, const std::vector<ToneSpan>& spans, int hiss = 0, int rate = 22050) {
    PcmAudio pcm;
    pcm.sample_rate = rate;
    pcm.channels = 1;
    pcm.samples.resize(static_cast<std::size_t>(duration * rate));
    std::uint32_t seed = 12345;
    for (std::size_t k = 0; k < pcm.samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate;
        double value = 0.0;
        for (const ToneSpan& span : spans) {
            if (t >= span.start && t < span.end) {
                value = 12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * t);
            }
        }
        if (hiss > 0) {
            seed = seed * 1664525u + 1013904223u;
            value += static_cast<double>(static_cast<int>(seed >> 16) % (2 * hiss + 1) - hiss);
        }
        pcm.samples[k] = static_cast<std::int16_t>(value);
    }
    return pcm;
}

// The samples as little-endian bytes: SDL's disk driver reads these as the microphone.
inline std::string raw_bytes(const PcmAudio& pcm) {
    std::string bytes;
    for (const std::int16_t s : pcm.samples) {
        bytes.push_back(static_cast<char>(s & 0xFF));
        bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    return bytes;
}

inline std::string wav_bytes(const PcmAudio& pcm) {
    const std::string data = raw_bytes(pcm);
    const auto u32 = [](std::uint32_t x) {
        return std::string{static_cast<char>(x & 0xFF), static_cast<char>((x >> 8) & 0xFF),
                           static_cast<char>((x >> 16) & 0xFF), static_cast<char>((x >> 24) & 0xFF)};
    };
    const auto u16 = [](std::uint16_t x) {
        return std::string{static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)};
    };
    const auto rate = static_cast<std::uint32_t>(pcm.sample_rate);
    const auto channels = static_cast<std::uint16_t>(pcm.channels);
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) +
           u32(rate) + u32(rate * 2 * channels) + u16(static_cast<std::uint16_t>(2 * channels)) + u16(16) + "data" +
           u32(static_cast<std::uint32_t>(data.size())) + data;
}

// Samples louder than a whisper.
inline std::size_t loud_count(const PcmAudio& pcm, int above = 3000) {
    std::size_t loud = 0;
    for (const std::int16_t s : pcm.samples) {
        loud += std::abs(static_cast<int>(s)) > above ? 1 : 0;
    }
    return loud;
}

} // namespace velora::test
