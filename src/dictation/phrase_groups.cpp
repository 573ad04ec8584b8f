#include "dictation/phrase_groups.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace velora {

namespace {

constexpr std::size_t MIN_GROUP = 2;
constexpr std::size_t MAX_GROUP = 5;

// Words a group may start with: prepositions (and the contractions au, aux), conjunctions and
// relative pronouns. "des" and "en" are left out: as often an article or a pronoun, a cut
// before them splits "au bout | du chemin" as often as it helps.
constexpr std::string_view BREAK_WORDS[] = {
    "à",       "au",       "aux",      "avec",       "chez",     "contre",  "dans",     "de",     "depuis",
    "entre",   "jusque",   "malgré",   "par",        "parmi",    "pendant", "pour",     "près",   "sans",
    "selon",   "sous",     "sur",      "vers",       "après",    "avant",   "derrière", "devant", "et",
    "ou",      "mais",     "donc",     "car",        "ni",       "or",      "puis",     "quand",  "lorsque",
    "puisque", "comme",    "si",       "parce",      "pourtant", "que",     "qui",      "dont",   "où",
    "lequel",  "laquelle", "lesquels", "lesquelles", "auquel",   "duquel",
};

// The word in lower case (ASCII letters: inside a sentence the break words are written in lower
// case anyway), without an elision's tail: "Qu’il" gives "qu", "d’un" "d".
std::string head_of(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const std::string_view apostrophe : {"’", "'"}) {
        if (const std::size_t at = lower.find(apostrophe); at != std::string::npos) {
            lower.resize(at);
        }
    }
    return lower;
}

bool starts_a_group(std::string_view word) {
    const std::string head = head_of(word);
    // An elided "de", "que", "jusque", "lorsque", "puisque": d’, qu’, jusqu’, lorsqu’, puisqu’.
    if (head == "d" || head == "qu" || head == "jusqu" || head == "lorsqu" || head == "puisqu") {
        return true;
    }
    return std::find(std::begin(BREAK_WORDS), std::end(BREAK_WORDS), head) != std::end(BREAK_WORDS);
}

// Words that lead into the next one (articles, determiners, subject pronouns): a cut is never
// made just after them when it can be made elsewhere.
constexpr std::string_view LEADING_WORDS[] = {
    "le",  "la",   "les",   "l",   "un", "une", "des",  "du", "ce",   "cet",   "cette", "ces",
    "mon", "ma",   "mes",   "ton", "ta", "tes", "son",  "sa", "ses",  "notre", "nos",   "votre",
    "vos", "leur", "leurs", "je",  "tu", "il",  "elle", "on", "nous", "vous",  "ils",   "elles",
};

bool leads_into_next(std::string_view word) {
    const std::string head = head_of(word);
    return std::find(std::begin(LEADING_WORDS), std::end(LEADING_WORDS), head) != std::end(LEADING_WORDS);
}

struct Word {
    std::size_t begin;
    std::size_t end;
};

// The cuts of one part of n words into groups of MIN_GROUP to MAX_GROUP words. What a cut costs:
// most, falling away from a natural break, worse just after a word that leads into the next; then
// a natural break left inside a group, which would
// run two phrases together; then each group; then each group of two or five words.
std::vector<int> cut_points(const std::vector<std::string_view>& words) {
    const auto n = words.size();
    // Before the first word of "parce que", "près de": not between them.
    std::vector<bool> natural(n + 1, true);
    for (std::size_t k = 1; k < n; ++k) {
        natural[k] = starts_a_group(words[k]) && !starts_a_group(words[k - 1]);
    }
    constexpr int UNREACHED = std::numeric_limits<int>::max();
    std::vector<int> cost(n + 1, UNREACHED);
    std::vector<std::size_t> from(n + 1, 0);
    cost[0] = 0;
    for (std::size_t j = MIN_GROUP; j <= n; ++j) {
        for (std::size_t size = MIN_GROUP; size <= MAX_GROUP && size <= j; ++size) {
            const std::size_t i = j - size;
            if (cost[i] == UNREACHED) {
                continue;
            }
            int c = cost[i] + (natural[j] ? 0 : 1000) + 10 + (size == MIN_GROUP || size == MAX_GROUP ? 1 : 0);
            if (j < n && (leads_into_next(words[j - 1]) || starts_a_group(words[j - 1]))) {
                c += 500; // "au bout du | chemin": the word that leads in stays with its noun
            }
            for (std::size_t k = i + 1; k < j; ++k) {
                c += natural[k] ? 20 : 0;
            }
            if (c < cost[j]) {
                cost[j] = c;
                from[j] = i;
            }
        }
    }
    std::vector<int> cuts;
    for (std::size_t j = n; j > 0; j = from[j]) {
        cuts.push_back(static_cast<int>(j));
    }
    std::reverse(cuts.begin(), cuts.end());
    return cuts;
}

} // namespace

std::vector<std::string> phrase_groups(std::string_view sentence) {
    // The words, punctuation marks attached, and where the commas end a part.
    std::vector<Word> words;
    std::vector<bool> ends_part;
    std::size_t pos = 0;
    while (pos < sentence.size()) {
        const std::size_t begin = sentence.find_first_not_of(" \t\r\n\u00A0", pos);
        if (begin == std::string_view::npos) {
            break;
        }
        std::size_t end = sentence.find_first_of(" \t\r\n", begin);
        end = end == std::string_view::npos ? sentence.size() : end;
        const std::string_view word = sentence.substr(begin, end - begin);
        const bool cut_after = word.ends_with(',') || word.ends_with(':');
        // A mark written apart ("Hier ,") belongs to the word before it.
        if (!words.empty() && (word == "," || word == ":" || word == ";" || word == "!" || word == "?" || word == "." ||
                               word == "»" || word == "…")) {
            words.back().end = end;
            ends_part.back() = ends_part.back() || cut_after;
        } else {
            words.push_back({begin, end});
            ends_part.push_back(cut_after);
        }
        pos = end;
    }
    std::vector<std::string> groups;
    std::size_t first = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (!ends_part[w] && w + 1 != words.size()) {
            continue;
        }
        std::vector<std::string_view> part;
        for (std::size_t k = first; k <= w; ++k) {
            part.push_back(sentence.substr(words[k].begin, words[k].end - words[k].begin));
        }
        std::size_t start = first;
        const std::vector<int> cuts =
            part.size() <= MAX_GROUP ? std::vector<int>{static_cast<int>(part.size())} : cut_points(part);
        for (const int cut : cuts) {
            const std::size_t last = first + static_cast<std::size_t>(cut) - 1;
            groups.emplace_back(sentence.substr(words[start].begin, words[last].end - words[start].begin));
            start = last + 1;
        }
        first = w + 1;
    }
    return groups;
}

} // namespace velora
