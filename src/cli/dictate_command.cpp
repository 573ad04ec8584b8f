// velora-cli dictate: reads a dictation of the catalogue aloud with the window's own runner,
// printing each status line; Ctrl+C stops it as the Stop button does.
#include "base/constants.h"
#include "base/worker.h"
#include "cli/commands.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "dictation/playback.h"
#include "dictation/runner.h"
#include "store/reading_settings.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace velora::cli {

namespace {

// Written by the signal handler, read by the watcher thread: a lock-free atomic serves both.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    interrupted.store(true);
}

class PrintingObserver final : public RunnerObserver {
public:
    void status(const std::string& text, bool is_error) override {
        (void)is_error; // every status line is the command's output, errors included
        std::cout << text << std::endl;
    }
    void finished() override {}
};

struct DictateOptions {
    std::string class_name;
    std::string dictation;
    int repetitions = 0; // 0: the settings of the root's database
    int pause = -1;
    bool listen = false;
};

// The root's settings, as the window would use them (the defaults without a database), with the
// command line's repetitions and pause over them.
std::shared_ptr<LiveReadingSettings> reading_settings(const Installation& inst, const DictateOptions& options) {
    ReadingSettings reading = root_reading_settings(inst);
    if (options.repetitions > 0) {
        reading.read_repetitions = options.repetitions;
    }
    if (options.pause >= 0) {
        reading.pause_seconds = options.pause;
    }
    return std::make_shared<LiveReadingSettings>(reading);
}

// The reading itself, with Ctrl+C as its Stop.
ReadingEnd read_aloud(const ReadingCopy& copy, const RunnerEnv& env, bool listen) {
    // Ctrl+C only raises a flag; this watcher turns it into a Stop (token set, music halted).
    interrupted.store(false);
    std::signal(SIGINT, on_interrupt);
    const ScopedWorker watcher(WorkerHandle::start([&](const std::atomic<bool>& done) {
        while (!done.load()) {
            if (interrupted.load()) {
                env.output->stop(copy.token, false);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }));
    PrintingObserver observer;
    const ReadingEnd end = listen ? run_listen_worker(copy, env, observer) : run_dictation_thread(copy, env, observer);
    watcher.handle().request_stop();
    watcher.handle().wait();
    std::signal(SIGINT, SIG_DFL);
    return end;
}

int run_dictate(const GlobalOptions& globals, const DictateOptions& options) {
    const Installation inst = load_installation(globals);
    // The reading makes cache files, as the window does: never beside it on the same root.
    const RootLock lock(inst);
    const std::filesystem::path class_dir = inst.paths.dictees_dir / path_from_utf8(options.class_name);
    std::error_code ec;
    if (!std::filesystem::is_directory(class_dir, ec)) {
        std::cerr << "Classe introuvable : " << options.class_name << '\n';
        return EXIT_FAILURE_CODE;
    }
    const std::string file_name = has_extension(options.dictation, DICTATION_EXTENSION)
                                      ? options.dictation
                                      : options.dictation + std::string(DICTATION_EXTENSION);
    const LoadedDictation loaded = read_dictation(inst.paths.dictees_dir, options.class_name, file_name);
    if (!loaded.ok) {
        std::cerr << "Erreur lecture dictée: " << loaded.error << '\n';
        return EXIT_FAILURE_CODE;
    }

    const RunnerEnv env{std::make_shared<AudioCache>(inst.paths.cache_dir,
                                                     make_speech_service(inst.config.speech, inst.config.network)),
                        sdl_audio_output(), reading_settings(inst, options), 1.0};
    ReadingCopy copy{std::make_shared<StopToken>(), options.class_name, file_name, loaded.sentences, nullptr};
    copy.voice_dir = voice_folder(inst.paths.dictees_dir, options.class_name, dictation_shown_name(file_name));
    if (!options.listen) {
        std::cout << "Démarrage : " << file_name << ". Écoutez..." << std::endl;
    }
    const ReadingEnd end = read_aloud(copy, env, options.listen);
    if (end == ReadingEnd::stopped || interrupted.load()) {
        std::cout << "Dictée arrêtée par l'utilisateur." << std::endl;
        return EXIT_FAILURE_CODE;
    }
    return end == ReadingEnd::completed ? EXIT_OK : EXIT_FAILURE_CODE;
}

} // namespace

void add_dictate_command(CommandRegistry& r) {
    auto options = std::make_shared<DictateOptions>();
    CLI::App* cmd = r.app.add_subcommand("dictate", "Lit une dictée à voix haute, comme le bouton Démarrer");
    cmd->add_option("CLASS", options->class_name, "La classe (dossier de VL_Dictées)")->required();
    cmd->add_option("DICTATION", options->dictation, "La dictée (nom affiché ou nom de fichier)")->required();
    cmd->add_option("--repetitions", options->repetitions, "Lectures de chaque phrase")->check(CLI::Range(1, 4));
    cmd->add_option("--pause", options->pause, "Pause entre deux lectures, en secondes")->check(CLI::Range(0, 60));
    cmd->add_flag("--listen", options->listen, "Écoute complète : chaque phrase une fois, sans pause");
    cmd->callback([&r, options] {
        r.action = [&r, options] {
            return run_dictate(r.globals, *options);
        };
    });
}

} // namespace velora::cli
