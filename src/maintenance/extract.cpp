#include "maintenance/extract.h"

#include "base/atomic_file.h"
#include "base/dynamic_library.h"
#include "base/file_names.h"
#include "base/french_errors.h"
#include "base/inside_root.h"
#include "base/leftovers.h"
#include "base/paths.h"
#include "base/sha256.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// libarchive (with the compression and XML libraries it brings) is loaded by the first update, not
// when the program starts: the functions used here, bound once.
struct LibArchive {
    decltype(&::archive_read_free) archive_read_free = nullptr;
    decltype(&::archive_error_string) archive_error_string = nullptr;
    decltype(&::archive_read_new) archive_read_new = nullptr;
    decltype(&::archive_read_support_format_zip_seekable) archive_read_support_format_zip_seekable = nullptr;
    decltype(&::archive_read_set_options) archive_read_set_options = nullptr;
#if defined(_WIN32)
    decltype(&::archive_read_open_filename_w) archive_read_open_filename_w = nullptr;
#else
    decltype(&::archive_read_open_filename) archive_read_open_filename = nullptr;
#endif
    decltype(&::archive_read_next_header) archive_read_next_header = nullptr;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8 = nullptr;
    decltype(&::archive_format_name) archive_format_name = nullptr;
    decltype(&::archive_read_data) archive_read_data = nullptr;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set = nullptr;
    decltype(&::archive_entry_size) archive_entry_size = nullptr;
    decltype(&::archive_entry_is_encrypted) archive_entry_is_encrypted = nullptr;
    decltype(&::archive_entry_filetype) archive_entry_filetype = nullptr;
    decltype(&::archive_entry_hardlink) archive_entry_hardlink = nullptr;
    decltype(&::archive_read_close) archive_read_close = nullptr;
};

const LibArchive& libarchive() {
#if defined(_WIN32)
    static DynamicLibrary library("archive.dll");
#else
    static DynamicLibrary library("libarchive.so.13");
#endif
    static const LibArchive* bound = [] {
        static LibArchive a;
        const bool ok =
            library.bind(a.archive_read_free, "archive_read_free") &&
            library.bind(a.archive_error_string, "archive_error_string") &&
            library.bind(a.archive_read_new, "archive_read_new") &&
            library.bind(a.archive_read_support_format_zip_seekable, "archive_read_support_format_zip_seekable") &&
            library.bind(a.archive_read_set_options, "archive_read_set_options") &&
#if defined(_WIN32)
            library.bind(a.archive_read_open_filename_w, "archive_read_open_filename_w") &&
#else
            library.bind(a.archive_read_open_filename, "archive_read_open_filename") &&
#endif
            library.bind(a.archive_read_next_header, "archive_read_next_header") &&
            library.bind(a.archive_entry_pathname_utf8, "archive_entry_pathname_utf8") &&
            library.bind(a.archive_format_name, "archive_format_name") &&
            library.bind(a.archive_read_data, "archive_read_data") &&
            library.bind(a.archive_entry_size_is_set, "archive_entry_size_is_set") &&
            library.bind(a.archive_entry_size, "archive_entry_size") &&
            library.bind(a.archive_entry_is_encrypted, "archive_entry_is_encrypted") &&
            library.bind(a.archive_entry_filetype, "archive_entry_filetype") &&
            library.bind(a.archive_entry_hardlink, "archive_entry_hardlink") &&
            library.bind(a.archive_read_close, "archive_read_close");
        return ok ? &a : nullptr;
    }();
    if (bound == nullptr) {
        throw ArchiveExtractionError("bibliothèque libarchive illisible (" + library.error() + ")");
    }
    return *bound;
}

// The wait between closing an extracted archive and deleting it.
constexpr auto SETTLE_DELAY = std::chrono::milliseconds(50);

struct ArchiveFree {
    void operator()(archive* a) const { libarchive().archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

#if !defined(_WIN32)
// libarchive converts member names to the locale's character set; under the "C" locale an accented
// name cannot be converted at all. The reading thread uses a UTF-8 locale of its own meanwhile,
// which leaves the rest of the process alone.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (locale_ != nullptr) {
            previous_ = uselocale(locale_);
        }
    }
    ~Utf8ThreadLocale() {
        if (locale_ != nullptr) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};
#else
struct Utf8ThreadLocale {};
#endif

