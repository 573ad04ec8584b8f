/*
 * Unpacks downloaded ZIP archives into folders beside them, and refuses members that would land
 * elsewhere or expand too far. unzip_files takes the archives one after another: it checks the
 * destination, drops the old record, hashes the file, calls extract_archive, writes a new record
 * and deletes the archive. extract_archive reads the archive twice, first the headers to check
 * names, kinds and declared sizes, then the data, which passes through a ByteBudget to a
 * MemberWriter. An exception thrown while hashing or unpacking costs that archive alone. The
 * record must follow the last member, since extraction_completed takes it as proof.
 */
#include "maintenance/extract.h"

#include "base/atomic_file.h"
#include "base/file_names.h"
#include "base/french_errors.h"
#include "base/inside_root.h"
#include "base/leftovers.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "maintenance/member_writer.h"
#include "maintenance/zip_reader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

namespace velora {

namespace fs = std::filesystem;

namespace {

// The wait between closing an extracted archive and deleting it.
constexpr auto SETTLE_DELAY = std::chrono::milliseconds(50);

// Rounds down, for messages only: 100,000,000 bytes read as 95.
std::uint64_t mebibytes(std::uint64_t bytes) {
    return bytes >> 20;
}

// The test subtracts from the maximum instead of adding first, because an unsigned sum that
// wrapped would look small and slip under the limits.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// How much an archive of this size may expand to, by its ratio.
std::uint64_t expansion_limit(std::uint64_t archive_size, const ExtractionLimits& limits) {
    // The division tells whether the product below would overflow, and the zero test keeps it from
    // dividing by zero. With a factor of 1000, an archive of 100,000 bytes may expand to
    // 100,000,000; a factor of 0 allows no content.
    if (limits.max_expansion != 0 && archive_size > std::numeric_limits<std::uint64_t>::max() / limits.max_expansion) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return archive_size * limits.max_expansion;
}

// A link, once written, would let the next archive or a pupil's reading out of the destination; a
// pipe or a device is no content at all.
[[noreturn]] void refuse_special_member(const std::string& name, const std::string& kind) {
    throw ArchiveExtractionError("Archive ZIP invalide (ni fichier ni dossier : " + kind + ") : " + name);
}

// What the members may still write, all together.
class ByteBudget {
public:
    // left_ shrinks with each block while limit_ keeps the starting amount for the error message.
    explicit ByteBudget(std::uint64_t limit) : left_(limit), limit_(limit) {}
    void take(std::uint64_t n) {
        // Compared before subtracting, so left_ cannot wrap below zero. A block that uses up the
        // budget exactly still passes.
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

// Refuses, before anything is written, an archive whose members would expand past the limits.
void check_declared_sizes(const std::vector<MemberHeader>& headers, std::uint64_t archive_size,
                          const ExtractionLimits& limits) {
    std::uint64_t total = 0;
    for (const MemberHeader& header : headers) {
        // A header that declares no size counts as 0 here; its real bytes are still counted by the
        // ByteBudget during the writing.
        total = saturating_add(total, header.declared_size.value_or(0)); // ZIP64 sizes could wrap around
    }
    // The fixed ceiling comes first, then the ratio. With the default limits, an archive of 1 MiB
    // is held to 1000 MiB by its ratio, while one of 3 MiB could reach 3000 by ratio and meets the
    // 2048 MiB ceiling instead.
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

// Works on lists of components, purely on text. With the destination "/srv/VL", the name
// "../VL/a/./b.txt" drops "VL", adds it back, and gives "a/b.txt"; "../VL2/x" ends with "VL2"
// where "VL" is expected and gives nullopt.
std::optional<fs::path> resolve_member_path(const fs::path& destination, std::string_view member_name) {
    const fs::path base_path = fs::absolute(destination).lexically_normal();
    std::vector<fs::path> base;
    for (const fs::path& part : base_path) {
        // A destination written with a trailing separator ends in an empty component, which would
        // match no member and make every name look outside.
        if (!part.empty()) {
            base.push_back(part);
        }
    }
    // The root's parts, such as "/", are the floor that ".." cannot go below and the starting
    // point of absolute names.
    std::vector<fs::path> root;
    for (const fs::path& part : base_path.root_path()) {
        root.push_back(part);
    }

    std::string_view name = member_name;
    // The cast matters: isalpha is undefined for negative char values, which the bytes of UTF-8
    // names can be.
    const bool drive = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 && name[1] == ':';
    if (drive) {
        name.remove_prefix(2);
    }
    // A drive prefix counts as absolute even without a slash after it. The letter itself is
    // dropped, so the name resolves from the destination's own root.
    const bool absolute = drive || (!name.empty() && (name.front() == '/' || name.front() == '\\'));
    std::vector<fs::path> resolved = absolute ? root : base;

    std::size_t start = 0;
    // The bound includes name.size() so that the last part is read too. After it, start is size +
    // 1 and the loop ends; a trailing slash merely yields an empty part, which is skipped.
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

    // The size test must come first: std::equal takes no end for the second list and would read
    // past a shorter one.
    if (resolved.size() < base.size() || !std::equal(base.begin(), base.end(), resolved.begin())) {
        return std::nullopt;
    }
    fs::path relative;
    for (std::size_t i = base.size(); i < resolved.size(); ++i) {
        relative /= resolved[i];
    }
    return relative;
}

// Compares the text before the first dot, in upper case and without trailing spaces. "com1.log"
// becomes "COM1" and is refused; "COM10" has five characters and "COM0" falls outside the digit
// range, so both pass.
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

// Nothing is written until the first pass has accepted each header and the total size. Encryption
// is tested in the second pass, so a refusal there can leave earlier members already written.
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
        // Tested on the resolved path, where the drive prefix and ".." are gone: the colon of a
        // drive is not mistaken for a data stream.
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
    // The smaller of the two limits, so the bytes really written obey both even when the declared
    // sizes were too low.
    ByteBudget budget(std::min(limits.max_total_bytes, expansion_limit(archive_size, limits)));
    ArchivePtr a = open_zip(archive_path);
    while (archive_entry* entry = next_member(a.get())) {
        const std::string name = member_name(entry);
        // Resolved again from the name read in this pass; the results of the first pass are not
        // carried over.
        const std::optional<fs::path> relative = resolve_member_path(destination, name);
        if (!relative) {
            throw ArchiveExtractionError("Archive ZIP invalide (chemin dangereux) : " + name);
        }
        // Names such as "./" or "a/.." resolve to nothing below the destination, and write_file
        // needs a file name.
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
        if (member_is_encrypted(entry)) {
            throw ArchiveExtractionError("« " + name + " » est chiffré (archive protégée par mot de passe)");
        }
        check_method(a.get(), name);
        // Every byte really written is counted against the budget.
        writer.write_file(*relative, name, [&](const DataSink& sink) {
            read_member_data(a.get(), name, [&](const char* data, std::size_t size) {
                // The budget is charged before the block goes to the sink, so the block that
                // exceeds it is not written. The exception leaves through write_file, which
                // removes the temporary file.
                budget.take(size);
                sink(data, size);
            });
        });
    }
    close_zip(a.get());
}

// Appended to the whole name with +=, since / would make it a child: "cours.zip" gives
// "cours.zip.extracted".
fs::path extraction_record_path(const fs::path& archive) {
    fs::path record = archive;
    record += ".extracted";
    return record;
}

// A missing record reads as an empty line, so an empty digest is refused explicitly; otherwise the
// two would match. The comparison is exact, hence the upper-case requirement.
bool extraction_completed(const fs::path& archive, std::string_view sha256_upper) {
    std::ifstream in(extraction_record_path(archive), std::ios::binary);
    std::string recorded;
    std::getline(in, recorded);
    return !sha256_upper.empty() && recorded == sha256_upper;
}

namespace {

// Written after the last member, whole or not at all. Throws AtomicFileError.
void record_extraction(const fs::path& archive, const std::string& sha256_upper) {
    // getline in extraction_completed strips this newline before comparing.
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
            // A failed file_size gives the largest value, not 0, so a file whose size cannot be
            // read is not taken for an empty one.
            const bool empty = exists && fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0;
            if (!exists || empty) {
                observer.diagnostic("[⚠️] " + filename + " est vide ou manquant, ignoré.");
                continue;
            }

            // A bare "cours.zip" has an empty parent path; made absolute, its destination has a
            // real parent for the link check below.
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
            // create_directories returns false for a folder that already exists, so is_directory
            // tells that normal case from a file in the way. An exception here goes to the outer
            // handler and ends the whole run, not just this archive.
            if (!fs::create_directories(destination) && !fs::is_directory(destination)) {
                throw fs::filesystem_error("un fichier occupe le chemin du dossier de destination", destination,
                                           std::make_error_code(std::errc::not_a_directory));
            }

            // The record of an earlier extraction goes first: should this one be cut short, the next
            // update sees an archive that was never unpacked to its end.
            fs::remove(extraction_record_path(path), ec);
            // Declared outside the try because the record needs it afterwards.
            std::string digest;
            try {
                digest = sha256_file_hex(path);
                extract_archive(path, destination);
            } catch (const CorruptArchiveError&) {
                // This handler must stand before the one for std::exception, which would catch
                // CorruptArchiveError too. Both leave the archive on disk without a record.
                observer.show_box(BoxKind::error, "Erreur ZIP",
                                  "Le fichier " + filename + " est corrompu. Il n'a pas été supprimé.");
                continue;
            } catch (const std::exception& e) {
                observer.show_box(BoxKind::error, "Erreur Décompression", "Erreur sur " + filename + " : " + e.what());
                continue;
            }
            // Counted once the members are written, so trouble with the record or the deletion
            // below does not make the archive a failure.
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
                // The record goes only after the archive. If the archive could not be deleted, its
                // record stays and still says that it was unpacked.
                fs::remove(extraction_record_path(path), ec);
            }
        }

        // Each skipped archive counts as failed, missing and empty ones included: 5 found and 3
        // unpacked give 2. An empty list gives 0 and 0, and no box is shown.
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
        // Computed again because the exception may have come before the line that does so above;
        // archives not reached count as failed.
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

    // Outside the first try, so a failed refresh becomes a diagnostic and does not mark the run as
    // fatal.
    try {
        observer.refresh();
    } catch (const std::exception& e) {
        observer.diagnostic(std::string("[⚠️] Erreur lors de l'actualisation de l'interface : ") + e.what());
    }
    return summary;
}

} // namespace velora
