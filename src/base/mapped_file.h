#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace velora {

// A whole file mapped read-only into memory: its pages are read from the disk when first
// touched, and the system shares them between the processes that map the same file. Move-only;
// an empty mapping (a missing or unreadable file, or an empty one) has no bytes.
class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {data_, size_}; }
    bool empty() const { return size_ == 0; }

private:
    void unmap() noexcept;

    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// An exclusive lock on a file shared by processes (flock / LockFileEx), taken in the constructor
// (waiting for another holder) and released by the destructor or when the process ends, even by a
// crash. held() is false when the file could not be opened or locked; callers then go on unlocked.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::filesystem::path& path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool held() const { return held_; }

private:
    long long handle_ = -1; // file descriptor, or HANDLE on Windows
    bool held_ = false;
};

} // namespace velora
