/*
 * Reads ZIP archives through libarchive, loaded on first use, and turns its return codes into this
 * program's types and exceptions. open_zip gives an owning handle, and next_member moves it from
 * one member to the next; an entry is valid only until the following call, so its name, kind and
 * data must be read in between. read_member_headers makes a whole pass of its own for a listing,
 * while read_member_data streams the member the handle stands on. Damage found in an archive
 * throws CorruptArchiveError; unreadable files, unsupported features and set-up failures throw
 * ArchiveExtractionError.
 */
#include "maintenance/zip_reader.h"

#include "base/dynamic_library.h"
#include "base/paths.h"
#include "maintenance/extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace velora {

namespace fs = std::filesystem;

namespace {

// libarchive (with the compression and XML libraries it brings) is loaded by the first update, not
// when the program starts: the functions used here, bound once.
struct LibArchive {
    // Each pointer takes its type from libarchive's own declaration, so calls through this struct
    // are checked by the compiler like direct ones. A function added here must also be bound in
    // libarchive(), or its pointer stays null.
    decltype(&::archive_read_free) archive_read_free = nullptr;
    decltype(&::archive_error_string) archive_error_string = nullptr;
    decltype(&::archive_read_new) archive_read_new = nullptr;
    decltype(&::archive_read_support_format_zip_seekable) archive_read_support_format_zip_seekable = nullptr;
    decltype(&::archive_read_set_options) archive_read_set_options = nullptr;
#if defined(_WIN32)
    // Paths are wide strings on Windows and narrow ones elsewhere, so each platform binds the
    // opening function that takes its own kind.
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

// Gives the bound functions, loading the library on the first call. Initialization of the statics
// runs once even if several threads arrive together.
const LibArchive& libarchive() {
    // Static so that the library stays loaded as long as the function pointers taken from it can
    // be called.
    static DynamicLibrary library(system_library::libarchive);
    // A failed binding is remembered as a null pointer: the lambda does not throw, so the static
    // counts as initialized, and later calls throw the error below without trying again.
    static const LibArchive* bound = [] {
        // Static because its address leaves the lambda.
        static LibArchive a;
        // The chain stops at the first name that cannot be bound; a partly filled table is never
        // handed out.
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

// The library gives null when it has recorded no error, and a std::string must not be built from
// null. The text is copied because it belongs to the handle, which may be freed while the
// exception travels.
std::string error_text(archive* a) {
    const char* text = libarchive().archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string("erreur inconnue");
}

// The names of the members that a Unix tool stored as named pipes. libarchive reads those as
// plain files, so the central directory is read here for their type: the Unix mode in the high
// half of each record's external attributes. Only names as stored are compared (a pipe under a
// code page 437 name with accents is then written as an empty plain file, which is harmless). An
// archive this cannot read (ZIP64, damaged) gives no names; libarchive then judges it.
std::set<std::string> pipe_member_names(const fs::path& file) {
    // Fixed sizes from the ZIP format, without the variable parts. The end record has 22 bytes
    // plus a comment of up to 65535, so it starts within the last 65557 bytes of the file.
    constexpr std::size_t END_RECORD = 22;
    constexpr std::size_t MAX_COMMENT = 65535;
    constexpr std::size_t CENTRAL_RECORD = 46;
    constexpr unsigned UNIX_HOST = 3;
    // The Unix file type bits, in octal: a pipe with mode 0010644, masked with 0170000, leaves
    // 0010000.
    constexpr std::uint32_t TYPE_MASK = 0170000;
    constexpr std::uint32_t PIPE_TYPE = 0010000;
    std::set<std::string> names;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size < END_RECORD) {
        return names;
    }
    std::ifstream in(file, std::ios::binary);
    // The minimum is taken in the wide type before narrowing, so a large file cannot wrap; a file
    // of 100 bytes is simply read whole.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uintmax_t>(size, END_RECORD + MAX_COMMENT));
    std::string tail(tail_size, '\0');
    in.seekg(static_cast<std::streamoff>(size - tail_size));
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail_size))) {
        return names;
    }
    // Little-endian: the bytes 34 12 give 0x1234. The casts to unsigned char keep bytes from 0x80
    // up from being sign-extended. Nothing is checked against the end of the string, so callers
    // must make sure the bytes are there.
    const auto u16 = [](const std::string& b, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                          (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    const auto u32 = [&](const std::string& b, std::size_t at) {
        return u16(b, at) | (u16(b, at + 2) << 16);
    };
    // Searched from the end, because the record closes the archive; the test below wants all its
    // 22 bytes inside the tail before the fields are read.
    const std::size_t end = tail.rfind(std::string_view("PK\x05\x06", 4));
    if (end == std::string::npos || end + END_RECORD > tail.size()) {
        return names;
    }
    const std::uint32_t directory_size = u32(tail, end + 12);
    const std::uint32_t directory_offset = u32(tail, end + 16);
    constexpr std::uint32_t MAX_DIRECTORY = std::uint32_t{64} << 20; // far above any content archive's
    // An offset of all ones marks a ZIP64 archive. The size is capped before memory is reserved
    // for it, and the sum is made in the wide type: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to
    // 0x10 and pass.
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
    // The length is tested first, so the signature and the fixed fields are read inside the
    // buffer. The walk stops at the first bytes that are not a central record.
    while (at + CENTRAL_RECORD <= directory.size() && u32(directory, at) == 0x02014b50U) {
        const std::size_t name_length = u16(directory, at + 28);
        // The name, the extra field and the comment follow the fixed part: lengths of 9, 28 and 0
        // give a record of 83 bytes, which is the step to the next one.
        const std::size_t record = CENTRAL_RECORD + name_length + u16(directory, at + 30) + u16(directory, at + 32);
        // A record cut off by the end of the directory stops the walk; names found before it are
        // kept.
        if (at + record > directory.size()) {
            break;
        }
        // The high byte of this field tells which system made the record. The attributes hold a
        // Unix mode only when that system is Unix, so other hosts are left out.
        const bool unix_host = (u16(directory, at + 4) >> 8) == UNIX_HOST;
        if (unix_host && ((u32(directory, at + 38) >> 16) & TYPE_MASK) == PIPE_TYPE) {
            names.insert(directory.substr(at + CENTRAL_RECORD, name_length));
        }
        at += record;
    }
    return names;
}

// Sorts errors by libarchive's English message. The first letter is left out of two of the
// patterns so that "Encrypted" and "encrypted", "Passphrase" and "passphrase" match alike.
bool is_unsupported_feature(const std::string& message) {
    return message.find("Unsupported") != std::string::npos || message.find("ncrypt") != std::string::npos ||
           message.find("assphrase") != std::string::npos;
}

} // namespace

// Releases the handle, closing it first if it is still open. The result is ignored here, so a
// caller that needs to know of a failed close calls close_zip before.
void ArchiveFree::operator()(archive* a) const {
    libarchive().archive_read_free(a);
}

#if !defined(_WIN32)
// Switches only the calling thread to a UTF-8 character type, leaving the locale of other threads
// alone. Where the system has no "C.UTF-8", locale_ is null and the object does nothing.
Utf8ThreadLocale::Utf8ThreadLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) {
        previous_ = uselocale(locale_);
    }
}

