// The writer's parameter setters against the reader's getters: each value written, saved and
// read back by KvPDF_Reader from the file, with the asymmetries the formats keep as cases of
// their own; and the ticket text the setters leave (lxml).
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "jdf/exception.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/support/ticket_fixture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Runs the helper script's xpath command on the file and returns what it printed. A non-zero exit
// is recorded with EXPECT, not ASSERT, because the function has to return a string; the caller's
// own comparison then still runs, on whatever was printed.
std::string paramsXPath(const fs::path& file, const std::string& expr) {
    fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(), "xpath",
         file.string(), expr});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = r.out;
    // The empty() test has to come first, since back() on an empty string is undefined. Only
    // newlines at the end go; spaces stay, which matters where an attribute value is compared with
    // its inner blanks, such as "a  c d".
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The document RunList is Available as a whole and split by Run. Leaf 0 states no Status of its
// own and so takes the parent's, while leaf 1 overrides it with Draft; the print range test needs
// one leaf of each kind. Leaf 0 also has a Pages selection that the setters must not disturb.
const std::string kParamsTicket = ticket(
    "<ResourcePool>"
    "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\"/>"
    "<Component ID=\"co\" Class=\"Quantity\" Status=\"Available\" Amount=\"1\"/>"
    "<DigitalPrintingParams ID=\"dp\" Class=\"Parameter\" Status=\"Available\"/>"
    "<RunList ID=\"doc\" Class=\"Parameter\" Status=\"Available\" PartIDKeys=\"Run\">"
    "<RunList Run=\"0\" Pages=\"0~9\"><LayoutElement><FileSpec URL=\"file:///a.pdf\"/>"
    "</LayoutElement></RunList>"
    "<RunList Run=\"1\" Status=\"Draft\"><LayoutElement><FileSpec URL=\"file:///b.pdf\"/>"
    "</LayoutElement></RunList></RunList>"
    "</ResourcePool><ResourceLinkPool>"
    "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
    "<ComponentLink rRef=\"co\" Usage=\"Input\"/>"
    "<DigitalPrintingParamsLink rRef=\"dp\" Usage=\"Input\"/>"
    "<RunListLink rRef=\"doc\" Usage=\"Input\" ProcessUsage=\"Document\"/>"
    "</ResourceLinkPool>",
    "Type=\"Combined\" Types=\"LayoutPreparation Imposition DigitalPrinting\"");

