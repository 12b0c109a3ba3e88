// The separation tool's colour list and the screening catalogue file: default lists, key files
// written and read back, damaged files, stamping a ReportLab document (pikepdf reads the pages'
// separation information), and the catalogue's screening list.
#include "settings/sep_colour_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/screen_list_file.h"
#include "settings/settings_fixture.h"
#include "settings/xml_screenings.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace {

// One slot of a list as getEntry reports it: name and cmyk come from its out parameters, and used
// is its return value.
struct Entry {
    std::string name;
    double cmyk[4];
    bool used;
};

// Reads every slot through the public getter, so that two lists can be compared slot by slot
// without access to their storage.
std::vector<Entry> entriesOf(const SepColourList& list) {
    std::vector<Entry> out;
    for (int i = 0; i < list.count(); ++i) {
        Entry e;
        e.used = list.getEntry(i, e.name, e.cmyk);
        out.push_back(e);
    }
    return out;
}

// Puts a whole list into one comparable text: an unused colour gets a "-" after its name and every
// entry ends in a blank, so the expected strings end in a blank too.
std::string namesOf(const SepColourList& list) {
    std::string out;
    for (const Entry& e : entriesOf(list))
        out += e.name + (e.used ? "" : "-") + " ";
    return out;
}

} // namespace

TEST(SepColourList, DefaultListsStartWithTheProcessColoursFromFourOn) {
    struct Case {
        const char* path;
        int n;
        const char* names;
    };
    // With four or more slots the process colours take slots 0 to 3 and the spots follow, so 12
    // slots end in Spot8. With three slots there is no room for all four and the numbering starts
    // at Spot1 right away. A path that cannot be read gives the same default as no path.
    const Case cases[] = {
        {nullptr, 12, "Cyan Magenta Yellow Black Spot1- Spot2- Spot3- Spot4- Spot5- Spot6- Spot7- "
                      "Spot8- "},
        {nullptr, 4, "Cyan Magenta Yellow Black "},
        {nullptr, 3, "Spot1- Spot2- Spot3- "},
        {"/nonexistent/colours", 5, "Cyan Magenta Yellow Black Spot1- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SepColourList list(c.path, c.n);
        EXPECT_EQ(list.count(), c.n);
        EXPECT_EQ(namesOf(list), c.names);
    }
    SepColourList list(nullptr, 12);
    std::string name;
    double cmyk[4] = {};
    // Slot 4 is Spot1. The return value only says that it is unused; the name and the colour are
    // filled in all the same.
    EXPECT_FALSE(list.getEntry(4, name, cmyk));
    EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), (std::vector<double>{1, 0, 1, 0}));
    // Outside the list: the name it would have, green, not used.
    EXPECT_FALSE(list.getEntry(14, name, cmyk));
    // Here the number is the index plus one, 14 + 1 = 15, whereas inside this list the four
    // process colours come first and slot 4 is Spot1.
    EXPECT_EQ(name, "Spot15");
    EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), (std::vector<double>{1, 0, 1, 0}));
    list.setEntry(14, SepColourList::Plate::Separate, "Gold", nullptr); // ignored
    // A negative index is dropped like one past the end; neither call makes the list grow.
    list.setEntry(-1, SepColourList::Plate::Separate, "Gold", nullptr);
    EXPECT_EQ(list.count(), 12);
}

