#include "base/dynamic_library.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A library of the system that has cos(): the C library's mathematics.
#ifdef _WIN32
constexpr const char* MATH_LIBRARY = "msvcrt.dll";
#else
constexpr const char* MATH_LIBRARY = "libm.so.6";
#endif

TEST(DynamicLibraryTest, BindsFunctionsOfALibraryAndSaysWhyWhenItCannot) {
    DynamicLibrary libm(MATH_LIBRARY);
    ASSERT_TRUE(libm.loaded()) << libm.error();
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(libm.bind(cosine, "cos"));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    void (*missing)() = nullptr;
    EXPECT_FALSE(libm.bind(missing, "velora_no_such_function"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(libm.error().find("velora_no_such_function"), std::string::npos) << libm.error();

    DynamicLibrary absent("libvelora-no-such-library.so.0");
    EXPECT_FALSE(absent.loaded());
    EXPECT_NE(absent.error().find("libvelora-no-such-library.so.0"), std::string::npos) << absent.error();
    EXPECT_FALSE(absent.bind(cosine, "cos"));
}

} // namespace
} // namespace velora
