// A document part over host documents: the kinds and slots of its positions as a table, the
// selection from position flags, blank counts, papers, rotations, the register text and the
// part's keys of the montage text.
#include "tools/document_assembly/da_doc_part.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "pdf/cos/support/cos_host.h"
#include "support/reader_boxes.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_paper_table.h"

namespace {

// Parts get the addresses of info_ and papers_, which live as long as the test, so a part held in
// a test body goes first. Declare the TestDoc before its part for the same reason.
class DADocPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so no host call is made without a
        // display.
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    std::unique_ptr<DADocPart> part(costest::TestDoc& doc) {
        return std::make_unique<DADocPart>(doc.pd(), &info_, FilePath("/tmp"), &papers_);
    }
    AnyInfo info_;
    DAPaperTable papers_;
};

std::string value(const ConfigFile& text, const char* key) {
    const char* v = nullptr;
    return text.GetString(key, &v) == ConfigFile::kOk && v ? v : "<none>";
}

// A position's kind is the 0-based source page, or -1 for a blank page, -2 for the back of a
// one-sided sheet and -3 for the filler that makes the count even. Slots follow the position
// order, not the page order: reversing pages 3..6 gives kinds 6, 5, 4, 3 but slots 3, 4, 5, 6.
TEST_F(DADocPartTest, PositionKindsAndSlotsAsATable) {
    struct Case {
        const char* what;
        int pages;
        int first, last; // selection, 0-based
        int blanks;
        bool even, oneSided, inverse;
        std::vector<int> kinds;
        std::vector<int> slots;
    };
    // In "5 of 7 with 2 blanks", 5 + 2 = 7 is odd, so a filler makes 8 positions. The blanks take
    // slots 7 and 8, counted on from the document's 7 pages and not from the 5 selected, and the
    // filler shares the last slot. One-sided printing doubles after padding: 7 pages become 8,
    // then 16 positions, and a back shares the slot of its front.
    const Case cases[] = {
        {"7 pages padded",
         7,
         0,
         6,
         0,
         true,
         false,
         false,
         {0, 1, 2, 3, 4, 5, 6, -3},
         {0, 1, 2, 3, 4, 5, 6, 6}},
        {"7 pages one-sided",
         7,
         0,
         6,
         0,
         true,
         true,
         false,
         {0, -2, 1, -2, 2, -2, 3, -2, 4, -2, 5, -2, 6, -2, -3, -2},
         {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6}},
        {"5 of 7 with 2 blanks",
         7,
         0,
         4,
         2,
         true,
         false,
         false,
         {0, 1, 2, 3, 4, -1, -1, -3},
         {0, 1, 2, 3, 4, 7, 8, 8}},
        {"reverse 3..6", 7, 3, 6, 0, true, false, true, {6, 5, 4, 3}, {3, 4, 5, 6}},
        {"reverse 3..6 not padded, one blank",
         7,
         3,
         6,
         1,
         false,
         false,
         true,
         {6, 5, 4, 3, -1},
         {3, 4, 5, 6, 7}},
        {"one page padded", 1, 0, 0, 0, true, false, false, {0, -3}, {0, 0}},
    };
    for (const Case& c : cases) {
        costest::TestDoc doc(c.pages);
        auto p = part(doc);
        // A new part already selects its whole document, so the one-page case needs no range.
        if (c.pages > 1)
            p->Selection().setRange(PageRange::kPageList, c.first, c.last);
        p->SetBlankCount(c.blanks);
        p->SetPadToEven(c.even);
        p->SetOneSided(c.oneSided);
        p->SetInverse(c.inverse);
        // Fatal, because a wrong count would make the position checks below meaningless.
        ASSERT_EQ(p->GetPageCount(DADocPart::Inserts::Without), static_cast<int>(c.kinds.size()))
            << c.what;
        for (size_t k = 0; k < c.kinds.size(); ++k) {
            EXPECT_EQ(p->GetSourcePage(static_cast<int>(k)), c.kinds[k]) << c.what << " " << k;
            EXPECT_EQ(p->GetSlot(static_cast<int>(k)), c.slots[k]) << c.what << " " << k;
        }
        // Position -1 stands for the separator ahead of the pages, and the first position past the
        // end reads as kBeyond.
        EXPECT_EQ(p->GetSourcePage(-1), DADocPart::kSeparator);
        EXPECT_EQ(p->GetSourcePage(p->GetPageCount(DADocPart::Inserts::Without)),
                  DADocPart::kBeyond);
        // Inserts are added after padding and doubling, so the even count is not restored: 8
        // positions with 3 inserts give 11.
        p->SetInsertCount(3);
        EXPECT_EQ(p->GetPageCount(DADocPart::Inserts::With),
                  p->GetPageCount(DADocPart::Inserts::Without) + 3);
    }
}

