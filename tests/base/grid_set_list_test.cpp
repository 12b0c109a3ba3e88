#include "base/grid_set_list.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(GridSetList, ReadsTheSetNamesOfItsFolderSorted) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "GridSets" / "folder.xml");
    for (const char* file : {"Zeta.xml", "alpha.xml", "Beta.grid"})
        fptest::writeFile(dir / "GridSets" / file, "<GridSet/>");
    GridSetList grids((dir / "GridSets").string());
    EXPECT_EQ(grids.GetSetNames(), (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
    EXPECT_EQ(grids.GetSetCount(), 3);
    EXPECT_EQ(grids.GetSetName(1), "Zeta");
    EXPECT_EQ(grids.GetSetName(3), "");
    EXPECT_EQ(grids.GetSetName(-1), "");
    EXPECT_EQ(GridSetList((dir / "missing").string()).GetSetCount(), 0);
    EXPECT_EQ(GridSetList().GetSetCount(), 0);
}
