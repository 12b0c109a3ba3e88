// Ink-set names and colour-model names for the colour tools' lists, and the conversion of an ink
// table to the built-in four-, six- and seven-ink profiles (the build's generated profiles put
// at the built-in paths of a user-data folder of the test's own) and to a chosen profile.
#include "toolui/ink_set_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "support/test_support.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui_environment.h"

namespace {

// Builds an ink table whose colours differ only in their names and keep the order given. All other
// constructor arguments are the same constants, so two such tables can be told apart only by
// names, order and count. The caller owns the table.
std::unique_ptr<SColTable> inkTable(const std::vector<const char*>& names) {
    auto table = std::make_unique<SColTable>(8);
    for (const char* name : names)
        table->add(std::make_unique<SColor>(name, 0, 0, nullptr, 0.0));
    return table;
}

// A table of the project's language file.
std::unique_ptr<FPStringTable> englishTable() {
    // The path string is a temporary that lives to the end of the Load statement, so its c_str()
    // is good for that call only.
    auto table = std::make_unique<FPStringTable>();
    table->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                0);
    return table;
}

} // namespace

TEST(InkSetNames, ProcessSetsAreNamedAndOtherTablesSummarised) {
    struct Case {
        const char* what;
        std::vector<const char*> inks;
        const char* name;
    };
    // A summary gives the process letters in table order, then "+" and the number of other inks:
    // Black, Gold, Silver is "K+2", and Magenta before Cyan gives "MCYK". Rows 1 and 5 are used
    // again by index below, so add new rows at the end.
    const Case cases[] = {
        {"CMYK", {"Cyan", "Magenta", "Yellow", "Black"}, "CMYK"},
        {"six", {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}, "Multicolor-6"},
        {"seven", {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue"},
         "Multicolor-7"},
        {"five inks with orange", {"Cyan", "Magenta", "Yellow", "Black", "Orange"}, "CMYK+1"},
        {"other order", {"Magenta", "Cyan", "Yellow", "Black"}, "MCYK"},
        {"spots", {"Black", "Gold", "Silver"}, "K+2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary ink table lives until the comparison is done, so it need not be kept in a
        // variable.
        EXPECT_EQ(GetInkSetName(inkTable(c.inks).get(), nullptr), c.name);
    }
    // No ink table at all counts as plain CMYK, not as an empty set.
    EXPECT_EQ(GetInkSetName(nullptr, nullptr), "CMYK");
    // With a text table the process sets take its texts; summaries stay.
    auto table = englishTable();
    EXPECT_EQ(GetInkSetName(nullptr, table.get()), InkText(table.get(), "IDS_CMM_UsesCMYK", ""));
    EXPECT_NE(GetInkSetName(nullptr, table.get()), "X");
    EXPECT_EQ(GetInkSetName(inkTable(cases[5].inks).get(), table.get()), "K+2");
    // The model takes its run context's table when none is given.
    ToolRunContext run(table.get());
    // Declared after the text table and the run context, so the model is destroyed before both.
    DialogData model;
    EXPECT_EQ(model.GetInkSetName(nullptr), "CMYK");
    model.AttachDocument(&run, nullptr);
    // The same six inks gave "Multicolor-6" above without texts; through the attached context they
    // must give the language file's entry.
    EXPECT_EQ(model.GetInkSetName(inkTable(cases[1].inks).get()),
              InkText(table.get(), "IDS_SpotMulticolor6", ""));
    model.DetachDocument();
}

TEST(InkSetNames, ColourModelsByComponentsAndColorants) {
    // The colours below get raw pointers to these tables. Declared first, the tables are destroyed
    // last.
    auto six = inkTable({"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"});
    auto seven = inkTable({"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue"});
    auto spots = inkTable({"Black", "Gold", "Silver"});
    // Shared by the colours below; its seven entries cover the largest component count, that of
    // the seven-ink set.
    const double values[7] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    const double white[3] = {0.9642, 1, 0.8249}, lab[3] = {50, 10, 20};
    const double range[4] = {-128, 127, -128, 127}, black[3] = {0, 0, 0};
    struct Case {
        const char* what;
        // The unique_ptr makes a row impossible to copy, so the loop below takes the rows by
        // reference.
        std::unique_ptr<SColor> color;
        const char* name;
    };
    // Without colorants the component count decides: three is "RGB", four "CMYK". With a colorant
    // table its names decide, so three components over Black, Gold, Silver are "K+2".
    Case cases[] = {
        {"Lab", std::make_unique<SColor>("L", white, lab, 0, 0.0, range, black), "CIE L*a*b*"},
        {"RGB", std::make_unique<SColor>("R", 0, 3, values, 0.0), "RGB"},
        {"three over colorants", std::make_unique<SColor>("S", 0, values, spots.get(), 0.0),
         "K+2"},
        {"six without colorants", std::make_unique<SColor>("6", 0, 6, values, 0.0),
         "Multicolor-6"},
        {"six over the orange-green set", std::make_unique<SColor>("6", 0, values, six.get(), 0.0),
         "Multicolor-6"},
        {"seven", std::make_unique<SColor>("7", 0, values, seven.get(), 0.0), "Multicolor-7"},
        {"four", std::make_unique<SColor>("4", 0, 4, values, 0.0), "CMYK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetColorModelName(c.color.get(), nullptr), c.name);
    }
    // A missing colour gives an empty name, unlike a missing ink table, which is named "CMYK".
    EXPECT_EQ(GetColorModelName(nullptr, nullptr), "");
}

TEST(InkSetNames, InkTablesConvertToTheBuiltInAndChosenProfiles) {
    fptest::UserData user;
    fptest::TempDir plugin;
    fptest::OwnEnvironment own(plugin.path().string());
    const std::filesystem::path icc = ToolEnvironment::Get()->ICCProfileFolder();
    const std::filesystem::path built = fptest::binaryDir() / "resources/profiles";
    // The path is answered although no profile has been copied there yet, so a returned path does
    // not prove that the file exists.
    EXPECT_EQ(std::string(GetDefaultCMYKProfilePath()),
              (icc / "press/ECI Offset 2009/ISOcoated_v2_eci.icc").string());
    // Without the profiles the conversion reports and answers false.
    auto spots = std::make_unique<SColTable>(4);
    const double white[3] = {0.9642, 1, 0.8249}, lab[3] = {60, 40, 50};
    const double range[4] = {-128, 127, -128, 127}, black[3] = {0, 0, 0};
    spots->add(std::make_unique<SColor>("Warm Red", white, lab, 1, 0.0, range, black));
    ToolRunContext run(nullptr);
    EXPECT_FALSE(ConvertInksForInkSet(*spots, 4, 1, &run));
    EXPECT_TRUE(run.info()->hasErrors());
    // Errors stay in the context until cleared; left in, they would fail the hasErrors() checks of
    // the conversions below.
    run.info()->clear();

    // copy_file does not create folders and throws when the target's folder is missing, so both
    // come first.
    std::filesystem::create_directories(icc / "press/ECI Offset 2009");
    std::filesystem::create_directories(icc / "Multicolor");
    std::filesystem::copy_file(built / "FOGRA39_coated.icc", GetDefaultCMYKProfilePath());
    std::filesystem::copy_file(built / "test_6CLR.icc", GetMulticolor6ProfilePath());
    std::filesystem::copy_file(built / "test_7CLR.icc", GetMulticolor7ProfilePath());
    struct Case {
        int channels;
        int components;
        const char* model;
    };
    // Five inks go to the four-ink profile and end with four components; only six and seven
    // channels give more than four.
    for (const Case& c : {Case{4, 4, "CMYK"}, Case{5, 4, "CMYK"}, Case{6, 6, "Multicolor-6"},
                          Case{7, 7, "Multicolor-7"}}) {
        SCOPED_TRACE(c.channels);
        // The conversion changes the table it is given, so each pass starts from a fresh copy of
        // the Lab-defined spot colour.
        SColTable inks(*spots);
        EXPECT_TRUE(ConvertInksForInkSet(inks, c.channels, 1, &run));
        EXPECT_FALSE(run.info()->hasErrors());
        EXPECT_EQ(inks.at(0)->getComponentCount(), c.components);
        EXPECT_EQ(GetColorModelName(inks.at(0), nullptr), c.model);
    }
    // A chosen profile: its colorants become the colours' colorant table.
    SColTable inks(*spots);
    EXPECT_TRUE(ConvertInksToProfile(inks, (built / "test_7CLR.icc").c_str(), 1, nullptr));
    EXPECT_EQ(inks.at(0)->getComponentCount(), 7);
    // A missing profile file answers false here too, with no run context to take the report.
    EXPECT_FALSE(ConvertInksToProfile(inks, (icc / "none.icc").c_str(), 1, nullptr));
}

TEST(InkSetNames, AFreshInstallationConvertsWithThePluginsOwnProfiles) {
    fptest::UserData user;
    const std::filesystem::path plugin = fptest::binaryDir() / "plug_ins";
    fptest::OwnEnvironment own(plugin.string());
    // Nothing has been put in the user's profile folder, so the path leads into the plug-in's
    // folder.
    EXPECT_EQ(std::string(GetMulticolor7ProfilePath()),
              (plugin / "profiles/Multicolor/MC7-PT1_O21_PanGr_Violet_300K98G50.icc").string());
    auto spots = std::make_unique<SColTable>(4);
    const double white[3] = {0.9642, 1, 0.8249}, lab[3] = {55, -30, 20};
    const double range[4] = {-128, 127, -128, 127}, black[3] = {0, 0, 0};
    spots->add(std::make_unique<SColor>("Leaf", white, lab, 1, 0.0, range, black));
    ToolRunContext run(nullptr);
    // The first element fixes the type as a pair of ints, which lets the others be plain braces.
    for (const auto& [channels, components] : {std::pair{4, 4}, {6, 6}, {7, 7}}) {
        SCOPED_TRACE(channels);
        SColTable inks(*spots);
        EXPECT_TRUE(ConvertInksForInkSet(inks, channels, 1, &run));
        EXPECT_FALSE(run.info()->hasErrors());
        EXPECT_EQ(inks.at(0)->getComponentCount(), components);
    }
    // A profile of the user's own at the same place is taken instead.
    const std::filesystem::path icc = ToolEnvironment::Get()->ICCProfileFolder();
    std::filesystem::create_directories(icc / "Multicolor");
    std::filesystem::copy_file(plugin / "profiles/Multicolor/MC7-PT1_O21_PanGr_Violet_300K98G50.icc",
                               icc / "Multicolor/MC7-PT1_O21_PanGr_Violet_300K98G50.icc");
    // The same call answered the plug-in's path above, so the choice is made anew when asked and a
    // profile added later is found without a restart.
    EXPECT_EQ(std::string(GetMulticolor7ProfilePath()),
              (icc / "Multicolor/MC7-PT1_O21_PanGr_Violet_300K98G50.icc").string());
}
