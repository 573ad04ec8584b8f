/*
 * Creates, saves, renames and puts aside the class folders and dictation files on disk. The public
 * operations check the names they are given before touching the disk, then build their paths from
 * them, and every rename or deletion ends in the same move, which refuses a destination already in
 * use. No state is kept between calls: the folder itself is looked at each time. A dictation's
 * text and its folder of recordings are tied by their shared title alone, so the two have to be
 * moved together.
 */
#include "dictation/dictation_files.h"

#include "base/atomic_file.h"
#include "base/french_errors.h"
#include "base/paths.h"
#include "dictation/catalogue.h"
#include "text/utf8.h"

namespace velora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view VOICE_EXTENSION = ".voix";

void check_name(std::string_view name) {
    if (const std::optional<std::string> problem = name_problem(name)) {
        throw CatalogueError(*problem);
    }
}

// Looks at the entry itself without following links, so a dangling link counts as taken. So does a
// path whose state cannot be read: only a clear "not found" leaves the name free.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void move(const fs::path& from, const fs::path& to) {
    // Checked first because a rename on POSIX systems silently replaces an existing file. Renaming
    // something to its own name is therefore refused too.
    if (taken(to)) {
        throw CatalogueError("« " + path_to_utf8(to.filename()) + " » existe déjà.");
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        throw CatalogueError("Impossible de déplacer « " + path_to_utf8(from.filename()) +
                             " » : " + report_system_error(path_to_utf8(from), ec));
    }
}

fs::path existing_class(const fs::path& dictees_dir, const std::string& name) {
    check_name(name);
    const fs::path folder = dictees_dir / path_from_utf8(name);
    std::error_code ec;
    // The link itself is examined, so a link to a folder is refused here just as list_classes
    // leaves it out.
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) {
        throw CatalogueError("La classe « " + name + " » n’existe pas.");
    }
    return folder;
}

// A name of `folder` not taken yet: "stem" then "stem (2)", "stem (3)"... with the extension kept.
fs::path free_place(const fs::path& folder, const std::string& stem, std::string_view extension) {
    for (int n = 1;; ++n) {
        const std::string name =
            stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + std::string(extension);
        const fs::path place = folder / path_from_utf8(name);
        if (!taken(place)) {
            return place;
        }
    }
}

// Deleted classes land directly in the trash, deleted dictations in a subfolder named after their
// class. The folders are made on demand; finding them already there is no error.
fs::path trash_dir(const fs::path& root, const std::string& sub) {
    const fs::path dir = root / path_from_utf8(TRASH_FOLDER) / path_from_utf8(sub);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        throw CatalogueError("Impossible de créer la corbeille « " + path_to_utf8(dir) +
                             " » : " + report_system_error(path_to_utf8(dir), ec));
    }
    return dir;
}

} // namespace

std::optional<std::string> name_problem(std::string_view name) {
    // Must come first: front() and back() below need a name that is not empty.
    if (trim_white_space(name).empty()) {
        return "Le nom est vide.";
    }
    // This also rules out "." and "..", which would lead to the folder itself or its parent.
    if (name.front() == '.') {
        return "Le nom ne peut pas commencer par un point.";
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return "Le nom ne peut pas commencer ni finir par une espace.";
    }
    if (find_invalid_utf8(name) != std::string_view::npos) {
        return "Le nom n’est pas un texte valide.";
    }
    // Going byte by byte is enough: in UTF-8 every byte of a non-ASCII character is 0x80 or above,
    // so none can be mistaken for a forbidden one.
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            return "Le nom ne peut pas contenir « / » ni « \\ ».";
        }
        if (std::string_view(":*?\"<>|").find(c) != std::string_view::npos) {
            return std::string("Le nom ne peut pas contenir « ") + c + " ».";
        }
        // Without the cast, accented letters would be refused where char is signed: "é" starts
        // with 0xC3, which would read as -61, below 0x20.
        if (static_cast<unsigned char>(c) < 0x20) {
            return "Le nom ne peut pas contenir de caractère de contrôle.";
        }
    }
    return std::nullopt;
}

