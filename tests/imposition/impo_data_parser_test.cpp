// The imposition parameter parser on job tickets written here (checked with xmllint): the
// failures of its three forms, the reading order's rules (media, spread box, default one-up
// signature, master pages, rotations, the control strip), alternative parameter sets,
// external templates (a template naming itself is refused), the embedded layout read as the
// template, the classification of mark documents, the mark documents of a parameter folder
// with their marks sheet, and the placement of mark objects.
#include "imposition/impo_data_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "imposition/impo_data_sets.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;

namespace {

// A Combined ticket with the layout preparation's attributes and children, optional further
// resources (with their links) around it.
std::string impoTicket(const std::string& attributes, const std::string& body,
                       const std::string& resources = "", const std::string& links = "") {
    return ticket("<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" " +
                      attributes + ">" + body + "</LayoutPreparationParams>" + resources +
                      "</ResourcePool><ResourceLinkPool>"
                      "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>" +
                      links + "</ResourceLinkPool>",
                  "Type=\"Combined\" Types=\"LayoutPreparation Imposition\"");
}

class ImpoParser : public testing::Test {
protected:
    // Writes the ticket (checked with xmllint) and reads it through form 1.
    bool read(const std::string& text, const char* name = "job.jdf") {
        const fs::path file = writeTicket(dir_.path(), name, text);
        EXPECT_EQ(xmllintProblems(file), "");
        return in_.parser().get(OSPath(file.wstring()), in_.params(), in_.jobData(), 0, nullptr);
    }
    ImpoDataRec& rec() { return in_.params(); }
    ImpoLayoutParams& layout() { return in_.params().PrintLayout; }

