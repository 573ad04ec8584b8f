#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The first entry of the course menu once the list has been reloaded.
inline constexpr std::string_view PDF_PLACEHOLDER = "(Aucun PDF)";

// True when a file name ends in ".pdf" in any mix of letter case.
bool has_pdf_extension(std::string_view file_name);

// The course entries of a folder: names (UTF-8, without folder) of its regular files whose name
// ends in ".pdf", in the order the listing returns them. Throws std::filesystem::filesystem_error
// when the folder cannot be listed.
std::vector<std::string> list_course_entries(const std::filesystem::path& folder);

// The menu after a reload: the placeholder, then the courses.
std::vector<std::string> reloaded_menu_entries(const std::vector<std::string>& courses);

// The menu's chosen entry after a reload: `current` when it is still one of `entries` (the
// placeholder counts), else the first course; the placeholder when there is no course.
std::string entry_kept_after_reload(const std::vector<std::string>& entries, const std::string& current);

// Page width for a canvas `canvas_width` pixels wide: 10 pixels of white at each side.
int pdf_display_width(int canvas_width);

// Units to scroll for a wheel delta: one unit up per +120, truncated toward zero (60 → 0).
int wheel_scroll_units(int delta);

} // namespace velora
