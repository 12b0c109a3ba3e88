#include "base/checked_format.h"

#include <gtest/gtest.h>

#include <string>

// A language text is a format only when its conversions fit the one argument; otherwise it is
// shown as it stands with the argument after it.
TEST(CheckedFormat, TextsFilledOnlyWhenTheirConversionsFitTheArgument) {
    struct Case {
        const char* format;
        bool integer;
        const char* shown;
        bool used;
    };
    const Case cases[] = {
        {"Set %s deleted", false, "Set Gold deleted", true},
        {"[%-6s]", false, "[Gold  ]", true},
        {"%.2s", false, "Go", true},
        {"no conversion, 100%%", false, "no conversion, 100%", true},
        {"%d sets", false, "%d sets Gold", false},
        {"%s and %s", false, "%s and %s Gold", false},
        {"%ls", false, "%ls Gold", false},
        {"%n", false, "%n Gold", false},
        {"%*s", false, "%*s Gold", false},
        {"%1$s", false, "%1$s Gold", false},
        {"unfinished %", false, "unfinished % Gold", false},
        {"%d pages", true, "42 pages", true},
        {"%05x|%%", true, "0002a|%", true},
        {"%ld", true, "42", true},
        {"100%% of %u", true, "100% of 42", true},
        {"%c", true, "*", true},
        {"%s pages", true, "%s pages 42", false},
        {"%p", true, "%p 42", false},
        {"%f", true, "%f 42", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char out[64];
        const bool used = c.integer ? FormatWithInteger(out, sizeof out, c.format, 42)
                                    : FormatWithText(out, sizeof out, c.format, "Gold");
        EXPECT_EQ(used, c.used);
        EXPECT_STREQ(out, c.shown);
    }
    // Results longer than the buffer are cut, never written past it.
    char small[8];
    FormatWithText(small, sizeof small, "%s%s", "abcdefghij");
    EXPECT_EQ(std::string(small), "%s%s ab");
    FormatWithText(small, sizeof small, "%99999s", "x");
    EXPECT_EQ(std::string(small).size(), 7u);
    EXPECT_EQ(FormatWithText("%s!", "ok"), "ok!");
    EXPECT_EQ(FormatWithInteger("%i", -7), "-7");
}
