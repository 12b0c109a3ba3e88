// Edge cases of the layout transforms on small tickets written for each case.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include "jdf/jdf_parser.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
using JDF::WString;

namespace {

// The ticket and the object under test, kept together. small() passes the address of doc to base,
// so a Small must stay where it was built; it is handed out as a unique_ptr for that reason.
struct Small {
    JDF::JDFDoc doc;
    KvPDF_Base base;
    JDF::JDFResource byID(const char* id) { return doc.GetJDFRoot().GetResourceByID(id); }
    // The n-th element named name in document order.
    JDF::KElement nth(const char* name, int n = 0) {
        // The search goes through the whole tree, nested elements included. In a ticket from
        // small(), Layout 0 is the resource, 1 the signature, 2 the first sheet and 3 that sheet's
        // front.
        auto v = doc.GetRoot().GetChildrenByTagName(name, WString(), {}, false);
        // Past the end the result is an empty element, so a wrong index shows up as a failed
        // comparison and not as a crash. n must not be negative.
        return n < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(n)] : JDF::KElement();
    }
    WString attr(const char* name, int n, const char* attribute) {
        return nth(name, n).GetAttribute(attribute);
    }
};

// sheets: the sheet partitions' XML (SheetName ... with their surfaces); media referenced.
std::unique_ptr<Small> small(const std::string& sheets, const std::string& pool = "",
                             const std::string& rootAttributes = "") {
    auto s = std::make_unique<Small>();
    s->doc = JDF::JDFParser().ParseString(ticket(
        "<ResourcePool>" + pool +
            "<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName Side\">"
            "<Layout SignatureName=\"S\">" +
            sheets +
            "</Layout></Layout></ResourcePool><ResourceLinkPool><LayoutLink rRef=\"L\" "
            "Usage=\"Input\"/></ResourceLinkPool>",
        rootAttributes));
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. A failure here is recorded and the test goes on.
    EXPECT_EQ(s->base.setJDFDoc(&s->doc, OSPath()), 1);
    s->base.layout = JDF::JDFLayout(s->byID("L"));
    return s;
}

// Each sheet from sheet() refers to the ID M, so the pool passed to small() has to hold this Media
// or one of its own with the same ID.
const char* kMedia = "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 800\"/>";

// Builds one sheet partition with the same box on the sheet and on its surfaces. An empty back
// leaves the back surface out, so a sheet adds two Layout elements or three, which shifts the
// indices used with nth().
std::string sheet(const char* name, const char* box, const std::string& front,
                  const std::string& back = "") {
    return std::string("<Layout SheetName=\"") + name + "\" SurfaceContentsBox=\"" + box +
           "\"><MediaRef rRef=\"M\"/><Layout Side=\"Front\" SurfaceContentsBox=\"" + box + "\">" +
           front + "</Layout>" +
           (back.empty() ? std::string()
                         : std::string("<Layout Side=\"Back\" SurfaceContentsBox=\"") + box +
                               "\">" + back + "</Layout>") +
           "</Layout>";
}

} // namespace

// The order of the sheets matters: B, the one too large for the media, stands between two that
// fit, so amounts worked out for B would show on C if they were carried over.
TEST(KvPDF_Base, ClipToMaxPageResizesOnlyTheSheetsThatNeedIt) {
    auto s = small(sheet("A", "0 0 500 400", "<ContentObject ClipBox=\"0 0 500 400\"/>") +
                       sheet("B", "0 0 1100 850", "<ContentObject ClipBox=\"0 0 1100 850\"/>") +
                       sheet("C", "0 0 500 400", "<ContentObject ClipBox=\"0 0 500 400\"/>"),
                   kMedia);
    LayoutModificationParams p;
    p.sizePolicy = 3;
    p.clipOffsetSelection = 8;
    p.media.dimensionX = 1000;
    p.media.dimensionY = 800;
    double m[6] = {1, 0, 0, 1, 0, 0};
    s->base.shiftAndResizeSCB_Layout(m, m, 10, 10, p);
    // A keeps the caller's amounts; B comes to the media size, centred; C again the caller's.
    EXPECT_EQ(s->nth("Layout", 2).GetAttribute("SurfaceContentsBox"), WString("0 0 510 410"));
    EXPECT_EQ(s->attr("ContentObject", 1, "ClipBox"), WString("0 0 1000 800"));
    // The object had no CTM, and the shift of its sheet must not give it one.
    EXPECT_EQ(s->attr("ContentObject", 1, "CTM").getUTF8(), "");
    EXPECT_EQ(s->attr("ContentObject", 2, "ClipBox"), WString("0 0 500 400"));
    // The matrix is written back to the caller and holds B's centring shift: (1000 - 1100) / 2 =
    // -50 and (800 - 850) / 2 = -25.
    EXPECT_EQ(m[4], -50);
    EXPECT_EQ(m[5], -25);
}

