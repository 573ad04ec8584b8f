/*
 * Shows how far the reading of a dictation has got and lets the pupil repeat, go back, go on or
 * pause. One mode steers it: while a run goes on, a press is posted to the command object shared
 * with it; once ended or stopped, it becomes extra_reading_requested() with a sentence number. The
 * reading reports back through show_position(), and refresh() and show_indicator() redraw from the
 * stored state. run_completed() must come before reading_finished(), or a run read to its end
 * counts as stopped at its last sentence. Sentences count from 0 inside, from 1 on screen.
 */
#include "dictation/ui/reading_controls.h"

#include "base/status_tone.h"
#include "base/ui/theme.h"
#include "dictation/live_settings.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

constexpr int BUTTON_HEIGHT = 34;
constexpr int COMPACT_BUTTON_HEIGHT = 30;

QPushButton* control_button(const QString& text, const char* name, const QString& tip, QWidget* parent,
                            int point_size = 10) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setFont(verdana(point_size, true));
    // Reached with Tab, never taken by a click: the pupil's keyboard stays in the text.
    button->setFocusPolicy(Qt::TabFocus);
    // Two of them share the panel's width: a narrow padding keeps their whole label in view.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 2px; }"));
    return button;
}

const QString PAUSE_TEXT = QStringLiteral("⏸ Pause");
const QString RESUME_TEXT = QStringLiteral("▶ Reprendre");

} // namespace

ReadingControls::ReadingControls(std::shared_ptr<const LiveReadingSettings> settings, QWidget* parent)
    : QFrame(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("reading_controls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);

    indicator_ = new QLabel(this);
    indicator_->setObjectName(QStringLiteral("reading_indicator"));
    indicator_->setFont(verdana(14, true));
    indicator_->setAlignment(Qt::AlignCenter);
    indicator_->setMinimumHeight(30);
    indicator_->setWordWrap(true);
    set_text_color(indicator_, ThemeRole::heading);

    failure_ = new QLabel(QStringLiteral("Le son ne fonctionne pas. Préviens ton enseignant."), this);
    failure_->setObjectName(QStringLiteral("audio_failure_label"));
    failure_->setFont(verdana(12, true));
    failure_->setWordWrap(true);
    failure_->setAlignment(Qt::AlignCenter);
    set_tone(failure_, StatusTone::error);
    failure_->hide();

    repeat_btn_ = control_button(QStringLiteral("🔁 Répéter la phrase"), "repeat_btn",
                                 QStringLiteral("Réécouter la phrase une fois de plus (F5)"), this);
    previous_btn_ = control_button(QStringLiteral("⏮ Phrase précédente"), "previous_btn",
                                   QStringLiteral("Réécouter la phrase d'avant"), this, 9);
    next_btn_ = control_button(QStringLiteral("⏭ Phrase suivante"), "next_btn",
                               QStringLiteral("Après la fin : réécouter la phrase d'après"), this, 9);
    pause_btn_ =
        control_button(PAUSE_TEXT, "pause_btn",
                       QStringLiteral("Suspendre la dictée entre deux lectures, puis la reprendre (F6)"), this);
    connect(repeat_btn_, &QPushButton::clicked, this, [this] { ask(ReadingCommand::repeat); });
    connect(previous_btn_, &QPushButton::clicked, this, [this] { ask(ReadingCommand::previous); });
    connect(next_btn_, &QPushButton::clicked, this, [this] { ask(ReadingCommand::next); });
    connect(pause_btn_, &QPushButton::clicked, this, [this] { toggle_pause(); });

    buttons_ = new QGridLayout();
    column->addWidget(indicator_);
    column->addWidget(failure_);
    column->addLayout(buttons_);
    // Only once the four buttons and the grid exist: both calls touch every one of them.
    place_buttons();
    refresh();
}

void ReadingControls::set_compact(bool compact) {
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    place_buttons();
}

// Lays the same four buttons out again for either size: two rows of two when compact, otherwise
// three rows with repeat and pause across both columns. removeWidget() takes a button out of the
// grid without deleting it, so its connections and state stay.
void ReadingControls::place_buttons() {
    for (QPushButton* button : {repeat_btn_, previous_btn_, next_btn_, pause_btn_}) {
        buttons_->removeWidget(button);
        button->setMinimumHeight(compact_ ? COMPACT_BUTTON_HEIGHT : BUTTON_HEIGHT);
    }
    buttons_->setSpacing(compact_ ? 4 : 6);
    layout()->setSpacing(compact_ ? 2 : 6);
    layout()->setContentsMargins(0, compact_ ? 2 : 6, 0, 0);
    indicator_->setMinimumHeight(compact_ ? 24 : 30);
    if (compact_) {
        buttons_->addWidget(repeat_btn_, 0, 0);
        buttons_->addWidget(pause_btn_, 0, 1);
        buttons_->addWidget(previous_btn_, 1, 0);
        buttons_->addWidget(next_btn_, 1, 1);
    } else {
        buttons_->addWidget(repeat_btn_, 0, 0, 1, 2);
        buttons_->addWidget(previous_btn_, 1, 0);
        buttons_->addWidget(next_btn_, 1, 1);
        buttons_->addWidget(pause_btn_, 2, 0, 1, 2);
    }
}

// The keys act while the focus is in `scope` or one of its children. Call it once per scope: two
// shortcuts on the same key there would be ambiguous, and Qt would emit activated() for neither.
// The F5 and F6 actions use this object, so it must live as long as `scope`.
void ReadingControls::install_shortcuts(QWidget* scope, QPushButton* stop_button, std::function<void()> stop) {
    const auto add = [scope](Qt::Key key, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(key), scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, scope, action);
    };
    // A disabled button ignores click(): the shortcuts follow the buttons' rule.
    add(Qt::Key_F5, [this] { repeat_btn_->click(); });
    add(Qt::Key_F6, [this] { pause_btn_->click(); });
    // Unlike F5 and F6, Escape calls `stop` directly, whether or not `stop_button` is enabled.
    add(Qt::Key_Escape, std::move(stop));
    stop_button->setToolTip(QStringLiteral("Arrêter la lecture (Échap)"));
}

