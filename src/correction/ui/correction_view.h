#pragma once

#include "correction/correction_view.h"

#include <QTextCharFormat>

namespace velora {

// Where a piece's tag name is kept in its character format, so the view can be read back by tag.
inline constexpr int CORRECTION_TAG_PROPERTY = QTextFormat::UserProperty + 1;

// The character format of a tag: mistake white on "#C0392B", missing black on "#F39C12", extra
// black on "#2ECC71", equal in the theme's text colour on no background.
QTextCharFormat correction_format(CorrectionTag tag);

} // namespace velora
