// The sheet document's set-up and inputs, its "Sheet" record (read back with qpdf --json) and
// its debug file, on ReportLab pages.
#include "marks_replacer/pdf_sheet.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "base/config_file.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// Builds one ink and hands its ownership to the table. An alias is set only when one is given, so
// an ink without one keeps the alias state its constructor left. The default overprint of 2 is the
// unset value, which lets a test see whether setup() carried another ink's overprint over.
void addInk(SColTable& t, const char* name, int output, const char* alias = nullptr,
            int type = kColorNormal, int purpose = 0, int overprint = 2) {
    auto ink = std::make_unique<SColor>(name, type, 0, nullptr, 0.5);
    ink->setOutput(output);
    if (alias)
        ink->setAlias(alias);
    ink->setPurpose(purpose);
    ink->setOverprint(overprint);
    t.add(std::move(ink));
}

// Gives each test its own temporary folder, a two-page source PDF and an open sheet on which
// setup() has not run yet. Tests that depend on the media box, the ink table or the frame colour
// therefore call setup() first; without a frame colour, for example, drawSheetFrames() returns
// false.
class Sheet : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        source_ = xmrtest::writePages(dir_ / "sheet.pdf", 2);
        sheet_ = std::make_unique<PDFSheet>(FilePath(source_.c_str()),
                                            FilePath((dir_ / "out.pdf").c_str()),
                                            FilePath(dir_.path().c_str()), &info_, FilePath(), 0);
        // A fatal failure here also keeps the test body from running, so the tests use the sheet
        // without checking the document again.
        ASSERT_NE(sheet_->getPDDoc(), nullptr);
    }
    // Corners are in user space, lower left then upper right. The matrix is a fixed quarter turn,
    // (0, 1, -1, 0), moved by (300, 20), which is why the tests below expect a rotation of 90
    // although none of them sets one. The comment text is left empty on purpose, and the last
    // argument, 3, comes back as /Order in the sheet record.
    PlacedPDF placed(double x0, double y0, double x1, double y1,
                     PlacedPDF::Kind kind = PlacedPDF::Kind::Content, int page = 0,
                     const char* file = "/jobs/content.pdf") {
        const double clip[4] = {x0, y0, x1, y1};
        const double m[6] = {0, 1, -1, 0, 300, 20};
        return PlacedPDF(FilePath(file), page, kind, SheetSide::Front, m, clip, nullptr,
                         L"content.pdf", L"Pos 1", L"List", L"", L"obj-1", 3);
    }

    // The sheet holds the address of info_ and works on files in dir_. Members are destroyed in
    // reverse order, so sheet_ must stay declared after both of them to go first.
    fptest::TempDir dir_;
    std::filesystem::path source_;
    AnyInfo info_;
    std::unique_ptr<PDFSheet> sheet_;
};

} // namespace

// Every ink here stands for one rule of setup(): a reserved name, an alias to a removed ink, an
// alias to an ink that is absent, or a process ink printing onto a separation. The results are
// read from the sheet's own table, since setup() works on a copy.
TEST_F(Sheet, SetupNormalisesTheInks) {
    SColTable inks(20);
    addInk(inks, "Black", kOutputSeparate);
    addInk(inks, "Magenta", kOutputSeparate, nullptr, kColorOpaque, 2, 1);
    // Spot starts as a process ink with the default type and purpose, while Magenta is opaque with
    // purpose 2 and overprint 1. Any change found in Spot afterwards must therefore come from its
    // alias.
    addInk(inks, "Spot", kOutputProcess, "Magenta");
    addInk(inks, "Lack", kOutputSeparate, "NewInk");
    addInk(inks, "None", kOutputSeparate);
    addInk(inks, "Gone", kOutputSeparate, "None");
    addInk(inks, "ProofColor", kOutputSeparate, "Black");
    addInk(inks, "C", kOutputSeparate); // a short plate name: the dark placeholder is made
    const double box[4] = {0, 0, 1000, 700};
    SColor frame("Black", kColorNormal, 0, nullptr, 1);
    sheet_->setup(&inks, box, 2, &frame);
    const SColTable& t = *sheet_->inkTable();
    EXPECT_EQ(t.find("None"), nullptr);
    // Gone printed onto None. Once None is dropped it has no plate to go to, so it is kept in the
    // table but ignored rather than left with a dangling alias.
    EXPECT_EQ(t.find("Gone")->getOutput(), kOutputIgnore);
    const SColor* spot = t.find("Spot");
    // Printing onto Magenta: a separation on Magenta's plate.
    EXPECT_EQ(spot->getOutput(), kOutputSeparate);
    EXPECT_STREQ(spot->getAlias(), "Magenta");
    EXPECT_EQ(spot->getType(), kColorOpaque);
    EXPECT_EQ(spot->getPurpose(), 2);
    EXPECT_EQ(spot->getOverprint(), 2); // not a die line: overprint unset
    // Lack names NewInk as its alias, but the caller never added that ink. setup() creates it,
    // without an alias of its own, so that the alias always leads to an entry.
    ASSERT_NE(t.find("NewInk"), nullptr);
    EXPECT_EQ(t.find("NewInk")->getAlias(), nullptr);
    EXPECT_EQ(std::string(t.find("All")->getAlias()), "Black");
    EXPECT_EQ(t.find("ProofColor")->getOutput(), kOutputSeparate);
    EXPECT_STREQ(t.find("ProofColor")->getAlias(), "Black");
    const SColor* dark = t.find("KVX_DarkColor");
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->getOutput(), kOutputSeparate);
    ASSERT_NE(dark->getAlias(), nullptr);
    EXPECT_EQ(t.output, 2); // an ignored ink
    EXPECT_EQ(sheet_->mediaBox()[2], 1000);
    ASSERT_NE(sheet_->frameColor(), nullptr);
    // The caller's table is untouched.
    EXPECT_NE(inks.find("None"), nullptr);

    // A second setup() starts over instead of adding to the first: null inputs give an empty table
    // rather than a null one, no frame colour, and a media box of zeros.
    sheet_->setup(nullptr, nullptr, 0, nullptr);
    ASSERT_NE(sheet_->inkTable(), nullptr);
    EXPECT_EQ(sheet_->inkTable()->getCount(), 0);
    EXPECT_EQ(sheet_->frameColor(), nullptr);
    EXPECT_EQ(sheet_->mediaBox()[2], 0);
}

