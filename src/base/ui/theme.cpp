/*
 * Holds the dark theme in three layers: a palette and a style sheet set for the whole application,
 * lookups that turn a role, tone or index into a colour, and a frame that paints its own
 * background. Role lookups end in theme_hex, so a colour and its text form cannot differ, and the
 * tone and label helpers build on them. Nothing here remembers which widgets were coloured: a
 * label keeps the colour it was given until it is set again.
 */
#include "base/ui/theme.h"

#include "base/ui/rounded_frame.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>

#include <iterator>

namespace velora {

namespace {

// Latin-1 is enough here because the colour strings are plain ASCII such as "#2B2B2B".
QString c(const char* color) {
    return QString::fromLatin1(color);
}

// The keyboard focus shows as a 2-pixel ring in the accent colour on every control; on the
// accent-coloured buttons and menus the ring stands 2 pixels off their face, so it still shows;
// the current tab keeps its accent fill and takes a ring in the text colour around it. A menu
// opens as a list below its button, without the scroll arrows of a menu-like popup.
const char* const STYLE_SHEET = R"(
QPushButton {
    background-color: #1F6AA5; color: #DCE4EE; border: none; border-radius: 6px;
    padding: 6px 14px; min-height: 20px;
}
QPushButton:hover { background-color: #144870; }
QPushButton:disabled { background-color: #3A5A78; color: #8A9099; }
QComboBox {
    background-color: #1F6AA5; color: #DCE4EE; border: none; border-radius: 6px; padding: 4px 10px;
    min-height: 20px; combobox-popup: 0;
}
QComboBox:hover { background-color: #144870; }
QComboBox:disabled { background-color: #3A5A78; color: #8A9099; }
QComboBox QAbstractItemView {
    background-color: #2B2B2B; color: #DCE4EE; selection-background-color: #1F6AA5; border: 1px solid #4A4D4F;
}
QLineEdit {
    background-color: #343638; color: #DCE4EE; border: 2px solid #565B5E; border-radius: 6px; padding: 4px 8px;
}
QLineEdit:focus { border-color: #1F6AA5; }
QPlainTextEdit, QTextEdit {
    background-color: #1D1E1E; color: #DCE4EE; border: 2px solid #565B5E; border-radius: 6px;
}
QTabWidget::pane { border: none; background: #2B2B2B; border-radius: 8px; }
QTabBar::tab {
    background: #4A4D50; color: #DCE4EE; padding: 7px 14px; margin: 0 1px; border-radius: 6px;
}
QTabBar::tab:selected { background: #1F6AA5; }
QTabBar::tab:hover:!selected { background: #144870; }
QCheckBox { color: #DCE4EE; spacing: 8px; }
QProgressBar { background: #4A4D50; border: none; border-radius: 4px; max-height: 10px; }
QProgressBar::chunk { background: #1F6AA5; border-radius: 4px; }
QScrollBar:vertical { background: transparent; width: 14px; }
QCheckBox { border: 2px solid transparent; border-radius: 4px; padding: 2px; }
QPushButton:focus, QComboBox:focus {
    border: 2px solid #1F6AA5; padding: 2px; background-clip: content;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractItemView:focus, QCheckBox:focus {
    border: 2px solid #1F6AA5;
}
QTabBar::tab:focus { border: 2px solid #DCE4EE; padding: 5px 12px; }
QScrollBar::handle:vertical { background: #5F6367; border-radius: 6px; min-height: 24px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QFrame#dictation_text_frame { background-color: #2B2B2B; border: 2px solid #565B5E; border-radius: 8px; }
QFrame#dictation_text_frame[focused="true"] { border-color: #1F6AA5; }
)";

} // namespace

// The palette serves whatever the style sheet has no rule for, such as labels and tooltips. The
// sheet spells its colours out, so a new value for a THEME_ constant must be entered there as
// well.
void apply_dark_theme(QApplication& app) {
    // The style comes before the palette because switching styles can put the palette back to its
    // defaults. The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(c(THEME_BG_COLOR)));
    p.setColor(QPalette::WindowText, QColor(c(THEME_TEXT_COLOR)));
    p.setColor(QPalette::Base, QColor(c(THEME_BG_COLOR_TEXT)));
    p.setColor(QPalette::AlternateBase, QColor(c(THEME_FG_COLOR)));
    p.setColor(QPalette::Text, QColor(c(THEME_TEXT_COLOR)));
    p.setColor(QPalette::Button, QColor(c(THEME_ACCENT)));
    p.setColor(QPalette::ButtonText, QColor(c(THEME_TEXT_COLOR)));
    p.setColor(QPalette::Highlight, QColor(c(THEME_ACCENT)));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(c(THEME_FG_COLOR)));
    p.setColor(QPalette::ToolTipText, QColor(c(THEME_TEXT_COLOR)));
    // The same grey as ThemeRole::muted, "#8A9099", given as its three bytes.
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x99));
    // The calls above set a colour for the active, inactive and disabled groups at once, so these
    // overrides must follow them or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x90, 0x99));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x90, 0x99));
    app.setPalette(p);
    app.setFont(verdana(10));
    app.setStyleSheet(QString::fromLatin1(STYLE_SHEET));
}

// The match is exact and case-sensitive: "bg_color" gives the window colour, while "BG_COLOR"
// falls through to white.
QColor theme_color(const QString& element) {
    if (element == u"fg_color") {
        return QColor(c(THEME_FG_COLOR));
    }
    if (element == u"bg_color") {
        return QColor(c(THEME_BG_COLOR));
    }
    if (element == u"bg_color_text") {
        return QColor(c(THEME_BG_COLOR_TEXT));
    }
    if (element == u"text_color") {
        return QColor(c(THEME_TEXT_COLOR));
    }
    return QColor(Qt::white);
}

QColor theme_color(ThemeRole role) {
    return QColor(theme_hex(role));
}

// The switch has no default, so a compiler that checks enum switches can point out a role added
// without a colour. White remains only for a value outside the enumeration.
QString theme_hex(ThemeRole role) {
    const char* hex = "#FFFFFF";
    switch (role) {
    // The roles window, frame, text_box, text and accent take the constants that apply_dark_theme
    // puts in the palette, so widgets coloured by role match those coloured by the palette.
    case ThemeRole::window:
        hex = THEME_BG_COLOR;
        break;
    case ThemeRole::frame:
        hex = THEME_FG_COLOR;
        break;
    case ThemeRole::text_box:
        hex = THEME_BG_COLOR_TEXT;
        break;
    case ThemeRole::panel:
        hex = "#333333";
        break;
    case ThemeRole::table:
        hex = "#2A2D2E";
        break;
    case ThemeRole::control:
        hex = "#343638";
        break;
    case ThemeRole::control_hover:
        hex = "#3E4346";
        break;
    case ThemeRole::control_border:
        hex = "#4A4D50";
        break;
    case ThemeRole::disabled_control:
        hex = "#3A3D40";
        break;
    case ThemeRole::text:
        hex = THEME_TEXT_COLOR;
        break;
    case ThemeRole::muted:
        hex = "#8A9099";
        break;
    case ThemeRole::faint:
        hex = "#5F6367";
        break;
    case ThemeRole::heading:
        hex = "#BFE1FF";
        break;
    case ThemeRole::info:
        hex = "#9CCCF6";
        break;
    case ThemeRole::notice:
        hex = "#A8D0FF";
        break;
    case ThemeRole::link:
        hex = "#1F75FE";
        break;
    case ThemeRole::accent:
        hex = THEME_ACCENT;
        break;
    case ThemeRole::accent_hover:
        hex = THEME_ACCENT_HOVER;
        break;
    case ThemeRole::busy:
        hex = "#F7DC6F";
        break;
    case ThemeRole::done:
        hex = "#2ECC71";
        break;
    case ThemeRole::error:
        hex = "#FF6B6B";
        break;
    case ThemeRole::danger:
        hex = "#C0392B";
        break;
    case ThemeRole::danger_hover:
        hex = "#922B21";
        break;
    case ThemeRole::danger_disabled:
        hex = "#5A2A26";
        break;
    case ThemeRole::positive:
        hex = "#198754";
        break;
    case ThemeRole::positive_hover:
        hex = "#146C43";
        break;
    case ThemeRole::positive_disabled:
        hex = "#2A4F3C";
        break;
    case ThemeRole::warning_panel:
        hex = "#3A2F1E";
        break;
    case ThemeRole::warning_text:
        hex = "#FFD27F";
        break;
    case ThemeRole::missing:
        hex = "#F39C12";
        break;
    case ThemeRole::extra:
        hex = "#FF8A80";
        break;
    // The text colours on marked words depend on their backgrounds: white goes on the dark red of
    // danger, black on the lighter orange of missing. Check the contrast when either side of a
    // pair changes.
    case ThemeRole::on_mistake:
        hex = "#FFFFFF";
        break;
    case ThemeRole::on_missing:
        hex = "#000000";
        break;
    case ThemeRole::support_card:
        hex = "#34495E";
        break;
    case ThemeRole::support_card_text:
        hex = "#ECF0F1";
        break;
    case ThemeRole::word_tag:
        hex = "#3B3F45";
        break;
    case ThemeRole::on_word_tag:
        hex = "#FFD479";
        break;
    case ThemeRole::group_heard:
        hex = "#1E8449";
        break;
    }
    return QString::fromLatin1(hex);
}

// Any index is accepted, negative ones included. With ten colours, 10 gives the first again; -1
// leaves remainder -1, becomes 9 and gives the last. The outer remainder is needed for indexes
// from 0 up, where adding count has gone past the end: 3 becomes 13, then 3.
QColor chart_series_color(int index) {
    static const char* const SERIES[] = {"#5DADE2", "#F5B041", "#58D68D", "#EC7063", "#AF7AC5",
                                         "#F4D03F", "#48C9B0", "#DC7633", "#AAB7B8", "#EB984E"};
    // Signed on purpose: with an unsigned size, a negative index would be converted to a huge
    // number before the division and pick another colour.
    constexpr int count = static_cast<int>(std::size(SERIES));
    return QColor(QString::fromLatin1(SERIES[((index % count) + count) % count]));
}

// Qt tries the families in order and also looks in the later ones for characters the earlier ones
// lack, which is how the emoji in the tab titles find a glyph.
QFont verdana(int point_size, bool bold) {
    QFont font(QStringLiteral("Verdana"), point_size, bold ? QFont::Bold : QFont::Normal);
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
    return font;
}

RoundedFrame::RoundedFrame(QWidget* parent, int radius, const QColor& background)
    : QFrame(parent), radius_(radius), background_(background) {
    // Without a frame shape the frame width is 0, so a layout inside gets the whole rectangle.
    setFrameShape(QFrame::NoFrame);
}

// Replaces QFrame's painting entirely. Only the rounded shape is filled, so the parent's
// background shows at the corners; the child widgets are painted afterwards, on top.
void RoundedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    if (radius_ == 0) {
        painter.drawRect(rect());
    } else {
        painter.drawRoundedRect(rect(), radius_, radius_);
    }
}

// The parent owns the new frame and deletes it; with a null parent that falls to the caller.
QFrame* make_rounded_frame(QWidget* parent, int radius, const QString& background) {
    return new RoundedFrame(parent, radius, QColor(background));
}

QColor tone_color(StatusTone tone) {
    switch (tone) {
    case StatusTone::working:
        return theme_color(ThemeRole::busy);
    case StatusTone::done:
        return theme_color(ThemeRole::done);
    case StatusTone::error:
        return theme_color(ThemeRole::error);
    // Leaves the switch for the final return, so a tone without a case of its own also gets the
    // info colour.
    case StatusTone::info:
        break;
    }
    return theme_color(ThemeRole::info);
}

// Changes a copy of the label's own palette, which keeps its other colours. The colour goes to all
// groups, so a disabled label shows its tone too, not the theme's grey. This works while the style
// sheet sets no text colour for QLabel, since such a rule would win over the palette.
void set_tone(QLabel* label, StatusTone tone) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, tone_color(tone));
    label->setPalette(p);
}

void set_text_color(QLabel* label, const QString& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(color));
    label->setPalette(p);
}

// Passes the role on as "#RRGGBB" text, so both overloads change the label in one place.
void set_text_color(QLabel* label, ThemeRole role) {
    set_text_color(label, theme_hex(role));
}

} // namespace velora
