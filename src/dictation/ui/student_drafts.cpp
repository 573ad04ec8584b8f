// The student tab's drafts: the typing saved as it changes and brought back with its class,
// dictation and first name.
#include "dictation/catalogue.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/gap_text_view.h"
#include "dictation/ui/student_tab.h"

#include <QLineEdit>

namespace velora {

void StudentTab::install_drafts() {
    drafts_ = new DraftKeeper(
        context().database, dictation_text_entry_,
        [this]() -> std::optional<DraftKey> {
            if (!current_dictation_name_ || shows_correction()) {
                return std::nullopt;
            }
            return draft_key(current_class_.value_or(std::string()),
                             strip_extension(*current_dictation_name_, DICTATION_EXTENSION),
                             student_name_entry_->text().toStdString());
        },
        this);
    // A dictation with gaps keeps its answers as its draft.
    drafts_->set_typing({[this] {
                             return gap_dictation_.has_gaps() ? gap_answers_draft(gap_view_->answers())
                                                              : dictation_text_entry_->toPlainText().toStdString();
                         },
                         [this](const std::string& text) {
                             if (gap_dictation_.has_gaps()) {
                                 gap_view_->set_answers(gap_answers_of_draft(text));
                                 return;
                             }
                             dictation_text_entry_->setPlainText(QString::fromStdString(text));
                             dictation_text_entry_->moveCursor(QTextCursor::End);
                         }});
    connect(dictation_text_entry_, &QTextEdit::textChanged, drafts_, &DraftKeeper::typing_changed);
    connect(gap_view_, &GapTextView::answers_changed, drafts_, &DraftKeeper::typing_changed);
    // The first name completes the key: its draft comes back as soon as it is typed.
    connect(student_name_entry_, &QLineEdit::textChanged, this, [this] { restore_typing(); });
    connect(dictation_text_entry_, &DictationTextArea::nothing_to_undo, this, [this] {
        if (drafts_->restore_erased()) {
            set_status(QStringLiteral("Ton texte a été récupéré."));
        }
    });
}

bool StudentTab::restore_typing() {
    // Only what the pupil typed comes back; nothing is read aloud before they start.
    if (!drafts_->restore()) {
        return false;
    }
    set_status(QStringLiteral("Ton texte a été récupéré."));
    return true;
}

void StudentTab::keep_typing_on_close() {
    drafts_->save_now();
    // The process ends right after the close: a database held elsewhere may keep the last
    // change out, never the window open.
    drafts_->flush(std::chrono::seconds(2));
}

} // namespace velora
