#pragma once

#include "correction/correction_report.h"

#include <QRectF>
#include <QTextCharFormat>
#include <QWidget>

#include <string_view>
#include <vector>

class QLabel;
class QTextEdit;

namespace velora {

// Where a piece's tag name is kept in its character format, so the view can be read back by tag.
inline constexpr int CORRECTION_TAG_PROPERTY = QTextFormat::UserProperty + 1;

// The tag name of the right form written beside a mistake.
inline constexpr std::string_view CORRECTION_BESIDE_TAG = "correction";

// The short tag written under a wrong word, in French: "accord", "homophone", "mots collés" (or
// "mot coupé" for a word typed in two), "oubli", "ajout"...
QString category_tag(ErrorCategory category, std::string_view ref = {}, std::string_view typed = {});

// The full French name a tag stands for, as its tooltip gives it: "Mots collés ou coupés".
QString category_name(ErrorCategory category);

// The tag of one piece of the corrected text: the piece is the characters [begin, end) of the
// corrected text's document; `text` its categories' tags (one per category of its errors, " · "
// between them), `tooltip` each error's full name and expected form. The two boxes are where the
// word and its tag were last drawn, in the text's viewport (empty until it is laid out).
struct WordTag {
    int begin = 0;
    int end = 0;
    QString text;
    QString tooltip;
    QRectF word_box;
    QRectF tag_box;
};

// The character format of a piece of the pupil's text, in the theme's colours: a mistake in
// on_mistake on danger, a missing word in on_missing on missing, an added word struck through in
// extra, the rest in text on no background.
QTextCharFormat correction_format(CorrectionTag tag);

// The right form beside a mistake: bold, in the theme's done colour.
QTextCharFormat correction_beside_format();

class TaggedText;

// The correction of one copy as the pupil reads it: the score, large, with its encouraging line,
// the errors counted over the words (punctuation marks apart), and by kind with each kind's tag;
// then the pupil's text as typed, each mistake marked with its right form beside it, the words
// left out inserted and the words added struck through, every error with its tag under it (a
// glued or split group once, over the whole group); last, the whole dictation under "Le texte de
// la dictée". Read-only.
class CorrectionView final : public QWidget {
    Q_OBJECT

public:
    explicit CorrectionView(QWidget* parent);

    // Shows the correction `report` of a copy of `dictation_text` (the dictation as loaded).
    void show_report(const CorrectionReport& report, std::string_view dictation_text);
    // "1er essai 72 % → 2e essai 90 %" under the score, for a second try; "" hides it.
    void show_attempts(const QString& line);
    // Forgets the last correction.
    void clear();
    // The pupil's two texts in their reading font: the corrected text at `point_size`, the
    // dictation a little smaller; with the dyslexia font, 1.5 lines apart.
    void set_reading_font(int point_size, bool dyslexia);
    // The tags of the corrected text, in text order, laid out when the text last was.
    std::vector<WordTag> word_tags() const;

private:
    void write_student_text(const CorrectionReport& report);
    void space_lines();

    QLabel* score_label_ = nullptr;
    QLabel* encouragement_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* categories_label_ = nullptr;
    QLabel* points_label_ = nullptr;
    QLabel* attempts_label_ = nullptr;
    TaggedText* corrected_text_ = nullptr;
    QTextEdit* reference_text_ = nullptr;
    int line_height_ = 100;
};

} // namespace velora
