#include "base/grid_data.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(GridData, ReadsTheSetNamesOfItsFolderSorted) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "GridSets" / "folder.xml");
    for (const char* file : {"Zeta.xml", "alpha.xml", "Beta.grid"})
        fptest::writeFile(dir / "GridSets" / file, "<GridSet/>");
    GridData grids((dir / "GridSets").string());
    EXPECT_EQ(grids.GetSetNames(), (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
    EXPECT_EQ(grids.GetSetCount(), 3);
    EXPECT_EQ(grids.GetSetName(1), "Zeta");
    EXPECT_EQ(grids.GetSetName(3), "");
    EXPECT_EQ(grids.GetSetName(-1), "");
    EXPECT_EQ(GridData((dir / "missing").string()).GetSetCount(), 0);
    EXPECT_EQ(GridData().GetSetCount(), 0);
}
