#include "text/search_key.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Names in the order a French reader expects: accents after their letter, then case, so a list
// of classes or dictations never puts "Émile" after "Zoé" as a byte order would.
TEST(SortedByCollationTest, OrdersAsFrenchReadersDo) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {{}, {}},
        {{"Zoé", "Émile", "eve", "élodie", "Eve"}, {"élodie", "Émile", "eve", "Eve", "Zoé"}},
        {{"CM2", "CE1", "CP", "CE2", "CM1"}, {"CE1", "CE2", "CM1", "CM2", "CP"}},
        {{"b", "a", "b"}, {"a", "b", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted_by_collation(c.given), c.sorted) << testing::PrintToString(c.given);
    }
}

} // namespace
} // namespace velora
