/*
 * Writes the folders and files of an archive below one destination, with one implementation for
 * POSIX systems and another for Windows. In both, write_file makes the parent folders, lets the
 * data source push its blocks through a sink into a temporary file, closes it, then renames it to
 * its final name; an exception on the way removes the temporary file and goes on to the caller.
 * The POSIX version holds the destination open and reaches everything from that descriptor, one
 * component at a time, while the Windows version works with full paths.
 */
#include "maintenance/member_writer.h"

#include "base/french_errors.h"
#include "base/paths.h"
#include "maintenance/extract.h"

#include <atomic>
#include <fstream>
#include <system_error>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// temporary_leaf and is_temporary_leaf share these two constants: a name built any other way would
// not be recognised when leftovers are cleared.
constexpr std::string_view TEMPORARY_PREFIX = ".velora-extract-";
constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";

// The counter is atomic and shared by the whole process, so two threads get different names. With
// process 4711, the fourth name is ".velora-extract-4711-3.tmp".
std::string temporary_leaf() {
    static std::atomic<unsigned long> counter{0};
#if defined(_WIN32)
    const unsigned long pid = 0;
#else
    const auto pid = static_cast<unsigned long>(::getpid());
#endif
    return std::string(TEMPORARY_PREFIX) + std::to_string(pid) + "-" + std::to_string(counter.fetch_add(1)) +
           std::string(TEMPORARY_EXTENSION);
}

// `error` is the errno value when the system gave one.
[[noreturn]] void write_failure(const std::string& name, int error = 0) {
    throw ArchiveExtractionError("échec d'écriture de « " + name + " » " +
                                 (error != 0 ? ": " + report_system_error(name, error) : "(disque plein ?)"));
}

} // namespace

void refuse_link(const std::string& name) {
    throw ArchiveExtractionError("Archive ZIP invalide (lien symbolique sur le chemin) : " + name);
}

// The length must exceed prefix and extension together, 20 characters, so something has to stand
// between them: ".velora-extract-.tmp" is not accepted.
bool is_temporary_leaf(std::string_view name) {
    return name.size() > TEMPORARY_PREFIX.size() + TEMPORARY_EXTENSION.size() && name.starts_with(TEMPORARY_PREFIX) &&
           name.ends_with(TEMPORARY_EXTENSION);
}

#if !defined(_WIN32)

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// fd_ is cleared first so that the destructor does not close the same number again, which by then
// could belong to another file.
bool FileDescriptor::close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

// A link at the destination itself is followed here, unlike those below it; unzip_files checks
// that one beforehand.
MemberWriter::MemberWriter(const fs::path& destination)
    : root_(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (root_.get() < 0) {
        throw ArchiveExtractionError("impossible d'ouvrir le dossier de destination : " +
                                     report_system_error(path_to_utf8(destination), errno));
    }
}

void MemberWriter::make_folders(const fs::path& relative, const std::string& name) const {
    (void)open_folders(relative, name);
}

// `relative` must name a file: extract_archive skips empty paths before calling this.
void MemberWriter::write_file(const fs::path& relative, const std::string& name, const DataSource& data) const {
    const FileDescriptor folder = open_folders(relative.parent_path(), name);
    const std::string leaf = relative.filename().native();
    const std::string temporary = temporary_leaf();
    // O_EXCL fails if the name already exists, even as a link. The creation stands before the try,
    // so a failure here does not delete a file that this call did not make.
    FileDescriptor out(
        ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        throw ArchiveExtractionError("impossible de créer « " + name + " »");
    }
    try {
        data([&](const char* bytes, std::size_t size) {
            while (size > 0) {
                // write may take fewer bytes than asked, so the loop moves on by n, and it tries
                // again after a signal. A result of 0 is reported as a full disk, since errno says
                // nothing then.
                const ssize_t n = ::write(out.get(), bytes, size);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    write_failure(name, n < 0 ? errno : ENOSPC);
                }
                bytes += n;
                size -= static_cast<std::size_t>(n);
            }
        });
        // Closed by hand before the rename because some write errors surface only at close; the
        // destructor would ignore them after the good file had been replaced.
        if (!out.close()) {
            write_failure(name, errno);
        }
        // renameat replaces a link at the final name itself, never what it points to.
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), leaf.c_str()) != 0) {
            throw ArchiveExtractionError("impossible d'écrire « " + name + " » : " + report_system_error(name, errno));
        }
    } catch (...) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw;
    }
}

// Starts from a duplicate of root_, so stepping down leaves the writer's own descriptor open for
// the next member. For a file at the top level, `relative` is empty and the duplicate itself is
// returned.
FileDescriptor MemberWriter::open_folders(const fs::path& relative, const std::string& name) const {
    FileDescriptor folder(::dup(root_.get()));
    for (const fs::path& part : relative) {
        const char* component = part.c_str();
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(folder.get(), component, flags);
        if (fd < 0 && errno == ENOENT) {
            // EEXIST means that something appeared at this name since the first openat; the second
            // one decides whether it is a usable folder.
            if (::mkdirat(folder.get(), component, 0777) != 0 && errno != EEXIST) {
                fail_folder(name, report_system_error(name, errno));
            }
            fd = ::openat(folder.get(), component, flags);
        }
        if (fd < 0) {
            // Saved at once, because fstatat may overwrite errno. That call tells a link from a
            // plain file, which O_DIRECTORY and O_NOFOLLOW alone do not do reliably.
            const int error = errno;
            struct stat st {};
            if (::fstatat(folder.get(), component, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                refuse_link(name);
            }
            fail_folder(name, error == ENOTDIR ? "un fichier occupe ce chemin" : report_system_error(name, error));
        }
        folder = FileDescriptor(fd);
    }
    return folder;
}

void MemberWriter::fail_folder(const std::string& name, const std::string& reason) {
    throw ArchiveExtractionError("impossible de créer le dossier de « " + name + " » : " + reason);
}

#else

void MemberWriter::make_folders(const fs::path& relative, const std::string& name) const {
    const fs::path folder = destination_ / relative;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories need not report an error when something already exists at the path, hence
    // the second test.
    if (ec || !fs::is_directory(folder)) {
        throw ArchiveExtractionError("impossible de créer le dossier de « " + name + " » : " +
                                     (ec ? report_system_error(name, ec) : std::string("un fichier occupe ce chemin")));
    }
}

void MemberWriter::write_file(const fs::path& relative, const std::string& name, const DataSource& data) const {
    make_folders(relative.parent_path(), name);
    const fs::path target = destination_ / relative;
    const fs::path temporary = target.parent_path() / temporary_leaf();
    try {
        {
            // The inner block ends the stream's life before the handler below runs: Windows would
            // not delete a file that is still open.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) {
                throw ArchiveExtractionError("impossible de créer « " + name + " »");
            }
            data([&](const char* bytes, std::size_t size) {
                out.write(bytes, static_cast<std::streamsize>(size));
                if (!out) {
                    write_failure(name);
                }
            });
            // Closing flushes the buffer, so a full disk may show only here, and the stream must
            // be tested again before the rename.
            out.close();
            if (!out) {
                write_failure(name);
            }
        }
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec) {
            throw ArchiveExtractionError("impossible d'écrire « " + name + " » : " + report_system_error(name, ec));
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

#endif

} // namespace velora
