#pragma once

// Internal to the correction subsystem: words glued or split, and elided units read whole, each
// made one error.

#include "correction/error_categories.h"
#include "correction/word_forms.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velora {

// The category of an elided unit read whole ("S’est" for "C’est"), given both as written; sets
// `sounded` when a homophone check is left pending for it.
using WholeUnitCategory = std::function<ErrorCategory(const std::string& ref, const std::string& typed, bool& sounded)>;

// The glued or split groups of a comparison and the merging of each unit's errors into one. Fills
// analysis.ref_group and stu_group, then rewrites analysis.errors and the token error indices.
class UnitGroups {
public:
    UnitGroups(const TextSide& ref, const TextSide& stu, ErrorAnalysis& analysis);

    // Glued or split words inside one replaced stretch: a run of reference tokens and a run of the
    // pupil's with the same letters once case, accents, hyphens and apostrophes are set aside, cut
    // into other words ("l ’ école" and "lécole", "alors" and "a lors").
    void find_in(const DiffOp& op);

    // segmentation, or trait-union when only one side of the group has a hyphen.
    ErrorCategory category(int group) const { return group_category_[static_cast<std::size_t>(group)]; }

    // One error per written unit, once every error has its own category. pending_homophones
    // holds the errors whose homophone check is left; it is renumbered with the errors.
    void merge(const std::vector<DiffOp>& ops, const WholeUnitCategory& whole_unit_category,
               std::vector<std::size_t>& pending_homophones);

private:
    std::optional<std::pair<int, int>> group_from(const DiffOp& op, int i, int j) const;
    void mark_group(int i, int last_i, int j, int last_j);
    bool unit_read_whole(const std::vector<int>& unit, const std::vector<int>& error_of, const std::vector<int>& group,
                         std::size_t first) const;

    const TextSide& ref_;
    const TextSide& stu_;
    ErrorAnalysis& analysis_;
    std::vector<ErrorCategory> group_category_; // per group
};

} // namespace velora
