#include "correction/error_points.h"

#include <cmath>

namespace velora {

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
    default:
        return 1.0;
    }
}

std::string format_points(double points) {
    // Weights are halves, so a sum is a whole number or a whole number and a half.
    const double whole = std::floor(points);
    std::string out = std::to_string(static_cast<long long>(whole));
    if (points - whole >= 0.25) {
        out += ",5";
    }
    return out;
}

} // namespace velora
