#include "pdf/fonts/cjk_font_name.h"

#include <gtest/gtest.h>

#include <string>

// A number without a name of its own, such as 99, gets Arial.
TEST(CJKFontName, DefaultNamesOfTheCharacterSets) {
    const struct {
        int set;
        const char* name;
    } cases[] = {{0, "Helvetica"},
                 {1, "AdobeSongStd-Light"},
                 {2, "KozMinPr6N-Regular"},
                 {3, "AdobeMyungjoStd-Medium"},
                 {4, "ArialUnicodeMS"},
                 {5, "AdobeMingStd-Light"},
                 {6, "Wingdings"},
                 {7, "Arial"},
                 {14, "Arial"},
                 {15, "Leelawadee"},
                 {99, "Arial"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetCJKFontName(c.set), c.name) << c.set;
}

TEST(CJKFontName, StandInsKeepTheStyleAndRefuseOtherFamilies) {
    const struct {
        const char* name;
        const char* stand; // null: none
    } cases[] = {
        {"Arial", "LiberationSans"},
        {"ArialMT", "LiberationSans"},
        {"Arial,Bold", "LiberationSans-Bold"},
        {"Arial-BoldMT", "LiberationSans-Bold"},
        {"Arial-ItalicMT", "LiberationSans-Italic"},
        {"Arial,BoldItalic", "LiberationSans-BoldItalic"},
        {"Arial-BoldOblique", "LiberationSans-BoldItalic"},
        {"Leelawadee", "Loma"},
        {"Leelawadee,Bold", "Loma-Bold"},
        {"Wingdings", "D050000L"},
        {"ArialNarrow", nullptr},
        {"ArialUnicodeMS", nullptr},
        {"Helvetica", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const char* got = substituteFontName(c.name);
        // Null becomes "-" on both sides, since a std::string can't be built from a null pointer.
        EXPECT_EQ(got ? std::string(got) : "-", c.stand ? std::string(c.stand) : "-");
    }
}
