#pragma once

#include "correction/error_categories.h"
#include "store/marking_scheme.h"

#include <string>

namespace velora {

// What one error of this category weighs: 1, or 0.5 for a demi-faute.
double error_points(ErrorCategory category, MarkingScheme scheme);

// A weight or a sum of weights as a pupil reads it: "3", "2,5".
std::string format_points(double points);

} // namespace velora
