/*
 * Registers the pregen command, which fills the audio cache for the listed dictation classes. A
 * run takes the root lock, lists the classes, then hands the cache, reading settings and observer
 * to run_predownload. Progress and failures go to stderr through the observer, the final status
 * goes to stdout, and only a complete outcome returns success.
 */
#include "base/paths.h"
#include "cli/commands.h"
#include "dictation/audio_cache.h"
#include "dictation/catalogue.h"
#include "dictation/live_settings.h"
#include "dictation/speech_service.h"
#include "maintenance/predownload.h"
#include "store/reading_settings.h"

#include <cstdio>
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define velora_isatty _isatty
#define velora_fileno _fileno
#else
#include <unistd.h>
#define velora_isatty isatty
#define velora_fileno fileno
#endif

namespace velora::cli {

namespace {

// Progress on stderr: a bar redrawn in place on a terminal, one plain line per task otherwise.
class TerminalObserver final : public PredownloadObserver {
public:
    explicit TerminalObserver(bool tty) : tty_(tty) {}

    void diagnostic(const std::string& line) override {
        clear_bar();
        std::cerr << line << '\n';
    }

    void task_finished(const PredownloadTask& task, const AudioResult& result, const PredownloadProgress& p) override {
        if (!result.ok) {
            clear_bar();
            const SentenceOrigin& key = task.origin;
            // A negative group_index leaves the piece out; otherwise it counts from zero, so 0 is
            // shown as "morceau 1". The sentence index is printed unchanged.
            const std::string where =
                key.end_message
                    ? std::string("annonce de fin")
                    : key.class_name + "/" + key.dict_name + " phrase " + std::to_string(key.sentence_index) +
                          (key.group_index >= 0 ? " morceau " + std::to_string(key.group_index + 1) : std::string());
            std::cerr << "Échec : " << where << " : " << result.message << '\n';
        }
        if (!tty_) {
            std::cerr << "Préchargement " << p.attempted << '/' << p.total << '\n';
            return;
        }
        constexpr int width = 30;
        // Integer division rounds down: 7 of 20 tasks gives 210 / 20 = 10 '#' and 20 '-'. A total
        // of zero shows a full bar instead of dividing by zero. attempted must not exceed total,
        // or the count of '-' would turn negative and wrap to a huge size.
        const int filled = p.total > 0 ? p.attempted * width / p.total : width;
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(width - filled), '-') << "] " << p.attempted << '/' << p.total
                  << std::flush;
        bar_shown_ = true;
    }

    void finish() { clear_bar(); }

private:
    // The bar leaves the cursor on its line, so this ends that line before other text. Thanks to
    // the flag, repeated calls or output without a terminal add no blank line.
    void clear_bar() {
        if (bar_shown_) {
            std::cerr << '\n';
            bar_shown_ = false;
        }
    }

    bool tty_;
    bool bar_shown_ = false;
};

int run_predownload_command(const GlobalOptions& globals) {
    const Installation inst = load_installation(globals);

    // One writer of the cache at a time: the window and this command make the same files.
    const RootLock lock(inst);

    // The class list as the window's first start makes it: the data folders, and the welcome
    // class in a catalogue without any class.
    std::vector<std::string> classes;
    try {
        create_data_folders(inst.paths);
        classes = load_class_list(inst.paths.dictees_dir);
    } catch (const std::exception& e) {
        std::cerr << "Erreur : dossier des dictées illisible : " << failure_text(e) << '\n';
        return EXIT_FAILURE_CODE;
    }

    LiveReadingSettings live;
    live.apply(root_reading_settings(inst));
    std::shared_ptr<SpeechService> speech = make_speech_service(inst.config.speech, inst.config.network);
    // Tested before the move below, which leaves speech empty.
    if (!speech) {
        std::cerr << "Erreur : aucun moteur de synthèse vocale disponible.\n";
        return EXIT_FAILURE_CODE;
    }
    AudioCache cache(inst.paths.cache_dir, std::move(speech));
    TerminalObserver observer(velora_isatty(velora_fileno(stderr)) != 0);
    const PredownloadOutcome outcome = run_predownload(inst.paths.dictees_dir, classes, cache, live, observer);
    // Ends the bar's line before the status, since both streams may share the terminal.
    observer.finish();

    if (outcome.complete()) {
        std::cout << "Statut : Préchargement terminé (" << outcome.done << '/' << outcome.total << ")\n";
        return EXIT_OK;
    }
    std::cout << "Statut : Incomplet (" << outcome.done << '/' << outcome.total << ")\n";
    return EXIT_FAILURE_CODE;
}

} // namespace

void add_predownload_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "pregen", "Génère tous les MP3 pour fonctionnement hors-ligne (code 0 complet, 1 incomplet)");
    // Parsing only stores the action; r is captured by reference, so it must outlive the action's
    // run.
    cmd->callback([&r] {
        r.action = [&r] {
            return run_predownload_command(r.globals);
        };
    });
}

} // namespace velora::cli