// The limit is inclusive: 100 pages still start expanded, 150 do not.
TEST_F(DADocPartTest, ANewPartStartsExpandedUpTo100PagesAndSelectsFromFlags) {
    costest::TestDoc big(150);
    costest::TestDoc hundred(100);
    EXPECT_FALSE(part(big)->Expanded());
    EXPECT_TRUE(part(hundred)->Expanded());
    EXPECT_TRUE(part(hundred)->Selected());
    EXPECT_TRUE(part(hundred)->PadToEven());

    costest::TestDoc doc(5);
    auto p = part(doc);
    p->SetBlankCount(2); // positions 0-4 pages, 5-6 blank, 7 filler
    // Flags go by position. 0, 2 and 3 keep pages 1, 3 and 4; of the blanks at 5 and 6 only the
    // second is kept, so the blank count falls to 1. The set flag of the filler at 7 adds neither
    // a page nor a blank.
    const uint8_t flags[] = {1, 0, 1, 1, 0, 0, 1, 1};
    p->SetPageSelection(flags);
    EXPECT_EQ(p->BlankCount(), 1);
    EXPECT_EQ(std::string(p->Selection().format().get()), "1,3-4");
    // Flags that choose no page leave the former selection in place instead of emptying it.
    const uint8_t none[] = {0, 0, 0, 0, 0};
    p->SetPageSelection(none);
    EXPECT_EQ(std::string(p->Selection().format().get()), "1,3-4");
    // Three selected pages sit at positions 0 to 2. One-sided, they move to 0, 2 and 4, and
    // position 5 is the back of the last one.
    EXPECT_TRUE(p->IsLastSourcePosition(2));
    p->SetOneSided(true);
    EXPECT_TRUE(p->IsLastSourcePosition(4));
    EXPECT_FALSE(p->IsLastSourcePosition(5));
}

