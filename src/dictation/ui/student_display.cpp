// The student tab's reading display: the size of the pupil's texts and the dyslexia font.
#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "base/ui/reading_font.h"
#include "base/ui/theme.h"
#include "correction/ui/correction_view.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/gap_text_view.h"
#include "dictation/ui/student_tab.h"
#include "store/display_settings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

#include <iostream>

namespace velora {

void StudentTab::install_display() {
    try {
        const DisplaySettings stored = read_display_settings(context().database);
        text_size_ = stored.text_size;
        dyslexia_font_ = stored.dyslexia_font;
    } catch (const std::exception& e) {
        std::cout << "[AFFICHAGE] " << e.what() << std::endl; // the usual display, then
    }

    // Smaller and larger, beside the heading; a click leaves the focus in the text, Tab reaches them.
    const auto size_button = [this](const QString& name, const QString& text, const QString& tip, int steps) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(tip);
        button->setFont(verdana(11, true));
        button->setFixedWidth(48);
        // The theme's padding would leave no room for the two signs.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; }"));
        connect(button, &QPushButton::clicked, this,
                [this, steps] { set_text_size(text_size_after(text_size_, steps)); });
        heading_row_->addWidget(button, 0, Qt::AlignRight);
        return button;
    };
    size_button(QStringLiteral("text_smaller_btn"), QStringLiteral("A\u2212"),
                QStringLiteral("Texte plus petit (Ctrl+moins)"), -1);
    size_button(QStringLiteral("text_larger_btn"), QStringLiteral("A+"), QStringLiteral("Texte plus grand (Ctrl+plus)"),
                1);

    // Ctrl+plus also as Ctrl+= (the same key without Shift) and on the keypad.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(QKeySequence::ZoomIn), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
        {QKeySequence(QKeySequence::ZoomOut), -1},
    };
    for (const auto& [sequence, steps] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, steps = steps] { set_text_size(text_size_after(text_size_, steps)); });
    }
    apply_display();
}

void StudentTab::set_text_size(int point_size) {
    const int size = text_size_after(point_size, 0);
    if (size == text_size_) {
        return;
    }
    text_size_ = size;
    apply_display();
    try {
        store_text_size(context().database, size);
    } catch (const std::exception& e) {
        // Shown at the new size all the same; only the next start will not know it.
        std::cout << "[AFFICHAGE] " << e.what() << std::endl;
        set_status(QStringLiteral("Taille du texte non enregistrée : ") + qs(french_failure(e)), true);
    }
}

void StudentTab::set_dyslexia_font(bool on) {
    dyslexia_font_ = on;
    apply_display();
}

void StudentTab::apply_display() {
    dictation_text_entry_->set_reading_font(reading_font(text_size_, dyslexia_font_),
                                            dyslexia_font_ ? DYSLEXIA_LINE_HEIGHT : 100);
    gap_view_->set_reading_font(reading_font(text_size_, dyslexia_font_));
    if (correction_view_ != nullptr) {
        correction_view_->set_reading_font(text_size_, dyslexia_font_);
    }
}

} // namespace velora
