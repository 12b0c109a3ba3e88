// The coating tool's model: the flag word, the separation's maximum, the "COAT_*" keys and the
// "SCVarnish" ink file read back equal (an amount of 0 included, Windows-1252 ink names), the
// ink types of old files, the template rules, binding a ReportLab document, and the coating and
// spot-colour batch descriptions inside the buffer they are given.
#include "settings/coating_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/message_capture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/coating/coating_batch_description.h"
#include "tools/spot/spot_batch_description.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

// The table is built on the first call and kept in a function-local static. It is never deleted,
// so pointers handed to run contexts, message lists and SetStringTable stay good until the process
// ends.
FPStringTable* coatEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// The module's text table is the English one while the object lives.
class CoatEnglishTexts {
public:
    // SetStringTable hands back the table that was set before. It is kept in old_ so that the
    // destructor can put it back, also when a failed ASSERT leaves the test early. Nested objects
    // must end in reverse order, or an outer table is restored too soon.
    CoatEnglishTexts() : old_(SetStringTable(coatEnglish())) {}
    ~CoatEnglishTexts() { SetStringTable(old_); }

private:
    FPStringTable* old_;
};

// The lines of a description buffer up to its end mark.
std::vector<std::string> coatLines(const char* buffer) {
    std::vector<std::string> lines;
    // The lines lie one after another, each with its own null, and an empty one ends the list:
    // "ab\0c\0\0" gives "ab" and "c". Each step skips the text and its null. A buffer without the
    // end mark would be read past its end.
    for (const char* p = buffer; *p; p += std::strlen(p) + 1)
        lines.emplace_back(p);
    return lines;
}

} // namespace

TEST(CoatingData, TheObjectKindsMakeTheEnginesFlagWord) {
    Settings settings;
    struct Case {
        const char* what;
        bool full, background, text, graphic, bitmap, image, shade;
        // The expected word is the sum of the kinds' bits: background 2048 and text 2 give 2050,
        // graphic alone is 4 + 1, bitmap and image together are 64 + 32, and shadings 16 + 8. Full
        // page gives 4095, all twelve low bits, whatever the other switches say.
        int32_t flags;
    } cases[] = {
        {"full page wins", true, true, true, true, true, true, true, 4095},
        {"text and background", false, true, true, false, false, false, false, 2050},
        {"graphic alone", false, false, false, true, false, false, false, 5},
        {"bitmap and image", false, false, false, false, true, true, false, 96},
        {"shadings", false, false, false, false, false, false, true, 24},
        {"nothing", false, false, false, false, false, false, false, 0},
    };
    CoatingData model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One model serves all the cases, so every switch has to be set in each pass; one left out
        // would keep the value of the case before.
        model.fullPage = c.full;
        model.background = c.background;
        model.text = c.text;
        model.graphic = c.graphic;
        model.bitmap = c.bitmap;
        model.image = c.image;
        model.shade = c.shade;
        EXPECT_EQ(model.ObjectFlags(), c.flags);
    }
    // The type only picks the sign: 0 gives no spread, 1 the negative value, 2 the positive one.
    // The test never sets model.spread, so the 0.25 here is the model's default, and changing that
    // default changes these numbers.
    struct Spread {
        int type;
        double value;
    } spreads[] = {{0, 0}, {1, -0.25}, {2, 0.25}};
    for (const Spread& s : spreads) {
        model.spreadType = s.type;
        EXPECT_EQ(model.SpreadValue(), s.value) << s.type;
    }
    // No parameter sets: both answer true and change nothing.
    CoatingData before(model);
    EXPECT_TRUE(model.SelectSet(3));
    EXPECT_TRUE(model.SelectSetByName("anything"));
    // The copy was taken just before the two calls, so equality here means that neither moved a
    // field.
    EXPECT_TRUE(model.IsEqual(before));
}

