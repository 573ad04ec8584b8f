/*
 * Checks french_decimal against a table of values and expected texts, then NaN on its own with the
 * default number of decimals.
 */
#include "text/french_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velora {
namespace {

TEST(FrenchDecimalTest, DecimalCommaAndNoUselessZeros) {
    const struct {
        double value;
        // An upper limit: 12.0 with one decimal gives "12", while 99.96 rounds to "100" and keeps
        // its integer zeros.
        int decimals;
        const char* text;
    } cases[] = {
        {28.8, 1, "28,8"},     {28.84, 1, "28,8"}, {28.86, 1, "28,9"}, {10.5, 1, "10,5"}, {12.0, 1, "12"},
        {0.0, 1, "0"},         {-0.04, 1, "0"},    {-2.5, 1, "-2,5"},  {99.96, 1, "100"}, {3.14159, 2, "3,14"},
        {1234.5, 1, "1234,5"}, {7.0, 0, "7"},      {7.6, 0, "8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(french_decimal(c.value, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(french_decimal(std::numeric_limits<double>::quiet_NaN()), "–");
}

} // namespace
} // namespace velora