// clear() first, so that no position, stop or failure message of an earlier run remains; it also
// resets the mode and the commands, which are therefore set after it.
void ReadingControls::run_started(std::shared_ptr<ReadingCommands> commands, int sentence_count) {
    clear();
    mode_ = Mode::running;
    commands_ = std::move(commands);
    count_ = sentence_count;
    refresh();
}

// A stopped run keeps its place while the pupil listens: run_at_ survives, and settle() later goes
// back to stopped. From any other mode everything is cleared, and the listening ends in idle.
void ReadingControls::listening_started(int sentence_count) {
    if (mode_ != Mode::stopped) {
        clear();
    }
    mode_ = Mode::listening;
    count_ = sentence_count;
    refresh();
}

// Each reading reports here as it starts. heard_ follows every reading, extra ones too, and is
// what repeat, previous and next count from.
void ReadingControls::show_position(const ReadingPosition& where) {
    where_ = where;
    has_position_ = true;
    heard_ = where.sentence;
    // Only the run's own readings move the place to resume from. An extra one, or one while
    // listening, leaves run_at_ and furthest_ alone; the maximum keeps furthest_ from falling if
    // the run reports an earlier sentence.
    if (mode_ == Mode::running && !where.extra) {
        run_at_ = where;
        furthest_ = std::max(furthest_, where.sentence);
    }
    // In stopped mode this lets the indicator show the sentence being heard again instead of the
    // place of the stop.
    hearing_again_ = mode_ == Mode::stopped && where.extra;
    // A new reading has begun, so the note that a request is waiting goes.
    asked_ = false;
    show_indicator();
    refresh();
}

// count_ and heard_ are kept, so every sentence can be heard again; run_at_ goes, as there is
// nothing left to resume.
void ReadingControls::run_completed() {
    if (mode_ == Mode::running) {
        mode_ = Mode::ended;
        commands_.reset();
        paused_ = false;
        run_at_.reset();
        show_indicator();
        refresh();
    }
}

// Still running here means that run_completed() did not come first, so the run is treated as cut
// short. In ended mode nothing changes.
void ReadingControls::reading_finished() {
    if (mode_ == Mode::running || mode_ == Mode::listening) {
        reading_stopped();
    } else if (mode_ == Mode::stopped) {
        settle(); // a sentence heard again ended: the indicator says where the run stopped again
    }
}

void ReadingControls::reading_stopped() {
    if (mode_ == Mode::ended) {
        return; // a sentence heard again was cut: the others may still be heard
    }
    if (mode_ == Mode::running) {
        mode_ = Mode::stopped;
    }
    // Lets go of the run's commands, so a later press cannot be posted to a run that is over.
    commands_.reset();
    paused_ = false;
    asked_ = false;
    settle();
}

// Chooses the resting mode by whether there is a place to resume from. A run stopped before its
// first show_position() has none and goes to idle; a listening begun from a stop goes back to that
// stop.
void ReadingControls::settle() {
    hearing_again_ = false;
    if (run_at_) {
        mode_ = Mode::stopped;
    } else {
        mode_ = Mode::idle;
    }
    show_indicator();
    refresh();
}

// Empty while listening, even though run_at_ may still hold the stop.
std::optional<ReadingPosition> ReadingControls::resume_point() const {
    if (mode_ != Mode::stopped) {
        return std::nullopt;
    }
    return run_at_;
}

// Also works during a listening: with run_at_ gone, settle() will end in idle rather than stopped.
void ReadingControls::forget_stop() {
    run_at_.reset();
    if (mode_ == Mode::stopped) {
        mode_ = Mode::idle;
    }
    refresh();
}

// Idle disables all four buttons, and no resume point is left. The message stays until clear(),
// which the next run or listening calls.
void ReadingControls::show_audio_failure() {
    failure_->show();
    mode_ = Mode::idle;
    run_at_.reset();
    commands_.reset();
    paused_ = false;
    refresh();
}

