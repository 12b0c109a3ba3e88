// The layout modification parameters read from tickets written for each case.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include "jdf/exception.h"
#include "jdf/jdf_parser.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
using JDF::WString;

namespace {

// A ticket with a Layout of the given sheets' contents boxes, a LayoutPreparationParams body
// and a Media; each part may be left out.
struct TicketParts {
    // The defaults form a ticket that is complete by itself: a landscape media, empty preparation
    // parameters and one sheet. A test changes just the part it is about, and an empty string
    // leaves the media or the preparation out.
    std::string media = "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\"/>";
    std::string prep = "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"/>";
    // The three other boxes start empty and make no sheet. A test adds a sheet by filling the next
    // one.
    std::string boxes[4] = {"0 0 600 400"};
    // A resource placed here gets its link from open(), provided it uses the ID IP, PG or DP.
    std::string extra; // further resources
    std::string ancestors;
    std::string root;
};

// doc stands before base so that it is destroyed after the base, which was given its address.
struct Opened {
    JDF::JDFDoc doc;
    KvPDF_Base base;
};

std::unique_ptr<Opened> open(const TicketParts& t) {
    std::string layout = "<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName "
                         "SheetName Side\"><Layout SignatureName=\"S\">";
    // Counts the sheets written and not the array slots, so the names F0, F1 stay without gaps
    // even if a box in between is empty. Front and Back of a sheet get the same box.
    int i = 0;
    for (const std::string& b : t.boxes) {
        if (b.empty())
            continue;
        layout += "<Layout SheetName=\"F" + std::to_string(i++) +
                  "\"><Layout Side=\"Front\" "
                  "SurfaceContentsBox=\"" +
                  b +
                  "\"/><Layout Side=\"Back\" "
                  "SurfaceContentsBox=\"" +
                  b + "\"/></Layout>";
    }
    layout += "</Layout></Layout>";
    std::string links = "<ResourceLinkPool><LayoutLink rRef=\"L\" Usage=\"Input\"/>";
    if (!t.media.empty())
        links += "<MediaLink rRef=\"M\" Usage=\"Input\"/>";
    // A link is written just when its resource occurs in extra, so that no link refers to a
    // missing ID. The search is for the exact text, such as ID="IP", with double quotes.
    for (const char* r : {"IP", "PG", "DP"})
        if (t.extra.find(std::string("ID=\"") + r + "\"") != std::string::npos) {
            const std::string name = std::string(r) == "IP"   ? "InterpretingParams"
                                     : std::string(r) == "PG" ? "PreviewGenerationParams"
                                                              : "DigitalPrintingParams";
            links += "<" + name + "Link rRef=\"" + r + "\" Usage=\"Input\"/>";
        }
    links += "</ResourceLinkPool>";
    auto o = std::make_unique<Opened>();
    o->doc = JDF::JDFParser().ParseString(
        ticket("<AncestorPool>" + t.ancestors + "</AncestorPool><ResourcePool>" + t.media + t.prep +
                   t.extra + layout + "</ResourcePool>" + links,
               t.root));
    EXPECT_EQ(o->base.setJDFDoc(&o->doc, OSPath()), 1);
    JDF::JDFNode root = o->doc.GetJDFRoot();
    // The resources are cached by ID, which the reader expects to be done beforehand.
    // InterpretingParams gets no such field here and is present through its link alone.
    o->base.layout = JDF::JDFLayout(root.GetResourceByID("L"));
    o->base.layoutPreparationParams = root.GetResourceByID("LP");
    o->base.digitalPrintingParams = root.GetResourceByID("DP");
    return o;
}

// The start values make an untouched output visible: no size expected below is -1, and the cases
// that expect false for rotationGiven start from true.
struct Result {
    LayoutModificationParams params;
    double maxW = -1, maxH = -1;
    bool rotationGiven = true;
};

// The parameters are input as well as output: values set by the caller, such as sizePolicy or
// printerMargin, influence the reading. The call also writes attributes to the Layout, so a second
// read of the same ticket sees what the first one left there.
Result read(Opened& o, LayoutModificationParams params = {},
            KvPDF_Base::LargeMedia largeMedia = KvPDF_Base::LargeMedia::Read) {
    Result r;
    r.params = params;
    EXPECT_TRUE(o.base.getJT_LayoutModificationParams(r.params, r.maxW, r.maxH, r.rotationGiven,
                                                      largeMedia));
    return r;
}

} // namespace

