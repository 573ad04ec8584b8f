// velora-zivov: the dictation trainer's window.
#include "app/ui/dictee_app.h"
#include "app/ui/startup_prefetch.h"
#include "app/ui/window_icon.h"
#include "base/french_errors.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/french_words.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "base/worker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>

#if !defined(_WIN32)
#include <fontconfig/fontconfig.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace velora;

namespace {

#if !defined(_WIN32)
int termination_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(termination_pipe[0], &byte, 1);
}

// SIGTERM and SIGINT close the window as its close button does, so the lock is released. The
// handler is installed first thing; a signal that comes before the window exists waits in the pipe.
void catch_termination_signals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termination_pipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void close_window_on_termination(QWidget* window) {
    if (termination_pipe[1] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(termination_pipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(termination_pipe[1], &byte, 1);
        window->close();
    });
}
#else
void catch_termination_signals() {}
void close_window_on_termination(QWidget*) {}
#endif

#if !defined(_WIN32)
// Fontconfig reads its configuration (a few milliseconds of XML) the first time any text is
// measured. Read now on a worker, it is ready by the time the window measures its first label,
// instead of being read then on the window's thread. The library takes concurrent first calls:
// Qt's own call finds the configuration loaded, or loads one itself if it comes first.
void read_font_configuration_meanwhile() {
    try {
        WorkerHandle::start([](const std::atomic<bool>&) { FcInit(); });
    } catch (const std::system_error&) {
        // Qt reads it when it needs it
    }
}
#else
void read_font_configuration_meanwhile() {}
#endif

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// The command line's options (--root, --config) and the files they name.
class CommandLine {
public:
    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("Velora Zivov, entraîneur de dictées\n\n"
                           "Données : --root, sinon VELORA_ROOT, sinon data_root de la configuration, sinon le "
                           "dossier du programme s'il contient velora.toml, sinon /var/lib/velora-zivov, sinon "
                           "~/.local/share/velora-zivov (un dossier où ce compte ne peut pas écrire est passé).\n"
                           "Configuration : --config, sinon VELORA_CONFIG, sinon velora.toml à côté du programme, "
                           "sinon /etc/velora-zivov/velora.toml."));
        // Our own, in French, answered before any display is opened (answer_help_or_version).
        parser.addOption(help_option_);
        parser.addOption(version_option_);
        parser.addOption(root_option_);
        parser.addOption(config_option_);
    }

    // Where the data go, once the configuration (and its data_root) is known.
    DataRootChoice root(const InstallConfig* config) const {
        const std::filesystem::path given = parser.isSet(root_option_)
                                                ? path_from_utf8(parser.value(root_option_).toStdString())
                                                : std::filesystem::path();
        return choose_data_root(
            data_root_candidates(given, config != nullptr ? config->data_root : std::filesystem::path()),
            can_write_folder);
    }
    std::filesystem::path config_file() const {
        return find_config_file(parser.isSet(config_option_)
                                    ? path_from_utf8(parser.value(config_option_).toStdString())
                                    : std::filesystem::path());
    }

    QCommandLineParser parser;

