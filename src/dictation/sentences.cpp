#include "dictation/sentences.h"

#include "text/utf8.h"
#include "text/variant_markup.h"

#include <array>
#include <optional>

namespace velora {

namespace {

// Every line boundary of Unicode ends a sentence, as a line feed does.
bool is_line_boundary(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// The marks that may end a sentence; a run of them stays whole at its end.
bool is_final_mark(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U';' || c == U'\u2026';
}

// Written right after a final mark, these belong to the sentence they close.
bool is_closer(char32_t c) {
    return c == U'\u00BB' || c == U'\u201D' || c == U')';
}

bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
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

// How the first letter of an abbreviation must be written for it to be read as its words.
enum class FirstLetter { any, upper, lower };

// An abbreviation of French texts, lower case, and the words it is read as. `needs_period`: the
// letters alone are also an ordinary word or letter ("me", "p", "ex"), so only the written
// period makes them an abbreviation. `first`: "m." is the metre and "P." an initial, not
// "monsieur" and "page".
struct Abbreviation {
    std::u32string_view letters;
    std::u32string_view spoken;
    bool needs_period;
    FirstLetter first = FirstLetter::any;
};

constexpr std::array<Abbreviation, 16> ABBREVIATIONS = {{
    {U"m", U"monsieur", true, FirstLetter::upper},
    {U"mm", U"messieurs", true, FirstLetter::upper},
    {U"mme", U"madame", false},
    {U"mmes", U"mesdames", false},
    {U"mlle", U"mademoiselle", false},
    {U"mlles", U"mesdemoiselles", false},
    {U"dr", U"docteur", false},
    {U"pr", U"professeur", false},
    {U"me", U"maître", true, FirstLetter::upper},
    {U"st", U"saint", false},
    {U"ste", U"sainte", false},
    {U"vve", U"veuve", false},
    {U"cf", U"confer", false},
    {U"p", U"page", true, FirstLetter::lower},
    {U"ex", U"exemple", true},
    {U"etc", U"et cetera", false},
}};

constexpr std::size_t LONGEST_ABBREVIATION = 5;

const Abbreviation* find_abbreviation(std::u32string_view lower_letters) {
    for (const Abbreviation& a : ABBREVIATIONS) {
        if (a.letters == lower_letters) {
            return &a;
        }
    }
    return nullptr;
}

// The whole word that ends right before `end`, lower-cased (ASCII letters), or nullopt when it
// is longer than any abbreviation.
std::optional<std::u32string> word_before(std::u32string_view t, std::size_t end) {
    std::size_t begin = end;
    while (begin > 0 && is_word_character(t[begin - 1])) {
        --begin;
        if (end - begin > LONGEST_ABBREVIATION) {
            return std::nullopt;
        }
    }
    std::u32string word;
    for (std::size_t k = begin; k < end; ++k) {
        word.push_back(ascii_lower(t[k]));
    }
    return word;
}

// Whether the run of final marks [run_begin, run_end), with the closers up to `end`, ends its
// sentence. `next` is the position of the first character after `end` that is not white space
// on the same line (t.size() at the end of the text).
bool run_ends_sentence(std::u32string_view t, std::size_t run_begin, std::size_t run_end, std::size_t end,
                       std::size_t next) {
    const bool at_text_end = next >= t.size();
    const bool lower_follows = !at_text_end && is_lower_case(t[next]);
    if (end > run_end) {
        return !lower_follows; // « Viens ! » dit-elle.
    }
    const std::u32string_view run = t.substr(run_begin, run_end - run_begin);
    if (run == U";") {
        return true;
    }
    if (run == U".") {
        if (run_begin > 0 && is_ascii_digit(t[run_begin - 1]) && run_end < t.size() && is_ascii_digit(t[run_end])) {
            return false; // 3.5
        }
        const std::optional<std::u32string> word = word_before(t, run_begin);
        if (!word || word->empty()) {
            return true;
        }
        if (*word == U"etc") {
            return at_text_end || is_upper_case(t[next]);
        }
        if (find_abbreviation(*word) != nullptr) {
            return false;
        }
        return !(word->size() == 1 && is_upper_case(t[run_begin - 1])); // initials: J. K., J.-P.
    }
    // "!", "?", "…", "..." and runs of them go on before a lower-case word: « Hé ! bonjour ».
    return !(next > end && lower_follows);
}

constexpr std::u32string_view SUSPENSION = U" points de suspension. ";
constexpr std::u32string_view TAIL = U" . . . . . . ";

// The punctuation marks and their spoken words.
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
        return SUSPENSION;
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

bool is_dialogue_dash(char32_t c) {
    return c == U'-' || c == U'\u2013' || c == U'\u2014';
}

// The abbreviation that starts at pos (a word start) and the characters it takes, its period
// included; nullopt when none starts there.
std::optional<std::pair<const Abbreviation*, std::size_t>> abbreviation_at(std::u32string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && is_word_character(s[end]) && end - pos <= LONGEST_ABBREVIATION) {
        ++end;
    }
    if (end - pos > LONGEST_ABBREVIATION || (end < s.size() && is_word_character(s[end]))) {
        return std::nullopt;
    }
    std::u32string lower;
    for (std::size_t k = pos; k < end; ++k) {
        lower.push_back(ascii_lower(s[k]));
    }
    const Abbreviation* found = find_abbreviation(lower);
    if (found == nullptr) {
        return std::nullopt;
    }
    const bool period = end < s.size() && s[end] == U'.';
    // "Me Dupont": the lawyer's title, capital M and a name after it.
    const bool title = lower == U"me" && end + 1 < s.size() && is_white_space(s[end]) && is_upper_case(s[end + 1]);
    if ((found->needs_period && !period && !title) || (found->first == FirstLetter::upper && !is_upper_case(s[pos])) ||
        (found->first == FirstLetter::lower && !is_lower_case(s[pos]))) {
        return std::nullopt;
    }
    return std::pair{found, end - pos + (period ? 1 : 0)};
}

} // namespace

std::vector<std::string> split_into_sentences(std::string_view text_utf8) {
    const std::u32string text = utf8_to_code_points(text_utf8);
    const std::u32string_view t(text);
    std::vector<std::string> sentences;
    std::size_t start = 0;
    bool has_words = false; // a character other than white space and final marks since start
    std::size_t i = 0;
    while (i < t.size()) {
        const char32_t c = t[i];
        if (is_line_boundary(c)) {
            add_trimmed(sentences, t.substr(start, i - start));
            start = ++i;
            has_words = false;
            continue;
        }
        if (!is_final_mark(c)) {
            has_words = has_words || !is_white_space(c);
            ++i;
            continue;
        }
        std::size_t run_end = i;
        while (run_end < t.size() && is_final_mark(t[run_end])) {
            ++run_end;
        }
        std::size_t end = run_end; // past the closers that follow the run
        std::size_t next = run_end;
        while (true) {
            while (next < t.size() && is_white_space(t[next]) && !is_line_boundary(t[next])) {
                ++next;
            }
            if (next < t.size() && is_closer(t[next])) {
                end = ++next;
            } else {
                break;
            }
        }
        // Marks with no word before them ("..." at the start) belong to the sentence they begin.
        if (has_words && run_ends_sentence(t, i, run_end, end, next)) {
            add_trimmed(sentences, t.substr(start, end - start));
            start = end;
            has_words = false;
        } else {
            has_words = has_words || end > run_end;
        }
        i = end;
    }
    add_trimmed(sentences, t.substr(start));
    return sentences;
}

std::string prepare_spoken_text(std::string_view sentence) {
    const std::u32string text = utf8_to_code_points(sentence);
    const std::u32string_view s = trim(text);
    std::u32string spoken;
    spoken.reserve(s.size() * 2);
    std::size_t pos = 0;
    if (s.size() > 1 && is_dialogue_dash(s[0]) && is_white_space(s[1])) {
        spoken.append(U" tiret. ");
        pos = 1;
    }
    while (pos < s.size()) {
        const char32_t c = s[pos];
        if (is_word_character(c) && (pos == 0 || !is_word_character(s[pos - 1]))) {
            if (const auto abbreviation = abbreviation_at(s, pos)) {
                spoken.append(abbreviation->first->spoken);
                const bool period = s[pos + abbreviation->second - 1] == U'.';
                if (period) {
                    spoken.push_back(U' ');
                }
                pos += abbreviation->second;
                continue;
            }
        }
        if (c == U'.') {
            if (pos > 0 && is_ascii_digit(s[pos - 1]) && pos + 1 < s.size() && is_ascii_digit(s[pos + 1])) {
                spoken.append(U" point ");
                ++pos;
                continue;
            }
            std::size_t run = pos;
            while (run < s.size() && s[run] == U'.') {
                ++run;
            }
            if (run - pos > 1) {
                spoken.append(SUSPENSION); // "..." is read as "…"
                pos = run;
                continue;
            }
        }
        const std::u32string_view form = spoken_form(c);
        if (form.empty()) {
            spoken.push_back(c);
        } else {
            spoken.append(form);
        }
        ++pos;
    }
    const std::u32string_view trimmed = trim(spoken);
    if (trimmed.empty() || trimmed.back() != U'.') {
        spoken.append(TAIL);
    }
    return code_points_to_utf8(spoken);
}

std::vector<std::string> dictation_sentences(std::string_view marked_text) {
    return split_into_sentences(reading_text(marked_text));
}

} // namespace velora
