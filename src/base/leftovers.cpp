#include "base/leftovers.h"

#include "base/inside_root.h"
#include "base/paths.h"

#include <system_error>

namespace velora {

namespace fs = std::filesystem;

namespace {

// No later than the start of the process, so a file that a run beside this one made after that
// start is never taken for a leftover.
const fs::file_time_type loaded_at = fs::file_time_type::clock::now();

void remove_if_stale(const fs::directory_entry& entry, const std::function<bool(std::string_view)>& is_leftover) {
    std::error_code ec;
    if (entry.symlink_status(ec).type() != fs::file_type::regular || is_link(entry.path()) ||
        !is_leftover(path_to_utf8(entry.path().filename()))) {
        return;
    }
    const fs::file_time_type written = fs::last_write_time(entry.path(), ec);
    if (!ec && written < process_start_time()) {
        fs::remove(entry.path(), ec);
    }
}

} // namespace

fs::file_time_type process_start_time() {
    return loaded_at;
}

void remove_leftovers(const fs::path& folder, const std::function<bool(std::string_view)>& is_leftover,
                      bool recursive) {
    std::error_code ec;
    if (recursive) {
        // Does not enter a link to a folder (directory_options::none).
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (is_link(it->path())) {
                it.disable_recursion_pending(); // a Windows junction the library may take for a folder
                continue;
            }
            remove_if_stale(*it, is_leftover);
        }
        return;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        remove_if_stale(*it, is_leftover);
    }
}

} // namespace velora
