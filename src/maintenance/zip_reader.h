#pragma once

// Internal to the maintenance subsystem: the ZIP reading that archive extraction is built on.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <locale.h>
#endif

// libarchive's handles, declared here so that <archive.h> stays in zip_reader.cpp.
struct archive;
struct archive_entry;

namespace velora {

struct ArchiveFree {
    void operator()(archive* a) const;
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

#if !defined(_WIN32)
// libarchive converts member names to the locale's character set; under the "C" locale an accented
// name cannot be converted at all. The reading thread uses a UTF-8 locale of its own meanwhile,
// which leaves the rest of the process alone.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale();
    ~Utf8ThreadLocale();
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};
#else
// A holder of nothing, with a constructor of its own so that a holder is not an unused variable.
struct Utf8ThreadLocale {
    Utf8ThreadLocale() {}
};
#endif

// Opens a ZIP archive for reading, following its central directory; names are read as UTF-8 when
// the member says so, else as code page 437. Throws CorruptArchiveError for a file that is no ZIP
// archive, ArchiveExtractionError for one that cannot be read at all.
ArchivePtr open_zip(const std::filesystem::path& file);

// libarchive does not recognise an archive without members (the end record alone), which every ZIP
// tool writes for an empty folder.
bool is_empty_zip(const std::filesystem::path& file);

// The next member, or nullptr at the end. Warnings (a name libarchive could not convert for the
// locale) are not failures.
archive_entry* next_member(archive* a);

std::string member_name(archive_entry* entry);

bool member_is_encrypted(archive_entry* entry);

// Refuses a member whose compression method is not stored, deflate, bzip2 or LZMA.
void check_method(archive* a, const std::string& name);

enum class MemberKind { file, folder, other };

// What a member makes: a folder (its name ends in a slash, or its mode says so), a file, or
// something else (a symbolic or hard link, a pipe, a device), which the content never holds.
MemberKind member_kind(archive_entry* entry, const std::string& name);

// What a member of MemberKind::other is, in French.
std::string kind_of_special_member(archive_entry* entry);

struct MemberHeader {
    std::string name;
    std::optional<std::uint64_t> declared_size; // file members whose header gives one
    MemberKind kind = MemberKind::file;
    std::string special; // what a member of MemberKind::other is, in French
};

// Every member's header, in the order of the central directory, without reading any data.
std::vector<MemberHeader> read_member_headers(const std::filesystem::path& archive_path);

// Hands the current member's data to `sink` piece by piece. A damaged member throws
// CorruptArchiveError, one that needs a feature libarchive lacks ArchiveExtractionError.
void read_member_data(archive* a, const std::string& name,
                      const std::function<void(const char* data, std::size_t size)>& sink);

// Throws ArchiveExtractionError when libarchive reports a failure at the end.
void close_zip(archive* a);

} // namespace velora
