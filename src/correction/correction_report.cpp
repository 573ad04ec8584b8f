#include "correction/correction_report.h"

#include "correction/error_points.h"
#include "correction/variant_acceptance.h"
#include "correction/word_count.h"
#include "correction/word_forms.h"
#include "store/results_store.h"
#include "text/utf8.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace velora {

namespace {

// A token that starts with a letter or digit: one the voice can sound.
bool is_word_token(const std::string& token) {
    std::size_t pos = 0;
    return !token.empty() && is_word_character(next_code_point(token, pos));
}

// Tokens of one replaced stretch that show as one piece: a pair, a glued or split group, and the
// parts of one written word ("aujourd ’ hui") stay together.
class Components {
public:
    explicit Components(int size) : parent_(static_cast<std::size_t>(size)) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    int find(int x) {
        while (parent_[static_cast<std::size_t>(x)] != x) {
            const int up = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(x)])];
            parent_[static_cast<std::size_t>(x)] = up; // path halving
            x = up;
        }
        return x;
    }
    // Returns whether x and y were apart.
    bool join(int x, int y) {
        // The root of y becomes the root of the merged part, so a root found earlier may be out of
        // date after a join; look it up again before using it as an index.
        const int rx = find(x);
        const int ry = find(y);
        parent_[static_cast<std::size_t>(rx)] = ry;
        return rx != ry;
    }

private:
    std::vector<int> parent_;
};

// A piece before the white space between pieces is placed.
struct Unit {
    CorrectionTag tag = CorrectionTag::equal;
    // Token indices with both ends included, unlike the half-open ranges of DiffOp; -1 means that
    // the unit has no token on that side.
    int ref_first = -1;
    int ref_last = -1;
    int stu_first = -1;
    int stu_last = -1;
    std::vector<int> errors;
};

class PieceBuilder {
public:
    // The report's comparison cut its tokens from exactly these texts.
    PieceBuilder(const CorrectionReport& report, const ErrorAnalysis& analysis, std::string_view reference,
                 std::string_view student)
        : r_(report.comparison), analysis_(analysis), reference_(reference), student_(student),
          ref_spans_(r_.ref_spans), stu_spans_(r_.stu_spans) {}

    std::vector<TextPiece> build() {
        if (ref_spans_.size() != r_.ref_words.size() || stu_spans_.size() != r_.stu_words.size()) {
            return {}; // not the compared texts: nothing to show rather than a wrong view
        }
        units_.reserve(2 * r_.diff_ops.size());
        pieces_.reserve(4 * r_.diff_ops.size() + 1); // each unit and the space before it
        for (const DiffOp& op : r_.diff_ops) {
            if (op.tag == DiffTag::equal) {
                units_.push_back({CorrectionTag::equal, op.i1, op.i2 - 1, op.j1, op.j2 - 1, {}});
            } else {
                stretch_units(op);
            }
        }
        place();
        return std::move(pieces_);
    }

private:
    // True when no white space separates token k from the next one. The caller makes sure that
    // token k + 1 exists.
    bool ref_attached(int k) const {
        return ref_spans_[static_cast<std::size_t>(k)].end == ref_spans_[static_cast<std::size_t>(k) + 1].begin;
    }
    bool stu_attached(int k) const {
        return stu_spans_[static_cast<std::size_t>(k)].end == stu_spans_[static_cast<std::size_t>(k) + 1].begin;
    }

