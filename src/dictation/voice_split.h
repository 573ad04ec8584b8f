#pragma once

#include "dictation/mp3_encoder.h"

#include <cstddef>
#include <vector>

namespace velora {

// One recording of a whole dictation, cut at its pauses into one piece per sentence. Times are
// in seconds from the start of the recording.

// Where a piece's sound begins and ends.
struct SoundSpan {
    double start = 0.0;
    double end = 0.0;
    bool operator==(const SoundSpan&) const = default;
};

struct VoiceSplit {
    double duration = 0.0;
    // pieces - 1 cut points, in order, each in the middle of the pause it cuts at.
    std::vector<double> cuts;
    // The sound between consecutive cuts.
    std::vector<SoundSpan> pieces;
    // How many of the cuts stand in a pause heard in the recording; the others halve the longest
    // pieces, for the teacher to drag where they belong.
    std::size_t pauses_found = 0;
};

// Cuts at the pieces - 1 longest pauses (at least MIN_SPLIT_PAUSE_SECONDS of a level well under the
// recording's loud parts), never at the silence before the first sound or after the last.
inline constexpr double MIN_SPLIT_PAUSE_SECONDS = 0.15;
VoiceSplit split_at_pauses(const PcmAudio& mono, std::size_t pieces);

// The sound of each piece between `cuts` (sorted; after the teacher moved them), trimmed of its
// silence; a piece with no sound is the whole piece.
std::vector<SoundSpan> sound_between(const PcmAudio& mono, const std::vector<double>& cuts);

// The samples of `span`, widened by `margin` seconds each side within [low, high]: a piece keeps
// a breath of silence around its words.
PcmAudio excerpt(const PcmAudio& mono, SoundSpan span, double margin, double low, double high);

// The recording's peak level in `columns` equal parts, from 0 to 1: a waveform to draw.
std::vector<float> peak_envelope(const PcmAudio& mono, std::size_t columns);

} // namespace velora
