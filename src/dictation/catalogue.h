#pragma once

#include "base/file_names.h"
#include "dictation/gap_text.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The class that a first start shows when the dictation folder holds no class at all.
inline constexpr std::string_view WELCOME_CLASS = "_ Instructions";
inline constexpr std::string_view WELCOME_FILE = "Comment utiliser Velora Zivov.txt";
inline constexpr std::string_view WELCOME_TEXT =
    "Bienvenue sur Velora Zivov ! Pour garantir une écoute parfaite, rends-toi dans l'onglet Paramètres pour "
    "effectuer la mise à jour de l'application avant de commencer ta première dictée.";

// A dictation is a file of a class folder whose name ends in this, in this letter case.
inline constexpr std::string_view DICTATION_EXTENSION = ".txt";

// The first entry of both menus, standing for "nothing chosen".
inline constexpr std::string_view NO_CHOICE = "(Aucune)";

// A folder of the catalogue that cannot be listed or created; what() is French.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The class names: the real folders of `dictees_dir` (not links), in French alphabetical order.
std::vector<std::string> list_classes(const std::filesystem::path& dictees_dir);

// The class names, after creating the welcome class when there is none at all (the welcome
// file is written only when it does not exist yet).
std::vector<std::string> load_class_list(const std::filesystem::path& dictees_dir);

// The dictation file names of a class folder: regular files ending in ".txt" (case-sensitive), not
// links (a link may lead anywhere, even to a file that resolves inside the folder meanwhile),
// in French alphabetical order.
std::vector<std::string> list_dictations(const std::filesystem::path& class_dir);

// The name a dictation file shows in the menu.
inline std::string dictation_shown_name(const std::string& file_name) {
    return strip_last_extension(file_name);
}

// The largest dictation file read.
inline constexpr std::uintmax_t MAX_DICTATION_BYTES = std::uintmax_t{1} << 20;

// A dictation file as the student tab reads it: a regular file of at most MAX_DICTATION_BYTES,
// read with read_utf8_text_file, then trimmed, its gap markup resolved (the answers in their
// place). Throws TextFileError.
std::string read_dictation_file(const std::filesystem::path& path);

// The same file's text as written, gap markup included: what the teacher's editor shows and saves
// back. Throws TextFileError.
std::string read_marked_dictation_file(const std::filesystem::path& path);

// A dictation file read ahead of the change of selection, so the pupil can still say no.
struct LoadedDictation {
    bool ok = false;
    std::string text;                   // trimmed; empty on failure
    std::vector<std::string> sentences; // empty on failure
    std::vector<DictationGap> gaps;     // a dictation with gaps: where they are in `text`
    std::string error;                  // French description when !ok
};

// Reads DICTEES_DIR/class/file as strict UTF-8 (refusing it when the file or its class folder is a
// link), trims it and cuts it into sentences. Never throws.
LoadedDictation read_dictation(const std::filesystem::path& dictees_dir, const std::string& class_name,
                               const std::string& file_name);

} // namespace velora
