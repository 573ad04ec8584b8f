#pragma once

#include <string>
#include <string_view>

namespace velora {

// The year of the local clock, now.
int local_year_now();

// The About tab's last line: "© {year} {developer}".
std::string copyright_line(int year, std::string_view developer);

} // namespace velora