// An object is kept only if its clip shares some area with the media box; touching an edge is not
// enough. With a box of 1000 by 700, a clip starting at x = 1000 is dropped, while one starting at
// (999, 699) overlaps by one unit each way and stays. A clip larger than the whole box is kept
// too.
TEST_F(Sheet, PlacedObjectsMustOverlapTheMediaBoxAndTheListGrows) {
    const double box[4] = {0, 0, 1000, 700};
    sheet_->setup(nullptr, box, 1, nullptr);
    struct Case {
        double clip[4];
        bool kept;
    } cases[] = {{{1000, 0, 1200, 700}, false}, {{-200, 0, 0, 700}, false},
                 {{0, 700, 100, 800}, false},   {{999, 699, 1200, 800}, true},
                 {{10, 10, 20, 20}, true},      {{-5, -5, 2000, 2000}, true}};
    // A running total, checked after every call, so a wrongly kept object is reported at its own
    // case. It goes 0, 0, 0, 1, 2, 3.
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip[0]);
        sheet_->addPlacedObject(placed(c.clip[0], c.clip[1], c.clip[2], c.clip[3]));
        expected += c.kept ? 1 : 0;
        EXPECT_EQ(sheet_->placedObjects().size(), expected);
    }
}

TEST_F(Sheet, DynamicMarksDoubleTheirRoomAndTrackTheDollarNames) {
    // Fills the first block exactly: 100 marks fit in a capacity of 100, and only the 101st makes
    // it double to 200.
    for (int i = 0; i < 100; ++i)
        sheet_->addDynamicMark(DynamicMark((L"$[v" + std::to_wstring(i) + L"]").c_str(), 0,
                                           L"x", 0));
    EXPECT_EQ(sheet_->dynamicMarkCapacity(), 100);
    EXPECT_TRUE(sheet_->allDollar());
    sheet_->addDynamicMark(DynamicMark(L"plain", 0, L"x", 0));
    EXPECT_EQ(sheet_->dynamicMarkCapacity(), 200);
    EXPECT_EQ(sheet_->dynamicMarks().size(), 101u);
    // One name that is not of the dollar form is enough to turn the flag off. Clearing the list
    // turns it on again, so an empty list counts as all dollar names.
    EXPECT_FALSE(sheet_->allDollar());
    sheet_->clearDynamicMarks();
    EXPECT_TRUE(sheet_->allDollar());
    EXPECT_TRUE(sheet_->dynamicMarks().empty());
}

