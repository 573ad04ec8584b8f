#include "correction/comparison.h"

#include "correction/fair_alignment.h"
#include "text/utf8.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>

namespace velora {

namespace {

constexpr std::string_view TYPOGRAPHIC_APOSTROPHE = "\u2019";

// Words are maximal runs of letters, numbers and "_"; white space separates; every other code
// point (punctuation, symbols, combining marks, format characters, emoji parts) stands alone. A
// byte that starts no valid UTF-8 sequence reads as U+FFFD, a token of its own. Each code point
// is decoded once; `token(begin, end, valid)` gets every token in text order.
template <typename Token> void cut_tokens(std::string_view text, Token&& token) {
    std::size_t pos = 0;
    const std::size_t size = text.size();
    const auto ascii_word = [](unsigned char b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
    };
    // The code point at `at` and the position after it; `valid` false for a stray byte.
    const auto decode = [&text](std::size_t at, std::size_t& after, bool& valid) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            after = at + 1;
            valid = true;
            return static_cast<char32_t>(b);
        }
        after = at;
        const char32_t c = next_code_point(text, after);
        // next_code_point reads a stray byte as U+FFFD and steps over it alone; a real U+FFFD
        // takes three bytes.
        valid = !(c == U'\uFFFD' && after == at + 1);
        return c;
    };
    while (pos < size) {
        std::size_t after = 0;
        bool valid = true;
        const char32_t c = decode(pos, after, valid);
        if (!valid) {
            token(pos, after, false);
            pos = after;
            continue;
        }
        if (is_white_space(c)) {
            pos = after;
            continue;
        }
        const std::size_t start = pos;
        pos = after;
        if (c < 0x80 ? ascii_word(static_cast<unsigned char>(c)) : is_word_character(c)) {
            while (pos < size) {
                const auto b = static_cast<unsigned char>(text[pos]);
                if (b < 0x80) {
                    if (!ascii_word(b)) {
                        break;
                    }
                    ++pos;
                    continue;
                }
                bool next_valid = true;
                const char32_t next = decode(pos, after, next_valid);
                if (!next_valid || !is_word_character(next)) {
                    break;
                }
                pos = after;
            }
        }
        token(start, pos, true);
    }
}

// The code point that ends just before `at` (> 0), and where it starts.
char32_t code_point_before(std::string_view text, std::size_t& at) {
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    std::size_t pos = at;
    return next_code_point(text, pos);
}

bool space_before(std::string_view text, std::size_t at) {
    return at == 0 || is_white_space(code_point_before(text, at));
}

// Whether `at` begins a line, or an opening guillemet, but for white space: where a dialogue dash
// stands.
bool line_start_before(std::string_view text, std::size_t at) {
    while (at > 0) {
        const char32_t c = code_point_before(text, at);
        if (c == U'\n' || c == U'\u00AB') {
            return true;
        }
        if (!is_white_space(c)) {
            return false;
        }
    }
    return true;
}

// Whether the code point at `at` is white space, or `at` is the end.
bool space_at(std::string_view text, std::size_t at) {
    return at >= text.size() || is_white_space(next_code_point(text, at));
}

// What a keyboard offers in place of French typography, written as the typography: straight
// double quotes as « and » in turn, "..." as "…", and a dash typed "--" or "–" between spaces, or
// "-" where a line of dialogue begins, as "—". Apostrophes are done apart. The text is valid UTF-8.
std::string with_keyboard_stand_ins_replaced(std::string text) {
    constexpr std::string_view EN_DASH = "\u2013";
    const std::string_view t = text;
    std::string out; // made only once a stand-in is found
    std::size_t copied = 0;
    const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
        out.append(t.substr(copied, at - copied));
        out.append(with);
        copied = at + length;
    };
    // The bytes a stand-in begins with: '"', '.', '-', and the lead byte of "–".
    const auto may_begin = [](char c) {
        return c == '"' || c == '.' || c == '-' || c == '\xE2';
    };
    bool quote_open = false;
    for (std::size_t k = 0; k < t.size();) {
        if (!may_begin(t[k])) {
            ++k;
            continue;
        }
        if (t[k] == '"') {
            replace(k, 1, quote_open ? "\u00BB" : "\u00AB");
            quote_open = !quote_open;
            ++k;
            continue;
        }
        if (t.substr(k, 3) == "...") {
            replace(k, 3, "\u2026");
            k += 3;
            continue;
        }
        // A lone "-" between words is a spaced hyphen ("peut - être"), not a dash.
        const bool hyphen = t[k] == '-' && t.substr(k, 2) != "--";
        const std::size_t dash = hyphen ? 1 : t.substr(k, 2) == "--" ? 2 : t.substr(k, 3) == EN_DASH ? 3 : 0;
        if (dash != 0 && (hyphen ? line_start_before(t, k) : space_before(t, k)) && space_at(t, k + dash)) {
            replace(k, dash, "\u2014");
            k += dash;
            continue;
        }
        ++k;
    }
    if (copied == 0) {
        return text;
    }
    out.append(t.substr(copied));
    return out;
}