TEST(CoatingData, TheSeparationSetsTheMaximumOnlyWhenItChanges) {
    Settings settings;
    CoatingData model;
    EXPECT_EQ(model.maximum, 99900);
    struct Case {
        const char* name;
        // The cases run on one model, so their order matters: a maximum is set only when the name
        // differs from the last. The null name follows "All" so that the return from 10000 to
        // 99900 can be seen; straight after "" it would show nothing. CMYK gets 40000, four times
        // the 10000 of a single separation.
        int maximum;
    } cases[] = {{"CMYK", 40000}, {"Orange", 10000}, {"", 99900}, {"All", 10000}, {nullptr, 99900}};
    for (const Case& c : cases) {
        model.SetSeparationName(c.name);
        EXPECT_EQ(model.maximum, c.maximum) << (c.name ? c.name : "(none)");
    }
    // The loop ended with no separation, so this call is a change and sets 40000. The second call
    // with the same name is not, and so must leave the 12345 entered by hand.
    model.SetSeparationName("CMYK");
    model.maximum = 12345;
    model.SetSeparationName("CMYK");
    EXPECT_EQ(model.maximum, 12345);
}

TEST(CoatingData, KeysAndInksAreWrittenAndReadBackEqual) {
    Settings settings;
    // The two escaped bytes are one letter, a with an umlaut. A hex escape takes in every hex
    // digit after it; the "n" is none, so the literal need not be split here.
    const std::string name = "Lack gl\xc3\xa4nzend"; // UTF-8 in the model
    {
        CoatingData model;
        const double cmyk[4] = {0.2, 0, 0.4, 0};
        model.coatingInks()->add(std::make_unique<SColor>(name.c_str(), kColorTransparent, 4,
                                                          cmyk, -1));
        model.SetCoatingInk(name.c_str());
        model.fullPage = false;
        model.text = true;
        model.shade = true;
        // Zero differs from the default of 10000 and must be written as a key of its own. If it
        // were left out as if it were empty, the next model would read 10000.
        model.amount = 0;
        model.pageBox = 3;
        model.SetSeparationName("CMYK");
        model.spread = 0.25;
        model.spreadType = 2;
        model.roundJoins = false;
        model.SetLengthUnit(4);
        // A model reads the stored values when it is constructed, so the writing has to come
        // before "again" is declared.
        model.WriteSettings();
        EXPECT_EQ(Settings::value("COAT_AMOUNT"), "0");
        // The spread is stored as a whole number, 10000 to the unit: 0.25 becomes 2500.
        EXPECT_EQ(Settings::value("COAT_SPREAD"), "2500");
        EXPECT_EQ(Settings::value("COAT_SNAME"), "CMYK");
        EXPECT_EQ(Settings::value("COAT_FULL_PAGE"), "0");
        CoatingData again;
        EXPECT_TRUE(again.IsEqual(model));
        // Amount, ink name and ink type are also checked one by one, so the test doesn't rest on
        // IsEqual alone for them.
        EXPECT_EQ(again.amount, 0);
        EXPECT_EQ(again.coatingInk(), name);
        ASSERT_EQ(again.coatingInks()->getCount(), 1);
        EXPECT_EQ(std::string(again.coatingInks()->at(0)->getName()), name);
        EXPECT_EQ(again.coatingInks()->at(0)->getType(), kColorTransparent);
        // The default amount and empty texts leave their keys out.
        again.amount = 10000;
        again.SetCoatingInk(nullptr);
        again.SetSeparationName(nullptr);
        again.WriteSettings();
        EXPECT_EQ(Settings::value("COAT_AMOUNT"), "<missing>");
        EXPECT_EQ(Settings::value("COAT_VNAME"), "<missing>");
        EXPECT_EQ(Settings::value("COAT_SNAME"), "<missing>");
        EXPECT_EQ(CoatingData().amount, 10000);
    }
    // An older file without "InkTypeSet": proof and inspection colours become die lines, the
    // others transparent.
    const fs::path inks = settings.user() / "ColorTables" / CoatingData::kInkFile;
    {
        SColTable table(4);
        const double cmyk[4] = {0, 0, 0, 0.5};
        table.add(std::make_unique<SColor>("ProofColor", 0, 4, cmyk, -1));
        table.add(std::make_unique<SColor>("Gloss", 2, 4, cmyk, -1));
        ConfigFile file;
        table.writeConfig(file);
        // The ink file is read in the model's constructor, so it must be on disk before "old" is
        // declared. No InkTypeSet key is added to it, which is what marks it as an older file.
        ASSERT_EQ(file.Write(inks.c_str()), ConfigFile::kOk);
    }
    CoatingData old;
    ASSERT_EQ(old.coatingInks()->getCount(), 2);
    EXPECT_EQ(old.coatingInks()->find("ProofColor")->getType(), kColorDieline);
    EXPECT_EQ(old.coatingInks()->find("Gloss")->getType(), kColorTransparent);
}

