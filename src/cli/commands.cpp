/*
 * Hands the same registry to each command's add function in turn, so that the parser knows every
 * subcommand before it reads the arguments; the calls fix the order in which they are added.
 */
#include "cli/commands.h"

namespace velora::cli {

void register_commands(CommandRegistry& registry) {
    add_sentences_command(registry);
    add_compare_command(registry);
    add_correct_command(registry);
    add_reset_password_command(registry);
    add_password_commands(registry);
    add_say_command(registry);
    add_dictate_command(registry);
    add_export_csv_command(registry);
    add_predownload_command(registry);
    add_update_command(registry);
    add_results_command(registry);
    add_report_command(registry);
    add_voice_command(registry);
    add_review_command(registry);
}

} // namespace velora::cli