    void stretch_units(const DiffOp& op) {
        const int m = op.i2 - op.i1;
        const int n = op.j2 - op.j1;
        // Nodes: the stretch's reference tokens, then its pupil tokens.
        Components parts(m + n);
        const auto ref_node = [&](int i) {
            return i - op.i1;
        };
        const auto stu_node = [&](int j) {
            return m + j - op.j1;
        };
        // The tokens of one error show as one piece (a glued group or an elided unit read whole
        // is one error over several tokens on both sides).
        std::unordered_map<int, int> error_node;
        const auto join_error = [&](int e, int node) {
            if (e >= 0) {
                const auto [it, fresh] = error_node.try_emplace(e, node);
                if (!fresh) {
                    parts.join(node, it->second);
                }
            }
        };
        for (int i = op.i1; i < op.i2; ++i) {
            join_error(analysis_.ref_error[static_cast<std::size_t>(i)], ref_node(i));
            if (i + 1 < op.i2 && ((analysis_.ref_in_word[static_cast<std::size_t>(i)] &&
                                   analysis_.ref_in_word[static_cast<std::size_t>(i) + 1] && ref_attached(i)) ||
                                  (analysis_.ref_group[static_cast<std::size_t>(i)] >= 0 &&
                                   analysis_.ref_group[static_cast<std::size_t>(i)] ==
                                       analysis_.ref_group[static_cast<std::size_t>(i) + 1]))) {
                parts.join(ref_node(i), ref_node(i + 1));
            }
        }
        for (int j = op.j1; j < op.j2; ++j) {
            join_error(analysis_.stu_error[static_cast<std::size_t>(j)], stu_node(j));
            if (j + 1 < op.j2 && ((analysis_.stu_in_word[static_cast<std::size_t>(j)] &&
                                   analysis_.stu_in_word[static_cast<std::size_t>(j) + 1] && stu_attached(j)) ||
                                  (analysis_.stu_group[static_cast<std::size_t>(j)] >= 0 &&
                                   analysis_.stu_group[static_cast<std::size_t>(j)] ==
                                       analysis_.stu_group[static_cast<std::size_t>(j) + 1]))) {
                parts.join(stu_node(j), stu_node(j + 1));
            }
            const int g = analysis_.stu_group[static_cast<std::size_t>(j)];
            for (int i = op.i1; g >= 0 && i < op.i2; ++i) {
                if (analysis_.ref_group[static_cast<std::size_t>(i)] == g) {
                    parts.join(stu_node(j), ref_node(i));
                    break;
                }
            }
        }
        make_stretches(parts, m, n);
        // One unit per part; the parts are walked in text order on both sides at once.
        std::vector<Unit> of_part(static_cast<std::size_t>(m + n));
        for (int i = op.i1; i < op.i2; ++i) {
            Unit& u = of_part[static_cast<std::size_t>(parts.find(ref_node(i)))];
            u.ref_first = u.ref_first < 0 ? i : u.ref_first;
            u.ref_last = i;
            u.errors.push_back(analysis_.ref_error[static_cast<std::size_t>(i)]);
        }
        for (int j = op.j1; j < op.j2; ++j) {
            Unit& u = of_part[static_cast<std::size_t>(parts.find(stu_node(j)))];
            u.stu_first = u.stu_first < 0 ? j : u.stu_first;
            u.stu_last = j;
            u.errors.push_back(analysis_.stu_error[static_cast<std::size_t>(j)]);
        }
        std::vector<bool> done(static_cast<std::size_t>(m + n), false);
        const std::size_t first_unit = units_.size();
        const auto emit = [&](int part) {
            Unit u = std::move(of_part[static_cast<std::size_t>(part)]);
            done[static_cast<std::size_t>(part)] = true;
            u.tag = u.stu_first < 0 ? CorrectionTag::missing
                                    : (u.ref_first < 0 ? CorrectionTag::extra : CorrectionTag::mistake);
            std::sort(u.errors.begin(), u.errors.end());
            u.errors.erase(std::unique(u.errors.begin(), u.errors.end()), u.errors.end());
            u.errors.erase(std::remove(u.errors.begin(), u.errors.end(), -1), u.errors.end());
            // Words left out one after the other show as one insertion, added ones as one strike.
            if (units_.size() > first_unit && u.tag != CorrectionTag::mistake && units_.back().tag == u.tag) {
                Unit& before = units_.back();
                before.ref_last = std::max(before.ref_last, u.ref_last);
                before.stu_last = std::max(before.stu_last, u.stu_last);
                before.errors.insert(before.errors.end(), u.errors.begin(), u.errors.end());
                return;
            }
            units_.push_back(std::move(u));
        };
        int i = op.i1;
        int j = op.j1;
        while (i < op.i2 || j < op.j2) {
            const int pr = i < op.i2 ? parts.find(ref_node(i)) : -1;
            const int ps = j < op.j2 ? parts.find(stu_node(j)) : -1;
            if (pr >= 0 && done[static_cast<std::size_t>(pr)]) {
                ++i;
            } else if (ps >= 0 && done[static_cast<std::size_t>(ps)]) {
                ++j;
            } else if (pr >= 0 && (pr == ps || of_part[static_cast<std::size_t>(pr)].stu_first < 0 || ps < 0)) {
                emit(pr); // a wrong piece, or reference words left out before the pupil's next
            } else {
                emit(ps);
            }
        }
    }

