/*
 * Lists a dictation's sentences with the voice each will be heard in, and lets the teacher record,
 * import, play or delete that voice. Audio comes either for one sentence, stored at once, or for
 * the whole dictation, held in whole_ and cut at its pauses until keep_pieces() stores the parts.
 * After a change rebuild_rows() makes the list afresh from the voice folder and the recording and
 * playing state. One recording and one playback at most are current; recorder_ and play_token_ say
 * whether there is one. An empty voice_dir_ turns recording and importing off.
 */
#include "teacher/ui/teacher_voice_panel.h"

#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "base/worker.h"
#include "dictation/audio_decoding.h"
#include "dictation/audio_output.h"
#include "dictation/sentences.h"
#include "dictation/stop_token.h"
#include "dictation/teacher_voice.h"
#include "dictation/voice_recorder.h"
#include "dictation/voice_split.h"
#include "teacher/ui/panel_label.h"
#include "teacher/ui/sentence_voice_row.h"
#include "teacher/ui/waveform_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Often enough for a lively level meter; SDL's queue holds what comes in between.
constexpr int LEVEL_POLL_MS = 50;
// A recording that never went over this level heard nothing (a muted or missing microphone).
constexpr double SILENT_LEVEL = 0.01;
// The waveform is reduced to this many columns whatever the recording's length.
constexpr std::size_t WAVEFORM_COLUMNS = 800;
// Extensions are given in both cases because a file dialog may tell them apart.
const QString AUDIO_FILTER = QStringLiteral("Fichiers audio (*.wav *.mp3 *.ogg *.WAV *.MP3 *.OGG)");

