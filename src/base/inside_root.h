#pragma once

#include <filesystem>

namespace velora {

// Pupils can write the data folder, so anything in it may have been swapped for a link to a file
// of the school's. These decide, without following anything, whether a path stays in the folder.

// True when `path` itself is a symbolic link or, on Windows, any reparse point (a junction, which
// needs no administrator rights to make, included). A missing path is not a link.
bool is_link(const std::filesystem::path& path);

// True when `path` lies at or below `root` and is reached from it without passing through a link:
// every part of `path` below `root` that exists is a real folder or file, never a link, and its
// real path starts with the root's real path. `path` is `root` joined with a relative path (the
// parts that do not exist yet, a file about to be made, count as inside). The root itself may be
// a link: it is where the installation chose to put its data.
bool is_inside_root(const std::filesystem::path& root, const std::filesystem::path& path);

} // namespace velora
