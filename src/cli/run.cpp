// velora-cli's commands, in the module the launcher loads (cli/main.cpp).
#include "cli/cli_common.h"
#include "cli/cli_french.h"
#include "cli/commands.h"

#include <clocale>
#include <iostream>

using namespace velora::cli;

// C linkage and default visibility keep the symbol's plain name exported, so that the launcher can
// find it in the loaded module.
extern "C" __attribute__((visibility("default"))) int velora_cli_run(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Velora Zivov en ligne de commande", "velora-cli"};
    speak_french(app, std::string("velora-cli ") + VELORA_VERSION);
    app.require_subcommand(0, 1);
    // Lets global options follow the subcommand, as in `velora-cli sync-name --root DIR`.
    // Subcommands inherit this when created, so it must come before register_commands.
    app.fallthrough();

    GlobalOptions globals;
    app.add_option("--root", globals.root, "Dossier des données (voir plus bas)")->type_name("DIR");
    app.add_option("--config", globals.config, "Fichier de configuration (voir plus bas)")->type_name("FILE");
    app.footer("Données : --root, sinon VELORA_ROOT, sinon data_root de la configuration, sinon le dossier du\n"
               "programme s'il contient velora.toml, sinon /var/lib/velora-zivov, sinon\n"
               "$XDG_DATA_HOME/velora-zivov (~/.local/share/velora-zivov) ; un dossier où ce compte ne peut\n"
               "pas écrire est passé, et un message le dit.\n"
               "Configuration : --config, sinon VELORA_CONFIG, sinon velora.toml à côté du programme, sinon\n"
               "/etc/velora-zivov/velora.toml.");

    // The registered closures refer to these locals, which therefore have to live until action()
    // returns.
    CommandAction action;
    CommandRegistry registry{app, globals, action};
    register_commands(registry);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // These three derive from ParseError, so they must be caught before it; otherwise asking
        // for help would end as a usage error.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Prints the message; its own code is dropped in favour of EXIT_USAGE.
        app.exit(e);
        return EXIT_USAGE;
    }

    // Parsing succeeded but no callback stored an action.
    if (!action) {
        std::cout << app.help();
        return app.get_subcommands().empty() ? EXIT_USAGE : EXIT_OK;
    }
    try {
        return action();
    } catch (const CommandFailed& failed) {
        // Carries its own exit code and prints nothing here: voice_target, for one, has already
        // written its message.
        return failed.code;
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << failure_text(e) << '\n';
        return EXIT_FAILURE_CODE;
    }
}