// The text a token is compared by: the ligatures œ and æ spelt oe and ae, as a keyboard types
// them ("cœur" and "coeur" are one word). Spelt keys are kept in `spelt`, whose strings never move.
std::string_view comparison_key(std::string_view token, std::forward_list<std::string>& spelt) {
    const auto ligature = [&token](std::size_t at) {
        const auto b = static_cast<unsigned char>(token[at]);
        const auto n = static_cast<unsigned char>(token[at + 1]);
        return (b == 0xC5 && (n == 0x92 || n == 0x93)) || (b == 0xC3 && (n == 0x86 || n == 0xA6));
    };
    std::size_t at = 0;
    while (at + 1 < token.size() && !ligature(at)) {
        ++at;
    }
    if (at + 1 >= token.size()) {
        return token;
    }
    std::string key(token.substr(0, at));
    for (; at < token.size(); ++at) {
        if (at + 1 >= token.size() || !ligature(at)) {
            key.push_back(token[at]);
            continue;
        }
        const auto second = static_cast<unsigned char>(token[at + 1]);
        const bool capital = second == 0x92 || second == 0x86;
        const char first = static_cast<unsigned char>(token[at]) == 0xC5 ? 'o' : 'a';
        // "Œuvre" is typed "Oeuvre", "ŒUVRE" "OEUVRE".
        const bool shouting = capital && at + 2 < token.size() && token[at + 2] >= 'A' && token[at + 2] <= 'Z';
        key.push_back(capital ? static_cast<char>(first - 'a' + 'A') : first);
        key.push_back(shouting ? 'E' : 'e');
        ++at;
    }
    return spelt.emplace_front(std::move(key));
}

// Token texts to small integer ids, in order of first sight: an open-addressing table of views
// into texts that outlive it (the standard map's hashing cost more than the rest of the
// tokenising).
class TokenIds {
public:
    explicit TokenIds(std::size_t expected) {
        std::size_t slots = 64;
        while (slots < 2 * expected) {
            slots *= 2;
        }
        slots_.assign(slots, Slot{});
    }

    int id_of(std::string_view key) {
        if (2 * (count_ + 1) > slots_.size()) {
            grow();
        }
        const std::uint64_t h = hash(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.id < 0) {
                slot = {key, h, static_cast<int>(count_++)};
                return slot.id;
            }
            if (slot.hash == h && slot.key == key) {
                return slot.id;
            }
        }
    }

