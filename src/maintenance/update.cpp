/*
 * Carries out a content update on the calling thread: fetches a JSON manifest, checks its entries,
 * downloads archives into the root folder and hands them to unzip_files. run_content_update builds
 * a ContentUpdate, whose run() turns exceptions from run_steps() into an outcome and observer
 * reports. A manifest that cannot be fetched or parsed ends the run early, one of the wrong shape
 * or past the limits takes the fatal path, and a failed download is recorded before the loop goes
 * on. The parsing and name checks at the end keep no state; the class calls them in order, from
 * the whole body down to one file name.
 */
#include "maintenance/update.h"

#include "base/atomic_file.h"
#include "base/constants.h"
#include "base/file_names.h"
#include "base/french_errors.h"
#include "base/paths.h"
#include "net/http_session.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

namespace velora {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The wait between the end of a download and its move into place.
constexpr auto SETTLE_DELAY = std::chrono::milliseconds(50);

// Only a to z change, whatever the locale, so other bytes of a UTF-8 text pass through. The
// manifest's checksum goes through here because it is later compared, byte for byte, with
// upper-case digests: "ab12" must become "AB12" to match.
std::string ascii_upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Python's idea of an empty value: null, false, 0, "", [] and {}.
bool is_falsy(const json& value) {
    if (value.is_null()) {
        return true;
    }
    if (value.is_boolean()) {
        return !value.get<bool>();
    }
    // Signed, unsigned and floating numbers all convert to double, so 0, 0.0 and -0.0 count as
    // empty alike.
    if (value.is_number()) {
        return value.get<double>() == 0.0;
    }
    if (value.is_string()) {
        return value.get_ref<const std::string&>().empty();
    }
    // Only the number of members counts, not their values: [] is empty, [0] is not.
    if (value.is_array() || value.is_object()) {
        return value.empty();
    }
    return false;
}

// Names a JSON type in French for the shape errors. The library keeps signed, unsigned and
// floating numbers as three types; the default brings them together, as JSON has only one.
std::string json_type(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "booléen";
    case json::value_t::string:
        return "texte";
    case json::value_t::array:
        return "liste";
    case json::value_t::object:
        return "objet";
    default:
        return "nombre";
    }
}

// Shared by the download and parse_manifest, so both give the same text for the same limit. The
// shift by 20 turns bytes into whole mebibytes: 1048576 gives 1, and a limit that is not a
// multiple would be shown rounded down.
std::string manifest_too_large() {
    return "le manifeste dépasse " + std::to_string(MAX_MANIFEST_BYTES >> 20) + " Mio";
}

// The state of a single run. It keeps references to the request and the observer, so both must
// outlive it, and run() moves the outcome away, so an instance serves only once.
class ContentUpdate {
public:
    ContentUpdate(const UpdateRequest& request, UpdateObserver& observer) : request_(request), observer_(observer) {}

    // The outcome starts as End::fatal and changes only where run_steps reaches another ending.
    // Two texts go to fatal(): the French one for the user, the library's own for the trace.
    UpdateOutcome run() {
        try {
            run_steps();
        } catch (const std::exception& e) {
            fatal(french_failure(e), e.what());
        } catch (...) {
            fatal("erreur inconnue", "erreur inconnue");
        }
        // A member is not moved by a plain return, so the move is spelled out; outcome_ must not
        // be read afterwards.
        return std::move(outcome_);
    }

private:
    // The order matters: the manifest is read in full before any entry is handled, and unpacking
    // waits until the loop over the entries is over.
    void run_steps() {
        observer_.status("Statut : Recherche du manifeste...", StatusTone::working);

        json manifest;
        try {
            // Made inside the try, so a session that cannot be set up is reported as a manifest
            // failure. It stays in a member because download() uses it again.
            session_ = std::make_unique<HttpSession>();
            HttpOptions manifest_options = options(request_.network.manifest_timeout_s);
            manifest_options.max_body_bytes = MAX_MANIFEST_BYTES;
            manifest = parse_manifest(session_->get_text(request_.manifest_url, manifest_options));
        } catch (const HttpError& e) {
            // Becomes the same error that parse_manifest throws. Thrown from a handler, it skips
            // the sibling handlers below and reaches run(), so both size checks end on the fatal
            // path.
            if (e.kind() == HttpError::Kind::too_large) {
                throw ManifestLimitError(manifest_too_large());
            }
            manifest_failure(e.what());
            return;
        } catch (const ManifestLimitError&) {
            throw; // a hostile answer, not a network failure
        } catch (const json::parse_error& e) {
            // The byte position tells where parsing stopped, which is the useful part when a body
            // is cut short.
            manifest_failure("le manifeste n'est pas du JSON valide (octet " + std::to_string(e.byte) + ")");
            return;
        } catch (const std::exception& e) {
            // This handler must stay last: ManifestLimitError and parse_error derive from
            // std::exception, and placed first it would turn a limit error into a plain manifest
            // failure.
            manifest_failure(e.what());
            return;
        }

        // Outside the try on purpose of control flow: a ManifestShapeError from here or from
        // read_manifest_entry goes up to run() and ends on the fatal path, not in
        // manifest_failure.
        const std::vector<json> entries = manifest_entries(manifest);
        if (entries.empty()) {
            outcome_.end = UpdateOutcome::End::nothing_to_update;
            observer_.status("Statut : Synchronisation terminée (Aucune mise à jour).", StatusTone::done);
            return;
        }

        for (const json& raw : entries) {
            // Entries are read one by one, just before use. If the third is malformed, the first
            // two are already downloaded but not unpacked when the run ends; handle_entry takes
            // them up again in a later run if their checksum still matches.
            handle_entry(read_manifest_entry(raw));
        }

        // With nothing to unpack, unzip_files is not called and outcome_.extraction stays empty.
        if (!outcome_.zip_files_downloaded.empty()) {
            observer_.status("Statut : Décompression des mises à jour...", StatusTone::info);
            outcome_.extraction = unzip_files(outcome_.zip_files_downloaded, observer_);
        }
        // Says that the loop and the unpacking reached their end, not that each entry succeeded:
        // failed_entries tells that. The count shown includes archives resumed without a download
        // and leaves out those already up to date.
        outcome_.end = UpdateOutcome::End::completed;
        observer_.status("Statut : Synchronisation terminée (" + std::to_string(outcome_.zip_files_downloaded.size()) +
                             " fichiers traités).",
                         StatusTone::done);
    }