TEST_F(DADocPartTest, PapersFollowSlotsAndCompact) {
    costest::TestDoc doc(4);
    auto p = part(doc);
    // The list shows paper numbers from 1, while SetPaper and GetPaper count from 0.
    EXPECT_EQ(p->GetPaperList(), L"1");
    // Setting the paper a position already has creates no list; only a differing paper does.
    p->SetPaper(2, 0);
    EXPECT_FALSE(p->HasPaperList());
    p->SetPaper(2, 5);
    EXPECT_TRUE(p->HasPaperList());
    EXPECT_EQ(p->GetPaper(2), 5);
    EXPECT_EQ(p->GetPaper(1), 0);
    p->SetSeparatorKind(DADocPart::kInsertSheet);
    p->SetPaper(-1, 11);
    p->SetInsertCount(2);
    // The first position after the pages addresses the inserts, which share one paper: it is set
    // at the first insert and read back at the second.
    p->SetPaper(p->GetPageCount(DADocPart::Inserts::Without), 2);
    EXPECT_EQ(p->GetPaper(-1), 11);
    EXPECT_EQ(p->GetPaper(p->GetPageCount(DADocPart::Inserts::Without) + 1), 2);
    // Papers 0, 2, 5 and 11 are in use by pages, inserts, page position 2 and separator; each is
    // shown plus one, in rising order.
    EXPECT_EQ(p->GetPaperList(), L"1,3,6,12");
    EXPECT_TRUE(p->UsesPaper(5));
    EXPECT_FALSE(p->UsesPaper(7));
    // Compacting needs the positions to agree on one paper, and position 2 still differs.
    EXPECT_FALSE(p->CompactPapers());
    // Blank pages added behind a list look like the page before them.
    p->SetPaper(3, 7);
    p->SetBlankCount(2);
    EXPECT_EQ(p->GetPaper(4), 7);
    EXPECT_EQ(p->GetPaper(5), 7);
    // One paper for everything drops the list. Only 3 + 1 = 4 remains in the text, although the
    // separator and the two inserts are still there.
    p->SetAllPapers(3);
    EXPECT_FALSE(p->HasPaperList());
    EXPECT_TRUE(p->CompactPapers());
    EXPECT_EQ(p->GetPaperList(), L"4");
    // A paper index out of range is stored as 0 rather than refused.
    p->SetPaper(-1, 99);
    EXPECT_EQ(p->GetPaper(-1), 0);
}

TEST_F(DADocPartTest, RotationsAndRegisterText) {
    costest::TestDoc doc(3);
    // Page 1 brings its own rotation of 90, which the part's turns are added to.
    PDPage turned = PDDocAcquirePage(doc.pd(), 1);
    PDPageSetRotate(turned, 90);
    PDPageRelease(turned);
    auto p = part(doc);
    EXPECT_EQ(p->GetRotation(0), 0);
    EXPECT_EQ(p->GetRotation(1), 90);
    // Turns add up modulo 360: page 1 goes 90 + 270 = 360, so 0. Page 2 then goes 270 + 180 = 450,
    // so 90, and the negative turn takes page 0 from 270 to 180.
    p->RotateAll(270);
    EXPECT_EQ(p->GetRotation(0), 270);
    EXPECT_EQ(p->GetRotation(1), 0);
    p->RotatePage(2, 180);
    EXPECT_EQ(p->GetRotation(2), 90);
    p->RotateAll(-90);
    EXPECT_EQ(p->GetRotation(0), 180);
    p->ClearRotations();
    EXPECT_EQ(p->GetRotation(2), 0);

    struct Case {
        const wchar_t* text;
        const wchar_t* out;
    };
    // Both #n# and #N# are replaced. A # that starts no placeholder is copied and the scan goes on
    // at the next character, so "##n#" gives "#4" and "#x#N#" gives "#x4"; an unclosed "#N" stays
    // as it is.
    const Case cases[] = {
        {L"#N##N#", L"44"},           {L"##n#", L"#4"}, {L"Tab #n#.", L"Tab 4."}, {L"#N", L"#N"},
        {L"no number", L"no number"}, {L"", L""},       {L"#x#N#", L"#x4"}};
    p->SetRegisterNumber(4);
    for (const Case& c : cases) {
        p->SetRegisterText(c.text);
        EXPECT_EQ(p->GetRegisterText(), c.out) << c.text;
    }
}

