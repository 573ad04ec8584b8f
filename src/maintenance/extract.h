#pragma once

#include "maintenance/update_observer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The file is not a ZIP archive, is truncated, or a member's data is damaged (a CRC-32 mismatch
// included).
class CorruptArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Any other failure of one archive: a member name that leaves the destination, an encrypted
// member, an unsupported compression method, a file that cannot be written.
class ArchiveExtractionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExtractionSummary {
    int zip_found_count = 0;
    int decompressed_count = 0;
    int files_failed = 0;
    bool fatal = false; // stopped early: no summary box, no refresh
};

// The folder an archive unpacks into: beside it, named after it less its last extension
// ("a.b.zip" gives "a.b"; ".zip" has no extension).
std::filesystem::path archive_destination(const std::filesystem::path& archive);

// Where a member lands, relative to `destination` (empty: the destination itself), or nullopt when
// its name resolves outside it. Forward and back slashes both separate; "." parts are dropped and
// ".." removes the part before it, without looking at the disk; an absolute name or one with a
// drive prefix resolves from the root. Compared component by component, so "../VL_Cours2/x" is
// outside "VL_Cours".
std::optional<std::filesystem::path> resolve_member_path(const std::filesystem::path& destination,
                                                         std::string_view member_name);

// How far an archive may expand. A zip bomb is refused before anything is written, from the sizes
// its headers declare; the bytes really written are counted too, and the writing stops at the
// limit, so headers that understate the sizes gain nothing.
struct ExtractionLimits {
    std::uint64_t max_total_bytes = std::uint64_t{2} << 30; // every member together
    std::uint64_t max_expansion = 1000;                     // times the archive's own size
};

// A component that Windows reads otherwise than it is written: one holding a colon (a data
// stream) or a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an
// extension). Members with one are refused on Windows builds.
bool is_unsafe_windows_component(std::string_view component);

// Unpacks a ZIP archive below `destination`, which must exist. Every member is checked before
// anything is written: its name, the sizes (`limits`), and the folders already on disk, none of
// which may be a symbolic link below the destination. Folders and files are then made without
// ever following a link; each file is written under a temporary name beside its target and
// renamed once whole, so a damaged member never replaces a good file. Names are read as UTF-8
// when the member says so, else as code page 437. Stored, deflate, bzip2 and LZMA members only.
// Throws CorruptArchiveError or ArchiveExtractionError.
void extract_archive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                     const ExtractionLimits& limits = {});

// The small file beside an archive that says its extraction went to the end: it holds the
// archive's SHA-256, so it never speaks for another archive of the same name.
std::filesystem::path extraction_record_path(const std::filesystem::path& archive);

// True when the record beside `archive` says that the archive with this SHA-256 (upper-case
// hexadecimal) was extracted to its last member.
bool extraction_completed(const std::filesystem::path& archive, std::string_view sha256_upper);

// The names of an archive's members, in the order of its central directory, decoded as above.
// Throws CorruptArchiveError.
std::vector<std::string> list_archive_members(const std::filesystem::path& archive);

// Unpacks each downloaded archive into its destination, records each one unpacked to the end,
// deletes the ones that were unpacked, shows the outcome in message boxes (waiting for each), then
// asks for the refresh. Runs on the update worker's thread. Never throws.
ExtractionSummary unzip_files(const std::vector<std::filesystem::path>& zip_path_list, UpdateObserver& observer);

} // namespace velora
