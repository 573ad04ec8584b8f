#include "base/constants.h"
#include "cli/commands.h"
#include "store/database.h"
#include "store/teacher_password.h"

#include <iostream>

namespace velora::cli {

// Forgets the teacher password set in the settings tab, so the installation's initial password
// (default_password of velora.toml) opens the teacher area again.
void add_reset_password_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "reset-teacher-password", "Oublie le mot de passe professeur : celui de velora.toml s'applique de nouveau");
    cmd->callback([&r] {
        r.action = [&r] {
            const Installation inst = load_installation(r.globals);
            const RootLock lock(inst); // never beside a window that could be changing it
            if (!std::filesystem::exists(inst.paths.db_path)) {
                std::cout << "Aucune base de données : le mot de passe initial s'applique déjà.\n";
                return EXIT_OK;
            }
            try {
                init_db(inst.paths.db_path);
                forget_teacher_password(inst.paths.db_path);
            } catch (const std::exception& e) {
                std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
                return EXIT_FAILURE_CODE;
            }
            std::cout
                << "Mot de passe professeur réinitialisé : le mot de passe initial de la configuration s'applique.\n";
            return EXIT_OK;
        };
    });
}

} // namespace velora::cli
