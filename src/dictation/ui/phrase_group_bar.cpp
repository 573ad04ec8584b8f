/*
 * Offers two check boxes for reading by phrase groups and, for the pupil's own pace, a row of
 * buttons that ask for one group at a time. The two classes share no state and do not call each
 * other. In the bar, start() splits the sentences, then a click or play_next() ends in ask(),
 * which plays nothing itself and only emits a request; mark_heard() is the way back, and colours
 * the button. groups_ and heard_ keep the same shape, so one pair of indices, both counted from 0,
 * serves both.
 */
#include "dictation/ui/phrase_group_bar.h"

#include "base/ui/theme.h"
#include "dictation/live_settings.h"
#include "dictation/phrase_groups.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

PhraseGroupChoice::PhraseGroupChoice(std::shared_ptr<const LiveReadingSettings> settings, QWidget* parent)
    : QFrame(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("phrase_group_choice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    groups_check_ = new QCheckBox(QStringLiteral("Lecture par petits morceaux"), this);
    groups_check_->setObjectName(QStringLiteral("pupil_groups_check"));
    groups_check_->setToolTip(QStringLiteral("Chaque phrase est lue en petits groupes de mots"));
    pace_check_ = new QCheckBox(QStringLiteral("À mon rythme (F7 : morceau suivant)"), this);
    pace_check_->setObjectName(QStringLiteral("own_pace_check"));
    pace_check_->setToolTip(QStringLiteral("Tu écoutes chaque morceau quand tu veux, avec son bouton ou F7"));
    for (QCheckBox* check : {groups_check_, pace_check_}) {
        check->setFont(verdana(10));
        // Reached with Tab, never taken by a click: the pupil's keyboard stays in the text.
        check->setFocusPolicy(Qt::TabFocus);
        // refresh() comes before the signal, so a slot on changed() finds « À mon rythme » already
        // enabled or disabled to match the new choice.
        connect(check, &QCheckBox::toggled, this, [this] {
            refresh();
            Q_EMIT changed();
        });
    }
    row->addWidget(groups_check_);
    row->addWidget(pace_check_);
    row->addStretch(1);
    refresh();
}

bool PhraseGroupChoice::pupils_choice() const {
    return groups_check_->isChecked();
}

// The teacher's setting is read at each call, not copied, so the answer is current even before
// refresh() has updated the second box.
bool PhraseGroupChoice::by_groups() const {
    return pupils_choice() || settings_->phrase_groups();
}

// Disabling « À mon rythme » does not untick it, so the tick counts only together with reading by
// groups. When groups come back, the pupil's earlier tick applies again.
bool PhraseGroupChoice::own_pace() const {
    return by_groups() && pace_check_->isChecked();
}

void PhraseGroupChoice::refresh() {
    pace_check_->setEnabled(by_groups());
}

void PhraseGroupChoice::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    refresh(); // the teacher may have changed « Lecture par groupes de mots » meanwhile
}

PhraseGroupBar::PhraseGroupBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("phrase_group_bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    indicator_ = new QLabel(this);
    indicator_->setObjectName(QStringLiteral("phrase_group_indicator"));
    indicator_->setFont(verdana(11, true));
    set_text_color(indicator_, ThemeRole::heading);
    row_ = new QHBoxLayout();
    row_->setSpacing(6);
    column->addWidget(indicator_);
    column->addLayout(row_);
    hide();
}

void PhraseGroupBar::start(const std::vector<std::string>& sentences) {
    groups_.clear();
    heard_.clear();
    for (const std::string& sentence : sentences) {
        groups_.push_back(phrase_groups(sentence));
        // A sentence of 3 groups gets three false marks, which keeps heard_ in step with groups_.
        heard_.emplace_back(groups_.back().size(), false);
    }
    if (groups_.empty()) {
        clear();
        return;
    }
    show_sentence(0);
    show();
}

void PhraseGroupBar::clear() {
    groups_.clear();
    heard_.clear();
    // -1 removes the buttons and leaves no sentence in hand, so groups() then answers with its
    // empty list.
    show_sentence(-1);
    hide();
}

