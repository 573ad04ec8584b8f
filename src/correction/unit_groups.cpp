#include "correction/unit_groups.h"

#include "correction/token_pairing.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace velora {

namespace {

// A glued or split group spans at most this many words on either side.
constexpr int GROUP_MAX_TOKENS = 7;

// Elided units: runs of words joined by apostrophes written between them ("c’est",
// "aujourd’hui"). unit[k] is the first token of k's unit, or -1 outside one.
std::vector<int> elided_units(const std::vector<TokenKind>& kind) {
    std::vector<int> unit(kind.size(), -1);
    for (std::size_t k = 1; k + 1 < kind.size(); ++k) {
        if (kind[k] == TokenKind::apostrophe) {
            const int first = unit[k - 1] >= 0 ? unit[k - 1] : static_cast<int>(k - 1);
            unit[k - 1] = unit[k] = unit[k + 1] = first;
        }
    }
    return unit;
}

} // namespace

UnitGroups::UnitGroups(const TextSide& ref, const TextSide& stu, ErrorAnalysis& analysis)
    : ref_(ref), stu_(stu), analysis_(analysis) {}

// Glued or split words inside one replaced stretch: a run of reference tokens and a run of the
// pupil's with the same letters once case, accents, hyphens and apostrophes are set aside,
// cut into other words ("l ’ école" and "lécole", "alors" and "a lors"). Each group is the
// shortest from where the two texts part; groups are taken left to right.
void UnitGroups::find_in(const DiffOp& op) {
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
std::optional<std::pair<int, int>> UnitGroups::group_from(const DiffOp& op, int i, int j) const {
    if (ref_.kinds[static_cast<std::size_t>(i)] != TokenKind::word ||
        stu_.kinds[static_cast<std::size_t>(j)] != TokenKind::word) {
        return std::nullopt;
    }
    std::string ref_letters = ref_.texts[static_cast<std::size_t>(i)]->folded;
    std::string stu_letters = stu_.texts[static_cast<std::size_t>(j)]->folded;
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
            a = next_word(ref_.kinds, a, op.i2);
            if (a < 0) {
                return std::nullopt;
            }
            ref_letters += ref_.texts[static_cast<std::size_t>(a)]->folded;
        } else {
            b = next_word(stu_.kinds, b, op.j2);
            if (b < 0) {
                return std::nullopt;
            }
            stu_letters += stu_.texts[static_cast<std::size_t>(b)]->folded;
        }
    }
    return std::nullopt;
}

void UnitGroups::mark_group(int i, int last_i, int j, int last_j) {
    const auto id = static_cast<int>(group_category_.size());
    bool ref_hyphen = false;
    bool stu_hyphen = false;
    for (int k = i; k <= last_i; ++k) {
        analysis_.ref_group[static_cast<std::size_t>(k)] = id;
        ref_hyphen = ref_hyphen || ref_.kinds[static_cast<std::size_t>(k)] == TokenKind::hyphen;
    }
    for (int k = j; k <= last_j; ++k) {
        analysis_.stu_group[static_cast<std::size_t>(k)] = id;
        stu_hyphen = stu_hyphen || stu_.kinds[static_cast<std::size_t>(k)] == TokenKind::hyphen;
    }
    group_category_.push_back(ref_hyphen != stu_hyphen ? ErrorCategory::trait_union : ErrorCategory::segmentation);
}

// Whether a unit is read whole: one of its tokens before its last word (the elided word or
// an apostrophe) is wrong otherwise than by its case or a mark, or the unit is glued or split.
bool UnitGroups::unit_read_whole(const std::vector<int>& unit, const std::vector<int>& error_of,
                                 const std::vector<int>& group, std::size_t first) const {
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
void UnitGroups::merge(const std::vector<DiffOp>& ops, const WholeUnitCategory& whole_unit_category,
                       std::vector<std::size_t>& pending_homophones) {
    std::vector<CategorisedError>& errors = analysis_.errors;
    if (errors.empty()) {
        return;
    }
    const std::vector<int> ref_unit = elided_units(ref_.kinds);
    const std::vector<int> stu_unit = elided_units(stu_.kinds);
    // Reference token <-> pupil token typed the same, through the equal operations.
    std::vector<int> ref_partner(ref_.size(), -1);
    std::vector<int> stu_partner(stu_.size(), -1);
    for (const DiffOp& op : ops) {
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
    std::vector<int> ref_op(ref_.size(), -1);
    std::vector<int> stu_op(stu_.size(), -1);
    for (std::size_t o = 0; o < ops.size(); ++o) {
        const DiffOp& op = ops[o];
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
    std::vector<int> group_error(group_category_.size(), -1);
    const auto join_group = [&](int group, int e) {
        if (group >= 0 && e >= 0) {
            int& first = group_error[static_cast<std::size_t>(group)];
            first = first < 0 ? e : first;
            join(first, e);
        }
    };
    for (std::size_t k = 0; k < ref_.size(); ++k) {
        join_group(analysis_.ref_group[k], analysis_.ref_error[k]);
    }
    for (std::size_t k = 0; k < stu_.size(); ++k) {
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
    const std::unordered_set<std::size_t> was_pending(pending_homophones.begin(), pending_homophones.end());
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
        one.ref = ref_.written(m.ref_first, m.ref_last);
        one.typed = stu_.written(m.stu_first, m.stu_last);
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
    for (std::size_t k = 0; k < ref_.size(); ++k) {
        int& e = analysis_.ref_error[k];
        e = e >= 0 ? new_index[static_cast<std::size_t>(e)] : -1;
    }
    for (std::size_t k = 0; k < stu_.size(); ++k) {
        int& e = analysis_.stu_error[k];
        e = e >= 0 ? new_index[static_cast<std::size_t>(e)] : -1;
    }
    errors = std::move(merged);
    pending_homophones = std::move(pending);
}

} // namespace velora
