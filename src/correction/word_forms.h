#pragma once

// Internal to the correction subsystem: how the error categories read one token, its letters
// without case or marks, its sound, and where it stands in its text.

#include "correction/comparison.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velora {

enum class TokenKind { word, punctuation, hyphen, apostrophe, other };

bool is_hyphen(char32_t c);
bool is_apostrophe(char32_t c);
bool is_punctuation(char32_t c);

// French lower case: "École" -> "école".
std::string lower_case(const std::string& text);

// Lower case without accents, diaeresis or cedilla: "Garçon" -> "garcon".
std::string without_marks(const std::string& lowered);

// Letters and digits only: what is left of a written group once spaces, apostrophes and hyphens
// are set aside.
std::string letters_only(const std::string& folded);

// The transcription as a French ear compares it: stress, length, syllable, liaison and pause marks
// left out, and the vowels that speakers merge in these positions made one (e/ɛ, o/ɔ, a/ɑ, ø/œ, and
// the nasals ɛ̃/œ̃), so that "et"/"est", "mes"/"mais" and "sûr"/"sur" sound alike.
std::string sound_of(const std::string& ipa);

// Short words whose accent tells one word from another: an accent there is a homophone error.
bool told_apart_by_accent(const std::string& lower);

// Pronouns that are one word in the singular and the plural: "Il" for "Ils" is an agreement,
// though it sounds the same.
bool differ_by_number(const std::string& a, const std::string& b);

// Whether `typed` (lower case) is a wrong inflection of the word `word` of lemmas `lemmas`:
// the stem of one of them followed by another French inflection ending, as "chevals" by "cheval"
// for "chevaux" and "chanton" by "chanter" or "chantons". An ending added to the word itself when
// it is its own lemma ("coucoux" for "coucou") is a misspelling. The stem keeps three letters.
bool inflected_alike(const std::string& typed, const std::string& word, const std::vector<std::string>& lemmas);

// What is known of one distinct token text.
struct TokenText {
    std::u32string code_points;
    std::u32string base_letters; // per code point: its lower-case letter without marks
    std::string lower;
    std::string folded; // lower case, no marks
    bool word = false;
    char32_t single = 0; // the code point of a one-code-point token, else 0
};

// What is known of each distinct token text, worked out once. References stay valid while the
// cache lives.
class TokenTexts {
public:
    TokenTexts() = default;
    // Texts found in `shared` (which must outlive this cache and no longer change) are read from
    // there: a dictation's tokens are worked out once for all its copies.
    explicit TokenTexts(const TokenTexts* shared) : shared_(shared) {}

    const TokenText& text_of(const std::string& token);

private:
    char32_t base_letter(char32_t c);

    const TokenTexts* shared_ = nullptr;
    std::unordered_map<std::string, TokenText> texts_;
    std::unordered_map<char32_t, char32_t> base_letters_;
};

// Hyphens and apostrophes written between two letters, with no space, belong to the words
// ("peut-être", "aujourd’hui"); elsewhere they are punctuation.
std::vector<TokenKind> token_kinds(const std::vector<const TokenText*>& words, const std::vector<TokenSpan>& spans);

// A word, or a hyphen or apostrophe inside one.
bool belongs_to_words(TokenKind kind);

// Positions as if the tokens had been written without spaces: a hyphen or an apostrophe between
// two words then belongs to them, as it mostly does.
std::vector<TokenSpan> touching_spans(const std::vector<std::string>& words);

// One of the two texts compared, as the categories read it.
struct TextSide {
    std::string_view text;
    const std::vector<std::string>* words = nullptr;
    std::vector<TokenSpan> spans;
    bool real_spans = true;              // spans into text; else touching_spans
    std::vector<const TokenText*> texts; // per token
    std::vector<TokenKind> kinds;

    std::size_t size() const { return words->size(); }
    const std::string& word(int k) const { return (*words)[static_cast<std::size_t>(k)]; }
    const TokenText& token(int k) const { return *texts[static_cast<std::size_t>(k)]; }
    TokenKind kind(int k) const { return kinds[static_cast<std::size_t>(k)]; }

    // The text of tokens [first, last] as written, spaces between them included; "" for first -1.
    std::string written(int first, int last) const;
};

} // namespace velora
