#include "app/ui/startup_prefetch.h"

#include "dictation/catalogue.h"
#include "store/database.h"

#include <utility>

namespace velora {

StartupPrefetch::StartupPrefetch(std::filesystem::path config_file, AppPaths paths)
    : config_file_(std::move(config_file)), paths_(std::move(paths)), thread_([this] { run(); }) {}

StartupPrefetch::~StartupPrefetch() {
    wait();
}

void StartupPrefetch::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void StartupPrefetch::run() {
    try {
        config_ = load_install_config(config_file_);
        create_data_folders(paths_);
        folders_made_ = true;
    } catch (const std::exception&) {
        return; // the window meets it again, and says so
    }
    lock_ = acquire_instance_lock(paths_.lock_file);
    if (lock_->outcome != LockAcquisition::Outcome::acquired) {
        return;
    }
    const DatabaseFile database(paths_.db_path);
    try {
        init_db(database);
        database_made_ = true;
        settings_ = StoredSettings::read(database);
        load_class_list(paths_.dictees_dir);
    } catch (const std::exception&) {
        if (!database_made_) {
            database_failure_ = std::current_exception();
        }
    }
}

std::optional<LoadedConfig> StartupPrefetch::take_config() {
    wait();
    return std::exchange(config_, std::nullopt);
}

bool StartupPrefetch::made_data_folders() {
    wait();
    return folders_made_;
}

std::optional<LockAcquisition> StartupPrefetch::take_lock() {
    wait();
    return std::exchange(lock_, std::nullopt);
}

bool StartupPrefetch::made_database() {
    wait();
    if (database_failure_) {
        std::rethrow_exception(std::exchange(database_failure_, nullptr));
    }
    return database_made_;
}

std::optional<StoredSettings> StartupPrefetch::take_settings() {
    wait();
    return std::exchange(settings_, std::nullopt);
}

} // namespace velora
