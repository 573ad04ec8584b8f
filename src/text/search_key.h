#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The form in which names are compared when a teacher searches: accents and other marks left out,
// case folded, so "lea", "LÉA" and "Léa" are the same ("Œ" folds to "œ", "ß" to "ss").
std::string search_key(std::string_view utf8);

// Bytes that sort as French readers sort words (accents after their letter, case last), for
// ordering names with a plain byte comparison.
std::string collation_key(std::string_view utf8);

// `values` in that order.
std::vector<std::string> sorted_by_collation(std::vector<std::string> values);

} // namespace velora
