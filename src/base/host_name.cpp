/*
 * Asks the system for the computer's name; elsewhere than on Windows, the zeroed buffer is passed
 * one byte short, so a truncated name stays terminated.
 */
#include "base/host_name.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace velora {

std::string local_host_name() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    std::string host = name != nullptr ? name : "";
#else
    char buffer[256] = {};
    std::string host;
    if (::gethostname(buffer, sizeof buffer - 1) == 0) {
        host = buffer;
    }
#endif
    return host.empty() ? "poste" : host;
}

} // namespace velora
