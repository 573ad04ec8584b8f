#include "cli/commands.h"

namespace velora::cli {

void register_commands(CommandRegistry& registry) {
    (void)registry;
}

} // namespace velora::cli
