#include "correction/comparison.h"

#include "dictation/text.h"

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
    const std::u32string cps = utf8_to_code_points(text);
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < cps.size()) {
        const char32_t c = cps[pos];
        if (is_white_space(c)) {
            ++pos;
            continue;
        }
        std::size_t end = pos + 1;
        if (is_word_character(c)) {
            while (end < cps.size() && is_word_character(cps[end])) {
                ++end;
            }
        }
        tokens.push_back(code_points_to_utf8(std::u32string_view(cps).substr(pos, end - pos)));
        pos = end;
    }
    return tokens;
}

struct Block {
    int a = 0;
    int b = 0;
    int size = 0;
};

// Ratcliff/Obershelp alignment of two token sequences, as small integer ids. Gives exactly the
// blocks and operations of the classic gestalt procedure (difflib's SequenceMatcher without junk).
//
// The classic procedure also drops "popular" tokens (more than 1% of a long text) from the index.
// It is left out on purpose: it made a correctly typed comma count as an error in long dictations.
class Aligner {
public:
    Aligner(const std::vector<int>& a, const std::vector<int>& b, int distinct)
        : a_(a), b_(b), positions_(static_cast<std::size_t>(distinct)), run_(2, std::vector<int>(b.size(), 0)),
          stamp_(2, std::vector<std::int64_t>(b.size(), -1)) {
        for (int j = 0; j < static_cast<int>(b_.size()); ++j) {
            positions_[static_cast<std::size_t>(b_[static_cast<std::size_t>(j)])].push_back(j);
        }
    }

    std::vector<Block> matching_blocks() {
        const int la = static_cast<int>(a_.size());
        const int lb = static_cast<int>(b_.size());
        std::vector<Block> blocks;
        // A window inside another has no longer match than the one found there: that bound lets
        // the search stop early without changing its result.
        struct Window {
            int alo, ahi, blo, bhi, bound;
        };
        std::vector<Window> pending{{0, la, 0, lb, std::min(la, lb)}};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            const Block m = longest_match(w.alo, w.ahi, w.blo, w.bhi, w.bound);
            if (m.size == 0) {
                continue;
            }
            blocks.push_back(m);
            if (w.alo < m.a && w.blo < m.b) {
                pending.push_back({w.alo, m.a, w.blo, m.b, m.size});
            }
            if (m.a + m.size < w.ahi && m.b + m.size < w.bhi) {
                pending.push_back({m.a + m.size, w.ahi, m.b + m.size, w.bhi, m.size});
            }
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](const Block& x, const Block& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
        std::vector<Block> merged;
        for (const Block& blk : blocks) {
            if (!merged.empty() && merged.back().a + merged.back().size == blk.a &&
                merged.back().b + merged.back().size == blk.b) {
                merged.back().size += blk.size;
            } else {
                merged.push_back(blk);
            }
        }
        merged.push_back({la, lb, 0});
        return merged;
    }

private:
    int a_at(int i) const { return a_[static_cast<std::size_t>(i)]; }
    int b_at(int j) const { return b_[static_cast<std::size_t>(j)]; }

