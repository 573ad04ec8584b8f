/*
 * Gives the readings by which two tokens are compared: lower case, letters without marks, a
 * simplified sound, shared inflection stems, and the kind of each token in its text. TokenTexts
 * builds the per-token readings once, passing each new token through lower_case and then
 * without_marks. token_kinds combines those readings with the spans to tell a hyphen or apostrophe
 * inside a word from a punctuation mark. Where no real positions exist, touching_spans supplies
 * them, and TextSide::written then joins the tokens instead of cutting the text.
 */
#include "correction/word_forms.h"

#include "text/utf8.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace velora {

bool is_hyphen(char32_t c) {
    return c == U'-' || c == U'\u2010' || c == U'\u2011';
}

bool is_apostrophe(char32_t c) {
    return c == U'\u2019' || c == U'\'';
}

// Goes by Unicode general category, so symbols such as "+" or "€" are not punctuation.
bool is_punctuation(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

namespace {

// Works on bytes: in UTF-8 every byte of a non-ASCII character is 0x80 or more. The cast matters
// where char is signed, and empty text counts as ASCII.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string lower_case(const std::string& text) {
    // Most tokens of a French text are plain ASCII: no need for ICU there.
    if (is_ascii(text)) {
        std::string out = text;
        for (char& c : out) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // The locale is named so that the result does not depend on the machine's default one.
    u.toLower(icu::Locale::getFrench());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Splits each letter from its marks (NFD), then drops the marks: "ç" becomes "c" plus a cedilla,
// and "c" is kept. Case is left as it is, so callers lower the text first. If ICU fails, the text
// comes back with its marks.
std::string without_marks(const std::string& lowered) {
    if (is_ascii(lowered)) {
        return lowered; // no marks to drop
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        return lowered;
    }
    const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(lowered), status);
    if (U_FAILURE(status)) {
        return lowered;
    }
    icu::UnicodeString kept;
    for (int32_t k = 0; k < decomposed.length();) {
        const UChar32 c = decomposed.char32At(k);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            kept.append(c);
        }
        // A code point outside the BMP takes two UTF-16 units, so the step is 1 or 2.
        k += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

std::string letters_only(const std::string& folded) {
    std::string out;
    for (const char32_t c : utf8_to_code_points(folded)) {
        if (is_word_character(c)) {
            append_utf8(out, c);
        }
    }
    return out;
}

std::string sound_of(const std::string& ipa) {
    static const std::unordered_set<char32_t> ignored = {U'ˈ', U'ˌ', U'ː', U'ˑ', U'-', U'_', U'‿', U' ', U'.', U'\n'};
    static const std::unordered_map<char32_t, char32_t> merged = {
        {U'ɛ', U'e'}, {U'ɔ', U'o'}, {U'ɑ', U'a'}, {U'œ', U'ø'}};
    constexpr char32_t NASAL = U'\u0303';
    std::u32string out;
    for (char32_t c : utf8_to_code_points(ipa)) {
        if (ignored.count(c) != 0) {
            continue;
        }
        if (const auto it = merged.find(c); it != merged.end()) {
            c = it->second;
        }
        // Must follow the merge above: in "œ̃" the vowel is already stored as "ø" when the tilde
        // arrives. It is turned into "e" and the tilde is appended, giving the same code points as
        // "ɛ̃", whose vowel was merged to "e".
        if (c == NASAL && !out.empty() && out.back() == U'ø') {
            out.back() = U'e'; // œ̃ as ɛ̃: "brun" and "brin"
        }
        out.push_back(c);
    }
    std::string text;
    for (const char32_t c : out) {
        append_utf8(text, c);
    }
    return text;
}

bool told_apart_by_accent(const std::string& lower) {
    static const std::unordered_set<std::string> words = {"à",  "a",  "où", "ou", "là",  "la",
                                                          "dû", "du", "çà", "ça", "sûr", "sur"};
    return words.count(lower) != 0;
}

bool differ_by_number(const std::string& a, const std::string& b) {
    static const std::unordered_map<std::string_view, std::string_view> plural = {
        {"il", "ils"}, {"elle", "elles"}, {"leur", "leurs"}, {"celle", "celles"}, {"celui", "ceux"}};
    const auto one_way = [&](const std::string& x, const std::string& y) {
        const auto it = plural.find(x);
        return it != plural.end() && it->second == y;
    };
    // The table maps singular to plural only, so both directions are tried: "ils" is no key, but
    // "il" leads to "ils". Two equal words give false.
    return one_way(a, b) || one_way(b, a);
}

namespace {

// Endings of number, gender, person and tense. "t", "i", "is", "it", "ir" and "re" are left out:
// they end too many stems ("enfans" is no agreement of "enfant").
constexpr std::string_view INFLECTION_ENDINGS[] = {"aient", "èrent", "ions", "iez", "ent", "ons", "ont", "ais", "ait",
                                                   "ant",   "ées",   "aux",  "es",  "ez",  "ai",  "as",  "er",  "on",
                                                   "ée",    "és",    "s",    "x",   "e",   "é",   "a"};
constexpr std::size_t MIN_STEM_BYTES = 3;

} // namespace

// Cuts each ending that fits off typed and looks for the remaining stem in word, then in the
// lemmas. "chanton" less "on" leaves "chant", and "chantons" is that stem plus "ons". "chevals"
// less "s" leaves "cheval", which is the bare lemma of "chevaux".
bool inflected_alike(const std::string& typed, const std::string& word, const std::vector<std::string>& lemmas) {
    const auto is_ending = [](std::string_view rest) {
        return std::find(std::begin(INFLECTION_ENDINGS), std::end(INFLECTION_ENDINGS), rest) !=
               std::end(INFLECTION_ENDINGS);
    };
    // Whether base is stem followed by nothing (when allowed) or by an ending.
    const auto ends_stem = [&](std::string_view base, std::string_view stem, bool bare) {
        // Without the first test, typed would match itself through the very ending just cut off.
        if (base == typed || !base.starts_with(stem)) {
            return false;
        }
        const std::string_view rest = base.substr(stem.size());
        return rest.empty() ? bare : is_ending(rest);
    };
    const std::string_view t = typed;
    for (const std::string_view ending : INFLECTION_ENDINGS) {
        // "mes" less "s" would leave 2 bytes, under the minimum of 3, so that ending is skipped.
        if (t.size() < ending.size() + MIN_STEM_BYTES || !t.ends_with(ending)) {
            continue;
        }
        const std::string_view stem = t.substr(0, t.size() - ending.size());
        if (ends_stem(word, stem, false)) {
            return true;
        }
        for (const std::string& lemma : lemmas) {
            // A bare stem counts only for a lemma other than the word: "coucoux" for "coucou" is
            // refused here.
            if (ends_stem(lemma, stem, lemma != word)) {
                return true;
            }
        }
    }
    return false;
}

// The shared cache is only read, never added to; a token it lacks is worked out in this cache.
// unordered_map keeps its elements in place when it grows, so references already returned stay
// good.
const TokenText& TokenTexts::text_of(const std::string& token) {
    if (shared_ != nullptr) {
        if (const auto found = shared_->texts_.find(token); found != shared_->texts_.end()) {
            return found->second;
        }
    }
    auto [it, fresh] = texts_.try_emplace(token);
    if (fresh) {
        TokenText& t = it->second;
        t.code_points = utf8_to_code_points(token);
        t.word = !t.code_points.empty() && is_word_character(t.code_points.front());
        t.single = t.code_points.size() == 1 ? t.code_points.front() : 0;
        t.lower = lower_case(token);
        t.folded = without_marks(t.lower);
        for (const char32_t c : t.code_points) {
            // One entry per code point, so base_letters and code_points share the same indexes,
            // which folded need not do.
            t.base_letters.push_back(base_letter(c));
        }
    }
    return it->second;
}

char32_t TokenTexts::base_letter(char32_t c) {
    if (c < 0x80) {
        return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
    }
    auto [it, fresh] = base_letters_.try_emplace(c, c);
    if (fresh) {
        std::string one;
        append_utf8(one, c);
        const std::u32string folded = utf8_to_code_points(without_marks(lower_case(one)));
        // A lone combining mark folds to nothing and then stands for itself, so there is always
        // one letter to return.
        it->second = folded.empty() ? c : folded.front();
    }
    return it->second;
}

// words and spans must run in parallel. Tokens of several code points that are not words stay
// other, as do single signs that are not punctuation.
std::vector<TokenKind> token_kinds(const std::vector<const TokenText*>& words, const std::vector<TokenSpan>& spans) {
    std::vector<TokenKind> out(words.size(), TokenKind::other);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const TokenText& t = *words[k];
        if (t.word) {
            out[k] = TokenKind::word;
            continue;
        }
        if (t.single == 0) {
            continue;
        }
        // Neighbours must be words and touch the sign: "peut-être" has spans 0-4, 4-5 and 5-10, so
        // its hyphen is inside. With spaces around it, the ends and begins differ and it falls
        // through to punctuation.
        const bool inside_word = k > 0 && k + 1 < words.size() && words[k - 1]->word && words[k + 1]->word &&
                                 spans[k - 1].end == spans[k].begin && spans[k].end == spans[k + 1].begin;
        if (inside_word && is_hyphen(t.single)) {
            out[k] = TokenKind::hyphen;
        } else if (inside_word && is_apostrophe(t.single)) {
            out[k] = TokenKind::apostrophe;
        } else if (is_punctuation(t.single)) {
            out[k] = TokenKind::punctuation;
        }
    }
    return out;
}

bool belongs_to_words(TokenKind kind) {
    return kind == TokenKind::word || kind == TokenKind::hyphen || kind == TokenKind::apostrophe;
}

// Each span begins where the last one ended, so the adjacency test in token_kinds holds for every
// pair of neighbours.
std::vector<TokenSpan> touching_spans(const std::vector<std::string>& words) {
    std::vector<TokenSpan> spans;
    std::size_t pos = 0;
    for (const std::string& w : words) {
        spans.push_back({pos, pos + w.size()});
        pos += w.size();
    }
    return spans;
}

// Unless first is negative, both indexes must be valid, with last not before first.
std::string TextSide::written(int first, int last) const {
    if (first < 0) {
        return {};
    }
    if (real_spans) {
        const std::size_t begin = spans[static_cast<std::size_t>(first)].begin;
        return std::string(text.substr(begin, spans[static_cast<std::size_t>(last)].end - begin));
    }
    // These spans are not offsets into text, so the tokens are joined without spaces.
    std::string out;
    for (int k = first; k <= last; ++k) {
        out += word(k);
    }
    return out;
}

} // namespace velora