private:
    struct Slot {
        std::string_view key;
        std::uint64_t hash = 0;
        int id = -1;
    };

    // FNV-1a, byte by byte: tokens are a few bytes long.
    static std::uint64_t hash(std::string_view key) {
        std::uint64_t h = 14695981039346656037ULL;
        for (const char c : key) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        return h ^ (h >> 29U);
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{});
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id >= 0) {
                std::size_t at = static_cast<std::size_t>(slot.hash) & mask;
                while (slots_[at].id >= 0) {
                    at = (at + 1) & mask;
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// An upper bound-ish first guess of a text's token count, so the vectors rarely grow.
std::size_t expected_tokens(std::string_view text) {
    return text.size() / 4 + 8;
}

} // namespace

std::vector<TokenSpan> token_spans(std::string_view text) {
    std::vector<TokenSpan> spans;
    spans.reserve(expected_tokens(text));
    cut_tokens(text, [&spans](std::size_t begin, std::size_t end, bool) { spans.push_back({begin, end}); });
    return spans;
}

int count_mistakes(const std::vector<DiffOp>& ops) {
    int mistakes = 0;
    for (const DiffOp& op : ops) {
        switch (op.tag) {
        case DiffTag::replace:
            // Three reference tokens against two typed ones count 3: two wrong and one left out.
            mistakes += std::max(op.i2 - op.i1, op.j2 - op.j1);
            break;
        case DiffTag::delete_:
            mistakes += op.i2 - op.i1;
            break;
        case DiffTag::insert:
            mistakes += op.j2 - op.j1;
            break;
        case DiffTag::equal:
            break;
        }
    }
    return mistakes;
}

std::string_view diff_tag_name(DiffTag tag) {
    switch (tag) {
    case DiffTag::replace:
        return "replace";
    case DiffTag::delete_:
        return "delete";
    case DiffTag::insert:
        return "insert";
    case DiffTag::equal:
        break;
    }
    return "equal";
}

int score_from_counts(int mistakes, int total_words) {
    return score_from_points(static_cast<double>(mistakes), total_words);
}

int score_from_points(double points, int total_words) {
    if (total_words <= 0) {
        return 100;
    }
    // Exactly this order of double operations: results that are halves in exact arithmetic may
    // not be halves here (17 of 40 gives just below 57.5), and the score follows the double.
    const double v = 100.0 * (1.0 - points / static_cast<double>(total_words));
    // Half to even by hand: 3 errors in 8 give 62.5, and 62 is even, so it stays; 1 in 8 gives
    // 87.5, and 87 is odd, so it becomes 88.
    double rounded = std::floor(v);
    const double fraction = v - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    // Added words can push the count past the total: 12 errors for 10 words give about -20, shown
    // as 0.
    return static_cast<int>(std::clamp(rounded, 0.0, 100.0));
}

namespace {

// Token texts are interned by their comparison keys: their bytes in the compared texts (a stray
// byte by U+FFFD's), which outlive the table, or a spelt ligature.
void tokenise(std::string_view text, TokenIds& ids, std::forward_list<std::string>& spelt,
              std::vector<std::string>& words, std::vector<TokenSpan>& spans, std::vector<int>& out) {
    static constexpr std::string_view REPLACEMENT = "\uFFFD";
    const std::size_t guess = expected_tokens(text);
    words.reserve(guess);
    spans.reserve(guess);
    out.reserve(guess);
    cut_tokens(text, [&](std::size_t begin, std::size_t end, bool valid) {
        const std::string_view token = valid ? text.substr(begin, end - begin) : REPLACEMENT;
        words.emplace_back(token);
        spans.push_back({begin, end});
        const std::string_view key = comparison_key(token, spelt);
        out.push_back(ids.id_of(key));
    });
}

// A reference cut into tokens and interned, as every copy of a dictation is compared with it.
struct TokenisedReference {
    std::string text;
    std::forward_list<std::string> spelt; // allocates nothing while empty
    // Distinct tokens are far fewer than tokens: the table starts small and grows.
    TokenIds ids{256};
    std::vector<std::string> words;
    std::vector<TokenSpan> spans;
    std::vector<int> tokens;
};

// The reference tokenised, from the last few compared when it is one of them: a class corrects
// the copies of one dictation, the window a pupil's again and again. Longer texts, far beyond a
// dictation, are not kept.
std::shared_ptr<const TokenisedReference> tokenised_reference(std::string_view text) {
    constexpr std::size_t KEPT = 4;
    constexpr std::size_t MAX_KEPT_BYTES = std::size_t{256} * 1024;
    static std::mutex lock;
    static std::vector<std::shared_ptr<const TokenisedReference>> kept;
    const bool keeps = text.size() <= MAX_KEPT_BYTES;
    if (keeps) {
        std::lock_guard guard(lock);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (kept[k]->text == text) {
                std::shared_ptr<const TokenisedReference> found = kept[k];
                std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k),
                            kept.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return found;
            }
        }
    }
    auto made = std::make_shared<TokenisedReference>();
    made->text = std::string(text);
    tokenise(made->text, made->ids, made->spelt, made->words, made->spans, made->tokens);
    if (keeps) {
        std::lock_guard guard(lock);
        kept.insert(kept.begin(), made);
        if (kept.size() > KEPT) {
            kept.pop_back();
        }
    }
    return made;
}

} // namespace

