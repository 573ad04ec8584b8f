#include "store/result_uid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace velora {
namespace {

TEST(ResultUid, IsARandomVersionFourUuidInLowerCaseText) {
    // Version nibble 4, variant bits 10 (8, 9, a or b), as the results server's uuid column reads it.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uid = new_result_uid();
        EXPECT_TRUE(std::regex_match(uid, form)) << uid;
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), 1000U);
}

TEST(ResultUid, ComparedInLowerCase) {
    EXPECT_EQ(lower_case_uid("1B4E28BA-2fa1-41D2-883F-0016D3CCA427"), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
}

} // namespace
} // namespace velora
