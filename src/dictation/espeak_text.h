#pragma once

#include <string>
#include <string_view>

namespace velora {

// The form of a text that espeak-ng is given, for synthesis and for phonemes alike: letters of
// the Latin script up to U+024F and in U+1E00–U+1EFF (NFC, with the accents of U+0300–U+036F that
// follow them), ASCII digits, single spaces, and the punctuation and signs the French reading
// speaks. Digits of other scripts become ASCII digits; white space, and every other character or
// invalid byte, becomes a space (a run of them one space), so that words on either side stay apart.
//
// espeak-ng 1.51 names a letter or sign of another alphabet by switching to another voice, and
// some of those switches read freed memory (Hangul jamo such as U+1169, Devanagari stress signs,
// the Greek dialytika tonos, Latin letters newer than its tables): what it may not read never
// reaches it.
std::string text_for_espeak(std::string_view text);

} // namespace velora