    // Parts become runs of consecutive tokens on each side, in the same order on both sides (a
    // pair reaching into a glued group could otherwise leave a token of another part inside).
    static void make_stretches(Components& parts, int m, int n) {
        const int nodes = m + n;
        // A join can open a new gap or a new crossing, so the ranges are rebuilt until a pass
        // changes nothing. This ends because each effective join leaves one part fewer.
        for (bool changed = true; changed;) {
            changed = false;
            // Node numbers, not token indices. A high bound left at -1 means that the part has no
            // token on that side.
            std::vector<int> ref_lo(static_cast<std::size_t>(nodes), nodes);
            std::vector<int> ref_hi(static_cast<std::size_t>(nodes), -1);
            std::vector<int> stu_lo(static_cast<std::size_t>(nodes), nodes);
            std::vector<int> stu_hi(static_cast<std::size_t>(nodes), -1);
            for (int k = 0; k < nodes; ++k) {
                const auto root = static_cast<std::size_t>(parts.find(k));
                if (k < m) {
                    ref_lo[root] = std::min(ref_lo[root], k);
                    ref_hi[root] = k;
                } else {
                    stu_lo[root] = std::min(stu_lo[root], k);
                    stu_hi[root] = k;
                }
            }
            // Runs: every token between two of a part's tokens on one side joins it.
            for (int k = 0; k < nodes; ++k) {
                const auto root = static_cast<std::size_t>(parts.find(k));
                // The end is taken on the side of k, so a run never crosses from reference nodes
                // into pupil nodes.
                const int end = k < m ? ref_hi[root] : stu_hi[root];
                // If nodes 0 and 2 share a part and node 1 does not, node 1 is drawn in here.
                for (int x = k + 1; x <= end; ++x) {
                    changed = parts.join(x, k) || changed;
                }
                // Jumps past the run just filled. After a join the bounds are stale, which is why
                // the order check below is skipped until the next pass has rebuilt them.
                k = std::max(k, end);
            }
            // Order: walked by their first reference token, parts must not go back in the pupil's
            // text.
            int previous = -1;
            for (int k = 0; k < m && !changed; ++k) {
                const auto root = static_cast<std::size_t>(parts.find(k));
                // Each part is looked at once, at its first reference token, and only if it has
                // pupil tokens: a part with one side cannot cross another.
                if (ref_lo[root] != k || stu_hi[root] < 0) {
                    continue;
                }
                // With reference nodes 0 and 1 and pupil nodes 2 and 3, pairing 0 with 3 and 1
                // with 2 crosses: at k = 1 the low bound 2 is below the previous high bound 3, so
                // the two pairs become one part.
                if (previous >= 0 && stu_lo[root] < stu_hi[static_cast<std::size_t>(parts.find(previous))]) {
                    changed = parts.join(k, previous);
                }
                previous = k;
            }
        }
    }

