/*
 * Builds the widget for one sentence and turns its button clicks into signals; it records, plays
 * and deletes nothing itself. Whoever listens does the work and reports back through
 * set_recording(), set_level(), set_playing() and set_busy(). The voice state is given once, to
 * the constructor, and texts, colours and buttons follow from it, so another state takes a new
 * row. Which buttons can be pressed is worked out in one place from that state and the recording
 * and busy flags.
 */
#include "teacher/ui/sentence_voice_row.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velora {

namespace {

// The parent owns the button. The name is read as Latin-1, so it should stay plain ASCII.
QPushButton* row_button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setFont(verdana(9));
    return button;
}

// No default case, so a compiler that warns about unhandled enumerators will point here when a
// state is added. Synthesis leaves the switch and shares the final return.
QString state_text(VoiceState state) {
    switch (state) {
    case VoiceState::recorded:
        return QStringLiteral("🎙 voix de l’enseignant : enregistrée");
    case VoiceState::to_redo:
        return QStringLiteral("⚠ enregistrement à refaire (le texte a changé) : synthèse en attendant");
    case VoiceState::synthesis:
        break;
    }
    return QStringLiteral("🔊 synthèse");
}

} // namespace

SentenceVoiceRow::SentenceVoiceRow(int number, const QString& sentence, const QString& spoken, VoiceState state,
                                   QWidget* parent)
    : QFrame(parent), state_(state) {
    setObjectName(QStringLiteral("voice_row_%1").arg(number));
    setAutoFillBackground(true); // over the list item's own text, which stays for screen readers
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    auto* text = new QLabel(QString::number(number) + QStringLiteral(". ") + sentence, this);
    text->setObjectName(QStringLiteral("voice_sentence"));
    text->setWordWrap(true);
    text->setFont(verdana(10, true));
    column->addWidget(text);
    // The spoken form matters only where synthesis will read the sentence, which includes a
    // recording to redo. A valid recording is heard instead, so the line is left out.
    if (state != VoiceState::recorded) {
        auto* heard = new QLabel(QStringLiteral("🔊 ") + spoken, this);
        heard->setWordWrap(true);
        heard->setFont(verdana(9));
        set_text_color(heard, ThemeRole::muted);
        column->addWidget(heard);
    }
    state_label_ = new QLabel(state_text(state), this);
    state_label_->setObjectName(QStringLiteral("voice_state"));
    state_label_->setFont(verdana(9));
    state_label_->setWordWrap(true);
    // The state's name is also kept as a property, which can be read without parsing the French
    // label.
    state_label_->setProperty("voice_state", qs(voice_state_name(state)));
    set_text_color(state_label_, state == VoiceState::recorded  ? ThemeRole::done
                                 : state == VoiceState::to_redo ? ThemeRole::notice
                                                                : ThemeRole::info);
    column->addWidget(state_label_);

    // Two by two: a narrow preview still shows every button's whole name.
    auto* buttons = new QGridLayout();
    buttons->setSpacing(4);
    record_btn_ = row_button(this, "voice_record_btn", QStringLiteral("🎙 Enregistrer"),
                             QStringLiteral("Enregistre la phrase au microphone ; un second clic l’arrête"));
    play_btn_ = row_button(this, "voice_play_btn", QStringLiteral("▶ Écouter"),
                           QStringLiteral("Fait entendre l’enregistrement de la phrase"));
    import_btn_ = row_button(this, "voice_import_btn", QStringLiteral("Importer un fichier…"),
                             QStringLiteral("Prend un fichier WAV, MP3 ou OGG comme enregistrement de la phrase"));
    delete_btn_ = row_button(this, "voice_delete_btn", QStringLiteral("Supprimer"),
                             QStringLiteral("Supprime l’enregistrement : la synthèse lira la phrase"));
    buttons->addWidget(record_btn_, 0, 0);
    buttons->addWidget(play_btn_, 0, 1);
    buttons->addWidget(import_btn_, 1, 0);
    buttons->addWidget(delete_btn_, 1, 1);
    column->addLayout(buttons);

    // Each click is passed on unchanged. Record and play send the same signal to start and to
    // stop, so the receiver has to know which one is meant.
    connect(record_btn_, &QPushButton::clicked, this, &SentenceVoiceRow::record_clicked);
    connect(play_btn_, &QPushButton::clicked, this, &SentenceVoiceRow::play_clicked);
    connect(import_btn_, &QPushButton::clicked, this, &SentenceVoiceRow::import_clicked);
    connect(delete_btn_, &QPushButton::clicked, this, &SentenceVoiceRow::delete_clicked);
    // Sets the first enabled states; until this call all four buttons would be clickable.
    update_buttons();
}

// Safe to repeat with the same value: a second true keeps the existing meter, a second false finds
// none to delete.
void SentenceVoiceRow::set_recording(bool recording) {
    recording_ = recording;
    record_btn_->setText(recording ? QStringLiteral("■ Arrêter") : QStringLiteral("🎙 Enregistrer"));
    // Made for a recording only: the window's other progress bars stay the only ones otherwise.
    if (recording && level_meter_ == nullptr) {
        level_meter_ = new QProgressBar(this);
        level_meter_->setObjectName(QStringLiteral("voice_level"));
        level_meter_->setRange(0, 100);
        level_meter_->setTextVisible(true);
        level_meter_->setMaximumHeight(14);
        // The layout is the constructor's column, so the meter appears under the buttons.
        layout()->addWidget(level_meter_);
        // Starts the bar at 0 with "0.0 s" in place of the default percentage, before the first
        // level arrives.
        set_level(0.0, 0.0);
    } else if (!recording && level_meter_ != nullptr) {
        // Deleting the widget also takes it out of the layout. The pointer must be cleared as
        // well, since set_level() tests it.
        delete level_meter_;
        level_meter_ = nullptr;
    }
    update_buttons();
}

// A level that arrives when no meter exists is ignored. For example 0.456 and 12.34 seconds show
// 46 and "12.3 s". The progress bar ignores values outside 0 to 100, so the level has to stay
// between 0 and 1.
void SentenceVoiceRow::set_level(double level, double seconds) {
    if (level_meter_ == nullptr) {
        return;
    }
    level_meter_->setValue(static_cast<int>(std::lround(level * 100.0)));
    level_meter_->setFormat(QStringLiteral("%1 s").arg(seconds, 0, 'f', 1));
}

// Changes the label only; whether the button can be pressed still depends on update_buttons().
void SentenceVoiceRow::set_playing(bool playing) {
    play_btn_->setText(playing ? QStringLiteral("■ Arrêter l’écoute") : QStringLiteral("▶ Écouter"));
}

void SentenceVoiceRow::set_busy(bool busy) {
    busy_ = busy;
    update_buttons();
}

// Called after each change of a flag. While this row records, only the record button works, even
// if busy, so that the recording can be stopped. When idle, a recording to redo can be replaced or
// deleted but not played, and plain synthesis has nothing to play or delete.
void SentenceVoiceRow::update_buttons() {
    record_btn_->setEnabled(recording_ || !busy_);
    play_btn_->setEnabled(!recording_ && !busy_ && state_ == VoiceState::recorded);
    import_btn_->setEnabled(!recording_ && !busy_);
    delete_btn_->setEnabled(!recording_ && !busy_ && state_ != VoiceState::synthesis);
}

} // namespace velora
