#include "base/ui/theme.h"

#include "base/ui/rounded_frame.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>

namespace velora {

namespace {

QString c(const char* color) {
    return QString::fromLatin1(color);
}

// The keyboard focus shows as a 2-pixel ring in the accent colour on every control; on the
// accent-coloured buttons and menus the ring stands 2 pixels off their face, so it still shows.
const char* const STYLE_SHEET = R"(
QPushButton {
    background-color: #1F6AA5; color: #DCE4EE; border: none; border-radius: 6px;
    padding: 6px 14px; min-height: 20px;
}
QPushButton:hover { background-color: #144870; }
QPushButton:disabled { background-color: #3A5A78; color: #8A9099; }
QComboBox {
    background-color: #1F6AA5; color: #DCE4EE; border: none; border-radius: 6px; padding: 4px 10px;
    min-height: 20px;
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
QTabBar::tab:focus { border: 2px solid #1F6AA5; padding: 5px 12px; background: #2B2B2B; }
QScrollBar::handle:vertical { background: #5F6367; border-radius: 6px; min-height: 24px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QFrame#dictation_text_frame { background-color: #2B2B2B; border: 2px solid #565B5E; border-radius: 8px; }
QFrame#dictation_text_frame[focused="true"] { border-color: #1F6AA5; }
)";

} // namespace

void apply_dark_theme(QApplication& app) {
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
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x99));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x90, 0x99));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x90, 0x99));
    app.setPalette(p);
    app.setFont(verdana(10));
    app.setStyleSheet(QString::fromLatin1(STYLE_SHEET));
}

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

QFont verdana(int point_size, bool bold) {
    QFont font(QStringLiteral("Verdana"), point_size, bold ? QFont::Bold : QFont::Normal);
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
    return font;
}

RoundedFrame::RoundedFrame(QWidget* parent, int radius, const QColor& background)
    : QFrame(parent), radius_(radius), background_(background) {
    setFrameShape(QFrame::NoFrame);
}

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

QFrame* make_rounded_frame(QWidget* parent, int radius, const QString& background) {
    return new RoundedFrame(parent, radius, QColor(background));
}

QColor tone_color(StatusTone tone) {
    switch (tone) {
    case StatusTone::working:
        return QColor(0xF7, 0xDC, 0x6F);
    case StatusTone::done:
        return QColor(0x2E, 0xCC, 0x71);
    case StatusTone::error:
        return QColor(0xFF, 0x6B, 0x6B);
    case StatusTone::info:
        break;
    }
    return QColor(0x9C, 0xCC, 0xF6);
}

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

} // namespace velora