    // Cuts from the start of the first token to the end of the last, so the dictation's own
    // spacing inside the unit is kept. The unit must have reference tokens.
    std::string ref_text(const Unit& u) const {
        const std::size_t begin = ref_spans_[static_cast<std::size_t>(u.ref_first)].begin;
        return std::string(reference_.substr(begin, ref_spans_[static_cast<std::size_t>(u.ref_last)].end - begin));
    }

    // Lays the units out with the pupil's white space between them; missing words go where the
    // dictation has them, next to the word they are written against.
    void place() {
        // Byte offset in the pupil's text up to which everything has been laid out.
        std::size_t cursor = 0;
        // Missing units wait for the next pupil token, because their place depends on the white
        // space before it. These pointers go into units_, which must not grow while they are held.
        std::vector<const Unit*> waiting;
        for (const Unit& u : units_) {
            if (u.tag == CorrectionTag::missing) {
                waiting.push_back(&u);
                continue;
            }
            const std::size_t begin = stu_spans_[static_cast<std::size_t>(u.stu_first)].begin;
            // What lies between two units of the pupil's text is white space, since every other
            // character belongs to a token. Touching units give an empty gap.
            flush(waiting, begin > cursor ? student_.substr(cursor, begin - cursor) : std::string_view(), true);
            TextPiece piece;
            piece.tag = u.tag;
            cursor = stu_spans_[static_cast<std::size_t>(u.stu_last)].end;
            piece.text = std::string(student_.substr(begin, cursor - begin));
            if (u.tag == CorrectionTag::mistake) {
                piece.correction = ref_text(u);
            }
            piece.errors = u.errors;
            pieces_.push_back(std::move(piece));
            ends_with_space_ = false;
        }
        // Places what is missing at the end of the dictation, along with any white space the pupil
        // typed last.
        flush(waiting, student_.substr(cursor), false);
    }

    // Places the waiting units around one gap: those written against the previous word go before
    // it, the others after. For "le petit chat" typed as "le chat", the typed space comes after
    // "le", then "petit" follows with space_after set, which supplies the second space.
    void flush(std::vector<const Unit*>& waiting, std::string_view gap, bool more_follows) {
        const auto attached_before = [this](const Unit* u) {
            return u->ref_first > 0 && ref_attached(u->ref_first - 1);
        };
        const auto attached_after = [this](const Unit* u) {
            return static_cast<std::size_t>(u->ref_last) + 1 < ref_spans_.size() && ref_attached(u->ref_last);
        };
        std::size_t k = 0;
        // Marks written against the previous word ("tapis" + "."), before the pupil's space.
        for (; k < waiting.size() && !pieces_.empty() && attached_before(waiting[k]); ++k) {
            // A space is added after the mark only when the pupil typed none there, something
            // follows, and the dictation does not write the next token against it.
            push_missing(*waiting[k], false,
                         gap.empty() && (more_follows || k + 1 < waiting.size()) && !attached_after(waiting[k]));
        }
        if (!gap.empty()) {
            pieces_.push_back({CorrectionTag::space, std::string(gap), {}, false, false, {}});
            ends_with_space_ = true;
        }
        for (; k < waiting.size(); ++k) {
            // No space before at the start of the view, after white space, or where the dictation
            // attaches the unit to the token before it.
            const bool before = !pieces_.empty() && !ends_with_space_ && !attached_before(waiting[k]);
            const bool after = (more_follows || k + 1 < waiting.size()) && !attached_after(waiting[k]);
            push_missing(*waiting[k], before, after);
        }
        // The caller reuses this list, so a unit left in it would be shown again at the next gap.
        waiting.clear();
    }

    void push_missing(const Unit& u, bool space_before, bool space_after) {
        TextPiece piece;
        piece.tag = CorrectionTag::missing;
        piece.text = ref_text(u);
        piece.space_before = space_before;
        piece.space_after = space_after;
        piece.errors = u.errors;
        pieces_.push_back(std::move(piece));
        // The next missing unit reads this flag, so two in a row do not get a double space.
        ends_with_space_ = space_after;
    }