    HttpOptions options(int timeout_s) const { return HttpOptions{request_.network.ca_bundle, timeout_s}; }

    // An entry that does not throw out of here ends in one of three places: failed_entries,
    // up_to_date or zip_files_downloaded. The name checks come first, since the name is then
    // joined to the root and may replace a file there.
    void handle_entry(const ManifestEntry& entry) {
        const std::string& filename = entry.filename;
        // A name with a path in it, such as "../a.zip", would lead out of the root once joined to
        // it.
        if (!is_plain_file_name(filename)) {
            entry_failure(filename,
                          "nom de fichier refusé (un simple nom de fichier est attendu) : « " + filename + " »",
                          nullptr);
            return;
        }
        // Every download is unpacked as an archive, and a download first deletes the file it replaces:
        // a name that is not an archive's could only ever destroy the installation's own files.
        if (!is_archive_name(filename)) {
            entry_failure(filename, "nom de fichier refusé (une archive .zip est attendue) : « " + filename + " »",
                          nullptr);
            return;
        }
        if (makes_folder_of_a_root_file(filename)) {
            entry_failure(filename,
                          "nom de fichier refusé : « " + filename + " » ferait un dossier « " +
                              strip_last_extension(filename) +
                              " » à la place d'un fichier du programme (base de données, verrou, configuration "
                              "ou autre archive)",
                          nullptr);
            return;
        }
        const fs::path target = request_.root / path_from_utf8(filename);
        // The suffix is added with += because /= would start a new folder level: "a.zip" gives
        // "a.zip.part" beside the target.
        fs::path part = target;
        part += ".part";

        std::error_code ec;
        // Without a checksum nothing tells whether the local file is current, so such an entry is
        // downloaded in each run. A failed lookup counts as an absent file and also leads to the
        // download.
        if (!entry.checksum.empty() && fs::exists(target, ec)) {
            try {
                if (sha256_file_hex(target) == entry.checksum) {
                    // Matching bytes show only that the download is right; the entry is up to date
                    // once its unpacking has also been recorded for this checksum.
                    if (extraction_completed(target, entry.checksum)) {
                        ++outcome_.up_to_date;
                        observer_.status("Statut : " + filename + " déjà à jour (Checksum OK).", StatusTone::info);
                        return;
                    }
                    // Downloaded by an earlier run that never finished unpacking it (killed, or
                    // ended on the fatal path): unpack it again, without a second download.
                    observer_.status("Statut : " + filename + " déjà téléchargé, décompression à reprendre.",
                                     StatusTone::info);
                    outcome_.zip_files_downloaded.push_back(target);
                    return;
                }
            } catch (const std::exception& e) {
                // Failing to check the local file does not fail the entry: control falls through
                // to the download, which replaces the file.
                observer_.diagnostic("[⚠️] Checksum local échec (" + filename + "): " + e.what() +
                                     ". Téléchargement forcé.");
            }
        }

        observer_.status("Statut : Téléchargement de " + filename + "...", StatusTone::working);
        try {
            download(entry, target, part);
            // Reached only when download() has returned, so unzip_files never gets an archive
            // whose verification failed.
            outcome_.zip_files_downloaded.push_back(target);
        } catch (const std::exception& e) {
            entry_failure(filename, e.what(), &part);
        }
    }

