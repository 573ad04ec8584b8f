#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace velora {

// The file system's time when this process started (taken while the program loads, before main):
// a temporary file last written before it was left by an earlier run that was killed; one written
// since may belong to a run going on beside this one.
std::filesystem::file_time_type process_start_time();

// Removes the regular files of `folder` (and of its real sub-folders when `recursive`; links are
// never followed) whose name `is_leftover` recognises and that were last written before this
// process started. Never fails: a file that cannot be removed is left for the next run.
void remove_leftovers(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& is_leftover,
                      bool recursive = false);

} // namespace velora