    // Longest common run in [alo, ahi) x [blo, bhi); of equal lengths the one that starts first in
    // A, then first in B. Work is proportional to the pairs of equal tokens in the window. Since
    // only a strictly longer run replaces the best one, the scan may stop once no run can be
    // longer than `bound`.
    Block longest_match(int alo, int ahi, int blo, int bhi, int bound) {
        Block best{alo, blo, 0};
        // Runs of the previous row live in one buffer, the current row's in the other; a stamp
        // tells whether an entry was written by the previous row of this very window.
        row_ += 2;
        for (int i = alo; i < ahi; ++i) {
            ++row_;
            const int cur = static_cast<int>(row_ & 1);
            std::vector<int>& cur_run = run_[static_cast<std::size_t>(cur)];
            std::vector<std::int64_t>& cur_stamp = stamp_[static_cast<std::size_t>(cur)];
            const std::vector<int>& prev_run = run_[static_cast<std::size_t>(1 - cur)];
            const std::vector<std::int64_t>& prev_stamp = stamp_[static_cast<std::size_t>(1 - cur)];
            const std::vector<int>& js = positions_[static_cast<std::size_t>(a_at(i))];
            for (auto it = std::lower_bound(js.begin(), js.end(), blo); it != js.end() && *it < bhi; ++it) {
                const auto j = static_cast<std::size_t>(*it);
                const int k = (j > 0 && prev_stamp[j - 1] == row_ - 1 ? prev_run[j - 1] : 0) + 1;
                cur_run[j] = k;
                cur_stamp[j] = row_;
                if (k > best.size) {
                    best = {i - k + 1, *it - k + 1, k};
                }
            }
            if (best.size >= bound) {
                break;
            }
        }
        // Without popular tokens every core is already maximal, but the extensions are part of
        // the procedure and cost nothing when they find nothing.
        while (best.a > alo && best.b > blo && a_at(best.a - 1) == b_at(best.b - 1)) {
            --best.a;
            --best.b;
            ++best.size;
        }
        while (best.a + best.size < ahi && best.b + best.size < bhi &&
               a_at(best.a + best.size) == b_at(best.b + best.size)) {
            ++best.size;
        }
        return best;
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<std::vector<int>> positions_;
    std::vector<std::vector<int>> run_;
    std::vector<std::vector<std::int64_t>> stamp_;
    std::int64_t row_ = 0;
};

std::vector<DiffOp> operations(const std::vector<Block>& blocks) {
    std::vector<DiffOp> ops;
    int i = 0;
    int j = 0;
    for (const Block& blk : blocks) {
        if (i < blk.a && j < blk.b) {
            ops.push_back({"replace", i, blk.a, j, blk.b});
        } else if (i < blk.a) {
            ops.push_back({"delete", i, blk.a, j, blk.b});
        } else if (j < blk.b) {
            ops.push_back({"insert", i, blk.a, j, blk.b});
        }
        if (blk.size > 0) {
            ops.push_back({"equal", blk.a, blk.a + blk.size, blk.b, blk.b + blk.size});
        }
        i = blk.a + blk.size;
        j = blk.b + blk.size;
    }
    return ops;
}

int count_mistakes(const std::vector<DiffOp>& ops) {
    int mistakes = 0;
    for (const DiffOp& op : ops) {
        if (op.tag == "replace") {
            mistakes += std::max(op.i2 - op.i1, op.j2 - op.j1);
        } else if (op.tag == "delete") {
            mistakes += op.i2 - op.i1;
        } else if (op.tag == "insert") {
            mistakes += op.j2 - op.j1;
        }
    }
    return mistakes;
}

} // namespace

int score_from_counts(int mistakes, int total_words) {
    if (total_words <= 0) {
        return 100;
    }
    // Exactly this order of double operations: results that are halves in exact arithmetic may
    // not be halves here (17 of 40 gives just below 57.5), and the score follows the double.
    const double v = 100.0 * (1.0 - static_cast<double>(mistakes) / static_cast<double>(total_words));
    double rounded = std::floor(v);
    const double fraction = v - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    return static_cast<int>(std::clamp(rounded, 0.0, 100.0));
}

ComparisonResult compare_texts(std::string_view reference, std::string_view student) {
    ComparisonResult result;
    result.ref_words = tokenize(reference);
    result.stu_words = tokenize(student);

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

    Aligner aligner(a, b, static_cast<int>(ids.size()));
    result.diff_ops = operations(aligner.matching_blocks());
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
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString normalized;
    if (U_SUCCESS(status)) {
        normalized = nfc->normalize(u, status);
    }
    std::string out;
    (U_SUCCESS(status) ? normalized : u).toUTF8String(out);
    return out;
}

std::string prepare_student_text(std::string_view typed) {
    const std::string trimmed = trim_white_space(typed);
    std::string out;
    out.reserve(trimmed.size() + 16);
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
