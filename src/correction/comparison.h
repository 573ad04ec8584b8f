#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// What an operation of the alignment does with its two ranges.
enum class DiffTag { equal, replace, delete_, insert };

// The tag as velora-cli compare prints it: "equal", "replace", "delete" or "insert".
std::string_view diff_tag_name(DiffTag tag);

// One operation of the alignment: ref_words[i1, i2) against stu_words[j1, j2).
struct DiffOp {
    DiffTag tag = DiffTag::equal;
    int i1 = 0;
    int i2 = 0;
    int j1 = 0;
    int j2 = 0;
    bool operator==(const DiffOp&) const = default;
};

// Where a token lies in its text: bytes [begin, end).
struct TokenSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct ComparisonResult {
    int score = 0;       // 0 to 100
    int mistakes = 0;    // error count
    int total_words = 0; // reference tokens, punctuation included
    std::vector<std::string> ref_words;
    std::vector<std::string> stu_words;
    std::vector<DiffOp> diff_ops;
    // Where each token lies in the text compared, so what follows the comparison need not cut the
    // texts again (empty when the result was not made by compare_texts).
    std::vector<TokenSpan> ref_spans;
    std::vector<TokenSpan> stu_spans;
};

// Tokenises both texts, aligns them with the fewest errors (fair_alignment), counts the errors and
// scores them. Pure.
ComparisonResult compare_texts(std::string_view reference, std::string_view student);

// The tokens of a valid UTF-8 text, as compare_texts cuts them, by position.
std::vector<TokenSpan> token_spans(std::string_view text);

// Whether `spans` cut exactly `words` out of `text` (a comparison's spans, for the text it compared).
bool spans_cut(const std::vector<TokenSpan>& spans, const std::vector<std::string>& words, std::string_view text);

// The error count of an alignment: the larger range of each "replace", the range of each
// "delete" and "insert".
int count_mistakes(const std::vector<DiffOp>& ops);

// The form both texts take just before comparison: a leading byte-order mark dropped, what a
// keyboard types for French typography made typographic (ASCII apostrophes, straight double
// quotes as « and » in turn, "..." as "…", "--" or "–" between spaces and "-" opening a line of
// dialogue as "—"), and NFC.
std::string prepare_for_comparison(std::string_view text);

// The pupil's typing as the correction takes it: trimmed, ASCII apostrophes made typographic.
// This is also the text that is stored with the result.
std::string prepare_student_text(std::string_view typed);

// What the correction compares: prepare_for_comparison on both texts, then compare_texts. The
// reference is the dictation text as loaded; the pupil's text is prepare_student_text's result.
ComparisonResult compare_for_correction(std::string_view reference, std::string_view student);

// The score out of 100 for a count of errors: 100 x (1 - mistakes / total_words) in doubles,
// rounded half to even, clamped to 0..100; 100 when there is no reference token.
int score_from_counts(int mistakes, int total_words);

// The same formula for a weighted count of errors (half points included).
int score_from_points(double points, int total_words);

} // namespace velora
