#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velora {

// Results are stored in UTC; the teacher reads and picks them in the computer's local time (the
// TZ environment variable when set, else the system's zone).

// The UTC moment of a stored date (ISO 8601: "2025-10-26T14:03:09.123456+00:00", "Z" or another
// offset, or no offset, read as UTC), in seconds since 1970; nullopt when it does not read.
std::optional<std::int64_t> stored_date_seconds(std::string_view stored);

// A moment as a French reader reads it, in local time: "26/10/2025 15:03", or the day alone
// "26/10/2025". Files and JSON keep the stored ISO form.
std::string local_date_time_text(std::int64_t utc_seconds);
std::string local_day_text(std::int64_t utc_seconds);

// A stored date as the teacher reads it: local_date_time_text, or the stored text itself when it
// does not read as a date.
std::string shown_result_date(std::string_view stored);

// The UTC moment, in the stored form without offset ("2025-10-25T22:00:00"), at which a local
// day "AAAA-MM-JJ" begins, `days_later` days after that one; compared with stored dates as text.
// nullopt when the day does not read.
std::optional<std::string> local_day_start_utc(std::string_view day, int days_later = 0);

// Today's local date, "AAAA-MM-JJ".
std::string local_today();

} // namespace velora
