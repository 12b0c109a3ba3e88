/*
 * Checks which inks PDFTool reports for pages, and with what properties, from three sources: the
 * KRVS_Tools dictionaries, the colour space resources, and what the page content really paints.
 * Most tests build a document in memory with Fixture, let the tool fill an SColTable and compare
 * the names in table order. Tests that depend on the stored file, for the save flag or for damaged
 * content, write a PDF first and open it through ToolOnFile.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/trap_ink.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// CMYK equivalents of the two spots at full tint, each part from 0 to 1.
const double kGold[4] = {0, 0.2, 0.8, 0.1};
const double kTeal[4] = {0.9, 0, 0.4, 0};

// Three hundred small rectangles in CMYK and a Separation "Gold": a long content stream.
const char* const kGhostscriptInks =
    "%!PS\n<< /PageSize [400 400] >> setpagedevice\n"
    "/Gold [/Separation /Gold /DeviceCMYK {dup 0 exch 0.3 mul exch 0.9 mul 0}] def\n"
    "0 1 300 { /i exch def\n"
    "  i 3 mod 0 eq { i 300 div 0 0 0 setcmykcolor } if\n"
    "  i 3 mod 1 eq { Gold setcolorspace i 300 div setcolor } if\n"
    "  i 3 mod 2 eq { 0 0 i 300 div 0.2 setcmykcolor } if\n"
    "  newpath i 40 mod 10 mul i 40 idiv 40 mul 9 38 rectfill\n"
    "} for\nshowpage\n";

// The order of the members matters: tool is built from doc and the address of info, so both must
// exist before it. Destruction runs backwards, so the tool goes first.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// An ink-data dictionary of "CD": {CT, OP, PP, ND}; null texts are left out.
CosObj inkData(CosDoc c, const char* ct, const char* op, const char* pp, double nd) {
    // A negative density means that ND is left out, since 0 would be a density like any other.
    CosObj d = dict(c);
    if (ct)
        CosDictPutKeyString(d, "CT", name(c, ct));
    if (op)
        CosDictPutKeyString(d, "OP", name(c, op));
    if (pp)
        CosDictPutKeyString(d, "PP", name(c, pp));
    if (nd >= 0)
        CosDictPutKeyString(d, "ND", real(c, nd));
    return d;
}

// Gives the page's KRVS_Tools dictionary and creates it when missing. An entry of another type is
// replaced. Later calls return the same dictionary, so CD, TrapInfo and ColorMatch can be added
// one after another.
CosObj tools(TestDoc& doc, int page) {
    CosObj t = CosDictGetKeyString(doc.page(page), "KRVS_Tools");
    if (CosObjGetType(t) != CosDict) {
        t = dict(doc.cos());
        CosDictPutKeyString(doc.page(page), "KRVS_Tools", t);
    }
    return t;
}

// Writes the flags as the array UsedCMYK under ColorMatch, in the order Cyan, Magenta, Yellow,
// Black. A second call for the same page replaces the ColorMatch dictionary.
void setUsedCMYK(TestDoc& doc, int page, std::vector<bool> used) {
    CosDoc c = doc.cos();
    CosObj a = CosNewArray(c, false, 4);
    for (size_t i = 0; i < used.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), CosNewBoolean(c, false, used[i]));
    CosObj cm = dict(c);
    CosDictPutKeyString(cm, "UsedCMYK", a);
    CosDictPutKeyString(tools(doc, page), "ColorMatch", cm);
}

// Keeps the table's order, so comparing the result checks the sequence of the inks as well.
std::vector<std::string> names(const SColTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.getCount(); ++i)
        out.emplace_back(t.at(i)->getName());
    return out;
}

} // namespace

TEST(PDFToolInks, TrapDataGivesTypeAndDensityThePageGivesOverprintAndPurpose) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    CosObj cd = dict(c);
    // Gold gets different values in the page's own CD and in the one under TrapInfo, for all four
    // keys, so each result below shows which of the two was used. Teal stands only in the page's
    // CD, Plain in neither.
    CosDictPutKeyString(cd, "Gold", inkData(c, "Opaque", "Knockout", "Varnish", 0.4));
    CosDictPutKeyString(cd, "Teal", inkData(c, nullptr, "Overprint", nullptr, -1));
    CosDictPutKeyString(tools(f.doc, 0), "CD", cd);
    CosObj trapCD = dict(c);
    CosDictPutKeyString(trapCD, "Gold", inkData(c, "Transparent", "Overprint", "Braille", 1.25));
    CosObj trapInfo = dict(c);
    CosDictPutKeyString(trapInfo, "CD", trapCD);
    CosDictPutKeyString(tools(f.doc, 0), "TrapInfo", trapInfo);
    // Page 1's KRVS_Tools is no dictionary: nothing changes there.
    CosDictPutKeyString(f.doc.page(1), "KRVS_Tools", integer(c, 3));

    SColTable table;
    // All three inks start with type 0 and density -1, so a value that is still there after the
    // call was not set by it.
    table.add(std::make_unique<SColor>("Gold", 0, 4, kGold, -1.0));
    table.add(std::make_unique<SColor>("Teal", 0, 4, kTeal, -1.0));
    table.add(std::make_unique<SColor>("Plain", 0, 4, kTeal, -1.0));
    // The range includes page 1, whose KRVS_Tools is a number. The call passes over it and still
    // succeeds.
    ASSERT_TRUE(f.tool.adaptInks(&table, 0, 1));
    const SColor* gold = table.find("Gold");
    // Type and density come from TrapInfo: Transparent gives 1 and the density is 1.25, not the
    // page's Opaque and 0.4.
    EXPECT_EQ(gold->getType(), 1);
    EXPECT_DOUBLE_EQ(gold->getNeutralDensity(), 1.25);
    // The numbers run against the method's name: the page's Knockout gives 1, and the Overprint of
    // Teal below gives 0. TrapInfo says Overprint for Gold, so a 0 here would mean that the wrong
    // dictionary was read.
    EXPECT_EQ(gold->getOverprint(), 1);
    EXPECT_EQ(gold->getPurpose(), parseColorPurpose("Varnish"));
    const SColor* teal = table.find("Teal");
    EXPECT_EQ(teal->getOverprint(), 0);
    EXPECT_EQ(teal->getType(), 0);
    EXPECT_DOUBLE_EQ(teal->getNeutralDensity(), -1);
    // Compared with a newly made ink instead of a fixed number, so the test only states that the
    // value was left as it was.
    EXPECT_EQ(table.find("Plain")->getOverprint(), SColor("x", 0, 4, kTeal, -1).getOverprint());
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
}

TEST(PDFToolInks, TrapRecordsFollowTheColourMatchedPlates) {
    Fixture f(2);
    for (int p = 0; p < 2; ++p) {
        addSeparationSpace(f.doc, p, "CS0", "Gold", kGold);
        setContents(f.doc, p, "/CS0 cs 1 scn 0 0 10 10 re f\n");
    }
    // Page 0 is marked as using no Magenta. Page 1 has the same content but no UsedCMYK, and
    // serves for comparison.
    setUsedCMYK(f.doc, 0, {true, false, true, true});
    const double densities[4] = {0.61, 0.76, 0.16, 1.7};
    int32_t count = -1;
    std::vector<TrapInk> inks;
    // Gives the tool an empty table of its own, which readInks is asked to complete.
    f.tool.setColorTable(SColTable());
    ASSERT_TRUE(f.tool.readInks(0, &count, &inks, densities, PDFTool::OwnInkTable::Completed));
    ASSERT_EQ(count, 4);
    std::vector<std::string> got;
    for (const TrapInk& r : inks)
        got.push_back(r.name);
    EXPECT_EQ(got, (std::vector<std::string>{"Cyan", "Yellow", "Black", "Gold"}));
    // Without Magenta the record at index 1 is Yellow. Its density must be the third one, 0.16,
    // not the 0.76 that stands at index 1 of densities.
    EXPECT_DOUBLE_EQ(inks[1].neutralDensity, 0.16);
    EXPECT_EQ(inks[1].cmyk[2], 1);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(inks[3].cmyk[j], kGold[j], 1e-3);
    // The expected density is worked out from the colour in the record, not from kGold, so small
    // rounding in the record does not disturb the comparison.
    double gold[4];
    std::copy(inks[3].cmyk, inks[3].cmyk + 4, gold);
    EXPECT_DOUBLE_EQ(inks[3].neutralDensity, cmykNeutralDensity(gold, densities));
    // The tool's own table was completed with the ink and its computed density.
    ASSERT_NE(f.tool.getColorTable()->find("Gold"), nullptr);
    EXPECT_DOUBLE_EQ(f.tool.getColorTable()->find("Gold")->getNeutralDensity(),
                     inks[3].neutralDensity);

    // Counting: three process plates on the colour-matched page, four without UsedCMYK.
    EXPECT_EQ(f.tool.countPageInks(0, PDFTool::InkCount::ColorTable), 4);
    // With no UsedCMYK all four process plates count, and Gold makes five.
    EXPECT_EQ(f.tool.countPageInks(1, PDFTool::InkCount::ColorTable), 5);
    // Counting used colours looks at what is painted: the page fills one rectangle with Gold and
    // nothing else.
    EXPECT_EQ(f.tool.countPageInks(1, PDFTool::InkCount::UsedColors), 1);
    ASSERT_TRUE(f.tool.readInks(1, &count, &inks, densities, PDFTool::OwnInkTable::Kept));
    EXPECT_EQ(count, 5);
}

TEST(PDFToolInks, UsedColoursAreWhatThePagesPaint) {
    // Every page has both spots in its resources, but Gold is painted on none of them. It must not
    // appear in any result.
    Fixture f(3);
    for (int p = 0; p < 3; ++p) {
        addSeparationSpace(f.doc, p, "CS0", "Gold", kGold);
        addSeparationSpace(f.doc, p, "CS1", "Teal", kTeal);
    }
    CosDoc c = f.doc.cos();
    CosObj gs = dict(c);
    // The lower-case op is the overprint switch for fills, which is what page 1 paints.
    CosDictPutKeyString(gs, "op", CosNewBoolean(c, false, true));
    CosObj states = dict(c);
    CosDictPutKeyString(states, "GS0", gs);
    // Goes into the Resources dictionary that addSeparationSpace has already set up, so this line
    // has to come after the loop.
    CosDictPutKeyString(CosDictGetKeyString(f.doc.page(1), "Resources"), "ExtGState", states);
    setContents(f.doc, 0, "0 0 0 1 k 0 0 10 10 re f\n");
    setContents(f.doc, 1, "/GS0 gs /CS1 cs 1 scn 0 0 10 10 re f\n");
    // White puts down no ink: the page adds nothing to the table but sets the flags for white and
    // for knockout.
    setContents(f.doc, 2, "1 g 0 0 10 10 re f\n");
    struct Case {
        int first, last;
        std::vector<std::string> inks;
        bool overprint, knockout, white;
    };
    // The last case covers all three pages: its inks are those of the single pages together, and a
    // flag is set as soon as one page sets it.
    const Case cases[] = {
        {0, 0, {"Black"}, false, true, false},
        {1, 1, {"Teal"}, true, false, false},
        {2, 2, {}, false, true, true},
        {0, 2, {"Black", "Teal"}, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + ".." + std::to_string(k.last));
        SColTable table;
        bool op = false, ko = false, white = false;
        EXPECT_TRUE(f.tool.getUsedColors(&table, k.first, k.last, &op, &ko, &white, 0));
        EXPECT_EQ(names(table), k.inks);
        EXPECT_EQ(op, k.overprint);
        EXPECT_EQ(ko, k.knockout);
        EXPECT_EQ(white, k.white);
    }
    bool process[4];
    // The four flags stand for Cyan, Magenta, Yellow and Black; page 0 paints only Black.
    ASSERT_TRUE(f.tool.getPageProcessInks(0, process));
    EXPECT_EQ(std::vector<bool>(process, process + 4),
              (std::vector<bool>{false, false, false, true}));
}

TEST(PDFToolInks, FillingFromColourSpacesReadsOnlyAndTakesSeparatedPages) {
    fptest::TempDir dir;
    {
        TestDoc doc(4);
        addSeparationSpace(doc, 0, "CS0", "Gold", kGold);
        addSeparationSpace(doc, 2, "CS0", "Teal", kTeal);
        // Page 3 gets no colour space. Its ink can come only from the PlateColor name, which
        // stands for a page that is already separated.
        CosDictPutKeyString(doc.page(3), "PlateColor", name(doc.cos(), "Orange"));
        doc.save(dir / "in.pdf");
    }
    ToolOnFile t(dir / "in.pdf");
    PDDoc pd = t.tool->getPDDoc();
    // The document was written and opened again, so it starts without the flag for unsaved
    // changes. The same test after the loop then shows that filling the tables changed nothing.
    ASSERT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    struct Case {
        PageRange range;
        std::vector<std::string> inks;
    };
    // Ranges are given as indices from 0, while odd and even refer to page numbers from 1. Even
    // numbers 2 and 4 are thus indices 1 and 3, where only the plate page has an ink. The list
    // from 1 to 2 takes the page without inks and the page with Teal.
    const Case cases[] = {
        {PageRange(4, 0), {"Gold", "Teal", "Orange"}},
        // Odd page numbers 1 and 3: indices 0 and 2.
        {PageRange(4, PageRange::kOddPages, 0, 3, 0), {"Gold", "Teal"}},
        {PageRange(4, PageRange::kEvenPages, 0, 3, 0), {"Orange"}},
        {PageRange(4, PageRange::kPageList, 1, 2, 0), {"Teal"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.range.format().get());
        SColTable table;
        EXPECT_TRUE(t.tool->fillColorTable(&table, k.range, InkOutput::Own));
        EXPECT_EQ(names(table), k.inks);
    }
    EXPECT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    EXPECT_EQ(t.info.count(), 0) << messages(t.info);
}

TEST(PDFToolInks, ProcessTrapInks) {
    TrapInk r[4];
    const double d[4] = {0.5, 0.6, 0.1, 1.5};
    fillProcessTrapInks(r, d);
    const char* names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].name, names[i]);
        EXPECT_EQ(r[i].neutralDensity, d[i]);
        EXPECT_EQ(r[i].type, 0);
        // Each process ink is full on its own plate and absent from the others; Yellow, at index
        // 2, is 0, 0, 1, 0.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(r[i].cmyk[j], i == j ? 1 : 0);
    }
}

TEST(PDFToolInks, InksInABoxAreThoseItsContentPaints) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    for (int p = 0; p < 2; ++p) {
        addSeparationSpace(f.doc, p, "CS0", "Gold", kGold);
        addSeparationSpace(f.doc, p, "CS1", "Teal", kTeal);
        // The box spans 100 to 300 in both directions. On page 0 the Gold square ends at 50 and
        // the Magenta one starts at 400, while Teal at 150, Black at 200 and white at 250 lie
        // fully inside.
        CosDictPutKeyString(f.doc.page(p), "TrimBox", numbers(c, {100, 100, 300, 300}));
    }
    CosObj overprint = dict(c);
    CosDictPutKeyString(overprint, "op", CosNewBoolean(c, false, true));
    CosObj half = dict(c);
    // The key ca is the opacity of fills, so painting with 0.5 counts as transparency.
    CosDictPutKeyString(half, "ca", real(c, 0.5));
    CosObj states = pageCategory(f.doc, 0, "ExtGState");
    CosDictPutKeyString(states, "GS0", overprint);
    CosDictPutKeyString(states, "GS1", half);
    // Gold and the transparent Magenta lie outside the trim box; Teal overprints inside it, the
    // form paints Black inside it and a white fill knocks out there.
    addForm(f.doc, 0, "Fm0", "0 0 0 1 k 200 200 20 20 re f\n", CosNewNull());
    setContents(f.doc, 0,
                "/CS0 cs 1 scn 0 0 50 50 re f\n"
                "q /GS1 gs 0 1 0 0 k 400 400 50 50 re f Q\n"
                "q /GS0 gs /CS1 cs 1 scn 150 150 20 20 re f Q\n"
                "/Fm0 Do\n"
                "1 g 250 250 10 10 re f\n");
    setContents(f.doc, 1, "/CS0 cs 1 scn 120 120 20 20 re f\n");
    struct Case {
        int first, last;
        const char* box;
        std::vector<std::string> inks;
        bool overprint, knockout, transparency;
    };
    // Process inks come first in the lists, then the spots, whatever was painted first: on page 0
    // Gold is painted before Magenta but listed after Black. Only the MediaBox reaches the
    // half-transparent square, so only that case expects transparency.
    const Case cases[] = {
        {0, 0, "TrimBox", {"Black", "Teal"}, true, true, false},
        {0, 0, "MediaBox", {"Magenta", "Black", "Gold", "Teal"}, true, true, true},
        {1, 1, "TrimBox", {"Gold"}, false, true, false},
        {0, 1, "TrimBox", {"Black", "Gold", "Teal"}, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.box) + " " + std::to_string(k.first) + ".." +
                     std::to_string(k.last));
        SColTable table;
        // An ink from an earlier use. It is missing from all expected lists, so the call has to
        // empty the table before filling it.
        table.add(std::make_unique<SColor>("Stale", 0, 4, kGold, -1.0));
        bool op = false, ko = false, tr = false;
        EXPECT_TRUE(f.tool.getInksInBox(k.first, k.last, &table, &op, &ko, &tr, k.box,
                                        PDFTool::WhiteLayer::Marked));
        EXPECT_EQ(names(table), k.inks);
        EXPECT_EQ(op, k.overprint);
        EXPECT_EQ(ko, k.knockout);
        EXPECT_EQ(tr, k.transparency);
        // White paint met in the box puts the inks on layer 1.
        const int layer = k.first == 0 ? 1 : 0;
        // The white fill is on page 0. In the range 0 to 1 it also moves Gold to layer 1, although
        // that ink is painted only on page 1.
        for (int i = 0; i < table.getCount(); ++i)
            EXPECT_EQ(table.at(i)->getLayer(), layer) << table.at(i)->getName();
    }
    // Without the layer flag every ink stays on layer 0; flags may be left unasked.
    SColTable table;
    EXPECT_TRUE(f.tool.getInksInBox(0, 0, &table, nullptr, nullptr, nullptr, "TrimBox",
                                    PDFTool::WhiteLayer::Unmarked));
    EXPECT_EQ(names(table), (std::vector<std::string>{"Black", "Teal"}));
    for (int i = 0; i < table.getCount(); ++i)
        EXPECT_EQ(table.at(i)->getLayer(), 0);
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
}

TEST(PDFToolInks, InksInABoxOfAnUnreadablePageFail) {
    Fixture f(2);
    // The inline image announces 100 by 100 samples of 8 bits, which is 10000 bytes, but only two
    // follow. The content therefore fails after Black has already been painted.
    setContents(f.doc, 0, "0 0 0 1 k 0 0 10 10 re f\nBI /W 100 /H 100 /BPC 8 /CS /G ID ab EI\n");
    setContents(f.doc, 1, "0 1 0 0 k 0 0 10 10 re f\n");
    SColTable table;
    // Starts as true so that the false expected at the end shows that the call writes the flag
    // even when it fails.
    bool op = true;
    // The unreadable page is reported; the next page is still read.
    EXPECT_FALSE(f.tool.getInksInBox(0, 1, &table, &op, nullptr, nullptr, "MediaBox",
                                     PDFTool::WhiteLayer::Unmarked));
    EXPECT_EQ(codes(f.info), std::vector<int>{200});
    // Black is missing although it was painted before the damaged image: a page that fails adds
    // nothing to the table.
    EXPECT_EQ(names(table), std::vector<std::string>{"Magenta"});
    EXPECT_FALSE(op);
}

// A Ghostscript page whose Flate content is damaged part-way: the listing ends with the page's
// error instead of asking the failing stream for tokens for ever, the page and the damage named
// by the page's walk (message 200 "page 1: ...") whether the data fail or what they decode to is
// no content.
TEST(PDFToolInks, DamagedFlateContentEndsTheListingWithAnError) {
    fptest::TempDir dir;
    ASSERT_TRUE(ghostscriptPdf(kGhostscriptInks, dir / "in.pdf"));
    struct Case {
        const char* label;
        double at;
        char byte;
    };
    const Case cases[] = {
        {"zeros early on", 0.1, '\0'},
        {"0xFF early on", 0.1, '\xff'},
        {"0xFF half-way", 0.5, '\xff'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Overwrites 16 bytes of the first page's content, at the given fraction of its length,
        // and writes the result to a second file. The input stays whole for the next case.
        overwriteContentBytes(dir / "in.pdf", dir / "damaged.pdf", 0, k.at, 16, k.byte);
        ToolOnFile open(dir / "damaged.pdf");
        SColTable table;
        bool op = false, ko = false;
        EXPECT_FALSE(open.tool->getUsedColors(&table, 0, 0, &op, &ko, 0));
        // Exactly one message is expected, so the damage must not be reported once per failed
        // read.
        EXPECT_EQ(codes(open.info), std::vector<int>{200}) << messages(open.info);
        ASSERT_FALSE(messageTexts(open.info, 200).empty());
        // rfind with start 0 can match only at the beginning, which makes this a test of the
        // prefix. The message counts pages from 1, so index 0 is page 1.
        EXPECT_EQ(messageTexts(open.info, 200)[0].rfind("page 1: ", 0), 0u) << messages(open.info);
        bool process[4];
        // The second reader goes over the same damaged content and has to fail too, instead of
        // returning flags from the part it could read.
        EXPECT_FALSE(open.tool->getPageProcessInks(0, process));
    }
}
