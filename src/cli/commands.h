#pragma once

#include "cli/cli_common.h"

namespace velora::cli {

// Adds every subcommand; each command lives in its own file of this folder.
void register_commands(CommandRegistry& registry);

void add_sentences_command(CommandRegistry& r);
void add_compare_command(CommandRegistry& r);
void add_reset_password_command(CommandRegistry& registry);
// set-teacher-password and hash-password.
void add_password_commands(CommandRegistry& registry);
void add_say_command(CommandRegistry& registry);
void add_dictate_command(CommandRegistry& registry);
void add_export_csv_command(CommandRegistry& registry);
void add_predownload_command(CommandRegistry& registry);
void add_update_command(CommandRegistry& registry);
void add_voice_command(CommandRegistry& registry);
void add_results_command(CommandRegistry& registry);
// The listing of `results` itself, added by add_results_command.
void add_results_listing(CLI::App& results, CommandRegistry& registry);
void add_correct_command(CommandRegistry& registry);
void add_report_command(CommandRegistry& registry);
void add_review_command(CommandRegistry& registry);

} // namespace velora::cli