QString seconds_text(double seconds) {
    return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// Starts with no sentences and no folder, so the last call leaves the whole-dictation buttons
// disabled until show_sentences() brings both.
TeacherVoicePanel::TeacherVoicePanel(std::shared_ptr<const SharedContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("editor_voice_panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    preview_count_ = make_panel_label(this, QStringLiteral("Aperçu de la lecture"), verdana(12, true));
    preview_count_->setObjectName(QStringLiteral("editor_preview_title"));
    column->addWidget(preview_count_);
    preview_ = new QListWidget(this);
    preview_->setObjectName(QStringLiteral("editor_preview"));
    preview_->setWordWrap(true);
    preview_->setFont(verdana(10));
    preview_->setSelectionMode(QAbstractItemView::NoSelection);
    preview_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows' wrapped text takes the height the list's width gives it.
    preview_->viewport()->installEventFilter(this);
    column->addWidget(preview_, 1);

    auto* whole_buttons = new QVBoxLayout();
    record_whole_btn_ = new QPushButton(QStringLiteral("🎙 Enregistrer toute la dictée"), this);
    record_whole_btn_->setObjectName(QStringLiteral("editor_record_whole_btn"));
    record_whole_btn_->setToolTip(
        QStringLiteral("Lisez toute la dictée d’un trait : elle est coupée à vos pauses, un morceau par phrase"));
    import_whole_btn_ = new QPushButton(QStringLiteral("Importer toute la dictée…"), this);
    import_whole_btn_->setObjectName(QStringLiteral("editor_import_whole_btn"));
    import_whole_btn_->setToolTip(QStringLiteral("Un fichier WAV, MP3 ou OGG de toute la dictée, coupé à ses pauses"));
    whole_buttons->addWidget(record_whole_btn_);
    whole_buttons->addWidget(import_whole_btn_);
    column->addLayout(whole_buttons);
    split_message_ = make_panel_label(this, QString(), verdana(9));
    split_message_->setObjectName(QStringLiteral("editor_split_message"));
    split_message_->setWordWrap(true);
    split_message_->hide();
    column->addWidget(split_message_);
    waveform_ = new WaveformView(this);
    waveform_->hide();
    column->addWidget(waveform_);
    keep_pieces_btn_ = new QPushButton(QStringLiteral("Garder ces morceaux"), this);
    keep_pieces_btn_->setObjectName(QStringLiteral("editor_keep_pieces_btn"));
    keep_pieces_btn_->setToolTip(QStringLiteral("Enregistre chaque morceau comme la voix de sa phrase"));
    keep_pieces_btn_->hide();
    column->addWidget(keep_pieces_btn_);

    level_timer_ = new QTimer(this);
    level_timer_->setInterval(LEVEL_POLL_MS);
    connect(level_timer_, &QTimer::timeout, this, &TeacherVoicePanel::poll_recorder);
    connect(record_whole_btn_, &QPushButton::clicked, this, &TeacherVoicePanel::record_whole);
    connect(import_whole_btn_, &QPushButton::clicked, this, &TeacherVoicePanel::import_whole);
    connect(keep_pieces_btn_, &QPushButton::clicked, this, &TeacherVoicePanel::keep_pieces);
    update_whole_buttons();
}

// The worker playing a file does not depend on the panel and would play on after it; its posted
// end then finds the QPointer null and does nothing.
TeacherVoicePanel::~TeacherVoicePanel() {
    if (play_token_) {
        context_->audio_output->stop(play_token_, false);
    }
}

// Takes the sentences as the text stands now and the folder their voices are kept in. The same
// folder means the same dictation being edited, so a recording, a playback or an uncut whole goes
// on; another folder ends all three, which belonged to the former one.
void TeacherVoicePanel::show_sentences(const std::vector<std::string>& sentences,
                                       const std::filesystem::path& voice_dir) {
    if (voice_dir != voice_dir_) {
        // Dropped rather than finished: finishing would store the audio or show it for cutting.
        abandon_recording();
        stop_playing();
        whole_.reset();
        waveform_->hide();
        keep_pieces_btn_->hide();
        split_message_->hide();
    }
    // Compared before sentences_ is replaced. When only the wording changes, the count is equal
    // and the cuts the teacher moved stay where they are.
    const bool count_changed = sentences.size() != sentences_.size();
    sentences_ = sentences;
    voice_dir_ = voice_dir;
    rebuild_rows();
    if (whole_ && count_changed) {
        // whole_ still counts as set after the move but its audio is gone, until show_whole() puts
        // it back.
        show_whole(std::move(*whole_)); // cut again for the new number of sentences
    }
    update_whole_buttons();
}

// Rows are never updated for a new text, only replaced. What a row shows of a recording or a
// playback in progress is therefore put back from the panel's fields, or a rebuild in the middle
// of one would lose it.
void TeacherVoicePanel::rebuild_rows() {
    // Whether each sentence will be heard in the teacher's voice, as the text stands now.
    const std::vector<VoiceState> voices = !voice_dir_.empty()
                                               ? voice_states(voice_dir_, sentences_)
                                               : std::vector<VoiceState>(sentences_.size(), VoiceState::synthesis);
    // The old rows go later (one of them may be the sender of this call): until then they are
    // nameless and hidden, so nothing finds them in place of the new ones.
    for (int k = 0; k < preview_->count(); ++k) {
        if (QWidget* old = preview_->itemWidget(preview_->item(k))) {
            old->setObjectName(QString());
            old->hide();
        }
    }
    preview_->clear();
    for (std::size_t k = 0; k < sentences_.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        const QString sentence = qs(sentences_[k]);
        const QString spoken = qs(prepare_spoken_text(sentences_[k])).simplified();
        const VoiceState voice = voices[k];
        const QString heard = voice == VoiceState::recorded  ? QStringLiteral("🎙 voix de l’enseignant")
                              : voice == VoiceState::to_redo ? QStringLiteral("⚠ enregistrement à refaire : 🔊 ")
                                                             : QStringLiteral("🔊 ");
        // Without a recording, sentence 2 reads "2. " and its text, then the text as the synthesis
        // will speak it on a second line. With one, the second line only names the teacher's
        // voice, since the synthesis is not used.
        auto* item =
            new QListWidgetItem(QString::number(number) + QStringLiteral(". ") + sentence + QStringLiteral("\n") +
                                (voice == VoiceState::recorded ? heard : heard + spoken));
        // The item also carries the plain sentence, the spoken text and the name of the voice
        // state, so they can be read without the row widget.
        item->setData(Qt::UserRole, sentence);
        item->setData(Qt::UserRole + 1, spoken);
        item->setData(Qt::UserRole + 2, qs(voice_state_name(voice)));
        preview_->addItem(item);
        auto* voice_row = new SentenceVoiceRow(number, sentence, spoken, voice, preview_);
        preview_->setItemWidget(item, voice_row);
        // recording_target_ keeps its last value once a recording ends, so it means something only
        // while recorder_ is set.
        const bool recording_this = recorder_ && recording_target_ == number;
        voice_row->set_recording(recording_this);
        // While the whole dictation is recorded the target is 0, which no row has, so every row is
        // busy; while one sentence is recorded its own row stays usable to stop it.
        voice_row->set_busy(voice_dir_.empty() || (recorder_ && !recording_this));
        voice_row->set_playing(play_token_ && playing_number_ == number);
        // The number is captured by value and stays right because any change of the sentences
        // replaces the rows and these connections.
        connect(voice_row, &SentenceVoiceRow::record_clicked, this, [this, number] { record_sentence(number); });
        connect(voice_row, &SentenceVoiceRow::play_clicked, this, [this, number] { play_sentence(number); });
        connect(voice_row, &SentenceVoiceRow::import_clicked, this, [this, number] { import_for_sentence(number); });
        connect(voice_row, &SentenceVoiceRow::delete_clicked, this, [this, number] { delete_voice(number); });
    }
    fit_rows();
    preview_count_->setText(sentences_.empty() ? QStringLiteral("Aperçu de la lecture")
                            : sentences_.size() == 1
                                ? QStringLiteral("Aperçu de la lecture : 1 phrase")
                                : QStringLiteral("Aperçu de la lecture : %1 phrases").arg(sentences_.size()));
}

// A list item does not follow the height of its widget, so each gets the height its row needs at
// the current width. A row without a height for width counts as -1, and its minimum height is
// taken.
void TeacherVoicePanel::fit_rows() {
    const int width = preview_->viewport()->width();
    for (int k = 0; k < preview_->count(); ++k) {
        QListWidgetItem* item = preview_->item(k);
        if (QWidget* voice_row = preview_->itemWidget(item)) {
            const int height = voice_row->hasHeightForWidth() ? voice_row->heightForWidth(width) : -1;
            item->setSizeHint(QSize(width, std::max(height, voice_row->minimumSizeHint().height())));
        }
    }
}

// The viewport is watched rather than the panel because a scroll bar that appears narrows it too,
// and the text then wraps differently.
bool TeacherVoicePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == preview_->viewport() && event->type() == QEvent::Resize) {
        fit_rows();
    }
    return QWidget::eventFilter(watched, event);
}

