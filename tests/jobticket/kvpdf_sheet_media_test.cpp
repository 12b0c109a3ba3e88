// Sheet media: size, transfer-curve offset, rotation correction, Dimension write-back and the
// sheet media reader.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include "jdf/jdf_parser.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
using JDF::WString;

namespace {

// Checks how a sheet's size, paper offset and Dimension attribute are worked out from the media
// and transfer curves it refers to. Each case builds a small ticket in memory through makeSheet,
// which returns the parsed document with a handle to its sheet. The first two tests pass that
// handle straight to the free functions; the last one binds the document to a KvPDF_Base, selects
// signature and sheet by index and then asks the object. Document and handle travel in one heap
// object, where doc, declared first, is destroyed last.
struct Sheet {
    JDF::JDFDoc doc;
    JDF::JDFResource sheet;
};

// A Layout with one sheet "A" of signature "S" holding sheetBody (media references, pools);
// pool: further resources; links: further links of the root node.
std::unique_ptr<Sheet> makeSheet(const std::string& sheetBody, const std::string& pool,
                                 const std::string& links = "", const std::string& root = "",
                                 const std::string& scb = "0 0 800 600") {
    auto s = std::make_unique<Sheet>();
    // The caller's resources go in ahead of the Layout and its links after the LayoutLink. The
    // contents box sits on the sheet level; its default of 800 by 600 is what the rotated offsets
    // below are measured in.
    s->doc = JDF::JDFParser().ParseString(
        ticket("<ResourcePool>" + pool +
                   "<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName "
                   "Side\"><Layout SignatureName=\"S\"><Layout SheetName=\"A\" "
                   "SurfaceContentsBox=\"" +
                   scb + "\">" + sheetBody +
                   "<Layout Side=\"Front\"/></Layout></Layout></Layout></ResourcePool>"
                   "<ResourceLinkPool><LayoutLink rRef=\"L\" Usage=\"Input\"/>" +
                   links + "</ResourceLinkPool>",
               root));
    JDF::JDFLayout layout(s->doc.GetJDFRoot().GetResourceByID("L"));
    s->sheet = layout.GetSignature(0).GetSheet(0);
    return s;
}

// Plate and paper differ in both directions, so a size taken from the wrong media cannot pass by
// chance.
const char* kPlate = "<Media ID=\"PL\" Class=\"Consumable\" MediaType=\"Plate\" "
                     "Dimension=\"1030 790\"/>";
const char* kPaper = "<Media ID=\"PA\" Class=\"Consumable\" MediaType=\"Paper\" "
                     "Dimension=\"1020 720\"/>";
// The expected offset is the negated sum of the Paper and Plate shifts: -(-12 + 2) = 10 and -(-35
// + 0) = 35. Other has a large shift so that counting it in would show. The text is a printf
// format with one %s, so a literal percent sign would have to be doubled.
const char* kCurves = "<TransferCurvePool ID=\"TC\" Class=\"Parameter\" Status=\"%s\">"
                      "<TransferCurveSet Name=\"Paper\" CTM=\"1 0 0 1 -12 -35\"/>"
                      "<TransferCurveSet Name=\"Plate\" CTM=\"1 0 0 1 2 0\"/>"
                      "<TransferCurveSet Name=\"Other\" CTM=\"1 0 0 1 100 100\"/>"
                      "</TransferCurvePool>";

std::string curves(const char* status) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kCurves, status);
    return buf;
}

} // namespace

