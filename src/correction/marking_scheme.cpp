/*
 * Turns a marking scheme into its id, its label and the weight of each error, and writes weights
 * out in French notation. The functions keep no state.
 */
#include "correction/marking_scheme.h"

#include <cmath>

namespace velora {

std::string_view marking_scheme_id(MarkingScheme scheme) {
    return scheme == MarkingScheme::demi_fautes ? "demi-fautes" : "standard";
}

// The match is exact, case included; an unknown id gives no value, and the caller picks the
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

double error_points(ErrorCategory category, MarkingScheme scheme) {
    if (scheme != MarkingScheme::demi_fautes) {
        return 1.0;
    }
    switch (category) {
    case ErrorCategory::accent:
    case ErrorCategory::majuscule:
    case ErrorCategory::ponctuation:
    case ErrorCategory::trait_union:
        return 0.5;
    // Categories not listed above weigh a full point, and so will one added later unless it is
    // listed.
    default:
        return 1.0;
    }
}

std::string format_points(double points) {
    // Weights are halves, so a sum is a whole number or a whole number and a half.
    const double whole = std::floor(points);
    std::string out = std::to_string(static_cast<long long>(whole));
    // For 2.5 the floor is 2 and the rest 0.5, giving "2,5"; for 3.0 the rest is 0, giving "3".
    if (points - whole >= 0.25) {
        out += ",5";
    }
    return out;
}

} // namespace velora
