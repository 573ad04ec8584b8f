#pragma once

#include <cstdint>

namespace velora {

// The version of the correction rules (tokens, alignment, categories, weights): one more whenever
// a change could give another count, category or view for the same two texts. Each result stores
// the version it was corrected with, so a teacher knows which rules marked it.
inline constexpr std::int64_t CORRECTION_RULES_VERSION = 1;

} // namespace velora