TEST(CoatingData, TemplatesComeFromTheFolderOrTheDefaultFolder) {
    Settings settings;
    CoatingData model;
    const fs::path standard = settings.user() / CoatingData::kTemplateFolder;
    EXPECT_TRUE(fs::is_directory(standard));
    // The model gives its folder with a closing slash, so the expected path needs one too:
    // fs::path counts "dir" and "dir/" as different.
    EXPECT_EQ(fs::path(model.templateFolder()), fs::path(standard.string() + "/"));
    EXPECT_EQ(model.templateFile(), CoatingData::kDefaultTemplate);
    fptest::TempDir dir;
    // One byte is enough, since SetTemplate takes the file without needing a readable PDF in it.
    std::ofstream(dir.path() / "b.pdf") << "x";
    std::ofstream(dir.path() / "a.pdf") << "x";
    CoatingData fresh;
    fresh.SetTemplate(dir.path().c_str(), "missing.pdf");
    EXPECT_EQ(fresh.templateFile(), CoatingData::kDefaultTemplate); // a file set stays
    fresh.SetTemplate(dir.path().c_str(), "b.pdf");
    EXPECT_EQ(fresh.templateFile(), "b.pdf");
    EXPECT_EQ(fs::path(fresh.templateFolder()), fs::path(dir.path().string() + "/"));
    // A name reaching out of the folder is not taken.
    fresh.SetTemplate(dir.path().c_str(), "../a.pdf");
    EXPECT_EQ(fresh.templateFile(), "b.pdf");
    // A folder that went missing falls back to the default folder.
    fresh.SetTemplate((dir.path() / "gone").c_str(), nullptr);
    // The expected folder is the one set before, not the standard one: a call with a folder that
    // does not exist leaves the model's folder as it was.
    EXPECT_EQ(fs::path(fresh.templateFolder()), fs::path(dir.path().string() + "/"));
    // TemplatePath only joins text, and neither folder has to exist. A closing backslash counts as
    // a separator and gets nothing added; "/forms" has none, so a slash is put in.
    EXPECT_EQ(CoatingData::TemplatePath("C:\\forms\\", "t.pdf"), "C:\\forms\\t.pdf");
    EXPECT_EQ(CoatingData::TemplatePath("/forms", "t.pdf"), "/forms/t.pdf");
}

