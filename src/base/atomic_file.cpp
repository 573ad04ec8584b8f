#include "base/atomic_file.h"

#include "base/french_errors.h"
#include "base/hex.h"
#include "base/leftovers.h"
#include "base/paths.h"

#include <array>
#include <cerrno>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// The random part of a temporary name.
constexpr std::size_t SUFFIX_BYTES = 6;

fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

fs::path unique_temporary_beside(const fs::path& target) {
    std::random_device entropy;
    std::array<unsigned char, SUFFIX_BYTES> suffix{};
    for (unsigned char& byte : suffix) {
        byte = static_cast<unsigned char>(entropy());
    }
    return folder_of(target) /
           path_from_utf8("." + path_to_utf8(target.filename()) + "." + to_hex(suffix, HexCase::lower) + ".tmp");
}

// "." name "." SUFFIX_BYTES bytes in lower-case hexadecimal ".tmp", as unique_temporary_beside makes.
bool is_unique_temporary_name(std::string_view name, std::string_view own_prefix) {
    constexpr std::string_view extension = ".tmp";
    if (name.size() != own_prefix.size() + 2 * SUFFIX_BYTES + extension.size() || !name.starts_with(own_prefix) ||
        !name.ends_with(extension)) {
        return false;
    }
    const std::string_view digits = name.substr(own_prefix.size(), 2 * SUFFIX_BYTES);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::FILE* open_for_writing(const fs::path& path) {
    // "x": never write into a file that happens to carry the same name, nor through a link.
#if defined(_WIN32)
    return ::_wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

// Flushes a file that someone else wrote and closed to the disk.
int sync_closed_file(const fs::path& path) {
#if defined(_WIN32)
    (void)path;
    return 0;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
#endif
}

int sync_and_close(std::FILE* file) {
    int error = 0;
    if (std::fflush(file) != 0) {
        error = errno;
    }
#if !defined(_WIN32)
    if (error == 0 && ::fsync(::fileno(file)) != 0) {
        error = errno;
    }
#endif
    if (std::fclose(file) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)), temporary_(unique_temporary_beside(target_)) {
    // What a killed run left beside the same target: its temporary names, from before this start.
    const std::string own_prefix = "." + path_to_utf8(target_.filename()) + ".";
    remove_leftovers(folder_of(target_),
                     [&](std::string_view name) { return is_unique_temporary_name(name, own_prefix); });
}

AtomicFile::AtomicFile(fs::path target, fs::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
    // Removed first, then made anew: a link put under that name is dropped, never written through.
    std::error_code ignored;
    fs::remove(temporary_, ignored);
}

AtomicFile::~AtomicFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!committed_) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void AtomicFile::open() {
    if (file_ != nullptr) {
        return;
    }
    file_ = open_for_writing(temporary_);
    if (file_ == nullptr) {
        const int error = errno;
        throw AtomicFileError("Impossible de créer le fichier dans le dossier « " + path_to_utf8(folder_of(target_)) +
                              " » : " + report_system_error(path_to_utf8(target_), error));
    }
}

void AtomicFile::write(std::string_view bytes) {
    open();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail_writing(errno);
    }
}

void AtomicFile::fail_writing(int error) const {
    const std::string shown = path_to_utf8(target_);
    throw AtomicFileError("Écriture impossible dans « " + shown + " » : " + report_system_error(shown, error));
}

void AtomicFile::commit() {
    int error = 0;
    if (file_ != nullptr) {
        std::FILE* file = file_;
        file_ = nullptr;
        error = sync_and_close(file);
    } else {
        error = sync_closed_file(temporary_);
    }
    if (error != 0) {
        fail_writing(error);
    }
    std::error_code ec;
    // The permissions of the file replaced, never those of a file a link there leads to.
    if (const fs::file_status replaced = fs::symlink_status(target_, ec); replaced.type() == fs::file_type::regular) {
        const auto perms = replaced.permissions();
        if (!ec) {
            fs::permissions(temporary_, perms, ec);
        }
    }
    fs::rename(temporary_, target_, ec);
    if (ec) {
        const std::string shown = path_to_utf8(target_);
        throw AtomicFileError("Impossible de remplacer « " + shown + " » : " + report_system_error(shown, ec));
    }
    committed_ = true;
}

void write_file_atomically(const fs::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

} // namespace velora