    const ComparisonResult& r_;
    const ErrorAnalysis& analysis_;
    std::string_view reference_;
    std::string_view student_;
    const std::vector<TokenSpan>& ref_spans_;
    const std::vector<TokenSpan>& stu_spans_;
    std::vector<Unit> units_;
    std::vector<TextPiece> pieces_;
    bool ends_with_space_ = true;
};

// A dictation as its copies are corrected against it: prepared for comparison, its groups of
// accepted spellings read, and the words of its first spellings counted.
struct PreparedDictation {
    std::string loaded;
    VariantText variants;
    WordCount count;
};

// The dictation prepared, from the last few corrected when it is one of them (a class corrects the
// copies of one dictation; the window a pupil's over and over).
std::shared_ptr<const PreparedDictation> prepared_dictation(std::string_view reference) {
    constexpr std::size_t KEPT = 4;
    static std::mutex lock;
    static std::vector<std::shared_ptr<const PreparedDictation>> kept;
    {
        std::lock_guard guard(lock);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (kept[k]->loaded == reference) {
                std::shared_ptr<const PreparedDictation> found = kept[k];
                std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k),
                            kept.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return found;
            }
        }
    }
    auto made = std::make_shared<PreparedDictation>();
    made->loaded = std::string(reference);
    made->variants = parse_variants(prepare_for_comparison(reference));
    made->count = count_words(made->variants.reading);
    std::lock_guard guard(lock);
    kept.insert(kept.begin(), made);
    if (kept.size() > KEPT) {
        kept.pop_back();
    }
    return made;
}

// `comparison` is compare_texts(reference, student).
CorrectionReport report_for(ComparisonResult comparison, const ErrorAnalysis& analysis, std::string_view reference,
                            std::string_view student, MarkingScheme marking_scheme, const WordCount* known_count) {
    CorrectionReport report;
    report.comparison = std::move(comparison);
    report.marking_scheme = marking_scheme;
    for (const CategorisedError& e : analysis.errors) {
        const double points = error_points(e.category, marking_scheme);
        report.errors.push_back({e.category, e.ref, e.typed, points, e.ref_index, e.stu_index});
        report.points += points;
    }
    // A glued or split group, or an elided unit read whole, is one error however many tokens it
    // has: the count stored is the teacher's count, never above the token edit distance.
    report.comparison.mistakes = static_cast<int>(report.errors.size());
    report.comparison.score = score_from_counts(report.comparison.mistakes, report.comparison.total_words);
    report.score = score_from_points(report.points, report.comparison.total_words);
    // The words as a reader counts them; the tokens stay the score's denominator.
    const WordCount count = known_count != nullptr ? *known_count : count_words(reference, report.comparison.ref_spans);
    report.word_count = count.words;
    report.mark_count = count.marks;
    tally_by_category(report);
    report.count_line = errors_over_words(static_cast<int>(report.errors.size()), count);
    report.encouragement = std::string(encouragement_for(report.score));
    report.pieces = PieceBuilder(report, analysis, reference, student).build();
    return report;
}

} // namespace

void tally_by_category(CorrectionReport& report) {
    report.by_category.clear();
    report.category_line.clear();
    for (const ErrorCategory category : ALL_ERROR_CATEGORIES) {
        CategoryTally tally{category, 0, 0.0};
        for (const ReportedError& e : report.errors) {
            if (e.category == category) {
                ++tally.errors;
                tally.points += e.points;
            }
        }
        if (tally.errors > 0) {
            report.by_category.push_back(tally);
        }
    }
    // The most frequent kind of mistake first; equal counts in the order of precedence.
    std::stable_sort(report.by_category.begin(), report.by_category.end(),
                     [](const CategoryTally& x, const CategoryTally& y) { return x.errors > y.errors; });
    for (const CategoryTally& tally : report.by_category) {
        if (!report.category_line.empty()) {
            report.category_line += " · ";
        }
        report.category_line += std::string(category_label(tally.category)) + " : " + std::to_string(tally.errors);
    }
}

