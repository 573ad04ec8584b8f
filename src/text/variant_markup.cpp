/*
 * Turns marked text into plain reading text plus the list of places that accept several spellings.
 * parse_variants makes one left-to-right pass, asks read_group about each "{" that is not doubled,
 * and copies everything else through. The text shown in a correction is rebuilt from that result,
 * not from the markup. variant_group goes the other way, from spellings to markup.
 */
#include "text/variant_markup.h"

#include "text/utf8.h"

namespace velora {

namespace {

// The group opening at `open` ("{" not doubled): its spellings and the position after its "}",
// or false when it is not a complete group.
bool read_group(std::string_view text, std::size_t open, std::vector<std::string>& spellings, std::size_t& after) {
    // Stopping at the first brace or line end rejects a nested or unfinished group: in "{a{b|c}"
    // the search from the first "{" meets the second one.
    const std::size_t close = text.find_first_of("{}\n\r", open + 1);
    if (close == std::string_view::npos || text[close] != '}') {
        return false;
    }
    spellings.clear();
    std::string_view inside = text.substr(open + 1, close - open - 1);
    for (;;) {
        const std::size_t bar = inside.find('|');
        // Without a bar, substr takes all that is left, so even "{}" gives one (empty) spelling
        // and front() is valid for the callers.
        spellings.push_back(trim_white_space(inside.substr(0, bar)));
        if (bar == std::string_view::npos) {
            break;
        }
        inside.remove_prefix(bar + 1);
    }
    after = close + 1;
    return true;
}

} // namespace

VariantText parse_variants(std::string_view marked) {
    VariantText out;
    out.reading.reserve(marked.size());
    std::size_t pos = 0;
    std::vector<std::string> spellings;
    while (pos < marked.size()) {
        const std::size_t brace = marked.find('{', pos);
        if (brace == std::string_view::npos) {
            out.reading.append(marked.substr(pos));
            break;
        }
        out.reading.append(marked.substr(pos, brace - pos));
        // Tested before read_group, which would refuse "{{" and leave both braces in the text.
        if (brace + 1 < marked.size() && marked[brace + 1] == '{') {
            out.reading.push_back('{');
            pos = brace + 2;
            continue;
        }
        std::size_t after = 0;
        if (!read_group(marked, brace, spellings, after)) {
            out.reading.push_back('{');
            // Only the brace is passed, so a complete group further along the same line is still
            // found.
            pos = brace + 1;
            continue;
        }
        VariantSlot slot;
        // Offsets count bytes of the reading, not of the markup: in "le {clé|clef}" the slot is
        // [3, 7), as "é" takes two bytes.
        slot.begin = out.reading.size();
        out.reading.append(spellings.front());
        slot.end = out.reading.size();
        slot.spellings = spellings;
        out.slots.push_back(std::move(slot));
        pos = after;
    }
    return out;
}

std::string reading_text(std::string_view marked) {
    if (marked.find('{') == std::string_view::npos) {
        return std::string(marked);
    }
    return parse_variants(marked).reading;
}

std::string text_with_variants_shown(std::string_view marked) {
    const VariantText parsed = parse_variants(marked);
    std::string out;
    std::size_t pos = 0;
    for (const VariantSlot& slot : parsed.slots) {
        out.append(parsed.reading, pos, slot.begin - pos);
        out.append(slot.spellings.front());
        for (std::size_t k = 1; k < slot.spellings.size(); ++k) {
            // Three spellings a, b and c come out as "a (ou b, ou c)".
            out.append(k == 1 ? " (ou " : ", ou ");
            out.append(slot.spellings[k]);
        }
        if (slot.spellings.size() > 1) {
            out.push_back(')');
        }
        pos = slot.end;
    }
    out.append(parsed.reading, pos);
    return out;
}

std::string variant_group(const std::vector<std::string>& spellings) {
    if (spellings.size() == 1) {
        return spellings.front();
    }
    std::string out = "{";
    for (std::size_t k = 0; k < spellings.size(); ++k) {
        if (k > 0) {
            out.push_back('|');
        }
        out.append(spellings[k]);
    }
    out.push_back('}');
    return out;
}

} // namespace velora