// Each code runs on a fresh ticket with the same object on front and back. -1 leaves only the
// back, -2 only the front, -3 turns the back by 180 degrees and 3 keeps both as they are. The
// turned clip follows from the 500 by 400 box: 500 - 110 = 390, 400 - 220 = 180, 500 - 10 = 490,
// 400 - 20 = 380.
TEST(KvPDF_Base, SideHandlingRemovesOrTurnsSurfaces) {
    const std::string objects = "<ContentObject ClipBox=\"10 20 110 220\" CTM=\"1 0 0 1 10 20\"/>";
    struct Case {
        int code;
        int fronts, backs;
        const char* backClip;
    } cases[] = {{-1, 0, 1, "10 20 110 220"},
                 {-2, 1, 0, ""},
                 {-3, 1, 1, "390 180 490 380"},
                 {3, 1, 1, "10 20 110 220"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto s = small(sheet("A", "0 0 500 400", objects, objects), kMedia);
        LayoutModificationParams p;
        p.surfacesPerSheet = c.code;
        // With identity maps for both sides, a changed ClipBox can only come from the side
        // handling.
        const double id[6] = {1, 0, 0, 1, 0, 0};
        s->base.shiftAndHandleSides_Layout(id, id, p);
        int fronts = 0, backs = 0;
        for (const JDF::KElement& e :
             s->doc.GetRoot().GetChildrenByTagName("Layout", WString(), {}, false)) {
            // The signature and sheet partitions carry no Side and count for neither.
            fronts += e.GetAttribute("Side") == "Front";
            backs += e.GetAttribute("Side") == "Back";
        }
        EXPECT_EQ(fronts, c.fronts);
        EXPECT_EQ(backs, c.backs);
        if (c.backs) {
            // Each surface holds one object and fronts come first, so the number of fronts left is
            // also the index of the back's object: 0 once the front is gone, otherwise 1.
            EXPECT_EQ(s->attr("ContentObject", c.fronts, "ClipBox"), WString(c.backClip));
        }
    }
}

// Three transforms run one after another on the same mark. The KVX:XMR_ attributes must still hold
// the values from before the first of them, so a later transform may not overwrite them with
// geometry that has already been moved.
TEST(KvPDF_Base, MarksKeepTheirFirstGeometryUnlessTheAutoImposerMadeThem) {
    const std::string mark = "<MarkObject Ord=\"0\" ClipBox=\"0 0 50 20\" CTM=\"1 0 0 1 5 5\"/>";
    // The string goes into the root element's attributes. The empty one stands for an ordinary
    // ticket, the other for one whose tool type suppresses the saved geometry.
    for (const char* tool : {"", "KVX:ToolType=\"VavuZEZEzizaza\""}) {
        SCOPED_TRACE(tool);
        auto s = small(sheet("A", "0 0 500 400", mark), kMedia, tool);
        LayoutModificationParams p;
        double m[6] = {1, 0, 0, 1, 30, 40};
        s->base.shiftAndResizeSCB_Layout(m, m, 0, 0, p);
        double scale[6] = {2, 0, 0, 2, 0, 0};
        s->base.transform_Layout(scale, scale, p);
        s->base.rotate_Layout(90, "");
        JDF::KElement o = s->nth("MarkObject");
        if (*tool) {
            EXPECT_FALSE(o.HasAttribute("KVX:XMR_ClipBox"));
            EXPECT_FALSE(s->nth("Layout", 2).HasAttribute("KVX:XMR_MarksContentsBox"));
        } else {
            EXPECT_EQ(o.GetAttribute("KVX:XMR_ClipBox"), WString("0 0 50 20"));
            EXPECT_EQ(o.GetAttribute("KVX:XMR_CTM"), WString("1 0 0 1 5 5"));
            // The sheet has a single mark, so the saved box equals that mark's ClipBox and not the
            // sheet's own 500 by 400 box.
            EXPECT_EQ(s->nth("Layout", 2).GetAttribute("KVX:XMR_MarksContentsBox"),
                      WString("0 0 50 20"));
        }
    }
}

// The three objects lack a CTM, lack a ClipBox, and carry noise in a zero entry. Rotation has to
// turn what is there without adding the attribute that is absent.
TEST(KvPDF_Base, RotationKeepsTheAttributesAnObjectCarries) {
    auto s = small(sheet("A", "0 0 595.276 841.89",
                         "<ContentObject ClipBox=\"0 0 100 50\"/><ContentObject "
                         "CTM=\"0 0.9999999999999998 -1 0 0 0\"/><ContentObject "
                         "CTM=\"6.1e-17 1 -1 0 0 0\"/>"),
                   "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"595.276 841.89\" "
                   "KVX:LeadingEdge=\"595.276\"/>");
    s->base.rotate_Layout(90, "");
    EXPECT_FALSE(s->nth("ContentObject", 0).HasAttribute("CTM"));
    EXPECT_FALSE(s->nth("ContentObject", 1).HasAttribute("ClipBox"));
    // A quarter turn on top of an existing quarter turn gives a half turn, and the entry
    // 0.9999999999999998 comes out as a plain 1. Only the start is compared, which leaves the
    // offsets out.
    EXPECT_EQ(s->attr("ContentObject", 1, "CTM").substring(0, 8), WString("-1 0 0 -"));
    // Rounding noise in a zero entry is turned by the general rule and kept.
    EXPECT_EQ(s->attr("ContentObject", 2, "CTM").substring(0, 13), WString("-1 6.1e-17 0 "));
    // Width and height change places and land on whole micrometres: 841.89 points become 297000
    // micrometres, which is 841.8897637795276 points. The Media values below are swapped as they
    // stand, without that rounding.
    EXPECT_EQ(s->nth("Layout", 2).GetAttribute("SurfaceContentsBox"),
              WString("0 0 841.8897637795276 595.2755905511812"));
    JDF::JDFResource m = s->byID("M");
    EXPECT_EQ(m.GetAttribute("Dimension"), WString("841.89 595.276"));
    // The leading edge was equal to the media width and follows it to the new width.
    EXPECT_EQ(m.GetAttribute("KVX:LeadingEdge"), WString("841.89"));
    // Angles other than the three turns change nothing.
    const std::string before = s->doc.Write2String();
    // The result is 1 here as well as after a real turn, so it doesn't tell a caller whether the
    // layout changed. The text comparison does.
    EXPECT_EQ(s->base.rotate_Layout(45, ""), 1);
    EXPECT_EQ(s->doc.Write2String(), before);
}

TEST(KvPDF_Base, RotationIsDecidedFromTheFirstSheet) {
    // w and h are the sheet's size, mx and my the media's. In the fourth case neither direction
    // fits unscaled: upright the scale is 700 / 1200 = 0.58, turned it is 1000 / 1200 = 0.83, so
    // the sheet is turned. In the fifth a turn would also need less scaling, but policy 4 keeps
    // the angle at 0.
    struct Case {
        double w, h, mx, my;
        int sizePolicy;
        int expected;
        double maxMedia;
        const wchar_t* message;
    } cases[] = {
        {1000, 700, 700, 1000, 0, 90, 4394.67,
         L"to fit UNSCALED the mismatching Media orientation"},
        {1000, 700, 700, 28352, 0, 0, 28352, L"NO Layout rotation (by 90\u00b0) to fit UNSCALED"},
        {1000, 990, 990, 1000, 0, 90, 4394.67, L"rotated by 90\u00b0 to fit UNSCALED"},
        {1200, 800, 700, 1000, 0, 90, 4394.67, L"to best fit (minimal SCALED down)"},
        {1000, 700, 650, 1000, 4, 0, 4394.67, L"and Layout will NOT be rotated"},
        {0, 700, 700, 1000, 0, 0, 4394.67, L"has no size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // No ticket is opened; the decision needs only the sheet sizes in layoutContents and the
        // parameters.
        KvPDF_Base base;
        ImpoSheetRec r;
        r.Info.media.dimensionX = c.w;
        r.Info.media.dimensionY = c.h;
        base.layoutContents.vSheets.push_back(r);
        LayoutModificationParams p;
        p.media.dimensionX = c.mx;
        p.media.dimensionY = c.my;
        p.sizePolicy = c.sizePolicy;
        TraceCapture trace;
        base.setJT_LayoutModifications_RotateParam(p);
        EXPECT_EQ(p.effectiveRotation, c.expected);
        EXPECT_EQ(p.maxMediaDimension, c.maxMedia);
        // Several cases end in the same angle, so the message is what shows which branch was
        // taken.
        EXPECT_TRUE(trace.has(c.message)) << trace.all();
    }
}

// Tile 1 takes the left half of the sheet, tile 2 the right half moved back by 200, and tile 3 has
// no ClipBox and stays empty. The first object spans 100 to 300, so each half gets 100 points of
// it.
TEST(KvPDF_Base, TilesCopyWhatReachesIntoThem) {
    auto s = small(sheet("A", "0 0 400 300",
                         "<ContentObject ClipBox=\"100 0 300 100\" CTM=\"1 0 0 1 100 0\"/>"
                         "<ContentObject ClipBox=\"0 0 200 10\"/><MarkObject Ord=\"4\" "
                         "ClipBox=\"0 0 1 1\" CTM=\"1 0 0 1 0 0\"/>"),
                   std::string(kMedia) +
                       "<Tile ID=\"T\" Class=\"Parameter\" PartIDKeys=\"TileID\">"
                       "<Tile TileID=\"1\" ClipBox=\"0 0 200 300\" CTM=\"1 0 0 1 0 0\">"
                       "<MarkObject Ord=\"0\" ClipBox=\"5 5 6 6\" CTM=\"1 0 0 1 5 5\"/></Tile>"
                       "<Tile TileID=\"2\" ClipBox=\"200 0 400 300\" CTM=\"1 0 0 1 -200 0\"/>"
                       "<Tile TileID=\"3\"/></Tile>");
    // small() links only the Layout, so the Tile resource needs its own input link before
    // tile_Layout() runs.
    s->doc.GetJDFRoot().GetResourceLinkPool().AppendElement("TileLink").SetAttribute("rRef", "T");
    s->doc.GetJDFRoot().GetResourceLinkPool().GetElement("TileLink").SetAttribute("Usage", "Input");
    EXPECT_TRUE(s->base.tile_Layout());
    std::vector<JDF::KElement> parts;
    for (const JDF::KElement& e :
         s->doc.GetRoot().GetChildrenByTagName("Layout", WString(), {}, false))
        if (e.HasAttribute("TileID"))
            parts.push_back(e);
    // ASSERT, since the checks below index into parts.
    ASSERT_EQ(parts.size(), 3u);
    auto clips = [](const JDF::KElement& p) {
        std::vector<std::string> out;
        // One line per object: name, ClipBox, Ord. Content objects have no Ord, which leaves the
        // trailing space in the expected strings.
        for (const JDF::KElement& o : p.GetChildElements())
            out.push_back(o.GetNodeName().getUTF8() + " " + o.GetAttribute("ClipBox").getUTF8() +
                          " " + o.GetAttribute("Ord").getUTF8());
        return out;
    };
    // The tile's own mark comes last, and its Ord 0 becomes 5, following the sheet's 4.
    EXPECT_EQ(clips(parts[0]),
              (std::vector<std::string>{"ContentObject 100 0 200 100 ", "ContentObject 0 0 200 10 ",
                                        "MarkObject 0 0 1 1 4", "MarkObject 5 5 6 6 5"}));
    // 200 to 300 of the first object, less 200, is 0 to 100. The second object ends at 200, where
    // this tile begins; touching the edge isn't enough to be copied.
    EXPECT_EQ(clips(parts[1]), (std::vector<std::string>{"ContentObject 0 0 100 100 "}));
    EXPECT_EQ(parts[1].GetElement("ContentObject").GetAttribute("CTM"), WString("1 0 0 1 -100 0"));
    EXPECT_TRUE(parts[2].GetChildElements().empty());
    EXPECT_EQ(s->byID("L").GetAttribute("PartIDKeys"),
              WString("SignatureName SheetName Side TileID"));
}

TEST(KvPDF_Base, DegenerateAreasLeaveTheirSheetAsItIs) {
    const std::string content = "<ContentObject ClipBox=\"10 10 20 20\" CTM=\"1 0 0 1 0 0\"/>";
    auto s = small(sheet("A", "0 0 0 300", content), kMedia);
    TraceCapture trace;
    LayoutModificationParams p;
    p.pageSizeX = 500;
    p.pageSizeY = 500;
    // Scaling a width of 0 to 500 would divide by zero. The sheet is skipped and the call still
    // succeeds, whereas the negative page size below makes it return false.
    EXPECT_TRUE(s->base.adjust_Layout2PageSize(p));
    EXPECT_EQ(s->attr("ContentObject", 0, "ClipBox"), WString("10 10 20 20"));
    EXPECT_TRUE(trace.has(L"has an area without size"));
    p.pageSizeY = -5;
    EXPECT_FALSE(s->base.adjust_Layout2PageSize(p));

    LayoutModificationParams fit;
    fit.sizePolicy = 2;
    fit.media.dimensionX = 100;
    fit.media.dimensionY = 100;
    fit.printerMargin = 60; // no room left
    double m[6] = {1, 0, 0, 1, 0, 0};
    // A margin of 60 on both sides is more than the 100 points of media. The scale stays 1 and the
    // caller's matrix keeps its values.
    EXPECT_TRUE(s->base.transform_Layout(m, m, fit));
    EXPECT_EQ(fit.fitScaleX, 1);
    EXPECT_EQ(m[0], 1);
    EXPECT_TRUE(trace.has(L"it is left as it is"));
    const std::string text = s->doc.Write2String();
    // The whole document text is searched, so the ticket itself must not contain these letters
    // anywhere.
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The contents reach from 20 30 to 420 330. The left margin of 10 and the top margin of 5 cut that
// to 30 30 420 325, which is 390 by 295 and moves to the origin by -30 -30.
TEST(KvPDF_Base, ClippingByContentMovesItToTheOrigin) {
    auto s = small(sheet("A", "0 0 500 400",
                         "<ContentObject ClipBox=\"20 30 220 330\" CTM=\"1 0 0 1 0 0\"/>"
                         "<ContentObject ClipBox=\"50 60 420 300\"/>"),
                   "<Media ID=\"M\" Class=\"Consumable\" MediaType=\"Plate\" Dimension=\"1 1\"/>"
                   "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"><KVX:Clipping "
                   "KVX:LeftMargin=\"10\" KVX:TopMargin=\"5\"/></LayoutPreparationParams>");
    s->base.layoutPreparationParams = s->byID("LP");
    LayoutModificationParams p;
    p.clipAreaSource = 4;
    // The caller's rectangle is all zeros; the area comes from the contents and the margins.
    const double none[4] = {0, 0, 0, 0};
    EXPECT_TRUE(s->base.clip_Layout(p, none));
    EXPECT_EQ(s->attr("ContentObject", 0, "ClipBox"), WString("0 0 190 295"));
    EXPECT_EQ(s->attr("ContentObject", 0, "CTM"), WString("1 0 0 1 -30 -30"));
    EXPECT_EQ(s->nth("Layout", 3).GetAttribute("SurfaceContentsBox"), WString("0 0 390 295"));
    // The plate takes on the size of the clipped area; its former 1 by 1 has no influence.
    EXPECT_EQ(s->byID("M").GetAttribute("Dimension"), WString("390 295"));
}
