// The student tab's phrase groups chosen by the pupil: the automatic reading by groups, or the
// pupil's own pace, one group at a time with its button or F7, the text area keeping the focus.
#include "dictation/ui/phrase_group_bar.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/reading_session.h"
#include "dictation/ui/student_tab.h"

#include <QShortcut>

namespace velora {

void StudentTab::install_phrase_groups() {
    // The teacher's setting is read by the readings themselves, at each use.
    readings_->set_phrase_groups(group_choice_->pupils_choice());
    group_bar_->set_focus_home([this] { focus_for_typing(); });
    connect(group_choice_, &PhraseGroupChoice::changed, this, [this] {
        readings_->set_phrase_groups(group_choice_->pupils_choice());
        if (!group_choice_->own_pace() && group_bar_->active()) {
            group_bar_->clear();
        }
    });
    connect(group_bar_, &PhraseGroupBar::group_requested, this, [this](int sentence, int group) {
        if (is_running_ || sentence < 0 || sentence >= static_cast<int>(sentences_.size())) {
            return;
        }
        readings_->new_token(); // a group still sounding gives way to the one asked for
        start_reading(ReadingKind::group, nullptr, sentence, std::nullopt, group);
    });
    connect(group_bar_, &PhraseGroupBar::all_heard, this, [this] {
        set_status(QStringLiteral("Tu as écouté toute la dictée. Relis-toi, puis clique sur Correction."));
    });
    connect(readings_, &ReadingSession::group_heard, group_bar_, &PhraseGroupBar::mark_heard);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F7), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] {
        if (group_bar_->active() && !shows_correction()) {
            group_bar_->play_next();
        }
    });
}

void StudentTab::start_own_pace() {
    reading_controls_->clear();
    group_bar_->start(sentences_);
    set_status(QStringLiteral("À ton rythme : écoute chaque morceau avec son bouton ou F7."));
    group_bar_->play_next();
    update_controls();
    focus_for_typing();
}

} // namespace velora
