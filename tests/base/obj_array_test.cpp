/*
 * Checks how two growable arrays resize: size is the number of slots, count the number of filled
 * ones, and the two move separately. A write past the end adds slots, and a smaller size cuts the
 * count down with it.
 */
#include "base/obj_array.h"

#include <gtest/gtest.h>

TEST(ObjArray, SettingBeyondSizeGrowsWithoutCounting) {
    ObjArray a;
    Object o;
    a.setAt(5, &o);
    EXPECT_EQ(a.size, 6);
    // The write at 5 leaves slots 0 to 4 empty, so it doesn't raise count; the write at 0 below
    // does.
    EXPECT_EQ(a.count, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.at(i), nullptr);
    a.setAt(0, &o);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(o._refCount, 1); // arrays take no references
    EXPECT_EQ(a.at(-1), nullptr);
    EXPECT_EQ(a.at(6), nullptr);
}

TEST(ULArray, GrowsByStep) {
    // With a step, growth ends on a multiple of it: 10 to 100 by 7 gives 105, which is 15 * 7, and
    // not 101, which is 10 plus 13 steps.
    struct Case {
        int32_t from, step, to, want;
    } cases[] = {{128, 0, 129, 256},
                 {100, 100, 300, 300},
                 {100, 100, 150, 200},
                 {10, 7, 100, 105},
                 {10, -1, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ULArray a;
        a.setSize(c.from, c.step);
        a.setSize(c.to);
        EXPECT_EQ(a.size, c.want);
    }
}

TEST(ULArray, KeepsFilledSlotsAcrossGrowthAndZeroesTheRest) {
    ULArray a;
    for (uint32_t i = 0; i < 200; ++i)
        a.setAt(int32_t(i), i * 3);
    EXPECT_EQ(a.count, 200);
    EXPECT_EQ(a.size, 257); // 1 slot first, then 128 more at a time
    EXPECT_EQ(a.at(199), 597u);
    EXPECT_EQ(a.at(200), 0u);
    a.setSize(50);
    EXPECT_EQ(a.size, 50);
    EXPECT_EQ(a.count, 50); // never more filled slots than slots
    a.setSize(0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
}
