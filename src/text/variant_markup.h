#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// Accepted spellings in a dictation text: "{clé|clef}" marks a word where each spelling is right,
// the first one being the one read aloud; "{{" writes a literal "{". A "{" that opens no complete
// group on its line (no closing "}", or another "{" first) stays as it is, so a text without
// braces, or with a stray one, reads exactly as written.

// One marked place of the reading text: bytes [begin, end) hold its first spelling.
struct VariantSlot {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<std::string> spellings; // trimmed, the first as read; at least one
};

struct VariantText {
    std::string reading;            // the text with each group replaced by its first spelling
    std::vector<VariantSlot> slots; // in text order
};

// Never fails.
VariantText parse_variants(std::string_view marked);

// parse_variants(marked).reading.
std::string reading_text(std::string_view marked);

// The text as a reader of the correction sees it: each group as "clé (ou clef)".
std::string text_with_variants_shown(std::string_view marked);

// "{clé|clef}" for these spellings; a single one comes back as it is.
std::string variant_group(const std::vector<std::string>& spellings);

} // namespace velora
