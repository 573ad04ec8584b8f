#include "correction/error_categories.h"

#include "dictation/espeak_engine.h"
#include "text/utf8.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace velora {

namespace {

// Beyond these sizes a replaced stretch is paired in order and not searched for glued words: only
// texts far from any dictation (unrelated texts of thousands of tokens) get there.
constexpr std::int64_t PAIRING_MAX_CELLS = 250000;
constexpr int GROUP_MAX_TOKENS = 7;
// Character comparisons of two very long tokens are estimated, not computed.
constexpr std::int64_t CHARACTER_COST_MAX_CELLS = 10000;
// Pairing a token of a glued or split group with a token outside it.
constexpr int CROSS_GROUP_COST = 1000;

enum class TokenKind { word, punctuation, hyphen, apostrophe, other };

bool is_hyphen(char32_t c) {
    return c == U'-' || c == U'\u2010' || c == U'\u2011';
}

bool is_apostrophe(char32_t c) {
    return c == U'\u2019' || c == U'\'';
}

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

std::string lower_case(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u.toLower(icu::Locale::getFrench());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Lower case without accents, diaeresis or cedilla: "Garçon" -> "garcon".
std::string without_marks(const std::string& lowered) {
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
        k += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// The transcription as a French ear compares it: stress, length, syllable, liaison and pause marks
// left out, and the vowels that speakers merge in these positions made one (e/ɛ, o/ɔ, a/ɑ, ø/œ, and
// the nasals ɛ̃/œ̃), so that "et"/"est", "mes"/"mais" and "sûr"/"sur" sound alike.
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

// Short words whose accent tells one word from another: an accent there is a homophone error.
bool told_apart_by_accent(const std::string& lower) {
    static const std::unordered_set<std::string> words = {"à",  "a",  "où", "ou", "là",  "la",
                                                          "dû", "du", "çà", "ça", "sûr", "sur"};
    return words.count(lower) != 0;
}

// Pronouns that are one word in the singular and the plural: "Il" for "Ils" is an agreement,
// though it sounds the same.
bool differ_by_number(const std::string& a, const std::string& b) {
    static const std::unordered_map<std::string_view, std::string_view> plural = {
        {"il", "ils"}, {"elle", "elles"}, {"leur", "leurs"}, {"celle", "celles"}, {"celui", "ceux"}};
    const auto one_way = [&](const std::string& x, const std::string& y) {
        const auto it = plural.find(x);
        return it != plural.end() && it->second == y;
    };
    return one_way(a, b) || one_way(b, a);
}

// What is known of one distinct token text.
struct TokenText {
    std::u32string code_points;
    std::u32string base_letters; // per code point: its lower-case letter without marks
    std::string lower;
    std::string folded; // lower case, no marks
    bool word = false;
    char32_t single = 0; // the code point of a one-code-point token, else 0
};

class Categoriser {
public:
    Categoriser(const ComparisonResult& result, std::string_view reference, std::string_view student,
                const LanguageData& data)
        : result_(result), data_(data), reference_(reference), student_(student) {
        // The comparison's own spans when these are the texts it compared; else cut again.
        const bool compared = spans_cut(result.ref_spans, result.ref_words, reference) &&
                              spans_cut(result.stu_spans, result.stu_words, student);
        ref_spans_ = compared ? result.ref_spans : token_spans(reference);
        stu_spans_ = compared ? result.stu_spans : token_spans(student);
        // The spans cut the same tokens as the comparison unless the caller passed other texts.
        if (ref_spans_.size() != result.ref_words.size() || stu_spans_.size() != result.stu_words.size()) {
            ref_spans_ = touching_spans(result.ref_words);
            stu_spans_ = touching_spans(result.stu_words);
            real_spans_ = false;
        }
        for (const std::string& w : result.ref_words) {
            ref_text_.push_back(&text_of(w));
        }
        for (const std::string& w : result.stu_words) {
            stu_text_.push_back(&text_of(w));
        }
        ref_kind_ = kinds(ref_text_, ref_spans_);
        stu_kind_ = kinds(stu_text_, stu_spans_);
        for (const TokenKind kind : ref_kind_) {
            analysis_.ref_in_word.push_back(belongs_to_words(kind));
        }
        for (const TokenKind kind : stu_kind_) {
            analysis_.stu_in_word.push_back(belongs_to_words(kind));
        }
        analysis_.ref_error.assign(result.ref_words.size(), -1);
        analysis_.stu_error.assign(result.stu_words.size(), -1);
        analysis_.ref_group.assign(result.ref_words.size(), -1);
        analysis_.stu_group.assign(result.stu_words.size(), -1);
        ref_paired_.assign(result.ref_words.size(), true);
        stu_paired_.assign(result.stu_words.size(), true);
    }

    ErrorAnalysis run() {
        // First the structure of every replaced stretch, so that a hyphen's neighbours are known to
        // be there or not; then the categories, homophones last, with every word sounded at once.
        std::vector<std::pair<int, int>> pairs; // (ref index or -1, stu index or -1), text order
        for (const DiffOp& op : result_.diff_ops) {
            if (op.tag == DiffTag::equal) {
                continue;
            }
            find_groups(op);
            pair_tokens(op, pairs);
        }
        for (const auto& [r, s] : pairs) {
            CategorisedError e;
            e.ref_index = r;
            e.stu_index = s;
            if (r >= 0) {
                e.ref = ref_word(r);
                analysis_.ref_error[static_cast<std::size_t>(r)] = static_cast<int>(analysis_.errors.size());
            }
            if (s >= 0) {
                e.typed = stu_word(s);
                analysis_.stu_error[static_cast<std::size_t>(s)] = static_cast<int>(analysis_.errors.size());
            }
            e.category = category_of(r, s);
            analysis_.errors.push_back(std::move(e));
        }
        merge_units();
        settle_homophones();
        return std::move(analysis_);
    }

private:
    const std::string& ref_word(int k) const { return result_.ref_words[static_cast<std::size_t>(k)]; }
    const std::string& stu_word(int k) const { return result_.stu_words[static_cast<std::size_t>(k)]; }

    // Positions as if the tokens had been written without spaces: a hyphen or an apostrophe
    // between two words then belongs to them, as it mostly does.
    static std::vector<TokenSpan> touching_spans(const std::vector<std::string>& words) {
        std::vector<TokenSpan> spans;
        std::size_t pos = 0;
        for (const std::string& w : words) {
            spans.push_back({pos, pos + w.size()});
            pos += w.size();
        }
        return spans;
    }

    const TokenText& text_of(const std::string& token) {
        auto [it, fresh] = texts_.try_emplace(token);
        if (fresh) {
            TokenText& t = it->second;
            t.code_points = utf8_to_code_points(token);
            t.word = !t.code_points.empty() && is_word_character(t.code_points.front());
            t.single = t.code_points.size() == 1 ? t.code_points.front() : 0;
            t.lower = lower_case(token);
            t.folded = without_marks(t.lower);
            for (const char32_t c : t.code_points) {
                t.base_letters.push_back(base_letter(c));
            }
        }
        return it->second;
    }

    char32_t base_letter(char32_t c) {
        auto [it, fresh] = base_letters_.try_emplace(c, c);
        if (fresh) {
            std::string one;
            append_utf8(one, c);
            const std::u32string folded = utf8_to_code_points(without_marks(lower_case(one)));
            it->second = folded.empty() ? c : folded.front();
        }
        return it->second;
    }

    // Hyphens and apostrophes written between two letters, with no space, belong to the words
    // ("peut-être", "aujourd’hui"); elsewhere they are punctuation.
    static std::vector<TokenKind> kinds(const std::vector<const TokenText*>& words,
                                        const std::vector<TokenSpan>& spans) {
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

    static bool belongs_to_words(TokenKind kind) {
        return kind == TokenKind::word || kind == TokenKind::hyphen || kind == TokenKind::apostrophe;
    }

    // Glued or split words inside one replaced stretch: a run of reference tokens and a run of the
    // pupil's with the same letters once case, accents, hyphens and apostrophes are set aside,
    // cut into other words ("l ’ école" and "lécole", "alors" and "a lors"). Each group is the
    // shortest from where the two texts part; groups are taken left to right.
    void find_groups(const DiffOp& op) {
        if (static_cast<std::int64_t>(op.i2 - op.i1) * (op.j2 - op.j1) > PAIRING_MAX_CELLS) {
            return;
        }
        int stu_from = op.j1;
        for (int i = op.i1; i < op.i2; ++i) {
            for (int j = stu_from; j < op.j2; ++j) {
                if (const std::optional<std::pair<int, int>> ends = group_from(op, i, j)) {
                    mark_group(i, ends->first, j, ends->second);
                    i = ends->first;
                    stu_from = ends->second + 1;
                    break;
                }
            }
        }
    }

    // The last reference and pupil tokens of the group starting at tokens i and j, if any.
    std::optional<std::pair<int, int>> group_from(const DiffOp& op, int i, int j) const {
        if (ref_kind_[static_cast<std::size_t>(i)] != TokenKind::word ||
            stu_kind_[static_cast<std::size_t>(j)] != TokenKind::word) {
            return std::nullopt;
        }
        std::string ref_letters = ref_text_[static_cast<std::size_t>(i)]->folded;
        std::string stu_letters = stu_text_[static_cast<std::size_t>(j)]->folded;
        if (ref_letters == stu_letters) {
            return std::nullopt; // the same word: a case or accent matter, not a cut
        }
        // The next word of a run: over a hyphen or apostrophe inside a word, never over punctuation.
        const auto next_word = [](const std::vector<TokenKind>& kind, int k, int end) {
            ++k;
            if (k < end && kind[static_cast<std::size_t>(k)] != TokenKind::word &&
                kind[static_cast<std::size_t>(k)] != TokenKind::punctuation &&
                kind[static_cast<std::size_t>(k)] != TokenKind::other) {
                ++k;
            }
            return k < end && kind[static_cast<std::size_t>(k)] == TokenKind::word ? k : -1;
        };
        int a = i;
        int b = j;
        while (a - i < GROUP_MAX_TOKENS && b - j < GROUP_MAX_TOKENS) {
            const std::size_t common = std::min(ref_letters.size(), stu_letters.size());
            if (ref_letters.compare(0, common, stu_letters, 0, common) != 0) {
                return std::nullopt;
            }
            if (ref_letters.size() == stu_letters.size()) {
                return std::make_pair(a, b);
            }
            if (ref_letters.size() < stu_letters.size()) {
                a = next_word(ref_kind_, a, op.i2);
                if (a < 0) {
                    return std::nullopt;
                }
                ref_letters += ref_text_[static_cast<std::size_t>(a)]->folded;
            } else {
                b = next_word(stu_kind_, b, op.j2);
                if (b < 0) {
                    return std::nullopt;
                }
                stu_letters += stu_text_[static_cast<std::size_t>(b)]->folded;
            }
        }
        return std::nullopt;
    }

    void mark_group(int i, int last_i, int j, int last_j) {
        const int id = group_count_++;
        bool ref_hyphen = false;
        bool stu_hyphen = false;
        for (int k = i; k <= last_i; ++k) {
            analysis_.ref_group[static_cast<std::size_t>(k)] = id;
            ref_hyphen = ref_hyphen || ref_kind_[static_cast<std::size_t>(k)] == TokenKind::hyphen;
        }
        for (int k = j; k <= last_j; ++k) {
            analysis_.stu_group[static_cast<std::size_t>(k)] = id;
            stu_hyphen = stu_hyphen || stu_kind_[static_cast<std::size_t>(k)] == TokenKind::hyphen;
        }
        group_category_.push_back(ref_hyphen != stu_hyphen ? ErrorCategory::trait_union : ErrorCategory::segmentation);
    }

    // Weighted character edit cost: 0 for the same character, 1 for the same letter in another
    // case or with other marks, 2 for another character or one added or left out.
    int character_cost(const TokenText& x, const TokenText& y) {
        const std::size_t lx = x.code_points.size();
        const std::size_t ly = y.code_points.size();
        if (static_cast<std::int64_t>(lx) * static_cast<std::int64_t>(ly) > CHARACTER_COST_MAX_CELLS) {
            return 2 * static_cast<int>(std::max(lx, ly));
        }
        row_.resize(ly + 1);
        std::iota(row_.begin(), row_.end(), 0);
        for (int& v : row_) {
            v *= 2;
        }
        for (std::size_t i = 1; i <= lx; ++i) {
            int diagonal = row_[0];
            row_[0] = static_cast<int>(2 * i);
            for (std::size_t j = 1; j <= ly; ++j) {
                const int up = row_[j];
                const int change = x.code_points[i - 1] == y.code_points[j - 1]     ? 0
                                   : x.base_letters[i - 1] == y.base_letters[j - 1] ? 1
                                                                                    : 2;
                row_[j] = std::min({up + 2, row_[j - 1] + 2, diagonal + change});
                diagonal = up;
            }
        }
        return row_[ly];
    }

    int pair_cost(int r, int s) {
        const int rg = analysis_.ref_group[static_cast<std::size_t>(r)];
        const int sg = analysis_.stu_group[static_cast<std::size_t>(s)];
        const int cross = rg != sg ? CROSS_GROUP_COST : 0;
        return cross + character_cost(*ref_text_[static_cast<std::size_t>(r)], *stu_text_[static_cast<std::size_t>(s)]);
    }

    // Pairs the tokens of one stretch: as many pairs as the shorter side has tokens, in text
    // order, of least total character cost; the longer side's other tokens stand alone. Appends
    // (ref, stu) entries in text order, -1 for no token.
    void pair_tokens(const DiffOp& op, std::vector<std::pair<int, int>>& out) {
        const int m = op.i2 - op.i1;
        const int n = op.j2 - op.j1;
        const bool ref_longer = m >= n;
        const int longer = std::max(m, n);
        const int shorter = std::min(m, n);
        // chosen[k]: the token of the longer side paired with the k-th of the shorter.
        std::vector<int> chosen(static_cast<std::size_t>(shorter));
        const auto cost = [&](int l, int s) {
            return ref_longer ? pair_cost(op.i1 + l, op.j1 + s) : pair_cost(op.i1 + s, op.j1 + l);
        };
        if (shorter == 0) {
            // nothing to pair
        } else if (static_cast<std::int64_t>(m) * n > PAIRING_MAX_CELLS) {
            for (int k = 0; k < shorter; ++k) {
                chosen[static_cast<std::size_t>(k)] = k;
            }
        } else {
            // best[l][s]: least cost of pairing the first s tokens of the shorter side with s of
            // the first l of the longer. Read back from the end, leaving a token of the longer
            // side alone wins a tie, so pairs come as early as they can.
            constexpr int inf = std::numeric_limits<int>::max() / 4;
            const auto w = static_cast<std::size_t>(shorter + 1);
            std::vector<int> best(static_cast<std::size_t>(longer + 1) * w, inf);
            std::vector<std::uint8_t> paired(best.size(), 0);
            for (int l = 0; l <= longer; ++l) {
                best[static_cast<std::size_t>(l) * w] = 0;
            }
            for (int l = 1; l <= longer; ++l) {
                for (int s = 1; s <= std::min(l, shorter); ++s) {
                    const std::size_t at = static_cast<std::size_t>(l) * w + static_cast<std::size_t>(s);
                    const int alone = best[at - w];
                    const int with = best[at - w - 1] + cost(l - 1, s - 1);
                    if (with < alone) {
                        best[at] = with;
                        paired[at] = 1;
                    } else {
                        best[at] = alone;
                    }
                }
            }
            int l = longer;
            int s = shorter;
            while (s > 0) {
                if (paired[static_cast<std::size_t>(l) * w + static_cast<std::size_t>(s)] != 0) {
                    chosen[static_cast<std::size_t>(s - 1)] = l - 1;
                    --s;
                }
                --l;
            }
        }
        std::size_t next = 0;
        for (int l = 0; l < longer; ++l) {
            const bool has_pair = next < chosen.size() && chosen[next] == l;
            const int partner = has_pair ? static_cast<int>(next++) : -1;
            const int r = ref_longer ? op.i1 + l : (partner >= 0 ? op.i1 + partner : -1);
            const int s = ref_longer ? (partner >= 0 ? op.j1 + partner : -1) : op.j1 + l;
            if (r >= 0 && s < 0) {
                ref_paired_[static_cast<std::size_t>(r)] = false;
            }
            if (s >= 0 && r < 0) {
                stu_paired_[static_cast<std::size_t>(s)] = false;
            }
            out.emplace_back(r, s);
        }
    }

    // A hyphen or apostrophe left out or added counts as one only while both its words are there.
    bool neighbours_there(const std::vector<bool>& there, int k) const {
        return k > 0 && static_cast<std::size_t>(k + 1) < there.size() && there[static_cast<std::size_t>(k - 1)] &&
               there[static_cast<std::size_t>(k + 1)];
    }

    ErrorCategory lone_category(TokenKind kind, int group, bool neighbours, ErrorCategory word_category) const {
        if (kind == TokenKind::punctuation) {
            return ErrorCategory::ponctuation;
        }
        if (group >= 0) {
            return group_category_[static_cast<std::size_t>(group)];
        }
        if (kind == TokenKind::hyphen && neighbours) {
            return ErrorCategory::trait_union;
        }
        if (kind == TokenKind::apostrophe && neighbours) {
            return ErrorCategory::segmentation;
        }
        return word_category;
    }

    ErrorCategory category_of(int r, int s) {
        if (s < 0) {
            return lone_category(ref_kind_[static_cast<std::size_t>(r)],
                                 analysis_.ref_group[static_cast<std::size_t>(r)], neighbours_there(ref_paired_, r),
                                 ErrorCategory::omission);
        }
        if (r < 0) {
            return lone_category(stu_kind_[static_cast<std::size_t>(s)],
                                 analysis_.stu_group[static_cast<std::size_t>(s)], neighbours_there(stu_paired_, s),
                                 ErrorCategory::ajout);
        }
        const TokenKind rk = ref_kind_[static_cast<std::size_t>(r)];
        const TokenKind sk = stu_kind_[static_cast<std::size_t>(s)];
        if (rk == TokenKind::punctuation || sk == TokenKind::punctuation) {
            return ErrorCategory::ponctuation;
        }
        const int group = std::max(analysis_.ref_group[static_cast<std::size_t>(r)],
                                   analysis_.stu_group[static_cast<std::size_t>(s)]);
        if (group >= 0) {
            return group_category_[static_cast<std::size_t>(group)];
        }
        if (rk == TokenKind::hyphen || sk == TokenKind::hyphen) {
            return ErrorCategory::trait_union;
        }
        if (rk == TokenKind::apostrophe || sk == TokenKind::apostrophe) {
            return ErrorCategory::segmentation;
        }
        if (rk != TokenKind::word || sk != TokenKind::word) {
            return ErrorCategory::usage;
        }
        return word_category(r, s);
    }

    struct Lexeme {
        bool known = false;
        std::vector<std::string> lemmas;
    };

    const Lexeme& lexeme(const std::string& word) {
        auto [it, fresh] = lexemes_.try_emplace(word);
        if (fresh && data_.dictionary) {
            it->second.known = data_.dictionary->is_word(word);
            if (it->second.known) {
                it->second.lemmas = data_.dictionary->lemmas(word);
            }
        }
        return it->second;
    }

    // Two words that differ; a homophone check is left pending when the pupil wrote a word.
    ErrorCategory word_category(int ref_index, int stu_index) {
        const TokenText& r = *ref_text_[static_cast<std::size_t>(ref_index)];
        const TokenText& t = *stu_text_[static_cast<std::size_t>(stu_index)];
        const std::string& ref = ref_word(ref_index);
        const std::string& typed = stu_word(stu_index);
        if (r.lower == t.lower) {
            return ErrorCategory::majuscule;
        }
        const bool same_letters = r.folded == t.folded;
        if (same_letters) {
            // Accent first: the letters are right, only a mark differs.
            return told_apart_by_accent(r.lower) || told_apart_by_accent(t.lower) ? ErrorCategory::homophone
                                                                                  : ErrorCategory::accent;
        }
        if (differ_by_number(r.lower, t.lower)) {
            return ErrorCategory::accord;
        }
        if (!data_.dictionary) {
            return ErrorCategory::usage;
        }
        const Lexeme& typed_lexeme = lexeme(typed);
        if (!typed_lexeme.known) {
            return ErrorCategory::usage;
        }
        const Lexeme& ref_lexeme = lexeme(ref);
        for (const std::string& lemma : typed_lexeme.lemmas) {
            if (std::find(ref_lexeme.lemmas.begin(), ref_lexeme.lemmas.end(), lemma) != ref_lexeme.lemmas.end()) {
                return ErrorCategory::accord;
            }
        }
        // Another French word: a homophone if it sounds the same, otherwise a misspelling.
        pending_homophones_.push_back(analysis_.errors.size());
        return ErrorCategory::usage;
    }

    void settle_homophones() {
        if (pending_homophones_.empty() || !data_.pronounce) {
            return;
        }
        std::vector<std::string> words;
        std::unordered_map<std::string, std::size_t> index;
        const auto want = [&](const std::string& w) {
            const std::string& lower = text_of(w).lower;
            if (index.try_emplace(lower, words.size()).second) {
                words.push_back(lower);
            }
        };
        for (const std::size_t e : pending_homophones_) {
            want(analysis_.errors[e].ref);
            want(analysis_.errors[e].typed);
        }
        std::vector<std::string> sounds = data_.pronounce(words);
        sounds.resize(words.size());
        for (std::string& s : sounds) {
            s = sound_of(s);
        }
        for (const std::size_t e : pending_homophones_) {
            CategorisedError& error = analysis_.errors[e];
            const std::string& a = sounds[index.at(text_of(error.ref).lower)];
            const std::string& b = sounds[index.at(text_of(error.typed).lower)];
            if (!a.empty() && a == b) {
                error.category = ErrorCategory::homophone;
            }
        }
    }

    // The text of tokens [first, last] as written, spaces between them included.
    std::string written(std::string_view text, const std::vector<TokenSpan>& spans,
                        const std::vector<std::string>& words, int first, int last) const {
        if (first < 0) {
            return {};
        }
        if (real_spans_) {
            const std::size_t begin = spans[static_cast<std::size_t>(first)].begin;
            return std::string(text.substr(begin, spans[static_cast<std::size_t>(last)].end - begin));
        }
        std::string out;
        for (int k = first; k <= last; ++k) {
            out += words[static_cast<std::size_t>(k)];
        }
        return out;
    }

    // Elided units: runs of words joined by apostrophes written between them ("c’est",
    // "aujourd’hui"). unit[k] is the first token of k's unit, or -1 outside one.
    static std::vector<int> elided_units(const std::vector<TokenKind>& kind) {
        std::vector<int> unit(kind.size(), -1);
        for (std::size_t k = 1; k + 1 < kind.size(); ++k) {
            if (kind[k] == TokenKind::apostrophe) {
                const int first = unit[k - 1] >= 0 ? unit[k - 1] : static_cast<int>(k - 1);
                unit[k - 1] = unit[k] = unit[k + 1] = first;
            }
        }
        return unit;
    }

    // Whether a unit is read whole: one of its tokens before its last word (the elided word or
    // an apostrophe) is wrong otherwise than by its case or a mark, or the unit is glued or split.
    bool unit_read_whole(const std::vector<int>& unit, const std::vector<int>& error_of, const std::vector<int>& group,
                         std::size_t first) const {
        std::size_t last = first;
        while (last + 1 < unit.size() && unit[last + 1] == static_cast<int>(first)) {
            ++last;
        }
        for (std::size_t k = first; k <= last; ++k) {
            if (group[k] >= 0) {
                return true;
            }
            const int e = error_of[k];
            if (k < last && e >= 0) {
                const ErrorCategory c = analysis_.errors[static_cast<std::size_t>(e)].category;
                if (c != ErrorCategory::majuscule && c != ErrorCategory::accent) {
                    return true;
                }
            }
        }
        return false;
    }

    // One error per written unit: a glued or split group, or an elided unit read whole, becomes
    // one error over all its tokens, written as the reference and the pupil wrote them. An elided
    // unit is then compared as a whole ("S’est" for "C’est", "la" for "l’a").
    void merge_units() {
        std::vector<CategorisedError>& errors = analysis_.errors;
        if (errors.empty()) {
            return;
        }
        const std::vector<int> ref_unit = elided_units(ref_kind_);
        const std::vector<int> stu_unit = elided_units(stu_kind_);
        // Reference token <-> pupil token typed the same, through the equal operations.
        std::vector<int> ref_partner(result_.ref_words.size(), -1);
        std::vector<int> stu_partner(result_.stu_words.size(), -1);
        for (const DiffOp& op : result_.diff_ops) {
            for (int k = 0; op.tag == DiffTag::equal && k < op.i2 - op.i1; ++k) {
                ref_partner[static_cast<std::size_t>(op.i1 + k)] = op.j1 + k;
                stu_partner[static_cast<std::size_t>(op.j1 + k)] = op.i1 + k;
            }
        }
        const auto partner_of_ref = [&ref_partner](int i) {
            return ref_partner[static_cast<std::size_t>(i)];
        };
        const auto partner_of_stu = [&stu_partner](int j) {
            return stu_partner[static_cast<std::size_t>(j)];
        };
        struct Merge {
            int ref_first = -1;
            int ref_last = -1;
            int stu_first = -1;
            int stu_last = -1;
            bool elided = false;
            int group = -1;
            std::vector<std::size_t> members;
        };
        const auto widen = [](int& first, int& last, int k) {
            if (k < 0) {
                return;
            }
            first = first < 0 ? k : std::min(first, k);
            last = std::max(last, k);
        };
        // Errors that belong together, by union-find over the error indices.
        std::vector<std::size_t> root(errors.size());
        std::iota(root.begin(), root.end(), std::size_t{0});
        const auto find = [&root](std::size_t x) {
            while (root[x] != x) {
                x = root[x] = root[root[x]];
            }
            return x;
        };
        // Errors join only inside one replaced stretch, so that the view shows each once.
        std::vector<int> ref_op(result_.ref_words.size(), -1);
        std::vector<int> stu_op(result_.stu_words.size(), -1);
        for (std::size_t o = 0; o < result_.diff_ops.size(); ++o) {
            const DiffOp& op = result_.diff_ops[o];
            std::fill(ref_op.begin() + op.i1, ref_op.begin() + op.i2, static_cast<int>(o));
            std::fill(stu_op.begin() + op.j1, stu_op.begin() + op.j2, static_cast<int>(o));
        }
        const auto op_of = [&](std::size_t e) {
            const CategorisedError& error = errors[e];
            return error.ref_index >= 0 ? ref_op[static_cast<std::size_t>(error.ref_index)]
                                        : stu_op[static_cast<std::size_t>(error.stu_index)];
        };
        const auto join = [&](int x, int y) {
            if (x >= 0 && y >= 0 && op_of(static_cast<std::size_t>(x)) == op_of(static_cast<std::size_t>(y))) {
                root[find(static_cast<std::size_t>(x))] = find(static_cast<std::size_t>(y));
            }
        };
        std::vector<int> group_error(static_cast<std::size_t>(group_count_), -1);
        const auto join_group = [&](int group, int e) {
            if (group >= 0 && e >= 0) {
                int& first = group_error[static_cast<std::size_t>(group)];
                first = first < 0 ? e : first;
                join(first, e);
            }
        };
        for (std::size_t k = 0; k < result_.ref_words.size(); ++k) {
            join_group(analysis_.ref_group[k], analysis_.ref_error[k]);
        }
        for (std::size_t k = 0; k < result_.stu_words.size(); ++k) {
            join_group(analysis_.stu_group[k], analysis_.stu_error[k]);
        }
        // Elided units read whole: their errors join, and so do the errors of the tokens the
        // other text has in their place.
        std::vector<bool> ref_whole(ref_unit.size(), false);
        std::vector<bool> stu_whole(stu_unit.size(), false);
        const auto mark_units = [&](const std::vector<int>& unit, const std::vector<int>& error_of,
                                    const std::vector<int>& group, std::vector<bool>& whole) {
            for (std::size_t k = 0; k < unit.size(); ++k) {
                if (unit[k] != static_cast<int>(k) || !unit_read_whole(unit, error_of, group, k)) {
                    continue;
                }
                int op = -1;
                bool one_stretch = true;
                for (std::size_t x = k; x < unit.size() && unit[x] == static_cast<int>(k); ++x) {
                    if (error_of[x] >= 0) {
                        const int o = op_of(static_cast<std::size_t>(error_of[x]));
                        one_stretch = one_stretch && (op < 0 || o == op);
                        op = o;
                    }
                }
                if (!one_stretch) {
                    continue;
                }
                int first_error = -1;
                for (std::size_t x = k; x < unit.size() && unit[x] == static_cast<int>(k); ++x) {
                    whole[x] = true;
                    if (error_of[x] >= 0) {
                        first_error = first_error < 0 ? error_of[x] : first_error;
                        join(first_error, error_of[x]);
                    }
                }
            }
        };
        mark_units(ref_unit, analysis_.ref_error, analysis_.ref_group, ref_whole);
        mark_units(stu_unit, analysis_.stu_error, analysis_.stu_group, stu_whole);
        std::vector<Merge> merges(errors.size());
        for (std::size_t e = 0; e < errors.size(); ++e) {
            Merge& m = merges[find(e)];
            m.members.push_back(e);
            const int r = errors[e].ref_index;
            const int s = errors[e].stu_index;
            widen(m.ref_first, m.ref_last, r);
            widen(m.stu_first, m.stu_last, s);
            if (r >= 0) {
                m.group = std::max(m.group, analysis_.ref_group[static_cast<std::size_t>(r)]);
                m.elided = m.elided || ref_whole[static_cast<std::size_t>(r)];
            }
            if (s >= 0) {
                m.group = std::max(m.group, analysis_.stu_group[static_cast<std::size_t>(s)]);
                m.elided = m.elided || stu_whole[static_cast<std::size_t>(s)];
            }
        }
        // A unit read whole reaches over its tokens typed right ("’est" of "S’est" for "C’est").
        for (Merge& m : merges) {
            if (!m.elided || m.members.size() == 0) {
                continue;
            }
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = m.ref_first; i >= 0 && i <= m.ref_last; ++i) {
                    const int u = ref_unit[static_cast<std::size_t>(i)];
                    for (int x = u;
                         u >= 0 && x < static_cast<int>(ref_unit.size()) && ref_unit[static_cast<std::size_t>(x)] == u;
                         ++x) {
                        widen(m.ref_first, m.ref_last, x);
                        if (analysis_.ref_error[static_cast<std::size_t>(x)] < 0) {
                            widen(m.stu_first, m.stu_last, partner_of_ref(x));
                        }
                    }
                }
                for (int j = m.stu_first; j >= 0 && j <= m.stu_last; ++j) {
                    const int u = stu_unit[static_cast<std::size_t>(j)];
                    for (int x = u;
                         u >= 0 && x < static_cast<int>(stu_unit.size()) && stu_unit[static_cast<std::size_t>(x)] == u;
                         ++x) {
                        widen(m.stu_first, m.stu_last, x);
                        if (analysis_.stu_error[static_cast<std::size_t>(x)] < 0) {
                            widen(m.ref_first, m.ref_last, partner_of_stu(x));
                        }
                    }
                }
            }
        }
        // Errors now inside a merged unit's reach belong to it. The errors of one stretch are
        // consecutive, so only those around the unit's first error are looked at.
        for (std::size_t e = 0; e < errors.size(); ++e) {
            const std::size_t r = find(e);
            if (r != e || (merges[r].members.size() < 2 && !merges[r].elided)) {
                continue;
            }
            const int op = op_of(e);
            std::size_t lo = merges[r].members.front();
            while (lo > 0 && op_of(lo - 1) == op) {
                --lo;
            }
            for (std::size_t o = lo; o < errors.size() && op_of(o) == op; ++o) {
                const std::size_t ro = find(o);
                if (ro == r) {
                    continue;
                }
                const int ri = errors[o].ref_index;
                const int si = errors[o].stu_index;
                const bool inside = (ri >= 0 && ri >= merges[r].ref_first && ri <= merges[r].ref_last) ||
                                    (si >= 0 && si >= merges[r].stu_first && si <= merges[r].stu_last);
                if (inside && merges[ro].members.size() == 1 && !merges[ro].elided) {
                    root[ro] = r;
                    merges[r].members.push_back(o);
                    merges[ro].members.clear();
                }
            }
        }
        std::vector<CategorisedError> merged;
        std::vector<int> new_index(errors.size(), -1);
        std::vector<std::size_t> pending;
        const std::unordered_set<std::size_t> was_pending(pending_homophones_.begin(), pending_homophones_.end());
        for (std::size_t e = 0; e < errors.size(); ++e) {
            const std::size_t r = find(e);
            if (new_index[r] >= 0) {
                new_index[e] = new_index[r];
                continue;
            }
            new_index[r] = new_index[e] = static_cast<int>(merged.size());
            Merge& m = merges[r];
            if (m.members.size() < 2 && !m.elided) {
                if (was_pending.count(e) != 0) {
                    pending.push_back(merged.size());
                }
                merged.push_back(std::move(errors[e]));
                continue;
            }
            CategorisedError one;
            one.ref_index = m.ref_first;
            one.stu_index = m.stu_first;
            one.ref = written(reference_, ref_spans_, result_.ref_words, m.ref_first, m.ref_last);
            one.typed = written(student_, stu_spans_, result_.stu_words, m.stu_first, m.stu_last);
            const ErrorCategory group_category =
                m.group >= 0 ? group_category_[static_cast<std::size_t>(m.group)] : ErrorCategory::segmentation;
            if (group_category == ErrorCategory::trait_union || !m.elided) {
                one.category = group_category;
            } else {
                bool sounded = false;
                one.category = whole_unit_category(one.ref, one.typed, sounded);
                if (sounded) {
                    pending.push_back(merged.size());
                }
            }
            merged.push_back(std::move(one));
        }
        for (std::size_t k = 0; k < result_.ref_words.size(); ++k) {
            int& e = analysis_.ref_error[k];
            e = e >= 0 ? new_index[static_cast<std::size_t>(e)] : -1;
        }
        for (std::size_t k = 0; k < result_.stu_words.size(); ++k) {
            int& e = analysis_.stu_error[k];
            e = e >= 0 ? new_index[static_cast<std::size_t>(e)] : -1;
        }
        errors = std::move(merged);
        pending_homophones_ = std::move(pending);
    }

    // An elided unit and what the pupil wrote for it, compared whole. `sounded` is set when a
    // homophone check is left pending: the pupil wrote another word or elided unit.
    ErrorCategory whole_unit_category(const std::string& ref, const std::string& typed, bool& sounded) {
        const TokenText& r = text_of(ref);
        const TokenText& t = text_of(typed);
        if (r.lower == t.lower) {
            return ErrorCategory::majuscule;
        }
        const bool same_letters = letters_only(r.folded) == letters_only(t.folded);
        // Only a unit that ends in a grammatical word ("c’est", "l’a", "qu’en") has homophones a
        // teacher names so; "lange" for "l’ange" is an apostrophe forgotten.
        const bool grammatical = ends_in_grammatical_word(r.lower) || ends_in_grammatical_word(t.lower);
        const bool typed_word = grammatical && !typed.empty() && typed.find(' ') == std::string::npos &&
                                data_.dictionary && lexeme(typed).known;
        sounded = typed_word && data_.pronounce != nullptr;
        return same_letters ? ErrorCategory::segmentation : ErrorCategory::usage;
    }

    // Whether an elided unit's last word is one of the short grammatical words that follow an
    // elision: the forms of avoir and être, en, y, où, on and the subject pronouns.
    static bool ends_in_grammatical_word(const std::string& lower) {
        static const std::unordered_set<std::string_view> words = {
            "a",  "ai", "as", "ont", "avait", "est",   "es", "était", "en",  "y",
            "où", "on", "il", "ils", "elle",  "elles", "un", "une",   "eût", "aurait"};
        const std::size_t apostrophe = lower.rfind("\u2019");
        if (apostrophe == std::string::npos) {
            return false;
        }
        return words.count(std::string_view(lower).substr(apostrophe + std::string_view("\u2019").size())) != 0;
    }

    // Letters and digits only: what is left of a written group once spaces, apostrophes and
    // hyphens are set aside.
    static std::string letters_only(const std::string& folded) {
        std::string out;
        for (const char32_t c : utf8_to_code_points(folded)) {
            if (is_word_character(c)) {
                append_utf8(out, c);
            }
        }
        return out;
    }

    const ComparisonResult& result_;
    const LanguageData& data_;
    std::string_view reference_;
    std::string_view student_;
    bool real_spans_ = true;
    std::vector<TokenSpan> ref_spans_;
    std::vector<TokenSpan> stu_spans_;
    std::vector<const TokenText*> ref_text_; // per token; nodes of texts_ never move
    std::vector<const TokenText*> stu_text_;
    std::vector<TokenKind> ref_kind_;
    std::vector<TokenKind> stu_kind_;
    std::vector<bool> ref_paired_; // false for a reference token left out
    std::vector<bool> stu_paired_; // false for a pupil's token added
    std::vector<ErrorCategory> group_category_;
    int group_count_ = 0;
    std::vector<std::size_t> pending_homophones_;
    std::unordered_map<std::string, TokenText> texts_;
    std::unordered_map<char32_t, char32_t> base_letters_;
    std::unordered_map<std::string, Lexeme> lexemes_;
    std::vector<int> row_;
    ErrorAnalysis analysis_;
};

} // namespace

std::string_view category_id(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return "ponctuation";
    case ErrorCategory::trait_union:
        return "trait-union";
    case ErrorCategory::segmentation:
        return "segmentation";
    case ErrorCategory::majuscule:
        return "majuscule";
    case ErrorCategory::accord:
        return "accord";
    case ErrorCategory::homophone:
        return "homophone";
    case ErrorCategory::accent:
        return "accent";
    case ErrorCategory::omission:
        return "omission";
    case ErrorCategory::ajout:
        return "ajout";
    case ErrorCategory::usage:
        break;
    }
    return "usage";
}

std::string_view category_label(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return "Ponctuation";
    case ErrorCategory::trait_union:
        return "Traits d’union";
    case ErrorCategory::segmentation:
        return "Mots collés ou coupés";
    case ErrorCategory::majuscule:
        return "Majuscules";
    case ErrorCategory::accord:
        return "Accords";
    case ErrorCategory::homophone:
        return "Homophones";
    case ErrorCategory::accent:
        return "Accents";
    case ErrorCategory::omission:
        return "Mots oubliés";
    case ErrorCategory::ajout:
        return "Mots en trop";
    case ErrorCategory::usage:
        break;
    }
    return "Orthographe";
}

LanguageData french_language_data(const std::filesystem::path& dic_path, const std::string& lang_code) {
    LanguageData data;
    data.dictionary = FrenchDictionary::shared(dic_path);
    data.pronounce = [lang_code](const std::vector<std::string>& words) {
        return EspeakSpeechService::phonemes(words, lang_code);
    };
    return data;
}

ErrorAnalysis analyse_errors(const ComparisonResult& result, std::string_view reference, std::string_view student,
                             const LanguageData& data) {
    return Categoriser(result, reference, student, data).run();
}

} // namespace velora