std::string_view correction_tag_name(CorrectionTag tag) {
    switch (tag) {
    case CorrectionTag::mistake:
        return "mistake";
    case CorrectionTag::missing:
        return "missing";
    case CorrectionTag::extra:
        return "extra";
    case CorrectionTag::space:
        return "space";
    case CorrectionTag::equal:
        break;
    }
    return "equal";
}

ResultMarking result_marking(const CorrectionReport& report) {
    ResultMarking marking;
    marking.marking_scheme = std::string(marking_scheme_id(report.marking_scheme));
    marking.errors.reserve(report.errors.size());
    int ord = 0;
    for (const ReportedError& e : report.errors) {
        marking.errors.push_back({ord++, std::string(category_id(e.category)), e.ref, e.typed, e.points});
    }
    return marking;
}

// Limits belong to the higher band: 90 gives "Bravo !", 89 and 75 "Très bien !", 74 the last
// message.
std::string_view encouragement_for(int score) {
    if (score >= 90) {
        return "Bravo !";
    }
    if (score >= 75) {
        return "Très bien !";
    }
    return "Continue, tu progresses !";
}

CorrectionReport correct_dictation(std::string_view reference, std::string_view student, MarkingScheme marking_scheme,
                                   const LanguageData& data) {
    if (student.size() > MAX_STUDENT_TEXT_BYTES) {
        CorrectionReport refused;
        refused.marking_scheme = marking_scheme;
        refused.score = 0;
        refused.refusal = std::string(STUDENT_TEXT_TOO_LONG);
        return refused;
    }
    // The braces of accepted spellings survive the preparation as they are, so the groups are read
    // from the prepared text and their spellings are in the compared form.
    const std::shared_ptr<const PreparedDictation> dictation = prepared_dictation(reference);
    const VariantText& variants = dictation->variants;
    const std::string stu = prepare_for_comparison(student);
    std::string ref = variants.reading;
    ComparisonResult comparison = compare_texts(ref, stu);
    if (!variants.slots.empty()) {
        std::string accepted = accepted_reference(variants, comparison);
        if (accepted != ref) {
            ref = std::move(accepted);
            comparison = compare_texts(ref, stu);
        }
    }
    const ErrorAnalysis analysis = analyse_errors(comparison, ref, stu, data, true);
    // The pupil's choice among accepted spellings may change the words counted.
    const WordCount* count = ref == variants.reading ? &dictation->count : nullptr;
    return report_for(std::move(comparison), analysis, ref, stu, marking_scheme, count);
}

CorrectionReport correct_dictation(std::string_view reference, std::string_view student,
                                   const CorrectionOptions& options) {
    return correct_dictation(reference, student, options.marking_scheme,
                             french_language_data(options.dictionary_path, options.lang_code, options.cache_dir));
}

void prepare_correction(std::string_view reference, const CorrectionOptions& options) {
    try {
        const LanguageData data = french_language_data(options.dictionary_path, options.lang_code, options.cache_dir);
        // The dictation prepared and cut into tokens once, for all its copies.
        compare_texts(prepared_dictation(reference)->variants.reading, "");
        const ComparisonResult tokens = compare_for_correction(reference, "");
        std::vector<std::string> words;
        for (const std::string& token : tokens.ref_words) {
            if (is_word_token(token)) {
                words.push_back(lower_case(token));
            }
        }
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        if (data.dictionary) {
            for (const std::string& word : words) {
                data.dictionary->readings(word); // its pages read from the disk now
            }
        }
        if (data.pronounce) {
            data.pronounce(words);
        }
    } catch (const std::exception&) {
        // Nothing made ready: the correction makes it itself.
    }
}

} // namespace velora