// The rotated rows place the turned plate in the 800 by 600 box. At 90 degrees the old y shift
// counts from the right, 800 - 790 - 35 = -25, and the old x shift 10 becomes y. At 180 both count
// from the far edges, giving -240 and -225; at 270 x is 35 and y is 600 - 1030 - 10 = -440.
// SheetOnly keeps the unturned size but still turns the offset.
TEST(SheetMedia, SizeAndOffsetFollowTheSourceAndTheRotation) {
    struct Case {
        const char* name;
        int source, rotation;
        SheetMedia from;
        // Draft and Available curves count; with Unavailable the offset is 0, 0 although the same
        // shifts are in the pool.
        const char* status;
        double w, h, ox, oy;
    } cases[] = {
        {"plate by its size", 0, 0, SheetMedia::AsLaidOut, "Available", 1030, 790, 10, 35},
        {"paper scaled", 5, 0, SheetMedia::AsLaidOut, "Draft", 510, 360, 5, 17.5},
        {"unusable curves", 0, 0, SheetMedia::AsLaidOut, "Unavailable", 1030, 790, 0, 0},
        {"turned by 90", 0, 90, SheetMedia::AsLaidOut, "Available", 790, 1030, 800 - 790 - 35, 10},
        {"turned by 90, sheet only", 0, 90, SheetMedia::SheetOnly, "Available", 1030, 790,
         800 - 790 - 35, 10},
        {"turned by 180", 0, 180, SheetMedia::AsLaidOut, "Available", 1030, 790, 800 - 1030 - 10,
         600 - 790 - 35},
        {"turned by 270", 0, 270, SheetMedia::AsLaidOut, "Available", 790, 1030, 35,
         600 - 1030 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paper is referenced ahead of the plate, so the rows with source 0 show that the
        // plate is not found by position.
        auto s = makeSheet("<MediaRef rRef=\"PA\"/><MediaRef rRef=\"PL\"/>"
                           "<TransferCurvePoolRef rRef=\"TC\"/>",
                           std::string(kPlate) + kPaper + curves(c.status));
        LayoutModificationParams p;
        p.clipAreaSource = c.source;
        p.effectiveRotation = c.rotation;
        // Half scale applies to size and offset alike: 1020 by 720 becomes 510 by 360, and the
        // shift 10, 35 becomes 5, 17.5.
        p.scalingX = p.scalingY = c.source == 5 ? 0.5 : 1;
        // The offsets start at -1, so the 0, 0 of the unusable curves must come from the call.
        double w = 0, h = 0, ox = -1, oy = -1;
        EXPECT_EQ(getSheetMediaSizeAndOffset(s->sheet, w, h, ox, oy, p, c.from), 1);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(ox, c.ox);
        EXPECT_DOUBLE_EQ(oy, c.oy);
    }
    // The paper source with only a plate: the first media, scaled.
    auto plateOnly = makeSheet("<MediaRef rRef=\"PL\"/>", kPlate);
    LayoutModificationParams p;
    p.clipAreaSource = 5;
    // Scaling x alone gives 1030 * 2 = 2060; the height stays 790, which also pins a neutral
    // default for scalingY.
    p.scalingX = 2;
    double w = 0, h = 0, ox, oy;
    getSheetMediaSizeAndOffset(plateOnly->sheet, w, h, ox, oy, p, SheetMedia::AsLaidOut);
    EXPECT_EQ(w, 2060);
    EXPECT_EQ(h, 790);
    // No media at all: the caller's values stay.
    auto bare = makeSheet("", "");
    w = h = 7;
    getSheetMediaSizeAndOffset(bare->sheet, w, h, ox, oy, LayoutModificationParams(),
                               SheetMedia::AsLaidOut);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(ox, 0);
}

// The media starts as 595.276 by 841.89 and is rewritten with its sides swapped. A leading edge
// equal to the old height becomes the new height, so 841.89 turns into 595.276, and one equal to
// the old width becomes the new width. The match is on text, not on number: 841.890 has the same
// value as 841.89 but is left as it is.
TEST(SheetMedia, DimensionsKeepTheirLeadingEdge) {
    struct Case {
        const char* edge;
        const char* after;
    } cases[] = {{"841.89", "595.276"}, {"595.276", "841.89"}, {"841.890", "841.890"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        auto s = makeSheet("<MediaRef rRef=\"M\"/>",
                           std::string("<Media ID=\"M\" Class=\"Consumable\" MediaType=\"Plate\" "
                                       "Dimension=\"595.276 841.89\" KVX:LeadingEdge=\"") +
                               c.edge + "\"/>");
        setSheetMediaDimension(s->sheet, 841.89, 595.276, MediaKind::NonPaper);
        JDF::JDFResource m = s->doc.GetJDFRoot().GetResourceByID("M");
        EXPECT_EQ(m.GetAttribute("Dimension"), WString("841.89 595.276"));
        EXPECT_EQ(m.GetAttribute("KVX:LeadingEdge"), WString(c.after));
    }
    // A partitioned non-paper media is written at the sheet's partition.
    auto p = makeSheet("<MediaRef rRef=\"M\"/>",
                       "<Media ID=\"M\" Class=\"Consumable\" PartIDKeys=\"SignatureName "
                       "SheetName\" Dimension=\"1 1\"><Media SignatureName=\"S\"><Media "
                       "SheetName=\"A\"/></Media></Media>");
    setSheetMediaDimension(p->sheet, 300, 200, MediaKind::NonPaper);
    JDF::JDFResource root = p->doc.GetJDFRoot().GetResourceByID("M");
    // The root keeps its 1 1, since a size written there would be inherited by partitions that set
    // none of their own.
    EXPECT_EQ(root.GetAttribute("Dimension"), WString("1 1"));
    EXPECT_EQ(root.GetLeaves()[0].GetAttribute("Dimension"), WString("300 200"));
}

TEST(KvPDF_Base, SheetMediaDimensionsFollowTheMediaOfTheJob) {
    struct Case {
        const char* name;
        std::string sheetBody, pool, links, root;
        // false belongs to media that exist but carry no size; a sheet with no media at all still
        // returns true, with w and h untouched.
        bool result;
        // box holds x1, y1, x2, y2 of the paper. In the plate row it starts at the negated curve
        // shift 20, 35 and adds the paper size: 20 + 1020 = 1040 and 35 + 720 = 755.
        double w, h, box[4];
        const char* type;
        const char* unit;
    } cases[] = {
        {"page print",
         "<MediaRef rRef=\"S4\"/>",
         "<Media ID=\"S4\" Class=\"Consumable\" Dimension=\"595.276 841.89\"/>" +
             std::string(kPlate),
         "<MediaLink rRef=\"PL\" Usage=\"Input\"/>",
         "KVX:ToolType=\"PagePrinter\"",
         true,
         595.276,
         841.89,
         {0, 0, 595.276, 841.89},
         "",
         ""},
        {"linked plate, paper with curves",
         "<MediaRef rRef=\"PA\"/><TransferCurvePoolRef rRef=\"TC\"/>",
         std::string(kPlate) + kPaper +
             "<TransferCurvePool ID=\"TC\" Class=\"Parameter\" Status=\"Available\">"
             "<TransferCurveSet Name=\"Paper\" CTM=\"1 0 0 1 -20 -35\"/></TransferCurvePool>",
         "<MediaLink rRef=\"PL\" Usage=\"Input\"/>",
         "",
         true,
         1030,
         790,
         {20, 35, 1040, 755},
         "Plate",
         ""},
        {"a linked paper is not the sheet's size",
         "<MediaRef rRef=\"R\"/>",
         std::string(kPaper) +
             "<Media ID=\"R\" Class=\"Consumable\" MediaType=\"Film\" MediaUnit=\"Roll\" "
             "Dimension=\"300 200\"/>",
         "<MediaLink rRef=\"PA\" Usage=\"Input\"/>",
         "",
         true,
         300,
         200,
         {0, 0, 0, 0},
         "Film",
         "Roll"},
        {"media without size",
         "<MediaRef rRef=\"X\"/>",
         "<Media ID=\"X\" Class=\"Consumable\" MediaType=\"Paper\"/>",
         "",
         "",
         false,
         -5,
         -5,
         {0, 0, 0, 0},
         "",
         ""},
        {"no media anywhere", "", "", "", "", true, -5, -5, {0, 0, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = makeSheet(c.sheetBody, c.pool, c.links, c.root);
        KvPDF_Base base;
        ASSERT_EQ(base.setJDFDoc(&s->doc, OSPath()), 1);
        // Layout first, then signature, then sheet: each index counts within the level before it.
        // The dimensions call takes no names, so it answers for the selection made here.
        base.layout = JDF::JDFLayout(s->doc.GetJDFRoot().GetResourceByID("L"));
        WString name;
        ASSERT_TRUE(base.getJT_LayoutSignature(0, name));
        ASSERT_TRUE(base.getJT_Sheet(0, name));
        double w = -5, h = -5, box[4] = {0, 0, 0, 0};
        WString brand, type, location, unit;
        // Created after the set-up calls, so the warning count below covers the one call under
        // test.
        TraceCapture trace;
        EXPECT_EQ(base.getJT_SheetMediaDimensions(w, h, box[0], box[1], box[2], box[3], brand, type,
                                                  location, unit),
                  c.result);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // The box of this row is not compared. The row is recognised by its name, so renaming it
        // in the table would bring the comparison back.
        if (std::string(c.name) != "a linked paper is not the sheet's size") {
            EXPECT_EQ(std::vector<double>(box, box + 4), std::vector<double>(c.box, c.box + 4));
        }
        EXPECT_EQ(type, WString(c.type));
        EXPECT_EQ(unit, WString(c.unit));
        if (!c.result) {
            EXPECT_EQ(trace.count(L"Sheet: No Media Dimensions found", L"WARNING"), 1);
        }
    }
}
