/*
 * Maps each marking scheme to the id that is stored and the label that is shown.
 */
#include "store/marking_scheme.h"

namespace velora {

std::string_view marking_scheme_id(MarkingScheme scheme) {
    return scheme == MarkingScheme::demi_fautes ? "demi-fautes" : "standard";
}

// The match is exact, capitals included: "Standard" gives nullopt, leaving the caller to choose a
// fallback.
std::optional<MarkingScheme> marking_scheme_from_id(std::string_view id) {
    if (id == "standard") {
        return MarkingScheme::standard;
    }
    if (id == "demi-fautes") {
        return MarkingScheme::demi_fautes;
    }
    return std::nullopt;
}

std::string_view marking_scheme_label(MarkingScheme scheme) {
    return scheme == MarkingScheme::demi_fautes ? "Demi-fautes" : "Une erreur = 1 point";
}

} // namespace velora
