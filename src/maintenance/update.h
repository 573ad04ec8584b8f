#pragma once

#include "base/install_config.h"
#include "base/sha256.h"
#include "maintenance/extract.h"
#include "maintenance/update_observer.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The largest manifest read, in bytes and in levels of nesting (the top-level object is the first).
inline constexpr std::size_t MAX_MANIFEST_BYTES = std::size_t{1} << 20;
inline constexpr int MAX_MANIFEST_DEPTH = 32;

// A manifest of the wrong shape (a wrong type, a missing key); what() says where, in French.
class ManifestShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A manifest refused before it is read: larger or more deeply nested than the limits above. It
// ends the run on the fatal path.
class ManifestLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a manifest body, refusing it (ManifestLimitError) past MAX_MANIFEST_BYTES or
// MAX_MANIFEST_DEPTH before any deeper level is built. Throws nlohmann::json::parse_error for a
// body that is not JSON.
nlohmann::json parse_manifest(std::string_view body);

// One entry of `files_to_download`, as read.
struct ManifestEntry {
    std::string filename;
    std::optional<std::string> url; // nullopt when the manifest's `url` is not a string
    std::string checksum;           // upper case; empty when absent or empty (no verification)
};

// The entries of `files_to_download`, in array order; empty when the key is absent or its value
// is null, false, 0, "", [] or {}. Throws ManifestShapeError for a top level that is not an object
// or a non-empty value that is not an array.
std::vector<nlohmann::json> manifest_entries(const nlohmann::json& manifest);

// Reads one entry. Throws ManifestShapeError for an entry that is not an object, a missing
// `filename` or `url`, or a `filename` or `checksum_sha256` that is not a string.
ManifestEntry read_manifest_entry(const nlohmann::json& entry);

// A name that stays in the root folder: not empty, not "." or "..", and without a slash,
// backslash, colon or NUL.
bool is_plain_file_name(std::string_view filename);

// True when unpacking the archive of this name would make its folder where the program keeps a
// file of the root: the database (and SQLite's files beside it), the lock, the configuration, or
// another archive's download, part file or record ("Velora_Q.db.zip", "VLrun.lock.zip",
// "a.zip.zip"). Such a folder would stop the next start or the next update. Letter case and
// trailing dots and spaces do not count, as on Windows.
bool makes_folder_of_a_root_file(std::string_view filename);

// A name that ends in ".zip" (any letter case) after at least one other character.
bool is_archive_name(std::string_view filename);

struct UpdateRequest {
    std::string manifest_url;
    std::filesystem::path root; // receives every download
    NetworkConfig network;
};

// How a run ended, for the caller (velora-cli's exit code) and the tests.
struct UpdateOutcome {
    enum class End { nothing_to_update, completed, manifest_error, fatal };
    End end = End::fatal;
    std::vector<std::filesystem::path> zip_files_downloaded;
    std::vector<std::string> failed_entries; // file names, in manifest order
    int up_to_date = 0;
    std::optional<ExtractionSummary> extraction;

    bool normal_end() const { return end == End::nothing_to_update || end == End::completed; }
};

// The whole content update, on the calling thread: reads the manifest, downloads and verifies each
// entry into the root, hands the downloads to unzip_files, and reports through the observer.
// Never throws.
UpdateOutcome run_content_update(const UpdateRequest& request, UpdateObserver& observer);

} // namespace velora