ComparisonResult compare_texts(std::string_view reference, std::string_view student) {
    ComparisonResult result;
    const std::shared_ptr<const TokenisedReference> ref = tokenised_reference(reference);
    result.ref_words = ref->words;
    result.ref_spans = ref->spans;
    // The pupil's tokens are interned after the reference's; keys spelt for them live here.
    TokenIds ids = ref->ids;
    std::forward_list<std::string> spelt;
    std::vector<int> b;
    tokenise(student, ids, spelt, result.stu_words, result.stu_spans, b);

    result.diff_ops = fair_alignment(ref->tokens, b);
    result.mistakes = count_mistakes(result.diff_ops);
    result.total_words = static_cast<int>(result.ref_words.size());
    result.score = score_from_counts(result.mistakes, result.total_words);
    return result;
}

bool spans_cut(const std::vector<TokenSpan>& spans, const std::vector<std::string>& words, std::string_view text) {
    if (spans.size() != words.size()) {
        return false;
    }
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const TokenSpan& span = spans[k];
        if (span.end > text.size() || span.begin > span.end ||
            text.substr(span.begin, span.end - span.begin) != words[k]) {
            return false;
        }
    }
    return true;
}

std::string prepare_for_comparison(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && find_invalid_utf8(text) == std::string_view::npos) {
        // Valid UTF-8 is prepared as UTF-8: most dictations are NFC already and come back as they are.
        std::string out;
        out.reserve(text.size() + text.size() / 8);
        std::string_view rest = text;
        // A byte-order mark at the start of a dictation file is invisible: nobody can type it.
        constexpr std::string_view BOM = "\xEF\xBB\xBF";
        if (rest.starts_with(BOM)) {
            rest.remove_prefix(BOM.size());
        }
        for (std::size_t quote = rest.find('\''); quote != std::string_view::npos; quote = rest.find('\'')) {
            out.append(rest.substr(0, quote));
            out.append(TYPOGRAPHIC_APOSTROPHE);
            rest.remove_prefix(quote + 1);
        }
        out.append(rest);
        out = with_keyboard_stand_ins_replaced(std::move(out));
        const icu::StringPiece piece(out.data(), static_cast<int32_t>(std::min<std::size_t>(out.size(), INT32_MAX)));
        if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
            return out;
        }
        status = U_ZERO_ERROR;
        std::string normalized;
        normalized.reserve(out.size());
        icu::StringByteSink<std::string> sink(&normalized);
        nfc->normalizeUTF8(0, piece, sink, nullptr, status);
        if (U_SUCCESS(status)) {
            return normalized;
        }
        status = U_ZERO_ERROR;
    }
    // Stray bytes become U+FFFD on the way through UTF-16.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX))));
    u.findAndReplace(icu::UnicodeString(u'\''), icu::UnicodeString(u'\u2019'));
    if (u.length() > 0 && u.charAt(0) == 0xFEFF) {
        u.remove(0, 1);
    }
    icu::UnicodeString normalized;
    if (U_SUCCESS(status)) {
        normalized = nfc->normalize(u, status);
    }
    std::string out;
    (U_SUCCESS(status) ? normalized : u).toUTF8String(out);
    return with_keyboard_stand_ins_replaced(std::move(out));
}

std::string prepare_student_text(std::string_view typed) {
    const std::string trimmed = trim_white_space(typed);
    std::string out;
    out.reserve(trimmed.size() + 16);
    // Going byte by byte cannot split a character: in UTF-8 the bytes of a multi-byte sequence are
    // all above the ASCII range.
    for (const char c : trimmed) {
        if (c == '\'') {
            out.append(TYPOGRAPHIC_APOSTROPHE);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

ComparisonResult compare_for_correction(std::string_view reference, std::string_view student) {
    return compare_texts(prepare_for_comparison(reference), prepare_for_comparison(student));
}

} // namespace velora
