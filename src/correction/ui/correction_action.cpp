#include "correction/ui/correction_action.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "base/ui/ui_poster.h"
#include "correction/comparison.h"
#include "correction/gap_correction.h"
#include "correction/result_recording.h"
#include "dictation/live_settings.h"
#include "store/results_sender.h"
#include "text/utf8.h"

#include <QPointer>

#include <algorithm>
#include <iostream>
#include <system_error>

namespace velora {

CorrectionPreparation french_correction_preparation() {
    return [](const std::string& reference, const CorrectionOptions& options) {
        prepare_correction(reference, options);
        return french_language_data(options.dictionary_path, options.lang_code, options.cache_dir);
    };
}

CorrectionAction::CorrectionAction(std::shared_ptr<const SharedContext> context, QObject* parent,
                                   CorrectionPreparation preparation)
    : QObject(parent), context_(std::move(context)), preparation_(std::move(preparation)), poster_(context_->poster) {
    if (!poster_) {
        poster_ = std::make_shared<UiPoster>(this);
        own_poster_ = true;
    }
}

CorrectionAction::~CorrectionAction() {
    for (const std::unique_ptr<Prepared>& p : prepared_) {
        p->worker.handle().request_stop();
    }
    if (own_poster_) {
        poster_->detach(); // what the workers still post is dropped
    }
    prepared_.clear(); // waits for each worker
}

void CorrectionAction::correct(const TypedCopy& copy) {
    const std::string student = trim_white_space(copy.student);
    if (copy.reference.empty() || student.empty()) {
        Q_EMIT status_changed(QStringLiteral("Sélectionnez une dictée et saisissez le prénom."), true);
        return;
    }
    if (!copy.gaps.empty()) {
        const bool answered = std::any_of(copy.gap_answers.begin(), copy.gap_answers.end(),
                                          [](const std::string& a) { return !trim_white_space(a).empty(); });
        if (!answered) {
            Q_EMIT status_changed(QStringLiteral("Complète au moins un trou avant de corriger."), true);
            return;
        }
    } else if (prepare_student_text(copy.typed).empty()) {
        Q_EMIT status_changed(QStringLiteral("Veuillez entrer du texte avant de corriger."), true);
        return;
    }
    Q_EMIT accepted();
    WaitingCopy complete{copy, student, context_->live_settings->lang_code()};
    Prepared& prepared = prepared_for(copy.reference, complete.lang_code);
    if (prepared.data) {
        waiting_.reset();
        run(complete, *prepared.data);
        return;
    }
    // Still being made ready (on a new PC the dictionary's readings take a few seconds once): the
    // copy is kept as it is now and corrected as soon as it is.
    waiting_ = std::move(complete);
    Q_EMIT status_changed(QStringLiteral("Correction en cours…"), false);
}

void CorrectionAction::prepare(const std::string& reference) {
    if (!reference.empty()) {
        prepared_for(reference, context_->live_settings->lang_code());
    }
}

bool CorrectionAction::prepared(const std::string& reference) const {
    const std::string lang_code = context_->live_settings->lang_code();
    return std::any_of(prepared_.begin(), prepared_.end(), [&](const std::unique_ptr<Prepared>& p) {
        return p->reference == reference && p->lang_code == lang_code && p->data.has_value();
    });
}

CorrectionAction::Prepared& CorrectionAction::prepared_for(const std::string& reference, const std::string& lang_code) {
    for (const std::unique_ptr<Prepared>& p : prepared_) {
        if (p->reference == reference && p->lang_code == lang_code) {
            return *p;
        }
    }
    // Those of other texts that ended: only their data is kept, and a few of them.
    constexpr std::size_t KEPT = 8;
    if (prepared_.size() >= KEPT) {
        const auto ended = std::find_if(prepared_.begin(), prepared_.end(),
                                        [](const std::unique_ptr<Prepared>& p) { return p->data.has_value(); });
        if (ended != prepared_.end()) {
            prepared_.erase(ended);
        }
    }
    auto p = std::make_unique<Prepared>();
    p->reference = reference;
    p->lang_code = lang_code;
    CorrectionOptions options;
    options.lang_code = lang_code;
    options.cache_dir = context_->paths.cache_dir;
    // Made here, on the window's thread; the worker only moves it into what it posts.
    std::function<void(LanguageData)> hand_over = [self = QPointer<CorrectionAction>(this), reference,
                                                   lang_code](LanguageData data) {
        if (self) {
            self->preparation_ended(reference, lang_code, std::move(data));
        }
    };
    try {
        p->worker =
            ScopedWorker(WorkerHandle::start([preparation = preparation_, reference, options, poster = poster_,
                                              hand_over = std::move(hand_over)](const std::atomic<bool>& stop) mutable {
                LanguageData data;
                if (!stop) {
                    try {
                        data = preparation(reference, options);
                    } catch (const std::exception& e) {
                        std::cerr << "[CORRECTION] préparation : " << e.what() << std::endl;
                    }
                }
                // Also after a failure, so that a waiting copy is corrected (with what there is).
                poster->post([hand_over = std::move(hand_over), data = std::move(data)]() mutable {
                    hand_over(std::move(data));
                });
            }));
    } catch (const std::system_error&) {
        // No thread: made ready here, once.
        p->data = preparation_(reference, options);
    }
    prepared_.push_back(std::move(p));
    return *prepared_.back();
}

void CorrectionAction::preparation_ended(const std::string& reference, const std::string& lang_code,
                                         LanguageData data) {
    for (const std::unique_ptr<Prepared>& p : prepared_) {
        if (p->reference == reference && p->lang_code == lang_code && !p->data) {
            p->data = std::move(data);
            Q_EMIT prepared_text(reference);
            if (waiting_ && waiting_->copy.reference == reference && waiting_->lang_code == lang_code) {
                const WaitingCopy copy = std::move(*waiting_);
                waiting_.reset();
                run(copy, *p->data);
            }
            return;
        }
    }
}

void CorrectionAction::run(const WaitingCopy& waiting, const LanguageData& data) {
    const TypedCopy& copy = waiting.copy;
    if (!copy.gaps.empty()) {
        correct_gaps(waiting, data);
        return;
    }
    // Trimmed, apostrophes made typographic: this is also the text stored with the result.
    const std::string student_text = prepare_student_text(copy.typed);
    // The scheme in use and the voice the data was made for: homophones are words it says alike.
    const MarkingScheme scheme = context_->live_settings->marking_scheme();
    const CorrectionReport report = correct_dictation(copy.reference, student_text, scheme, data);
    if (!report.refusal.empty()) {
        // Too long to correct: nothing stored, the pupil's text stays as typed.
        Q_EMIT status_changed(qs(report.refusal), true);
        Q_EMIT not_stored();
        return;
    }
    CorrectedCopy stored_copy{waiting.student, copy.cls, copy.dictation, student_text, copy.reference};
    stored_copy.mode = copy.mode;
    stored_copy.reviewed_words = copy.reviewed_words;
    stored_copy.voice = waiting.lang_code;
    const bool second = copy.attempt > 1 && copy.first_id;
    stored_copy.attempt = second ? std::min<std::int64_t>(copy.attempt, MAX_RESULT_ATTEMPTS) : 1;
    store(std::move(stored_copy), report, second ? copy.first_id : std::nullopt);
}

void CorrectionAction::correct_gaps(const WaitingCopy& waiting, const LanguageData& data) {
    const TypedCopy& copy = waiting.copy;
    const GapDictation dictation{copy.reference, copy.gaps};
    const GapCorrection corrected =
        velora::correct_gaps(dictation, copy.gap_answers, context_->live_settings->marking_scheme(), data);
    CorrectedCopy stored_copy{waiting.student, copy.cls, copy.dictation, filled_gap_text(dictation, copy.gap_answers),
                              copy.reference};
    stored_copy.mode = std::string(RESULT_MODE_GAPS);
    stored_copy.voice = waiting.lang_code;
    store(std::move(stored_copy), corrected.report);
}

void CorrectionAction::store(CorrectedCopy copy, const CorrectionReport& report, std::optional<long long> first_id) {
    // The count line of the correction's header, so that the two never give another number of words.
    Q_EMIT scored(QStringLiteral("Score : %1% | %2").arg(report.score).arg(qs(report.count_line)));
    Q_EMIT status_changed(QStringLiteral("Correction terminée. Score : %1%").arg(report.score), false);
    // The reference goes with the result, so the teacher sees this correction again whatever
    // becomes of the dictation file.
    long long id = 0;
    try {
        if (first_id) {
            // The link follows the result to the results server, where ids are the server's own.
            copy.first_uid = result_uid(context_->database, *first_id);
        }
        id = save_correction(context_->database, copy, report, context_->config.results.poste, context_->result_clock);
    } catch (const std::exception& e) {
        // Not stored, so not reported as done: the pupil's typing stays and the button lets them retry.
        std::cerr << "[ERREUR RÉSULTAT] " << e.what() << std::endl;
        Q_EMIT status_changed(QStringLiteral("Erreur : résultat non enregistré (%1)").arg(qs(french_failure(e))), true);
        Q_EMIT not_stored();
        return;
    }
    if (context_->results_sender) {
        context_->results_sender->result_saved();
    }
    Q_EMIT stored(report, id);
}

} // namespace velora
