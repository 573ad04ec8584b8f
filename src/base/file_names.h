#pragma once

#include <string>
#include <string_view>

namespace velora {

enum class LetterCase { exact, any };

// True when `name` ends in `extension` (".txt"), in the letter case asked for (ASCII letters only).
bool has_extension(std::string_view name, std::string_view extension, LetterCase letter_case = LetterCase::exact);

// `name` less its final `extension` when it ends in it, else `name` unchanged.
std::string strip_extension(std::string_view name, std::string_view extension);

// A name less its last extension, dots that begin the name excepted ("a.b.txt" gives "a.b",
// ".txt" and "..txt" stay whole, "a." gives "a").
std::string strip_last_extension(std::string_view name);

} // namespace velora