// Sentences are numbered from 1 and list rows from 0. Numbers outside the list give null,
// including 0, the target of a whole recording, so callers test the result.
SentenceVoiceRow* TeacherVoicePanel::row(int number) const {
    if (number < 1 || number > preview_->count()) {
        return nullptr;
    }
    return qobject_cast<SentenceVoiceRow*>(preview_->itemWidget(preview_->item(number - 1)));
}

// Common to both kinds of recording: target is a sentence's number, or 0 for the whole dictation.
// False means the recorder could not be made; the message has been sent and recorder_ is still
// null.
bool TeacherVoicePanel::start_recording(int target) {
    // Silenced before the microphone opens, or the playback could be recorded with the voice.
    stop_playing();
    try {
        recorder_ = std::make_unique<VoiceRecorder>();
    } catch (const std::exception& e) {
        Q_EMIT message(qs(e.what()), true);
        return false;
    }
    // These fields are set before the rebuild, which reads them to mark the row being recorded.
    recording_target_ = target;
    loudest_ = 0.0;
    level_timer_->start();
    rebuild_rows();
    update_whole_buttons();
    return true;
}

// The same button starts and stops: with a recording in progress, a click finishes it whatever the
// number given, and starts no other.
void TeacherVoicePanel::record_sentence(int number) {
    if (recorder_) {
        finish_recording();
        return;
    }
    if (voice_dir_.empty() || number < 1 || number > static_cast<int>(sentences_.size())) {
        return;
    }
    if (start_recording(number)) {
        Q_EMIT message(QStringLiteral("Phrase %1 : lisez-la au microphone, puis « ■ Arrêter ».").arg(number), false);
    }
}

