#pragma once

#include "correction/comparison.h"

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// How a piece of a correction is shown: as typed, a mistake, a missing word, an extra one, or the
// pupil's own white space between words (the correction report's pieces keep it apart).
enum class CorrectionTag { equal, mistake, missing, extra, space };

// "equal", "mistake", "missing", "extra" or "space".
std::string_view correction_tag_name(CorrectionTag tag);

// One piece of the correction view and the tag it is shown with.
struct CorrectionPiece {
    std::string text;
    CorrectionTag tag = CorrectionTag::equal;
    bool operator==(const CorrectionPiece&) const = default;
};

// The first words of every correction view; a text area that begins with them shows a correction.
inline constexpr std::string_view CORRECTION_PREFIX = "✅ CORRECTION";

// The correction view, piece by piece: heading, the alignment re-joined with single spaces, the
// summary and the colour legend.
std::vector<CorrectionPiece> correction_view_pieces(const ComparisonResult& results);

} // namespace velora
