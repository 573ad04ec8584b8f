#pragma once

#include "base/install_config.h"
#include "base/paths.h"
#include "base/single_instance_lock.h"
#include "store/settings_store.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

namespace velora {

// The window's first work on disk, done ahead on a thread of its own while Qt connects to the
// display: the configuration read, the data folders made, the instance lock taken, the database's
// tables made or checked, the settings read, and the catalogue listed (the welcome class made in
// an empty one, the French collation loaded). Each step runs only when the one before it did, in
// the window's own order. A step not reached, or one that failed, stays the window's to do: it
// then does it as it would without this, and meets the same failure with its usual messages.
class StartupPrefetch {
public:
    StartupPrefetch(std::filesystem::path config_file, AppPaths paths);
    ~StartupPrefetch(); // waits for the thread
    StartupPrefetch(const StartupPrefetch&) = delete;
    StartupPrefetch& operator=(const StartupPrefetch&) = delete;

    // Each waits for the thread first.
    std::optional<LoadedConfig> take_config();
    bool made_data_folders();
    // The attempt's outcome, whatever it was; nullopt when it was not reached.
    std::optional<LockAcquisition> take_lock();
    // Whether the database's tables were made or checked; rethrows the attempt's failure; false
    // when it was not reached.
    bool made_database();
    std::optional<StoredSettings> take_settings();

private:
    void run();
    void wait();

    std::filesystem::path config_file_;
    AppPaths paths_;
    std::optional<LoadedConfig> config_;
    bool folders_made_ = false;
    std::optional<LockAcquisition> lock_;
    bool database_made_ = false;
    std::exception_ptr database_failure_;
    std::optional<StoredSettings> settings_;
    std::thread thread_;
};

} // namespace velora
