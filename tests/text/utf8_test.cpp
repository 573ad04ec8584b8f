/*
 * Checks the code point predicates, the trimming, the UTF-8 validation and conversion, and the
 * prefix function against tables of literal cases. Malformed bytes are handled differently by
 * each: trimming keeps them, the validator gives their offset, and decoding substitutes U+FFFD.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(WhiteSpaceTest, ExactlyTheTwentyNineCodePoints) {
    int count = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        count += is_white_space(c) ? 1 : 0;
    }
    // The total catches extra members and the list below catches missing ones. The set is
    // 0x09-0x0D (5), 0x1C-0x1F (4), 0x2000-0x200A (11) and nine single code points, which makes
    // 29.
    EXPECT_EQ(count, 29);
    for (char32_t c :
         {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Invisible but not white space: they stay in texts and become tokens.
    for (char32_t c : {0x08, 0x0E, 0x1B, 0x180E, 0x200B, 0x200D, 0x2060, 0xFEFF}) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(WhiteSpaceTest, TrimRemovesTheSetAtBothEndsOnly) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"\u00A0Bonjour\u202F", "Bonjour"},
        {"\u3000\u2028 a b \u2029\u205F\u1680\u0085", "a b"},
        {"Vraiment\u00A0!", "Vraiment\u00A0!"},
        {"\uFEFFTitre\n", "\uFEFFTitre"},
        {"\u200B x \u200B", "\u200B x \u200B"},
        {"\x1C\x1D\x1E\x1F"
         "é",
         "é"},
        {"  l’été  ", "l’été"},
        // A stray byte is not white space and is kept as it is.
        {" \xE9 ", "\xE9"},
        {" \x80", "\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
    }
}

TEST(Utf8Test, WordCharactersAreLettersNumbersAndUnderscore) {
    for (char32_t c : {U'a', U'Z', U'é', U'ß', U'ǅ', U'ʰ', U'中', U'7', U'²', U'½', U'Ⅻ', U'٣', U'_'}) {
        EXPECT_TRUE(is_word_character(c)) << std::hex << static_cast<unsigned>(c);
    }
    // U+0301 is a combining mark, so an accent typed as a separate code point is not a word
    // character, while the single code point é is.
    for (char32_t c : {U'-', U'’', U'\'', U'.', U' ', U'\u0301', U'\uFEFF', U'€', U'😀'}) {
        EXPECT_FALSE(is_word_character(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Utf8Test, FindsTheFirstInvalidByte) {
    // The offset is where the bad sequence starts, not where decoding gets stuck: E2 82 followed
    // by "A" gives 0, not 2. Valid text, including empty text, gives npos. Literals are split
    // before letters such as "d" or "A", which would otherwise be read as more hex digits.
    const struct {
        std::string bytes;
        std::size_t offset;
    } cases[] = {
        {"", std::string::npos},
        {"l’été 😀 \uFEFF", std::string::npos},
        {"abc\xE9"
         "def",
         3},                     // Latin-1 é
        {"ab\xC3", 2},           // cut short at the end
        {"\xC0\xAF", 0},         // overlong "/"
        {"x\xE0\x80\x80", 1},    // overlong three-byte form
        {"xy\xED\xA0\x80", 2},   // surrogate U+D800
        {"\xF4\x90\x80\x80", 0}, // above U+10FFFF
        {"ok\x80", 2},           // stray continuation byte
        {"\xE2\x82"
         "A",
         0},                         // continuation missing
        {"\xF0\x9F\x98\x80\xFF", 4}, // after a valid emoji
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_invalid_utf8(c.bytes), c.offset) << c.bytes;
    }
}

TEST(Utf8Test, RoundTripsCodePoints) {
    // Covers encodings of one, two, three and four bytes. The final U+0301 must stay separate,
    // since conversion neither composes nor drops code points.
    const std::string text = "aé€😀\uFEFF\u0301";
    const std::u32string cps = utf8_to_code_points(text);
    EXPECT_EQ(cps, (std::u32string{U'a', U'é', U'€', U'😀', 0xFEFF, 0x0301}));
    EXPECT_EQ(code_points_to_utf8(cps), text);
    // Decoding carries on after a bad byte, so the "b" is kept. The original 0xFF cannot be
    // recovered from U+FFFD.
    EXPECT_EQ(utf8_to_code_points("a\xFF"
                                  "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
}

TEST(Utf8PrefixTest, CountsCodePointsNotBytes) {
    EXPECT_EQ(utf8_prefix("2025-10-26T23:59:59.999999+00:00", 10), "2025-10-26");
    EXPECT_EQ(utf8_prefix("éèàùç", 3), "éèà");
    // The emoji is several code points held together by a zero width joiner, so a limit of 1 cuts
    // inside the visible character, though not inside an encoded code point.
    EXPECT_EQ(utf8_prefix("🧑‍🎓x", 1), "🧑");
    // A limit beyond the length returns the whole text.
    EXPECT_EQ(utf8_prefix("abc", 10), "abc");
    EXPECT_EQ(utf8_prefix("abc", 0), "");
}

} // namespace
} // namespace velora
