/*
 * Checks loading shared libraries at run time and finding the program's own modules. A
 * DynamicLibrary opens either a system name or a ProgramModule, and reports failure through
 * loaded(), bind() and error() instead of throwing. The module search is tried on a folder tree
 * built for the test.
 */
#include "base/dynamic_library.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A library of the system that has cos(): the C library's mathematics.
#ifdef _WIN32
constexpr const char* MATH_LIBRARY = "msvcrt.dll";
#else
// The versioned name is the one present at run time; plain libm.so usually comes with development
// files.
constexpr const char* MATH_LIBRARY = "libm.so.6";
#endif

TEST(DynamicLibraryTest, BindsFunctionsOfALibraryAndSaysWhyWhenItCannot) {
    DynamicLibrary libm(MATH_LIBRARY);
    ASSERT_TRUE(libm.loaded()) << libm.error();
    double (*cosine)(double) = nullptr;
    // ASSERT and not EXPECT: a failed bind would leave a null pointer, and the next line calls
    // through it.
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

TEST(DynamicLibraryTest, ModulesAreFoundOnlyWhereTheProgramIs) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path bin = dir / "usr" / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(find_program_module(bin, "velora-pdf.so"), std::nullopt);
    // An empty file is enough, as the search looks at names and does not load anything.
    test::write_file(dir / "usr" / "lib" / "velora-zivov" / "velora-pdf.so", "");
    EXPECT_EQ(find_program_module(bin, "velora-pdf.so"), dir / "usr" / "lib" / "velora-zivov" / "velora-pdf.so");
    // Both places now hold the module, and the one beside the program wins.
    test::write_file(bin / "velora-pdf.so", "");
    EXPECT_EQ(find_program_module(bin, "velora-pdf.so"), bin / "velora-pdf.so");

    DynamicLibrary missing(ProgramModule{"velora-no-such-module.so"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(missing.error(), "Module velora-no-such-module.so introuvable : réinstallez le paquet velora-zivov.");
    // The test programs' folder holds links to the build's modules, as a program's folder holds them.
    DynamicLibrary images(ProgramModule{"velora-images.so"});
    EXPECT_TRUE(images.loaded()) << images.error();
}

} // namespace
} // namespace velora
