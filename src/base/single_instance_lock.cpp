#include "base/single_instance_lock.h"

#include "base/french_errors.h"
#include "base/inside_root.h"
#include "base/paths.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// The lock is written at every start, by pupils' sessions too: it is never written through a
// link, nor into anything but a file of its own.
std::string lock_is_a_link(const fs::path& path) {
    return "le fichier de verrou « " + path_to_utf8(path) +
           " » est un lien vers un autre fichier ; il n'a pas été écrit. Supprimez ce lien, puis relancez le "
           "programme.";
}

std::string lock_not_a_file(const fs::path& path) {
    return "« " + path_to_utf8(path) +
           " » n'est pas un fichier ordinaire ; le verrou n'a pas été écrit. Supprimez-le, puis relancez le "
           "programme.";
}

std::string lock_has_other_names(const fs::path& path) {
    return "le fichier de verrou « " + path_to_utf8(path) +
           " » est aussi un autre fichier (lien physique) ; il n'a pas été écrit. Supprimez-le, puis relancez le "
           "programme.";
}

} // namespace

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = -1;
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // A lock object that goes away without release() (a refused start, an abandoned test) only
    // closes its handle; the operating-system lock goes with it, so the file counts as stale.
#if defined(_WIN32)
    if (handle_ >= 0) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
#else
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
#endif
}

#if defined(_WIN32)

void InstanceLock::release() noexcept {
    if (handle_ < 0) {
        return;
    }
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    // Deleted through our own handle while the lock is still held, as on POSIX: a copy that starts
    // meanwhile never loses a lock file of its own to this one.
    FILE_DISPOSITION_INFO disposition{TRUE}; // its one field, DeleteFile, which windows.h also defines as a macro
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) {
        DeleteFileW(path_.c_str());
    }
    CloseHandle(h);
}

LockAcquisition acquire_instance_lock(const fs::path& path) {
    LockAcquisition result;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or a junction itself, never what it leads to; it is
    // then refused below, before anything is written.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A junction to a folder cannot be opened as a file at all.
        result.message =
            is_link(path)
                ? lock_is_a_link(path)
                : report_system_error("verrou", std::error_code(static_cast<int>(error), std::system_category()));
        return result;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks > 1) {
        CloseHandle(h);
        result.message = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? lock_is_a_link(path)
                         : info.nNumberOfLinks > 1                                   ? lock_has_other_names(path)
                                                                                     : lock_not_a_file(path);
        return result;
    }
    OVERLAPPED ov{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) {
        CloseHandle(h);
        result.outcome = LockAcquisition::Outcome::already_running;
        return result;
    }
    const std::string content = "PID: " + std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    if (!SetEndOfFile(h) || !WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size() || !FlushFileBuffers(h)) {
        result.message =
            report_system_error("verrou", std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        CloseHandle(h);
        return result;
    }
    result.outcome = LockAcquisition::Outcome::acquired;
    result.took_over_stale = existed;
    result.lock = InstanceLock(reinterpret_cast<long long>(h), path);
    return result;
}

#else

void InstanceLock::release() noexcept {
    if (handle_ < 0) {
        return;
    }
    // Delete while the lock is still held, so no other copy can take over the old file in between.
    std::error_code ec;
    fs::remove(path_, ec);
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

namespace {

bool write_pid(int fd) {
    const std::string content = "PID: " + std::to_string(::getpid());
    if (::ftruncate(fd, 0) != 0) {
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // No fsync: the lock is the flock, which the system drops with the process; the text is for
    // people and is written again at each start, so a disk flush at every start would buy nothing.
    return true;
}

// True when fd still names the file at path (a closing copy may have deleted it meanwhile).
bool still_at_path(int fd, const fs::path& path) {
    struct stat open_file {};
    struct stat at_path {};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &at_path) == 0 && open_file.st_dev == at_path.st_dev &&
           open_file.st_ino == at_path.st_ino;
}

// The file opened is the lock's own: a plain file under this one name. A pipe, a device or a file
// that is also known under another name (a hard link to a teacher's file) is never written.
std::optional<std::string> refuse_other_than_own_file(int fd, const fs::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return report_system_error("verrou", errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return lock_not_a_file(path);
    }
    if (st.st_nlink > 1) {
        return lock_has_other_names(path);
    }
    return std::nullopt;
}

} // namespace

LockAcquisition acquire_instance_lock(const fs::path& path) {
    LockAcquisition result;
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool created = true;
        // O_EXCL never creates through a link, O_NOFOLLOW never opens one, and O_NONBLOCK keeps a
        // pipe put in the lock's place from holding the start up.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                continue; // deleted by a closing copy just now: try creating again
            }
        }
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP || is_link(path)) {
                result.message = lock_is_a_link(path);
            } else if (err == ENXIO) {
                result.message = lock_not_a_file(path); // a pipe nobody reads
            } else {
                result.message = report_system_error("verrou", err);
            }
            return result;
        }
        if (const std::optional<std::string> refused = refuse_other_than_own_file(fd, path)) {
            ::close(fd);
            result.message = *refused;
            return result;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) {
                result.outcome = LockAcquisition::Outcome::already_running;
                return result;
            }
            result.message = report_system_error("verrou", err);
            return result;
        }
        if (!still_at_path(fd, path)) {
            ::close(fd);
            continue;
        }
        if (!write_pid(fd)) {
            result.message = report_system_error("verrou", errno);
            ::close(fd); // unlocked: the next start takes the file over
            return result;
        }
        result.outcome = LockAcquisition::Outcome::acquired;
        result.took_over_stale = !created;
        result.lock = InstanceLock(fd, path);
        return result;
    }
    result.message = "le fichier de verrou change sans cesse";
    return result;
}

#endif

} // namespace velora