TEST_F(Sheet, OptionsFontFolderAndReplacedNames) {
    sheet_->setFontFolder("/fonts");
    EXPECT_STREQ(sheet_->fontFolder(), "/fonts");
    sheet_->setFontFolder("");
    EXPECT_EQ(sheet_->fontFolder(), nullptr);
    // With embedding switched off, a folder given afterwards is not reported, just as if none had
    // been set.
    sheet_->noFontEmbedding = true;
    sheet_->setFontFolder("/fonts");
    EXPECT_EQ(sheet_->fontFolder(), nullptr);
    for (int i = 0; i < 25; ++i)
        sheet_->addReplacedName(("Old" + std::to_string(i)).c_str(), "New");
    // A pair needs a non-empty old name and a non-null new one. These two calls add nothing, so
    // the count stays at the 25 from the loop.
    sheet_->addReplacedName("", "New");
    sheet_->addReplacedName("Old", nullptr);
    EXPECT_EQ(sheet_->replacedNames().size(), 25u);
    const double tint = 0.5, width = 0.25, dash = 2;
    sheet_->setClipFrameStyle(&tint, &width, &dash);
    // Each kind of frame has its own style: setting the clip frame leaves the trim frame at its
    // zero defaults.
    EXPECT_EQ(sheet_->frameStyle(PDFSheet::kClipFrame).dash, 2);
    EXPECT_EQ(sheet_->frameStyle(PDFSheet::kTrimFrame).tint, 0);
    sheet_->setResampling(300, 150, PDFSheet::ViewAlternates::Removed);
    // Clearing resets the request to remove view alternates along with the resolutions, not just
    // the numbers.
    sheet_->clearResampling();
    EXPECT_EQ(sheet_->resampling()[0], 0);
    EXPECT_FALSE(sheet_->removeViewAlternates());
}

TEST_F(Sheet, SheetRecordAndFramesReadBackFromTheSavedFile) {
    const double box[4] = {0, 0, 595, 842};
    SColor frame("Black", kColorNormal, 0, nullptr, 1);
    EXPECT_FALSE(sheet_->drawSheetFrames({.mediaBox = true, .trimBox = true},
                                         {1, 0.5, 0})); // no frame colour yet
    sheet_->setup(nullptr, box, 2, &frame);
    PlacedPDF content = placed(10, 20, 300, 400);
    const double trim[4] = {12, 22, 298, 398};
    content.setFinalPageBox(trim);
    content.layoutID = 5;
    content.bleedUse = false;
    sheet_->addPlacedObject(content);
    // The helper still passes "content.pdf" as the text for this object, yet the record is
    // expected to say marks.pdf: /File is taken from the last part of the path.
    PlacedPDF mark = placed(0, 0, 595, 30, PlacedPDF::Kind::Mark, 1, "/jobs/marks.pdf");
    mark.front = false;
    sheet_->addPlacedObject(mark);
    // The page argument counts from 0, so the record lands on the second page, which the script
    // reads as pages[1]. It has to be written before save(), because the script reads the saved
    // file.
    ASSERT_TRUE(sheet_->writeSheetRecord(1));
    EXPECT_TRUE(sheet_->drawSheetFrames({.mediaBox = true, .trimBox = true}, {1, 0.5, 0}));
    ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
    const std::filesystem::path out = dir_ / "out.pdf";
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const fptest::RunResult json = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json','--json-key=pages','--json-key=qpdf',"
         "sys.argv[1]],capture_output=True,check=True).stdout)\n"
         "objs=j['qpdf'][1]\n"
         "get=lambda ref: objs['obj:'+ref]['value']\n"
         "page=get(j['pages'][1]['object'])\n"
         "tools=page['/KRVS_Tools']\n"
         "tools=get(tools) if isinstance(tools,str) else tools\n"
         "for d in tools['/Sheet']:\n"
         "    print(sorted(d.keys()), d.get('/Page'), d.get('/Order'), d.get('/Rotate'),"
         " d.get('/CTM'), d.get('/Trim'), d.get('/Clip'), d.get('/File'), d.get('/Mark'),"
         " d.get('/Front'), d.get('/BUse'), d.get('/LayID'), d.get('/Version'))\n",
         out.string()});
    ASSERT_EQ(json.exitCode, 0) << json.out;
    // Values at their defaults are left out of the dictionaries, and the script prints None for
    // them. The content is on the front, so it has no /Front; the mark uses its bleed and has
    // layout 0, so it has no /BUse or /LayID. /Version appears only in the first entry.
    EXPECT_EQ(json.out,
              "['/BUse', '/CTM', '/Clip', '/File', '/LayID', '/Mark', '/Order', '/Page', "
              "'/Rotate', '/Trim', '/Version'] 0 3 90 [0, 1, -1, 0, 300, 20] [12, 22, 298, 398] "
              "[10, 20, 300, 400] u:content.pdf False None False 5 u:21.00.018\n"
              "['/CTM', '/Clip', '/File', '/Front', '/Mark', '/Order', '/Page', '/Rotate'] 1 3 90 "
              "[0, 1, -1, 0, 300, 20] None [0, 0, 595, 30] u:marks.pdf True False None None "
              "None\n");
}

