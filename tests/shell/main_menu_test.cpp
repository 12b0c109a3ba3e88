#include "shell/main_menu.h"

#include <string>

#include <gtest/gtest.h>

#include "base/language.h"

TEST(MainMenu, HelpAddressIsBuiltOnlyFromHttpLocations) {
    struct Case {
        const char* location;
        const char* language;
        const char* helpId;
        const char* address;
    };
    const Case cases[] = {
        {"https://help.example/", "DEU", "ID_Geometry",
         "https://help.example/Tovanex_Folioprep/Version2021/de/index.htm?rhmapid=ID_Geometry"},
        {"http://help.example", "TH", nullptr,
         "http://help.example/Tovanex_Folioprep/Version2021/th"},
        {"https://h/", "PTB", "", "https://h/Tovanex_Folioprep/Version2021/pt"},
        {"https://h/", "ENU", "ID_x",
         "https://h/Tovanex_Folioprep/Version2021/en/index.htm?rhmapid=ID_x"},
        {"https://h/", "XYZ", "a&b;c",
         "https://h/Tovanex_Folioprep/Version2021/en/index.htm?rhmapid=abc"},
        {"file:///usr/bin/", "ENU", nullptr, ""},
        {"/usr/bin/xterm", "ENU", nullptr, ""},
        {"javascript:alert(1)", "ENU", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(BuildHelpAddress(c.location, LanguageIndexOfCode(c.language), c.helpId),
                  c.address);
    }
}
