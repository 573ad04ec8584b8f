#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velora {

// How errors are weighed into the score (stored with the reading settings and each result): the teacher's "Barème".
enum class MarkingScheme {
    standard,    // every error is one point
    demi_fautes, // accents, capitals, punctuation and hyphens are half an error
};

inline constexpr MarkingScheme DEFAULT_MARKING_SCHEME = MarkingScheme::standard;

// The stable id: "standard" or "demi-fautes".
std::string_view marking_scheme_id(MarkingScheme scheme);
std::optional<MarkingScheme> marking_scheme_from_id(std::string_view id);

// The teacher's name for it: "Une erreur = 1 point" or "Demi-fautes".
std::string_view marking_scheme_label(MarkingScheme scheme);

} // namespace velora