TEST_F(Sheet, DebugFileListsTheInputs) {
    const double box[4] = {0, 0, 595, 842};
    sheet_->setup(nullptr, box, 1, nullptr);
    sheet_->addPlacedObject(placed(10, 20, 300, 400));
    sheet_->addDynamicMark(DynamicMark(L"$[JobName]", 0, L"Job 1", 0));
    sheet_->addDynamicMark(DynamicMark(L"$[Empty]", 0, L"", 0));
    sheet_->addDynamicMark(DynamicMark(L"$[PageName]", 4, nullptr, 0));
    sheet_->colorScale = 9500;
    ASSERT_TRUE(sheet_->writeDebugFile(true));
    ConfigFile cfg;
    ASSERT_EQ(cfg.Read((dir_ / "DebugSheet3.tmp").c_str()), ConfigFile::kOk);
    // Keys that belong to a placed object end in its number, counted from 1. The media box is
    // written with two decimals, matrices and clips with three. A mark with an empty text is
    // written as __Empty__, and one with a null value as MARK_ and its type, so the two cases
    // remain distinct.
    struct Want {
        const char* key;
        const char* value;
    } want[] = {{"MEDIA_BOX", "0.00 0.00 595.00 842.00"},
                {"PAGES", "1"},
                {"CTM1", "0.000 1.000 -1.000 0.000 300.000 20.000"},
                {"Cl1", "10.000 20.000 300.000 400.000"},
                {"FI1", "/jobs/content.pdf"},
                {"ROTA1", "90"},
                {"PosName1", "Pos 1"},
                {"PageObjID1", "obj-1"},
                {"COLOR_SCALE", "9500"},
                {"AUTOMATIC_MARKS", "1"},
                {"NUM_MARKS", "3"},
                {"$[JobName]", "Job 1"},
                {"$[Empty]", "__Empty__"},
                {"$[PageName]", "MARK_4"}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.key);
        const char* value = nullptr;
        ASSERT_EQ(cfg.GetString(w.key, &value), ConfigFile::kOk);
        EXPECT_STREQ(value, w.value);
    }
    const char* value = nullptr;
    EXPECT_EQ(cfg.GetString("Comment1", &value), ConfigFile::kMissing); // empty text: no key
    EXPECT_EQ(cfg.GetString("FPB1", &value), ConfigFile::kMissing);
}

TEST_F(Sheet, UnusedIgnoredProcessInksGiveWayToThePlateLetters) {
    SColTable inks(10);
    addInk(inks, "Cyan", kOutputIgnore);
    addInk(inks, "C", kOutputSeparate);
    addInk(inks, "Magenta", kOutputIgnore);
    addInk(inks, "Yellow", kOutputIgnore); // used by the contents: stays
    addInk(inks, "Y", kOutputSeparate);
    addInk(inks, "Black", kOutputSeparate); // not ignored: stays
    addInk(inks, "B", kOutputSeparate, "Black");
    sheet_->setup(&inks, nullptr, 1, nullptr);
    // The flags say which process inks the contents use, in the order cyan, magenta, yellow,
    // black. An ink gives way only if it is both ignored and unused. Cyan is removed because C
    // exists, and C takes over its ignored output; Yellow stays because its flag is true.
    sheet_->substituteProcessPlates({false, false, true, false});
    const SColTable& t = *sheet_->inkTable();
    EXPECT_EQ(t.find("Cyan"), nullptr);
    ASSERT_NE(t.find("C"), nullptr);
    EXPECT_EQ(t.find("C")->getOutput(), kOutputIgnore);
    EXPECT_EQ(t.find("C")->getPurpose(), 4);
    EXPECT_EQ(t.find("Magenta"), nullptr); // no letter M: the ink takes it as its name
    ASSERT_NE(t.find("M"), nullptr);
    EXPECT_EQ(t.find("M")->getPurpose(), 4);
    EXPECT_NE(t.find("Yellow"), nullptr);
    EXPECT_NE(t.find("Black"), nullptr);
    // Only the exact one-letter names count, and black's letter is B, not K. Longer names that
    // start with such a letter, and the empty name, are refused.
    struct Letter {
        const char* name;
        bool letter;
    } letters[] = {{"B", true}, {"C", true}, {"M", true}, {"Y", true},
                   {"K", false}, {"S1", false}, {"BB", false}, {"", false}};
    for (const Letter& l : letters) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(PDFSheet::isProcessPlateLetter(SColor(l.name, kColorNormal, 0, nullptr, 0)),
                  l.letter);
    }
}