    fptest::TempDir dir_;
    RIRI::ImpoDataIn in_;
};

// The message of the engine exception the call throws; empty when it throws none.
template <class F> std::string engineMessage(F call) {
    try {
        call();
    } catch (const RIRI::UPException& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(ImpoParser, FormsRefuseWhatTheyCannotOpen) {
    TraceCapture trace;
    ImpoDataRec& r = rec();
    JobDataRec& job = in_.jobData();
    RIRI::ImpoDataParser& parser = in_.parser();
    EXPECT_EQ(engineMessage([&] { parser.get(OSPath(), r, job, 0, nullptr); }),
              "Neither JT path nor Document references were specified");
    EXPECT_EQ(trace.count(L"Neither JT path nor Document references were specified", L"ERROR"),
              1);
    EXPECT_EQ(engineMessage([&] {
                  parser.get(OSPath((dir_.path() / "missing.jdf").wstring()), r, job, 0, nullptr);
              }),
              "Unable to get input data from job ticket");
    // A folder is no ticket.
    EXPECT_EQ(engineMessage([&] { parser.get(OSPath(dir_.path().wstring()), r, job, 0, nullptr); }),
              "Unable to get input data from job ticket");
    EXPECT_EQ(engineMessage([&] { parser.get(std::wstring(), r, job, 0); }),
              "No XML Data specified");
    // Broken XML: the engine's or the JDF layer's exception, never a crash.
    EXPECT_THROW(parser.get(std::wstring(L"<JDF><unclosed"), r, job, 0), RIRI::UPException);
    const fs::path broken = writeTicket(dir_.path(), "broken.jdf", "<JDF xmlns=\"x\"><a></JDF>");
    EXPECT_THROW(parser.get(OSPath(broken.wstring()), r, job, 0, nullptr), RIRI::UPException);
}

TEST_F(ImpoParser, ParametersInTheirReadingOrder) {
    const std::string media =
        "<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\" Brand=\"Plate A\" "
        "Dimension=\"700 1000\"/>";
    ASSERT_TRUE(read(impoTicket(
        "NumberUp=\"2 2\" PageDistributionScheme=\"Perfect\" PresentationDirection=\"zyx\" "
        "Sides=\"TwoSidedFlipY\" Gutter=\"6 8\" KVX:StepDocsGutter=\"3 4\"",
        "<PageCell TrimSize=\"595.276 841.89\" DescriptiveName=\"A4\" KVX:Bleed=\"8.5\"/>"
        "<ImageShift ShiftFront=\"10 20\" PositionX=\"None\" PositionY=\"Bottom\"/>",
        media, "<MediaLink rRef=\"m0\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>")));
    const ImpoLayoutParams& L = layout();
    EXPECT_EQ(rec().impoMethod, 1);
    EXPECT_EQ(L.pageDistributionType, PageDistribution::kPerfectBound);
    EXPECT_EQ(L.pageDistributionMode, 1);
    EXPECT_EQ(L.spreadType, 2);
    EXPECT_EQ(L.signatureBleed, 8.5);
    EXPECT_EQ(L.stepDocsGutter[0], 3);
    EXPECT_EQ(L.stepDocsGutter[1], 4);
    ASSERT_EQ(L.Media.theMConfigInfo.vMediaTypes.size(), 1u);
    EXPECT_EQ(L.Media.numMediaTypes, 1);
    EXPECT_EQ(L.Media.theMConfigInfo.vMediaTypes[0].Resource.name, L"Plate A");
    // The spread box follows the body substrate.
    EXPECT_EQ(L.spreadBox[2], 700);
    EXPECT_EQ(L.spreadBox[3], 1000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(L.Media.theMAssign[i], 0);
    // No folding schema of the editor: perfect binding of NumberUp 2 2 folds each half of the
    // sheet once at its left edge, two such sheets one above the other on the Media.
    EXPECT_EQ(rec().optionsFlags & 0x80, 0);
    EXPECT_EQ(L.pageProofer, 0);
    EXPECT_EQ(L.signatureMarginMode, L"customBottom");
    EXPECT_EQ(L.FoldingSchema.numberUpX, 2);
    EXPECT_EQ(L.FoldingSchema.numberUpY, 1);
    ASSERT_EQ(L.FoldingSchema.pages.size(), 4u);
    const int32_t ords[4] = {3, 0, 1, 2};
    for (int32_t cell = 1; cell <= 4; ++cell)
        EXPECT_EQ(L.FoldingSchema.pages.at(cell).index, ords[cell - 1]) << cell;
    EXPECT_EQ(L.numberUpX, 1);
    EXPECT_EQ(L.numberUpY, 1);
    EXPECT_EQ(L.stepDocsX, 1);
    EXPECT_EQ(L.stepDocsY, 2);
    EXPECT_EQ(L.stepDocsFlag, 0);
    // The master page: built anew (none in the ticket), centred at scale 1, sized by the trim,
    // the Gutter shared out around it.
    ASSERT_EQ(L.vMasterPages.size(), 1u);
    EXPECT_EQ(L.vMasterPages[0].pagePositionMode, 5);
    EXPECT_EQ(L.vMasterPages[0].sizeName, L"Custom");
    EXPECT_DOUBLE_EQ(L.vMasterPages[0].size[0], 595.276);
    EXPECT_DOUBLE_EQ(L.vMasterPages[0].extraSpace[0], 3);
    EXPECT_DOUBLE_EQ(L.vMasterPages[0].extraSpace[2], 4);
    // Without a parameter template the run's private folder stands in.
    EXPECT_EQ(L.markDocumentDirectory.getPath(), RIRI::ImpoDataParser::privateFolder().getPath());
    EXPECT_FALSE(RIRI::ImpoDataParser::privateFolder().getPath().empty());
    EXPECT_TRUE(RIRI::ImpoDataParser::privateFolder().isDirectory());
    EXPECT_TRUE(in_.validate());
}

TEST_F(ImpoParser, NoMediaAndAFoldingSchema) {
    ASSERT_TRUE(read(impoTicket(
        "NumberUp=\"4 2\"", "<PageCell/>",
        "<KVX:FoldingSchema ID=\"fs\" Class=\"Parameter\" PartIDKeys=\"PageNumber\" "
        "DescriptiveName=\"F8-7\" KVX:NumberUp=\"4 2\" KVX:Rotate=\"2\">"
        "<KVX:FoldingSchema PageNumber=\"1\" Ord=\"0\" CTM=\"1 0 0 1 10 20\"/>"
        "<KVX:FoldingSchema PageNumber=\"2\" Ord=\"5\" CTM=\"-1 0 0 -1 300 400\"/>"
        "</KVX:FoldingSchema>",
        "<KVX:FoldingSchemaLink rRef=\"fs\" Usage=\"Input\"/>")));
    const ImpoLayoutParams& L = layout();
    // Without a media configuration the default media stay.
    EXPECT_EQ(L.Media.numMediaTypes, 3);
    EXPECT_EQ(L.Media.Body.name, L"ProofOpenMediaSize");
    EXPECT_EQ(L.Media.theMConfigInfo.vMediaTypes[0].dimension[0], 28346.0);
    EXPECT_EQ(rec().optionsFlags & 0x80, 0);
    EXPECT_EQ(L.FoldingSchema.name, L"F8-7");
    EXPECT_EQ(L.FoldingSchema.rotate, 2);
    ASSERT_EQ(L.FoldingSchema.pages.size(), 2u);
    EXPECT_EQ(L.FoldingSchema.pages.at(2).index, 5);
    EXPECT_EQ(L.FoldingSchema.pages.at(2).matrix[4], 300);
    // The default master page stays (a trim size read into it, none here).
    ASSERT_EQ(L.vMasterPages.size(), 1u);
    EXPECT_EQ(L.vMasterPages[0].name, L"Default");
}

TEST_F(ImpoParser, MarkSettingsAndRotations) {
    struct Case {
        const char* rotation;
        int32_t code;
    } cases[] = {{"Rotate90", 1}, {"Rotate270", 3}, {"Automatic", 0}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        in_.invalidate();
        const std::string rotation =
            *c.rotation ? std::string(" KVX:Rotate=\"") + c.rotation + "\"" : "";
        ASSERT_TRUE(read(impoTicket(
            "", "<KVX:MarkParams KVX:Type=\"JobField\"" + rotation +
                    "/><KVX:MarkParams KVX:Type=\"RegisterMark\" KVX:Mode=\"LRTB\"/>")));
        // The default 90 degrees and 90 from the ticket are the same quarter turn.
        EXPECT_EQ(layout().Marks.InfoText.rotation, c.code);
        EXPECT_LE(layout().Marks.InfoText.rotation, 3);
    }
    EXPECT_EQ(layout().Marks.ColorBar.Bar.name, L"ZUD_DensityStrip");
    EXPECT_EQ(RIRI::impoQuarterTurns(180), 2);
    EXPECT_EQ(RIRI::impoQuarterTurns(45), 0);
    EXPECT_EQ(RIRI::impoQuarterTurns(-90), 0);
}

TEST_F(ImpoParser, AlternativeSetsAreReadFromTheirFiles) {
    const fs::path eight =
        writeTicket(dir_.path(), "eight.jdf", impoTicket("NumberUp=\"4 2\"", "<PageCell/>"));
    writeTicket(dir_.path(), "two.jdf", impoTicket("NumberUp=\"2 1\"", "<PageCell/>"));
    const std::string base = "file://" + dir_.path().string();
    const bool result = read(impoTicket(
        "NumberUp=\"1 1\"",
        "<PageCell/><KVX:ImpoParams KVX:ID=\"a\" DescriptiveName=\"Eight up\" KVX:FileSpec=\"" +
            base + "/eight.jdf\" KVX:Pages=\"0~3\"/><KVX:ImpoParams KVX:ID=\"b\" "
            "KVX:FileSpec=\"FILE://" + dir_.path().string() + "/two.jdf\"/>"
            "<KVX:ImpoParams KVX:ID=\"c\" KVX:FileSpec=\"" + base + "/none.jdf\"/>"));
    EXPECT_FALSE(result);
    const std::vector<ImpoLayoutParams>& alt = rec().vAlternativeLayouts;
    ASSERT_EQ(alt.size(), 2u); // the missing file is skipped
    EXPECT_EQ(alt[0].LayoutRef.name, L"Eight up");
    EXPECT_EQ(alt[0].LayoutRef.identifier, L"a");
    EXPECT_EQ(alt[0].FoldingSchema.numberUpX, 4); // its NumberUp, the pages in sequence
    EXPECT_EQ(alt[0].LayoutRef.path.getPath(), eight.wstring());
    EXPECT_EQ(alt[0].LayoutRef.Details.texts[1], L"eight");
    EXPECT_EQ(alt[0].LayoutRef.Details.texts[2], L"eight.jdf");
    EXPECT_EQ(alt[0].LayoutRef.pageRanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
    EXPECT_EQ(alt[1].FoldingSchema.numberUpX, 2);
    EXPECT_EQ(alt[1].LayoutRef.identifier, L"b");
    EXPECT_EQ(layout().FoldingSchema.numberUpX, 1);
}

// A set read from its own ticket lies on a press: the exposing window its ticket gives it (its
// medium's, or the defaults' without a media configuration) is its imaging area, and a window
// without a size leaves it on the press of the layout that names it.
TEST_F(ImpoParser, AlternativeSetsHaveTheImagingAreaOfTheirPress) {
    auto medium = [](const char* window) {
        return "<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\" Brand=\"Plate B\" "
               "Dimension=\"700 1000\" KVX:ExpWinDescriptiveName=\"Window\" "
               "KVX:ExpWinSizeName=\"QP 52\" KVX:ExpWinSize=\"" +
               std::string(window) + "\" KVX:ExpWinOffset=\"12 40\"/>";
    };
    const std::string link = "<MediaLink rRef=\"m0\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>";
    writeTicket(dir_.path(), "pressed.jdf",
                impoTicket("NumberUp=\"2 1\"", "<PageCell/>", medium("1000 800"), link));
    writeTicket(dir_.path(), "bare.jdf", impoTicket("NumberUp=\"2 2\"", "<PageCell/>"));
    writeTicket(dir_.path(), "nowindow.jdf",
                impoTicket("NumberUp=\"1 2\"", "<PageCell/>", medium("0 0"), link));
    ImpoNamedRect& press = layout().Media.ImagingArea;
    const double area[4] = {0, 138.8976, 1488.189, 1301.1024};
    std::copy(area, area + 4, press.rect);
    press.secondName = L"QP 74";
    std::string sets;
    for (const char* name : {"pressed", "bare", "nowindow"})
        sets += "<KVX:ImpoParams DescriptiveName=\"" + std::string(name) +
                "\" KVX:FileSpec=\"file://" + dir_.path().string() + "/" + name + ".jdf\"/>";
    EXPECT_FALSE(read(impoTicket("NumberUp=\"1 1\"", "<PageCell/>" + sets)));
    const std::vector<ImpoLayoutParams>& alt = rec().vAlternativeLayouts;
    ASSERT_EQ(alt.size(), 3u);
    auto rect = [](const ImpoLayoutParams& l) {
        const double* r = l.Media.ImagingArea.rect;
        return std::vector<double>(r, r + 4);
    };
    EXPECT_EQ(rect(alt[0]), (std::vector<double>{12, 40, 1000, 800}));
    EXPECT_EQ(alt[0].Media.ImagingArea.name, L"Window");
    EXPECT_EQ(alt[0].Media.ImagingArea.secondName, L"QP 52");
    const ExposingWindowRec& w = alt[1].ExposingWindow;
    EXPECT_GT(w.width, 0);
    EXPECT_EQ(rect(alt[1]), (std::vector<double>{w.x, w.y, w.width, w.height}));
    EXPECT_EQ(rect(alt[2]), std::vector<double>(area, area + 4));
    EXPECT_EQ(alt[2].Media.ImagingArea.secondName, L"QP 74");
}

TEST_F(ImpoParser, ExternalTemplatesAndTemplatesNamingThemselves) {
    writeTicket(dir_.path(), "params.jdf", impoTicket("NumberUp=\"3 2\"", "<PageCell/>"));
    const std::string url = "file://" + dir_.path().string();
    ASSERT_TRUE(read(impoTicket("NumberUp=\"1 1\"",
                                "<PageCell/><KVX:ExternalImpositionTemplate><FileSpec URL=\"" +
                                    url + "/params.jdf\"/></KVX:ExternalImpositionTemplate>")));
    EXPECT_EQ(layout().FoldingSchema.numberUpX, 3);
    EXPECT_EQ(layout().ContentRef.name, L"params");
    EXPECT_EQ(in_.jobData().jobTicketPath.getPath(), (dir_.path() / "job.jdf").wstring());

    // An inline template: read from its text.
    std::string inner = impoTicket("NumberUp=\"2 2\"", "<PageCell/>");
    std::string escaped;
    for (char c : inner)
        escaped += c == '<'   ? "&lt;"
                   : c == '>' ? "&gt;"
                   : c == '"' ? "&quot;"
                   : c == '&' ? "&amp;"
                              : std::string(1, c);
    in_.invalidate();
    ASSERT_TRUE(
        read(impoTicket("NumberUp=\"1 1\"", "<PageCell/><KVX:TOXTemplate Content=\"" + escaped +
                                                "\"/><KVX:ExternalImpositionTemplate/>"),
             "inline.jdf"));
    EXPECT_EQ(layout().FoldingSchema.numberUpX, 2);
    EXPECT_EQ(layout().ContentRef.name, L"TOXTemplate");

    // A template that names itself, and two that name each other, are refused.
    const std::string self = impoTicket("", "<PageCell/><KVX:ExternalImpositionTemplate><FileSpec URL=\"" +
                                                url + "/self.jdf\"/></KVX:ExternalImpositionTemplate>");
    writeTicket(dir_.path(), "self.jdf", self);
    EXPECT_EQ(engineMessage([&] { read(self, "self.jdf"); }),
              "Unable to get input data from Imposition Template");
    writeTicket(dir_.path(), "a.jdf",
                impoTicket("", "<PageCell/><KVX:ExternalImpositionTemplate><FileSpec URL=\"" +
                                   url + "/b.jdf\"/></KVX:ExternalImpositionTemplate>"));
    const std::string b = impoTicket("", "<PageCell/><KVX:ExternalImpositionTemplate><FileSpec URL=\"" +
                                             url + "/a.jdf\"/></KVX:ExternalImpositionTemplate>");
    EXPECT_EQ(engineMessage([&] { read(b, "b.jdf"); }),
              "Unable to get input data from Imposition Template");
}

TEST_F(ImpoParser, TheTicketsOwnLayoutIsTheTemplate) {
    const fs::path file = dir_.path() / "layout.jdf";
    runTickets({"layout", file.string(), "--sheets", "2", "--width", "2000", "--height", "1500"});
    ASSERT_EQ(xmllintProblems(file), "");
    ASSERT_TRUE(in_.parser().get(OSPath(file.wstring()), rec(), in_.jobData(), 1, nullptr));
    const ImpoDataRec& r = rec();
    EXPECT_EQ(r.impoMethod, 2);
    EXPECT_EQ(r.Template.Template.name, L"EmbeddedLayout");
    EXPECT_EQ(r.Template.Template.identifier, L"-1");
    EXPECT_EQ(r.Template.Data.templateType, L"FromT");
    EXPECT_EQ(r.Template.Template.path.getPath(), file.wstring());
    EXPECT_EQ(r.Template.Data.Sig.vSheets.size(), 2u);
    // Sizes "FromSCB" take the template sheet's contents box.
    ASSERT_EQ(r.PrintLayout.Media.theMConfigInfo.vMediaTypes.size(), 3u);
    const MediaTypeRec& m = r.PrintLayout.Media.theMConfigInfo.vMediaTypes[0];
    EXPECT_EQ(m.Resource.name, L"FromSCB");
    EXPECT_GT(m.dimension[0], 0);
    EXPECT_EQ(r.PrintLayout.Media.Body.dimension[0], m.dimension[0]);
    EXPECT_TRUE(in_.validate());
}

TEST_F(ImpoParser, TemplateJobsWithoutATemplateFail) {
    ImpoDataRec& r = rec();
    r.impoMethod = 2;
    for (const wchar_t* file : {L"", L"none"}) {
        r.Template.Template.path = OSPath(file);
        EXPECT_EQ(engineMessage([&] {
                      in_.parser().getImpoTemplateData(r, in_.jobData(), std::wstring());
                  }),
                  "Missing Path to Imposition Template for read access");
    }
    r.Template.Template.path = OSPath((dir_.path() / "missing.jdf").wstring());
    EXPECT_EQ(engineMessage([&] {
                  in_.parser().getImpoTemplateData(r, in_.jobData(), std::wstring());
              }),
              "Unable to get input data from Imposition Template");
}

TEST(ImpoMarkClassification, ReservedNamesAndDestinations) {
    RIRI::ImpoDataParser parser;
    parser.tempFolder = OSPath(L"/tmp/run");
    OSPath destination(L"/kept");
    const OSPath reference(L"/jobs/job.pdf");
    struct Case {
        const wchar_t* document;
        bool collating;
    } cases[] = {{L"/m/ZUD_Collating.pdf", true}, {L"/m/ZUD_Collating.PDF", true},
                 {L"/m/ZUD_Collating", true},      {L"/m/zud_collating.pdf", false},
                 {L"/m/ZUD_Collating_1.pdf", false}, {L"/m/XIVE_Collating.pdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.document)));
        EXPECT_EQ(parser.IsCollatingMark(reference, OSPath(c.document), destination), c.collating);
    }
    destination = OSPath(L"/kept");
    EXPECT_FALSE(parser.IsCutMark(reference, OSPath(L"/m/ZUD_CutBlock.pdf"), destination));
    EXPECT_TRUE(destination.getPath().empty()); // cleared
    destination = OSPath(L"/kept");
    EXPECT_FALSE(parser.IsRegisterMark(reference, OSPath(L"/m/ZUD_Cut.pdf"), destination));
    EXPECT_EQ(destination.getPath(), L"/kept"); // left
    EXPECT_TRUE(parser.IsFoldMark(reference, OSPath(L"/marks/ZUD_Fold.pdf"), destination));
    EXPECT_EQ(destination.getPath(), L"/tmp/run/~ZUD_Fold.pdf");
    parser.tempFolder = OSPath();
    EXPECT_TRUE(parser.IsRegisterMark(reference, OSPath(L"ZUD_Register.pdf"), destination));
    EXPECT_EQ(destination.getPath(), L"/jobs/job_ZUD_Register.pdf");
    EXPECT_TRUE(parser.IsRegisterMark(OSPath(), OSPath(L"ZUD_Register.pdf"), destination));
    EXPECT_EQ(destination.getPath(), L"_ZUD_Register.pdf");
}

TEST(ImpoMarkPlacement, TransPlacedObjectClipbox) {
    struct Case {
        int32_t r;
        double box[4];
    } cases[] = {{0, {5, 7, 105, 57}},   {1, {-45, 7, 5, 107}}, {2, {-95, -43, 5, 7}},
                 {3, {5, -93, 55, 7}},   {90, {-45, 7, 5, 107}}, {45, {5, 7, 105, 57}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        PlacedObjectRec o;
        const double clip[4] = {10, 20, 110, 70};
        std::copy(clip, clip + 4, o.rect);
        EXPECT_TRUE(RIRI::ImpoDataParser::TransPlacedObjectClipbox(o, 5, 7, c.r, 0));
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(o.rect[i], c.box[i]) << i;
        EXPECT_EQ(o.ctm[4], 5);
        EXPECT_EQ(o.ctm[5], 7);
    }
}

TEST_F(ImpoParser, MarkDocumentsOfAParameterFolderAndTheirSheet) {
    ImpoDataRec& r = rec();
    ImpoLayoutParams& L = layout();
    const double spread[4] = {0, 0, 1000, 700};
    std::copy(spread, spread + 4, L.spreadBox);
    L.markDocumentDirectory = OSPath(dir_.path().wstring());
    L.Marks.markMode = 0x3;
    L.Marks.registerMarkPlacement = L"LR";
    L.FoldingSchema.autoGaps = 1;
    L.Marks.registerMarkValues[2] = L.Marks.registerMarkValues[3] = 0;
    L.Marks.registerMarkScale = 1;
    EXPECT_EQ(in_.parser().getImpoTemplateData(r, in_.jobData(), std::wstring()), 0);
    ASSERT_EQ(L.vReferencedFiles.size(), 3u);
    EXPECT_EQ(L.numReferencedFiles, 3);
    EXPECT_EQ(L.vReferencedFiles[0].path.getFileName(), L"ZUD_Cut.pdf");
    EXPECT_EQ(L.vReferencedFiles[0].markType, 0);
    EXPECT_EQ(L.vReferencedFiles[1].path.getFileName(), L"ZUD_Fold.pdf");
    EXPECT_EQ(L.vReferencedFiles[1].markType, 7);
    EXPECT_EQ(L.vReferencedFiles[2].markType, 4);
    // Destinations lie in the private working folder.
    EXPECT_EQ(L.vReferencedFiles[0].localPath.getPath(),
              OSPath(RIRI::ImpoDataParser::privateFolder(), L"~ZUD_Cut.pdf").getPath());
    ASSERT_EQ(L.Sig.vSheets.size(), 1u);
    const std::vector<PlacedObjectRec>& objects = L.Sig.vSheets[0].Front.vPlacedObjects;
    // The cut and the fold document each give their four cell edges, then the register mark.
    ASSERT_EQ(objects.size(), 9u);
    const int32_t edges[4] = {2, 0, 3, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(objects[i].Details.markKind, edges[i % 4]) << i;
        EXPECT_EQ(objects[i].fileIndex, i / 4) << i;
    }
    EXPECT_EQ(objects[8].Details.markKind, 8);
    EXPECT_DOUBLE_EQ(objects[8].ctm[4], -19.84251968503937);
    EXPECT_DOUBLE_EQ(objects[8].ctm[5], 28.34645669291339);
    EXPECT_EQ(objects[8].Details.secondFileIndex, 2);
    EXPECT_TRUE(L.Sig.vSheets[0].Back.vPlacedObjects.empty());

    // Nothing wanted: nothing read, the marks sheet untouched.
    RIRI::ImpoDataIn quiet;
    quiet.params().impoMethod = 0;
    quiet.params().PrintLayout.Sig.vSheets.resize(2);
    quiet.parser().getImpoTemplateData(quiet.params(), quiet.jobData(), std::wstring());
    EXPECT_TRUE(quiet.params().PrintLayout.vReferencedFiles.empty());
    EXPECT_EQ(quiet.params().PrintLayout.Sig.vSheets.size(), 2u);
}

TEST(ImpoMarksSheet, PlacementsByKind) {
    RIRI::ImpoDataParser parser;
    ImpoDataRec r;
    ImpoLayoutParams& L = r.PrintLayout;
    const double spread[4] = {0, 0, 1000, 700};
    std::copy(spread, spread + 4, L.spreadBox);
    L.ExposingWindow.width = 1200;
    L.ExposingWindow.height = 900;
    auto document = [](const wchar_t* name, int32_t kind, int32_t pdfMark) {
        ImpoFileRef f;
        f.path = OSPath(name);
        f.markType = kind;
        f.pdfMarkIndex = pdfMark;
        return f;
    };
    // The cut document listed once per edge (as the built-in template lists it), the fold
    // document twice, the others once.
    L.vReferencedFiles = {document(L"ZUD_Cut.pdf", 0, -1),
                          document(L"ZUD_Cut.pdf", 0, -1),
                          document(L"ZUD_Cut.pdf", 0, -1),
                          document(L"ZUD_Cut.pdf", 0, -1),
                          document(L"ZUD_Fold.pdf", 7, -1),
                          document(L"ZUD_Fold.pdf", 7, -1),
                          document(L"ZUD_CutBlock.pdf", 6, -1),
                          document(L"ZUD_Collating.pdf", 8, -1),
                          document(L"ZUD_DensityStrip.pdf", 2, -1),
                          document(L"a.pdf", -1, 0),
                          document(L"b.pdf", -1, 1)};
    L.numReferencedFiles = static_cast<int32_t>(L.vReferencedFiles.size());
    ImpoMarkRec turned;
    turned.rotation = -1;
    ImpoMarkRec missing;
    // A name no other file has: a missing mark is looked for by its name in the temporary folder.
    missing.file = L"/nowhere/never-made-mark.pdf";
    L.Marks.vPDFMarks = {turned, missing};
    L.Marks.ColorBar.Bar.secondName = L"/nowhere/ZUD_DensityStrip.pdf";
    L.Marks.ColorBar.rotation = 0;
    L.Marks.foldMarkOWL[1] = 0.3;
    L.Marks.foldMarkOWL[2] = 24;
    JobDataRec job;
    TraceCapture trace;
    parser.buildMarksSheet(r, job);
    ASSERT_EQ(L.Sig.vSheets.size(), 1u);
    EXPECT_EQ(L.Sig.numSheets, 1);
    std::vector<PlacedObjectRec> o = L.Sig.vSheets[0].Front.vPlacedObjects;
    ASSERT_EQ(o.size(), 19u);
    // Each corner document turns round the four cell edges, in the same order, whatever the
    // number of its entries; entries missing for an edge are made from the last one.
    const int32_t files[16] = {0, 1, 2, 3, 4, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7};
    const int32_t edges[4] = {2, 0, 3, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(o[i].Details.markKind, edges[i % 4]) << i;
        EXPECT_EQ(o[i].fileIndex, files[i]) << i;
        EXPECT_EQ(o[i].rectGiven, 1) << i;
    }
    // Every edge of a document is the same bar, turned: the fold bar's 24 by 0.3 points.
    for (int i = 4; i < 8; ++i) {
        const double w = o[i].rect[2] - o[i].rect[0], h = o[i].rect[3] - o[i].rect[1];
        EXPECT_NEAR(std::max(std::abs(w), std::abs(h)), 24, 1e-9) << i;
        EXPECT_NEAR(std::min(std::abs(w), std::abs(h)), 0.3, 1e-9) << i;
    }
    o.erase(o.begin(), o.begin() + 11); // the checks below count the strip as fifth
    // The control strip without a readable file: two default boxes, no offset correction.
    EXPECT_DOUBLE_EQ(L.Marks.ColorBar.Bar.fieldSize[0], 14.173203);
    EXPECT_DOUBLE_EQ(L.Marks.ColorBar.Bar.fieldSize[1], 22.6772);
    EXPECT_EQ(o[5].Details.markKind, 5);
    EXPECT_EQ(o[5].ctm[4], 0);
    // A PDF mark with a negative rotation: sub-kind 6, not moved, not clipped.
    EXPECT_EQ(o[6].Details.markKind, 6);
    EXPECT_EQ(o[6].rectGiven, 0);
    EXPECT_EQ(o[6].ctm[4], 0);
    // A PDF mark whose file gives no boxes: traced, placed with the exposing window's size.
    EXPECT_TRUE(trace.has(L"Failed to get PDF Boxes from /nowhere/never-made-mark.pdf")) << trace.all();
    EXPECT_EQ(o[7].rect[2], 1200);
    EXPECT_EQ(o[7].rect[3], 900);
    EXPECT_TRUE(L.Marks.vPDFMarks[1].PieceInfo.vRects.empty());
    EXPECT_TRUE(L.Sig.vSheets[0].Back.vPlacedObjects.empty());
}

// Grids and template sheet counts beyond what a press sheet can hold are refused as the ticket
// is read, the message naming the ticket's values; grids a sheet can hold are read.
TEST_F(ImpoParser, GridsBeyondAPressSheetAreRefused) {
    const std::string schema =
        "<KVX:FoldingSchema ID=\"fs\" Class=\"Parameter\" PartIDKeys=\"PageNumber\" "
        "KVX:NumberUp=\"%s\"><KVX:FoldingSchema PageNumber=\"1\" Ord=\"0\" "
        "CTM=\"1 0 0 1 0 0\"/></KVX:FoldingSchema>";
    const std::string schemaLink = "<KVX:FoldingSchemaLink rRef=\"fs\" Usage=\"Input\"/>";
    const auto withSchema = [&](const char* numberUp) {
        std::string s = schema;
        s.replace(s.find("%s"), 2, numberUp);
        return s;
    };
    struct Case {
        const char* label;
        std::string attributes, resources, links;
        const char* message; // null: read
    };
    const Case cases[] = {
        {"NumberUp 1000 x 1000", "NumberUp=\"1000 1000\"", "", "",
         "The job ticket's NumberUp of 1000 x 1000 puts more pages on a sheet than a press "
         "sheet holds (at most 100 along an edge)."},
        {"NumberUp 100000 x 100000", "NumberUp=\"100000 100000\"", "", "",
         "The job ticket's NumberUp of 100000 x 100000 puts more pages on a sheet than a press "
         "sheet holds (at most 100 along an edge)."},
        {"the folding schema's 101 x 1", "NumberUp=\"1 1\"", withSchema("101 1"), schemaLink,
         "The job ticket's KVX:NumberUp of 101 x 1 puts more pages on a sheet than a press "
         "sheet holds (at most 100 along an edge)."},
        {"StepDocs 500 x 2", "NumberUp=\"1 1\" StepDocs=\"500 2\"", "", "",
         "The job ticket's StepDocs of 500 x 2 puts more pages on a sheet than a press sheet "
         "holds (at most 100 along an edge)."},
        {"60 x 60 cells in all", "NumberUp=\"6 6\"", withSchema("10 10"), schemaLink,
         "The job ticket's grids (NumberUp 6 x 6, KVX:NumberUp 10 x 10, StepDocs 1 x 1) put "
         "3600 pages on a sheet; a press sheet holds at most 2500."},
        {"100 x 25 is read", "NumberUp=\"100 25\"", "", "", nullptr},
        {"5 x 5 of 10 x 10 is read", "NumberUp=\"5 5\"", withSchema("10 10"), schemaLink,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RIRI::ImpoDataIn in;
        in_.params() = in.params();
        in_.jobData() = in.jobData();
        const std::string message = engineMessage(
            [&] { read(impoTicket(c.attributes, "<PageCell/>", c.resources, c.links)); });
        EXPECT_EQ(message, c.message ? c.message : "");
    }

    // A template of more sheets than a job can have is refused before its sheets are read.
    const fs::path file = dir_.path() / "many.jdf";
    runTickets({"layout", file.string(), "--sheets", "5001", "--width", "2000", "--height",
                "1500"});
    EXPECT_EQ(engineMessage([&] {
                  in_.parser().get(OSPath(file.wstring()), rec(), in_.jobData(), 1, nullptr);
              }),
              "The imposition template has 5001 sheets; a job is imposed on at most 5000.");
}
