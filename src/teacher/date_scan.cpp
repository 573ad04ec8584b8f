/*
 * Small scanning steps that consume text from left to right through a shared `pos`. read_day and
 * read_offset chain read_digits and accept, stopping at the first piece that does not fit, so
 * `pos` may already have moved when they fail. None of them checks for text left after its piece:
 * the caller compares `pos` with the size.
 */
#include "teacher/date_scan.h"

#include <chrono>

namespace velora {

bool read_digits(std::string_view s, std::size_t& pos, std::size_t width, int& value) {
    if (pos + width > s.size()) {
        return false;
    }
    // From here `value` is overwritten even when a later character fails; `pos` moves only on
    // success.
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += width;
    return true;
}

bool accept(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<CalendarDay> read_day(std::string_view s, std::size_t& pos) {
    CalendarDay d;
    if (!read_digits(s, pos, 4, d.year) || !accept(s, pos, '-') || !read_digits(s, pos, 2, d.month) ||
        !accept(s, pos, '-') || !read_digits(s, pos, 2, d.day)) {
        return std::nullopt;
    }
    using namespace std::chrono;
    // Two digits can still name no real day: "2025-02-30" reads, then ok() refuses it.
    const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)}, day{static_cast<unsigned>(d.day)}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return d;
}

std::optional<int> read_offset(std::string_view s, std::size_t& pos) {
    if (accept(s, pos, 'Z') || accept(s, pos, 'z')) {
        return 0;
    }
    if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) {
        return std::nullopt;
    }
    const int sign = s[pos] == '+' ? 1 : -1;
    ++pos;
    int hh = 0;
    int mm = 0;
    if (!read_digits(s, pos, 2, hh) || hh > 23) {
        return std::nullopt;
    }
    if (pos < s.size()) {
        // The colon is optional, but after the hours any remaining text must start with two minute
        // digits: "+0530" gives 19800, "-03:00" gives -10800, "+02" alone 7200.
        accept(s, pos, ':');
        if (!read_digits(s, pos, 2, mm) || mm > 59) {
            return std::nullopt;
        }
    }
    return sign * (hh * 3600 + mm * 60);
}

} // namespace velora
