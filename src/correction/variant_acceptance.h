#pragma once

#include "correction/comparison.h"
#include "text/variant_markup.h"

#include <string>

namespace velora {

// The reference a copy is corrected against: the dictation's reading text, where each group of
// accepted spellings that the pupil wrote in another of its spellings takes the pupil's, so that
// the correction counts it right and shows it as written. `first` is the comparison of
// `variants.reading` with the pupil's text. A group is taken as written when the pupil's tokens
// aligned with its first spelling (and any added beside it) are exactly another spelling's.
std::string accepted_reference(const VariantText& variants, const ComparisonResult& first);

} // namespace velora
