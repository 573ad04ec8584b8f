#pragma once

#include <QObject>

#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velora {

class DictationTextArea;

// The student tab without a mouse: where the focus goes (after a pick, Entrée in the first name),
// Ctrl+Entrée for the correction button, the Alt letters of the buttons, and the focus ring of the
// text area's frame (the text area draws no border of its own).
class StudentKeyboard final : public QObject {
    Q_OBJECT

public:
    // The tab's controls it works on; `tab` is the scope of its shortcuts.
    struct Controls {
        QWidget* tab = nullptr;
        QComboBox* class_combo = nullptr;
        QComboBox* dict_combo = nullptr;
        QLineEdit* name_entry = nullptr;
        DictationTextArea* text_area = nullptr;
        QFrame* text_frame = nullptr;
        QPushButton* listen_btn = nullptr;
        QPushButton* start_btn = nullptr;
        QPushButton* stop_btn = nullptr;
        QPushButton* correct_button = nullptr;
    };

    // `shows_correction` tells whether the correction is on view in place of the text area.
    StudentKeyboard(const Controls& controls, std::function<bool()> shows_correction, QObject* parent);

    // The keyboard focus where the pupil goes on: the first name while it is empty or the
    // correction is on view, else the text area; nothing while the tab is not on view.
    void focus_for_typing();

private:
    Controls controls_;
    std::function<bool()> shows_correction_;
};

} // namespace velora