// Must run on the thread that built the object, as uselocale acts on the current thread. The
// previous locale is put back first: freeing one still in use is undefined.
Utf8ThreadLocale::~Utf8ThreadLocale() {
    if (locale_ != nullptr) {
        uselocale(previous_);
        freelocale(locale_);
    }
}
#endif

// Returns a handle standing before the first member. The smart pointer owns it from its creation,
// so each throw below releases it.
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
    // Names not flagged as UTF-8 in the archive are read as code page 437, the ZIP format's
    // traditional character set, whatever the system's locale.
    if (libarchive().archive_read_set_options(a.get(), "zip:hdrcharset=CP437") != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a.get()));
    }
#if defined(_WIN32)
    const int r = libarchive().archive_read_open_filename_w(a.get(), file.c_str(), 65536);
#else
    const int r = libarchive().archive_read_open_filename(a.get(), file.c_str(), 65536);
#endif
    // The probe has shown that the file can be opened, so a failure at this point is put down to
    // the archive's content.
    if (r != ARCHIVE_OK) {
        throw CorruptArchiveError(error_text(a.get()));
    }
    return a;
}

// Recognizes an archive with no members, which is nothing but an end record and its optional
// comment. The record must therefore start at the first byte, and the file must end where the
// comment does.
bool is_empty_zip(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 22> record{};
    in.read(reinterpret_cast<char*>(record.data()), record.size());
    // A shorter file leaves the rest of the array at zero, which would look like real fields; the
    // count of bytes read rules that out.
    if (in.gcount() != static_cast<std::streamsize>(record.size())) {
        return false;
    }
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(record[at] | (record[at + 1] << 8));
    };
    const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
    // Both entry counts, at 8 and 10, and the two halves of the directory size, at 12 and 14, must
    // be zero.
    const bool no_entries = u16(8) == 0 && u16(10) == 0 && u16(12) == 0 && u16(14) == 0;
    std::error_code ec;
    // The comment's length is at 20: with 5 bytes of comment the file must have 27. If the size
    // cannot be read, file_size gives the largest value, which matches no such sum.
    return signature && no_entries && fs::file_size(file, ec) == record.size() + u16(20);
}

