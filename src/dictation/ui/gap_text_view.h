#pragma once

#include "dictation/gap_text.h"

#include <QFont>
#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QVBoxLayout;

namespace velora {

// A dictation with gaps as the pupil completes it: the text is given, each word to write is a
// short entry field in its place, and each word with choices a row of buttons, one per spelling
// in shuffled order, of which the pupil picks one (Tab to reach it, the arrows to go round it,
// Space to pick). Lines of the
// dictation stay lines; words wrap to the width.
class GapTextView final : public QWidget {
    Q_OBJECT

public:
    explicit GapTextView(QWidget* parent);

    // Shows `dictation` with every gap empty (choices shuffled by a seed drawn from its text, so
    // the same dictation shows them in the same order).
    void show_dictation(const GapDictation& dictation);
    // The pupil's answers, one per gap in text order: the field's text, the spelling picked, or "".
    std::vector<std::string> answers() const;
    // Puts `answers` back, one per gap in text order (a draft): a field gets its text, a row of
    // choices the spelling named, if it is one of them. Extra answers are ignored.
    void set_answers(const std::vector<std::string>& answers);
    // The answer field with the keyboard focus, if one has it.
    QLineEdit* focused_entry() const;
    // True when at least one gap has an answer.
    bool has_answer() const;
    // The keyboard focus in the first gap.
    void focus_first_gap();
    void set_reading_font(const QFont& font);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // An answer was typed, changed or picked.
    void answers_changed();

private:
    void add_words(QLayout*& line, const std::string& text);
    QLayout* new_line();

    QWidget* page_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    QFont font_;
    // One per gap: the entry field, or the group of choice buttons (the other is null).
    struct GapInput {
        QLineEdit* entry = nullptr;
        QButtonGroup* choices = nullptr;
    };
    std::vector<GapInput> inputs_;
    std::vector<QWidget*> focus_order_;
};

} // namespace velora
