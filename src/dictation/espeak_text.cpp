#include "dictation/espeak_text.h"

#include "text/utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace velora {

namespace {

// Signs that espeak-ng's French voice reads without leaving it: ASCII's, the French quotation
// marks and apostrophes, dashes, the ellipsis, and the degree, section and euro signs.
bool is_spoken_sign(char32_t c) {
    if (c < 0x80) {
        return c > 0x20 && c < 0x7F; // letters and digits are taken before
    }
    switch (c) {
    case U'\u00AB': // «
    case U'\u00BB': // »
    case U'\u00B0': // °
    case U'\u00A7': // §
    case U'\u20AC': // €
    case U'\u2010': // hyphens and dashes
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2018': // ‘ ’ “ ”
    case U'\u2019':
    case U'\u201C':
    case U'\u201D':
    case U'\u2026': // …
        return true;
    default:
        return false;
    }
}

// A letter of the Latin script in the blocks espeak-ng 1.51 knows (Basic Latin to Latin
// Extended-B, and Latin Extended Additional): it reads the letters added to Unicode since then
// (U+A7BA, U+A7C3) through the same faulty path as other alphabets.
bool is_latin_letter(char32_t c) {
    if (!(c <= 0x024F || (c >= 0x1E00 && c <= 0x1EFF))) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0 &&
           uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_LATIN && U_SUCCESS(status);
}

// The accents of the Latin script; the marks of other scripts (Devanagari's, Arabic's) make
// espeak-ng switch voices.
bool is_latin_accent(char32_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

// At most this many accents on one letter: no French letter has more than two, and a run of
// thousands is no reading.
constexpr int MAX_ACCENTS_PER_LETTER = 4;

icu::UnicodeString nfc_of(std::string_view text) {
    // Invalid bytes read as U+FFFD, which is then dropped like any other sign.
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return u;
    }
    icu::UnicodeString normalized = nfc->normalize(u, status);
    return U_SUCCESS(status) ? normalized : u;
}

} // namespace

std::string text_for_espeak(std::string_view text) {
    const icu::UnicodeString u = nfc_of(text);
    std::string out;
    out.reserve(text.size());
    int accents = -1; // accents kept on the last letter; -1 when the last kept character is no letter
    const auto put_space = [&out, &accents] {
        if (!out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
        accents = -1;
    };
    for (int32_t k = 0; k < u.length(); k = u.moveIndex32(k, 1)) {
        const auto c = static_cast<char32_t>(u.char32At(k));
        if (is_latin_letter(c)) {
            append_utf8(out, c);
            accents = 0;
        } else if (is_latin_accent(c)) {
            // An accent alone, or one too many, is dropped without parting the word.
            if (accents >= 0 && accents < MAX_ACCENTS_PER_LETTER) {
                append_utf8(out, c);
                ++accents;
            }
        } else if (c >= U'0' && c <= U'9') {
            out.push_back(static_cast<char>(c));
            accents = -1;
        } else if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
            out.push_back(static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c))));
            accents = -1;
        } else if (is_spoken_sign(c)) {
            append_utf8(out, c);
            accents = -1;
        } else if (!is_white_space(c) &&
                   (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_MN_MASK | U_GC_CF_MASK)) != 0) {
            // Other marks and invisible format characters (soft hyphen, joiners) vanish inside a word.
            continue;
        } else {
            put_space();
        }
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

} // namespace velora
