/*
 * Cuts one recording into a wanted number of pieces at its longest pauses, and prepares excerpts
 * and a waveform outline from it. The samples are first reduced to short frames marked as sound or
 * not; runs of silent frames become pauses, and the middles of the longest ones become cuts.
 * sound_between then trims each piece to the sound inside it, and also guides the extra cuts when
 * there are too few pauses. The sample arithmetic expects a single channel and a sample rate above
 * zero.
 */
#include "dictation/voice_split.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velora {

namespace {

// Short enough for the cut to land within a few hundredths of a second of the words.
constexpr double FRAME_SECONDS = 0.02;
constexpr double FLOOR_DB = -90.0;
// Less between the quiet and the loud parts than this, and nothing sounds like a pause.
constexpr double MIN_CONTRAST_DB = 12.0;

struct Frames {
    std::size_t length = 0; // samples a frame
    std::vector<bool> sound;
};

double seconds_of(const PcmAudio& mono, std::size_t sample) {
    return static_cast<double>(sample) / mono.sample_rate;
}

std::size_t sample_at(const PcmAudio& mono, double seconds) {
    const double at = std::max(0.0, seconds) * mono.sample_rate;
    return std::min(mono.samples.size(), static_cast<std::size_t>(std::llround(at)));
}

// Which frames hold sound: over a threshold set between the recording's own quiet and loud
// levels, so a teacher's microphone noise and a generated silence both read as pauses.
Frames frames_of(const PcmAudio& mono) {
    Frames frames;
    // At 44100 samples a second a frame is 882 samples. The minimum of 1 keeps the loop below
    // moving forward at very low rates.
    frames.length = std::max<std::size_t>(1, static_cast<std::size_t>(FRAME_SECONDS * mono.sample_rate));
    std::vector<double> levels;
    for (std::size_t begin = 0; begin < mono.samples.size(); begin += frames.length) {
        const std::size_t end = std::min(mono.samples.size(), begin + frames.length);
        double energy = 0.0;
        for (std::size_t k = begin; k < end; ++k) {
            energy += static_cast<double>(mono.samples[k]) * mono.samples[k];
        }
        const double rms = std::sqrt(energy / static_cast<double>(end - begin)) / 32768.0;
        // The tiny addend keeps the logarithm finite for pure digital silence, which comes out
        // near -240 dB and is raised to the floor.
        levels.push_back(std::max(FLOOR_DB, 20.0 * std::log10(rms + 1e-12)));
    }
    if (levels.empty()) {
        return frames;
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // The levels a tenth of the way up and at 95 percent stand for quiet and loud, so a single
    // click or dropout does not set the scale.
    const double quiet = sorted[sorted.size() / 10];
    const double loud = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    if (loud - quiet < MIN_CONTRAST_DB) {
        // With all frames marked as sound no pause is found, and split_at_pauses falls back to
        // halving.
        frames.sound.assign(levels.size(), true);
        return frames;
    }
    // With quiet at -60 dB and loud at -20 dB the threshold is -46 dB, nearer the quiet side so
    // that soft syllables still count as sound.
    const double threshold = quiet + 0.35 * (loud - quiet);
    for (const double level : levels) {
        frames.sound.push_back(level > threshold);
    }
    return frames;
}

struct Pause {
    std::size_t first = 0; // frames [first, end)
    std::size_t end = 0;
};

// Looks only between the first and the last frame with sound, so the silence before and after the
// speech never counts as a pause.
std::vector<Pause> inner_pauses(const Frames& frames) {
    std::vector<Pause> pauses;
    const auto first_sound = std::find(frames.sound.begin(), frames.sound.end(), true);
    if (first_sound == frames.sound.end()) {
        return pauses;
    }
    const auto last_sound = std::find(frames.sound.rbegin(), frames.sound.rend(), true);
    const auto first = static_cast<std::size_t>(first_sound - frames.sound.begin());
    // Turns the distance from the end into an index: with 10 frames and the last sound 2 steps
    // from the end, 10 - 1 - 2 gives 7.
    const std::size_t last = frames.sound.size() - 1 - static_cast<std::size_t>(last_sound - frames.sound.rbegin());
    for (std::size_t k = first; k <= last; ++k) {
        if (frames.sound[k]) {
            continue;
        }
        Pause pause{k, k};
        while (pause.end <= last && !frames.sound[pause.end]) {
            ++pause.end;
        }
        pauses.push_back(pause);
        // pause.end is already known to hold sound, so the loop's own increment may step over it.
        k = pause.end;
    }
    return pauses;
}

} // namespace

// Expects the cuts in ascending order, in seconds; n cuts give n + 1 spans, in the same order.
std::vector<SoundSpan> sound_between(const PcmAudio& mono, const std::vector<double>& cuts) {
    const Frames frames = frames_of(mono);
    const double duration = seconds_of(mono, mono.samples.size());
    std::vector<SoundSpan> spans;
    for (std::size_t piece = 0; piece <= cuts.size(); ++piece) {
        const double low = piece == 0 ? 0.0 : cuts[piece - 1];
        const double high = piece == cuts.size() ? duration : cuts[piece];
        // Starts inside out, so the first frame with sound sets both ends. A piece without sound
        // stays inverted and gets its whole range below.
        SoundSpan span{high, low};
        for (std::size_t f = 0; f < frames.sound.size(); ++f) {
            const double start = seconds_of(mono, f * frames.length);
            const double end = std::min(duration, seconds_of(mono, (f + 1) * frames.length));
            if (frames.sound[f] && end > low && start < high) {
                span.start = std::min(span.start, std::max(low, start));
                span.end = std::max(span.end, std::min(high, end));
            }
        }
        spans.push_back(span.start < span.end ? span : SoundSpan{low, high});
    }
    return spans;
}

VoiceSplit split_at_pauses(const PcmAudio& mono, std::size_t pieces) {
    VoiceSplit split;
    split.duration = seconds_of(mono, mono.samples.size());
    if (pieces == 0) {
        return split;
    }
    const Frames frames = frames_of(mono);
    std::vector<Pause> pauses = inner_pauses(frames);
    const auto min_frames = static_cast<std::size_t>(std::ceil(MIN_SPLIT_PAUSE_SECONDS / FRAME_SECONDS));
    std::erase_if(pauses, [&](const Pause& p) { return p.end - p.first < min_frames; });
    // The longest pauses end the sentences; the shorter ones are commas and breaths.
    std::stable_sort(pauses.begin(), pauses.end(),
                     [](const Pause& a, const Pause& b) { return a.end - a.first > b.end - b.first; });
    // One cut fewer than the pieces wanted. The stable sort lets the earlier of two equal pauses
    // win.
    pauses.resize(std::min(pauses.size(), pieces - 1));
    for (const Pause& pause : pauses) {
        // The middle of the pause: frames 100 to 150 of 882 samples give sample 110250, or 2.5 s
        // at 44100 a second.
        split.cuts.push_back(seconds_of(mono, (pause.first + pause.end) * frames.length / 2));
    }
    std::sort(split.cuts.begin(), split.cuts.end());
    // Counted before the halving below, so the caller can tell real pauses from cuts made by
    // arithmetic.
    split.pauses_found = split.cuts.size();
    // Too few pauses: halve the longest piece until there are enough.
    while (split.cuts.size() + 1 < pieces) {
        // Measured afresh on each pass, since the last cut changed the pieces. Length means the
        // trimmed sound, not the distance between cuts, and each pass adds exactly one cut, so the
        // loop ends.
        const std::vector<SoundSpan> spans = sound_between(mono, split.cuts);
        const auto longest = std::max_element(spans.begin(), spans.end(), [](const SoundSpan& a, const SoundSpan& b) {
            return a.end - a.start < b.end - b.start;
        });
        split.cuts.push_back((longest->start + longest->end) / 2.0);
        std::sort(split.cuts.begin(), split.cuts.end());
    }
    split.pieces = sound_between(mono, split.cuts);
    return split;
}

PcmAudio excerpt(const PcmAudio& mono, SoundSpan span, double margin, double low, double high) {
    PcmAudio piece;
    piece.sample_rate = mono.sample_rate;
    piece.channels = 1;
    // The margin may not reach past low or high, which keeps a neighbouring piece's sound out; an
    // empty or reversed range gives an excerpt without samples.
    const std::size_t begin = sample_at(mono, std::max(low, span.start - margin));
    const std::size_t end = sample_at(mono, std::min(high, span.end + margin));
    if (begin < end) {
        piece.samples.assign(mono.samples.begin() + static_cast<std::ptrdiff_t>(begin),
                             mono.samples.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return piece;
}

std::vector<float> peak_envelope(const PcmAudio& mono, std::size_t columns) {
    std::vector<float> peaks(columns, 0.0f);
    if (columns == 0 || mono.samples.empty()) {
        return peaks;
    }
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t begin = mono.samples.size() * c / columns;
        // With 10 samples in 4 columns the columns start at 0, 2, 5 and 7. When there are more
        // columns than samples, the minimum of one sample makes neighbours repeat a value instead
        // of leaving holes.
        const std::size_t end = std::max(begin + 1, mono.samples.size() * (c + 1) / columns);
        int peak = 0;
        for (std::size_t k = begin; k < end && k < mono.samples.size(); ++k) {
            peak = std::max(peak, std::abs(static_cast<int>(mono.samples[k])));
        }
        peaks[c] = static_cast<float>(peak) / 32768.0f;
    }
    return peaks;
}

} // namespace velora
