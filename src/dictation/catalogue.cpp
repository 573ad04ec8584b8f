#include "dictation/catalogue.h"

#include "base/atomic_file.h"
#include "base/french_errors.h"
#include "base/inside_root.h"
#include "base/paths.h"
#include "dictation/gap_text.h"
#include "dictation/sentences.h"
#include "text/text_file.h"
#include "text/utf8.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

namespace velora {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_listing(const fs::path& folder, const std::error_code& ec) {
    throw CatalogueError("Impossible de lire le dossier « " + path_to_utf8(folder) +
                         " » : " + report_system_error(path_to_utf8(folder), ec));
}

// In the order a French reader expects: accents after their letter, case second, "Dictée 2"
// before "Dictée 10". Byte order only separates names that collate the same.
void sort_for_french_readers(std::vector<std::string>& names) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getFrench(), status));
    // Without a French collator the list is still complete, only in byte order: "Dictée 10" then
    // comes before "Dictée 2", and a name starting with "É" after one starting with "Z".
    if (U_FAILURE(status) || !collator) {
        std::sort(names.begin(), names.end());
        return;
    }
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode compare_status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(a, b, compare_status);
        return order == UCOL_EQUAL || U_FAILURE(compare_status) ? a < b : order == UCOL_LESS;
    });
}

bool is_dictation_file(const fs::path& class_dir, const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular && is_inside_root(class_dir, path);
}

} // namespace

std::vector<std::string> list_classes(const fs::path& dictees_dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dictees_dir, ec);
    if (ec) {
        fail_listing(dictees_dir, ec);
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A class is a real folder of the dictation folder: a link to another folder is not one.
        std::error_code type_ec;
        if (it->is_directory(type_ec) && is_inside_root(dictees_dir, it->path())) {
            names.push_back(path_to_utf8(it->path().filename()));
        }
    }
    if (ec) {
        fail_listing(dictees_dir, ec);
    }
    sort_for_french_readers(names);
    return names;
}

std::vector<std::string> load_class_list(const fs::path& dictees_dir) {
    std::vector<std::string> names = list_classes(dictees_dir);
    if (!names.empty()) {
        return names;
    }
    // The dictation folder itself exists by now, since list_classes throws when it cannot open it;
    // only the class folder may have to be made.
    const fs::path folder = dictees_dir / path_from_utf8(WELCOME_CLASS);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw CatalogueError("Impossible de créer le dossier « " + path_to_utf8(folder) +
                             " » : " + report_system_error(path_to_utf8(folder), ec));
    }
    const fs::path file = folder / path_from_utf8(WELCOME_FILE);
    if (!fs::exists(file, ec)) {
        // Whole or not at all: a window that reads the catalogue meanwhile never sees half of it.
        try {
            write_file_atomically(file, WELCOME_TEXT);
        } catch (const AtomicFileError&) {
            throw CatalogueError("Impossible d'écrire le fichier « " + path_to_utf8(file) + " »");
        }
    }
    // Listed again from the disk instead of returning the welcome name, so a class added meanwhile
    // shows up too.
    return list_classes(dictees_dir);
}

std::vector<std::string> list_dictations(const fs::path& class_dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(class_dir, ec);
    if (ec) {
        fail_listing(class_dir, ec);
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = path_to_utf8(it->path().filename());
        // Only files of the class folder are dictations: a pipe or a device is left out, and so is
        // a link, which could lead a pupil's reading, and the result it sends, to any file.
        if (has_extension(name, DICTATION_EXTENSION) && is_dictation_file(class_dir, it->path())) {
            names.push_back(std::move(name));
        }
    }
    if (ec) {
        fail_listing(class_dir, ec);
    }
    sort_for_french_readers(names);
    return names;
}

std::string read_marked_dictation_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    // A pipe would block the reading for ever and a device never ends: dictations are files.
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::directory) {
        throw TextFileError("« " + path_to_utf8(path.filename()) + " » n’est pas un fichier ordinaire");
    }
    return trim_white_space(read_utf8_text_file(path, MAX_DICTATION_BYTES));
}

std::string read_dictation_file(const fs::path& path) {
    return parse_gap_dictation(read_marked_dictation_file(path)).text;
}

LoadedDictation read_dictation(const fs::path& dictees_dir, const std::string& class_name,
                               const std::string& file_name) {
    LoadedDictation loaded;
    try {
        const fs::path path = dictees_dir / path_from_utf8(class_name) / path_from_utf8(file_name);
        // Listed a moment ago, but the folder is the pupils' to change meanwhile.
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !is_inside_root(dictees_dir, path)) {
            throw TextFileError("« " + file_name +
                                " » n’est pas un fichier du dossier des dictées (c’est un lien) ; il n’est pas lu.");
        }
        GapDictation parsed = parse_gap_dictation(read_marked_dictation_file(path));
        loaded.text = std::move(parsed.text);
        loaded.gaps = std::move(parsed.gaps);
        loaded.sentences = dictation_sentences(loaded.text);
        loaded.ok = true;
    } catch (const std::exception& e) {
        loaded = LoadedDictation{};
        loaded.error = e.what();
    }
    return loaded;
}

} // namespace velora
