#pragma once

#include "base/install_config.h"
#include "base/paths.h"
#include "base/single_instance_lock.h"
#include "store/reading_settings.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace velora::cli {

// Exit codes of velora-cli: other programs read them.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILURE_CODE = 1;
inline constexpr int EXIT_USAGE = 2;

// The two global options, accepted before or after the command.
struct GlobalOptions {
    std::string root;   // empty: choose_data_root() decides
    std::string config; // empty: find_config_file() decides
};

// What a command works on once the global options are resolved.
struct Installation {
    AppPaths paths;
    InstallConfig config;
};

// Resolves the root and loads the configuration; prints a French message on stderr and throws
// CommandFailed when the configuration is missing or invalid.
Installation load_installation(const GlobalOptions& options);

// Ends a command with exit code 1 after its message was printed.
struct CommandFailed {
    int code = EXIT_FAILURE_CODE;
};

// The single-instance lock, held by a command that writes into the root (the cache, the
// catalogue) so that it never works beside the window on the same files; released at scope end.
// Prints a French message on stderr and throws CommandFailed when it cannot be taken.
class RootLock {
public:
    explicit RootLock(const Installation& inst);
    ~RootLock() { lock_.release(); }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

private:
    InstanceLock lock_;
};

// A failure as one line for the terminal: French, followed by the library's own text in brackets
// when it differs (for whoever reads the logs).
std::string failure_text(const std::exception& e);

// One line for a database that cannot be used: which file and why in French, what to do when it
// is damaged, and SQLite's own words in brackets.
std::string database_failure_line(const std::filesystem::path& db_path, const std::exception& e);

// Opens the root's database as the window does at start (init_db): an older file gets its missing
// columns, an empty (0-byte) one its tables. When it cannot be used, prints database_failure_line
// on stderr and throws CommandFailed.
void open_root_database(const Installation& inst);

// The reading settings as the window would use them: the defaults without a database, and a stored
// setting out of its range (or unreadable) taken as its default, with the French line that says so
// on stderr. Opens the database with open_root_database.
ReadingSettings root_reading_settings(const Installation& inst);

// A subcommand's action, run after parsing; returns the exit code.
using CommandAction = std::function<int()>;

// Each command file adds its subcommand to the app and sets `action` when it is chosen.
struct CommandRegistry {
    CLI::App& app;
    GlobalOptions& globals;
    CommandAction& action;
};

} // namespace velora::cli
