// velora-cli set-teacher-password and hash-password: a teacher password given on standard input,
// never on the command line (which every account may read in the process list) nor in clear in
// the configuration.
#include "base/terminal_input.h"
#include "cli/commands.h"
#include "store/database.h"
#include "store/teacher_password.h"

#include <iostream>
#include <optional>

namespace velora::cli {

namespace {

// One line of standard input without its line end; nullopt at the end of the input. On a
// terminal the prompt goes to stderr and what is typed is not echoed.
std::optional<std::string> read_secret_line(const char* prompt) {
    const bool terminal = stdin_is_terminal();
    if (terminal) {
        std::cerr << prompt << std::flush;
    }
    std::string line;
    bool got = false;
    {
        const HiddenTerminalInput hidden;
        got = static_cast<bool>(std::getline(std::cin, line));
    }
    if (terminal) {
        std::cerr << '\n';
    }
    if (!got && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// The new password: one line from a pipe, or typed twice on a terminal. Prints why and throws
// CommandFailed when there is none or the two differ.
std::string read_new_password() {
    const std::optional<std::string> password = read_secret_line("Nouveau mot de passe professeur : ");
    if (!password || password->empty()) {
        std::cerr << "Erreur : aucun mot de passe lu sur l'entrée standard (il ne doit pas être vide).\n";
        throw CommandFailed{};
    }
    if (stdin_is_terminal() && read_secret_line("Encore une fois : ") != password) {
        std::cerr << "Erreur : les deux mots de passe diffèrent ; rien n'a changé.\n";
        throw CommandFailed{};
    }
    return *password;
}

} // namespace

void add_password_commands(CommandRegistry& r) {
    r.app
        .add_subcommand("set-teacher-password",
                        "Change le mot de passe professeur (lu sur l'entrée standard, deux fois au terminal)")
        ->callback([&r] {
            r.action = [&r] {
                const Installation inst = load_installation(r.globals);
                const std::string password = read_new_password();
                const RootLock lock(inst); // never beside a window that could be changing it
                try {
                    create_data_folders(inst.paths);
                    const DatabaseFile database(inst.paths.db_path);
                    init_db(database);
                    store_teacher_password(database, password);
                } catch (const std::exception& e) {
                    std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
                    return EXIT_FAILURE_CODE;
                }
                std::cout << "Mot de passe professeur enregistré (empreinte salée dans "
                          << path_to_utf8(inst.paths.db_path) << ").\n";
                return EXIT_OK;
            };
        });
    r.app
        .add_subcommand("hash-password", "Écrit l'empreinte d'un mot de passe (lu sur l'entrée standard) pour "
                                         "teacher_password_hash de la configuration")
        ->callback([&r] {
            r.action = [] {
                std::cout << hash_password_argon2id(read_new_password()) << '\n';
                return EXIT_OK;
            };
        });
}

} // namespace velora::cli
