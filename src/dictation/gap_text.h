#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// One word (or a few) the pupil writes in a dictation with gaps.
struct DictationGap {
    std::size_t begin = 0; // where the answer stands in GapDictation::text, bytes [begin, end)
    std::size_t end = 0;
    std::string answer;
    // Empty for a word to write; else the spellings offered, the right one (answer) first.
    std::vector<std::string> choices;

    bool operator==(const DictationGap&) const = default;
};

// A dictation text with its gaps resolved. A file marks a word to write `[[saut]]`, and a word
// with spellings to choose from `[[saut|seau|sot]]` (the first is right); `\[[` is a literal
// "[[". `text` is the whole dictation, the answers in their place, so it reads, splits into
// sentences and corrects like any other; without markup it is the file's text unchanged.
struct GapDictation {
    std::string text;
    std::vector<DictationGap> gaps; // in text order

    bool has_gaps() const { return !gaps.empty(); }
    bool operator==(const GapDictation&) const = default;
};

// Resolves the gap markup of a dictation text; never fails. A "[[" left unclosed, closed on
// another line, or holding nothing but white space is kept as written.
GapDictation parse_gap_dictation(std::string_view marked);

// The markup of a gap: "[[saut]]", or with the other spellings offered "[[saut|seau|sot]]".
// Empty choices, and choices that repeat the answer or each other, are left out.
std::string gap_markup(std::string_view answer, const std::vector<std::string>& other_choices);

// The dictation as the pupil completed it: each gap's answer replaced by `answers[i]` (a gap
// without an answer is left empty). Stored as the pupil's text of a result.
std::string filled_gap_text(const GapDictation& dictation, const std::vector<std::string>& answers);

// The choices of a gap in the order the pupil sees them: shuffled by `seed`, so a window shows
// the same order for the same dictation and the right spelling is not always first.
std::vector<std::string> shuffled_choices(const DictationGap& gap, std::uint32_t seed);

} // namespace velora
