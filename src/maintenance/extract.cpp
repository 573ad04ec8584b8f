#include "maintenance/extract.h"

#include "app/file_names.h"
#include "app/paths.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <clocale>
#include <locale.h>
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// The wait between closing an extracted archive and deleting it.
constexpr auto SETTLE_DELAY = std::chrono::milliseconds(50);

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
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
    const char* text = archive_error_string(a);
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
    ArchivePtr a(archive_read_new());
    if (!a) {
        throw ArchiveExtractionError("mémoire insuffisante");
    }
    // The seekable reader follows the central directory, as every ZIP tool does.
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_set_options(a.get(), "zip:hdrcharset=CP437") != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a.get()));
    }
#if defined(_WIN32)
    const int r = archive_read_open_filename_w(a.get(), file.c_str(), 65536);
#else
    const int r = archive_read_open_filename(a.get(), file.c_str(), 65536);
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

// The next member, or nullptr at the end. Warnings (a name libarchive could not convert for the
// locale) are not failures.
archive_entry* next_member(archive* a) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) {
        return nullptr;
    }
    if (r < ARCHIVE_WARN) {
        throw CorruptArchiveError(error_text(a));
    }
    return entry;
}

std::string member_name(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) {
        throw ArchiveExtractionError("nom de membre illisible dans l'archive");
    }
    return name;
}

// The compression method, from the format name libarchive gives each member: "ZIP 2.0 (deflation)".
void check_method(archive* a, const std::string& name) {
    const std::string format = archive_format_name(a) != nullptr ? archive_format_name(a) : "";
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

fs::path temporary_name_beside(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
#if defined(_WIN32)
    const unsigned long pid = 0;
#else
    const auto pid = static_cast<unsigned long>(::getpid());
#endif
    return target.parent_path() /
           (".velora-extract-" + std::to_string(pid) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp");
}

void make_folders(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw ArchiveExtractionError("impossible de créer le dossier de « " + name +
                                     " » : " + (ec ? ec.message() : std::string("un fichier occupe ce chemin")));
    }
}

void write_member(archive* a, const fs::path& target, const std::string& name) {
    const fs::path temporary = temporary_name_beside(target);
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) {
                throw ArchiveExtractionError("impossible de créer « " + name + " »");
            }
            std::array<char, 65536> buffer{};
            for (;;) {
                const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
                if (n == 0) {
                    break;
                }
                if (n < 0) {
                    const std::string message = error_text(a) + " (« " + name + " »)";
                    if (is_unsupported_feature(message)) {
                        throw ArchiveExtractionError(message);
                    }
                    throw CorruptArchiveError(message);
                }
                out.write(buffer.data(), static_cast<std::streamsize>(n));
                if (!out) {
                    throw ArchiveExtractionError("échec d'écriture de « " + name + " » (disque plein ?)");
                }
            }
            out.close();
            if (!out) {
                throw ArchiveExtractionError("échec d'écriture de « " + name + " » (disque plein ?)");
            }
        }
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec) {
            throw ArchiveExtractionError("impossible d'écrire « " + name + " » : " + ec.message());
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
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

std::vector<std::string> list_archive_members(const fs::path& archive_path) {
    const Utf8ThreadLocale utf8;
    if (is_empty_zip(archive_path)) {
        return {};
    }
    ArchivePtr a = open_zip(archive_path);
    std::vector<std::string> names;
    while (archive_entry* entry = next_member(a.get())) {
        names.push_back(member_name(entry));
    }
    return names;
}

void extract_archive(const fs::path& archive_path, const fs::path& destination) {
    const Utf8ThreadLocale utf8;
    // First pass, headers only: one refused name and nothing of the archive is written.
    for (const std::string& name : list_archive_members(archive_path)) {
        if (!resolve_member_path(destination, name)) {
            throw ArchiveExtractionError("Archive ZIP invalide (chemin dangereux) : " + name);
        }
    }

    if (is_empty_zip(archive_path)) {
        return;
    }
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
        const fs::path target = destination / *relative;
        if (name.ends_with('/')) {
            make_folders(target, name);
            continue;
        }
        if (archive_entry_is_encrypted(entry) != 0) {
            throw ArchiveExtractionError("« " + name + " » est chiffré (archive protégée par mot de passe)");
        }
        check_method(a.get(), name);
        make_folders(target.parent_path(), name);
        // Links and other special members are written as plain files holding their data.
        write_member(a.get(), target, name);
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK) {
        throw ArchiveExtractionError(error_text(a.get()));
    }
}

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
            if (!fs::create_directories(destination) && !fs::is_directory(destination)) {
                throw fs::filesystem_error("un fichier occupe le chemin du dossier de destination", destination,
                                           std::make_error_code(std::errc::not_a_directory));
            }

            try {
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

            std::this_thread::sleep_for(SETTLE_DELAY);
            fs::remove(path, ec);
            if (ec) {
                observer.diagnostic("[⚠️] Impossible de supprimer " + filename + " : " + ec.message());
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
                              std::string("Une erreur est survenue durant la décompression : ") + e.what());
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
