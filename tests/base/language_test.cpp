/*
 * Tests three steps around language codes: MapLanguageCode rewrites a code in place,
 * LanguageIndexOfCode turns a code into an index from 0 to 12, and HelpLanguageFolder turns that
 * index into a folder name. Index 0, English, is the fallback for unknown input.
 */
#include "base/language.h"

#include <string>

#include <gtest/gtest.h>

TEST(Language, MapsHostCodesToThePluginsCodes) {
    struct Case {
        const char* host;
        const char* mapped;
    };
    const Case cases[] = {{"CHN", "CHS"}, {"CHT", "CHS"}, {"GER", "DEU"}, {"SPA", "ESP"},
                          {"FRE", "FRA"}, {"PTB", "POR"}, {"RUM", "ROM"}, {"RON", "ROM"},
                          {"ITA", "ITA"}, {"RUS", "RUS"}, {"ENU", "ENU"}, {"cht", "cht"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The zeroed fourth byte ends the string after three letters are copied.
        char code[4] = {};
        std::copy(c.host, c.host + 3, code);
        MapLanguageCode(code);
        EXPECT_STREQ(code, c.mapped);
    }
}

// Mixed case is unknown: "deu" gives 1 but "Deu" gives 0.
TEST(Language, IndexOfCodeMatchesUpperOrLowerCaseOnly) {
    struct Case {
        const char* code;
        int index;
    };
    const Case cases[] = {
        {"ENU", 0}, {"DEU", 1},  {"deu", 1},  {"Deu", 0},  {"GER", 1},  {"ESP", 2}, {"spa", 2},
        {"FRA", 3}, {"FRE", 3},  {"ITA", 4},  {"JPN", 5},  {"CHS", 6},  {"CHT", 6}, {"CHN", 6},
        {"KOR", 7}, {"POR", 8},  {"PTB", 8},  {"RUS", 9},  {"THA", 10}, {"TH", 10}, {"th", 10},
        {"Th", 0},  {"ROM", 11}, {"RUM", 11}, {"RON", 11}, {"HUN", 12}, {"XYZ", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LanguageIndexOfCode(c.code), c.index);
    }
    EXPECT_EQ(LanguageIndexOfCode(nullptr), 0);
}

TEST(Language, HelpFoldersByIndex) {
    // The order must match the indices above: "PTB" gives 8, and entry 8 is "pt".
    const char* expected[] = {"en", "de", "es", "fr", "it", "ja", "zh",
                              "ko", "pt", "ru", "th", "ro", "hu"};
    for (int i = 0; i < 13; ++i)
        EXPECT_STREQ(HelpLanguageFolder(i), expected[i]);
    EXPECT_STREQ(HelpLanguageFolder(-1), "en");
    EXPECT_STREQ(HelpLanguageFolder(13), "en");
    EXPECT_STREQ(HelpLanguageFolder(LanguageIndexOfCode("PTB")), "pt");
}
