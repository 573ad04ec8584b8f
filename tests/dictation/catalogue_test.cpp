#include "dictation/catalogue.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velora {
namespace {

namespace fs = std::filesystem;

TEST(ListClassesTest, FoldersOnly) {
    test::TempDir dir;
    fs::create_directories(dir / "CM1");
    fs::create_directories(dir / "Élèves de CE2");
    test::write_file(dir / "lisez-moi.txt", "x");
    std::vector<std::string> classes = list_classes(dir.path());
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"CM1", "Élèves de CE2"}));
    EXPECT_THROW(list_classes(dir / "absent"), CatalogueError);
}

} // namespace
} // namespace velora
