#pragma once

#include <QTextEdit>

namespace velora {

// The pupil's text area: plain text, typed while the dictation is read.
class DictationTextArea final : public QTextEdit {
    Q_OBJECT

public:
    explicit DictationTextArea(QWidget* parent);

    // The typing, trimmed (white space alone reads as empty).
    QString typed_text() const;

    // The pupil's reading font and its line height (percent), kept whatever text comes in.
    void set_reading_font(const QFont& font, int line_height_percent);

Q_SIGNALS:
    // The area took or lost the keyboard focus: its frame shows the focus ring.
    void focus_changed(bool has_focus);
    // Ctrl+Z with nothing left to undo (an emptied text area may have an erased draft to bring back).
    void nothing_to_undo();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int line_height_ = 100;
};

} // namespace velora