private:
    const QCommandLineOption help_option_{{QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Affiche cette aide.")};
    const QCommandLineOption version_option_{{QStringLiteral("v"), QStringLiteral("version")},
                                             QStringLiteral("Affiche la version.")};
    const QCommandLineOption root_option_{QStringLiteral("root"), QStringLiteral("Dossier des données."),
                                          QStringLiteral("DIR")};
    const QCommandLineOption config_option_{QStringLiteral("config"), QStringLiteral("Fichier de configuration."),
                                            QStringLiteral("FILE")};
};

// What is known before Qt starts: the read-ahead, and the data root it works in.
struct EarlyStart {
    std::shared_ptr<StartupPrefetch> prefetch;
    DataRootChoice root;
};

// The window's first disk work, begun before Qt so that it runs while Qt connects to the display.
// No read-ahead when the command line asks for help or the version, or cannot be read, or the
// configuration cannot be: the window's own reading of them answers that. The configuration is
// read here, for its data_root, and handed to the steps, which then need not read it again.
EarlyStart start_prefetch(int argc, char** argv) {
    QStringList arguments;
    for (int k = 0; k < argc; ++k) {
        arguments << QString::fromLocal8Bit(argv[k]);
    }
    CommandLine command_line;
    if (!command_line.parser.parse(arguments) || command_line.parser.isSet(QStringLiteral("help")) ||
        command_line.parser.isSet(QStringLiteral("version"))) {
        return {};
    }
    const std::filesystem::path config_file = command_line.config_file();
    EarlyStart early;
    std::optional<LoadedConfig> loaded;
    try {
        loaded = load_install_config(config_file);
        early.root = command_line.root(&loaded->config);
    } catch (const ConfigError&) {
        return {};
    }
    share_new_files_with_group(early.root.root);
    // Read once: the steps take the configuration read here for the data root.
    early.prefetch =
        std::make_shared<StartupPrefetch>(config_file, AppPaths::from_root(early.root.root), std::move(loaded));
    return early;
}

// The root and the configuration from the command line, and the configuration read (by the
// read-ahead when it could); an invalid one is an error box and the end of the process.
AppContext context_from_command_line(const QApplication& app, std::shared_ptr<Dialogs> dialogs, EarlyStart& early) {
    CommandLine command_line;
    command_line.parser.process(app);

    AppContext context;
    context.dialogs = std::move(dialogs);
    try {
        if (!early.prefetch) {
            // No read-ahead began before Qt: the data root needs the configuration's data_root, so
            // it is read here first, then the steps begin in that root.
            LoadedConfig first = load_install_config(command_line.config_file());
            early.root = command_line.root(&first.config);
            share_new_files_with_group(early.root.root);
            early.prefetch = std::make_shared<StartupPrefetch>(command_line.config_file(),
                                                               AppPaths::from_root(early.root.root), std::move(first));
        }
    } catch (const ConfigError& e) {
        context.dialogs->show_error(nullptr, QStringLiteral("Erreur de configuration"),
                                    QString::fromStdString(e.what()));
        end_process(1);
    }
    context.prefetch = std::move(early.prefetch); // made from the same arguments, so for the same files
    try {
        const LoadedConfig& loaded = context.prefetch->steps().config();
        for (const std::string& warning : loaded.warnings) {
            std::cout << warning << std::endl;
        }
        context.config = loaded.config;
    } catch (const ConfigError& e) {
        context.dialogs->show_error(nullptr, QStringLiteral("Erreur de configuration"),
                                    QString::fromStdString(e.what()));
        end_process(1);
    }
    context.paths = AppPaths::from_root(early.root.root);
    return context;
}

// The data folders, then the window; a failure of either is an error box and the end of the process.
std::unique_ptr<DicteeApp> start_window(AppContext context) {
    const std::shared_ptr<Dialogs> dialogs = context.dialogs;
    try {
        context.prefetch->steps().make_data_folders();
    } catch (const std::exception& e) {
        print_original_error("démarrage", e.what());
        dialogs->show_error(nullptr, QStringLiteral("Erreur"),
                            QStringLiteral("Impossible de créer les dossiers de données : ") + qs(french_failure(e)));
        end_process(1);
    }
    try {
        return std::make_unique<DicteeApp>(std::move(context));
    } catch (const StartupDeclined& e) {
        std::cout << "[DÉMARRAGE ANNULÉ] " << e.what() << std::endl;
        end_process(1);
    } catch (const std::exception& e) {
        print_original_error("démarrage", e.what());
        dialogs->show_error(nullptr, QStringLiteral("Erreur"),
                            QStringLiteral("Démarrage impossible : ") + qs(french_failure(e)));
        end_process(1);
    }
}

} // namespace

// --help and --version are answered in French on standard output, with no display needed (an
// installer or a script over SSH asks them); nullopt for every other command line.
std::optional<int> answer_help_or_version(int argc, char** argv) {
    bool asked = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view a = argv[k];
        asked = asked || a == "-h" || a == "--help" || a == "-v" || a == "--version";
    }
    if (!asked) {
        return std::nullopt; // the usual start, without a parse of its own
    }
    QCoreApplication core(argc, argv);
    CommandLine command_line;
    if (!command_line.parser.parse(QCoreApplication::arguments())) {
        return std::nullopt; // the window's own reading says what is wrong
    }
    if (command_line.parser.isSet(QStringLiteral("version"))) {
        std::cout << "Velora Zivov " << VELORA_VERSION << std::endl;
        return 0;
    }
    if (command_line.parser.isSet(QStringLiteral("help"))) {
        // Qt's own two headings, in French like the rest.
        QString help = command_line.parser.helpText();
        help.replace(QStringLiteral("Usage:"), QStringLiteral("Utilisation :"));
        help.replace(QStringLiteral("Options:"), QStringLiteral("Options :"));
        std::cout << help.toStdString() << std::flush;
        return 0;
    }
    return std::nullopt;
}

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answer_help_or_version(argc, argv)) {
        return *answered;
    }
    QElapsedTimer since_start;
    since_start.start();
    catch_termination_signals();
    read_font_configuration_meanwhile();
    EarlyStart early = start_prefetch(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velora Zivov"));
    QApplication::setApplicationVersion(QStringLiteral(VELORA_VERSION));
    apply_dark_theme(app);
    use_french_words(app);

    // Decoded meanwhile on a worker: the window only makes its pixmaps.
    std::shared_future<QList<QImage>> icon_images;
    try {
        icon_images = WorkerHandle::start_for_result([] { return read_icon_images(window_icon_file()); }).share();
    } catch (const std::system_error&) {
        // the window reads the file itself
    }

    const bool headless = qEnvironmentVariableIntValue("VELORA_HEADLESS_DIALOGS") == 1;
    AppContext context =
        context_from_command_line(app, headless ? make_console_dialogs() : make_widget_dialogs(), early);
    context.window_icon_images = std::move(icon_images);
    const std::unique_ptr<DicteeApp> window = start_window(std::move(context));

    close_window_on_termination(window.get());
    window->show();
    if (!early.root.notice.empty()) {
        std::cout << "[DONNÉES] " << early.root.notice << std::endl;
        window->set_status(qs(early.root.notice));
    }
    if (qEnvironmentVariableIntValue("VELORA_TRACE_STARTUP") == 1) {
        QTimer::singleShot(0, window.get(), [&since_start] {
            std::cout << "[DÉMARRAGE] fenêtre affichée après " << since_start.elapsed() << " ms" << std::endl;
        });
    }
    const int code = app.exec();

    // Workers still running are abandoned: end without static destructors so none of them ever
    // touches destroyed state.
    window->release_lock();
    end_process(code);
}
