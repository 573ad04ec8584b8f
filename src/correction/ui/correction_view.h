#pragma once

#include "correction/correction_view.h"

#include <QTextCharFormat>
#include <QTextEdit>

namespace velora {

// Where a piece's tag name is kept in its character format, so the view can be read back by tag.
inline constexpr int CORRECTION_TAG_PROPERTY = QTextFormat::UserProperty + 1;

// The character format of a tag: mistake white on "#C0392B", missing black on "#F39C12", extra
// black on "#2ECC71", equal and space in the theme's text colour on no background.
QTextCharFormat correction_format(CorrectionTag tag);

// The pupil's text area: plain typing while the pupil writes; once the correction is asked for,
// the correction view, piece by piece in the colour of its tag, read-only.
class CorrectionView final : public QTextEdit {
    Q_OBJECT

public:
    explicit CorrectionView(QWidget* parent);

    // The typing, trimmed (white space alone reads as empty).
    QString typed_text() const;
    // True while the area shows a correction: its text begins with the correction's first words.
    bool shows_correction() const;
    // Empties the area and makes it editable again.
    void clear_for_typing();
    // Replaces the content with the correction view of `results`, read-only.
    void show_correction(const ComparisonResult& results);
};

} // namespace velora
