#pragma once

// Internal to the maintenance subsystem: how archive extraction writes members below a destination.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velora {

// Receives a member's data piece by piece.
using DataSink = std::function<void(const char* data, std::size_t size)>;

// Produces a member's data into the sink it is given; whatever it throws fails the member.
using DataSource = std::function<void(const DataSink& sink)>;

// The failure of a member whose path goes through a symbolic link below the destination.
[[noreturn]] void refuse_link(const std::string& name);

// The names files are written under until they are whole, which a killed extraction leaves behind.
bool is_temporary_leaf(std::string_view name);

#if !defined(_WIN32)

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    // Closes now, for the caller to see a failure.
    bool close();

private:
    int fd_;
};

// Writes below one destination folder without following a symbolic link anywhere below it: each
// folder is opened inside the one above it with O_NOFOLLOW, and each file is created and renamed
// into place inside the folder so opened. A link put in the way meanwhile fails the member.
class MemberWriter {
public:
    explicit MemberWriter(const std::filesystem::path& destination);

    // Makes every folder of `relative` (below the destination) that is missing.
    void make_folders(const std::filesystem::path& relative, const std::string& name) const;

    void write_file(const std::filesystem::path& relative, const std::string& name, const DataSource& data) const;

private:
    FileDescriptor open_folders(const std::filesystem::path& relative, const std::string& name) const;
    [[noreturn]] static void fail_folder(const std::string& name, const std::string& reason);

    FileDescriptor root_;
};

#else

// Windows has no openat: every component was checked for links before the writing began, and the
// exact path checked is the one written.
class MemberWriter {
public:
    explicit MemberWriter(const std::filesystem::path& destination) : destination_(destination) {}

    void make_folders(const std::filesystem::path& relative, const std::string& name) const;

    void write_file(const std::filesystem::path& relative, const std::string& name, const DataSource& data) const;

private:
    std::filesystem::path destination_;
};

#endif

} // namespace velora
