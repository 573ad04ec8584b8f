#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velora {

// What the teacher's editor does to the dictation folder: class folders and dictation files made,
// renamed, written and put aside. Failures throw CatalogueError with a French message.

// The folder under the data root where deleted classes and dictations are moved, never lost at once.
inline constexpr std::string_view TRASH_FOLDER = "Corbeille";

// Why `name` cannot name a class or a dictation, in French; nullopt when it can. A name is not
// empty, starts with no dot nor space, holds no path separator and none of the characters a
// Windows PC refuses in a file name (the class folder is copied from PC to PC).
std::optional<std::string> name_problem(std::string_view name);

// A new empty class folder; refused when the name is wrong or taken.
void create_class(const std::filesystem::path& dictees_dir, const std::string& name);

// DICTEES_DIR/class/title.txt; the class and title are checked names.
std::filesystem::path dictation_path(const std::filesystem::path& dictees_dir, const std::string& class_name,
                                     const std::string& title);

// A new dictation of an existing class, with `text`; refused when the title is wrong or taken.
void create_dictation(const std::filesystem::path& dictees_dir, const std::string& class_name, const std::string& title,
                      std::string_view text);

// The dictation's new text, written whole or not at all (the file the catalogue reads, UTF-8).
void save_dictation(const std::filesystem::path& dictees_dir, const std::string& class_name, const std::string& title,
                    std::string_view text);

// Renames a class folder, or a dictation file of a class (with its folder of recordings, if any).
void rename_class(const std::filesystem::path& dictees_dir, const std::string& from, const std::string& to);
void rename_dictation(const std::filesystem::path& dictees_dir, const std::string& class_name, const std::string& from,
                      const std::string& to);

// Moves a class folder, or a dictation (with its recordings), into ROOT/Corbeille, under a name
// not yet taken there ("Dictée (2).txt"); returns where it went.
std::filesystem::path trash_class(const std::filesystem::path& root, const std::filesystem::path& dictees_dir,
                                  const std::string& name);
std::filesystem::path trash_dictation(const std::filesystem::path& root, const std::filesystem::path& dictees_dir,
                                      const std::string& class_name, const std::string& title);

// The folder of a dictation's recordings: DICTEES_DIR/class/title.voix.
std::filesystem::path voice_folder(const std::filesystem::path& dictees_dir, const std::string& class_name,
                                   const std::string& title);

} // namespace velora
