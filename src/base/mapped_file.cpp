/*
 * Maps a file into memory and takes a lock between processes, once with the Windows API and once
 * with POSIX calls; the move operations and the mapping's destructor are shared. Constructors
 * don't report failure by throwing: they leave the object empty or not held, which callers see
 * through empty() or held(). A mapping outlives its file handle, whereas a lock needs its handle
 * kept open until destruction.
 */
#include "base/mapped_file.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

#if defined(_WIN32)

MappedFile::MappedFile(const std::filesystem::path& path) {
    // Sharing write and delete lets other processes rewrite, rename or delete the file while this
    // handle is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    LARGE_INTEGER size{};
    // Windows refuses to map a file of zero bytes, so an empty one stays an empty mapping.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view != nullptr) {
                data_ = static_cast<const char*>(view);
                size_ = static_cast<std::size_t>(size.QuadPart);
            }
            CloseHandle(mapping); // the view keeps the mapping alive
        }
    }
    CloseHandle(file);
}

// Resetting both members makes a second call do nothing, which the destructor relies on after a
// move.
void MappedFile::unmap() noexcept {
    if (data_ != nullptr) {
        UnmapViewOfFile(data_);
    }
    data_ = nullptr;
    size_ = 0;
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    handle_ = reinterpret_cast<long long>(file);
    OVERLAPPED at{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the other holder. The range starts at
    // offset 0 and covers the largest possible length.
    held_ = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_)); // closing releases the lock
    }
}

#else

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    // Folders and devices are left out, and so is an empty file, because mmap() refuses a length
    // of 0.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* view = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            data_ = static_cast<const char*>(view);
            size_ = static_cast<std::size_t>(info.st_size);
        }
    }
    ::close(fd); // the mapping stays valid
}

void MappedFile::unmap() noexcept {
    if (data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    handle_ = fd;
    int result = 0;
    // A signal can interrupt the wait with EINTR; the loop then waits again, and any other error
    // leaves held_ false.
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_)); // closing releases the lock
    }
}

#endif

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this test, a self-move would unmap the very bytes it is meant to keep.
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    unmap();
}

} // namespace velora
