#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace velora {

class GapTextView;

// The letters and signs that French keyboards make hard to type, one flat button each, under the
// pupil's text area. A click types the sign at the cursor (over a selection), as a key would: the
// focus and the cursor stay where they were, and Ctrl+Z takes it back. "Majuscules", or Shift held
// while clicking, gives the capitals. The palette is usable exactly while its text area is.
class AccentPalette final : public QWidget {
    Q_OBJECT

public:
    AccentPalette(QTextEdit* target, QWidget* parent);

    // While `entry` has the focus, the palette types into it instead (a first name such as Chloé).
    void also_type_into(QLineEdit* entry);
    // While `gaps` is on view in the text area's place, the palette stays usable and types into
    // its answer field that has the focus (nowhere while a row of choices has it).
    void also_type_into_gaps(GapTextView* gaps);

    // Types the sign of the button at `index` (in palette order), as a click with `shift` would.
    void type_sign(int index, bool shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow_target_state();
    void show_capitals(bool capitals);
    QString sign_for(int index, bool capital) const;

    QTextEdit* target_;
    QPointer<QLineEdit> entry_;
    // A widget pointer: its events still come while it is being destroyed, no longer a GapTextView.
    QPointer<QWidget> gaps_;
    std::vector<QPushButton*> sign_buttons_;
    QPushButton* capitals_btn_ = nullptr;
};

} // namespace velora
