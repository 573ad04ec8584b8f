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
};

} // namespace velora
