#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velora {

// The 29 white-space code points that every trim of the program removes.
bool is_white_space(char32_t code_point);

// The UTF-8 text less white space at both ends.
std::string trim_white_space(std::string_view utf8);

// A letter or number of any script (Unicode categories L* and N*), or "_".
bool is_word_character(char32_t code_point);

// Letter case of any script (Unicode Lowercase and Uppercase properties).
bool is_lower_case(char32_t code_point);
bool is_upper_case(char32_t code_point);

// Code points of a UTF-8 text. Text from outside is validated before it gets here; should a
// byte that starts no valid sequence slip through anyway, it reads as U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);
std::string code_points_to_utf8(std::u32string_view code_points);
void append_utf8(std::string& out, char32_t code_point);

// The code point that starts at pos, which moves past it (one byte, reading U+FFFD, when no valid
// sequence starts there). pos must be below utf8.size().
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

// Offset of the first byte that is not part of a valid UTF-8 sequence (overlong forms, surrogates
// and values above U+10FFFF are invalid), or npos when the whole text is valid.
std::size_t find_invalid_utf8(std::string_view bytes);

// The first `count` code points of a UTF-8 text (the whole text when it is shorter).
std::string utf8_prefix(std::string_view utf8, std::size_t count);

} // namespace velora