TEST(SepColourList, AListWrittenReadsBackEqualAndAFileOfAnotherSizeIsDiscarded) {
    fptest::TempDir dir;
    const std::string file = (dir.path() / "SepColors").string();
    SepColourList list(nullptr, 12);
    const double gold[4] = {0, 0.25, 1, 0.1};
    list.setEntry(4, SepColourList::Plate::Separate, "Gold", gold);
    // A null name leaves the slot's name alone: Magenta is only switched off and appears below as
    // "Magenta-".
    list.setEntry(1, SepColourList::Plate::Ignored, nullptr, nullptr);
    // The two escaped bytes are one UTF-8 letter, so a name outside ASCII has to survive the file
    // as well.
    list.setEntry(7, SepColourList::Plate::Separate, "Gr\xc3\xbcn", nullptr);
    ASSERT_TRUE(list.save(file.c_str()));

    SepColourList back(file.c_str(), 12);
    const std::vector<Entry> a = entriesOf(list), b = entriesOf(back);
    ASSERT_EQ(a.size(), b.size());
    // The colour values pass through decimal text on their way, hence a tolerance for them, while
    // names and flags must match exactly.
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].used, b[i].used);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(a[i].cmyk[k], b[i].cmyk[k], 1e-6);
    }
    EXPECT_EQ(namesOf(back), "Cyan Magenta- Yellow Black Gold Spot2- Spot3- Gr\xc3\xbcn Spot5- "
                             "Spot6- Spot7- Spot8- ");

    // Other sizes and damaged files give the default list; the file stays as it was.
    const std::string before = fptest::readFile(file);
    struct Case {
        const char* what;
        std::string path;
        int n;
    };
    const std::string binary = (dir.path() / "binary").string();
    // The length is given because the text starts with a NUL byte; without it the string would be
    // empty and this case would only test an empty file.
    fptest::writeFile(binary, std::string("\x00\xff\x01SCT_\x00", 8));
    const std::string cut = (dir.path() / "cut").string();
    fptest::writeFile(cut, before.substr(0, before.size() / 3));
    // Another format version, and a count that is no number.
    const std::string version = (dir.path() / "version").string();
    std::string v3 = before;
    // Without the tag, replace would get npos as its position and throw, so the test stops here
    // first.
    ASSERT_NE(v3.find("SCT_VERS=1"), std::string::npos);
    // Only the version digit changes. The rest remains a full list of 12 slots, so the version
    // alone must cause the rejection.
    v3.replace(v3.find("SCT_VERS=1"), 10, "SCT_VERS=3");
    fptest::writeFile(version, v3);
    const std::string wrongType = (dir.path() / "type").string();
    fptest::writeFile(wrongType, "SCT_VERS=1\nSCT_NUM=twelve\n");
    // 11 and 13 lie on either side of the stored 12: the count has to match exactly, and a longer
    // file is not cut down nor a shorter one filled up.
    const Case cases[] = {{"11 of 12", file, 11},         {"13 of 12", file, 13},
                          {"binary", binary, 12},         {"cut", cut, 12},
                          {"folder", dir.path().string(), 12}, {"version 3", version, 12},
                          {"count no number", wrongType, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SepColourList other(c.path.c_str(), c.n);
        EXPECT_EQ(other.count(), c.n);
        std::string name;
        double cmyk[4];
        other.getEntry(4, name, cmyk);
        // Slot 4 tells the two outcomes apart: the saved file holds Gold there, the default list
        // Spot1.
        EXPECT_EQ(name, c.n >= 5 ? "Spot1" : "");
    }
    // Rejecting a file must not overwrite it with the default list.
    EXPECT_EQ(fptest::readFile(file), before);
    EXPECT_EQ(fptest::readFile(version), v3);
    // Numbers are written with a point whatever the number locale.
    EXPECT_NE(before.find("0.25"), std::string::npos) << before;
    // Writing into a missing folder fails.
    EXPECT_FALSE(list.save((dir.path() / "missing" / "x").c_str()));
}

TEST(SepColourList, StampingGivesPageKTheUsedColourKModuloTheirNumber) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const std::filesystem::path file = dir.path() / "plates.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 20));
    SepColourList list(nullptr, 12);
    for (int i = 0; i < 12; ++i)
        list.setEntry(i, i != 5 ? SepColourList::Plate::Separate : SepColourList::Plate::Ignored,
                      nullptr, nullptr);
    settingstest::HostView view(file);
    ASSERT_NE(view.pd(), nullptr);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    ASSERT_TRUE(list.stampSeparations(&tool));
    const std::filesystem::path out = dir.path() / "stamped.pdf";
    view.saveCopy(out);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out.string()}).exitCode, 0);
    const std::string read = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    info = p.obj.get('/SeparationInfo')
    print(str(info.DeviceColorant)[1:] if info is not None else '-')
)",
                                                     {out.string()});
    std::vector<std::string> expected;
    // Slot 5, Spot2, is the ignored one, so 11 of the 12 colours remain and Spot3 follows Spot1
    // directly.
    const char* used[11] = {"Cyan",  "Magenta", "Yellow", "Black", "Spot1", "Spot3",
                            "Spot4", "Spot5",   "Spot6",  "Spot7", "Spot8"};
    std::string text;
    // The colours start over after 11 pages: k = 11, the twelfth page, gets Cyan again, and k =
    // 19, the last, gets 19 % 11 = 8, Spot6.
    for (int k = 0; k < 20; ++k)
        text += std::string(used[k % 11]) + "\n";
    EXPECT_EQ(read, text);
    // Nothing used: nothing stamped.
    SepColourList none(nullptr, 3);
    // A default list of three holds unused spots only, so there is no colour to hand out and the
    // call reports false.
    EXPECT_FALSE(none.stampSeparations(&tool));
    EXPECT_FALSE(list.stampSeparations(nullptr));
}