// Null means the end of the archive. The entry belongs to the handle and must not be freed; the
// next call replaces it.
archive_entry* next_member(archive* a) {
    archive_entry* entry = nullptr;
    const int r = libarchive().archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) {
        return nullptr;
    }
    // libarchive's codes go down as they get worse, so this lets a warning through with its entry
    // and throws for failed and fatal results.
    if (r < ARCHIVE_WARN) {
        throw CorruptArchiveError(error_text(a));
    }
    return entry;
}

// The name can be null when it cannot be converted to UTF-8. The copy stays valid after the handle
// moves on.
std::string member_name(archive_entry* entry) {
    const char* name = libarchive().archive_entry_pathname_utf8(entry);
    if (name == nullptr) {
        throw ArchiveExtractionError("nom de membre illisible dans l'archive");
    }
    return name;
}

// True for encrypted data and for encrypted metadata alike.
bool member_is_encrypted(archive_entry* entry) {
    return libarchive().archive_entry_is_encrypted(entry) != 0;
}

// The compression method, from the format name libarchive gives each member: "ZIP 2.0 (deflation)".
void check_method(archive* a, const std::string& name) {
    // The format name describes the member whose header was read last, so the handle must still
    // stand on the member called name.
    const std::string format =
        libarchive().archive_format_name(a) != nullptr ? libarchive().archive_format_name(a) : "";
    const auto open = format.rfind('(');
    const auto close = format.rfind(')');
    // In "ZIP 2.0 (deflation)" the brackets are at 8 and 18, so 9 characters are taken from 9 on:
    // "deflation". Without brackets the whole text is compared, and refused below.
    const std::string method = open != std::string::npos && close != std::string::npos && close > open
                                   ? format.substr(open + 1, close - open - 1)
                                   : format;
    // A list of what is accepted: a method the library learns later stays refused until its name
    // is added here.
    if (method != "uncompressed" && method != "deflation" && method != "bzip" && method != "bzip2" &&
        method != "lzma") {
        throw ArchiveExtractionError("méthode de compression non prise en charge (" + method + ") pour « " + name +
                                     " »");
    }
}

MemberKind member_kind(archive_entry* entry, const std::string& name) {
    // Tested before the type, since a hard link can carry the type of an ordinary file.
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
        // A trailing slash marks a folder even when the archive stores no type: "docs/" is a
        // folder, "docs" a file.
        return name.ends_with('/') ? MemberKind::folder : MemberKind::file;
    }
}

// Gives the French word for a member that member_kind called other, testing in the same order. The
// two must be kept in step, or a newly refused type is reported as unknown.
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

// Lists the members in the order libarchive gives them, on a handle of its own, so a caller's open
// handle does not move. No data is read through it: going to the next header skips the content.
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
            // libarchive took this member for a plain file, but the central directory says pipe.
            // The kind changes before the size test below, so a pipe gets no declared size.
            header.kind = MemberKind::other;
            header.special = "tube nommé";
        }
        // An unset or zero size leaves declared_size at its default. The test for a positive value
        // also keeps a negative one out of the unsigned cast.
        if (header.kind == MemberKind::file && libarchive().archive_entry_size_is_set(entry) != 0 &&
            libarchive().archive_entry_size(entry) > 0) {
            header.declared_size = static_cast<std::uint64_t>(libarchive().archive_entry_size(entry));
        }
        headers.push_back(std::move(header));
    }
    return headers;
}

// Hands over the current member in pieces of at most 64 KiB. The buffer is reused, so the sink
// must use or copy the bytes before it returns; an empty member never calls it.
void read_member_data(archive* a, const std::string& name,
                      const std::function<void(const char* data, std::size_t size)>& sink) {
    std::array<char, 65536> buffer{};
    for (;;) {
        const la_ssize_t n = libarchive().archive_read_data(a, buffer.data(), buffer.size());
        if (n == 0) {
            return;
        }
        // Stricter than next_member: even a warning ends the read here, so the data given to the
        // sink is either complete or followed by an exception.
        if (n < 0) {
            const std::string message = error_text(a) + " (« " + name + " »)";
            if (is_unsupported_feature(message)) {
                throw ArchiveExtractionError(message);
            }
            throw CorruptArchiveError(message);
        }
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Closes without freeing, so the owning pointer still has to release the handle. It exists to
// report a failure that ArchiveFree would ignore.
void close_zip(archive* a) {
    if (libarchive().archive_read_close(a) != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a));
    }
}

} // namespace velora
