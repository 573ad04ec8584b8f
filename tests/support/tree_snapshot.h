#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velora::test {

// Everything below `folder`, never following a link: relative path to "folder", "file:" and the
// content, "link:" and where it points, or "other" (a pipe, a device). Two snapshots compare equal
// when nothing below the folder was created, changed, renamed or deleted.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshot_tree(const std::filesystem::path& folder);

// A folder outside the data root holding what a school keeps: files and a sub-folder.
void make_school_files(const std::filesystem::path& folder);

// A named pipe at `path`; false when the system has none (Windows).
bool make_fifo(const std::filesystem::path& path);

} // namespace velora::test
