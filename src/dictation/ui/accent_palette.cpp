#include "dictation/ui/accent_palette.h"

#include "base/ui/theme.h"
#include "dictation/ui/gap_text_view.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include <array>

namespace velora {

namespace {

// Each sign with its capital; a sign whose capital French writing hardly uses keeps its own form.
struct Sign {
    char16_t small;
    char16_t capital;
};

constexpr std::array<Sign, 19> SIGNS = {{
    {u'é', u'É'}, {u'è', u'È'}, {u'ê', u'Ê'}, {u'ë', u'ë'}, {u'à', u'À'}, {u'â', u'Â'}, {u'ù', u'Ù'},
    {u'û', u'û'}, {u'ü', u'ü'}, {u'î', u'Î'}, {u'ï', u'ï'}, {u'ô', u'Ô'}, {u'ç', u'Ç'}, {u'œ', u'Œ'},
    {u'æ', u'Æ'}, {u'«', u'«'}, {u'»', u'»'}, {u'’', u'’'}, {u'…', u'…'},
}};

// Flat buttons that never take the focus from the text being typed.
QString palette_style() {
    return QStringLiteral(R"(
QPushButton {
    background-color: %1; color: %2; border: 1px solid %3; border-radius: 5px;
    padding: 2px 4px; min-height: 26px;
}
QPushButton:hover { background-color: %4; }
QPushButton:pressed { background-color: %5; }
QPushButton:checked { background-color: %5; border-color: %5; }
QPushButton:disabled { background-color: %6; color: %7; border-color: %8; }
)")
        .arg(theme_hex(ThemeRole::control), theme_hex(ThemeRole::text), theme_hex(ThemeRole::control_border),
             theme_hex(ThemeRole::accent_hover), theme_hex(ThemeRole::accent), theme_hex(ThemeRole::frame),
             theme_hex(ThemeRole::faint), theme_hex(ThemeRole::disabled_control));
}

} // namespace

AccentPalette::AccentPalette(QTextEdit* target, QWidget* parent) : QWidget(parent), target_(target) {
    setObjectName(QStringLiteral("accent_palette"));
    setStyleSheet(palette_style());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (std::size_t i = 0; i < SIGNS.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("accent_btn_%1").arg(i));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(verdana(13));
        // Narrow enough for the whole row to fit the smallest window, wider when there is room.
        button->setMinimumWidth(22);
        button->setMaximumWidth(36);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this,
                [this, index] { type_sign(index, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
        sign_buttons_.push_back(button);
        row->addWidget(button);
    }
    capitals_btn_ = new QPushButton(QStringLiteral("Majuscules"), this);
    capitals_btn_->setObjectName(QStringLiteral("capitals_btn"));
    capitals_btn_->setCheckable(true);
    capitals_btn_->setFocusPolicy(Qt::NoFocus);
    capitals_btn_->setFont(verdana(11));
    connect(capitals_btn_, &QPushButton::toggled, this, [this](bool on) { show_capitals(on); });
    row->addSpacing(6);
    row->addWidget(capitals_btn_);
    show_capitals(false);

    target_->installEventFilter(this);
    follow_target_state();
}

void AccentPalette::also_type_into(QLineEdit* entry) {
    entry_ = entry;
}

void AccentPalette::also_type_into_gaps(GapTextView* gaps) {
    gaps_ = gaps;
    gaps->installEventFilter(this);
    follow_target_state();
}

QString AccentPalette::sign_for(int index, bool capital) const {
    const Sign& sign = SIGNS[static_cast<std::size_t>(index)];
    return QString(QChar(capital ? sign.capital : sign.small));
}

void AccentPalette::show_capitals(bool capitals) {
    for (std::size_t i = 0; i < sign_buttons_.size(); ++i) {
        sign_buttons_[i]->setText(sign_for(static_cast<int>(i), capitals));
    }
}

void AccentPalette::type_sign(int index, bool shift) {
    if (index < 0 || index >= static_cast<int>(sign_buttons_.size()) || !isEnabled()) {
        return;
    }
    const QString sign = sign_for(index, capitals_btn_->isChecked() != shift);
    if (entry_ && entry_->hasFocus()) {
        entry_->insert(sign); // over the selection, and undone by the entry's own Ctrl+Z
        return;
    }
    if (gaps_ && !gaps_->isHidden()) {
        if (const auto* view = qobject_cast<GapTextView*>(gaps_.data())) {
            if (QLineEdit* field = view->focused_entry()) {
                field->insert(sign);
            }
        }
        return; // the text area is put away: never into it
    }
    // One edit block, so Ctrl+Z brings back a selection the sign replaced together with removing it.
    QTextCursor cursor = target_->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(sign);
    cursor.endEditBlock();
    target_->setTextCursor(cursor);
    target_->setFocus(Qt::OtherFocusReason);
}

bool AccentPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ || (gaps_ && watched == gaps_.data())) {
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            follow_target_state();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Usable while the pupil can type in the text area: not once it is disabled, read-only or put
// away for the correction.
void AccentPalette::follow_target_state() {
    const bool text_usable = target_->isEnabled() && !target_->isReadOnly() && !target_->isHidden();
    setEnabled(text_usable || (gaps_ && gaps_->isEnabled() && !gaps_->isHidden()));
}

} // namespace velora