    // The old archive goes first, then its extraction record, and the new bytes are written under
    // the part name until they are verified. A failure after the removal leaves no archive under
    // the target name, so a later run downloads it again.
    void download(const ManifestEntry& entry, const fs::path& target, const fs::path& part) {
        if (fs::exists(target)) {
            // fs::remove also deletes an empty folder, so a folder under the archive's name has to
            // be refused before that call.
            if (fs::is_directory(target)) {
                throw std::runtime_error("« " + entry.filename + " » est un dossier");
            }
            fs::remove(target);
        }
        std::error_code ec;
        fs::remove(extraction_record_path(target), ec); // it spoke for the file just removed
        // Thrown here, the error is caught by handle_entry and costs only this entry.
        if (!entry.url) {
            throw HttpError("l'adresse (url) de " + entry.filename + " n'est pas un texte");
        }

        Sha256 digest;
        // An archive may be sent on to plain http: its SHA-256 protects it.
        HttpOptions archive_options = options(request_.network.download_timeout_s);
        archive_options.follow_redirects_to_http = true;
        AtomicFile file(target, part); // a failure below removes the part file
        // Each piece goes to the file and to the digest, so the checksum is known at the end
        // without reading the file back, and this function never holds the whole archive in
        // memory.
        session_->get_streamed(
            *entry.url, archive_options, [&] { file.open(); },
            [&](std::string_view piece) {
                file.write(piece);
                digest.update(piece);
            });
        std::this_thread::sleep_for(SETTLE_DELAY);

        // Compared before the commit, so a mismatched download never takes the target's name. An
        // empty checksum skips the comparison.
        if (!entry.checksum.empty() && digest.hex_upper() != entry.checksum) {
            throw std::runtime_error("Checksum invalide pour " + entry.filename + " (fichier corrompu).");
        }
        file.commit();
    }

    // `part` is nullptr for an entry refused before anything on disk was touched. A failure to
    // clean up leaves this function and ends the run on the fatal path.
    void entry_failure(const std::string& filename, const std::string& error, const fs::path* part) {
        // Recorded before the observer is called, so the name is kept even if reporting throws and
        // the run ends on the fatal path.
        outcome_.failed_entries.push_back(filename);
        observer_.diagnostic("");
        observer_.diagnostic("[ERREUR TÉLÉCHARGEMENT/VÉRIFICATION - " + filename + "]");
        observer_.trace(error);
        observer_.status("Erreur téléchargement/vérification : " + filename, StatusTone::error);
        if (part != nullptr) {
            std::error_code ec;
            // A failed lookup counts as no part file; only the removal itself can throw.
            if (fs::exists(*part, ec)) {
                fs::remove(*part);
            }
        }
    }

    // Reports and returns; run_steps must return right after it. It is called before any entry is
    // handled, so the outcome's lists are still empty, and unlike fatal() it shows no message box.
    void manifest_failure(const std::string& error) {
        outcome_.end = UpdateOutcome::End::manifest_error;
        observer_.diagnostic("");
        observer_.diagnostic("[ERREUR CRITIQUE MANIFESTE]");
        observer_.trace(error);
        observer_.status("Erreur réseau : impossible de lire le manifeste (" + error + ")", StatusTone::error);
    }

    // `error` is shown; the trace keeps the library's own text.
    void fatal(const std::string& error, const std::string& original) {
        // Set before any reporting, so the outcome is right even when the observer throws; the
        // catch below then keeps run() from throwing.
        outcome_.end = UpdateOutcome::End::fatal;
        try {
            observer_.diagnostic("");
            observer_.diagnostic("[ERREUR FATALE DU THREAD WORKER]");
            observer_.trace(original);
            observer_.status("Erreur critique de mise à jour : " + error, StatusTone::error);
            // Posted, not shown: the run ends without waiting for the user to close the box.
            observer_.post_box(BoxKind::error, "Erreur", "Impossible de mettre à jour. Veuillez redémarrer.");
        } catch (...) {
            // The observer itself failed; there is nobody left to tell.
        }
    }

    const UpdateRequest& request_;
    UpdateObserver& observer_;
    std::unique_ptr<HttpSession> session_;
    // Filled step by step, so a run that ends on the fatal path still tells which entries were
    // handled before.
    UpdateOutcome outcome_;
};

} // namespace

