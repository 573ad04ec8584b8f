#include "dictation/sentences.h"

#include "text/utf8.h"

#include <array>

namespace velora {

namespace {

bool is_terminator(char32_t c) {
    return c == U'\n' || c == U'.' || c == U'!' || c == U'?' || c == U';';
}

bool is_line_boundary(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

std::u32string_view trim(std::u32string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && is_white_space(s[begin])) {
        ++begin;
    }
    while (end > begin && is_white_space(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

void add_trimmed(std::vector<std::string>& out, std::u32string_view piece) {
    const std::u32string_view t = trim(piece);
    if (!t.empty()) {
        out.push_back(code_points_to_utf8(t));
    }
}

// A text with no sentence piece at all: one sentence per non-empty line.
std::vector<std::string> split_lines(std::u32string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_line_boundary(text[i])) {
            continue;
        }
        add_trimmed(out, text.substr(start, i - start));
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            ++i; // CR LF is one boundary
        }
        start = i + 1;
    }
    add_trimmed(out, text.substr(start));
    return out;
}

// Lower-case alternatives in the order they are tried at one position: "Mme" before "M".
constexpr std::array<std::u32string_view, 5> ABBREVIATIONS = {U"mme", U"m", U"dr", U"etc", U"tel"};

char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

// Length of the abbreviation that starts at pos and is followed at once by ".", or 0.
std::size_t abbreviation_at(std::u32string_view s, std::size_t pos) {
    for (const std::u32string_view word : ABBREVIATIONS) {
        if (pos + word.size() >= s.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            same = ascii_lower(s[pos + k]) == word[k];
        }
        if (same && s[pos + word.size()] == U'.') {
            return word.size();
        }
    }
    return 0;
}

// "M." "Mme." "Dr." "etc." "tel." at a word start lose their period and are followed by a space.
std::u32string spell_abbreviations(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size() + 8);
    std::size_t pos = 0;
    while (pos < s.size()) {
        const bool word_start = pos == 0 || !is_word_character(s[pos - 1]);
        const std::size_t len = word_start ? abbreviation_at(s, pos) : 0;
        if (len > 0) {
            out.append(s.substr(pos, len));
            out.push_back(U' ');
            pos += len + 1;
        } else {
            out.push_back(s[pos]);
            ++pos;
        }
    }
    return out;
}

// The punctuation marks and their spoken words. Applying them one after the other or in one pass
// gives the same text: no spoken form holds a mark that a later replacement would rewrite.
std::u32string_view spoken_form(char32_t c) {
    switch (c) {
    case U',':
        return U" virgule ";
    case U';':
        return U" point-virgule ";
    case U':':
        return U" deux-points ";
    case U'.':
        return U" point. ";
    case U'?':
        return U" point d’interrogation. ";
    case U'!':
        return U" point d’exclamation. ";
    case U'\u2026':
        return U" suspension. ";
    case U'\u00AB':
        return U" ouvrons les guillemets. ";
    case U'\u00BB':
        return U" fermons les guillemets. ";
    case U'"':
        return U" guillemet. ";
    case U'(':
        return U" parenthèse ouvrante. ";
    case U')':
        return U" parenthèse fermante. ";
    default:
        return {};
    }
}

constexpr std::u32string_view TAIL = U" . . . . . . ";

} // namespace

std::vector<std::string> split_into_sentences(std::string_view text_utf8) {
    const std::u32string text = utf8_to_code_points(text_utf8);
    std::vector<std::string> sentences;
    bool found_piece = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_terminator(text[pos])) {
            ++pos; // a terminator with nothing before it starts no piece
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_terminator(text[end])) {
            ++end;
        }
        if (end == text.size()) {
            break; // no terminator left: the rest is the tail
        }
        found_piece = true;
        add_trimmed(sentences, std::u32string_view(text).substr(pos, end + 1 - pos));
        pos = end + 1;
    }
    if (!found_piece) {
        return split_lines(text);
    }
    // The pupil is graded on the whole text, so the words after the last terminator are read too.
    // They come last, so the earlier sentences keep their indexes (and their cached audio).
    add_trimmed(sentences, std::u32string_view(text).substr(pos));
    return sentences;
}

std::string prepare_spoken_text(std::string_view sentence) {
    const std::u32string text = utf8_to_code_points(sentence);
    const std::u32string abbreviated = spell_abbreviations(trim(text));
    std::u32string spoken;
    spoken.reserve(abbreviated.size() * 2);
    for (const char32_t c : abbreviated) {
        const std::u32string_view form = spoken_form(c);
        if (form.empty()) {
            spoken.push_back(c);
        } else {
            spoken.append(form);
        }
    }
    const std::u32string_view trimmed = trim(spoken);
    if (trimmed.empty() || trimmed.back() != U'.') {
        spoken.append(TAIL);
    }
    return code_points_to_utf8(spoken);
}

} // namespace velora
