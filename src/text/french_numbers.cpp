/*
 * Prints the number with snprintf, then drops trailing zeros and puts a comma for the point; NaN
 * and infinities give a dash.
 */
#include "text/french_numbers.h"

#include <cmath>
#include <cstdio>

namespace velora {

std::string french_decimal(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "–";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : decimals, value);
    std::string text = buffer;
    // Without a point the zeros count: "10" must stay "10".
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        } else {
            text[point] = ',';
        }
    }
    // -0.04 at one decimal prints "-0.0", trimmed to "-0".
    if (text == "-0") {
        text = "0";
    }
    return text;
}

} // namespace velora