TEST_F(DADocPartTest, TheMontageTextKeysOfAPart) {
    costest::TestDoc doc(6);
    auto p = part(doc);
    ConfigFile plain;
    // The second argument becomes the key suffix. Settings still at their defaults are left out,
    // which the absent keys below check.
    p->WriteSettings(plain, 0);
    EXPECT_EQ(value(plain, "NumPages_0"), "6");
    EXPECT_EQ(value(plain, "CropBox_0"), "0.00 0.00 612.00 792.00");
    EXPECT_EQ(value(plain, "Even_0"), "1");
    EXPECT_EQ(value(plain, "Expanded_0"), "1");
    for (const char* absent : {"Pages_0", "Blank_0", "Insert_0", "Paper_0", "Single_0", "Inverse_0",
                               "Separator_0", "TRr_0", "NPaper_0", "NRotate_0"})
        EXPECT_EQ(value(plain, absent), "<none>") << absent;

    // Pairs are 0-based and inclusive, and the count passed is of pairs, not of numbers: 0-3 and
    // 5-5 are written as "1-4,6".
    const int32_t pairs[] = {0, 3, 5, 5};
    p->Selection().setIntervals(pairs, 2);
    p->SetBlankCount(2);
    p->SetInsertCount(1);
    p->SetOneSided(true);
    p->SetInverse(true);
    p->SetSeparatorKind(DADocPart::kRegisterSheet);
    p->SetRegisterText(L"Kapitel #N# \u00e4");
    p->SetPaper(-1, 4);
    p->SetPaper(0, 6);
    p->RotatePage(2, 90);
    ConfigFile text;
    p->WriteSettings(text, 3);
    EXPECT_EQ(value(text, "Pages_3"), "1-4,6");
    EXPECT_EQ(value(text, "Blank_3"), "2");
    EXPECT_EQ(value(text, "Insert_3"), "1");
    EXPECT_EQ(value(text, "SPaper_3"), "4");
    EXPECT_EQ(value(text, "Single_3"), "1");
    EXPECT_EQ(value(text, "Inverse_3"), "1");
    EXPECT_EQ(value(text, "Separator_3"), "2");
    // The register text is written as UTF-8 with its placeholder unexpanded, so the number can
    // still be filled in after loading.
    EXPECT_EQ(value(text, "TRr_3"), "Kapitel #N# \xc3\xa4");
    // The length 16 equals the position count: 5 pages + 2 blanks = 7, padded to 8, doubled for
    // one-sided. The insert is not counted.
    EXPECT_EQ(value(text, "NPaper_3"), "16");
    EXPECT_EQ(value(text, "Papers_3"), "6,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
    EXPECT_EQ(value(text, "NRotate_3"), "16");
    // The values are stored by slot: one-sided position 2 is the front of the second sheet, slot
    // 1, so the 90 stands second in the list.
    EXPECT_EQ(value(text, "Rotate_3"), "0,90,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");

    ConfigFile again;
    AnyInfo info;
    // Round trip: a part read from the text must write the same values again. The comparison
    // passes over keys that begin with File_.
    DADocPart back(text, 3, &info, FilePath("/tmp"), &papers_);
    back.WriteSettings(again, 3);
    for (int32_t i = 0; i < text.Count(); ++i)
        if (std::string(text.Key(i)).rfind("File_", 0) != 0)
            EXPECT_EQ(value(again, text.Key(i)), text.Value(i)) << text.Key(i);
}

TEST_F(DADocPartTest, StoredKeysAsATable) {
    struct Case {
        const char* text;
        int blanks, inserts, separator;
        const wchar_t* reg;
        int paperAt3;
    };
    // With IBk_0 set, the Blank_0 count is read as inserts. TRr_0 counts only beside a separator,
    // and then turns kind 1 into 2, the register sheet. In the last row counts are clamped, -7 to
    // 0 and 2000000000 to 10000. A huge NPaper_0 does not stop the listed entries from being read:
    // position 3 gets the fourth, 4.
    const Case cases[] = {
        {"NumPages_0=4\nIBk_0=1\nBlank_0=2\n", 0, 2, 0, L"", 0},
        {"NumPages_0=4\nTRr_0=Tab\n", 0, 0, 0, L"", 0},
        {"NumPages_0=4\nSeparator_0=1\nTRr_0=Tab\n", 0, 0, 2, L"Tab", 0},
        // Short lists take the part's paper beyond their end; indices outside 0..11 read as 0.
        {"NumPages_0=4\nPaper_0=3\nNPaper_0=400\nPapers_0=5,99,\n", 0, 0, 0, L"", 3},
        {"NumPages_0=4\nNPaper_0=1000000000\nPapers_0=1,2,3,4,5,6,7,8,\n", 0, 0, 0, L"", 4},
        {"NumPages_0=4\nBlank_0=-7\nInsert_0=2000000000\nPaper_0=99\n", 0, 10000, 0, L"", 0},
    };
    for (const Case& c : cases) {
        std::string bytes = c.text;
        ConfigFile text;
        text.Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
        AnyInfo info;
        DADocPart p(text, 0, &info, FilePath("/tmp"), &papers_);
        // A part read from text has no document yet, so its page count comes from NumPages_0, and
        // unlike a newly made part it starts unselected.
        EXPECT_FALSE(p.HasDocument()) << c.text;
        EXPECT_EQ(p.BlankCount(), c.blanks) << c.text;
        EXPECT_EQ(p.InsertCount(), c.inserts) << c.text;
        EXPECT_EQ(p.SeparatorKind(), c.separator) << c.text;
        EXPECT_EQ(p.RegisterTextRaw(), c.reg) << c.text;
        EXPECT_EQ(p.GetPaper(3), c.paperAt3) << c.text;
        EXPECT_EQ(p.SourcePageCount(), 4) << c.text;
        EXPECT_FALSE(p.Selected());
    }
}

} // namespace