std::string error_text(archive* a) {
    const char* text = libarchive().archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string("erreur inconnue");
}

ArchivePtr open_zip(const fs::path& file) {
    {
        // A file that cannot be read at all is not a damaged archive.
        std::ifstream probe(file, std::ios::binary);
        if (!probe) {
            throw ArchiveExtractionError("lecture impossible de " + path_to_utf8(file.filename()));
        }
    }
    ArchivePtr a(libarchive().archive_read_new());
    if (!a) {
        throw ArchiveExtractionError("mémoire insuffisante");
    }
    // The seekable reader follows the central directory, as every ZIP tool does.
    libarchive().archive_read_support_format_zip_seekable(a.get());
    if (libarchive().archive_read_set_options(a.get(), "zip:hdrcharset=CP437") != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a.get()));
    }
#if defined(_WIN32)
    const int r = libarchive().archive_read_open_filename_w(a.get(), file.c_str(), 65536);
#else
    const int r = libarchive().archive_read_open_filename(a.get(), file.c_str(), 65536);
#endif
    if (r != ARCHIVE_OK) {
        throw CorruptArchiveError(error_text(a.get()));
    }
    return a;
}

// libarchive does not recognise an archive without members (the end record alone), which every ZIP
// tool writes for an empty folder.
bool is_empty_zip(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 22> record{};
    in.read(reinterpret_cast<char*>(record.data()), record.size());
    if (in.gcount() != static_cast<std::streamsize>(record.size())) {
        return false;
    }
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(record[at] | (record[at + 1] << 8));
    };
    const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
    const bool no_entries = u16(8) == 0 && u16(10) == 0 && u16(12) == 0 && u16(14) == 0;
    std::error_code ec;
    return signature && no_entries && fs::file_size(file, ec) == record.size() + u16(20);
}

// The names of the members that a Unix tool stored as named pipes. libarchive reads those as
// plain files, so the central directory is read here for their type: the Unix mode in the high
// half of each record's external attributes. Only names as stored are compared (a pipe under a
// code page 437 name with accents is then written as an empty plain file, which is harmless). An
// archive this cannot read (ZIP64, damaged) gives no names; libarchive then judges it.
std::set<std::string> pipe_member_names(const fs::path& file) {
    constexpr std::size_t END_RECORD = 22;
    constexpr std::size_t MAX_COMMENT = 65535;
    constexpr std::size_t CENTRAL_RECORD = 46;
    constexpr unsigned UNIX_HOST = 3;
    constexpr std::uint32_t TYPE_MASK = 0170000;
    constexpr std::uint32_t PIPE_TYPE = 0010000;
    std::set<std::string> names;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size < END_RECORD) {
        return names;
    }
    std::ifstream in(file, std::ios::binary);
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uintmax_t>(size, END_RECORD + MAX_COMMENT));
    std::string tail(tail_size, '\0');
    in.seekg(static_cast<std::streamoff>(size - tail_size));
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail_size))) {
        return names;
    }
    const auto u16 = [](const std::string& b, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                          (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    const auto u32 = [&](const std::string& b, std::size_t at) {
        return u16(b, at) | (u16(b, at + 2) << 16);
    };
    const std::size_t end = tail.rfind(std::string_view("PK\x05\x06", 4));
    if (end == std::string::npos || end + END_RECORD > tail.size()) {
        return names;
    }
    const std::uint32_t directory_size = u32(tail, end + 12);
    const std::uint32_t directory_offset = u32(tail, end + 16);
    constexpr std::uint32_t MAX_DIRECTORY = std::uint32_t{64} << 20; // far above any content archive's
    if (directory_offset == 0xFFFFFFFFU || directory_size > MAX_DIRECTORY ||
        std::uintmax_t{directory_offset} + directory_size > size) {
        return names;
    }
    std::string directory(directory_size, '\0');
    in.seekg(static_cast<std::streamoff>(directory_offset));
    if (!in.read(directory.data(), static_cast<std::streamsize>(directory_size))) {
        return names;
    }
    std::size_t at = 0;
    while (at + CENTRAL_RECORD <= directory.size() && u32(directory, at) == 0x02014b50U) {
        const std::size_t name_length = u16(directory, at + 28);
        const std::size_t record = CENTRAL_RECORD + name_length + u16(directory, at + 30) + u16(directory, at + 32);
        if (at + record > directory.size()) {
            break;
        }
        const bool unix_host = (u16(directory, at + 4) >> 8) == UNIX_HOST;
        if (unix_host && ((u32(directory, at + 38) >> 16) & TYPE_MASK) == PIPE_TYPE) {
            names.insert(directory.substr(at + CENTRAL_RECORD, name_length));
        }
        at += record;
    }
    return names;
}

// The next member, or nullptr at the end. Warnings (a name libarchive could not convert for the
// locale) are not failures.
archive_entry* next_member(archive* a) {
    archive_entry* entry = nullptr;
    const int r = libarchive().archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) {
        return nullptr;
    }
    if (r < ARCHIVE_WARN) {
        throw CorruptArchiveError(error_text(a));
    }
    return entry;
}

