#include "dictation/ui/student_keyboard.h"

#include "dictation/ui/dictation_text_area.h"
#include "text/utf8.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace velora {

namespace {

// Underlines the first `letter` of a button's text, so Alt+letter clicks it.
void add_mnemonic(QAbstractButton* button, QChar letter) {
    QString text = button->text();
    const qsizetype at = text.indexOf(letter);
    if (at >= 0 && !text.contains(QLatin1Char('&'))) {
        text.insert(at, QLatin1Char('&'));
        button->setText(text);
    }
}

// Tells a pick made by browsing a closed menu with the arrow keys or the wheel (each step is a
// pick) from one made in the open list or confirmed with Entrée: only the latter moves the focus on.
class MenuBrowsing final : public QObject {
public:
    MenuBrowsing(QComboBox* menu, std::function<void()> confirmed) : QObject(menu), confirmed_(std::move(confirmed)) {
        menu->installEventFilter(this);
    }

    // True during the handling of a browsing step.
    bool browsing() const { return browsing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            mark_browsing();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (!key->modifiers().testFlag(Qt::AltModifier)) { // Alt+Down opens the list
                    mark_browsing();
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                confirmed_();
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void mark_browsing() {
        browsing_ = true;
        // The menu handles the step right after this filter; the flag lasts that long.
        QTimer::singleShot(0, this, [this] { browsing_ = false; });
    }

    std::function<void()> confirmed_;
    bool browsing_ = false;
};

} // namespace

StudentKeyboard::StudentKeyboard(const Controls& controls, std::function<bool()> shows_correction, QObject* parent)
    : QObject(parent), controls_(controls), shows_correction_(std::move(shows_correction)) {
    QFrame* text_frame = controls_.text_frame;
    // The theme draws the frame and its ring from this property: a style sheet of its own would
    // re-style every widget in it, at start and at each change of focus.
    connect(controls_.text_area, &DictationTextArea::focus_changed, this, [text_frame](bool focused) {
        text_frame->setProperty("focused", focused);
        text_frame->style()->unpolish(text_frame);
        text_frame->style()->polish(text_frame);
        text_frame->update();
    });

    // After a pick the pupil goes on typing; these run after the menus' own handlers.
    for (QComboBox* menu : {controls_.class_combo, controls_.dict_combo}) {
        auto* browsing = new MenuBrowsing(menu, [this] { focus_for_typing(); });
        connect(menu, &QComboBox::activated, this, [this, browsing] {
            if (!browsing->browsing()) {
                focus_for_typing();
            }
        });
    }

    connect(controls_.name_entry, &QLineEdit::returnPressed, this, [this] {
        if (!shows_correction_()) {
            controls_.text_area->setFocus(Qt::OtherFocusReason);
        }
    });

    // Ctrl+Entrée does what the correction button would, whichever control of the tab has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, controls_.tab);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [button = controls_.correct_button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
    }

    add_mnemonic(controls_.listen_btn, QLatin1Char('o')); // Éc_outer
    // The start button carries its own (Alt+D), as its text changes to "Reprendre la dictée".
    add_mnemonic(controls_.stop_btn, QLatin1Char('A'));       // _Arrêter
    add_mnemonic(controls_.correct_button, QLatin1Char('C')); // _Correction
}

void StudentKeyboard::focus_for_typing() {
    // Only while the pupil is on the tab: a refresh after an update never pulls the focus there.
    if (!controls_.tab->isVisibleTo(controls_.tab->window())) {
        return;
    }
    if (trim_white_space(controls_.name_entry->text().toStdString()).empty() || shows_correction_()) {
        controls_.name_entry->setFocus(Qt::OtherFocusReason);
    } else {
        controls_.text_area->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace velora
