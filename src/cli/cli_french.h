#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace velora::cli {

// The argument parser in French: its help (headings, usage line, kinds of value, the help and
// version flags) and its errors. Called on the program's App before any subcommand is added,
// since each subcommand copies its parent's formatter, help flag and failure message.
void speak_french(CLI::App& app, const std::string& version);

// A parser error as a French sentence ("REF_FILE est obligatoire"). CLI11 gives its errors as
// English text only, so each kind is matched by its exception type and its wording; a message of
// no known form is named as an argument error with its text.
std::string french_parse_error(const CLI::Error& error);

} // namespace velora::cli
