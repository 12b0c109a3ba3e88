#include "pdf/cos/pdf_names.h"

#include <gtest/gtest.h>

TEST(PdfNames, BlendModesByNumberAndName) {
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(blendModeFromName(blendModeName(i)), i) << i;
    EXPECT_EQ(blendModeFromName("normal"), kBlendModeUnknown);
    EXPECT_EQ(blendModeFromName(""), 0);
    EXPECT_EQ(blendModeFromName(nullptr), 0);
    EXPECT_EQ(blendModeFromName("Compatible"), 16);
    EXPECT_STREQ(blendModeName(17), "");
    EXPECT_STREQ(blendModeName(-1), "");
    EXPECT_FALSE(isBlendActive(0));
    EXPECT_FALSE(isBlendActive(16));
    EXPECT_TRUE(isBlendActive(1));
    EXPECT_TRUE(isBlendNonSeparable(12));
    EXPECT_FALSE(isBlendNonSeparable(11));
    EXPECT_TRUE(isHighBlendMode(10));
    EXPECT_FALSE(isHighBlendMode(16));
}

TEST(PdfNames, IntentsIncludeTheProgramsOwnValues) {
    struct Case {
        const char* name;
        int intent;
    } parse[] = {{"Disabled", 9},   {"FromPDF", 4},
                 {"Perceptual", 2}, {"AbsoluteColorimetric", 0},
                 {"Saturation", 3}, {"RelativeColorimetric", 1},
                 {"", 1},           {nullptr, 1},
                 {"Unknown", 5},    {"perceptual", 5}};
    for (const auto& c : parse) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(intentFromName(c.name), c.intent);
    }
    EXPECT_STREQ(intentName(9), "Disabled");
    EXPECT_STREQ(intentName(7), "Perceptual");
    EXPECT_STREQ(intentName(5), "Unknown");
    EXPECT_STREQ(intentName(42), "Unknown");
    EXPECT_EQ(std::u16string(intentNameW(6)), u"RelativeColorimetric");
    EXPECT_EQ(intentFromNameW(u"Saturation"), 3);
    EXPECT_EQ(intentFromNameW(u""), 1);
    EXPECT_EQ(intentFromNameW(u"Satur\u00e4tion"), 5);
}

TEST(PdfNames, MarkKinds) {
    EXPECT_EQ(markKindFromName("Unknown"), 4);
    EXPECT_STREQ(markKindName(4), "Unknown");
    EXPECT_STREQ(markKindName(0), "");
    EXPECT_EQ(markKindFromName(""), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(markKindFromName(markKindName(i)), i);
}