// Without has_position_ the indicator goes blank, and -1 in heard_ and furthest_ means no sentence
// yet.
void ReadingControls::clear() {
    mode_ = Mode::idle;
    commands_.reset();
    count_ = 0;
    heard_ = -1;
    paused_ = false;
    asked_ = false;
    has_position_ = false;
    run_at_.reset();
    furthest_ = -1;
    failure_->hide();
    show_indicator();
    refresh();
}

// Derives the state of the buttons afresh from the mode, the counters and the teacher's setting;
// call it after changing any of them. As F5 and F6 go through click(), this rules the keys too.
void ReadingControls::refresh() {
    const bool allowed = settings_->review_allowed();
    const bool running = mode_ == Mode::running;
    const bool ended = mode_ == Mode::ended;
    const bool stopped = mode_ == Mode::stopped;
    // After the end any sentence; once stopped, those the run has read.
    const int last = ended ? count_ - 1 : (stopped ? furthest_ : -1);
    set_usable(repeat_btn_, allowed && (running || ended || stopped) && heard_ >= 0);
    set_usable(previous_btn_, allowed && (running || ended || stopped) && heard_ > 0);
    // Stopped with furthest_ 4 and heard_ 4, 5 <= 4 keeps it off; after one step back heard_ is 3
    // and 4 <= 4 turns it on. During a run `last` is -1, so it stays off.
    set_usable(next_btn_, allowed && heard_ >= 0 && heard_ + 1 <= last);
    // Pausing does not depend on the teacher's setting for hearing sentences again.
    set_usable(pause_btn_, running);
    pause_btn_->setText(paused_ ? RESUME_TEXT : PAUSE_TEXT);
}

void ReadingControls::set_usable(QPushButton* button, bool usable) {
    if (!usable && button->hasFocus() && focus_home_) {
        focus_home_(); // before Qt hands the focus to the next button
    }
    button->setEnabled(usable);
}

QString ReadingControls::indicator_text() const {
    return indicator_->text();
}

void ReadingControls::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    refresh(); // the teacher may have changed "Réécoute à la demande" meanwhile
}

// During a run the press is only posted, and heard_ waits for show_position(). Afterwards the
// target is worked out here and sent out as a signal.
void ReadingControls::ask(ReadingCommand command) {
    if (mode_ == Mode::running && commands_) {
        commands_->post(command);
        asked_ = true; // heard between two readings: said at once, so the pupil does not press again
        show_indicator();
        return;
    }
    if ((mode_ != Mode::ended && mode_ != Mode::stopped) || heard_ < 0) {
        return;
    }
    int target = heard_;
    if (command == ReadingCommand::previous) {
        target = heard_ - 1;
    } else if (command == ReadingCommand::next) {
        target = heard_ + 1;
    }
    // Once stopped, a sentence the run has not reached stays out of hearing: with furthest_ 4,
    // target 5 is refused even if count_ is 10.
    if (target < 0 || target >= count_ || (mode_ == Mode::stopped && target > furthest_)) {
        return;
    }
    heard_ = target; // a second click before this reading starts goes on from here
    refresh();
    Q_EMIT extra_reading_requested(target);
}

// The flag is passed to the run through its commands; the label and the indicator change at once,
// without waiting for the run to answer.
void ReadingControls::toggle_pause() {
    if (mode_ != Mode::running || !commands_) {
        return;
    }
    paused_ = !paused_;
    commands_->set_paused(paused_);
    show_indicator();
    refresh();
    Q_EMIT status_changed(paused_ ? QStringLiteral("Dictée en pause : ▶ Reprendre (F6) pour continuer.")
                                  : QStringLiteral("La dictée reprend."),
                          false);
}

// At a stop, the place comes from run_at_, not where_, which may hold a sentence heard again
// since. Stopped at index 4 of 10, it reads « Arrêtée à la phrase 5 / 10 ».
void ReadingControls::show_indicator() {
    if (mode_ == Mode::stopped && run_at_ && !hearing_again_) {
        indicator_->setText(
            QStringLiteral("Arrêtée à la phrase %1 / %2").arg(run_at_->sentence + 1).arg(run_at_->count));
        return;
    }
    if (!has_position_) {
        indicator_->clear();
        return;
    }
    // The sentence gains 1 for display, while the reading number is shown as given.
    QString text = QStringLiteral("Phrase %1 / %2").arg(where_.sentence + 1).arg(where_.count);
    if (where_.extra) {
        text += QStringLiteral(" · réécoute");
    } else {
        text += QStringLiteral(" · lecture %1 / %2").arg(where_.reading).arg(where_.readings);
    }
    // asked_ and paused_ add their notes only during a run, and both may show together.
    if (mode_ == Mode::running && asked_) {
        text += QStringLiteral(" · réécoute demandée");
    }
    if (mode_ == Mode::running && paused_) {
        text += QStringLiteral(" · pause demandée");
    }
    indicator_->setText(text);
}

} // namespace velora
