#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace velora::test {

// Another program holding the database: a second connection, on a thread of its own, that keeps
// an exclusive lock (no reader, no writer gets in) until release() or until `hold` has passed.
class HeldDatabaseLock {
public:
    HeldDatabaseLock(const std::filesystem::path& db_path, std::chrono::milliseconds hold);
    ~HeldDatabaseLock();
    HeldDatabaseLock(const HeldDatabaseLock&) = delete;
    HeldDatabaseLock& operator=(const HeldDatabaseLock&) = delete;

    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_ = false;
    bool released_ = false;
    bool failed_ = false;
    std::thread holder_;
};

} // namespace velora::test
