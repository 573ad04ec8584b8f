#pragma once

#include "maintenance/update_observer.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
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

// Unpacks a ZIP archive below `destination`, which must exist. Every member name is checked before
// anything is written; each file is written under a temporary name beside its target and renamed
// once whole, so a damaged member never replaces a good file. Names are read as UTF-8 when the
// member says so, else as code page 437. Stored, deflate, bzip2 and LZMA members only.
// Throws CorruptArchiveError or ArchiveExtractionError.
void extract_archive(const std::filesystem::path& archive, const std::filesystem::path& destination);

// The names of an archive's members, in the order of its central directory, decoded as above.
// Throws CorruptArchiveError.
std::vector<std::string> list_archive_members(const std::filesystem::path& archive);

// Unpacks each downloaded archive into its destination, deletes the ones that were unpacked,
// shows the outcome in message boxes (waiting for each), then asks for the refresh. Runs on the
// update worker's thread. Never throws.
ExtractionSummary unzip_files(const std::vector<std::filesystem::path>& zip_path_list, UpdateObserver& observer);

} // namespace velora