TEST(KvPDF_Base, ModificationParamsReadTheMediaAndItsOrientation) {
    // Rotate90 swaps the sides, 1000 x 700 to 700 x 1000, and gives 90. An orientation of "0"
    // changes nothing but still counts as given. The grain direction gives 90 without swapping the
    // sides. A width of 0 is replaced by 28352, and the height stays.
    struct Case {
        const char* name;
        std::string media;
        double mx, my;
        int effective;
        bool rotationGiven;
        const wchar_t* trace;
    } cases[] = {
        {"roll width", "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"0 841.89\"/>", 28352,
         841.89, 0, false, L"Dimension X = 0 -> Set Media to 'Roll material'"},
        {"material turned",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\" "
         "KVX:MaterialOrientation=\"Rotate90\"/>",
         700, 1000, 90, true, nullptr},
        {"material upright",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\" "
         "KVX:MaterialOrientation=\"0\"/>",
         1000, 700, 0, true, nullptr},
        {"grain",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\" "
         "GrainDirection=\"YDirection\"/>",
         1000, 700, 90, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketParts t;
        t.media = c.media;
        // Wider than any target is high: the automatic rule leaves it.
        t.boxes[0] = "0 0 1000 100";
        auto o = open(t);
        // Begins after the ticket is opened, so that the count covers the messages of the reading
        // alone.
        TraceCapture trace;
        Result r = read(*o);
        EXPECT_EQ(r.params.media.dimensionX, c.mx);
        EXPECT_EQ(r.params.media.dimensionY, c.my);
        EXPECT_EQ(r.params.effectiveRotation, c.effective);
        EXPECT_EQ(r.rotationGiven, c.rotationGiven);
        // The rotation is written back to the Layout even when it is 0 and was not given, as in
        // the roll case.
        EXPECT_EQ(o->base.layout.GetAttribute("KVX:EffectiveRotation"),
                  WString::valueOf(c.effective));
        if (c.trace) {
            EXPECT_EQ(trace.count(c.trace, L"INFO"), 1);
        }
    }
}

TEST(KvPDF_Base, ModificationParamsReadTheFormatSettings) {
    TicketParts t;
    t.prep = "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\">"
             "<KVX:FormatAdjustment KVX:PageSize=\"500 700\" KVX:PageSizeProportional=\"false\" "
             "KVX:PageSizeDoCenter=\"true\" KVX:AdjustmentX=\"Right\" KVX:AdjustmentY=\"Top\" "
             "KVX:OffsetFront=\"1 2\" KVX:OffsetBack=\"3 4\" KVX:PrinterMargin=\"5\"/>"
             "<ImageShift ShiftFront=\"10 11\" ShiftBack=\"12 13\" PositionX=\"Center\" "
             "PositionY=\"Center\"/><KVX:Clipping KVX:ClipAreaSource=\"Paper\"/>"
             "</LayoutPreparationParams>";
    t.extra = "<InterpretingParams ID=\"IP\" Class=\"Parameter\" Scaling=\"0.5 0.25\" "
              "MirrorAround=\"FeedDirection\"><FitPolicy SizePolicy=\"ReduceToFit\" "
              "KVX:ClipSize=\"500 400\" ClipOffset=\"10 20\" KVX:ClipOffsetSelection=\"Center\"/>"
              "</InterpretingParams>";
    // The two sheets differ in which side is the long one, so that the largest width and the
    // largest height come from different sheets.
    t.boxes[0] = "0 0 500 300";
    t.boxes[1] = "0 0 400 600";
    // The sequence type comes from an ancestor of the node and the tool type from an attribute of
    // the root, not from the resources.
    t.ancestors = "<Ancestor Type=\"ProcessGroup\" KVX:SequenceType=\"ImposedPrint\"/>";
    t.root = "KVX:ToolType=\"ImpositionProofer\"";
    auto o = open(t);
    Result r = read(*o);
    const LayoutModificationParams& p = r.params;
    EXPECT_EQ(p.pageSizeX, 500);
    EXPECT_EQ(p.pageSizeY, 700);
    EXPECT_FALSE(p.pageSizeProportional);
    EXPECT_TRUE(p.pageSizeDoCenter);
    EXPECT_EQ(p.adjustmentX, L"Right");
    EXPECT_EQ(p.adjustmentY, L"Top");
    EXPECT_EQ(p.offsetBackY, 4);
    EXPECT_EQ(p.printerMargin, 5);
    EXPECT_EQ(p.shiftFrontX, 10);
    // Pairs are read as X then Y: "12 13" gives 13 here, just as the back offset "3 4" gives 4
    // above.
    EXPECT_EQ(p.shiftBackY, 13);
    // Center on both axes gives 3.
    EXPECT_EQ(p.imageShiftCenter, 3);
    // Keywords of the ticket arrive as numbers: Paper as 5 here, ReduceToFit as 2 for the size
    // policy and Center as 8 for the clip offset selection.
    EXPECT_EQ(p.clipAreaSource, 5);
    EXPECT_EQ(p.scalingX, 0.5);
    EXPECT_EQ(p.sizePolicy, 2);
    EXPECT_TRUE(p.mirror);
    // The clip offset is taken off the clip size: 500 - 10 = 490, and 400 - 20 = 380 below.
    EXPECT_EQ(p.clipSizeRect[2], 490);
    EXPECT_EQ(p.clipSizeRect[3], 380);
    EXPECT_EQ(p.clipOffsetSelection, 8);
    EXPECT_EQ(p.sequenceType, L"ImposedPrint");
    EXPECT_TRUE(p.isImposedPrint);
    EXPECT_EQ(p.toolType, L"ImpositionProofer");
    // The largest box per axis.
    EXPECT_EQ(r.maxW, 500);
    // 500 comes from the first sheet and 600 from the second, so the pair is the size of neither.
    EXPECT_EQ(r.maxH, 600);
    // The sheets have a Front and a Back, which reads as 3; the value is not a plain count.
    EXPECT_EQ(p.surfacesPerSheet, 3);

    LayoutModificationParams kept;
    kept.sizePolicy = 4;
    // A size policy set by the caller wins: 4 stays although the ticket says ReduceToFit, which
    // gave 2 above.
    EXPECT_EQ(read(*o, kept).params.sizePolicy, 4);

    TicketParts sujet = t;
    sujet.prep = "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"><ImageShift "
                 "KVX:OffsetMode=\"Sujetposition\" ShiftFront=\"10 11\" PositionX=\"Center\"/>"
                 "</LayoutPreparationParams>";
    auto s = open(sujet);
    Result rs = read(*s);
    // With this offset mode the ImageShift is left out as a whole: neither the shift of 10 nor the
    // centring on X arrives.
    EXPECT_EQ(rs.params.shiftFrontX, 0);
    EXPECT_EQ(rs.params.imageShiftCenter, 0);
}

TEST(KvPDF_Base, ModificationParamsTurnALayoutForItsTarget) {
    // The rule compares the width of landscape content with the height of the target. 600 is below
    // 700 and is turned, 800 is above 700 and stays, and 400 is turned even on a landscape media.
    // An imposed print or size policy 4 switches the rule off.
    struct Case {
        const char* name;
        std::string box;
        std::string media;
        std::string rootAncestor;
        int sizePolicy;
        int expected;
    } cases[] = {
        {"landscape content on a portrait target", "0 0 600 400",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"500 700\"/>", "", 0, 90},
        {"imposed print is never turned", "0 0 600 400",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"500 700\"/>",
         "<Ancestor Type=\"ProcessGroup\" KVX:SequenceType=\"ImposedPrint\"/>", 0, 0},
        {"booklets are not turned", "0 0 600 400",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"500 700\"/>", "", 4, 0},
        {"content wider than the target is high stays", "0 0 800 300",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\"/>", "", 0, 0},
        {"landscape content narrower than a landscape target is high", "0 0 400 300",
         "<Media ID=\"M\" Class=\"Consumable\" Dimension=\"1000 700\"/>", "", 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketParts t;
        t.media = c.media;
        t.boxes[0] = c.box;
        t.ancestors = c.rootAncestor;
        auto o = open(t);
        LayoutModificationParams p;
        p.sizePolicy = c.sizePolicy;
        p.pageSizeProportional = false;
        Result r = read(*o, p);
        EXPECT_EQ(r.params.effectiveRotation, c.expected);
        // Here a rotation counts as given exactly when the rule turned the layout. This does not
        // hold in general: an upright material orientation gives 0 and still counts as given.
        EXPECT_EQ(r.rotationGiven, c.expected != 0);
    }
}

TEST(KvPDF_Base, ModificationParamsNeverWriteNonFiniteOrNegativeScales) {
    // A layout larger than its media: the fit scale and its write-back.
    TicketParts t;
    t.boxes[0] = "0 0 2000 1400";
    auto o = open(t);
    Result r = read(*o);
    // 1000 / 2000 and 700 / 1400 both give 0.5.
    EXPECT_EQ(r.params.fitScaleX, 0.5);
    EXPECT_EQ(r.params.fitScaleY, 0.5);
    EXPECT_EQ(o->base.layout.GetAttribute("KVX:ScaleToFitMedia"), WString("0.5 0.5"));

    // A media without Dimension (-1 as the target size) and zero boxes give no fit scale.
    TicketParts none;
    none.media = "<Media ID=\"M\" Class=\"Consumable\"/>";
    none.boxes[0] = "0 0 2000 1400";
    auto n = open(none);
    Result rn = read(*n);
    // A target of -1 would give -1 / 2000, a negative scale; 1 means that nothing is scaled.
    EXPECT_EQ(rn.params.fitScaleX, 1);
    EXPECT_EQ(rn.params.fitScaleY, 1);
    // Without LayoutPreparationParams, margins larger than the media leave no room: no scale.
    TicketParts margin;
    margin.prep.clear();
    margin.boxes[0] = "0 0 2000 1400";
    auto m = open(margin);
    LayoutModificationParams wide;
    // Taken off both sides, the margin leaves 1000 - 1200 = -200 in width and 700 - 1200 = -500 in
    // height.
    wide.printerMargin = 600;
    Result rm = read(*m, wide);
    EXPECT_EQ(rm.params.fitScaleX, 1);
    EXPECT_EQ(rm.params.fitScaleY, 1);
    // The counter-check on the same ticket: without the margin the scale is 0.5 again, so it was
    // the margin that prevented it.
    Result rplain = read(*m);
    EXPECT_EQ(rplain.params.fitScaleX, 0.5);

    // The page-cell rotate policy with zero-sized content divides by nothing.
    TicketParts cell;
    cell.prep = "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"><PageCell><FitPolicy/>"
                "</PageCell></LayoutPreparationParams>";
    cell.boxes[0] = "0 0 0 0";
    auto c = open(cell);
    Result rc = read(*c);
    // A content size of 0 would make the ratios infinite or NaN; the scale has to stay 1 and the
    // rotation 0.
    EXPECT_EQ(rc.params.fitScaleX, 1);
    EXPECT_EQ(rc.params.effectiveRotation, 0);
    // Goes through all attributes of the root Layout instead of a list of names, so that one
    // written back later is covered as well. The search is for parts of words: a fixture value
    // such as "info" would fail too.
    for (const WString& name : c->base.layout.GetAttributeNames()) {
        const WString v = c->base.layout.GetAttribute(name).toLowerCase();
        EXPECT_EQ(v.indexOf(WString("inf")), -1) << name;
        EXPECT_EQ(v.indexOf(WString("nan")), -1) << name;
    }
}

TEST(KvPDF_Base, MalformedNumbersReachTheCallerAsJDFExceptions) {
    TicketParts t;
    t.prep = "<LayoutPreparationParams ID=\"LP\" Class=\"Parameter\"><KVX:FormatAdjustment "
             "KVX:PageSize=\"500 NaN\"/></LayoutPreparationParams>";
    auto o = open(t);
    LayoutModificationParams p;
    double w, h;
    bool given;
    // The first number of the pair is valid and the second is not, so reading must not stop at the
    // first. The exact exception type is expected, not just the common base class.
    EXPECT_THROW(
        o->base.getJT_LayoutModificationParams(p, w, h, given, KvPDF_Base::LargeMedia::Read),
        JDF::IllegalArgumentException);
}
