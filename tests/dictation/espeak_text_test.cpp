#include "dictation/espeak_engine.h"
#include "dictation/espeak_text.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace velora {
namespace {

struct FilterCase {
    const char* what;
    std::string text;
    std::string expected;
};

TEST(TextForEspeakTest, KeepsWhatTheFrenchReadingSaysAndNothingElse) {
    const FilterCase cases[] = {
        {"French text as it is", "L’élève a dit : « Ça va ! » (25 % de 3 €, 2e §)…",
         "L’élève a dit : « Ça va ! » (25 % de 3 €, 2e §)…"},
        {"ASCII punctuation and signs", "a-b 'c' \"d\" ; e? f! g/h+i=j*k&l@m#n_o",
         "a-b 'c' \"d\" ; e? f! g/h+i=j*k&l@m#n_o"},
        {"dashes and quotes", "— Oui – non ‐ “si” ‘là’", "— Oui – non ‐ “si” ‘là’"},
        {"decomposed accents composed", "e\u0301te\u0301 c\u0327a", "été ça"},
        {"an accent without composed form stays on its letter", "e\u0331", "e\u0331"},
        {"Latin letters of other languages", "Straße œuvre Ærø Nguyễn Łódź", "Straße œuvre Ærø Nguyễn Łódź"},
        {"Latin letters espeak-ng does not know", "ɐbc \uA7BA \uA7C3d \uFF21", "bc d"},
        {"a Hangul jamo alone", "\u1169", ""},
        {"a jamo between words", "chat\u1169chien \u1100\u11A8", "chat chien"},
        {"other scripts part words", "Tokyo東京 Ωmega Москва", "Tokyo mega"},
        {"an accent alone", "\u0301\u0308 a", "a"},
        {"too many accents on one letter", "e\u0301\u0302\u0303\u0304\u0306\u0307\u0308",
         "\u00E9\u0302\u0303\u0304\u0306"},
        {"marks of other scripts vanish", "a\u0951b\u064Bc", "abc"},
        {"the Greek signs that switch voices", "a\u0385b\u0387c", "a b c"},
        {"digits of other scripts become ASCII", "\u0663\u0664 \uFF15", "34 5"},
        {"white space of any kind is one space", " un\tdeux\n\ntrois\u00A0quatre\u2009cinq ",
         "un deux trois quatre cinq"},
        {"invisible characters vanish", "porte\u00ADmanteau a\u200Db", "portemanteau ab"},
        {"control characters and NUL part words",
         std::string("a\0b\x01"
                     "c\x7F"
                     "d",
                     7),
         "a b c d"},
        {"invalid UTF-8",
         "a\xFF"
         "b\xC3(c\xED\xA0\x80"
         "d",
         "a b (c d"},
        {"symbols and emoji", "Bravo \U0001F600 ! ♥ ™ © ↑", "Bravo !"},
        {"private use and unassigned", "x\uE000y\U000F0000z\U0010FFFF", "x y z"},
        {"nothing", "", ""},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(text_for_espeak(c.text), c.expected) << c.what;
        // What comes out is what goes in a second time: valid UTF-8, NFC, nothing left to drop.
        EXPECT_EQ(find_invalid_utf8(text_for_espeak(c.text)), std::string::npos) << c.what;
        EXPECT_EQ(text_for_espeak(c.expected), c.expected) << c.what;
    }
}

// Random code points from every plane, raw bytes, and the characters that made espeak-ng 1.51
// read freed memory, through the filter and into the real phoneme reading and synthesis. Run in
// the AddressSanitizer suite, a read of freed memory inside espeak-ng fails it.
class HostileText {
public:
    std::string next() {
        std::string s;
        const int parts = pick(1, 12);
        for (int k = 0; k < parts; ++k) {
            switch (pick(0, 8)) {
            case 0: // any code point of any plane, surrogates and non-characters included
                append_raw(s, static_cast<char32_t>(pick(0, 0x10FFFF)));
                break;
            case 1: // Hangul jamo, the first characters found to crash
                append_utf8(s, static_cast<char32_t>(pick(0x1100, 0x11FF)));
                break;
            case 2: // combining marks, alone or piled up
                for (int n = pick(1, 6); n > 0; --n) {
                    append_utf8(s, static_cast<char32_t>(pick(0x0300, 0x036F)));
                }
                break;
            case 3: // bytes that need not make UTF-8
                for (int n = pick(1, 4); n > 0; --n) {
                    s.push_back(static_cast<char>(pick(0x80, 0xFF)));
                }
                break;
            case 4: // the Basic Multilingual Plane, where most scripts are
                append_utf8(s, static_cast<char32_t>(pick(0x80, 0xD7FF)));
                break;
            case 5:
                s += "le chat ";
                break;
            case 6:
                append_utf8(s, static_cast<char32_t>(pick(0x20, 0x7E)));
                break;
            case 7: // Latin letters newer than espeak-ng's tables, after a bracket as they crashed
                s += ')';
                append_utf8(s, static_cast<char32_t>(pick(0xA720, 0xA7FF)));
                break;
            default: // marks of other scripts, which espeak-ng also reads by switching voices
                append_utf8(s, static_cast<char32_t>(pick(0x0591, 0x0DFF)));
                break;
            }
        }
        return s;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // UTF-8's encoding even where it makes no valid text (a surrogate).
    static void append_raw(std::string& s, char32_t c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            s += static_cast<char>(0xED);
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            append_utf8(s, c);
        }
    }

    std::mt19937 random_{20240611}; // the same strings every run, so a failure can be replayed
};

TEST(TextForEspeakTest, HostileTextNeitherBreaksTheFilterNorEspeak) {
    HostileText hostile;
    std::vector<std::string> words;
    for (int k = 0; k < 4000; ++k) {
        std::string text = hostile.next();
        const std::string filtered = text_for_espeak(text);
        ASSERT_EQ(find_invalid_utf8(filtered), std::string::npos) << k;
        ASSERT_EQ(text_for_espeak(filtered), filtered) << k;
        words.push_back(std::move(text));
    }
    // The crashing characters one by one, alone and inside a word, and long runs.
    for (char32_t c = 0x1100; c <= 0x11FF; ++c) {
        words.push_back(code_points_to_utf8(std::u32string(1, c)));
        words.push_back("mai" + code_points_to_utf8(std::u32string(1, c)) + "son");
    }
    words.push_back(code_points_to_utf8(std::u32string(5000, U'\u1169')));
    words.push_back(code_points_to_utf8(std::u32string(3000, U'\u0301')));
    words.push_back("e" + code_points_to_utf8(std::u32string(3000, U'\u0301')));
    words.push_back(std::string(20000, 'a'));
    for (const std::string lang : {"fr", "fr-be"}) {
        const std::vector<std::string> sounds = EspeakSpeechService::phonemes(words, lang);
        ASSERT_EQ(sounds.size(), words.size());
        EXPECT_EQ(sounds[words.size() - 1].empty(), false) << "espeak-ng still reads after all that";
    }
    // Synthesis takes the same filter: a reading of the worst of them.
    for (const char* text : {"\u1169", "chat\u1169chien \u1100\u11A8.", "a\u0951b\u0385c", "\xFF\xFE"}) {
        EXPECT_FALSE(EspeakSpeechService::synthesize_pcm(text, "fr", false).samples.empty()) << text;
    }
}

} // namespace
} // namespace velora