TEST(CoatingData, BindingTakesTheDocumentInksAndAddsVarnish) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "spot.pdf";
    ASSERT_TRUE(settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColorSep\n"
        "c.setFillColor(CMYKColorSep(0, 0.5, 1, 0, spotName='Gold'))\n"
        "c.rect(100, 100, 200, 200, stroke=0, fill=1)\nc.showPage()\n",
        file));
    HostView view(file);
    ToolRunContext run(coatEnglish());
    CoatingData model;
    // Orange is set before binding on purpose: it brings the maximum down to 10000. Binding finds
    // no such ink in the document and clears the name, which has to bring the maximum back to
    // 99900 as well.
    model.SetSeparationName("Orange");
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_NE(model.documentInks(), nullptr);
    EXPECT_TRUE(model.documentInks()->contains("Gold"));
    EXPECT_TRUE(model.documentInks()->contains("Cyan"));
    EXPECT_EQ(model.coatingInk(), CoatingData::kDefaultInk);
    EXPECT_EQ(model.coatingInks()->find("Varnish")->getType(), kColorTransparent);
    EXPECT_EQ(model.separation(), ""); // not in the document
    EXPECT_EQ(model.maximum, 99900);
    // Varnish is in the model's own ink list by now, but the question is about the document's
    // inks. Gold, which the page is painted with, answers true.
    EXPECT_FALSE(model.HasCoatingInk());
    model.SetCoatingInk("Gold");
    EXPECT_TRUE(model.HasCoatingInk());
    model.SetCoatingInk("Varnish");
    model.DetachDocument();
    // The test never calls WriteSettings itself; the ink table must be on disk once the document
    // has been bound and detached.
    EXPECT_TRUE(fs::is_regular_file(settings.user() / "ColorTables" / CoatingData::kInkFile));
    EXPECT_EQ(CoatingData().coatingInk(), "Varnish");
}

// A damaged "SCVarnish" is refused whole, not read up to the damage: binding names it as the
// batch command does (its read error, then the table and the key), and the file is kept.
TEST(CoatingData, ADamagedInkTableIsRefusedWithTheBatchCommandsMessage) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "spot.pdf";
    ASSERT_TRUE(settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColorSep\n"
        "c.setFillColor(CMYKColorSep(0, 0.5, 1, 0, spotName='Gold'))\n"
        "c.rect(100, 100, 200, 200, stroke=0, fill=1)\nc.showPage()\n",
        file));
    const std::string table = "SCT_VERS=1\nSCT_NUM=2\nSCT_NAME0=Gloss\n"
                              "SCT_VAL0=1 2 0 4 -1 1 0 1 0 0 0 0 0\nSCT_NAME1=Matt\n"
                              "SCT_VAL1=1 2 0 4 -1 1 0 1 0 0 0 0 0\nInkTypeSet=1\n";
    // Only the first match is replaced, so a text found under both inks changes the first: "1 2 0
    // 4 -1 1 0 1" is damaged in SCT_VAL0. To reach the second ink, the searched text must include
    // its key. A text that is not found makes replace throw.
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = table;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* key; // null: the table serves
    };
    // In the first case the key with its equals sign takes 9 of the 14 characters kept, which
    // leaves "1 2 0", three of the thirteen values.
    const Case cases[] = {
        {"the second ink's values cut", table.substr(0, table.find("SCT_VAL1=") + 14),
         "SCT_VAL1"},
        {"a value that is no number", changed("1 2 0 4 -1 1 0 1", "1 2 0 4 nan 1 0 1"),
         "SCT_VAL0"},
        {"an output mode out of range", changed("SCT_VAL1=1 2 0", "SCT_VAL1=1 2 9"), "SCT_VAL1"},
        {"as written", table, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path inks = settings.user() / "ColorTables" / CoatingData::kInkFile;
        fs::create_directories(inks.parent_path());
        fptest::writeFile(inks, c.text);
        HostView view(file);
        ToolRunContext run(coatEnglish());
        settingstest::CapturedMessages list;
        list.table = coatEnglish();
        run.reportList = &list;
        CoatingData model;
        // Binding says what is wrong with the tool's files: it answers false then.
        EXPECT_EQ(model.AttachDocument(&run, view.view()), c.key == nullptr) << list.text();
        // The messages are copied before detaching, so the checks below see only what was said up
        // to the end of binding.
        const std::string said = list.text();
        model.DetachDocument();
        if (!c.key) {
            // Matt is the second ink, so finding it shows that the table was read to its end.
            EXPECT_NE(model.coatingInks()->find("Matt"), nullptr) << said;
            EXPECT_EQ(said.find("refused"), std::string::npos) << said;
            continue;
        }
        // Gloss comes first and is undamaged in two of the three refused cases, yet it must be
        // missing: no ink read before the damage may be kept.
        EXPECT_EQ(model.coatingInks()->find("Gloss"), nullptr) << said;
        EXPECT_NE(said.find("The file could not be read: " + inks.string()), std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string("The parameter set was refused before the run: "
                                        "\"SCVarnish\", key \"") +
                            c.key + "\""),
                  std::string::npos)
            << said;
        // This is compared after DetachDocument, so neither binding nor detaching may write the
        // model's own table over the damaged file.
        EXPECT_EQ(fptest::readFile(inks), c.text); // kept for the user to mend
    }
}

