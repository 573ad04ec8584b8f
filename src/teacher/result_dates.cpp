/*
 * Converts between the stored UTC dates and the local dates shown to the teacher. Reading goes
 * through the date_scan functions to a number of seconds since 1970, and the texts for display are
 * formatted from that number through the C library's time zone rules. local_day_start_utc goes the
 * other way, from a local day to a UTC text that can be compared with stored dates.
 */
#include "teacher/result_dates.h"

#include "teacher/date_scan.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace velora {

namespace {

// Pure calendar arithmetic, with no time zone involved. The day must exist, as read_day makes
// sure.
std::int64_t utc_seconds_of(const CalendarDay& d, int h, int mi, int s) {
    using namespace std::chrono;
    const sys_days day{year{d.year} / month{static_cast<unsigned>(d.month)} /
                       std::chrono::day{static_cast<unsigned>(d.day)}};
    return duration_cast<seconds>(day.time_since_epoch()).count() + h * 3600 + mi * 60 + s;
}

// The thread-safe conversions: POSIX's *_r, the C runtime's *_s on Windows (arguments swapped).
std::tm local_tm(std::int64_t utc_seconds) {
    const std::time_t t = static_cast<std::time_t>(utc_seconds);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

std::tm utc_tm_of(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    return tm;
}

std::string format_tm(const std::tm& tm, const char* format) {
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    // strftime returns 0 when the text does not fit, which gives an empty string; the formats used
    // here need at most 19 characters for a four-digit year.
    return std::string(buffer, n);
}

} // namespace

std::optional<std::int64_t> stored_date_seconds(std::string_view s) {
    std::size_t pos = 0;
    const auto day = read_day(s, pos);
    if (!day) {
        return std::nullopt;
    }
    // A date alone stands for midnight UTC.
    int h = 0, mi = 0, sec = 0;
    if (pos < s.size()) {
        if (!accept(s, pos, 'T') && !accept(s, pos, ' ')) {
            return std::nullopt;
        }
        if (!read_digits(s, pos, 2, h) || h > 23 || !accept(s, pos, ':') || !read_digits(s, pos, 2, mi) || mi > 59) {
            return std::nullopt;
        }
        if (accept(s, pos, ':')) {
            // 60 is accepted for a leap second and carries over: 23:59:60 gives the same moment as
            // 00:00:00 the next day.
            if (!read_digits(s, pos, 2, sec) || sec > 60) {
                return std::nullopt;
            }
            // The fraction is checked for at least one digit, then dropped: the result is in whole
            // seconds.
            if (accept(s, pos, '.') || accept(s, pos, ',')) {
                const std::size_t start = pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    ++pos;
                }
                if (pos == start) {
                    return std::nullopt;
                }
            }
        }
    }
    std::int64_t offset = 0;
    if (pos < s.size()) {
        const auto read = read_offset(s, pos);
        // Nothing may follow the offset; trailing text makes the whole date unreadable.
        if (!read || pos != s.size()) {
            return std::nullopt;
        }
        offset = *read;
    }
    // The offset is how far the written clock is ahead of UTC, so it is subtracted: 14:03:09+01:00
    // is 13:03:09 UTC.
    return utc_seconds_of(*day, h, mi, sec) - offset;
}

std::string local_date_time_text(std::int64_t utc_seconds) {
    return format_tm(local_tm(utc_seconds), "%d/%m/%Y %H:%M");
}

std::string local_day_text(std::int64_t utc_seconds) {
    return format_tm(local_tm(utc_seconds), "%d/%m/%Y");
}

std::string shown_result_date(std::string_view stored) {
    const auto seconds = stored_date_seconds(stored);
    return seconds ? local_date_time_text(*seconds) : std::string(stored);
}

std::optional<std::string> local_day_start_utc(std::string_view text, int days_later) {
    std::size_t pos = 0;
    const auto day = read_day(text, pos);
    if (!day || pos != text.size()) {
        return std::nullopt;
    }
    // The hour, minute and second stay 0, which is local midnight. Years count from 1900 and
    // months from 0.
    std::tm tm{};
    tm.tm_year = day->year - 1900;
    tm.tm_mon = day->month - 1;
    // Days are added to the calendar field, not as 86400 seconds each, so the result is still
    // midnight when a clock change makes a day 23 or 25 hours long. October 30 plus 3 is passed as
    // October 33 and becomes November 2.
    tm.tm_mday = day->day + days_later; // mktime carries over into the next months
    tm.tm_isdst = -1;                   // whichever the zone says for that day
    const std::time_t start = std::mktime(&tm);
    // mktime's answer when it cannot express the moment.
    if (start == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    // For a zone one hour ahead of UTC, "2025-12-01" gives "2025-11-30T23:00:00".
    return format_tm(utc_tm_of(start), "%Y-%m-%dT%H:%M:%S");
}

std::string local_today() {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return format_tm(local_tm(now), "%Y-%m-%d");
}

} // namespace velora