void TeacherVoicePanel::record_whole() {
    if (recorder_) {
        finish_recording();
        return;
    }
    if (voice_dir_.empty() || sentences_.empty()) {
        return;
    }
    // The caption is set after the start, and update_whole_buttons() leaves it alone as long as
    // the whole recording lasts.
    if (start_recording(0)) {
        record_whole_btn_->setText(QStringLiteral("■ Arrêter (0,0 s)"));
        Q_EMIT message(QStringLiteral("Lisez toute la dictée en marquant une pause entre les phrases, "
                                      "puis « ■ Arrêter »."),
                       false);
    }
}

void TeacherVoicePanel::poll_recorder() {
    if (!recorder_) {
        level_timer_->stop();
        return;
    }
    const double level = recorder_->collect();
    // The peak is kept over the whole recording because finish_recording() judges silence by it: a
    // quiet last moment must not count as a mute microphone.
    loudest_ = std::max(loudest_, level);
    if (recording_target_ == 0) {
        record_whole_btn_->setText(QStringLiteral("■ Arrêter (%1 s)").arg(seconds_text(recorder_->seconds())));
    } else if (SentenceVoiceRow* r = row(recording_target_)) {
        // Reached only if the row exists: the text may have lost that sentence since the recording
        // began.
        r->set_level(level, recorder_->seconds());
    }
}

void TeacherVoicePanel::abandon_recording() {
    level_timer_->stop();
    recorder_.reset();
}

// Both callers have checked that recorder_ is set; it is used here without a test.
void TeacherVoicePanel::finish_recording() {
    level_timer_->stop();
    // Takes in what arrived since the last poll, so a word spoken just before the stop still
    // counts for the level.
    const double last = recorder_->collect();
    const double loudest = std::max(loudest_, last);
    PcmAudio pcm = recorder_->finish();
    // Released before the rows and buttons are refreshed below, which would otherwise still show a
    // recording.
    recorder_.reset();
    const int target = recording_target_;
    // One sample per instant, as the audio is mono: 88200 samples at 44100 a second make 2.0 s,
    // shown as "2,0".
    const double seconds = static_cast<double>(pcm.samples.size()) / pcm.sample_rate;
    // A peak of 0.004, for example, is under the limit of 0.01: store_recording() is not reached,
    // so an earlier recording of the sentence is left as it was.
    if (loudest < SILENT_LEVEL) {
        Q_EMIT message(QStringLiteral("Le microphone n’a rien entendu : rien n’est enregistré. "
                                      "Vérifiez qu’il est branché et non coupé."),
                       true);
    } else if (target == 0) {
        show_whole(std::move(pcm));
    } else {
        try {
            store_recording(voice_dir_, sentences_, target, pcm);
            Q_EMIT message(QStringLiteral("Phrase %1 enregistrée (%2 s).").arg(target).arg(seconds_text(seconds)),
                           false);
        } catch (const std::exception& e) {
            Q_EMIT message(qs(e.what()), true);
        }
    }
    rebuild_rows();
    update_whole_buttons();
}

