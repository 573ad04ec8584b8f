#include "cli/commands.h"

namespace velora::cli {

void register_commands(CommandRegistry& registry) {
    add_reset_password_command(registry);
    add_update_command(registry);
}

} // namespace velora::cli
