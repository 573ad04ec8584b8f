#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velora {

// The pieces of the stored ISO 8601 dates, read at `pos`, which each advances past what it read.

// `width` decimal digits.
bool read_digits(std::string_view s, std::size_t& pos, std::size_t width, int& value);
// The character `c`, when it stands at `pos`.
bool accept(std::string_view s, std::size_t& pos, char c);

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};

// "AAAA-MM-JJ" naming a day of the calendar.
std::optional<CalendarDay> read_day(std::string_view s, std::size_t& pos);

// A UTC offset in seconds: "Z", or a sign and hours with optional minutes (":MM" or "MM"), within
// a day.
std::optional<int> read_offset(std::string_view s, std::size_t& pos);

} // namespace velora
