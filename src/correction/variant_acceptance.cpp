#include "correction/variant_acceptance.h"

#include "correction/word_forms.h"

#include <algorithm>
#include <optional>

namespace velora {

namespace {

struct Range {
    int first = 0;
    int last = 0; // one past
};

// The reference tokens lying in the slot, or none when a token runs across its edges.
std::optional<Range> slot_tokens(const ComparisonResult& r, const VariantSlot& slot) {
    Range range{-1, -1};
    for (std::size_t k = 0; k < r.ref_spans.size(); ++k) {
        const TokenSpan& span = r.ref_spans[k];
        if (span.end <= slot.begin || span.begin >= slot.end) {
            continue;
        }
        if (span.begin < slot.begin || span.end > slot.end) {
            return std::nullopt;
        }
        if (range.first < 0) {
            range.first = static_cast<int>(k);
        }
        range.last = static_cast<int>(k) + 1;
    }
    if (range.first < 0) {
        return std::nullopt;
    }
    return range;
}

// The pupil's tokens aligned with reference tokens [a, b), the tokens added just before and just
// after them apart; none when an operation also takes reference tokens outside.
struct Aligned {
    Range core;
    int added_before = 0;
    int added_after = 0;
};

std::optional<Aligned> aligned_tokens(const std::vector<DiffOp>& ops, Range ref) {
    int low = -1;
    int high = -1;
    Aligned aligned;
    const auto take = [&](int j1, int j2) {
        low = low < 0 ? j1 : std::min(low, j1);
        high = std::max(high, j2);
    };
    for (const DiffOp& op : ops) {
        if (op.tag == DiffTag::insert) {
            if (op.i1 > ref.first && op.i1 < ref.last) {
                take(op.j1, op.j2);
            } else if (op.i1 == ref.first) {
                aligned.added_before = op.j2 - op.j1;
            } else if (op.i1 == ref.last) {
                aligned.added_after = op.j2 - op.j1;
            }
            continue;
        }
        const int lo = std::max(op.i1, ref.first);
        const int hi = std::min(op.i2, ref.last);
        if (lo >= hi) {
            continue;
        }
        if (op.tag == DiffTag::equal) {
            take(op.j1 + (lo - op.i1), op.j1 + (hi - op.i1));
        } else if (op.i1 < ref.first || op.i2 > ref.last) {
            return std::nullopt;
        } else {
            take(op.j1, op.j2);
        }
    }
    if (low < 0) {
        return std::nullopt; // the whole first spelling left out
    }
    aligned.core = {low, high};
    return aligned;
}

// Whether the pupil's tokens in range are those of the spelling; with `any_case`, capitals
// apart (a capital put or left out is then counted on the spelling the pupil chose).
bool same_tokens(const std::vector<std::string>& words, Range range, const std::string& spelling, bool any_case) {
    const std::vector<TokenSpan> spans = token_spans(spelling);
    if (static_cast<int>(spans.size()) != range.last - range.first || spans.empty()) {
        return false;
    }
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::string& word = words[static_cast<std::size_t>(range.first) + k];
        const std::string token = spelling.substr(spans[k].begin, spans[k].end - spans[k].begin);
        if (any_case ? lower_case(word) != lower_case(token) : word != token) {
            return false;
        }
    }
    return true;
}

// The spelling the pupil wrote for this slot, if it is another accepted one.
const std::string* written_spelling(const ComparisonResult& r, const VariantSlot& slot) {
    const std::optional<Range> ref = slot_tokens(r, slot);
    if (!ref) {
        return nullptr;
    }
    const std::optional<Aligned> aligned = aligned_tokens(r.diff_ops, *ref);
    if (!aligned) {
        return nullptr;
    }
    const Range core = aligned->core;
    const Range candidates[] = {core,
                                {core.first - aligned->added_before, core.last},
                                {core.first, core.last + aligned->added_after},
                                {core.first - aligned->added_before, core.last + aligned->added_after}};
    // The spelling as written first; then one written with other capitals, unless that is the
    // first spelling's.
    for (const bool any_case : {false, true}) {
        for (const Range& range : candidates) {
            if (any_case && same_tokens(r.stu_words, range, slot.spellings.front(), true)) {
                return nullptr;
            }
            for (std::size_t k = 1; k < slot.spellings.size(); ++k) {
                if (same_tokens(r.stu_words, range, slot.spellings[k], any_case)) {
                    return &slot.spellings[k];
                }
            }
        }
    }
    return nullptr;
}

} // namespace

std::string accepted_reference(const VariantText& variants, const ComparisonResult& first) {
    std::string out;
    out.reserve(variants.reading.size());
    std::size_t pos = 0;
    for (const VariantSlot& slot : variants.slots) {
        out.append(variants.reading, pos, slot.begin - pos);
        const std::string* written = written_spelling(first, slot);
        out.append(written != nullptr ? *written : slot.spellings.front());
        pos = slot.end;
    }
    out.append(variants.reading, pos);
    return out;
}

} // namespace velora