void TeacherVoicePanel::import_for_sentence(int number) {
    if (voice_dir_.empty()) {
        return;
    }
    // No value means the teacher closed the dialog without choosing; nothing changes and nothing
    // is said.
    const std::optional<QString> file = context_->dialogs->ask_open_file(
        window(), {QStringLiteral("Enregistrement de la phrase %1").arg(number), AUDIO_FILTER});
    if (!file) {
        return;
    }
    try {
        // The name goes through path_from_utf8() because a path built straight from a narrow
        // string would, on Windows, read its accents in the system's code page.
        import_recording(voice_dir_, sentences_, number, path_from_utf8(file->toStdString()));
        Q_EMIT message(QStringLiteral("Phrase %1 : « %2 » importé.")
                           .arg(number)
                           .arg(qs(path_to_utf8(path_from_utf8(file->toStdString()).filename()))),
                       false);
    } catch (const std::exception& e) {
        Q_EMIT message(qs(e.what()), true);
    }
    rebuild_rows();
}

void TeacherVoicePanel::delete_voice(int number) {
    if (voice_dir_.empty() ||
        !context_->dialogs->ask_yes_no(window(), QStringLiteral("Supprimer l’enregistrement"),
                                       QStringLiteral("Supprimer l’enregistrement de la phrase %1 ? "
                                                      "La synthèse vocale la lira.")
                                           .arg(number))) {
        return;
    }
    // playing_number_ is 0 when nothing plays, so it cannot match a row. The playback is stopped
    // before the deletion because a file in use may refuse to be deleted.
    if (playing_number_ == number) {
        stop_playing();
    }
    try {
        delete_recording(voice_dir_, sentences_, number);
        Q_EMIT message(QStringLiteral("Enregistrement de la phrase %1 supprimé.").arg(number), false);
    } catch (const std::exception& e) {
        Q_EMIT message(qs(e.what()), true);
    }
    rebuild_rows();
}

// Works as a switch. With sentence 3 playing, a click on 3 only stops it, while a click on 5 stops
// 3 and starts 5.
void TeacherVoicePanel::play_sentence(int number) {
    // Worked out before stop_playing(), which clears both fields it reads.
    const bool same = play_token_ && playing_number_ == number;
    stop_playing();
    if (same || number < 1 || number > static_cast<int>(sentences_.size())) {
        return;
    }
    const std::optional<std::filesystem::path> file =
        recording_for(voice_dir_, sentences_[static_cast<std::size_t>(number - 1)]);
    if (!file) {
        return;
    }
    // A new token for each playback: it is what stop_playing() stops and how playing_ended() tells
    // this playback from an earlier one.
    auto token = std::make_shared<StopToken>();
    play_token_ = token;
    playing_number_ = number;
    if (SentenceVoiceRow* r = row(number)) {
        r->set_playing(true);
    }
    // The playback waits for its end on a worker; its end is posted back, and dropped when the
    // panel is gone or another playback took over.
    WorkerHandle::start([output = context_->audio_output, poster = context_->poster, file = *file, token,
                         panel = QPointer<TeacherVoicePanel>(this)](const std::atomic<bool>&) {
        const PlayResult result = output->play(file, token);
        // The panel is tested inside the posted call, on the UI thread where widgets are
        // destroyed, so it cannot vanish between the test and the use.
        poster->post([panel, token, result] {
            if (panel) {
                panel->playing_ended(token, result);
            }
        });
    });
}

// Does nothing when nothing plays, so callers need not ask first.
void TeacherVoicePanel::stop_playing() {
    if (!play_token_) {
        return;
    }
    context_->audio_output->stop(play_token_, false);
    const int number = playing_number_;
    // Forgetting the token also makes the worker's later playing_ended() a stranger, which is
    // dropped.
    play_token_.reset();
    playing_number_ = 0;
    if (SentenceVoiceRow* r = row(number)) {
        r->set_playing(false);
    }
}

// If 5 was started while 3 played, the end of 3 arrives with the old token and is ignored, so it
// neither stops 5 nor reports an error for a playback already given up.
void TeacherVoicePanel::playing_ended(const std::shared_ptr<StopToken>& token, const PlayResult& result) {
    if (token != play_token_) {
        return;
    }
    stop_playing();
    if (!result.ok) {
        Q_EMIT message(qs(result.error), true);
    }
}

