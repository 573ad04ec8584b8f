/*
 * Turns the gap markup of a dictation into plain text plus byte ranges, and back again. Parsing
 * yields the text with the answers in place and one range per gap; filling walks those ranges to
 * swap in what the pupil wrote. The ranges count bytes of the parsed text, not of the marked
 * source, so the two strings must not be mixed.
 */
#include "dictation/gap_text.h"

#include "text/utf8.h"

#include <algorithm>
#include <random>

namespace velora {

namespace {

constexpr std::string_view OPEN = "[[";
constexpr std::string_view CLOSE = "]]";

// The spellings of one gap's content "a|b|c", trimmed, empty ones left out, each once.
std::vector<std::string> spellings_of(std::string_view content) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is <= so that empty content and a trailing "|" still yield a last, empty piece,
    // which is then dropped. After the last piece start is size + 1, which ends the loop.
    while (start <= content.size()) {
        std::size_t bar = content.find('|', start);
        if (bar == std::string_view::npos) {
            bar = content.size();
        }
        std::string spelling = trim_white_space(content.substr(start, bar - start));
        if (!spelling.empty() && std::find(out.begin(), out.end(), spelling) == out.end()) {
            out.push_back(std::move(spelling));
        }
        start = bar + 1;
    }
    return out;
}

} // namespace

GapDictation parse_gap_dictation(std::string_view marked) {
    GapDictation out;
    out.text.reserve(marked.size());
    std::size_t pos = 0;
    while (pos < marked.size()) {
        // Tested before the gap itself: otherwise the backslash would be copied and the "[[" after
        // it could open a gap.
        if (marked.substr(pos).starts_with("\\[[")) {
            out.text += OPEN; // written out, not a gap
            pos += 3;
            continue;
        }
        if (marked.substr(pos).starts_with(OPEN)) {
            const std::size_t close = marked.find(CLOSE, pos + OPEN.size());
            const std::string_view content =
                close == std::string_view::npos ? std::string_view() : marked.substr(pos + 2, close - pos - 2);
            std::vector<std::string> spellings = spellings_of(content);
            if (close != std::string_view::npos && content.find('\n') == std::string_view::npos && !spellings.empty()) {
                DictationGap gap;
                gap.answer = spellings.front();
                // A single spelling leaves choices empty. "[[saut|saut]]" is thus a word to write,
                // as the duplicate is already gone.
                if (spellings.size() > 1) {
                    gap.choices = std::move(spellings);
                }
                // "Le [[saut|seau]] !" becomes "Le saut !" with begin 3 and end 7.
                gap.begin = out.text.size();
                out.text += gap.answer;
                gap.end = out.text.size();
                out.gaps.push_back(std::move(gap));
                pos = close + CLOSE.size();
                continue;
            }
        }
        // Text that is no valid gap moves on by one byte, so its "[[" stays as written.
        out.text += marked[pos++];
    }
    return out;
}

std::string filled_gap_text(const GapDictation& dictation, const std::vector<std::string>& answers) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < dictation.gaps.size(); ++i) {
        const DictationGap& gap = dictation.gaps[i];
        out.append(dictation.text, from, gap.begin - from);
        if (i < answers.size()) {
            out += trim_white_space(answers[i]);
        }
        from = gap.end;
    }
    // Copies the tail after the last gap, or the whole text when there is no gap.
    out.append(dictation.text, from);
    return out;
}

std::vector<std::string> shuffled_choices(const DictationGap& gap, std::uint32_t seed) {
    // Works on a copy, so the gap keeps its right spelling first.
    std::vector<std::string> choices = gap.choices;
    std::mt19937 rng(seed);
    std::shuffle(choices.begin(), choices.end(), rng);
    return choices;
}

std::string gap_markup(std::string_view answer, const std::vector<std::string>& other_choices) {
    std::vector<std::string_view> spellings{answer};
    for (const std::string& choice : other_choices) {
        if (!choice.empty() && std::find(spellings.begin(), spellings.end(), choice) == spellings.end()) {
            spellings.push_back(choice);
        }
    }
    std::string markup = "[[";
    for (std::size_t k = 0; k < spellings.size(); ++k) {
        markup += k == 0 ? "" : "|";
        markup += spellings[k];
    }
    return markup + "]]";
}

} // namespace velora
