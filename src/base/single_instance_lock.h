#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velora {

struct LockAcquisition;

// The single-instance lock: the lock file "PID: <pid>" held open, plus an operating-system lock
// on the open file (flock / LockFileEx) for the life of the process. A file that is present but
// locked by nobody was left by a process that died; the next start takes it over.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock(); // closes the handle but keeps the file; only release() deletes it

    bool held() const { return handle_ >= 0; }

    // Deletes the lock file and closes it, once; later calls do nothing. Never fails.
    void release() noexcept;

private:
    friend LockAcquisition acquire_instance_lock(const std::filesystem::path&);
    InstanceLock(long long handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

    long long handle_ = -1; // file descriptor, or HANDLE on Windows
    std::filesystem::path path_;
};

struct LockAcquisition {
    enum class Outcome { acquired, already_running, failed };
    Outcome outcome = Outcome::failed;
    std::string message; // the system's description of the failure, for Outcome::failed
    bool took_over_stale = false;
    InstanceLock lock;
};

// Creates (or takes over) the lock file and writes "PID: " and the process id, without line end.
LockAcquisition acquire_instance_lock(const std::filesystem::path& path);

} // namespace velora