// Nothing is written to the voice folder here: the decoded audio only goes on show for cutting,
// and keep_pieces() stores it.
void TeacherVoicePanel::import_whole() {
    if (voice_dir_.empty() || sentences_.empty()) {
        return;
    }
    const std::optional<QString> file =
        context_->dialogs->ask_open_file(window(), {QStringLiteral("Enregistrement de toute la dictée"), AUDIO_FILTER});
    if (!file) {
        return;
    }
    try {
        show_whole(decode_audio_file(path_from_utf8(file->toStdString())));
    } catch (const std::exception& e) {
        Q_EMIT message(qs(e.what()), true);
    }
    update_whole_buttons();
}

// Shows a whole dictation with its proposed cuts, replacing any earlier one. It does not enable
// the keep button, so each caller runs update_whole_buttons() afterwards.
void TeacherVoicePanel::show_whole(PcmAudio mono) {
    const VoiceSplit split = split_at_pauses(mono, sentences_.size());
    waveform_->set_recording(peak_envelope(mono, WAVEFORM_COLUMNS), split.duration, split.cuts);
    // Moved only now, because the split and the envelope above both read the samples.
    whole_ = std::move(mono);
    // There may be more cuts than pauses heard: with 4 cuts and 3 pauses found, the second text
    // says 3 and asks the teacher to place the others.
    const std::size_t wanted = split.cuts.size();
    split_message_->setText(
        (split.pauses_found == wanted
             ? QStringLiteral("%1 s, coupé à %2 pauses pour %3 phrases.")
                   .arg(seconds_text(split.duration))
                   .arg(wanted)
                   .arg(sentences_.size())
             : QStringLiteral("%1 s : %2 pauses entendues pour %3 phrases ; les autres coupures sont à placer.")
                   .arg(seconds_text(split.duration))
                   .arg(split.pauses_found)
                   .arg(sentences_.size())) +
        QStringLiteral(" Faites glisser les lignes rouges si besoin, puis « Garder ces morceaux »."));
    split_message_->show();
    waveform_->show();
    keep_pieces_btn_->show();
}

void TeacherVoicePanel::keep_pieces() {
    if (!whole_ || voice_dir_.empty()) {
        return;
    }
    try {
        // The cuts come from the waveform and not from the split, since the teacher may have
        // dragged them.
        store_pieces(voice_dir_, sentences_, *whole_, waveform_->cuts());
    } catch (const std::exception& e) {
        Q_EMIT message(qs(e.what()), true);
        // The audio and the cuts stay on show after a failure, so the teacher can try again
        // without reading the dictation anew.
        return;
    }
    Q_EMIT message(QStringLiteral("%1 phrases enregistrées dans la voix de l’enseignant.").arg(sentences_.size()),
                   false);
    whole_.reset();
    waveform_->hide();
    keep_pieces_btn_->hide();
    split_message_->hide();
    rebuild_rows();
}

// To be called after any change of the folder, the sentences, the recorder or whole_, on which the
// three buttons depend.
void TeacherVoicePanel::update_whole_buttons() {
    const bool open = !voice_dir_.empty() && !sentences_.empty();
    const bool whole_recording = recorder_ && recording_target_ == 0;
    // During a whole recording this button is the one that stops it, so it stays enabled; during a
    // sentence's recording it is off.
    record_whole_btn_->setEnabled(open && (!recorder_ || whole_recording));
    import_whole_btn_->setEnabled(open && !recorder_);
    keep_pieces_btn_->setEnabled(open && !recorder_ && whole_.has_value());
    // While the whole dictation is recorded the caption belongs to poll_recorder(), which writes
    // the time in it.
    if (!whole_recording) {
        record_whole_btn_->setText(QStringLiteral("🎙 Enregistrer toute la dictée"));
    }
}

} // namespace velora
