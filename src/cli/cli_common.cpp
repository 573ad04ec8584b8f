/*
 * Prepares what a command works on and turns the failures it handles into a message on stderr
 * followed by CommandFailed, so that a caller ends without printing again. Control starts with
 * load_installation(), whose Installation gives the other steps their paths: the database to open,
 * the settings to read, the lock to take. The two text functions only build a line and leave the
 * printing to their caller.
 */
#include "cli/cli_common.h"

#include "base/french_errors.h"
#include "correction/result_recording.h"
#include "store/database.h"

#include <iostream>

namespace velora::cli {

Installation load_installation(const GlobalOptions& options) {
    Installation inst;
    const std::filesystem::path config_file = find_config_file(path_from_utf8(options.config));
    try {
        LoadedConfig loaded = load_install_config(config_file);
        for (const std::string& warning : loaded.warnings) {
            std::cerr << warning << '\n';
        }
        inst.config = std::move(loaded.config);
    } catch (const ConfigError& e) {
        std::cerr << e.what() << '\n';
        throw CommandFailed{};
    }
    // The root is chosen after the configuration is loaded, because the configuration's data_root
    // is one of the candidates.
    const DataRootChoice root =
        choose_data_root(data_root_candidates(path_from_utf8(options.root), inst.config.data_root), can_write_folder);
    if (!root.notice.empty()) {
        std::cerr << root.notice << '\n';
    }
    share_new_files_with_group(root.root);
    inst.paths = AppPaths::from_root(root.root);
    return inst;
}

std::string failure_text(const std::exception& e) {
    const std::string french = french_failure(e);
    // When there is no separate French text, the message stands alone instead of appearing twice.
    return french == e.what() ? french : french + " [" + e.what() + "]";
}

std::string database_failure_line(const std::filesystem::path& db_path, const std::exception& e) {
    std::string line = "Erreur : " + database_failure_text(db_path, e) + ".";
    if (is_damaged_database(e)) {
        line += " Ouvrez Velora Zivov : il propose de le mettre de côté et de repartir d'une base neuve.";
    }
    return line + " [" + e.what() + "]";
}

void open_root_database(const Installation& inst) {
    try {
        open_results_database(DatabaseFile(inst.paths.db_path));
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        throw CommandFailed{};
    }
}

ReadingSettings root_reading_settings(const Installation& inst) {
    std::error_code ec;
    // With the error_code overload, exists() returns false instead of throwing, so a path that
    // cannot be examined gives the defaults too.
    if (!std::filesystem::exists(inst.paths.db_path, ec)) {
        return {};
    }
    // Opening comes first, so an older file has its missing columns before the settings are read
    // from it.
    open_root_database(inst);
    CheckedReadingSettings checked;
    try {
        checked = read_checked_reading_settings(inst.paths.db_path);
    } catch (const std::exception& e) {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
        throw CommandFailed{};
    }
    if (!checked.resets.empty()) {
        std::cerr << setting_resets_text(checked.resets) << '\n';
    }
    return checked.settings;
}

// Only the acquired outcome returns; the two others print their reason and reach the throw, so no
// RootLock object exists without the lock.
RootLock::RootLock(const Installation& inst) {
    LockAcquisition acquired = acquire_instance_lock(inst.paths.lock_file);
    switch (acquired.outcome) {
    case LockAcquisition::Outcome::acquired:
        lock_ = std::move(acquired.lock);
        return;
    case LockAcquisition::Outcome::already_running:
        std::cerr << "Velora Zivov est déjà en cours d'exécution sur ce dossier : fermez-le d'abord.\n";
        break;
    case LockAcquisition::Outcome::failed:
        std::cerr << "Impossible d'acquérir le verrou : " << acquired.message << '\n';
        break;
    }
    throw CommandFailed{};
}

} // namespace velora::cli
