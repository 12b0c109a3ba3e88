/*
 * Checks that a VersionOptions record keeps its limit as a 16-bit count of ten-thousandths, that
 * both constructors fill the fields, and that comparison, assignment and assign() cover each
 * field. Equality works on the stored integer, so two limits that round to the same step make
 * equal records.
 */
#include "pdf/doc/version_options.h"

#include <gtest/gtest.h>

TEST(VersionOptions, StoresTheLimitTimesTenThousandRounded) {
    struct Case {
        double limit;
        int16_t stored;
    };
    // Halves round up: 0.00005 gives 0.5 and is stored as 1, 0.12345 gives 1234.5 and becomes
    // 1235, while 0.12344 stays 1234. 5.0 would be 50000, beyond int16_t, and is held at 32767.
    const Case cases[] = {{0.00005, 1},    {1.0, 10000},    {0.0, 0},
                          {0.12344, 1234}, {0.12345, 1235}, {5.0, 32767}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        EXPECT_EQ(VersionOptions(1, 0, k.limit).limit, k.stored);
        EXPECT_EQ(VersionOptions(0, 0, k.limit, 0, 0, 0, 0).limit, k.stored);
    }
    EXPECT_DOUBLE_EQ(VersionOptions(0, 1, 0.25).limitFraction(), 0.25);
}

TEST(VersionOptions, ConstructorsSetTheirFields) {
    // Three arguments of 1 face four options expected to be 1, so the arguments don't map one to
    // one onto options 4 to 7.
    const VersionOptions full(2, 1, 0.5, 1, 1, 1, 7);
    EXPECT_EQ(full.mode, 2);
    EXPECT_EQ(full.overprint, 1);
    EXPECT_EQ(full.limit, 5000);
    EXPECT_EQ(full.option4, 1);
    EXPECT_EQ(full.option5, 1);
    EXPECT_EQ(full.option6, 1);
    EXPECT_EQ(full.option7, 1);
    EXPECT_EQ(full.option8, 7);

    // The short form reduces its flag to 0 or 1, so 5 gives mode 1. Option 7 starts at 1, unlike
    // the other options.
    for (int flag : {0, 1, 5}) {
        SCOPED_TRACE(flag);
        const VersionOptions shortForm(flag, 1, 1.0);
        EXPECT_EQ(shortForm.mode, flag != 0 ? 1 : 0);
        EXPECT_EQ(shortForm.overprint, 1);
        EXPECT_EQ(shortForm.option4, 0);
        EXPECT_EQ(shortForm.option5, 0);
        EXPECT_EQ(shortForm.option6, 0);
        EXPECT_EQ(shortForm.option7, 1);
        EXPECT_EQ(shortForm.option8, 0);
    }
}

TEST(VersionOptions, CopiesAndComparesEveryField) {
    const VersionOptions base(2, 1, 0.5, 1, 1, 1, 7);
    EXPECT_EQ(base, VersionOptions(2, 1, 0.5, 1, 1, 1, 7));
    EXPECT_EQ(VersionOptions(0, 0, 0.50001), VersionOptions(0, 0, 0.5)) << "below the stored step";

    // Each field on its own makes records differ, and a copy carries it.
    struct Case {
        const char* field;
        void (*change)(VersionOptions&);
    };
    // Every value here must differ from the one in base, or EXPECT_NE fails; 4999 is one step
    // below the stored 5000.
    const Case cases[] = {
        {"mode", [](VersionOptions& o) { o.mode = 1; }},
        {"overprint", [](VersionOptions& o) { o.overprint = 0; }},
        {"limit", [](VersionOptions& o) { o.limit = 4999; }},
        {"option 4", [](VersionOptions& o) { o.option4 = 0; }},
        {"option 5", [](VersionOptions& o) { o.option5 = 0; }},
        {"option 6", [](VersionOptions& o) { o.option6 = 0; }},
        {"option 7", [](VersionOptions& o) { o.option7 = 0; }},
        {"option 8", [](VersionOptions& o) { o.option8 = 3; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        VersionOptions changed = base;
        k.change(changed);
        EXPECT_NE(changed, base);
        VersionOptions copy(0, 0, 0.0);
        copy = changed;
        EXPECT_EQ(copy, changed);
        VersionOptions second(0, 0, 0.0);
        // assign() returns option 8 of its source: 3 in the last row, 7 in the others.
        EXPECT_EQ(second.assign(changed), changed.option8);
        EXPECT_EQ(second, changed);
    }
}
