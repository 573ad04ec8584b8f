#include "revision/about_info.h"

#include <ctime>

namespace velora {

int local_year_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900, so 125 becomes 2025.
    return local.tm_year + 1900;
}

std::string copyright_line(int year, std::string_view developer) {
    return "\u00A9 " + std::to_string(year) + " " + std::string(developer);
}

} // namespace velora
