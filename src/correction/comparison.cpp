/*
 * Cuts two texts into tokens, aligns them and turns the differences into an error count and a
 * score out of 100. compare_for_correction first brings both texts to one normal form, then
 * compare_texts tokenises them, replaces tokens by integer ids, has fair_alignment produce the
 * operations and scores their count. The functions keep no state between calls.
 */
#include "correction/comparison.h"

#include "correction/fair_alignment.h"
#include "text/utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace velora {

namespace {

constexpr std::string_view TYPOGRAPHIC_APOSTROPHE = "\u2019";

// Words are maximal runs of letters, numbers and "_"; white space separates; every other code
// point (punctuation, symbols, combining marks, format characters, emoji parts) stands alone.
std::vector<std::string> tokenize(std::string_view text) {
    // The second call receives re-encoded, valid text, so the recursion goes one level deep.
    if (find_invalid_utf8(text) != std::string_view::npos) {
        // Tokens are cut from the text itself, so stray bytes first become U+FFFD.
        return tokenize(code_points_to_utf8(utf8_to_code_points(text)));
    }
    std::vector<std::string> tokens;
    for (const TokenSpan& span : token_spans(text)) {
        tokens.emplace_back(text.substr(span.begin, span.end - span.begin));
    }
    return tokens;
}

} // namespace

// Offsets are bytes, not characters: "l’eau" gives [0,1), [1,4) and [4,7), because the typographic
// apostrophe takes three bytes and stands alone.
std::vector<TokenSpan> token_spans(std::string_view text) {
    std::vector<TokenSpan> spans;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        if (is_white_space(c)) {
            continue;
        }
        if (is_word_character(c)) {
            std::size_t end = pos;
            while (end < text.size()) {
                // Looks ahead on a copy, so that the code point ending the word is not consumed
                // and starts the next round.
                std::size_t next = end;
                if (!is_word_character(next_code_point(text, next))) {
                    break;
                }
                end = next;
            }
            pos = end;
        }
        spans.push_back({start, pos});
    }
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

ComparisonResult compare_texts(std::string_view reference, std::string_view student) {
    ComparisonResult result;
    result.ref_words = tokenize(reference);
    result.stu_words = tokenize(student);

    // One table serves both texts, so equal tokens get equal ids: "le chat le" becomes 0 1 0. The
    // keys are views into the word vectors of result, which must not change while the table is in
    // use.
    std::unordered_map<std::string_view, int> ids;
    const auto intern = [&ids](const std::vector<std::string>& words) {
        std::vector<int> out;
        out.reserve(words.size());
        for (const std::string& w : words) {
            out.push_back(ids.try_emplace(w, static_cast<int>(ids.size())).first->second);
        }
        return out;
    };
    const std::vector<int> a = intern(result.ref_words);
    const std::vector<int> b = intern(result.stu_words);

    result.diff_ops = fair_alignment(a, b);
    result.mistakes = count_mistakes(result.diff_ops);
    result.total_words = static_cast<int>(result.ref_words.size());
    result.score = score_from_counts(result.mistakes, result.total_words);
    return result;
}

std::string prepare_for_comparison(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX))));
    u.findAndReplace(icu::UnicodeString(u'\''), icu::UnicodeString(u'\u2019'));
    // A byte-order mark at the start of a dictation file is invisible: nobody can type it.
    if (u.length() > 0 && u.charAt(0) == 0xFEFF) {
        u.remove(0, 1);
    }
    // Without NFC, an "é" typed as "e" plus a combining accent would split into two tokens and
    // never match the single code point.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString normalized;
    if (U_SUCCESS(status)) {
        normalized = nfc->normalize(u, status);
    }
    // If ICU reports a failure, the text goes on unnormalised, but with its apostrophes and
    // byte-order mark already handled.
    std::string out;
    (U_SUCCESS(status) ? normalized : u).toUTF8String(out);
    return out;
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
