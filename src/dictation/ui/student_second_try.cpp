// The student tab's second try: after a correction the pupil gets their own text back, the wrong
// words underlined but not corrected, and may correct it once more; both scores are then shown.
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "correction/ui/correction_view.h"
#include "dictation/live_settings.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/student_tab.h"
#include "teacher/result_views.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>

namespace velora {

namespace {

// A byte offset of a UTF-8 text as a position in the same text in a QTextDocument (UTF-16).
int document_position(const std::string& text, std::size_t byte) {
    return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(byte)).size());
}

} // namespace

QPushButton* StudentTab::build_second_try_button(QWidget* panel) {
    second_try_button_ = new QPushButton(QStringLiteral("✏️ Corriger mon texte"), panel);
    second_try_button_->setObjectName(QStringLiteral("second_try_button"));
    second_try_button_->setToolTip(
        QStringLiteral("Reprends ton texte : les mots faux sont soulignés, à toi de les corriger."));
    second_try_button_->setMinimumHeight(40);
    second_try_button_->setFont(verdana(11, true));
    second_try_button_->hide();
    connect(second_try_button_, &QPushButton::clicked, this, [this] { start_second_try(); });
    return second_try_button_;
}

void StudentTab::follow_tries(const CorrectionReport& report, long long id) {
    if (first_try_ && first_try_->typing) {
        // The second try: both scores, and no third.
        correction_view().show_attempts(
            qs(attempts_line(2, std::int64_t{first_try_->score}, std::int64_t{report.score})));
        first_try_.reset();
        second_try_button_->hide();
        return;
    }
    first_try_.reset();
    // A dictation with gaps is corrected gap by gap: there is no text of the pupil's to give back.
    if (context().live_settings->second_try() && !gap_dictation_.has_gaps() && leaves_another_try(report, 1)) {
        first_try_ = FirstTry{id, report.score, own_text_to_correct(report), false};
    }
    second_try_button_->setVisible(first_try_.has_value());
}

void StudentTab::start_second_try() {
    if (!first_try_ || first_try_->typing || !shows_correction()) {
        return;
    }
    first_try_->typing = true;
    second_try_button_->hide();
    const OwnText& own = first_try_->own;
    dictation_text_entry_->setPlainText(qs(own.text));
    // Underlined, not corrected: the pupil looks for the right form themselves. The selections'
    // cursors follow the pupil's edits.
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wrong.setUnderlineColor(theme_color(ThemeRole::error));
    QList<QTextEdit::ExtraSelection> marks;
    for (const TextRange& range : own.wrong) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(dictation_text_entry_->document());
        mark.cursor.setPosition(document_position(own.text, range.begin));
        mark.cursor.setPosition(document_position(own.text, range.end), QTextCursor::KeepAnchor);
        mark.format = wrong;
        marks.push_back(mark);
    }
    dictation_text_entry_->setExtraSelections(marks);
    dictation_text_entry_->setReadOnly(false);
    writing_stack_->setCurrentWidget(dictation_text_entry_);
    result_label_->setText(QStringLiteral("1er essai : %1 % · corrige les mots soulignés").arg(first_try_->score));
    set_status(QStringLiteral("Deuxième essai : corrige les mots soulignés, puis demande la correction."));
    update_controls();
    focus_for_typing();
}

void StudentTab::forget_tries() {
    first_try_.reset();
    if (second_try_button_ != nullptr) {
        second_try_button_->hide();
    }
    dictation_text_entry_->setExtraSelections({});
}

} // namespace velora
