#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velora {

// The everyday causes of failure in French, for the messages pupils and teachers read. Every
// translation of a system, SQLite or libcurl failure goes through here; the rare causes keep the
// library's own words, which is what a technician needs. The original English text belongs on a
// diagnostic line (print_original_error) for the person who looks after the machine.

// An errno value ("Permission denied" gives "accès refusé").
std::string french_system_error(int errno_value);

// A file-system or system error code: errno values, and on Windows the Win32 codes that its
// system_category carries; a rare cause keeps the system's own words.
std::string french_system_error(const std::error_code& ec);

// A Win32 error code (GetLastError()) in the same French as the errno value of the same cause
// ("ERROR_SHARING_VIOLATION" gives "fichier occupé par un autre programme"); nullopt when rare.
std::optional<std::string> french_win32_error(unsigned long win32_code);

// An SQLite result code, primary or extended; `english` is used when there is no French wording.
std::string french_sqlite_error(int result_code, std::string_view english);

// A libcurl result code (CURLcode); nullopt when there is no French wording.
std::optional<std::string> french_curl_error(int curl_code);

// A caught failure in French: SQLite and file-system failures by their code, anything else by its
// own text (this program's own messages are French already).
std::string french_failure(const std::exception& e);

// One diagnostic line on the error output with the library's own text: "[where] english".
void print_original_error(std::string_view where, std::string_view english);

// french_system_error(), once the system's own text is on a diagnostic line naming `where`.
std::string report_system_error(std::string_view where, int errno_value);
std::string report_system_error(std::string_view where, const std::error_code& ec);

} // namespace velora
