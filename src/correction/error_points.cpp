#include "correction/error_points.h"

#include "text/french_numbers.h"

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
    return french_decimal(std::floor(points * 2.0 + 0.5) / 2.0, 1);
}

} // namespace velora
