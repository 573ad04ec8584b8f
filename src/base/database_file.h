#pragma once

#include <chrono>
#include <filesystem>

namespace velora {

// How long a connection waits for a lock held by another connection.
inline constexpr int DB_BUSY_TIMEOUT_MS = 5000;

// The database file and its connections' busy time-out (tests shorten it). A path alone is the
// database file with the usual time-out.
struct DatabaseFile {
    DatabaseFile(std::filesystem::path file) : path(std::move(file)) {}
    DatabaseFile(std::filesystem::path file, std::chrono::milliseconds timeout)
        : path(std::move(file)), busy_timeout(timeout) {}

    std::filesystem::path path;
    std::chrono::milliseconds busy_timeout{DB_BUSY_TIMEOUT_MS};
};

} // namespace velora
