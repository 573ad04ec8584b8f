#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The groups of words a sentence is read in, "par membre de phrase", for pupils who need it
// slower: first cut at its commas (and colons); a part of more than five words is cut again into
// groups of two to five words, where possible just before a preposition, a conjunction or a
// relative pronoun ("Le petit chat | de la voisine dort | sur le canapé du salon."). Each group is
// the sentence's own text, its punctuation with it; together, in order, they are the sentence's
// words. A sentence of at most five words without a comma is one group. Never fails.
std::vector<std::string> phrase_groups(std::string_view sentence);

} // namespace velora
