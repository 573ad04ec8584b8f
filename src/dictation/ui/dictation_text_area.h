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

Q_SIGNALS:
    // The area took or lost the keyboard focus: its frame shows the focus ring.
    void focus_changed(bool has_focus);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace velora
