#pragma once

#include <string>

namespace velora {

// A number as a French reader reads it: a decimal comma, at most `decimals` digits after it, none
// when they are all 0 ("28,8", "10,5", "12"); "-" stays in front of a negative number.
std::string french_decimal(double value, int decimals = 1);

} // namespace velora