TEST(ScreenListFile, TheCatalogueListsItsScreeningsOnlyAfterTheScreenListTag) {
    fptest::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        int screenings; // -1: no list
        const char* names;
    };
    const std::string two = "<?xml version=\"1.0\"?>\n<ScreenList Version=\"1\">\n"
                            "<Screenings Name=\"Catalogue\">\n"
                            "<Screening Name=\"Velour Classic\">\n<Dotshapes Default=\"Round\">"
                            "</Dotshapes>\n</Screening>\n"
                            "<Screening Name=\"Stoch\" Type=\"FM\">\n</Screening>\n"
                            "</Screenings>\n</ScreenList>\n";
    // No list (-1, a null root) and a list without entries (0) are different results. The second
    // case has both tags but in the wrong order, which counts as no list.
    const Case cases[] = {
        {"two screenings", two, 2, "Velour Classic|Stoch|"},
        {"Screenings before ScreenList",
         "<Screenings><Screening Name=\"A\"/></Screenings><ScreenList/>", -1, ""},
        {"no ScreenList", "<Screenings><Screening Name=\"A\"/></Screenings>", -1, ""},
        {"empty list", "<ScreenList><Screenings Name=\"x\"></Screenings></ScreenList>", 0, ""},
        // The last screening's text ends the file: its last byte gives way to the terminator.
        {"ends the file", "<ScreenList><Screenings>\n<Screening Name=\"Last\" Type=\"AM\"/>", 1,
         "Last|"},
        {"empty file", "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir.path() / "ScreenList.xml";
        fptest::writeFile(file, c.text);
        ScreenListFile catalogue(file.c_str());
        EXPECT_EQ(catalogue.length(), c.text.size());
        XMLScreenings* root = catalogue.screenings();
        if (c.screenings < 0) {
            EXPECT_EQ(root, nullptr);
            continue;
        }
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->count(), c.screenings);
        // The first index is 0 as soon as there is an entry, and -1 for an empty list.
        EXPECT_EQ(root->firstIndex(), c.screenings > 0 ? 0 : -1);
        std::string names, key;
        for (int i = 0; i < root->count(); ++i) {
            EXPECT_TRUE(root->screening(i)->getKey(key));
            names += key + "|";
        }
        EXPECT_EQ(names, c.names);
    }
    // Screening kinds, lookups by name and attributes.
    const std::filesystem::path file = dir.path() / "two.xml";
    fptest::writeFile(file, two);
    ScreenListFile catalogue(file.c_str());
    ASSERT_NE(catalogue.screenings(), nullptr);
    XMLScreenings& root = *catalogue.screenings();
    // The first screening carries no Type attribute at all and counts as not FM.
    EXPECT_FALSE(root.screening(0)->isFM());
    EXPECT_TRUE(root.screening(1)->isFM());
    EXPECT_EQ(root.findListItem("Stoch"), root.screening(1));
    // Names are compared with regard to case.
    EXPECT_EQ(root.findListItem("stoch"), nullptr);
    EXPECT_EQ(root.list().find("Stoch"), 1);
    std::string value;
    // Default stands on the nested Dotshapes tag, not on the Screening tag itself: the lookup
    // covers the element's whole text, including its children.
    EXPECT_TRUE(root.screening(0)->getAttribute("Default", value));
    EXPECT_EQ(value, "Round");
    // value still holds "Round" from the call before; a miss must empty it, not leave the old
    // text.
    EXPECT_FALSE(root.screening(1)->getAttribute("Default", value));
    EXPECT_EQ(value, "");
    // A file that does not open gives an empty text and no list.
    ScreenListFile missing((dir.path() / "missing.xml").c_str());
    EXPECT_EQ(missing.length(), 0u);
    EXPECT_EQ(missing.screenings(), nullptr);
}

TEST(XMLScreenings, AttributesReadAsTextsAndNumbers) {
    std::string text = "<Ruling lpcm=\"60\" lpi=\"150x\" Angle=\"7.5\" Mm=\"abc\" Empty=\"\">";
    // The length includes the string's closing NUL, so a terminator put on the last byte costs no
    // character of the tag.
    XMLObject element(text.data(), text.size() + 1);
    EXPECT_EQ(element.getInt("lpcm"), 60);
    // The digits at the start count and the rest is dropped: "150x" reads as 150.
    EXPECT_EQ(element.getInt("lpi"), 150);
    EXPECT_DOUBLE_EQ(element.getDouble("Angle"), 7.5);
    // Text without a number and a missing attribute both read as 0; only getAttribute can tell
    // whether the attribute is there.
    EXPECT_EQ(element.getInt("Mm"), 0);
    EXPECT_EQ(element.getInt("Missing"), 0);
    std::string value = "x";
    // An attribute that is present but empty is a hit, unlike a missing one, and overwrites the
    // "x".
    EXPECT_TRUE(element.getAttribute("Empty", value));
    EXPECT_EQ(value, "");
    // A name that ends another attribute's name matches too: the first occurrence wins.
    std::string named = "<Screening DisplayName=\"Shown\" Name=\"Key\">";
    XMLScreening screening(named.data(), named.size() + 1);
    EXPECT_TRUE(screening.getKey(value));
    // The search for Name hits the end of DisplayName first; with the two attributes swapped the
    // key would be "Key".
    EXPECT_EQ(value, "Shown");
}