// Page sizes are those readers show: a trim, bleed or crop box reaching past the media counts as
// its part on the media, so two pages a reader shows alike share one trim size.
TEST_F(DADocPartTest, PageBoxesAndTheTrimSizeAreThoseAReaderShows) {
    costest::TestDoc doc(2);
    CosObj first = doc.page(0), second = doc.page(1);
    // On the 612 x 792 media, the first trim box is cut at the top from 833 to 792, which leaves
    // 577 x 783. The second page's trim lies inside the media and measures 597 - 20 = 577 by 788 -
    // 5 = 783, so the sizes agree only after the cut.
    CosDictPutKeyString(first, "CropBox", costest::numbers(doc.cos(), {-20, -30, 700, 900}));
    CosDictPutKeyString(first, "BleedBox", costest::numbers(doc.cos(), {-40, -40, 640, 880}));
    CosDictPutKeyString(first, "TrimBox", costest::numbers(doc.cos(), {9, 9, 586, 833}));
    CosDictPutKeyString(second, "TrimBox", costest::numbers(doc.cos(), {20, 5, 597, 788}));
    fptest::TempDir dir;
    const std::filesystem::path file = dir / "boxes.pdf";
    // The reader works on the file, so the boxes must be in place before saving.
    doc.save(file);
    auto p = part(doc);
    const char* const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    // The loop index is also the box kind passed to the part, so names must keep this order. The
    // reader counts pages from 1, the part from 0.
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(names[kind]);
        const std::vector<double> shown = fptest::readerPageBox(file, 1, names[kind]);
        double r[4];
        ASSERT_TRUE(p->GetPageBox(0, r, kind));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], shown[static_cast<size_t>(i)], 0.01);
    }
    const std::vector<double> trim = fptest::readerPageBox(file, 1, "TrimBox");
    const std::vector<double> other = fptest::readerPageBox(file, 2, "TrimBox");
    // Checks the premise first: the reader itself must show both trims at one size, or the common
    // size asked for below would prove nothing.
    ASSERT_NEAR(trim[2] - trim[0], other[2] - other[0], 0.01);
    ASSERT_NEAR(trim[3] - trim[1], other[3] - other[1], 0.01);
    double w = 0, h = 0;
    EXPECT_TRUE(p->GetTrimSize(&w, &h, 2));
    EXPECT_NEAR(w, trim[2] - trim[0], 0.01);
    EXPECT_NEAR(h, trim[3] - trim[1], 0.01);
}