// The reference points into groups_ or to the shared empty list: copy it if it must outlive the
// next start() or clear().
const std::vector<std::string>& PhraseGroupBar::groups() const {
    static const std::vector<std::string> none;
    return sentence_ >= 0 && sentence_ < static_cast<int>(groups_.size()) ? groups_[static_cast<std::size_t>(sentence_)]
                                                                          : none;
}

// Replaces the whole row of buttons. The focus test must run first, while buttons_ still points to
// live widgets.
void PhraseGroupBar::show_sentence(int sentence) {
    const bool had_focus = std::any_of(buttons_.begin(), buttons_.end(), [](QPushButton* b) { return b->hasFocus(); });
    if (had_focus && focus_home_) {
        focus_home_(); // before the button goes and Qt hands the focus to the next widget
    }
    for (QPushButton* button : buttons_) {
        delete button; // the buttons of the sentence before
    }
    buttons_.clear();
    sentence_ = sentence;
    // Nothing asked for yet in this sentence, so play_next() begins at -1 + 1 = 0.
    asked_ = -1;
    if (sentence < 0) {
        indicator_->clear();
        return;
    }
    indicator_->setText(
        QStringLiteral("Phrase %1 / %2 · écoute les morceaux (F7 : le suivant)").arg(sentence + 1).arg(groups_.size()));
    const std::vector<std::string>& groups = this->groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto* button = new QPushButton(QStringLiteral("🔊 %1").arg(g + 1), this);
        button->setObjectName(QStringLiteral("group_btn_%1").arg(g));
        button->setToolTip(QStringLiteral("Écouter le morceau %1").arg(g + 1));
        button->setFont(verdana(11, true));
        button->setMinimumHeight(32);
        // Reached with Tab, never taken by a click: the pupil's keyboard stays in the text.
        button->setFocusPolicy(Qt::TabFocus);
        const int group = static_cast<int>(g);
        connect(button, &QPushButton::clicked, this, [this, group] { ask(group); });
        row_->addWidget(button);
        buttons_.push_back(button);
        // Only after push_back, as paint_button() looks the button up in buttons_ by its index.
        paint_button(group);
    }
}

// With sentences of 2 and 3 groups, successive calls ask for (0,0), (0,1), (1,0), (1,1), (1,2),
// then emit all_heard().
void PhraseGroupBar::play_next() {
    if (!active()) {
        return;
    }
    if (asked_ + 1 < static_cast<int>(groups().size())) {
        ask(asked_ + 1);
        return;
    }
    if (sentence_ + 1 < static_cast<int>(groups_.size())) {
        show_sentence(sentence_ + 1);
        ask(0);
        return;
    }
    // Reached by what was asked for, not by the marks in heard_. Nothing moves here, so a further
    // F7 emits it again.
    Q_EMIT all_heard();
}

// A click also moves the point F7 goes on from: after « 🔊 3 » asked_ is 2, and F7 asks for index
// 3, the fourth group.
void PhraseGroupBar::ask(int group) {
    asked_ = group;
    Q_EMIT group_requested(sentence_, group);
}

// The report may come after the bar has moved on or been cleared, hence the bounds test; a
// sentence no longer shown is marked without being painted.
void PhraseGroupBar::mark_heard(int sentence, int group) {
    if (sentence < 0 || sentence >= static_cast<int>(heard_.size()) || group < 0 ||
        group >= static_cast<int>(heard_[static_cast<std::size_t>(sentence)].size())) {
        return;
    }
    heard_[static_cast<std::size_t>(sentence)][static_cast<std::size_t>(group)] = true;
    if (sentence == sentence_) {
        paint_button(group);
    }
}

// Needs a sentence in hand whose buttons exist. An empty style sheet gives an unheard button its
// ordinary look.
void PhraseGroupBar::paint_button(int group) {
    QPushButton* button = buttons_.at(static_cast<std::size_t>(group));
    const bool heard = heard_[static_cast<std::size_t>(sentence_)][static_cast<std::size_t>(group)];
    button->setProperty("heard", heard);
    button->setStyleSheet(
        heard ? QStringLiteral("QPushButton { background-color: %1; }").arg(theme_hex(ThemeRole::group_heard))
              : QString());
}

} // namespace velora