std::string member_name(archive_entry* entry) {
    const char* name = libarchive().archive_entry_pathname_utf8(entry);
    if (name == nullptr) {
        throw ArchiveExtractionError("nom de membre illisible dans l'archive");
    }
    return name;
}

// The compression method, from the format name libarchive gives each member: "ZIP 2.0 (deflation)".
void check_method(archive* a, const std::string& name) {
    const std::string format =
        libarchive().archive_format_name(a) != nullptr ? libarchive().archive_format_name(a) : "";
    const auto open = format.rfind('(');
    const auto close = format.rfind(')');
    const std::string method = open != std::string::npos && close != std::string::npos && close > open
                                   ? format.substr(open + 1, close - open - 1)
                                   : format;
    if (method != "uncompressed" && method != "deflation" && method != "bzip" && method != "bzip2" &&
        method != "lzma") {
        throw ArchiveExtractionError("méthode de compression non prise en charge (" + method + ") pour « " + name +
                                     " »");
    }
}

bool is_unsupported_feature(const std::string& message) {
    return message.find("Unsupported") != std::string::npos || message.find("ncrypt") != std::string::npos ||
           message.find("assphrase") != std::string::npos;
}

constexpr std::string_view TEMPORARY_PREFIX = ".velora-extract-";
constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";

bool is_temporary_leaf(std::string_view name) {
    return name.size() > TEMPORARY_PREFIX.size() + TEMPORARY_EXTENSION.size() && name.starts_with(TEMPORARY_PREFIX) &&
           name.ends_with(TEMPORARY_EXTENSION);
}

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

std::uint64_t mebibytes(std::uint64_t bytes) {
    return bytes >> 20;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// How much an archive of this size may expand to, by its ratio.
std::uint64_t expansion_limit(std::uint64_t archive_size, const ExtractionLimits& limits) {
    if (limits.max_expansion != 0 && archive_size > std::numeric_limits<std::uint64_t>::max() / limits.max_expansion) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return archive_size * limits.max_expansion;
}

[[noreturn]] void refuse_link(const std::string& name) {
    throw ArchiveExtractionError("Archive ZIP invalide (lien symbolique sur le chemin) : " + name);
}

// A link, once written, would let the next archive or a pupil's reading out of the destination; a
// pipe or a device is no content at all.
[[noreturn]] void refuse_special_member(const std::string& name, const std::string& kind) {
    throw ArchiveExtractionError("Archive ZIP invalide (ni fichier ni dossier : " + kind + ") : " + name);
}

// What the members may still write, all together.
class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t limit) : left_(limit), limit_(limit) {}
    void take(std::uint64_t n) {
        if (n > left_) {
            throw ArchiveExtractionError("archive refusée (bombe de décompression) : ses fichiers dépassent " +
                                         std::to_string(mebibytes(limit_)) + " Mio une fois décompressés");
        }
        left_ -= n;
    }

private:
    std::uint64_t left_;
    std::uint64_t limit_;
};

