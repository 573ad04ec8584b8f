#pragma once

#include "correction/comparison.h"

#include <QString>
#include <QTextCharFormat>

#include <string>
#include <vector>

namespace velora {

// One piece of the correction view and the tag it is shown with: "equal", "mistake", "missing"
// or "extra".
struct CorrectionPiece {
    std::string text;
    std::string tag;
    bool operator==(const CorrectionPiece&) const = default;
};

// The correction view, piece by piece: heading, the alignment re-joined with single spaces, the
// summary and the colour legend.
std::vector<CorrectionPiece> correction_view_pieces(const ComparisonResult& results);

// Where a piece's tag is kept in its character format, so the view can be read back by tag.
inline constexpr int CORRECTION_TAG_PROPERTY = QTextFormat::UserProperty + 1;

// The character format of a tag: mistake white on "#C0392B", missing black on "#F39C12", extra
// black on "#2ECC71", equal in the theme's text colour on no background.
QTextCharFormat correction_format(const QString& tag);

} // namespace velora
