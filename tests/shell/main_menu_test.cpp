#include "shell/main_menu.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/language.h"
#include "support/test_support.h"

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

TEST(MainMenu, HelpTopicsOpenTheirShippedPageInTheLanguageOrInEnglish) {
    fptest::TempDir help;
    for (const char* f : {"en/index.html", "en/page-geometry.html", "en/trapping.html",
                          "de/trapping.html"}) {
        std::filesystem::create_directories((help / f).parent_path());
        fptest::writeFile(help / f, "<h1>page</h1>\n");
    }
    const std::string root = help.path().string();
    struct Case {
        const char* language;
        const char* helpId;
        std::string page; // empty: none
    } cases[] = {
        {"ENU", "ID_GeomCtrl_Format", root + "/en/page-geometry.html"},
        {"DEU", "ID_GeomCtrl_Bleed", root + "/en/page-geometry.html"}, // no German page
        {"DEU", "ID_TrapEditor_Modify", root + "/de/trapping.html"},
        {"ENU", nullptr, root + "/en/index.html"},
        {"ENU", "ID_NoSuchTopic", root + "/en/index.html"},
        {"ENU", "ID_Compare", ""}, // its page is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpId ? c.helpId : "none");
        EXPECT_EQ(LocalHelpPage(root, LanguageIndexOfCode(c.language), c.helpId), c.page);
    }
}