json parse_manifest(std::string_view body) {
    // The size is checked before any parsing; a body of exactly the limit passes.
    if (body.size() > MAX_MANIFEST_BYTES) {
        throw ManifestLimitError(manifest_too_large());
    }
    // Refused while parsing, as the level past the limit opens: no deeper tree is ever built, so
    // nothing later (copies, destruction) recurses further than the limit.
    return json::parse(body, [](int depth, json::parse_event_t event, json&) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        // The parser gives the depth before the new level is counted: the top-level object opens
        // at 0, the 32nd level at 31 and passes, the 33rd at 32 and is refused.
        if (opens && depth >= MAX_MANIFEST_DEPTH) {
            throw ManifestLimitError("le manifeste est imbriqué sur plus de " + std::to_string(MAX_MANIFEST_DEPTH) +
                                     " niveaux");
        }
        // Keeps the value; false would silently drop it from the result.
        return true;
    });
}

std::vector<json> manifest_entries(const json& manifest) {
    if (!manifest.is_object()) {
        throw ManifestShapeError("le manifeste n'est pas un objet JSON (" + json_type(manifest) + ")");
    }
    const auto it = manifest.find("files_to_download");
    if (it == manifest.end() || is_falsy(*it)) {
        return {};
    }
    if (!it->is_array()) {
        throw ManifestShapeError("« files_to_download » n'est pas une liste (" + json_type(*it) + ")");
    }
    // The elements are copied without a look at their types; read_manifest_entry checks each one
    // when its turn comes.
    return it->get<std::vector<json>>();
}

ManifestEntry read_manifest_entry(const json& entry) {
    if (!entry.is_object()) {
        throw ManifestShapeError("une entrée du manifeste n'est pas un objet (" + json_type(entry) + ")");
    }
    const auto filename = entry.find("filename");
    if (filename == entry.end()) {
        throw ManifestShapeError("une entrée du manifeste n'a pas de « filename »");
    }
    if (!filename->is_string()) {
        throw ManifestShapeError("« filename » n'est pas un texte (" + json_type(*filename) + ")");
    }
    ManifestEntry result;
    result.filename = filename->get<std::string>();
    const auto url = entry.find("url");
    // A missing url throws and so ends the whole run, while one of another type, such as null,
    // leaves result.url empty and fails only its own entry in download().
    if (url == entry.end()) {
        throw ManifestShapeError("l'entrée « " + result.filename + " » n'a pas d'« url »");
    }
    if (url->is_string()) {
        result.url = url->get<std::string>();
    }
    const auto checksum = entry.find("checksum_sha256");
    if (checksum != entry.end()) {
        // A null checksum is refused like any other type that is not a string; only an absent key
        // or "" means no verification.
        if (!checksum->is_string()) {
            throw ManifestShapeError("« checksum_sha256 » de « " + result.filename + " » n'est pas un texte (" +
                                     json_type(*checksum) + ")");
        }
        result.checksum = ascii_upper(checksum->get<std::string>());
    }
    return result;
}

bool is_plain_file_name(std::string_view filename) {
    if (filename.empty() || filename == "." || filename == "..") {
        return false;
    }
    // The explicit length of 4 takes in the NUL, where a view built from the literal alone would
    // stop. The colon rules out drive prefixes such as "C:a.zip" and NTFS stream names.
    return filename.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool makes_folder_of_a_root_file(std::string_view filename) {
    // As Windows compares names: letter case aside, trailing dots and spaces dropped.
    const auto folded = [](std::string_view name) {
        std::string text(name);
        // Dots and spaces may alternate, so the loop takes off either until neither is left: "a.
        // ." becomes "a".
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
            text.pop_back();
        }
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    };
    // The folder bears the archive's name without its last extension: "A.ZIP.zip" gives "A.ZIP",
    // folded to "a.zip", which the last test refuses. Both sides of each comparison are folded, so
    // plain equality is enough.
    const std::string folder = folded(strip_last_extension(filename));
    const std::string database = folded(DB_PATH);
    // The database with SQLite's files beside it, the lock, the configuration.
    for (const std::string& file : {database, database + "-journal", database + "-wal", database + "-shm",
                                    folded(LOCK_FILE), folded(path_to_utf8(default_config_path({}).filename()))}) {
        if (folder == file) {
            return true;
        }
    }
    // Another archive's download, its part file or its record.
    return folder.ends_with(".zip") || folder.ends_with(".zip.part") || folder.ends_with(".zip.extracted");
}

bool is_archive_name(std::string_view filename) {
    constexpr std::string_view extension = ".zip";
    // ".zip" alone has 4 characters and is refused, as it would leave no name for the folder;
    // "a.zip" has 5 and passes.
    return filename.size() > extension.size() && has_extension(filename, extension, LetterCase::any);
}

// The temporary refers to both arguments and ends with this statement, so nothing keeps a
// reference to them after the call.
UpdateOutcome run_content_update(const UpdateRequest& request, UpdateObserver& observer) {
    return ContentUpdate(request, observer).run();
}

} // namespace velora