// A test may call roundTrip several times. reader_ and file_ then stand for the latest ticket, so
// getters and at() have to be called after the round trip they are meant to check and before the
// next one.
class WriterParams : public testing::Test {
protected:
    // Opens a fresh copy of the ticket for writing, runs the setters, saves, and opens the
    // saved file with the reader.
    void roundTrip(const std::function<void(KvPDF_Writer&)>& setters,
                   const std::string& text = kParamsTicket) {
        // The reader may still have the ticket of the previous round open, so it is closed before
        // the next one is written and opened.
        reader_.closeJT();
        // The counter gives each round within a test its own file, p0.jdf, p1.jdf and so on, so
        // the setters start from the given text and not from what an earlier round saved.
        file_ = writeTicket(dir_.path(), "p" + std::to_string(count_++) + ".jdf", text);
        KvPDF_Writer w;
        // An ASSERT here leaves roundTrip only, not the test that called it. The caller's checks
        // still run after such a failure, so the first failure reported is the one to look at.
        ASSERT_EQ(w.openJT(OSPath(file_.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        setters(w);
        ASSERT_EQ(w.saveJT(), 1);
        // Checked before the reader opens the file, so that malformed output shows up as xmllint's
        // message and not as a getter that returns something odd.
        ASSERT_EQ(xmllintProblems(file_), "");
        ASSERT_EQ(reader_.openJT(OSPath(file_.wstring()), WString()), 1);
    }
    // Looks at the saved file itself, past the reader. It shows how a value is spelled in the
    // ticket, or that an attribute is absent, which a getter's result would not tell.
    std::string at(const std::string& expr) { return paramsXPath(file_, expr); }
    // Declared before reader_, so it is destroyed after it: members go in reverse order, and the
    // reader is gone before its directory object is.
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    fs::path file_;
    int count_ = 0;
};

} // namespace

TEST_F(WriterParams, PullLayMarksReadBackWithBothPositionsForSurfacesZero) {
    // Writing 0 and writing 3 both read back as 3, so the reader cannot tell the two apart; 1 and
    // 2 come back as written.
    struct Case {
        int surfaces;
        int readSurfaces;
    } cases[] = {{0, 3}, {1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surfaces);
        roundTrip([&](KvPDF_Writer& w) {
            EXPECT_EQ(w.setJT_PullLayMarkParams("3", 10, 20, c.surfaces, 30, 14.17, 28.35, 0.5,
                                                1.2),
                      1);
        });
        WString mode;
        int frontX = -1, backX = -1, surfaces = -1;
        double y = -1, width = -1, height = -1, lineWidth = -1, scale = -1;
        reader_.getJT_PullLayMarkParams(mode, frontX, backX, surfaces, y, width, height, lineWidth,
                                        scale);
        EXPECT_EQ(mode, "3");
        EXPECT_EQ(surfaces, c.readSurfaces);
        // The front position is checked for 0, 1 and 3, the back position for 0, 2 and 3. A
        // surface that was not asked for has no position to expect.
        if (c.surfaces != 2) {
            EXPECT_EQ(frontX, 10);
        }
        if (c.surfaces != 1) {
            EXPECT_EQ(backX, 20);
        }
        EXPECT_EQ(y, 30);
        // The doubles are compared exactly, here and in the other tests, so the decimal text in
        // the ticket has to carry enough digits to give back the same value.
        EXPECT_EQ(width, 14.17);
        EXPECT_EQ(height, 28.35);
        EXPECT_EQ(lineWidth, 0.5);
        EXPECT_EQ(scale, 1.2);
        // The box is built from width and height with its origin at 0 0; 14.17 and 28.35 become
        // its upper right corner.
        EXPECT_EQ(at("//KVX:MarkParams[@KVX:Type='PullLay']/@KVX:MediaBox"), "0 0 14.17 28.35");
        // Holds for surfaces 2 as well: the token stands in FrontMarkList even when only the back
        // position is written.
        EXPECT_EQ(at("//jdf:LayoutPreparationParams/@FrontMarkList"), "PullLay");
    }
}

TEST_F(WriterParams, SwitchingAMarkOffKeepsItsParametersAndTheOtherTokens) {
    roundTrip(
        [](KvPDF_Writer& w) {
            // An empty mode switches the mark off, yet the call still passes a full set of
            // numbers. Surfaces is 1, so the back position given here, 2, must not reach the
            // ticket.
            w.setJT_PullLayMarkParams("", 1, 2, 1, 3, 4, 5, 6, 7);
            w.setJT_RegisterMarkParams("LR", 5, 6, 100, 200, 90, 180, 3, 0.25, 1);
            w.setJT_ControlStripType("");
            w.setJT_ColorPickerParams("", 1, "a", "", "c", "d");
        },
        preparationTicket(
            "FrontMarkList=\"CutMark PullLay ColorControlStrip ColorPickerStrip ColorPickerStrip "
            "JobField\"",
            "<KVX:MarkParams KVX:Type=\"PullLay\" KVX:PositionBack=\"9 9\"/>"));
    // PullLay and ColorControlStrip are gone, and of the two ColorPickerStrip tokens one is left:
    // switching the mark off takes out a single occurrence. The remaining tokens keep their order
    // and RegisterMark, newly switched on, is appended at the end.
    EXPECT_EQ(at("//jdf:LayoutPreparationParams/@FrontMarkList"),
              "CutMark ColorPickerStrip JobField RegisterMark");
    // Surfaces 1 leaves the back position the element had.
    EXPECT_EQ(at("//KVX:MarkParams[@KVX:Type='PullLay']/@KVX:PositionBack"), "9 9");
    EXPECT_EQ(at("//KVX:MarkParams[@KVX:Type='PullLay']/@KVX:Mode"), "");
    // The four names are joined by single blanks, and an empty one keeps its place: "a", "", "c",
    // "d" gives two blanks after the a. The names are stored although the mark was switched off.
    EXPECT_EQ(at("//KVX:MarkParams[@KVX:Type='ColorPickerStrip']/@KVX:DescriptiveName"),
              "a  c d");
    WString mode;
    double v[9];
    reader_.getJT_RegisterMarkParams(mode, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    EXPECT_EQ(mode, "LR");
    const double expected[9] = {5, 6, 100, 200, 90, 180, 3, 0.25, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
}

TEST_F(WriterParams, ControlStripPickerAndInformationLineReadBack) {
    // The first two rows pass through unchanged. Rotations outside the range, -1 and 7, read back
    // as 0; "custom" is a placement the ticket keeps, while the unknown "XX" reads back empty. The
    // same row drives both the control strip and the information line.
    struct Case {
        int rotation;
        int readRotation;
        const char* placement;
        const char* readPlacement;
    } cases[] = {{1, 1, "LR", "LR"}, {3, 3, "UL", "UL"}, {-1, 0, "custom", "custom"},
                 {7, 0, "XX", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        roundTrip([&](KvPDF_Writer& w) {
            w.setJT_InfoTextMethod("InfoLine");
            w.setJT_InfoTextMarkMode(c.placement, KvPDF_Writer::ColourNames::SideBySide);
            // The order is front x, front y, back x, back y, so the third number, 3.5, is the one
            // that returns in bx.
            w.setJT_InfoTextMarkParams(1, 2, 3.5, 4);
            w.setJT_InfoTextMarkRotation(c.rotation);
            w.setJT_ControlStripType("dstrip");
            w.setJT_ControlStripMode(c.placement);
            // The enum arguments come back as plain flags: Repeated as repeat and Fixed as fix.
            // The strip's name, "Bar 5", is the getter's return value and not one of its output
            // arguments.
            w.setJT_ControlStripPosition(36, 21, "Bar 5", KvPDF_Writer::StripRepeat::Repeated,
                                         {{0, 0, 10, 20}, {1, 2, 3, 4}}, 0.8,
                                         KvPDF_Writer::PatchPosition::Fixed);
            w.setJT_ControlStripRotation(c.rotation);
            w.setJT_ColorPickerParams("cpstrip", 12.5, "a", "b", "c", "d");
            // The second member of the record is the flag that the reader returns as showCMMInfo.
            w.setJT_JobComment({L"Comment 68", true});
        });
        bool allProcess = false, match = false;
        EXPECT_EQ(reader_.getJT_ControlStripType(allProcess, match), "dstrip");
        EXPECT_EQ(reader_.getJT_ControlStripMode(), c.readPlacement);
        double x = 0, y = 0, width = 0, height = 0, scale = 0;
        bool repeat = false, fix = false;
        std::vector<ImpoRect> boxes;
        EXPECT_EQ(reader_.getJT_ControlStripPosition(x, y, width, height, repeat, boxes, scale, fix),
                  "Bar 5");
        EXPECT_EQ(x, 36);
        EXPECT_EQ(y, 21);
        EXPECT_TRUE(repeat);
        EXPECT_TRUE(fix);
        EXPECT_EQ(scale, 0.8);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], (ImpoRect{0, 0, 10, 20}));
        EXPECT_EQ(boxes[1], (ImpoRect{1, 2, 3, 4}));
        // Starts at 9, which no case expects, so a getter that left the variable alone could not
        // pass for one that read 0.
        int rotation = 9;
        bool automatic = true;
        reader_.getJT_ControlStripRotation(rotation, automatic);
        EXPECT_EQ(rotation, c.readRotation);
        double offset = 0;
        WString n1, n2, n3, n4;
        EXPECT_EQ(reader_.getJT_ColorPickerParams(offset, n1, n2, n3, n4), "cpstrip");
        EXPECT_EQ(offset, 12.5);
        EXPECT_EQ(n4, "d");
        EXPECT_EQ(reader_.getJT_InfoTextMethod(), "InfoLine");
        bool sideBySide = false;
        EXPECT_EQ(reader_.getJT_InfoTextMarkMode(sideBySide), c.readPlacement);
        EXPECT_TRUE(sideBySide);
        double fx = 0, fy = 0, bx = 0, by = 0;
        WString font;
        int fontSize = 0;
        reader_.getJT_InfoTextMarkParams(fx, fy, bx, by, font, fontSize);
        EXPECT_EQ(fx, 1);
        EXPECT_EQ(bx, 3.5);
        reader_.getJT_InfoTextMarkRotation(rotation);
        EXPECT_EQ(rotation, c.readRotation);
        ImpoInfoLineRec line;
        EXPECT_EQ(reader_.getJT_JobComment(line), "Comment 68");
        EXPECT_TRUE(line.showCMMInfo);
    }
}

TEST_F(WriterParams, PDFMarksReadBackAndASecondListReplacesTheFirst) {
    ImpoMarkRec mark;
    // A plain path, with a blank and a letter outside ASCII, to be turned into a URL. The two
    // marks further down already hold URLs and must not be escaped a second time.
    mark.file = L"/tmp/marks/Über mark.pdf";
    mark.positionFront[0] = 10;
    mark.positionFront[1] = 20.25;
    mark.positionBack[0] = 30;
    mark.positionBack[1] = 40;
    mark.rotation = 2;
    mark.PieceInfo.values = {1, 2, 3, 4, 5};
    mark.scale = 0.5;
    // Only onBack is set. onFront keeps the record's default, which is expected to read back as 1.
    mark.onBack = 0;
    mark.clipAtSujet = 1;
    mark.Text.vLines = {L"A", L"Job Information Line from System"};
    mark.Text.Content.userText = L"U";
    mark.Text.font = L"Courier";
    mark.Text.fontSize = 9;
    mark.Text.color.name = L"Black";
    mark.Text.color.density = 0.75;
    ImpoMarkRec plain;
    // As a job holds a mark it could not find: by its ticket's URL.
    plain.file = L"file:///tmp/marks/p%20q.pdf";
    // A rotation outside the range, read back as 0 below.
    plain.rotation = 5;
    // One value fewer than the five of the first mark. With four the piece information is left out
    // of the ticket altogether, which the count on PDFMark[2] checks.
    plain.PieceInfo.values = {1, 2, 3, 4};
    // ... and by a URL beside its ticket.
    ImpoMarkRec relative;
    relative.file = L"marks/p%20q.pdf";
    roundTrip([&](KvPDF_Writer& w) {
        // The second pass writes indexes 0 to 2 again. The reader must then find three marks, not
        // six.
        for (int pass = 0; pass < 2; ++pass) {
            w.setJT_PDFMark(0, WString(), mark);
            w.setJT_PDFMark(1, WString(), plain);
            w.setJT_PDFMark(2, WString(), relative);
        }
    });
    ASSERT_EQ(reader_.getJT_NumPDFMarks(), 3);
    WString fileSpec;
    ImpoMarkRec got;
    reader_.getJT_PDFMark(OSPath(), 0, fileSpec, got);
    EXPECT_EQ(fileSpec, "file:///tmp/marks/%C3%9Cber%20mark.pdf");
    EXPECT_EQ(got.positionFront[1], 20.25);
    EXPECT_EQ(got.positionBack[0], 30);
    EXPECT_EQ(got.rotation, 2);
    EXPECT_EQ(got.PieceInfo.values, (PlainValues{1, 2, 3, 4, 5}));
    EXPECT_EQ(got.scale, 0.5);
    EXPECT_EQ(got.onFront, 1);
    EXPECT_EQ(got.onBack, 0);
    EXPECT_EQ(got.clipAtSujet, 1);
    EXPECT_EQ(got.Text.vLines, mark.Text.vLines);
    EXPECT_EQ(got.Text.Content.userText, L"U");
    EXPECT_EQ(got.Text.font, L"Courier");
    EXPECT_EQ(got.Text.fontSize, 9);
    EXPECT_EQ(got.Text.color.name, L"Black");
    EXPECT_EQ(got.Text.color.density, 0.75);
    ImpoMarkRec second;
    reader_.getJT_PDFMark(OSPath(), 1, fileSpec, second);
    // The %20 is unchanged. Escaping the percent sign again would give %2520 and name another
    // file.
    EXPECT_EQ(fileSpec, "file:///tmp/marks/p%20q.pdf");
    EXPECT_EQ(second.rotation, 0);
    // XPath counts from 1 and the reader from 0, so PDFMark[2] is the mark read with index 1.
    EXPECT_EQ(at("count(//KVX:PDFMark[2]/@KVX:RUVUDPieceInfo)"), "0");
    EXPECT_EQ(at("count(//KVX:PDFMark[2]/@Font)"), "0");
    // The first line is the plain "A". The user text given for the mark must not be attached to
    // it, though the reader returns it through Text.Content.
    EXPECT_EQ(at("count(//KVX:PDFMark[1]/KVX:Line[1]/@KVX:UserText)"), "0");
    reader_.getJT_PDFMark(OSPath(), 2, fileSpec, second);
    // A relative URL stays relative; it is not resolved against the ticket's directory or given a
    // scheme.
    EXPECT_EQ(fileSpec, "marks/p%20q.pdf");
}

TEST_F(WriterParams, PrintRangesGoIntoTheModesAttributeOfAvailableLeaves) {
    // The mode decides which attribute takes the ranges, and the reader finds the mode again from
    // the ticket.
    struct Case {
        int mode;
        const char* attribute;
    } cases[] = {{0, "KVX:SheetsPN"}, {2, "KVX:SheetsSN"}, {3, "Sets"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        roundTrip([&](KvPDF_Writer& w) {
            for (int pass = 0; pass < 2; ++pass) {
                w.setJT_PrintRangeMode(c.mode, 1);
                int first = 1, last = 4;
                // Writes a single range first. The list set next replaces it, so 0~3 appears once
                // in the expected text.
                w.setJT_PrintRange(0, first, last);
                w.setJT_PrintRanges({{1, 4}, {6, 6}, {3, -1}});
            }
        });
        // The setter takes numbers from 1 and the ticket stores them from 0: {1, 4} becomes 0~3,
        // {6, 6} becomes the single 5, and {3, -1} becomes 2~-1, where -1 is not shifted because
        // it stands for the end.
        EXPECT_EQ(at(std::string("//jdf:RunList[@Run='0']/@") + c.attribute), "0~3 5 2~-1");
        // The leaf's own page selection stays; the draft leaf receives nothing.
        EXPECT_EQ(at("//jdf:RunList[@Run='0']/@Pages"), "0~9");
        // The two attributes are Run and Status, which the leaf had from the start.
        EXPECT_EQ(at("count(//jdf:RunList[@Run='1']/@*)"), "2");
        int32_t mode = -1, sheetSurfaces = -1;
        reader_.getJT_PrintRangeMode(mode, sheetSurfaces);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(sheetSurfaces, 1);
        int32_t count = 0;
        reader_.getJT_NumPrintRanges(count);
        EXPECT_EQ(count, 3);
        int32_t first = -9, last = -9;
        // Index 1 is the second range, written as {6, 6}. The reader returns the stored number, 5,
        // and does not add the 1 back.
        reader_.getJT_PrintRange(1, first, last);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(last, 5);
    }
}

TEST_F(WriterParams, ImpositionParametersReadBack) {
    const double cut[3] = {1, 2, 3}, fold[3] = {4, 5, 6}, block[3] = {7, 8, 9},
                 collating[3] = {1.5, 2.5, 3.5}, lay[3] = {0, 0.25, 1};
    roundTrip([&](KvPDF_Writer& w) {
        // Everything is set twice on one open ticket, so a setter that added elements instead of
        // replacing its own would show, for instance as four alternative sets where two are
        // expected.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(w.setJT_ImpositionMethod(1, KvPDF_Writer::TemplateCreation::On, 8));
            w.setJT_SpreadType(2);
            w.setJT_SpreadAxis(0, 2);
            // Maximum is what the reader reports as maxStep; the counts 2 and 1 are still stored
            // beside it.
            w.setJT_SignatureGrid(4, 2, 2, 1, KvPDF_Writer::StepDocsCount::Maximum);
            w.setJT_SignatureMargin(12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
            w.setJT_SignatureGutter(3, 4, 0, 0);
            w.setJT_PageDistributionMode(2);
            w.setJT_PageDistributionType(6, 2);
            // The flags not named here stay at their defaults, and the reader must return false
            // for them.
            w.setJT_PageDistributionRepeatRows({.repeatX = true, .sequential = true});
            w.setJT_PagePositionMode(2);
            w.setJT_CreepMode({L"value", L"", 0.2, 0.3, true});
            w.setJT_CreepValue(0.2, 0.3, KvPDF_Writer::CutMarks::Fixed);
            w.setJT_TrimSize(595.276, 841.89);
            w.setJT_SignatureBleed(8.5);
            w.setJT_SignatureMarkMode(1 | 4 | 16, cut, fold, block, collating, 2, lay,
                                      "file:///tmp/DynamicMarks.xml");
            // The path becomes a URL with its blank escaped. The ranges, unlike print ranges, read
            // back with the numbers they were written with, including -1 for an open end.
            w.setJT_AlternativeImpoParams({L"id1", L"Set A", L"/tmp/a b.xml", {{1, 4}, {6, -1}}});
            w.setJT_AlternativeImpoParams({L"id2", L"Set B", L"", {}});
            w.setJT_TrimSizeName("A4");
            w.setJT_SignatureMarginMode("customTop");
            w.setJT_NumCopies(4);
        }
    });
    int method = 0, pages = 0;
    bool creation = false;
    reader_.getJT_ImpositionMethod(method, creation, pages);
    EXPECT_TRUE(creation);
    EXPECT_EQ(pages, 8);
    int across = 0, down = 0, docsAcross = 0, docsDown = 0;
    bool maxStep = false;
    reader_.getJT_SignatureGrid(across, down, docsAcross, docsDown, maxStep);
    EXPECT_EQ(across, 4);
    EXPECT_EQ(down, 2);
    EXPECT_EQ(docsAcross, 2);
    EXPECT_EQ(docsDown, 1);
    EXPECT_TRUE(maxStep);
    double m[8] = {};
    reader_.getJT_SignatureMargin(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
    EXPECT_EQ(m[0], 12);
    EXPECT_EQ(m[1], 14);
    double g[4] = {};
    reader_.getJT_SignatureGutter(g[0], g[1], g[2], g[3]);
    EXPECT_EQ(g[0], 3);
    EXPECT_EQ(g[1], 4);
    int type = 0, mode = 0;
    reader_.getJT_PageDistributionType(type);
    reader_.getJT_PageDistributionMode(mode);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(mode, 2);
    // Each variable starts at the opposite of the expected value, so a getter that does not assign
    // it fails the check. spreadAxis further down starts at -1 for the same reason, since 0 is
    // expected.
    bool repeatY = true, repeatX = false, sequential = false, backOnFront = true;
    reader_.getJT_PageDistributionRepeat(repeatY, repeatX, sequential, backOnFront);
    EXPECT_FALSE(repeatY);
    EXPECT_TRUE(repeatX);
    EXPECT_TRUE(sequential);
    EXPECT_FALSE(backOnFront);
    int position = 0;
    reader_.getJT_PagePositionMode(position);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(reader_.getJT_CreepMode_Param(), "value");
    double paramCreep = 0, templateCreep = 0;
    bool fixCut = false;
    reader_.getJT_CreepValue(paramCreep, templateCreep, fixCut);
    EXPECT_EQ(paramCreep, 0.2);
    EXPECT_TRUE(fixCut);
    double tw = 0, th = 0;
    reader_.getJT_TrimSize(tw, th);
    EXPECT_EQ(tw, 595.276);
    EXPECT_EQ(th, 841.89);
    EXPECT_EQ(reader_.getJT_TrimSizeName(), "A4");
    double bleed = 0;
    reader_.getJT_SignatureBleed(bleed);
    EXPECT_EQ(bleed, 8.5);
    EXPECT_EQ(reader_.getJT_SignatureMarginMode(), "customTop");
    ASSERT_EQ(reader_.getJT_NumAlternativeImpoParams(), 2);
    WString id, name, fileURL;
    std::vector<std::pair<int, int>> ranges;
    reader_.getJT_AlternativeImpoParams(0, id, name, fileURL, ranges);
    EXPECT_EQ(name, "Set A");
    EXPECT_EQ(fileURL, "file:///tmp/a%20b.xml");
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{1, 4}, {6, -1}}));
    int flags = 0, collatingMode = 0;
    double rc[3], rf[3], rb[3], rcol[3], rl[3];
    DynamicMarksContents dynamic;
    reader_.getJT_SignatureMarkMode(flags, rc, rf, rb, rcol, collatingMode, rl, dynamic);
    // The flags are a bit set, 1 + 4 + 16 = 21, and come back unchanged.
    EXPECT_EQ(flags, 1 | 4 | 16);
    EXPECT_EQ(rcol[2], 3.5);
    EXPECT_EQ(rl[1], 0.25);
    EXPECT_EQ(collatingMode, 2);
    int32_t spreadType = 0, spreadAxis = -1;
    reader_.getJT_SpreadType(spreadType);
    reader_.getJT_SpreadAxis(spreadAxis);
    EXPECT_EQ(spreadType, 2);
    EXPECT_EQ(spreadAxis, 0);
    uint32_t copies = 0;
    reader_.getJT_NumCopies(copies);
    EXPECT_EQ(copies, 4u);
}

TEST_F(WriterParams, PageCodesTheTicketCannotHold) {
    // A readMode of -1 means that the mode is not compared. Type 6 with mode 0 comes back as type
    // 2 with mode 2, whereas the test above writes type 6 with mode 2 and gets 6 back.
    struct Case {
        int type, mode;
        int readType, readMode;
    } cases[] = {{8, 0, 8, -1}, {6, 0, 2, 2}, {2, 1, 2, 1}, {3, 0, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // This ticket already has a PageDistributionScheme, so the type setter works on a value
        // that is there before it.
        roundTrip([&](KvPDF_Writer& w) {
            w.setJT_PageDistributionType(c.type, c.mode);
            w.setJT_PagePositionMode(5);
        },
                  preparationTicket("PageDistributionScheme=\"Perfect\""));
        int type = -1, mode = -1, position = -1;
        reader_.getJT_PageDistributionType(type);
        reader_.getJT_PageDistributionMode(mode);
        reader_.getJT_PagePositionMode(position);
        EXPECT_EQ(type, c.readType);
        if (c.readMode >= 0) {
            EXPECT_EQ(mode, c.readMode);
        }
        // Centred pages are clipped to their cells as JDF has it (Tile, which repeated them,
        // the order system's reader refuses), and read back centred.
        EXPECT_EQ(position, 5);
        EXPECT_EQ(at("string(//jdf:FitPolicy/@SizePolicy)"), "ClipToMaxPage");
    }
    // Clipped after centred: the mark goes, the code reads back 1.
    roundTrip([](KvPDF_Writer& w) {
        w.setJT_PagePositionMode(5);
        w.setJT_PagePositionMode(1);
    });
    int clipped = -1;
    reader_.getJT_PagePositionMode(clipped);
    EXPECT_EQ(clipped, 1);
    // local-name() matches SizePolicy in whatever namespace, so a count of 1 shows that no second
    // attribute of that name is left from the centred setting.
    EXPECT_EQ(at("count(//jdf:FitPolicy/@*[local-name()='SizePolicy'])"), "1");
    // A code outside the table is refused before anything is added.
    roundTrip([](KvPDF_Writer& w) {
        // The exception must leave the writer usable: the next call succeeds and the ticket can
        // still be saved.
        EXPECT_THROW(w.setJT_PagePositionMode(9), JDF::IllegalArgumentException);
        EXPECT_TRUE(w.setJT_PagePositionMode(3));
    });
    // Neither the refused 9 nor the accepted 3 leaves a PageCell behind.
    EXPECT_EQ(at("count(//jdf:PageCell)"), "0");
}

// NumberUp states the sheet's pages across and down as JDF readers take them; the editor's
// own grid stands apart and is what its reader reads, and a ticket of the editor's that has
// the grid in NumberUp alone reads as before.
TEST_F(WriterParams, NumberUpIsTheSheetsAndTheGridStandsApart) {
    roundTrip([](KvPDF_Writer& w) {
        w.setJT_SignatureGrid(1, 1, 2, 1, KvPDF_Writer::StepDocsCount::Given);
        // Given after a grid of 1 by 1, the sheet's 4 by 1 takes over NumberUp, and the grid moves
        // to an attribute of its own.
        w.setJT_SheetNumberUp(4, 1, 1, 1);
    });
    EXPECT_EQ(at("string(//jdf:LayoutPreparationParams/@NumberUp)"), "4 1");
    EXPECT_EQ(at("string(//jdf:LayoutPreparationParams/@*[local-name()='SignatureGrid'])"),
              "1 1");
    int across = 0, down = 0, docsAcross = 0, docsDown = 0;
    bool maxStep = false;
    reader_.getJT_SignatureGrid(across, down, docsAcross, docsDown, maxStep);
    // The reader returns the grid, 1 by 1, and not the 4 from NumberUp.
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(docsAcross, 2);
    roundTrip([](KvPDF_Writer& w) {
        w.setJT_SignatureGrid(3, 2, 1, 1, KvPDF_Writer::StepDocsCount::Given);
    });
    // Without a sheet number-up there is no separate grid attribute; the 3 by 2 read next comes
    // from NumberUp.
    EXPECT_EQ(at("count(//@*[local-name()='SignatureGrid'])"), "0");
    reader_.getJT_SignatureGrid(across, down, docsAcross, docsDown, maxStep);
    EXPECT_EQ(across, 3);
    EXPECT_EQ(down, 2);
}

TEST_F(WriterParams, FoldingSchemaAndMasterPagesReadBackWrittenTwiceOrOnce) {
    roundTrip([](KvPDF_Writer& w) {
        for (int pass = 0; pass < 2; ++pass) {
            // Clearing comes first in each pass, because the calls after it add elements. Without
            // it the second pass would leave twice the number.
            EXPECT_TRUE(w.clearJT_FoldingSchema());
            // Written with its page number at the default, this record carries the schema as a
            // whole; the page records are copies of it with their own number, order and matrix.
            WriterFoldingPage head;
            head.schemaName = L"F8-7";
            head.across = 4;
            head.down = 2;
            head.gutterX = 3;
            head.rotation = 4;
            head.autoGaps = true;
            head.gripper = 2;
            head.gripperMargin = 12.5;
            w.setJT_FoldingSchema(head);
            // Number 3 is left out so that index and page number differ: the page at index 2 is
            // number 4, with order 10 - 4 = 6 and matrix[4] = 400.
            for (int n : {1, 2, 4}) {
                WriterFoldingPage page = head;
                page.pageNumber = n;
                page.order = 10 - n;
                page.matrix[4] = 100.0 * n;
                page.masterPageIndex = n % 2;
                w.setJT_FoldingSchema(page);
            }
            EXPECT_TRUE(w.clearJT_MasterPages());
            // A default record goes in ahead of the real pages. The reader does not count it: two
            // master pages are expected, not three.
            w.setJT_MasterPage(WriterMasterPage());
            for (int n : {1, 2}) {
                WriterMasterPage mp;
                // The second page has no name, and has to read back with an empty one and not with
                // "A4" from the first.
                mp.name = n == 1 ? L"A4" : L"";
                mp.pageNumber = n;
                mp.width = 595.276;
                mp.height = 841.89;
                mp.sizeName = L"A4";
                mp.sizePolicy = n == 1 ? 2 : 3;
                mp.extraSpace[3] = 4.5;
                mp.swapLeftRight = true;
                mp.bleed = 3;
                w.setJT_MasterPage(mp);
            }
        }
    });
    // One head and three pages. They share a single link, as the next check shows.
    EXPECT_EQ(at("count(//KVX:FoldingSchema)"), "4");
    EXPECT_EQ(at("count(//KVX:FoldingSchemaLink)"), "1");
    WString name;
    int across = 0, down = 0, rotation = 0, gripper = 0;
    double gx = 0, gy = 0, gm = 0;
    bool alternate = true, gaps = false;
    ASSERT_TRUE(reader_.hasJT_FoldingSchema(name, across, down, gx, gy, rotation, alternate, gaps,
                                            gripper, gm));
    EXPECT_EQ(name, "F8-7");
    EXPECT_EQ(across, 4);
    EXPECT_EQ(rotation, 4);
    EXPECT_FALSE(alternate);
    EXPECT_TRUE(gaps);
    EXPECT_EQ(gm, 12.5);
    // The head is left out of the page count, so index 0 is the first real page.
    ASSERT_EQ(reader_.getJT_NumFoldingSchemaPages(), 3);
    int number = 0, order = 0, master = 0;
    double matrix[6];
    reader_.getJT_FoldingSchemaPage(2, number, order, matrix, master);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(order, 6);
    EXPECT_EQ(matrix[4], 400);
    ASSERT_TRUE(reader_.hasJT_MasterPages());
    ASSERT_EQ(reader_.getJT_NumMasterPages(), 2);
    double width = 0, height = 0, extra[4], bleed = 0;
    WString sizeName;
    int policy = 0;
    bool swapLR = false, swapTB = true;
    reader_.getJT_MasterPage(0, name, width, height, sizeName, policy, extra, swapLR, swapTB,
                             bleed);
    EXPECT_EQ(name, "A4");
    EXPECT_EQ(policy, 2);
    EXPECT_EQ(extra[3], 4.5);
    EXPECT_TRUE(swapLR);
    EXPECT_FALSE(swapTB);
    reader_.getJT_MasterPage(1, name, width, height, sizeName, policy, extra, swapLR, swapTB,
                             bleed);
    EXPECT_EQ(name, "");
    EXPECT_EQ(policy, 3);
}

TEST_F(WriterParams, MediaTypesReadBackAndAreReferencedBySheetSelection) {
    // reference has three states: null when no MediaRef may be written, "" when it belongs to the
    // resource itself, and otherwise the SheetIndex of the partition holding it. Sheets count from
    // 0 and negative numbers from the end, so with selection 3 index 0 gets the sheets between,
    // "1~-2", and index 1 the first and last, "0 -1".
    struct Case {
        int index, selection;
        const char* reference; // SheetIndex of the partition referring, "" for the resource
    } cases[] = {{0, 0, ""},    {0, 1, "1~-1"}, {1, 1, "0"},      {0, 3, "1~-2"},
                 {1, 3, "0 -1"}, {1, 0, nullptr}, {2, 2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.selection));
        roundTrip([&](KvPDF_Writer& w) {
            // The second pass must find the medium already written and use it again: one Media
            // and, where expected, one MediaRef.
            for (int pass = 0; pass < 2; ++pass)
                w.setJT_MConfigMediaTypeResRefAt(c.index, "id", "Gloss 135", "", 0, 1, 500, 700, 1,
                                                 c.selection, 520, 720, 10, 10, "Window", "W1",
                                                 KvPDF_Writer::MediaInWindow::Centred);
        });
        EXPECT_EQ(at("count(//jdf:ResourcePool/jdf:Media)"), "1");
        // The setter is given 500 by 700 and the ticket holds the two swapped. The reader does not
        // swap them back, so width is 700 below, while the window's 520 stays the width.
        EXPECT_EQ(at("//jdf:ResourcePool/jdf:Media/@Dimension"), "700 500");
        EXPECT_EQ(at("//jdf:ResourcePool/jdf:Media/@MediaUnit"), "Roll");
        const std::string refs = at("count(//jdf:MediaRef)");
        // The null test has to stand before the one that dereferences the pointer.
        if (!c.reference) {
            EXPECT_EQ(refs, "0");
        } else if (!*c.reference) {
            // The ID picks out the resource itself, as partitions carry none; the reference must
            // sit directly below it, and no SheetIndex partition may have been made.
            EXPECT_EQ(at("count(//jdf:DigitalPrintingParams[@ID]/jdf:MediaRef)"), "1");
            EXPECT_EQ(at("count(//jdf:DigitalPrintingParams[@SheetIndex])"), "0");
        } else {
            EXPECT_EQ(refs, "1");
            EXPECT_EQ(at("//jdf:MediaRef/../@SheetIndex"), c.reference);
        }
        int count = 0;
        reader_.getJT_MConfigNumMediaTypes(count);
        EXPECT_GE(count, 1);
        // Read at 0 whatever index was written, since the ticket holds a single medium, even for
        // the cases in which nothing refers to it.
        EXPECT_EQ(reader_.getJT_MConfigMediaTypeResName_At(0), "Gloss 135");
        double width = 0, height = 0, ww = 0, wh = 0, ox = 0, oy = 0;
        WString windowName, windowSizeName;
        bool centre = false;
        int roll = 0;
        reader_.getJT_MConfigMediaSize_At(0, width, height, ww, wh, ox, oy, windowName,
                                          windowSizeName, centre, roll);
        EXPECT_EQ(width, 700);
        EXPECT_EQ(ww, 520);
        EXPECT_EQ(windowSizeName, "W1");
        EXPECT_TRUE(centre);
        EXPECT_EQ(roll, 1);
    }
}
