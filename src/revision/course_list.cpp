/*
 * Lists the PDF courses of a folder, builds the menu from them and converts canvas and wheel
 * numbers for the viewer. The names found by list_course_entries go through reloaded_menu_entries,
 * and the combined list, placeholder included, is what entry_kept_after_reload expects. No state
 * is kept between calls.
 */
#include "revision/course_list.h"

#include "base/file_names.h"
#include "base/paths.h"

#include <algorithm>

namespace velora {

bool has_pdf_extension(std::string_view file_name) {
    return has_extension(file_name, ".pdf", LetterCase::any);
}

std::vector<std::string> list_course_entries(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = path_to_utf8(entry.path().filename());
        if (!has_pdf_extension(name)) {
            continue;
        }
        // A link to a course counts; a folder or a broken link does not.
        std::error_code ec;
        // With an error code the test returns false on failure instead of throwing, so one bad
        // entry does not end the listing.
        if (entry.is_regular_file(ec)) {
            entries.push_back(std::move(name));
        }
    }
    return entries;
}

std::vector<std::string> reloaded_menu_entries(const std::vector<std::string>& courses) {
    std::vector<std::string> entries;
    entries.reserve(courses.size() + 1);
    entries.emplace_back(PDF_PLACEHOLDER);
    entries.insert(entries.end(), courses.begin(), courses.end());
    return entries;
}

std::string entry_kept_after_reload(const std::vector<std::string>& entries, const std::string& current) {
    // A single entry is the placeholder alone; past this test entries[1] exists.
    if (entries.size() <= 1) {
        return std::string(PDF_PLACEHOLDER);
    }
    if (std::find(entries.begin(), entries.end(), current) != entries.end()) {
        return current;
    }
    return entries[1];
}

int pdf_display_width(int canvas_width) {
    return canvas_width - 20;
}

// A delta of 300 gives -2, and -240 gives 2.
int wheel_scroll_units(int delta) {
    // C++ division truncates toward zero, as the rule asks.
    return -(delta / 120);
}

} // namespace velora
