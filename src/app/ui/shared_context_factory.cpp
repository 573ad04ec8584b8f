/*
 * Assembles the shared context from the window's context and the stored settings. The settings in
 * force feed the live reading settings and the teacher access, while the speech engine goes into
 * the audio cache. The results sender reports through a listener on its own thread, which reaches
 * the status line only by posting through the poster.
 */
#include "app/ui/shared_context_factory.h"

#include "base/ui/qt_text.h"
#include "base/ui/ui_poster.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/playback.h"
#include "dictation/speech_service.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "store/settings_store.h"
#include "teacher/teacher_access.h"

#include <iostream>
#include <string>

namespace velora {

namespace {

// Without a results server nothing is sent: the results wait in the outbox for one to be set.
std::shared_ptr<ResultsSender> make_results_sender(const AppContext& context, const DatabaseFile& database,
                                                   std::shared_ptr<UiPoster> poster, StatusSink show_status) {
    const ResultsConfig& results = context.config.results;
    if (results.server.empty()) {
        return nullptr;
    }
    ResultsServerSettings server = results_server_settings(results);
    // Replaces any timeout that came with the configuration's settings; the shared context carries
    // the same value.
    server.timeout = context.results_server_timeout;
    // On the sender's thread: the failure goes to the diagnostic output once until it changes,
    // and the pupil who just saved reads that the result is safe here.
    auto last_diagnostic = std::make_shared<std::string>();
    // The last diagnostic sits behind a shared pointer because this lambda is not mutable; copies
    // of the listener also compare with the same text.
    auto listener = [poster = std::move(poster), last_diagnostic,
                     show_status = std::move(show_status)](const ResultsSender::Report& report) {
        const SyncOutcome& outcome = report.outcome;
        if (!outcome.failed) {
            // Forgetting the text on success lets the same failure be printed again: A, A,
            // success, A prints A twice.
            last_diagnostic->clear();
            return;
        }
        if (outcome.diagnostic != *last_diagnostic) {
            *last_diagnostic = outcome.diagnostic;
            std::cerr << outcome.diagnostic << std::endl;
        }
        // Reports that do not follow a save stay silent for the pupil. Calling an empty sink would
        // throw, hence the last test.
        if (report.after_save && outcome.pending > 0 && show_status) {
            poster->post([show_status] { show_status(qs(std::string(RESULT_KEPT_ON_THIS_PC)), false); });
        }
    };
    return std::make_shared<ResultsSender>(database, PgResultsServer(std::move(server)), results.poste,
                                           context.results_retry_interval, std::move(listener));
}

} // namespace

std::shared_ptr<SharedContext> make_shared_context(const AppContext& context, const StoredSettings& stored,
                                                   std::shared_ptr<UiPoster> poster, StatusSink show_status) {
    const DatabaseFile database(context.paths.db_path, context.db_busy_timeout);
    const StartupSettings settings = read_startup_settings(stored, context.config);
    if (!settings.setting_resets.empty()) {
        // The sink is copied here, since the original is moved into the results sender below.
        poster->post(
            [show_status, text = setting_resets_text(settings.setting_resets)] { show_status(qs(text), true); });
    }
    std::shared_ptr<SpeechService> speech =
        context.speech ? context.speech : make_speech_service(context.config.speech, context.config.network);
    // The values are positional and must follow SharedContext's own order. The sender is null when
    // no server is configured.
    return std::make_shared<SharedContext>(SharedContext{
        context.paths, context.config, database, context.dialogs, poster,
        std::make_shared<LiveReadingSettings>(settings),
        std::make_shared<AudioCache>(context.paths.cache_dir, std::move(speech)),
        context.audio_output ? context.audio_output : sdl_audio_output(),
        std::make_shared<TeacherAccess>(database, settings.teacher_password_hash), context.result_clock,
        context.pause_unit_seconds, make_results_sender(context, database, poster, std::move(show_status)),
        context.results_server_timeout});
}

} // namespace velora