void create_class(const fs::path& dictees_dir, const std::string& name) {
    check_name(name);
    const fs::path folder = dictees_dir / path_from_utf8(name);
    // create_directories reports no error for a folder that already exists, so a duplicate has to
    // be caught here.
    if (taken(folder)) {
        throw CatalogueError("La classe « " + name + " » existe déjà.");
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw CatalogueError("Impossible de créer la classe « " + name +
                             " » : " + report_system_error(path_to_utf8(folder), ec));
    }
}

// Only joins the parts and checks nothing: a separator in `title` would lead out of the class
// folder, so callers run check_name beforehand.
fs::path dictation_path(const fs::path& dictees_dir, const std::string& class_name, const std::string& title) {
    return dictees_dir / path_from_utf8(class_name) / path_from_utf8(title + std::string(DICTATION_EXTENSION));
}

void create_dictation(const fs::path& dictees_dir, const std::string& class_name, const std::string& title,
                      std::string_view text) {
    existing_class(dictees_dir, class_name);
    check_name(title);
    // save_dictation replaces an existing file without asking, so this test is what protects a
    // dictation of the same title.
    if (taken(dictation_path(dictees_dir, class_name, title))) {
        throw CatalogueError("La dictée « " + title + " » existe déjà dans « " + class_name + " ».");
    }
    save_dictation(dictees_dir, class_name, title, text);
}

void save_dictation(const fs::path& dictees_dir, const std::string& class_name, const std::string& title,
                    std::string_view text) {
    existing_class(dictees_dir, class_name);
    check_name(title);
    const fs::path file = dictation_path(dictees_dir, class_name, title);
    // The file need not exist yet, which create_dictation relies on. A write error is rethrown as
    // CatalogueError, the type the other operations throw.
    try {
        write_file_atomically(file, text);
    } catch (const AtomicFileError& e) {
        throw CatalogueError("Impossible d’enregistrer « " + title + " » : " + e.what());
    }
}

void rename_class(const fs::path& dictees_dir, const std::string& from, const std::string& to) {
    const fs::path folder = existing_class(dictees_dir, from);
    check_name(to);
    // The dictations and their recordings lie inside the class folder and follow it in this single
    // move.
    move(folder, dictees_dir / path_from_utf8(to));
}

void rename_dictation(const fs::path& dictees_dir, const std::string& class_name, const std::string& from,
                      const std::string& to) {
    existing_class(dictees_dir, class_name);
    check_name(from);
    check_name(to);
    const fs::path voices = voice_folder(dictees_dir, class_name, from);
    // The text goes first: if its new title is taken, the exception leaves the recordings
    // untouched beside the old text.
    move(dictation_path(dictees_dir, class_name, from), dictation_path(dictees_dir, class_name, to));
    if (taken(voices)) {
        move(voices, voice_folder(dictees_dir, class_name, to));
    }
}

fs::path trash_class(const fs::path& root, const fs::path& dictees_dir, const std::string& name) {
    const fs::path folder = existing_class(dictees_dir, name);
    // A trashed class may meet the subfolder that holds dictations deleted from a class of that
    // name: with "CE1" there already, it becomes "CE1 (2)".
    const fs::path place = free_place(trash_dir(root, std::string()), name, "");
    move(folder, place);
    return place;
}

fs::path trash_dictation(const fs::path& root, const fs::path& dictees_dir, const std::string& class_name,
                         const std::string& title) {
    existing_class(dictees_dir, class_name);
    check_name(title);
    const fs::path file = dictation_path(dictees_dir, class_name, title);
    const fs::path dir = trash_dir(root, class_name);
    const fs::path place = free_place(dir, title, DICTATION_EXTENSION);
    move(file, place);
    const fs::path voices = voice_folder(dictees_dir, class_name, title);
    if (taken(voices)) {
        // The recordings take the name the text received in the trash, not the original title, so
        // the pair stays recognisable: "Dictée (2).txt" goes with "Dictée (2).voix". That name is
        // itself numbered further if it is taken.
        const std::string kept = strip_last_extension(path_to_utf8(place.filename()));
        move(voices, free_place(dir, kept, VOICE_EXTENSION));
    }
    return place;
}

fs::path voice_folder(const fs::path& dictees_dir, const std::string& class_name, const std::string& title) {
    return dictees_dir / path_from_utf8(class_name) / path_from_utf8(title + std::string(VOICE_EXTENSION));
}

} // namespace velora