TEST(CoatingBatchDescription, LinesAsTheBatchListShowsThem) {
    Settings settings;
    CoatEnglishTexts english;
    struct Case {
        const char* what;
        // At most three kinds go on a line, so Image starts a second one. A spread of 0 and a flag
        // word of 0 give no line. The spread is held in points and shown in the unit: 0.25 pt is
        // 0.088 mm, shown as 0.09, and 1 pt is 352.78 micrometres.
        CoatingBatchDescription params;
        std::vector<std::string> lines;
    } cases[] = {
        {"four kinds in two lines",
         {"Varnish", 0.5, 0, 2 | 1 | 4 | 64 | 32, false, true, 0},
         {"Colour: Varnish 50.0%", "Text / Graphics / Bitmap", "Image"}},
        {"full page, no ink, a spread in millimetres",
         {"", 1, 0.25, 4095, true, true, 1},
         {"Colour: No colour conversion 100.0%", "Full page", "Spread: 0.09 mm round joins"}},
        {"mitred, in points",
         {"Gloss", 1, 0.5, 2048, false, false, 0},
         {"Colour: Gloss 100.0%", "Background", "Spread: 0.50 pt mitred joins"}},
        {"micrometres have no suffix",
         {"Gloss", 1, 1, 0, false, true, 5},
         {"Colour: Gloss 100.0%", "Spread: 352.78round joins"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[512];
        // The filler is not zero, so a missing null or end mark can't be hidden by bytes that
        // happened to be null already.
        std::memset(buffer, 'x', sizeof buffer);
        char* end = DescribeCoatingParams(c.params, buffer, sizeof buffer);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(*end, '\0');
        EXPECT_EQ(coatLines(buffer), c.lines);
    }
    // A small buffer: whole lines only, the end mark inside, nothing written beyond.
    for (size_t size : {1, 5, 22, 23, 24, 30}) {
        // The first line, "Colour: Varnish 50.0%", has 21 characters and needs 22 bytes with its
        // null and 23 with the end mark. So 22 is just too small, 23 just enough, and 30 still too
        // small for the second line.
        SCOPED_TRACE(size);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        char* end = DescribeCoatingParams(cases[0].params, buffer, size);
        ASSERT_NE(end, nullptr);
        // The returned pointer is the end mark itself, so it must lie inside the given size. With
        // a size of 1 that leaves only the first byte, an empty list.
        EXPECT_LT(end, buffer + size);
        for (size_t i = size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'x') << i;
        const std::vector<std::string> lines = coatLines(buffer);
        // Only the lines that came out are compared, each with the full text expected at its
        // place, so a line cut short fails. How many fitted is not checked.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], cases[0].lines[i]);
    }
    char spot[64];
    DescribeSpotParams("", spot, sizeof spot);
    EXPECT_EQ(coatLines(spot), std::vector<std::string>{"Local set: "});
    DescribeSpotParams("Press", spot, sizeof spot);
    EXPECT_EQ(coatLines(spot), std::vector<std::string>{"Local set: Press"});
    // With no bytes at all there is no place even for the end mark, so the answer is null and not
    // a pointer to it.
    EXPECT_EQ(DescribeSpotParams("Press", spot, 0), nullptr);
}
