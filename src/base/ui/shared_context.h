#pragma once

#include "base/constants.h"
#include "base/database_file.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/result_clock.h"

#include <QImage>
#include <QList>

#include <chrono>
#include <future>
#include <memory>

namespace velora {

class AudioCache;
class AudioOutput;
class Dialogs;
class LiveReadingSettings;
class ResultsSender;
class SpeechService;
class StartupPrefetch;
class TeacherAccess;
class UiPoster;

// What the window needs from its installation: the folders of its root, its configuration and
// the dialogs it shows boxes through. The rest is for tests, which put fakes in; left empty, the
// real ones are used.
struct AppContext {
    AppPaths paths;
    InstallConfig config;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<SpeechService> speech;     // nullptr: the engine the configuration names
    std::shared_ptr<AudioOutput> audio_output; // nullptr: SDL2_mixer's
    ResultClock result_clock;                  // empty: the system clock
    double pause_unit_seconds = 1.0;           // the length of one second of pause
    std::chrono::milliseconds db_busy_timeout{DB_BUSY_TIMEOUT_MS};
    std::chrono::milliseconds results_server_timeout = RESULTS_SERVER_TIMEOUT; // connecting and each answer
    std::chrono::milliseconds results_retry_interval = SYNC_RETRY_INTERVAL;    // while results wait
    // The start's disk work, begun by main before Qt; nullptr: the window does all of it itself.
    std::shared_ptr<StartupPrefetch> prefetch;
    // The window icon's images, decoded by main meanwhile; not valid: the window reads the file.
    std::shared_future<QList<QImage>> window_icon_images;
};

// What the window shares with its tabs: made once, before any tab, by DicteeApp. Each tab keeps
// a reference of its own, so whatever is destroyed first, nothing dangles.
struct SharedContext {
    AppPaths paths;
    InstallConfig config;
    DatabaseFile database;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<UiPoster> poster; // the one way from a worker to the UI thread
    std::shared_ptr<LiveReadingSettings> live_settings;
    std::shared_ptr<AudioCache> audio_cache;
    std::shared_ptr<AudioOutput> audio_output;
    std::shared_ptr<TeacherAccess> teacher_access;
    ResultClock result_clock;
    double pause_unit_seconds = 1.0;
    // Sends the outbox to the results server; nullptr when none is configured.
    std::shared_ptr<ResultsSender> results_sender;
    std::chrono::milliseconds results_server_timeout = RESULTS_SERVER_TIMEOUT;
};

} // namespace velora
