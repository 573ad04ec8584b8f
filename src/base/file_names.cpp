/*
 * Tests and removes file name extensions by comparing the end of the name as bytes, without
 * touching the disk.
 */
#include "base/file_names.h"

#include <algorithm>

namespace velora {

namespace {

// Independent of the locale; the bytes of accented UTF-8 letters pass unchanged, so "É" and "é"
// stay different.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool has_extension(std::string_view name, std::string_view extension, LetterCase letter_case) {
    // Keeps the subtraction below from wrapping round when the name is shorter than the extension.
    if (name.size() < extension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - extension.size());
    if (letter_case == LetterCase::exact) {
        return tail == extension;
    }
    return std::equal(tail.begin(), tail.end(), extension.begin(),
                      [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

std::string strip_extension(std::string_view name, std::string_view extension) {
    return std::string(has_extension(name, extension) ? name.substr(0, name.size() - extension.size()) : name);
}

std::string strip_last_extension(std::string_view name) {
    // A name made only of dots also stays whole: the search for another character gives npos,
    // which is above any position.
    const std::size_t dot = name.rfind('.');
    // Dots that begin the name belong to it ("..txt" keeps its last dot too).
    if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) {
        return std::string(name);
    }
    return std::string(name.substr(0, dot));
}

} // namespace velora
