// The renderer parameters read from a ticket: the job's record and a placed object's, the
// partition chosen for the keys with inheritance, and each per-resource reader's table and
// edge cases. Tickets are written here (xmllint checks them); resources partitioned at random
// are made and read by lxml (renderer_oracle.py), whose answer the readers must give.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// The prefix of the "ADBE:" attributes of RenderingParams.
const std::string kAdobe = "xmlns:ADBE=\"http://ns.adobe.com/JDF/1.0/\"";

// One resource of the job, linked as input.
struct Res {
    std::string name;
    std::string attributes;
    // Raw XML placed between the tags, so child elements and nested partitions both go in here.
    std::string body;
};

class Renderer : public testing::Test {
protected:
    // Writes a ticket with the given resources, each linked as input, and opens it. The ASSERT
    // lines end this helper and not the calling test: when a ticket is invalid or does not open,
    // the test fails but runs on with whatever the reader then returns.
    void open(const std::vector<Res>& resources,
              const std::string& root = "Type=\"Combined\" Types=\"Imposition Screening\"",
              const std::string& extra = "") {
        reader_.closeJT();
        std::string pool, links;
        for (std::size_t i = 0; i < resources.size(); ++i) {
            const Res& r = resources[i];
            // The IDs follow the position, r0, r1 and so on, so the same kind of resource can be
            // listed twice without a clash between the links.
            const std::string id = "r" + std::to_string(i);
            const std::string cls = r.name == "Device" ? "Implementation" : "Parameter";
            pool += "<" + r.name + " ID=\"" + id + "\" Class=\"" + cls +
                    "\" Status=\"Available\" " + r.attributes + ">" + r.body + "</" + r.name + ">";
            // These links carry no CombinedProcessIndex. Tests that choose a resource by process
            // write their tickets themselves.
            links += "<" + r.name + "Link rRef=\"" + id + "\" Usage=\"Input\"/>";
        }
        const fs::path file =
            writeTicket(dir_.path(), "r" + std::to_string(count_++) + ".jdf",
                        ticket("<ResourcePool>" + pool + "</ResourcePool><ResourceLinkPool>" +
                                   links + extra + "</ResourceLinkPool>",
                               root + " " + kAdobe));
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

// Stands for a key or a usage that is not given.
const WString kNone;

// Makes two leaves side by side, for Sig1 and Sig2, with the attributes given for each. Both are
// closed at once, so partitions that need child elements must be written out by the test.
std::string sigPartitions(const std::string& inner1, const std::string& inner2, const char* name) {
    return std::string("<") + name + " SignatureName=\"Sig1\" " + inner1 + "/><" + name +
           " SignatureName=\"Sig2\" " + inner2 + "/>";
}

} // namespace

// ---- The job's record.

TEST_F(Renderer, ProcessTypesAndSpoolDirectoryComeFromTheRootNode) {
    // Types is split into names for Type "Combined" alone: a single process and a ProcessGroup
    // each give their Type as the one entry, even where the group has Types. The two blanks
    // between Imposition and Screening must not yield an empty name.
    struct Case {
        const char* root;
        std::vector<std::wstring> types;
        std::wstring spool;
    } cases[] = {
        {"Type=\"Combined\" Types=\"LayoutPreparation Imposition  Screening\" "
         "KVX:SpoolDirectory=\"/var/spool/rip\"",
         {L"LayoutPreparation", L"Imposition", L"Screening"},
         L"/var/spool/rip"},
        {"Type=\"Imposition\"", {L"Imposition"}, L""},
        {"Type=\"ProcessGroup\" Types=\"Imposition Screening\"", {L"ProcessGroup"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        open({}, c.root);
        RendererParamsRec rec;
        // The old contents prove that both fields are set on every call. In the cases without a
        // spool directory the text must become empty, not stay "/stale".
        rec.vProcessTypes = {L"stale"};
        rec.spoolDirectory = L"/stale";
        EXPECT_EQ(reader_.getJT_Renderer_JDFParams(rec), 1);
        EXPECT_EQ(rec.vProcessTypes, c.types);
        EXPECT_EQ(rec.spoolDirectory, c.spool);
        // Without renderer resources every part stays at its default.
        EXPECT_EQ(rec.FontPolicy.present + rec.Rendering.present + rec.ImageSetter.present +
                      rec.Interpreting.present + rec.ColorSpaceConversion.present +
                      rec.TransferFunction.present + rec.AutomatedOverprint.present +
                      rec.Screening.present + rec.ContoneCalibration.present +
                      rec.Trapping.present + rec.AbstractProfile.present,
                  0);
        // The source of transfer functions is the document when the ticket names none.
        EXPECT_EQ(rec.TransferFunction.transferFunctionSource, 1);
    }
    // Without a ticket nothing at all is read.
    reader_.closeJT();
    // With no ticket open the call returns before it touches the record. The spool directory is
    // kept, and the transfer function source remains 0 instead of the 1 it gets from an open
    // ticket that names none.
    RendererParamsRec closed;
    closed.spoolDirectory = L"/kept";
    reader_.getJT_Renderer_JDFParams(closed);
    EXPECT_EQ(closed.spoolDirectory, L"/kept");
    EXPECT_EQ(closed.TransferFunction.transferFunctionSource, 0);
    EXPECT_TRUE(closed.vProcessTypes.empty());
}

TEST_F(Renderer, ASecondCallKeepsThePartsReadBefore) {
    // The three resources fill three parts of the record, two with plain attributes and one
    // through a child element, so that the second call finds parts already present.
    open({{"RenderingParams", "ColorantDepth=\"8\"", ""},
          {"TrappingDetails", "TrappingType=\"3\"", ""},
          {"ColorCorrectionParams", "", "<ColorCorrectionOp AdjustHue=\"-4\"/>"}},
         "Type=\"Imposition\" KVX:SpoolDirectory=\"/spool\"");
    RendererParamsRec rec;
    reader_.getJT_Renderer_JDFParams(rec);
    EXPECT_EQ(rec.Rendering.colorantDepth, 8);
    EXPECT_EQ(rec.Trapping.trappingType, 3);
    EXPECT_EQ(rec.AbstractProfile.present, 1);
    EXPECT_EQ(rec.AbstractProfile.adjustHue, -4);
    // 99 is not in the ticket. If the second call read the rendering part again it would turn back
    // into 8. The process types and the spool directory are emptied for the opposite reason: they
    // must be read anew on each call.
    rec.Rendering.colorantDepth = 99;
    rec.vProcessTypes.clear();
    rec.spoolDirectory.clear();
    reader_.getJT_Renderer_JDFParams(rec);
    EXPECT_EQ(rec.Rendering.colorantDepth, 99);
    EXPECT_EQ(rec.vProcessTypes, std::vector<std::wstring>{L"Imposition"});
    EXPECT_EQ(rec.spoolDirectory, L"/spool");
}

TEST_F(Renderer, EmptyKeysReadAPartitionedResourceAtItsRoot) {
    // Root and partitions disagree on purpose: the paper name is on the root and on Sig1, the
    // colorant depth on the partitions alone.
    open({{"RenderingParams",
           "PartIDKeys=\"SignatureName\" PartUsage=\"Implicit\" KVX:PaperName=\"Root\"",
           sigPartitions("ColorantDepth=\"4\" KVX:PaperName=\"One\"", "ColorantDepth=\"5\"",
                         "RenderingParams")}});
    RenderingParamsRec rec;
    reader_.getJT_Renderer_JDFRenderingParams(rec, kNone, kNone, kNone);
    EXPECT_EQ(rec.present, 1);
    EXPECT_EQ(rec.partitioned, 1);
    EXPECT_EQ(rec.paperName, L"Root");
    // Values do not travel upwards. Read at its root, the resource has no ColorantDepth and gives
    // the default -1, although both partitions state one; partitioned still tells the caller that
    // there is more below.
    EXPECT_EQ(rec.colorantDepth, -1);
    RenderingParamsRec one;
    // The resource is partitioned by signature alone. The sheet and side given here match no
    // partition key, and they must not keep Sig1 from being found.
    reader_.getJT_Renderer_JDFRenderingParams(one, WString("Sig1"), WString("S1"), WString("Back"));
    EXPECT_EQ(one.partitioned, 1);
    EXPECT_EQ(one.paperName, L"One");
    EXPECT_EQ(one.colorantDepth, 4);
}

// ---- A placed object's fields.

TEST_F(Renderer, APlacedObjectReadsThePartitionsOfItsSignatureSheetAndSide) {
    // The nested form: the first signature is known by SignatureName (over its Name), the
    // second by Name only.
    const std::string layout =
        "<Layout ID=\"L\" Class=\"Parameter\" Status=\"Available\">"
        "<Signature SignatureName=\"Sig1\" Name=\"Other\"><Sheet SheetName=\"S1\">"
        "<Surface Side=\"Front\"><ContentObject Ord=\"0\" CTM=\"1 0 0 1 0 0\"/></Surface>"
        "<Surface Side=\"Back\"><ContentObject Ord=\"1\" CTM=\"1 0 0 1 0 0\"/>"
        "<MarkObject CTM=\"1 0 0 1 0 0\" Ord=\"0\"/></Surface></Sheet></Signature>"
        "<Signature Name=\"Sig2\"><Sheet Name=\"S1\"><Surface Side=\"Front\">"
        "<ContentObject Ord=\"2\" CTM=\"1 0 0 1 0 0\"/></Surface></Sheet></Signature></Layout>";
    // PartUsage "Implicit" lets a key without a partition of its own fall back to the level above,
    // which the cases for the front and for the second signature depend on.
    const std::string sigKeyed = "PartIDKeys=\"SignatureName\" PartUsage=\"Implicit\"";
    // The trapping type names its level: 1 on the root, 2 on Sig1, 3 on the back of Sig1. The
    // screening resource has a partition for Sig2 alone, so Sig1 falls back to a root without a
    // policy.
    const fs::path file = writeTicket(
        dir_.path(), "po.jdf",
        ticket("<ResourcePool>" + layout +
                   "<ColorSpaceConversionParams ID=\"c\" Class=\"Parameter\" " + sigKeyed +
                   " ColorManagementSystem=\"Root\">" +
                   sigPartitions("ColorManagementSystem=\"One\"", "ColorManagementSystem=\"Two\"",
                                 "ColorSpaceConversionParams") +
                   "</ColorSpaceConversionParams>"
                   "<TrappingDetails ID=\"t\" Class=\"Parameter\" "
                   "PartIDKeys=\"SignatureName Side\" PartUsage=\"Implicit\" TrappingType=\"1\">"
                   "<TrappingDetails SignatureName=\"Sig1\" TrappingType=\"2\">"
                   "<TrappingDetails Side=\"Back\" TrappingType=\"3\"/></TrappingDetails>"
                   "</TrappingDetails>"
                   "<ScreeningParams ID=\"s\" Class=\"Parameter\" " +
                   sigKeyed +
                   ">"
                   "<ScreeningParams SignatureName=\"Sig2\" KVX:ObjectScreeningPolicy=\"Two\"/>"
                   "</ScreeningParams></ResourcePool><ResourceLinkPool>"
                   "<LayoutLink rRef=\"L\" Usage=\"Input\"/>"
                   "<ColorSpaceConversionParamsLink rRef=\"c\" Usage=\"Input\"/>"
                   "<TrappingDetailsLink rRef=\"t\" Usage=\"Input\"/>"
                   "<ScreeningParamsLink rRef=\"s\" Usage=\"Input\"/></ResourceLinkPool>",
               "Type=\"Combined\" Types=\"Imposition Screening\""));
    ASSERT_EQ(xmllintProblems(file), "");
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    ASSERT_FALSE(reader_.layout.isNull());

    // Each case picks a signature, a side and a position on that surface, and names the partition
    // whose values must arrive. A null cms stands for a position that holds no object.
    struct Case {
        int signature;
        bool back;
        int index;
        const wchar_t* cms; // nullptr: nothing read
        int trappingType;
        const wchar_t* screening;
    } cases[] = {
        {0, true, 0, L"One", 3, L""},     // the back of Sig1's sheet
        {0, true, 1, L"One", 3, L""},     // the mark object: the same values
        {0, false, 0, L"One", 2, L""},    // the front has no partition of its own
        {1, false, 0, L"Two", 1, L"Two"}, // a signature known by Name only
        {0, true, 2, nullptr, 0, L""},    // an index equal to the number of objects
        {0, true, -1, nullptr, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signature << c.back << c.index);
        // These calls come first because the reader remembers the signature, sheet and surface
        // chosen last, and the call for the placed object takes no more than an index on that
        // surface. The names they return are not looked at.
        WString name, sheet, side;
        reader_.getJT_LayoutSignature(c.signature, name);
        reader_.getJT_Sheet(0, sheet);
        if (c.back)
            reader_.getJT_BackSurface(side);
        else
            reader_.getJT_FrontSurface(side);
        PlacedObjectDetails fields;
        // A value no ticket here contains. It must be overwritten when the object exists, and kept
        // when the index is past the end or negative; the call returns 1 in both situations, so
        // the result alone does not tell them apart.
        fields.Trapping.edit().trappingType = -7;
        EXPECT_EQ(reader_.getJT_PlacedObject_Renderer_JDFParams(
                      c.index, fields, 0, KvPDF_Base::ProofColor::Kept,
                      KvPDF_Base::DroppedColorants::Discarded),
                  1);
        if (!c.cms) {
            EXPECT_EQ(fields.Trapping->trappingType, -7);
            EXPECT_EQ(fields.ColorSpaceConversion->present, 0);
            continue;
        }
        EXPECT_EQ(fields.ColorSpaceConversion->colorManagementSystem, c.cms);
        // Side is the second key of the trapping resource. The back of Sig1 reaches 3, its front
        // has no partition and stops at 2, and the second signature has none either and gets the 1
        // of the root.
        EXPECT_EQ(fields.Trapping->trappingType, c.trappingType);
        EXPECT_EQ(fields.Screening->objectScreeningPolicy, c.screening);
        // Present means that the resource was read, not that it held a value: for Sig1 the policy
        // is empty and the flag is 1 all the same.
        EXPECT_EQ(fields.Screening->present, 1);
        EXPECT_EQ(fields.ContoneCalibration->present, 1);
    }

    // The layout reader fills the fields of every placed object it reads.
    ImpoLayoutContents contents;
    double maxW = 0, maxH = 0;
    int orientation = 0;
    reader_.getJT_LayoutContents(contents, WString(), {}, maxW, maxH, orientation,
                                 KvPDF_Base::RendererFields::Read, KvPDF_Base::MarkObjects::Read);
    ASSERT_FALSE(contents.vSheets.empty());
    // Without this flag the loops would also pass on a layout whose back sides came out empty. In
    // this ticket the first signature alone has a back, so a single pair of expected values serves
    // every object found there.
    bool sawBack = false;
    for (const ImpoSheetRec& s : contents.vSheets)
        for (const PlacedObjectRec& p : s.Back.vPlacedObjects) {
            sawBack = true;
            EXPECT_EQ(p.Details.Trapping->trappingType, 3);
            EXPECT_EQ(p.Details.ColorSpaceConversion->colorManagementSystem, L"One");
        }
    EXPECT_TRUE(sawBack);
}

// ---- Failures: a half-read record never counts as read.

TEST_F(Renderer, AMalformedValueEndsTheReaderAndPutsItsRecordBack) {
    // Several rows put good values before the bad one, or a good child element before a bad one,
    // so that the reader has already filled part of its record when it fails. "2147483648" is one
    // more than a 32-bit integer holds, and the CTM has five numbers where six are needed. A null
    // failure marks the one row that must be accepted, a font directory whose URL is a bare name.
    struct Case {
        Res resource;
        const wchar_t* failure;
    } cases[] = {
        {{"RenderingParams", "ColorantDepth=\"8\" KVX:PaperName=\"P\" ADBE:Frame=\"yes\"", ""},
         L"Failed to get Values from JDFRenderingParams Resource!"},
        {{"RenderingParams", "BandWidth=\"2147483648\"", ""},
         L"Failed to get Values from JDFRenderingParams Resource!"},
        {{"InterpretingParams", "KVX:AddTrimBoxLines=\"TRUE\"", ""},
         L"Failed to get Values from JDFInterpretingParams Resource!"},
        {{"InterpretingParams", "KVX:FlatnessPolicy=\"Repair\" KVX:MinMaxFlatness=\"0.5\"", ""},
         L"Failed to get Values from JDFInterpretingParams Resource!"},
        {{"ImageSetterParams", "BurnOutArea=\"10\" KVX:AbsolutePrintExposingWindow=\"0 0 9 9\"",
          ""},
         L"Failed to get Values from JDFImageSetterParams Resource!"},
        {{"FontPolicy", "UseDefaultFont=\"true\"", "<KVX:ReferenceFontDirectory URL=\"a\"/>"},
         nullptr},
        {{"ColorSpaceConversionParams", "",
          "<ColorSpaceConversionOp Operation=\"Convert\"/>"
          "<ColorSpaceConversionOp KVX:BlackPointCompensation=\"1\"/>"},
         L"Failed to get Values from JDFColorSpaceConversionParams Resource!"},
        {{"ScreeningParams", "KVX:TrackHalftoneInsideAtomicRegion=\"2.5\"", ""},
         L"Failed to get Values from JDFScreeningParams Resource!"},
        {{"ScreeningParams", "", "<ScreenSelector Angle=\"15\"/><ScreenSelector DotSize=\"x\"/>"},
         L"Failed to get Values from JDFScreeningParams Resource!"},
        {{"TransferFunctionControl", "", "<KVX:CalibrationSelection KVX:Resolution=\"2400\"/>"},
         L"Failed to get Values from JDFTransferFunctionControl Resource!"},
        {{"TransferFunctionControl", "",
          "<TransferCurvePool><TransferCurveSet CTM=\"1 0 0 1 0\"/></TransferCurvePool>"},
         L"Failed to get Values from JDFTransferFunctionControl Resource!"},
        {{"TrappingDetails", "TrappingType=\"2\"",
          "<TrapRegion Pages=\"0 ~ 3\"><TrappingParams/></TrapRegion>"
          "<TrapRegion Pages=\"x\"><TrappingParams/></TrapRegion>"},
         L"Failed to get Values from JDFTrappingDetails Resource!"},
        {{"ColorCorrectionParams", "", "<ColorCorrectionOp AdjustHue=\"4\" AdjustContrast=\"y\"/>"},
         L"Failed to get Values from JDFColorCorrectionParams Resource!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource.name + " " + c.resource.attributes + c.resource.body);
        open({c.resource}, "Type=\"Imposition\"");
        // Created after open(), so the counts below cover the reading of the parameters and not
        // the opening of the ticket.
        TraceCapture trace;
        // A new record for each row. Since nothing was set beforehand, putting a failed part back
        // means returning it to its defaults.
        RendererParamsRec rec;
        reader_.getJT_Renderer_JDFParams(rec);
        const RendererParamsRec fresh;
        if (!c.failure) {
            EXPECT_EQ(rec.FontPolicy.present, 1);
            EXPECT_EQ(trace.count(L"Failed to get", L"ERROR"), 0);
            continue;
        }
        // The screening reader runs twice: for "Screening" and for "ContoneCalibration".
        const int runs = c.resource.name == "ScreeningParams" ? 2 : 1;
        // The count is exact. A reader that ran once too often, or that wrote its message for each
        // bad value, would fail here.
        EXPECT_EQ(trace.count(c.failure, L"ERROR"), runs) << trace.all();
        // Every part is as constructed: the failing one was put back.
        EXPECT_EQ(rec.Rendering.present + rec.Interpreting.present + rec.ImageSetter.present +
                      rec.ColorSpaceConversion.present + rec.Screening.present +
                      rec.TransferFunction.present + rec.Trapping.present +
                      rec.AbstractProfile.present,
                  0);
        // Flags alone would not show leftovers, so the values read ahead of the bad one are
        // checked as well: the depth 8 and paper name "P" of the first row, the first operation,
        // selector and trap region of others, and the hue 4 of the last.
        EXPECT_EQ(rec.Rendering.colorantDepth, -1);
        EXPECT_EQ(rec.Rendering.paperName, L"");
        EXPECT_TRUE(rec.ColorSpaceConversion.vOperations.empty());
        EXPECT_TRUE(rec.Screening.vScreenSelectors.empty());
        EXPECT_TRUE(rec.Trapping.vTrapRegions.empty());
        EXPECT_EQ(rec.Trapping.trappingType, -1);
        EXPECT_EQ(rec.AbstractProfile.adjustHue, 0);
    }
}

TEST_F(Renderer, AFailedReaderKeepsWhatTheCallerHadBefore) {
    // A placed object's reader runs on a record filled earlier: a failure leaves that intact.
    open({{"TrappingDetails", "TrappingType=\"x\"", ""}}, "Type=\"Imposition\"");
    // Unlike the test above, the record does not start out fresh. What has to come back after a
    // failure is the caller's 5 and "Cyan", so resetting the record to its defaults would be
    // wrong.
    TrappingDetailsRec rec;
    rec.present = 1;
    rec.trappingType = 5;
    rec.vTrappingOrder = {L"Cyan"};
    reader_.getJT_Renderer_JDFTrappingDetails(rec, kNone, kNone, kNone);
    EXPECT_EQ(rec.trappingType, 5);
    EXPECT_EQ(rec.vTrappingOrder, std::vector<std::wstring>{L"Cyan"});
}

// ---- Font policy, rendering, interpreting, image setter.

TEST_F(Renderer, FontPolicyRenderingInterpretingAndImageSetterTables) {
    // Four resources in one ticket, so that a single call for the job's record runs their readers
    // together. Some values are odd on purpose: a directory without a URL, a first
    // ObjectResolution without a Resolution, "repair" in lower case, a line width without its
    // policy and a mirror axis outside the list.
    open(
        {{"FontPolicy", "PreferredFont=\"Courier\" UseDefaultFont=\"true\" UseFontEmulation=\"no\"",
          "<KVX:ReferenceFontDirectory URL=\"file:///fonts/a\"/><KVX:ReferenceFontDirectory/>"
          "<KVX:ReferenceFontDirectory URL=\"file:///fonts/c\"/>"},
         {"RenderingParams",
          "ColorantDepth=\"8\" KVX:PaperName=\"Gloss\" BandWidth=\"INF\" BandHeight=\"64\" "
          "BandOrdering=\"ColorMajor\" ADBE:Frame=\"true\" ADBE:ACREnableMTR=\"false\" "
          "Interleaved=\"true\"",
          "<ObjectResolution/><ObjectResolution Resolution=\"1200 1200\"/>"},
         {"InterpretingParams",
          "KVX:AddTrimBoxLines=\"true\" ScalingOrigin=\"10 20\" KVX:FlatnessPolicy=\"repair\" "
          "KVX:MinMaxFlatness=\"0.5 2\" KVX:MinLineWidth=\"0.3\" MirrorAround=\"Both\" "
          "Polarity=\"Negative\" PrintQuality=\"Draft\" KVX:OverprintEmulation=\"false\" "
          "KVX:IgnorePDLPageBlendSpace=\"true\" KVX:IgnorePDLAllBlendSpaces=\"false\" "
          "KVX:ACRIgnoreSuppressableErrors=\"true\" KVX:SuppressPageRotatedWarning=\"false\"",
          "<ObjectResolution Resolution=\"300 600\"/>"},
         {"ImageSetterParams",
          "BurnOutArea=\"5 6\" CenterAcross=\"FeedDirection\" CutMedia=\"true\" "
          "MirrorAround=\"Sideways\" Polarity=\"Positive\" Punch=\"false\" PunchType=\"Bacher\" "
          "RollCut=\"144\"",
          ""}},
        "Type=\"Imposition\"");
    RendererParamsRec rec;
    reader_.getJT_Renderer_JDFParams(rec);
    const FontPolicyRec& f = rec.FontPolicy;
    EXPECT_EQ(f.present, 1);
    EXPECT_EQ(f.partitioned, 0);
    EXPECT_EQ(f.preferredFont, L"Courier");
    // Flags of this kind have three states in the records: 1 for true, 2 for false and 0 when the
    // ticket is silent, so a caller can tell "switched off" from "not said".
    EXPECT_EQ(f.useDefaultFont, 1);
    // The font policy takes "no" as false. The interpreting reader is stricter: in the table of
    // malformed values a "TRUE" in capitals makes it fail.
    EXPECT_EQ(f.useFontEmulation, 2);
    // The directory element without a URL is left out and does not appear as an empty entry, so
    // positions in this list need not match those in the ticket.
    EXPECT_EQ(f.vReferenceFontDirectories,
              (std::vector<std::wstring>{L"file:///fonts/a", L"file:///fonts/c"}));

    const RenderingParamsRec& r = rec.Rendering;
    EXPECT_EQ(r.objectResolution[0], 0); // the first ObjectResolution has no Resolution
    EXPECT_EQ(r.objectResolution[1], 0);
    // The missing Resolution just above does not count as a failure: reading goes on, and the
    // fields checked from here on are filled.
    EXPECT_EQ(r.colorantDepth, 8);
    EXPECT_EQ(r.paperName, L"Gloss");
    // The text "INF" is accepted as a number and becomes the largest 32-bit integer, whereas a
    // number too large to fit, such as 2147483648, ends the reader with an error.
    EXPECT_EQ(r.bandWidth, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(r.bandHeight, 64);
    EXPECT_EQ(r.bandOrdering, 2);
    EXPECT_EQ(r.frame, 1);
    EXPECT_EQ(r.enableMTR, 2);
    EXPECT_EQ(r.interleaved, 1);

    const InterpretingParamsRec& i = rec.Interpreting;
    EXPECT_EQ(i.addTrimBoxLines, 1);
    // The two numbers of a resolution are kept in the order written. The values differ here so
    // that an exchange would be seen.
    EXPECT_EQ(i.objectResolution[0], 300);
    EXPECT_EQ(i.objectResolution[1], 600);
    EXPECT_EQ(i.scalingOrigin[1], 20);
    // The policy's text is copied as it stands, but the comparison that decides about the pair
    // below it is case-sensitive. With "repair" the record therefore holds a policy and no limits.
    EXPECT_EQ(i.flatnessPolicy, L"repair");
    EXPECT_EQ(i.minMaxFlatness[0], -1); // only "Repair" exactly reads the pair
    EXPECT_EQ(i.minMaxFlatness[1], -1);
    EXPECT_EQ(i.hairlinePolicy, L"");
    EXPECT_EQ(i.minLineWidth, -1); // no hairline policy: the width is not read
    EXPECT_EQ(i.mirrorAround, 4);
    EXPECT_EQ(i.polarity, 2);
    EXPECT_EQ(i.printQuality, 3);
    EXPECT_EQ(i.overprintEmulation, 2);
    EXPECT_EQ(i.ignorePDLPageBlendSpace, 1);
    EXPECT_EQ(i.ignorePDLAllBlendSpaces, 2);
    EXPECT_EQ(i.ignoreSuppressableErrors, 1);
    EXPECT_EQ(i.suppressPageRotatedWarning, 2);

    const ImageSetterParamsRec& s = rec.ImageSetter;
    EXPECT_EQ(s.burnOutArea[0], -1); // without the window neither is read
    // The window's numbers default to 0, not to -1 like those of the burn-out area, so a width of
    // 0 is what an unread window looks like.
    EXPECT_EQ(s.absoluteExposingWindow[2], 0);
    EXPECT_EQ(s.centerAcross, 2);
    EXPECT_EQ(s.cutMedia, 1);
    EXPECT_EQ(s.mirrorAround, 1); // unlisted: None
    EXPECT_EQ(s.polarity, 1);
    EXPECT_EQ(s.punch, 2);
    EXPECT_EQ(s.punchType, L"Bacher");
    EXPECT_EQ(s.rollCut, 144);
}

// An attribute that is absent gives 0 in each of the four enumerations, but an unknown word does
// not always. "Other" gives 2 for the band ordering and the polarity, the code that ColorMajor and
// Negative have in the test above, while the unknown print quality "Best" falls back to 0.
TEST_F(Renderer, EnumerationsAndPoliciesOfTheDeviceReaders) {
    struct Case {
        std::string attributes;
        int32_t bandOrdering, mirror, polarity, quality;
        // A limit is read when its policy is "Repair" and the number itself is there. The last
        // case has the hairline policy but no width, so the width stays at -1 and the reader does
        // not fail.
        double minMax0, minLine;
    } cases[] = {
        {"", 0, 0, 0, 0, -1, -1},
        {"BandOrdering=\"BandMajor\" MirrorAround=\"None\" Polarity=\"Positive\" "
         "PrintQuality=\"High\"",
         1, 1, 1, 1, -1, -1},
        {"BandOrdering=\"Other\" MirrorAround=\"MediaWidth\" Polarity=\"Other\" "
         "PrintQuality=\"Best\" KVX:FlatnessPolicy=\"Repair\" KVX:MinMaxFlatness=\"0.25 4\" "
         "KVX:HairlinePolicy=\"Repair\" KVX:MinLineWidth=\"0.1\"",
         2, 3, 2, 0, 0.25, 0.1},
        {"PrintQuality=\"Normal\" KVX:HairlinePolicy=\"Repair\"", 0, 0, 0, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The same attributes are put on both resources, and each reader picks out its own. That
        // lets one row cover the band ordering from one resource and the rest from the other.
        open({{"RenderingParams", c.attributes, ""}, {"InterpretingParams", c.attributes, ""}},
             "Type=\"Imposition\"");
        RenderingParamsRec r;
        reader_.getJT_Renderer_JDFRenderingParams(r, kNone, kNone, kNone);
        EXPECT_EQ(r.bandOrdering, c.bandOrdering);
        InterpretingParamsRec i;
        reader_.getJT_Renderer_JDFInterpretingParams(i, kNone, kNone, kNone);
        EXPECT_EQ(i.mirrorAround, c.mirror);
        EXPECT_EQ(i.polarity, c.polarity);
        EXPECT_EQ(i.printQuality, c.quality);
        EXPECT_EQ(i.minMaxFlatness[0], c.minMax0);
        EXPECT_EQ(i.minLineWidth, c.minLine);
    }
}

TEST_F(Renderer, TheAbsoluteImagingWindowIsReadWithBurnOutAreaOrNotAtAll) {
    // The two attributes depend on each other: given together they are both read, while the
    // burn-out area alone is ignored, as the table test above shows.
    open({{"ImageSetterParams",
           "BurnOutArea=\"5 6\" KVX:AbsolutePrintExposingWindow=\"1 2 300 400\"", ""}},
         "Type=\"Imposition\"");
    ImageSetterParamsRec s;
    reader_.getJT_Renderer_JDFImageSetterParams(s, kNone, kNone, kNone);
    EXPECT_EQ(s.burnOutArea[0], 5);
    EXPECT_EQ(s.burnOutArea[1], 6);
    EXPECT_EQ(s.absoluteExposingWindow[0], 1);
    EXPECT_EQ(s.absoluteExposingWindow[3], 400);

    // The window has three numbers instead of four. RollCut is valid and would be read, so finding
    // it at -1 afterwards shows that the whole record was put back and not just the window.
    open({{"ImageSetterParams",
           "BurnOutArea=\"5 6\" KVX:AbsolutePrintExposingWindow=\"1 2 300\" RollCut=\"9\"", ""}},
         "Type=\"Imposition\"");
    TraceCapture trace;
    ImageSetterParamsRec bad;
    reader_.getJT_Renderer_JDFImageSetterParams(bad, kNone, kNone, kNone);
    EXPECT_EQ(bad.present, 0);
    EXPECT_EQ(bad.rollCut, -1);
    EXPECT_EQ(trace.count(L"Failed to get Values from JDFImageSetterParams Resource!", L"ERROR"),
              1);
}

// ---- Colour-space conversion, colour correction, automated overprint.

TEST_F(Renderer, ColourSpaceConversionOperations) {
    // The first operation sets nearly every attribute. The other three each aim at one edge: a
    // mode without the attribute it depends on, a FileSpec without ResourceUsage, and one whose
    // ResourceUsage is there but empty.
    open({{"ColorSpaceConversionParams",
           "ColorManagementSystem=\"LittleCMS\" KVX:SpotColorInks=\"FromPDF\" "
           "KVX:SpotColorMapping=\"MapAllButJob\"",
           "<FileSpec URL=\"file:///p.icc\"/>"
           "<ColorSpaceConversionOp Operation=\"Retag\" SourceCS=\"ICCRGB\" "
           "RenderingIntent=\"Saturation\" SourceObjects=\"LineArt Text Shapes\" "
           "KVX:BlackPointCompensation=\"true\" RGBGray2Black=\"true\" "
           "RGBGray2BlackThreshold=\"0.9\" PreserveBlack=\"false\" KVX:PreserveBlackMode=\"K\" "
           "KVX:PreserveCMY=\"false\" KVX:PreserveCMYMode=\"Pure\" "
           "KVX:PreserveCMYSecondaries=\"true\" KVX:MatchBlackObjects=\"true\" "
           "KVX:ReplaceSourceColor=\"Red\" KVX:ReplacementColor=\"Blue\">"
           "<FileSpec ResourceUsage=\"FinalTargetDevice\" URL=\"file:///out.icc\"/>"
           "</ColorSpaceConversionOp>"
           "<ColorSpaceConversionOp SourceCS=\"CMYK\" KVX:PreserveCMYMode=\"Pure\"/>"
           "<ColorSpaceConversionOp Operation=\"Tagged\" SourceCS=\"ICCLAB\" "
           "RenderingIntent=\"Any\"><FileSpec/></ColorSpaceConversionOp>"
           "<ColorSpaceConversionOp Operation=\"Untag\"><FileSpec ResourceUsage=\"\"/>"
           "</ColorSpaceConversionOp>"}},
         "Type=\"Imposition\"");
    ColorSpaceConversionRec rec;
    reader_.getJT_Renderer_JDFColorSpaceConversionParams(rec, kNone, kNone, kNone);
    EXPECT_EQ(rec.present, 1);
    EXPECT_EQ(rec.colorManagementSystem, L"LittleCMS");
    EXPECT_EQ(rec.spotColorInks, 1);
    EXPECT_EQ(rec.spotColorMapping, 2);
    EXPECT_EQ(rec.resourceUsage, L""); // the resource's FileSpec has no ResourceUsage
    EXPECT_EQ(rec.fileUrl, L"");
    // An absent ResourceUsage and an empty one are not the same. The third operation lacks the
    // attribute and is kept with an empty text; the fourth has it with nothing in it and is
    // dropped. Code that tests the text alone could not tell the two apart.
    ASSERT_EQ(rec.vOperations.size(), 3u); // the one with an empty ResourceUsage is dropped
    const ColorSpaceConversionOpRec& a = rec.vOperations[0];
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.operation, 4);
    EXPECT_EQ(a.sourceCS, 14);
    EXPECT_EQ(a.renderingIntent, 3);
    // The names become codes, and "Shapes" comes out as 1. In a screen selector the same word is
    // turned into "All".
    EXPECT_EQ(a.vSourceObjects, (std::vector<int32_t>{5, 4, 1}));
    EXPECT_EQ(a.blackPointCompensation, 1);
    EXPECT_EQ(a.rgbGray2Black, 1);
    EXPECT_EQ(a.rgbGray2BlackThreshold, 0.9);
    EXPECT_EQ(a.preserveBlack, 2);
    EXPECT_EQ(a.preserveBlackMode, L"K");
    EXPECT_EQ(a.preserveCMY, 2);
    EXPECT_EQ(a.preserveCMYMode, L"Pure");
    EXPECT_EQ(a.preserveCMYSecondaries, 1);
    EXPECT_EQ(a.matchBlackObjects, 1);
    EXPECT_EQ(a.replaceSourceColor, L"Red");
    EXPECT_EQ(a.replacementColor, L"Blue");
    EXPECT_EQ(a.resourceUsage, L"FinalTargetDevice");
    EXPECT_EQ(a.fileUrl, L"file:///out.icc");
    const ColorSpaceConversionOpRec& b = rec.vOperations[1];
    // An operation that is not named gives 0 and the entry is still kept, so a caller cannot take
    // the number of entries for the number of named operations.
    EXPECT_EQ(b.operation, 0);
    EXPECT_EQ(b.sourceCS, 5);
    EXPECT_EQ(b.preserveCMYMode, L""); // not read without KVX:PreserveCMY
    const ColorSpaceConversionOpRec& c = rec.vOperations[2];
    EXPECT_EQ(c.operation, 2);
    // ICCLAB shares the code 5 with the CMYK of the operation before, so the name in the ticket
    // cannot be recovered from the code.
    EXPECT_EQ(c.sourceCS, 5);
    EXPECT_EQ(c.renderingIntent, 1);
    EXPECT_EQ(c.resourceUsage, L"");
}

// "FromFile" gives the same code 1 as the "FromPDF" of the test above. A difference in case is
// enough to miss: "mapall" and "fromjob" give 0, as does an unknown word, and none of them makes
// the reader fail.
TEST_F(Renderer, SpotColourChoicesCompareExactly) {
    struct Case {
        const char* inks;
        const char* mapping;
        int32_t inksCode, mappingCode;
    } cases[] = {
        {"FromFile", "MapAll", 1, 1}, {"FromJob", "mapall", 2, 0}, {"fromjob", "Other", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inks);
        open({{"ColorSpaceConversionParams",
               std::string("KVX:SpotColorInks=\"") + c.inks + "\" KVX:SpotColorMapping=\"" +
                   c.mapping + "\"",
               "<FileSpec ResourceUsage=\"WorkingCMYK\" URL=\"file:///w.icc\"/>"}},
             "Type=\"Imposition\"");
        ColorSpaceConversionRec rec;
        reader_.getJT_Renderer_JDFColorSpaceConversionParams(rec, kNone, kNone, kNone);
        EXPECT_EQ(rec.spotColorInks, c.inksCode);
        EXPECT_EQ(rec.spotColorMapping, c.mappingCode);
        // This FileSpec states its ResourceUsage, so usage and URL are both taken over. In the
        // test above the resource's FileSpec has a URL but no usage, and both stay empty.
        EXPECT_EQ(rec.resourceUsage, L"WorkingCMYK");
        EXPECT_EQ(rec.fileUrl, L"file:///w.icc");
    }
}

TEST_F(Renderer, ColourAdjustmentsKeepWhatTheTicketLacks) {
    // Two operations, the first with a hue of 0 and the second with 9. The result below shows that
    // the first one decides: had the 9 been read, the profile would count as present.
    open({{"ColorCorrectionParams", "",
           "<ColorCorrectionOp AdjustHue=\"0\"/><ColorCorrectionOp AdjustHue=\"9\"/>"}},
         "Type=\"Imposition\"");
    AbstractProfileRec rec;
    reader_.getJT_Renderer_AbstractProfileParams(rec);
    EXPECT_EQ(rec.present, 0); // only zeros
    // The contrast is set by hand because the ticket does not mention it. The second call must
    // keep the 3, and its flag is worked out from the whole record, so a value from before is
    // enough to make the profile present.
    rec.adjustContrast = 3;
    reader_.getJT_Renderer_AbstractProfileParams(rec);
    EXPECT_EQ(rec.present, 1); // the contrast of before is not 0
    EXPECT_EQ(rec.adjustContrast, 3);

    open({{"ColorCorrectionParams", "",
           "<ColorCorrectionOp AdjustLightness=\"1\" AdjustContrast=\"2\" AdjustHue=\"-3\" "
           "AdjustSaturation=\"4\" AdjustCyanRed=\"5\" AdjustMagentaGreen=\"6\" "
           "AdjustYellowBlue=\"7\"/>"}},
         "Type=\"Imposition\"");
    AbstractProfileRec all;
    reader_.getJT_Renderer_AbstractProfileParams(all);
    EXPECT_EQ(all.present, 1);
    const double got[] = {all.adjustLightness,  all.adjustContrast, all.adjustHue,
                          all.adjustSaturation, all.adjustCyanRed,  all.adjustMagentaGreen,
                          all.adjustYellowBlue};
    // Seven different numbers, one of them negative, so that two fields exchanged with each other
    // or a lost sign would show.
    const double want[] = {1, 2, -3, 4, 5, 6, 7};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(got[k], want[k]) << k;
}

TEST_F(Renderer, AutomatedOverprintNeedsTheElementAtTheResourceRoot) {
    const std::string keyed = "PartIDKeys=\"SignatureName\" PartUsage=\"Implicit\"";
    // The element stands in the Sig1 partition alone. Even when Sig1 is asked for, nothing is
    // read: the resource's root decides whether there are overprint parameters at all.
    open({{"RenderingParams", keyed,
           "<RenderingParams SignatureName=\"Sig1\"><AutomatedOverPrintParams "
           "TextSizeThreshold=\"12\"/></RenderingParams>"}},
         "Type=\"Imposition\"");
    AutomatedOverprintRec none;
    reader_.getJT_Renderer_JDFAutomatedOverprintParams(none, WString("Sig1"), kNone, kNone);
    EXPECT_EQ(none.present, 0);
    EXPECT_EQ(none.textSizeThreshold, -1);

    // Now the root has the element too, and Sig1 has one of its own with a single attribute. That
    // allows both ways to be tried, falling back to the root and taking the partition.
    open({{"RenderingParams", keyed,
           "<AutomatedOverPrintParams LineArtBlackLevel=\"0.9\" OverPrintBlackLineArt=\"true\" "
           "OverPrintBlackText=\"false\" TextBlackLevel=\"0.95\" TextSizeThreshold=\"INF\"/>"
           "<RenderingParams SignatureName=\"Sig1\"><AutomatedOverPrintParams "
           "TextSizeThreshold=\"12\"/></RenderingParams>"}},
         "Type=\"Imposition\"");
    AutomatedOverprintRec root;
    // Sig2 has no partition, so the root's element answers with all its values.
    reader_.getJT_Renderer_JDFAutomatedOverprintParams(root, WString("Sig2"), kNone, kNone);
    EXPECT_EQ(root.present, 1);
    EXPECT_EQ(root.lineArtBlackLevel, 0.9);
    EXPECT_EQ(root.overPrintBlackLineArt, 1);
    EXPECT_EQ(root.overPrintBlackText, 2);
    EXPECT_EQ(root.textBlackLevel, 0.95);
    EXPECT_EQ(root.textSizeThreshold, std::numeric_limits<int32_t>::max());
    AutomatedOverprintRec sig;
    reader_.getJT_Renderer_JDFAutomatedOverprintParams(sig, WString("Sig1"), kNone, kNone);
    // The elements are not merged attribute by attribute. Sig1 gives its own 12, and the 0.9 that
    // the root has for line art does not fill the gap.
    EXPECT_EQ(sig.textSizeThreshold, 12);
    EXPECT_EQ(sig.lineArtBlackLevel, -1); // the partition's element, not the root's
}

// ---- Screening.

TEST_F(Renderer, ScreeningParamsAreChosenByProcessAndCombinedProcessIndex) {
    // The positions count from 0: LayoutPreparation 0, Imposition 1, Screening 2, Render 3. The
    // link to b with index 2 thus belongs to Screening and the link to a with index 3 to Render,
    // while the 5 on the link to c points past the list.
    const std::string root =
        "Type=\"Combined\" Types=\"LayoutPreparation Imposition Screening Render\"";
    reader_.closeJT();
    const fs::path file = writeTicket(
        dir_.path(), "screening.jdf",
        ticket("<ResourcePool>"
               "<ScreeningParams ID=\"a\" Class=\"Parameter\" KVX:ObjectScreeningPolicy=\"A\"/>"
               "<ScreeningParams ID=\"b\" Class=\"Parameter\" KVX:ObjectScreeningPolicy=\"B\"/>"
               "<ScreeningParams ID=\"c\" Class=\"Parameter\" KVX:ObjectScreeningPolicy=\"C\"/>"
               "</ResourcePool><ResourceLinkPool>"
               "<ScreeningParamsLink rRef=\"a\" Usage=\"Input\" CombinedProcessIndex=\"3\"/>"
               "<ScreeningParamsLink rRef=\"b\" Usage=\"Input\" CombinedProcessIndex=\"2\"/>"
               "<ScreeningParamsLink rRef=\"c\" Usage=\"Input\" CombinedProcessIndex=\"5\"/>"
               "</ResourceLinkPool>",
               root));
    ASSERT_EQ(xmllintProblems(file), "");
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    ASSERT_FALSE(reader_.rendererScreeningParams.isNull());
    // The expected text is read from the resource the reader itself holds, so the test does not
    // lay down which of the three that is.
    const std::wstring handle =
        reader_.rendererScreeningParams.GetAttribute("KVX:ObjectScreeningPolicy").getWide();
    // The last three usages match no entry of Types: one is not in the list, one is not given and
    // one differs in case. Each falls back to the resource the reader holds, and none comes back
    // empty.
    struct Case {
        const char* usage;
        std::wstring policy;
    } cases[] = {{"Screening", L"B"},
                 {"Render", L"A"},
                 {"ContoneCalibration", handle},
                 {"", handle},
                 {"screening", handle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        ScreeningParamsRec rec;
        reader_.getJT_Renderer_JDFScreeningParams(rec, WString(c.usage), kNone, kNone, kNone);
        EXPECT_EQ(rec.present, 1);
        EXPECT_EQ(rec.origin, 2);
        EXPECT_EQ(rec.objectScreeningPolicy, c.policy);
    }
    RendererParamsRec all;
    // The job's record takes two parts from the same kind of resource, once for "Screening" and
    // once for "ContoneCalibration". Here the two differ in where they come from, because just the
    // first has a link that matches its process.
    reader_.getJT_Renderer_JDFParams(all);
    EXPECT_EQ(all.Screening.objectScreeningPolicy, L"B");
    EXPECT_EQ(all.ContoneCalibration.objectScreeningPolicy, handle);

    // A node of one process: its links carry no CombinedProcessIndex, so the handle is read.
    open({{"ScreeningParams", "KVX:ObjectScreeningPolicy=\"Only\"", ""}}, "Type=\"Screening\"");
    ScreeningParamsRec single;
    reader_.getJT_Renderer_JDFScreeningParams(single, WString("Screening"), kNone, kNone, kNone);
    EXPECT_EQ(single.objectScreeningPolicy, L"Only");
}

TEST_F(Renderer, ScreenSelectorsWithTheirSettingsPolicies) {
    // The first selector has a policy and two lists of exceptions, the second has no policy and
    // the third has one the reader does not know. Together they cover how the policy of a single
    // setting is worked out.
    open({{"ScreeningParams",
           "KVX:IgnoreSourceFrequency=\"true\" KVX:ObjectScreeningPolicy=\"UseAll\" "
           "KVX:TrackHalftoneInsideAtomicRegion=\"3\" KVX:FrequencyOrigin=\"Job\" "
           "AbortJobWhenScreenMatchingFails=\"false\" KVX:FilterTableDirectory=\"/f\" "
           "KVX:ScreenAlignment=\"ScreenAlignedToSheet\" KVX:OptimizeStepAndRepeat=\"true\"",
           "<ScreenSelector Angle=\"15\" AngleMap=\"m\" DotSize=\"0.5\" Frequency=\"150\" "
           "ScreeningFamily=\"Round\" SpotFunction=\"Ellipse\" KVX:MinDotSize=\"0.1\" "
           "KVX:MaxDotSize=\"0.9\" ScreeningType=\"FM\" SourceFrequency=\"100 ~ 200\" "
           "SourceObjects=\"LineArt Shapes\" SettingsPolicy=\"MustHonor\" "
           "BestEffortExceptions=\"Frequency SourceObjects\" "
           "OperatorInterventionExceptions=\"Angle ScreeningType\"/>"
           "<ScreenSelector Separation=\"Cyan\" ScreeningType=\"Stochastic\" Angle=\"45\" "
           "SourceFrequency=\"120\"/>"
           "<ScreenSelector Frequency=\"133\" SettingsPolicy=\"Sometimes\"/>"}},
         "Type=\"Imposition\"");
    ScreeningParamsRec rec;
    reader_.getJT_Renderer_JDFScreeningParams(rec, WString("Screening"), kNone, kNone, kNone);
    EXPECT_EQ(rec.ignoreSourceFrequency, 1);
    EXPECT_EQ(rec.objectScreeningPolicy, L"UseAll");
    EXPECT_EQ(rec.trackHalftoneInsideAtomicRegion, 3);
    EXPECT_EQ(rec.frequencyOrigin, L"Job");
    EXPECT_EQ(rec.abortJobWhenScreenMatchingFails, 2);
    EXPECT_EQ(rec.filterTableDirectory, L"/f");
    EXPECT_EQ(rec.screenAlignment, 2);
    EXPECT_EQ(rec.optimizeStepAndRepeat, 1);
    ASSERT_EQ(rec.vScreenSelectors.size(), 3u);
    const ScreenSelectorRec& a = rec.vScreenSelectors[0];
    EXPECT_EQ(a.set, 1);
    EXPECT_EQ(a.angle, 15);
    // Each setting has its own policy code: 1 for the selector's MustHonor, 0 when listed under
    // BestEffortExceptions and 2 when listed under OperatorInterventionExceptions. Angle is in the
    // second list and gives 2, AngleMap is in neither and gives 1, and Frequency is in the first
    // and gives 0.
    EXPECT_EQ(a.anglePolicy, 2);
    EXPECT_EQ(a.angleMap, L"m");
    EXPECT_EQ(a.angleMapPolicy, 1);
    EXPECT_EQ(a.dotSizePolicy, 1);
    EXPECT_EQ(a.frequency, 150);
    EXPECT_EQ(a.frequencyPolicy, 0);
    EXPECT_EQ(a.screeningFamily, L"Round");
    EXPECT_EQ(a.spotFunction, L"Ellipse");
    EXPECT_EQ(a.minDotSize, 0.1);
    EXPECT_EQ(a.maxDotSize, 0.9);
    EXPECT_EQ(a.screeningType, 2);
    EXPECT_EQ(a.screeningTypePolicy, 2);
    EXPECT_EQ(a.separation, L"All");
    EXPECT_EQ(a.separationPolicy, -1); // absent: "All" without a policy
    EXPECT_EQ(a.sourceFrequency[0], 100);
    EXPECT_EQ(a.sourceFrequency[1], 200);
    EXPECT_EQ(a.sourceFrequencyPolicy, 1);
    // "Shapes" is replaced by "All", while "LineArt" is kept as written. A caller that looks for
    // "Shapes" in this list would not find it.
    EXPECT_EQ(a.vSourceObjects, (std::vector<std::wstring>{L"LineArt", L"All"}));
    EXPECT_EQ(a.sourceObjectsPolicy, 0);
    const ScreenSelectorRec& b = rec.vScreenSelectors[1];
    EXPECT_EQ(b.separation, L"Cyan");
    // "Stochastic" gives 0, where the "FM" of the first selector gives 2. The unknown word does
    // not make the reader fail.
    EXPECT_EQ(b.screeningType, 0);
    EXPECT_EQ(b.anglePolicy, -1); // no SettingsPolicy of its own
    // A single number is a range that begins and ends there, so "120" fills both places.
    EXPECT_EQ(b.sourceFrequency[0], 120);
    EXPECT_EQ(b.sourceFrequency[1], 120);
    EXPECT_EQ(b.dotSize, -1);
    const ScreenSelectorRec& c = rec.vScreenSelectors[2];
    EXPECT_EQ(c.frequency, 133);
    EXPECT_EQ(c.frequencyPolicy, -1); // a policy outside the three
}

// Both settings are passed on when the resource has at least one ScreenSelector, even an empty
// one. Without it the alignment stays 0 although the ticket names it. For the step-and-repeat
// setting "false" gives 0, not the 2 of other flags, so it looks the same as an absent attribute.
TEST_F(Renderer, ScreeningAlignmentAndStepAndRepeatNeedSelectors) {
    struct Case {
        std::string attributes, body;
        int32_t alignment, optimize;
    } cases[] = {
        {"KVX:ScreenAlignment=\"ScreenAlignedToPage\"", "", 0, 0},
        {"KVX:ScreenAlignment=\"ScreenAlignedToPage\" KVX:OptimizeStepAndRepeat=\"false\"",
         "<ScreenSelector/>", 1, 0},
        {"KVX:OptimizeStepAndRepeat=\"true\"", "<ScreenSelector/>", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.body);
        open({{"ScreeningParams", c.attributes, c.body}}, "Type=\"Imposition\"");
        ScreeningParamsRec rec;
        reader_.getJT_Renderer_JDFScreeningParams(rec, kNone, kNone, kNone, kNone);
        EXPECT_EQ(rec.screenAlignment, c.alignment);
        EXPECT_EQ(rec.optimizeStepAndRepeat, c.optimize);
    }
}

TEST_F(Renderer, DeviceTypeAndAreaCoverageComeWithTheScreening) {
    // In this list of processes Screening has position 1. The link with that index refers to an ID
    // no resource has, while the link to s has no index; a usage therefore decides between a
    // dangling link and a real resource. The device states its type on the Sig1 partition and not
    // on its root.
    reader_.closeJT();
    const fs::path file = writeTicket(
        dir_.path(), "device.jdf",
        ticket("<ResourcePool>"
               "<ScreeningParams ID=\"s\" Class=\"Parameter\"/>"
               "<ScreeningParams ID=\"gone\" Class=\"Parameter\"/>"
               "<Device ID=\"d\" Class=\"Implementation\" PartIDKeys=\"SignatureName\" "
               "PartUsage=\"Implicit\"><Device SignatureName=\"Sig1\" DeviceType=\"Proofer\"/>"
               "</Device>"
               "<KVX:AreaCoverage ID=\"a\" Class=\"Parameter\" KVX:MaximumAreaCoverage=\"320\"/>"
               "</ResourcePool><ResourceLinkPool>"
               "<ScreeningParamsLink rRef=\"s\" Usage=\"Input\"/>"
               "<ScreeningParamsLink rRef=\"missing\" Usage=\"Input\" CombinedProcessIndex=\"1\"/>"
               "<DeviceLink rRef=\"d\" Usage=\"Input\"/>"
               "<KVX:AreaCoverageLink rRef=\"a\" Usage=\"Input\"/></ResourceLinkPool>",
               "Type=\"Combined\" Types=\"Imposition Screening\""));
    ASSERT_EQ(xmllintProblems(file), "");
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    ScreeningParamsRec sig;
    // No usage is given, so the dangling link plays no part and the screening resource is found.
    // The device is looked up with the same signature key.
    reader_.getJT_Renderer_JDFScreeningParams(sig, kNone, WString("Sig1"), kNone, kNone);
    EXPECT_EQ(sig.present, 1);
    EXPECT_EQ(sig.deviceTypeGiven, 1);
    EXPECT_EQ(sig.deviceType, L"Proofer");
    ASSERT_FALSE(reader_.rendererAreaCoverage.isNull());
    EXPECT_EQ(sig.maximumAreaCoverage, 320);
    ScreeningParamsRec job;
    // Without keys the device is read at its root, which has no DeviceType, so the flag must be 0
    // although a partition has one.
    reader_.getJT_Renderer_JDFScreeningParams(job, kNone, kNone, kNone, kNone);
    EXPECT_EQ(job.deviceTypeGiven, 0);
    // The link for "Screening" names no resource: nothing of it is read, the device still is.
    ScreeningParamsRec linked;
    reader_.getJT_Renderer_JDFScreeningParams(linked, WString("Screening"), WString("Sig1"), kNone,
                                              kNone);
    EXPECT_EQ(linked.present, 0);
    EXPECT_EQ(linked.deviceType, L"Proofer");

    // A ticket without ScreeningParams: the device's type and the coverage are still read.
    open({{"Device", "DeviceType=\"Plate\"", ""}}, "Type=\"Imposition\"");
    ScreeningParamsRec device;
    reader_.getJT_Renderer_JDFScreeningParams(device, WString("Screening"), kNone, kNone, kNone);
    // The device fields are filled independently of the flag for the screening itself. A caller
    // that stops at present == 0 would miss the device type.
    EXPECT_EQ(device.present, 0);
    EXPECT_EQ(device.deviceTypeGiven, 1);
    EXPECT_EQ(device.deviceType, L"Plate");
}

// ---- Transfer functions and calibration.

TEST_F(Renderer, TransferFunctionSourceCalibrationAndCurves) {
    // Nothing stated and "Document" both give 1. A word the reader does not know gives 0, so 0 is
    // not the code for an absent attribute here, unlike in other enumerations of these records.
    struct Source {
        const char* attribute;
        int32_t code;
    } sources[] = {{"", 1},
                   {"TransferFunctionSource=\"Document\"", 1},
                   {"TransferFunctionSource=\"Device\"", 2},
                   {"TransferFunctionSource=\"Custom\"", 3},
                   {"TransferFunctionSource=\"Printer\"", 0}};
    for (const Source& s : sources) {
        SCOPED_TRACE(s.attribute);
        open({{"TransferFunctionControl", s.attribute, ""}}, "Type=\"Imposition\"");
        TransferFunctionRec rec;
        reader_.getJT_Renderer_JDFTransferFunctionControl(rec, kNone, kNone, kNone);
        // A resource without attributes or children still counts as present, while its calibration
        // parts, being child elements, do not.
        EXPECT_EQ(rec.present, 1);
        EXPECT_EQ(rec.transferFunctionSource, s.code);
        EXPECT_EQ(rec.ProcessCalibration.present, 0);
    }

    // Some of the elements are left empty on purpose: a process calibration without attributes, a
    // curve without points and a curve set without anything. Each must show up in the record with
    // its defaults and not be dropped.
    open({{"TransferFunctionControl", "",
           "<KVX:Linearization KVX:LinearizationGroup=\"G\" "
           "KVX:LinearizationDefaultRecord=\"D\" KVX:LinearizationPolicy=\"P\" "
           "KVX:LinearizationGroupFile=\"F\" KVX:PlateName=\"Plate\"/>"
           "<KVX:ProcessCalibration/>"
           "<KVX:PCACalibration KVX:PCACalibrationFile=\"cal.pca\"/>"
           "<KVX:CalibrationSelection KVX:Category=\"Offset\" KVX:NegativePrint=\"false\" "
           "KVX:RecorderName=\"R1\" KVX:Resolution=\"2400 2400\"/>"
           "<TransferCurvePool><TransferCurveSet Name=\"Paper\" CTM=\"0 1 -1 0 10 20\">"
           "<TransferCurve Separation=\"Cyan\" Curve=\"0 -0.1 0.5 1.2\"/><TransferCurve/>"
           "</TransferCurveSet><TransferCurveSet/></TransferCurvePool>"}},
         "Type=\"Imposition\"");
    TransferFunctionRec rec;
    reader_.getJT_Renderer_JDFTransferFunctionControl(rec, kNone, kNone, kNone);
    EXPECT_EQ(rec.Linearization.present, 1);
    EXPECT_EQ(rec.Linearization.linearizationGroup, L"G");
    EXPECT_EQ(rec.Linearization.linearizationDefaultRecord, L"D");
    EXPECT_EQ(rec.Linearization.linearizationPolicy, L"P");
    EXPECT_EQ(rec.Linearization.linearizationGroupFile, L"F");
    EXPECT_EQ(rec.Linearization.plateName, L"Plate");
    EXPECT_EQ(rec.ProcessCalibration.present, 1);
    EXPECT_EQ(rec.ProcessCalibration.inkSetName, L"");
    EXPECT_EQ(rec.ProcessCalibration.useStandardInkSetForSpotColors, 0);
    EXPECT_EQ(rec.PCACalibration.calibrationFile, L"cal.pca");
    EXPECT_EQ(rec.CalibrationSelection.present, 1);
    EXPECT_EQ(rec.CalibrationSelection.category, L"Offset");
    EXPECT_EQ(rec.CalibrationSelection.negativePrint, 2);
    EXPECT_EQ(rec.CalibrationSelection.recorderName, L"R1");
    EXPECT_EQ(rec.CalibrationSelection.resolution[0], 2400);
    EXPECT_EQ(rec.CalibrationSelection.resolution[1], 2400);
    ASSERT_EQ(rec.vTransferCurveSets.size(), 2u);
    const TransferCurveSetRec& a = rec.vTransferCurveSets[0];
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.name, L"Paper");
    // The values of this matrix all differ from the identity except for its zero entries' kind of
    // number, so reading a default in place of the written matrix would be seen.
    const double ctm[] = {0, 1, -1, 0, 10, 20};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(a.ctm[k], ctm[k]);
    ASSERT_EQ(a.vCurves.size(), 2u);
    // The points are limited to the range 0 to 1: -0.1 becomes 0 and 1.2 becomes 1, while 0 and
    // 0.5 stay. The number of points does not change.
    EXPECT_EQ(a.vCurves[0].curve, (PlainValues{0, 0, 0.5, 1}));
    EXPECT_EQ(a.vCurves[0].separation, L""); // not read
    EXPECT_TRUE(a.vCurves[1].curve.empty());
    const TransferCurveSetRec& b = rec.vTransferCurveSets[1];
    // A curve set without a CTM gets the identity matrix, not zeros, so it can be applied without
    // a check.
    EXPECT_EQ(b.ctm[0], 1);
    EXPECT_EQ(b.ctm[3], 1);
    EXPECT_EQ(b.ctm[4], 0);
    EXPECT_TRUE(b.vCurves.empty());
}

TEST_F(Renderer, ProcessCalibrationAttributesAndCalibrationElementsInherit) {
    // The calibration elements hang on the Sig1 level, above the sheets. S1 has an empty partition
    // and S2 one with a linearization of its own, which lets the test follow inheritance element
    // by element.
    open({{"TransferFunctionControl",
           "PartIDKeys=\"SignatureName SheetName\" PartUsage=\"Implicit\"",
           "<TransferFunctionControl SignatureName=\"Sig1\">"
           "<KVX:Linearization KVX:LinearizationGroup=\"Sig\"/>"
           "<KVX:ProcessCalibration KVX:ProcessCalibrationGroup=\"a\" KVX:PaperName=\"b\" "
           "KVX:PaperUniqueName=\"c\" KVX:ColorUsedForUnknownColors=\"d\" "
           "KVX:ProcessCalibrationDefaultRecord=\"e\" "
           "KVX:ProcessCalibrationDefaultRecordForSpotColors=\"f\" KVX:InkSetName=\"g\" "
           "KVX:InkSetUniqueName=\"h\" KVX:ProcessCalibrationPolicy=\"i\" KVX:PressName=\"j\" "
           "KVX:PressUniqueName=\"k\" KVX:ProcessStandardName=\"l\" "
           "KVX:ProcessStandardUniqueName=\"m\" KVX:UseStandardInkSetForSpotColors=\"true\" "
           "KVX:ProcessCalibrationGroupFile=\"n\" KVX:PlateName=\"o\"/>"
           "<TransferFunctionControl SheetName=\"S1\"/>"
           "<TransferFunctionControl SheetName=\"S2\">"
           "<KVX:Linearization KVX:LinearizationGroup=\"Own\"/></TransferFunctionControl>"
           "</TransferFunctionControl>"}},
         "Type=\"Imposition\"");
    // S1 exists but has no linearization and takes that of Sig1; S2 uses its own; S7 has no
    // partition, and the search stops at Sig1. The process calibration is on Sig1 alone and must
    // reach all three, S2 included, even though S2 replaces the other element.
    struct Case {
        const char* sheet;
        const wchar_t* group;
    } cases[] = {{"S1", L"Sig"}, {"S2", L"Own"}, {"S7", L"Sig"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        TransferFunctionRec rec;
        reader_.getJT_Renderer_JDFTransferFunctionControl(rec, WString("Sig1"), WString(c.sheet),
                                                          WString("Front"));
        EXPECT_EQ(rec.partitioned, 1);
        EXPECT_EQ(rec.Linearization.linearizationGroup, c.group);
        const ProcessCalibrationRec& p = rec.ProcessCalibration;
        // The attributes were given the letters a to o, a different one each, so a field filled
        // from a neighbour's attribute shows up at its position in this list.
        const std::wstring got[] = {p.processCalibrationGroup,
                                    p.paperName,
                                    p.paperUniqueName,
                                    p.colorUsedForUnknownColors,
                                    p.processCalibrationDefaultRecord,
                                    p.processCalibrationDefaultRecordForSpotColors,
                                    p.inkSetName,
                                    p.inkSetUniqueName,
                                    p.processCalibrationPolicy,
                                    p.pressName,
                                    p.pressUniqueName,
                                    p.processStandardName,
                                    p.processStandardUniqueName,
                                    p.processCalibrationGroupFile,
                                    p.plateName};
        const wchar_t* want[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h",
                                 L"i", L"j", L"k", L"l", L"m", L"n", L"o"};
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(got[k], want[k]) << k;
        EXPECT_EQ(p.useStandardInkSetForSpotColors, 1);
    }
}

// ---- Trapping.

TEST_F(Renderer, TrapRegionsOrDefaultTrapping) {
    // The resource holds default trapping and regions at once, to see which wins. The first region
    // has no TrappingParams and the second has a full set; the trapping order has an entry without
    // a name.
    open({{"TrappingDetails",
           "IgnoreFileParams=\"true\" Trapping=\"false\" TrappingType=\"4\" "
           "DefaultTrapping=\"true\"",
           "<TrappingOrder><SeparationSpec Name=\"Cyan\"/><SeparationSpec/>"
           "<SeparationSpec Name=\"Black\"/></TrappingOrder>"
           "<TrappingParams TrapWidth=\"9\"/>"
           "<TrapRegion Pages=\"1\" TrapZone=\"none\"/>"
           "<TrapRegion Pages=\"0 ~ 3 7 -2 ~ -1\" TrapZone=\"zone\">"
           "<TrappingParams BlackColorLimit=\"0.5\" BlackDensityLimit=\"1.6\" BlackWidth=\"2\" "
           "HalftoneName=\"H\" ImageInternalTrapping=\"true\" ImageResolution=\"300\" "
           "ImageMaskTrapping=\"false\" ImageToImageTrapping=\"true\" "
           "ImageToObjectTrapping=\"false\" ImageTrapPlacement=\"Spread\" ImageTrapWidth=\"0.2\" "
           "SlidingTrapLimit=\"0.7\" StepLimit=\"0.1\" TrapColorScaling=\"0.3\" "
           "TrapWidth=\"0.25\"><ColorantZoneDetails Colorant=\"Cyan\" StepLimit=\"0.05\"/>"
           "<ColorantZoneDetails TrapColorScaling=\"0.4\"/></TrappingParams></TrapRegion>"}},
         "Type=\"Imposition\"");
    TrappingDetailsRec rec;
    reader_.getJT_Renderer_JDFTrappingDetails(rec, kNone, kNone, kNone);
    EXPECT_EQ(rec.ignoreFileParams, 1);
    EXPECT_EQ(rec.trapping, 2);
    EXPECT_EQ(rec.trappingType, 4);
    // The nameless SeparationSpec is left out, so the order closes up and Black follows Cyan.
    EXPECT_EQ(rec.vTrappingOrder, (std::vector<std::wstring>{L"Cyan", L"Black"}));
    EXPECT_EQ(rec.DefaultTrapping.present, 0); // regions win over default trapping
    // One region remains of two: the one without TrappingParams is dropped, whatever its pages and
    // zone say.
    ASSERT_EQ(rec.vTrapRegions.size(), 1u);
    const TrapRegionRec& r = rec.vTrapRegions[0];
    EXPECT_EQ(r.flag, 1);
    // The pages become pairs of first and last. "0 ~ 3" gives 0, 3, the single 7 gives 7, 7, and
    // "-2 ~ -1" stays counted from the end, so the list always has an even length.
    EXPECT_EQ(r.pages, (PlainValues{0, 3, 7, 7, -2, -1}));
    EXPECT_EQ(r.trapZone, L"zone");
    const TrappingParamsRec& t = r.Trapping;
    EXPECT_EQ(t.present, 1);
    EXPECT_EQ(t.blackColorLimit, 0.5);
    EXPECT_EQ(t.blackDensityLimit, 1.6);
    EXPECT_EQ(t.blackWidth, 2);
    // The ticket does not state Enabled. Its default is 1, on, where other flags in these records
    // start at 0 for "not said".
    EXPECT_EQ(t.enabled, 1);
    EXPECT_EQ(t.halftoneName, L"H");
    EXPECT_EQ(t.imageInternalTrapping, 1);
    EXPECT_EQ(t.imageResolution, 300);
    EXPECT_EQ(t.imageMaskTrapping, 2);
    EXPECT_EQ(t.imageToImageTrapping, 1);
    EXPECT_EQ(t.imageToObjectTrapping, 2);
    EXPECT_EQ(t.imageTrapPlacement, 4);
    EXPECT_EQ(t.imageTrapWidth, 0.2);
    // Also not in the ticket: this width defaults to 0, unlike the step limit of a colorant zone
    // further down, which shows -1 when it is missing.
    EXPECT_EQ(t.minimumBlackWidth, 0);
    EXPECT_EQ(t.slidingTrapLimit, 0.7);
    EXPECT_EQ(t.stepLimit, 0.1);
    EXPECT_EQ(t.trapColorScaling, 0.3);
    EXPECT_EQ(t.trapEndStyle, L"Miter");
    EXPECT_EQ(t.trapJoinStyle, L"Miter");
    EXPECT_EQ(t.trapWidth, 0.25);
    ASSERT_EQ(t.vColorantZoneDetails.size(), 2u);
    EXPECT_EQ(t.vColorantZoneDetails[0].flag, 1);
    EXPECT_EQ(t.vColorantZoneDetails[0].colorant, L"Cyan");
    EXPECT_EQ(t.vColorantZoneDetails[0].stepLimit, 0.05);
    EXPECT_EQ(t.vColorantZoneDetails[0].trapColorScaling, -1);
    EXPECT_EQ(t.vColorantZoneDetails[1].trapColorScaling, 0.4);
    EXPECT_EQ(t.vColorantZoneDetails[1].spareText, L"Normal");

    // The same TrappingParams stand in each ticket, without regions. They are read when
    // DefaultTrapping is true; with false or no attribute the details are present and the default
    // trapping is not.
    struct Case {
        const char* defaultTrapping;
        uint8_t present;
    } cases[] = {{"DefaultTrapping=\"true\"", 1}, {"DefaultTrapping=\"false\"", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultTrapping);
        open({{"TrappingDetails", c.defaultTrapping,
               "<TrappingParams Enabled=\"false\" ImageTrapPlacement=\"Sideways\" "
               "TrapEndStyle=\"Round\" MinimumBlackWidth=\"1\"/>"}},
             "Type=\"Imposition\"");
        TrappingDetailsRec d;
        reader_.getJT_Renderer_JDFTrappingDetails(d, kNone, kNone, kNone);
        EXPECT_EQ(d.present, 1);
        EXPECT_EQ(d.DefaultTrapping.present, c.present);
        if (c.present) {
            EXPECT_EQ(d.DefaultTrapping.enabled, 2);
            // A placement outside the list gives 0 and the other parameters are still read. The
            // end style comes from the ticket, and the join style, which is not given, falls back
            // to "Miter".
            EXPECT_EQ(d.DefaultTrapping.imageTrapPlacement, 0);
            EXPECT_EQ(d.DefaultTrapping.trapEndStyle, L"Round");
            EXPECT_EQ(d.DefaultTrapping.trapJoinStyle, L"Miter");
            EXPECT_EQ(d.DefaultTrapping.minimumBlackWidth, 1);
        }
    }
}

// ---- Random partitions against lxml.

namespace {

// Writes a number with up to six significant digits and no trailing zeros, so 150.0 becomes "150".
// The result is compared as text with the line of the script, so both sides must format numbers
// alike. The longest text "%g" gives fits easily into 32 characters.
std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Names are turned into UTF-8, the form in which the script's lines are split and read below.
std::string narrow(const std::wstring& w) {
    return WString(w).getUTF8();
}

} // namespace

TEST_F(Renderer, RandomPartitionsReadAsLxmlReadsThem) {
    const fs::path oracle = fptest::sourceDir() / "tests/jobticket/support/renderer_oracle.py";
    int queries = 0;
    // The seeds are fixed, so a failure can be repeated, and the trace names the seed that caused
    // it.
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const fs::path file = dir_.path() / ("random" + std::to_string(seed) + ".jdf");
        fptest::RunResult made = fptest::runProgram(
            {fptest::python3(), oracle.string(), "make", std::to_string(seed), file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        ASSERT_EQ(xmllintProblems(file), "");
        // The script is run a second time on the file it made, with the same seed, and prints one
        // line for each combination of keys with the values lxml finds. The reader gets the same
        // file, so neither side sees the other's answer.
        fptest::RunResult expected = fptest::runProgram(
            {fptest::python3(), oracle.string(), "expect", file.string(), std::to_string(seed)});
        ASSERT_EQ(expected.exitCode, 0) << expected.out;
        reader_.closeJT();
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        std::istringstream lines(expected.out);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t tab = line.find('\t');
            const std::string key = line.substr(0, tab);
            // A line starts with signature, sheet and side, separated by bars, and a tab ends that
            // part. Any of the three may be empty: "Sig1||" gives "Sig1" and two empty keys, which
            // the substr calls handle without a special case.
            const std::size_t bar1 = key.find('|'), bar2 = key.find('|', bar1 + 1);
            const WString sig = WString::fromUTF8(key.substr(0, bar1));
            const WString sheet = WString::fromUTF8(key.substr(bar1 + 1, bar2 - bar1 - 1));
            const WString side = WString::fromUTF8(key.substr(bar2 + 1));
            // Every record is made anew for each line. The readers can leave values standing that
            // the ticket lacks, so a record used twice could carry an answer over from the line
            // before.
            RenderingParamsRec r;
            reader_.getJT_Renderer_JDFRenderingParams(r, sig, sheet, side);
            AutomatedOverprintRec a;
            reader_.getJT_Renderer_JDFAutomatedOverprintParams(a, sig, sheet, side);
            InterpretingParamsRec i;
            reader_.getJT_Renderer_JDFInterpretingParams(i, sig, sheet, side);
            TrappingDetailsRec t;
            reader_.getJT_Renderer_JDFTrappingDetails(t, sig, sheet, side);
            ScreeningParamsRec s;
            reader_.getJT_Renderer_JDFScreeningParams(s, kNone, sig, sheet, side);
            TransferFunctionRec f;
            reader_.getJT_Renderer_JDFTransferFunctionControl(f, sig, sheet, side);
            ColorSpaceConversionRec c;
            reader_.getJT_Renderer_JDFColorSpaceConversionParams(c, sig, sheet, side);
            std::string order;
            for (const std::wstring& n : t.vTrappingOrder)
                order += (order.empty() ? "" : ",") + narrow(n);
            std::ostringstream got;
            // The fields must be in the order, and with the names, that renderer_oracle.py prints,
            // since the two lines are compared as a whole. A field added here has to be added
            // there as well. A resource without selectors is written with a frequency of -1.
            got << key << "\tR.partitioned=" << int(r.partitioned)
                << "\tR.depth=" << r.colorantDepth << "\tR.paper=" << narrow(r.paperName)
                << "\tR.res=" << fmt(r.objectResolution[0]) << "\tA.present=" << int(a.present)
                << "\tA.text=" << a.textSizeThreshold << "\tI.polarity=" << i.polarity
                << "\tI.mirror=" << i.mirrorAround << "\tT.type=" << t.trappingType
                << "\tT.order=" << order << "\tT.regions=" << t.vTrapRegions.size()
                << "\tS.policy=" << narrow(s.objectScreeningPolicy)
                << "\tS.selectors=" << s.vScreenSelectors.size() << "\tS.freq="
                << fmt(s.vScreenSelectors.empty() ? -1 : s.vScreenSelectors[0].frequency)
                << "\tS.device=" << narrow(s.deviceType)
                << "\tF.lin=" << int(f.Linearization.present)
                << "\tF.group=" << narrow(f.Linearization.linearizationGroup)
                << "\tC.cms=" << narrow(c.colorManagementSystem)
                << "\tC.ops=" << c.vOperations.size();
            EXPECT_EQ(got.str(), line);
            ++queries;
        }
    }
    // Guards against a run that compares nothing: if the script printed no lines, the loops would
    // pass without a single check. The twelve seeds must bring at least 12 * 40 = 480 lines
    // together.
    EXPECT_GE(queries, 12 * 40);
}
