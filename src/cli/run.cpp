// velora-cli's commands, in the module the launcher loads (cli/main.cpp).
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <clocale>
#include <iostream>

using namespace velora::cli;

extern "C" __attribute__((visibility("default"))) int velora_cli_run(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Velora Zivov en ligne de commande", "velora-cli"};
    app.set_version_flag("--version", std::string("velora-cli ") + VELORA_VERSION);
    app.require_subcommand(0, 1);
    app.fallthrough();

    GlobalOptions globals;
    app.add_option("--root", globals.root, "Dossier des données (par défaut : celui du programme)")->type_name("DIR");
    app.add_option("--config", globals.config,
                   "Fichier de configuration (par défaut : velora.toml à côté du programme)")
        ->type_name("FILE");

    CommandAction action;
    CommandRegistry registry{app, globals, action};
    register_commands(registry);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return EXIT_USAGE;
    }

    if (!action) {
        std::cout << app.help();
        return app.get_subcommands().empty() ? EXIT_USAGE : EXIT_OK;
    }
    try {
        return action();
    } catch (const CommandFailed& failed) {
        return failed.code;
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << failure_text(e) << '\n';
        return EXIT_FAILURE_CODE;
    }
}