// Copies the member's data to `sink` piece by piece, counting every byte against the budget.
template <typename Sink> void copy_member_data(archive* a, const std::string& name, ByteBudget& budget, Sink&& sink) {
    std::array<char, 65536> buffer{};
    for (;;) {
        const la_ssize_t n = libarchive().archive_read_data(a, buffer.data(), buffer.size());
        if (n == 0) {
            return;
        }
        if (n < 0) {
            const std::string message = error_text(a) + " (« " + name + " »)";
            if (is_unsupported_feature(message)) {
                throw ArchiveExtractionError(message);
            }
            throw CorruptArchiveError(message);
        }
        budget.take(static_cast<std::uint64_t>(n));
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
}

// `error` is the errno value when the system gave one.
[[noreturn]] void write_failure(const std::string& name, int error = 0) {
    throw ArchiveExtractionError("échec d'écriture de « " + name + " » " +
                                 (error != 0 ? ": " + report_system_error(name, error) : "(disque plein ?)"));
}

#if !defined(_WIN32)

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    // Closes now, for the caller to see a failure.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes below one destination folder without following a symbolic link anywhere below it: each
// folder is opened inside the one above it with O_NOFOLLOW, and each file is created and renamed
// into place inside the folder so opened. A link put in the way meanwhile fails the member.
class MemberWriter {
public:
    explicit MemberWriter(const fs::path& destination)
        : root_(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (root_.get() < 0) {
            throw ArchiveExtractionError("impossible d'ouvrir le dossier de destination : " +
                                         report_system_error(path_to_utf8(destination), errno));
        }
    }

    // Makes every folder of `relative` (below the destination) that is missing.
    void make_folders(const fs::path& relative, const std::string& name) const { (void)open_folders(relative, name); }

    void write_file(archive* a, const fs::path& relative, const std::string& name, ByteBudget& budget) const {
        const FileDescriptor folder = open_folders(relative.parent_path(), name);
        const std::string leaf = relative.filename().native();
        const std::string temporary = temporary_leaf();
        FileDescriptor out(
            ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0) {
            throw ArchiveExtractionError("impossible de créer « " + name + " »");
        }
        try {
            copy_member_data(a, name, budget, [&](const char* data, std::size_t size) {
                while (size > 0) {
                    const ssize_t n = ::write(out.get(), data, size);
                    if (n < 0 && errno == EINTR) {
                        continue;
                    }
                    if (n <= 0) {
                        write_failure(name, n < 0 ? errno : ENOSPC);
                    }
                    data += n;
                    size -= static_cast<std::size_t>(n);
                }
            });
            if (!out.close()) {
                write_failure(name, errno);
            }
            // renameat replaces a link at the final name itself, never what it points to.
            if (::renameat(folder.get(), temporary.c_str(), folder.get(), leaf.c_str()) != 0) {
                throw ArchiveExtractionError("impossible d'écrire « " + name +
                                             " » : " + report_system_error(name, errno));
            }
        } catch (...) {
            ::unlinkat(folder.get(), temporary.c_str(), 0);
            throw;
        }
    }

private:
    FileDescriptor open_folders(const fs::path& relative, const std::string& name) const {
        FileDescriptor folder(::dup(root_.get()));
        for (const fs::path& part : relative) {
            const char* component = part.c_str();
            constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int fd = ::openat(folder.get(), component, flags);
            if (fd < 0 && errno == ENOENT) {
                if (::mkdirat(folder.get(), component, 0777) != 0 && errno != EEXIST) {
                    fail_folder(name, report_system_error(name, errno));
                }
                fd = ::openat(folder.get(), component, flags);
            }
            if (fd < 0) {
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

    [[noreturn]] static void fail_folder(const std::string& name, const std::string& reason) {
        throw ArchiveExtractionError("impossible de créer le dossier de « " + name + " » : " + reason);
    }

    FileDescriptor root_;
};

#else

// Windows has no openat: every component was checked for links before the writing began, and the
// exact path checked is the one written.
class MemberWriter {
public:
    explicit MemberWriter(const fs::path& destination) : destination_(destination) {}

    void make_folders(const fs::path& relative, const std::string& name) const {
        const fs::path folder = destination_ / relative;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            throw ArchiveExtractionError(
                "impossible de créer le dossier de « " + name +
                " » : " + (ec ? report_system_error(name, ec) : std::string("un fichier occupe ce chemin")));
        }
    }

    void write_file(archive* a, const fs::path& relative, const std::string& name, ByteBudget& budget) const {
        make_folders(relative.parent_path(), name);
        const fs::path target = destination_ / relative;
        const fs::path temporary = target.parent_path() / temporary_leaf();
        try {
            {
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                if (!out) {
                    throw ArchiveExtractionError("impossible de créer « " + name + " »");
                }
                copy_member_data(a, name, budget, [&](const char* data, std::size_t size) {
                    out.write(data, static_cast<std::streamsize>(size));
                    if (!out) {
                        write_failure(name);
                    }
                });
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

private:
    fs::path destination_;
};

#endif

enum class MemberKind { file, folder, other };

// What a member makes: a folder (its name ends in a slash, or its mode says so), a file, or
// something else (a symbolic or hard link, a pipe, a device), which the content never holds.
MemberKind member_kind(archive_entry* entry, const std::string& name) {
    if (libarchive().archive_entry_hardlink(entry) != nullptr) {
        return MemberKind::other;
    }
    switch (libarchive().archive_entry_filetype(entry)) {
    case AE_IFLNK:
    case AE_IFIFO:
    case AE_IFCHR:
    case AE_IFBLK:
    case AE_IFSOCK:
        return MemberKind::other;
    case AE_IFDIR:
        return MemberKind::folder;
    default: // a file, or a member whose tool stored no type at all
        return name.ends_with('/') ? MemberKind::folder : MemberKind::file;
    }
}

std::string kind_of_special_member(archive_entry* entry) {
    if (libarchive().archive_entry_hardlink(entry) != nullptr) {
        return "lien physique";
    }
    switch (libarchive().archive_entry_filetype(entry)) {
    case AE_IFLNK:
        return "lien symbolique";
    case AE_IFIFO:
        return "tube nommé";
    case AE_IFCHR:
    case AE_IFBLK:
        return "périphérique";
    case AE_IFSOCK:
        return "socket";
    default:
        return "type inconnu";
    }
}

struct MemberHeader {
    std::string name;
    std::optional<std::uint64_t> declared_size; // file members whose header gives one
    MemberKind kind = MemberKind::file;
    std::string special; // what a member of MemberKind::other is, in French
};

std::vector<MemberHeader> read_member_headers(const fs::path& archive_path) {
    ArchivePtr a = open_zip(archive_path);
    const std::set<std::string> pipes = pipe_member_names(archive_path);
    std::vector<MemberHeader> headers;
    while (archive_entry* entry = next_member(a.get())) {
        MemberHeader header;
        header.name = member_name(entry);
        header.kind = member_kind(entry, header.name);
        if (header.kind == MemberKind::other) {
            header.special = kind_of_special_member(entry);
        } else if (pipes.contains(header.name)) {
            header.kind = MemberKind::other;
            header.special = "tube nommé";
        }
        if (header.kind == MemberKind::file && libarchive().archive_entry_size_is_set(entry) != 0 &&
            libarchive().archive_entry_size(entry) > 0) {
            header.declared_size = static_cast<std::uint64_t>(libarchive().archive_entry_size(entry));
        }
        headers.push_back(std::move(header));
    }
    return headers;
}

// Refuses, before anything is written, an archive whose members would expand past the limits.
void check_declared_sizes(const std::vector<MemberHeader>& headers, std::uint64_t archive_size,
                          const ExtractionLimits& limits) {
    std::uint64_t total = 0;
    for (const MemberHeader& header : headers) {
        total = saturating_add(total, header.declared_size.value_or(0)); // ZIP64 sizes could wrap around
    }
    if (total > limits.max_total_bytes) {
        throw ArchiveExtractionError("archive refusée : elle se décompresserait en " +
                                     std::to_string(mebibytes(total)) + " Mio, au-delà de " +
                                     std::to_string(mebibytes(limits.max_total_bytes)) + " Mio");
    }
    if (total > expansion_limit(archive_size, limits)) {
        throw ArchiveExtractionError("archive refusée (bombe de décompression) : elle se décompresserait en " +
                                     std::to_string(mebibytes(total)) + " Mio, plus de " +
                                     std::to_string(limits.max_expansion) + " fois sa taille");
    }
}

std::string file_name(const fs::path& path) {
    return path_to_utf8(path.filename());
}

} // namespace

fs::path archive_destination(const fs::path& archive) {
    return archive.parent_path() / path_from_utf8(strip_last_extension(file_name(archive)));
}

std::optional<fs::path> resolve_member_path(const fs::path& destination, std::string_view member_name) {
    const fs::path base_path = fs::absolute(destination).lexically_normal();
    std::vector<fs::path> base;
    for (const fs::path& part : base_path) {
        if (!part.empty()) {
            base.push_back(part);
        }
    }
    std::vector<fs::path> root;
    for (const fs::path& part : base_path.root_path()) {
        root.push_back(part);
    }

    std::string_view name = member_name;
    const bool drive = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 && name[1] == ':';
    if (drive) {
        name.remove_prefix(2);
    }
    const bool absolute = drive || (!name.empty() && (name.front() == '/' || name.front() == '\\'));
    std::vector<fs::path> resolved = absolute ? root : base;

    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (resolved.size() > root.size()) {
                resolved.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            resolved.push_back(path_from_utf8(part));
        }
        start = end + 1;
    }

    if (resolved.size() < base.size() || !std::equal(base.begin(), base.end(), resolved.begin())) {
        return std::nullopt;
    }
    fs::path relative;
    for (std::size_t i = base.size(); i < resolved.size(); ++i) {
        relative /= resolved[i];
    }
    return relative;
}

bool is_unsafe_windows_component(std::string_view component) {
    if (component.find(':') != std::string_view::npos) {
        return true;
    }
    // Windows drops trailing dots and spaces, and a device name keeps its meaning whatever the
    // extension: "nul.txt" and "CON ." name the devices too.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) {
        base.remove_suffix(1);
    }
    std::string upper(base);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
        return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

std::vector<std::string> list_archive_members(const fs::path& archive_path) {
    const Utf8ThreadLocale utf8;
    if (is_empty_zip(archive_path)) {
        return {};
    }
    std::vector<std::string> names;
    for (MemberHeader& header : read_member_headers(archive_path)) {
        names.push_back(std::move(header.name));
    }
    return names;
}

void extract_archive(const fs::path& archive_path, const fs::path& destination, const ExtractionLimits& limits) {
    const Utf8ThreadLocale utf8;
    if (is_empty_zip(archive_path)) {
        return;
    }
    // First pass, headers only: one refused member and nothing of the archive is written.
    const std::vector<MemberHeader> headers = read_member_headers(archive_path);
    for (const MemberHeader& header : headers) {
        const std::optional<fs::path> relative = resolve_member_path(destination, header.name);
        if (!relative) {
            throw ArchiveExtractionError("Archive ZIP invalide (chemin dangereux) : " + header.name);
        }
#if defined(_WIN32)
        for (const fs::path& part : *relative) {
            if (is_unsafe_windows_component(path_to_utf8(part))) {
                throw ArchiveExtractionError("Archive ZIP invalide (nom réservé par Windows) : " + header.name);
            }
        }
#endif
        // A folder or file already on disk at the member's path, or on the way to it, that is a
        // link (or a Windows junction).
        if (!is_inside_root(destination, destination / *relative)) {
            refuse_link(header.name);
        }
        if (header.kind == MemberKind::other) {
            refuse_special_member(header.name, header.special);
        }
    }
    std::error_code ec;
    const std::uint64_t archive_size = fs::file_size(archive_path, ec);
    check_declared_sizes(headers, archive_size, limits);
    // The half-written members of an extraction that was killed, wherever in the folder they lay.
    remove_leftovers(destination, is_temporary_leaf, true);

    const MemberWriter writer(destination);
    ByteBudget budget(std::min(limits.max_total_bytes, expansion_limit(archive_size, limits)));
    ArchivePtr a = open_zip(archive_path);
    while (archive_entry* entry = next_member(a.get())) {
        const std::string name = member_name(entry);
        const std::optional<fs::path> relative = resolve_member_path(destination, name);
        if (!relative) {
            throw ArchiveExtractionError("Archive ZIP invalide (chemin dangereux) : " + name);
        }
        if (relative->empty()) {
            continue; // the destination itself
        }
        const MemberKind kind = member_kind(entry, name);
        if (kind == MemberKind::other) {
            refuse_special_member(name, kind_of_special_member(entry)); // the first pass already did
        }
        if (kind == MemberKind::folder) {
            writer.make_folders(*relative, name);
            continue;
        }
        if (libarchive().archive_entry_is_encrypted(entry) != 0) {
            throw ArchiveExtractionError("« " + name + " » est chiffré (archive protégée par mot de passe)");
        }
        check_method(a.get(), name);
        writer.write_file(a.get(), *relative, name, budget);
    }
    if (libarchive().archive_read_close(a.get()) != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a.get()));
    }
}

fs::path extraction_record_path(const fs::path& archive) {
    fs::path record = archive;
    record += ".extracted";
    return record;
}

bool extraction_completed(const fs::path& archive, std::string_view sha256_upper) {
    std::ifstream in(extraction_record_path(archive), std::ios::binary);
    std::string recorded;
    std::getline(in, recorded);
    return !sha256_upper.empty() && recorded == sha256_upper;
}

namespace {

// Written after the last member, whole or not at all. Throws AtomicFileError.
void record_extraction(const fs::path& archive, const std::string& sha256_upper) {
    write_file_atomically(extraction_record_path(archive), sha256_upper + "\n");
}

} // namespace

ExtractionSummary unzip_files(const std::vector<fs::path>& zip_path_list, UpdateObserver& observer) {
    ExtractionSummary summary;
    summary.zip_found_count = static_cast<int>(zip_path_list.size());
    try {
        for (const fs::path& path : zip_path_list) {
            const std::string filename = file_name(path);
            std::error_code ec;
            const bool exists = fs::exists(path, ec);
            const bool empty = exists && fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0;
            if (!exists || empty) {
                observer.diagnostic("[⚠️] " + filename + " est vide ou manquant, ignoré.");
                continue;
            }

            const fs::path destination = archive_destination(fs::absolute(path));
            // A data folder that a pupil replaced by a link (or a junction) would receive the archive
            // wherever it leads.
            if (!is_inside_root(destination.parent_path(), destination)) {
                observer.show_box(BoxKind::error, "Erreur Décompression",
                                  "Erreur sur " + filename + " : le dossier « " + file_name(destination) +
                                      " » est un lien vers un autre dossier ; rien n'y a été écrit. Supprimez ce "
                                      "lien, puis relancez la mise à jour.");
                continue;
            }
            if (!fs::create_directories(destination) && !fs::is_directory(destination)) {
                throw fs::filesystem_error("un fichier occupe le chemin du dossier de destination", destination,
                                           std::make_error_code(std::errc::not_a_directory));
            }

            // The record of an earlier extraction goes first: should this one be cut short, the next
            // update sees an archive that was never unpacked to its end.
            fs::remove(extraction_record_path(path), ec);
            std::string digest;
            try {
                digest = sha256_file_hex(path);
                extract_archive(path, destination);
            } catch (const CorruptArchiveError&) {
                observer.show_box(BoxKind::error, "Erreur ZIP",
                                  "Le fichier " + filename + " est corrompu. Il n'a pas été supprimé.");
                continue;
            } catch (const std::exception& e) {
                observer.show_box(BoxKind::error, "Erreur Décompression", "Erreur sur " + filename + " : " + e.what());
                continue;
            }
            ++summary.decompressed_count;
            try {
                record_extraction(path, digest);
            } catch (const std::exception& e) {
                // Only costs a second extraction at the next update.
                observer.diagnostic("[⚠️] Décompression de " + filename + " non enregistrée : " + e.what());
            }

            std::this_thread::sleep_for(SETTLE_DELAY);
            fs::remove(path, ec);
            if (ec) {
                observer.diagnostic("[⚠️] Impossible de supprimer " + filename + " : " + ec.message());
            } else {
                fs::remove(extraction_record_path(path), ec);
            }
        }

        summary.files_failed = summary.zip_found_count - summary.decompressed_count;
        if (summary.decompressed_count > 0) {
            std::string text = std::to_string(summary.decompressed_count) + " fichiers ZIP décompressés avec succès.";
            if (summary.files_failed > 0) {
                text += " (" + std::to_string(summary.files_failed) + " échec(s)).";
            }
            observer.show_box(BoxKind::info, "Mise à jour réussie", text);
        } else if (summary.files_failed > 0) {
            observer.show_box(BoxKind::warning, "Décompression",
                              std::to_string(summary.files_failed) + " fichiers ZIP n'ont pas pu être décompressés.");
        }
    } catch (const std::exception& e) {
        summary.fatal = true;
        summary.files_failed = summary.zip_found_count - summary.decompressed_count;
        try {
            observer.diagnostic("");
            observer.diagnostic("[ERREUR FATALE DÉCOMPRESSION]");
            observer.trace(e.what());
            observer.show_box(BoxKind::error, "Erreur fatale",
                              "Une erreur est survenue durant la décompression : " + french_failure(e));
        } catch (...) {
            // The observer itself failed; there is nobody left to tell.
        }
        return summary;
    }

    try {
        observer.refresh();
    } catch (const std::exception& e) {
        observer.diagnostic(std::string("[⚠️] Erreur lors de l'actualisation de l'interface : ") + e.what());
    }
    return summary;
}

} // namespace velora
