// The engine's ticket writing: the parameter write-out's set operations in their order (as a
// recording sees them), parameter and result tickets on disk checked by xmllint and read back
// by the ticket reader, alternative layouts in tickets of their own, document references,
// failing saves, the guards of the mark files with their confinement to the mark folder, and
// the engine's calculated sheets carried into the result ticket and the marks layer.
#include "imposition/impo_data_sets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "imposition/impo_allocate_scheme.h"
#include "jdf/jdf_parser.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/kvpdf_writer.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Parameters of a 4 x 2 saddle layout with one master page, two media types and a PDF mark.
ImpoDataRec layoutParams() {
    ImpoDataRec p;
    p.impoMethod = 1;
    ImpoLayoutParams& L = p.PrintLayout;
    // The grid, the bleed and the page distribution are the values the read-back test looks for
    // again in the saved ticket: 4 across, 2 down, 8.5 and type 3. Changing one here means
    // changing the expected rows and the read-back checks with it.
    L.numberUpX = 4;
    L.numberUpY = 2;
    L.spreadType = 2;
    L.pageDistributionType = PageDistribution::kSaddleStitched;
    L.signatureBleed = 8.5;
    L.signatureMargin[0] = 12;
    L.signatureMargin[1] = 14;
    ImpoMasterPage mp;
    mp.name = L"A4";
    mp.size[0] = 595.276;
    mp.size[1] = 841.89;
    mp.pagePositionMode = 2;
    mp.sizeName = L"A4";
    L.vMasterPages = {mp};
    // Two entries give two setJT_MConfigMediaTypeResRefAt rows, one for each index. The case
    // without media clears this vector and expects the rows to be gone.
    L.Media.theMConfigInfo.vMediaTypes.resize(2);
    L.Media.theMConfigInfo.vMediaTypes[0].dimension[0] = 1000;
    L.Media.theMConfigInfo.vMediaTypes[0].dimension[1] = 700;
    L.Media.theMConfigInfo.vMediaTypes[1].dimension[0] = 1020;
    L.Media.theMConfigInfo.vMediaTypes[1].dimension[1] = 720;
    // The count disagrees with the two entries of vMediaTypes on purpose of the check further
    // down: parameterRows sets it to the vector's size, so a 2 there can only come from the
    // write-out and not from this fixture.
    L.Media.numMediaTypes = 9;
    return p;
}

JobDataRec jobData() {
    JobDataRec j;
    j.copies = 3;
    j.jobName = L"Brochure";
    // A mode of 0 still counts as a mode, so the range rows are written for it. The case without
    // ranges uses -1 and leaves vPrintRanges filled.
    j.printRangeMode = 0;
    j.printRangeSurfaces = 2;
    // Each pair becomes one setJT_PrintRange row behind its zero-based index, so {9, -1} is
    // expected as "1|9|-1"; the -1 goes through as it stands.
    j.vPrintRanges = {{1, 4}, {9, -1}};
    ImpoDocumentRec d;
    d.url = L"file:///jobs/a.pdf";
    j.vDocuments = {d};
    return j;
}

// Keeps the names in recorded order with their repeats, so a comparison with a plain list checks
// the order of the calls and how often each was made.
std::vector<std::string> operations(const std::vector<RIRI::ParameterRow>& rows) {
    std::vector<std::string> out;
    for (const RIRI::ParameterRow& r : rows)
        out.push_back(r.operation);
    return out;
}

// xmllint against the schema of what the engine writes: empty when the file conforms.
std::string schemaProblems(const fs::path& file) {
    // The schema is found from the source folder, so the check does not depend on the working
    // directory. With --nonet xmllint fetches nothing from the network. A non-zero exit hands back
    // the program's output, which then shows up in the failed EXPECT_EQ.
    const fptest::RunResult r = fptest::runProgram(
        {"xmllint", "--noout", "--nonet", "--relaxng",
         (fptest::sourceDir() / "tests/imposition/support/kvx_subset.rng").string(),
         file.string()});
    return r.exitCode == 0 ? "" : r.out;
}

std::string emptyTicket() {
    return ticket("", "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\"");
}

} // namespace

// Compares the complete list of recorded operations first, then single values, then shorter lists
// for reduced input. The parameters are not const because parameterRows writes the media count
// back into them.
TEST(DataWriterParameters, RowsInTheirOrderWithTheirValues) {
    RIRI::ImpoDataWriter w;
    ImpoDataRec params = layoutParams();
    const JobDataRec job = jobData();
    const auto rows = w.parameterRows(OSPath(L"/jobs/Job1.jdf"), params, job,
                                      RIRI::ImpoDataWriter::WrittenParameters::All);
    // The order is part of the expectation. Two print ranges give two setJT_PrintRange rows before
    // the setJT_PrintRanges row, and the one master page of the fixture gives two setJT_MasterPage
    // rows. Folding schema, master pages and contents files are each cleared before they are set,
    // so entries from an earlier write do not stay beside the new ones.
    const std::vector<std::string> want = {"setJT_PrintRangeMode",
                                           "setJT_PrintRange",
                                           "setJT_PrintRange",
                                           "setJT_PrintRanges",
                                           "setJT_NumCopies",
                                           "setJT_ImpositionMethod",
                                           "setJT_SpreadType",
                                           "setJT_SpreadAxis",
                                           "setJT_SignatureGrid",
                                           "setJT_SheetNumberUp",
                                           "setJT_SignatureMargin",
                                           "setJT_SignatureGutter",
                                           "setJT_PageDistributionMode",
                                           "setJT_PageDistributionType",
                                           "setJT_PageDistributionRepeatRows",
                                           "setJT_PagePositionMode",
                                           "setJT_CreepMode",
                                           "setJT_CreepValue",
                                           "setJT_TrimSize",
                                           "setJT_SignatureBleed",
                                           "setJT_SignatureMarkMode",
                                           "setJT_JobName",
                                           "setJT_JobComment",
                                           "setJT_InfoTextMethod",
                                           "setJT_InfoTextMarkMode",
                                           "setJT_InfoTextMarkParams",
                                           "setJT_InfoTextMarkRotation",
                                           "setJT_ControlStripType",
                                           "setJT_ControlStripMode",
                                           "setJT_ControlStripPosition",
                                           "setJT_ControlStripRotation",
                                           "setJT_ColorPickerParams",
                                           "setJT_RegisterMarkParams",
                                           "setJT_PullLayMarkParams",
                                           "setJT_MConfigMediaTypeResRefAt",
                                           "setJT_MConfigMediaTypeResRefAt",
                                           "setJT_MAssignCover",
                                           "setJT_MAssignInsert",
                                           "setJT_MAssignInsert1",
                                           "setJT_MAssignCoverMode",
                                           "setJT_TrimSizeName",
                                           "setJT_SignatureBleedMode",
                                           "setJT_SignatureMarginMode",
                                           "clearJT_FoldingSchema",
                                           "setJT_FoldingSchema",
                                           "clearJT_MasterPages",
                                           "setJT_MasterPage",
                                           "setJT_MasterPage",
                                           "clearJT_ContentsFiles",
                                           "setJT_ContentsFile",
                                           "setJT_Audit"};
    EXPECT_EQ(operations(rows), want);
    // Finds the nth row of one operation, counting from 0. The counter goes down only on rows
    // whose name matches, because && stops at the first false part. For setJT_PrintRange and nth 1
    // the first match sees 1 and moves on, the second sees 0 and is returned. A missing row gives
    // "(none)", which then reads plainly in the failure.
    auto values = [&](const char* op, int nth = 0) {
        for (const auto& r : rows)
            if (r.operation == op && nth-- == 0)
                return r.values;
        return std::wstring(L"(none)");
    };
    EXPECT_EQ(values("setJT_PrintRange", 1), L"1|9|-1");
    // The first two numbers are numberUpX and numberUpY; the other three are values the fixture
    // leaves at their defaults.
    EXPECT_EQ(values("setJT_SignatureGrid"), L"4|2|0|0|0");
    EXPECT_EQ(values("setJT_SignatureMargin"), L"12|14|0|0|0|0|0|0");
    // The fixture sets no trim size of its own: the two numbers are the size of its master page.
    EXPECT_EQ(values("setJT_TrimSize"), L"595.276|841.89");
    // Just the leading index of the second media row is compared; what follows it is left open.
    EXPECT_EQ(values("setJT_MConfigMediaTypeResRefAt", 1).substr(0, 2), L"1|");
    EXPECT_EQ(values("setJT_ContentsFile"), L"file:///jobs/a.pdf|Document|0|0");
    EXPECT_EQ(values("setJT_Audit"), L"Imposition Engine||LayoutPreparationParams");
    // The fixture said 9, and the write-out corrected it to the number of entries in vMediaTypes.
    EXPECT_EQ(params.PrintLayout.Media.numMediaTypes, 2);

    // Only the job values; no print range without a mode; no documents with the switch off.
    ImpoDataRec again = layoutParams();
    // With the proofer set, setJT_RendererToolType comes first in the short list below. It is
    // absent from the long list above, whose parameters leave this field at its default.
    again.PrintLayout.pageProofer = 1;
    JobDataRec noRanges = job;
    // The ranges themselves stay in vPrintRanges; the mode alone takes out the setJT_PrintRange
    // and setJT_PrintRanges rows.
    noRanges.printRangeMode = -1;
    // The switch drops the setJT_ContentsFile rows but not the clearing before them, so the list
    // still holds clearJT_ContentsFiles. It stays off on this writer for the calls that follow as
    // well, which do not look at the document rows.
    w.writeContentsFiles = false;
    EXPECT_EQ(operations(w.parameterRows(OSPath(L"/jobs/Job1.jdf"), again, noRanges,
                                         RIRI::ImpoDataWriter::WrittenParameters::JobValuesOnly)),
              (std::vector<std::string>{"setJT_RendererToolType", "setJT_NumCopies",
                                        "clearJT_ContentsFiles", "setJT_Audit"}));
    // No media types and no body size: no media call.
    ImpoDataRec bare = layoutParams();
    bare.PrintLayout.Media.theMConfigInfo.vMediaTypes.clear();
    const auto bareRows = operations(w.parameterRows(OSPath(L"/jobs/Job1.jdf"), bare, job,
                                                     RIRI::ImpoDataWriter::WrittenParameters::All));
    EXPECT_EQ(std::count(bareRows.begin(), bareRows.end(), "setJT_MConfigMediaTypeResRefAt"), 0);
    // An empty master page list stops at the page position.
    ImpoDataRec noPages = layoutParams();
    // The direct call lets std::out_of_range through. Through putToJDF the same input comes out as
    // a UPException with a message of its own, which the failure test below checks.
    noPages.PrintLayout.vMasterPages.clear();
    EXPECT_THROW(w.parameterRows(OSPath(L"/jobs/Job1.jdf"), noPages, job,
                                 RIRI::ImpoDataWriter::WrittenParameters::All),
                 std::out_of_range);
}

// The steps build on each other in one folder: the first write makes the ticket and those of its
// alternatives, the later ones run against the files already there. Reordering them changes what
// is checked.
TEST(DataWriterParameters, TicketsOnDiskReadBackAndAlternatives) {
    fptest::TempDir dir;
    const fs::path file = dir / "Job1.jdf";
    ImpoDataRec params = layoutParams();
    ImpoLayoutParams alt = params.PrintLayout;
    // The different column count tells the alternative's ticket from the main one when both are
    // read back: 2 against 4.
    alt.numberUpX = 2;
    params.vAlternativeLayouts = {alt};
    ImpoLayoutParams named = params.PrintLayout;
    // The name would climb out of the ticket's folder if it were joined to the path unchanged. In
    // the file name it becomes "__B", so stem, name, underscore and identifier give Job1__B_2.jdf
    // beside the main ticket.
    named.LayoutRef.name = L"../B";
    named.LayoutRef.identifier = L"2";
    params.vAlternativeLayouts.push_back(named);
    const JobDataRec job = jobData();
    RIRI::ImpoDataWriter w;
    // This call reports success with 0, unlike the put overloads for results, which return 1. It
    // also fills in the layout references inside params, so the object must be kept for the later
    // call that has to find the same files.
    EXPECT_EQ(w.putToJDF(OSPath(file.wstring()), params, job,
                         RIRI::ImpoDataWriter::WrittenParameters::All,
                         RIRI::ImpoDataWriter::TicketCreation::Always),
              0);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(xmllintProblems(file), "");
    EXPECT_EQ(schemaProblems(file), "");
    // The alternatives: "0" for both texts of the first, a plain name for the second.
    EXPECT_EQ(params.vAlternativeLayouts[0].LayoutRef.identifier, L"0");
    // The generated texts are stored back into the caller's parameters. They make the file name
    // below: "Job1", then the name "0", an underscore and the identifier "0" give Job10_0.jdf.
    EXPECT_EQ(params.vAlternativeLayouts[0].LayoutRef.name, L"0");
    const fs::path first = dir / "Job10_0.jdf", second = dir / "Job1__B_2.jdf";
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    EXPECT_EQ(xmllintProblems(first), "");
    // This is where "../B" would have led, one level above the temporary folder.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "B_2.jdf"));

    KvPDF_Reader reader;
    ASSERT_EQ(reader.openJT(OSPath(file.wstring()), WString()), 1);
    int across = 0, down = 0, docsX = 0, docsY = 0;
    bool maxStep = false;
    // The four integers and the flag are output arguments and are used again by the later readers,
    // so a check on them means something only after the getter of that reader has returned true.
    ASSERT_TRUE(reader.getJT_SignatureGrid(across, down, docsX, docsY, maxStep));
    EXPECT_EQ(across, 4);
    EXPECT_EQ(down, 2);
    double bleed = 0;
    ASSERT_TRUE(reader.getJT_SignatureBleed(bleed));
    // 8.5 has an exact binary form and is compared strictly, while the page width 595.276 below
    // gets a tolerance for its way through decimal text.
    EXPECT_DOUBLE_EQ(bleed, 8.5);
    int type = 0;
    ASSERT_TRUE(reader.getJT_PageDistributionType(type));
    // 3 is the number in the ticket for the kSaddleStitched value the fixture set.
    EXPECT_EQ(type, 3);
    ASSERT_TRUE(reader.hasJT_MasterPages());
    WString mpName, sizeName;
    double mpW = 0, mpH = 0, extra[4] = {0, 0, 0, 0}, mpBleed = 0;
    int policy = 0;
    bool swapLR = false, swapTB = false;
    // Master pages are read by a zero-based index. The name, the size and the position mode come
    // from the fixture's page; the mode 2 is returned as policy.
    ASSERT_TRUE(reader.getJT_MasterPage(0, mpName, mpW, mpH, sizeName, policy, extra, swapLR,
                                        swapTB, mpBleed));
    EXPECT_EQ(mpName.getWide(), L"A4");
    EXPECT_NEAR(mpW, 595.276, 1e-6);
    EXPECT_EQ(policy, 2);
    reader.closeJT();
    KvPDF_Reader altReader;
    ASSERT_EQ(altReader.openJT(OSPath(first.wstring()), WString()), 1);
    ASSERT_TRUE(altReader.getJT_SignatureGrid(across, down, docsX, docsY, maxStep));
    // The main ticket has 4 here, so the alternative's ticket carries its own grid and not a copy
    // of the main layout's.
    EXPECT_EQ(across, 2);

    // An alternative whose ticket exists is referenced, not written again.
    const auto before = fs::last_write_time(first);
    const std::string text = fptest::readFile(first);
    // Writing the same text back gives the file a new time stamp without changing its content. The
    // time is taken right after it, so a later write by the engine would show as a different time.
    fptest::writeFile(first, text);
    const auto kept = fs::last_write_time(first);
    RIRI::ImpoDataWriter again;
    // params now carries the references "0" and "0" from the first write, so the first alternative
    // leads to the name of a ticket that exists. The unchanged file time afterwards shows that it
    // was not written again.
    again.putToJDF(OSPath(file.wstring()), params, job,
                   RIRI::ImpoDataWriter::WrittenParameters::All,
                   RIRI::ImpoDataWriter::TicketCreation::WhenMissing);
    EXPECT_EQ(fs::last_write_time(first), kept);
    (void)before;

    // Parameters only write the job values into the ticket there, which keeps the rest: it was
    // once replaced by a new ticket, and what the parameters do not describe (a fixed layout's
    // own Layout, an order system's nodes and resources) was lost.
    RIRI::ImpoDataWriter jobOnly;
    // Fresh parameters without alternative layouts, so this write concerns the main ticket alone.
    ImpoDataRec p2 = layoutParams();
    jobOnly.putToJDF(OSPath(file.wstring()), p2, job,
                     RIRI::ImpoDataWriter::WrittenParameters::JobValuesOnly,
                     RIRI::ImpoDataWriter::TicketCreation::WhenMissing);
    KvPDF_Reader r2;
    ASSERT_EQ(r2.openJT(OSPath(file.wstring()), WString()), 1);
    ASSERT_TRUE(r2.getJT_SignatureGrid(across, down, docsX, docsY, maxStep));
    // The grid comes from the first write. JobValuesOnly issues no setJT_SignatureGrid, so a 4
    // here means that the ticket was opened and extended instead of being made anew.
    EXPECT_EQ(across, 4);
    // A ticket that is not there yet is made for them.
    const fs::path fresh = file.parent_path() / "Fresh.jdf";
    RIRI::ImpoDataWriter made;
    made.putToJDF(OSPath(fresh.wstring()), p2, job,
                  RIRI::ImpoDataWriter::WrittenParameters::JobValuesOnly,
                  RIRI::ImpoDataWriter::TicketCreation::WhenMissing);
    KvPDF_Reader r3;
    ASSERT_EQ(r3.openJT(OSPath(fresh.wstring()), WString()), 1);
    // Clears the 4 left by the reader before, so that the next check cannot take an old value for
    // one read from the new ticket.
    across = 0;
    // Passes when the new ticket has no grid or a different one. It fails only if the getter
    // succeeds with the 4 of p2, which would mean that layout parameters were written along with
    // the job values.
    EXPECT_FALSE(r3.getJT_SignatureGrid(across, down, docsX, docsY, maxStep) && across == 4);
}

// Both failures must arrive as a UPException with its exact text; an exception of another type
// would not match the catch and would fail the test.
TEST(DataWriterParameters, FailuresOfTheParameterWriteOut) {
    RIRI::ImpoDataWriter w;
    ImpoDataRec params = layoutParams();
    const JobDataRec job = jobData();
    try {
        w.putToJDF(OSPath(), params, job, RIRI::ImpoDataWriter::WrittenParameters::All,
                   RIRI::ImpoDataWriter::TicketCreation::WhenMissing);
        // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the
        // test, so the second case still runs.
        ADD_FAILURE() << "an empty path was accepted";
    } catch (const RIRI::UPException& e) {
        EXPECT_STREQ(e.what(), "Missing Path to JTF for write access");
    }
    fptest::TempDir dir;
    ImpoDataRec noPages = layoutParams();
    noPages.PrintLayout.vMasterPages.clear();
    try {
        w.putToJDF(OSPath((dir / "x.jdf").wstring()), noPages, job,
                   RIRI::ImpoDataWriter::WrittenParameters::All,
                   RIRI::ImpoDataWriter::TicketCreation::Always);
        ADD_FAILURE() << "no master page was accepted";
    } catch (const RIRI::UPException& e) {
        // The std::out_of_range of the missing master page does not reach the caller: putToJDF
        // turns it into this general message.
        EXPECT_STREQ(e.what(), "Unable to pass input data to JTF");
    }
}

namespace {

// One signature with one sheet, printed on the front, with two pages side by side on a 1000 x 700
// surface. Tests that need more sheets copy this one.
ImpoOutputRec oneSheetResult() {
    ImpoOutputRec r;
    ImpoSignatureRec sig;
    ImpoSheetRec sheet;
    sheet.sheetNumber = 1;
    const double box[4] = {0, 0, 1000, 700};
    std::copy(box, box + 4, sheet.Front.mediaBox);
    std::copy(box, box + 4, sheet.Front.surfaceRect);
    for (int i = 0; i < 2; ++i) {
        PlacedObjectRec po;
        // The page index is what the ticket shows as Ord, so the two objects are expected as 0 and
        // 1.
        po.Details.resolvedPage = i;
        po.Details.resolvedFile = 0;
        // Sets the horizontal shift alone; the other matrix numbers keep their defaults, which the
        // ticket shows as 1 0 0 1 and a vertical shift of 0. For i = 1 the shift is 100 + 400 =
        // 500 and the clip box runs from 500 to 800, beside the first page's 100 to 400.
        po.ctm[4] = 100.0 + 400 * i;
        const double clip[4] = {100.0 + 400 * i, 50, 400.0 + 400 * i, 650};
        std::copy(clip, clip + 4, po.rect);
        std::copy(clip, clip + 4, po.clipRect);
        po.rectGiven = 1;
        sheet.Front.vPlacedObjects.push_back(po);
    }
    sig.vSheets = {sheet};
    // The count is a field of its own beside the vector and must be kept equal to the vector's
    // size by whoever adds sheets.
    sig.numSheets = 1;
    r.PrintLayout.vSignatures = {sig};
    r.PrintLayout.layoutName = L"Job";
    return r;
}

} // namespace

// The blocks share one ticket file. The first writes the layout into it, the block with the
// failing save compares against that content, and the last removes the layout again. Each block
// has its own writer, so no open ticket passes from one to the next.
TEST(DataWriterResult, ResultTicketsReferencesAndFailedSaves) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyTicket());
    ImpoDataRec params = layoutParams();
    JobDataRec job = jobData();
    ImpoOutputRec result = oneSheetResult();
    {
        RIRI::ImpoDataWriter w;
        EXPECT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                        RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                        (dir / "marks").wstring(), RIRI::ImpoDataWriter::TicketReference::Closed,
                        0),
                  1);
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_EQ(schemaProblems(file), "");
        // The script reads the ticket without the engine's own reader, so a mistake shared by
        // writer and reader would still show. It prints the number of content objects, whether an
        // element with a SignatureName exists, and then one line per object. %g brings the numbers
        // to one form, so 100 and 100.0 compare equal.
        const fptest::RunResult objects = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nfrom lxml import etree\n"
             "t = etree.parse(sys.argv[1])\n"
             "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
             "objs = t.xpath('//j:Layout//j:ContentObject', namespaces=ns)\n"
             "print(len(objs), len(t.xpath('//j:Layout//*[@SignatureName]', namespaces=ns)) > 0)\n"
             "for o in objs:\n"
             "    print(o.get('Ord'), ' '.join('%g' % float(v) for v in o.get('CTM').split()),"
             " ' '.join('%g' % float(v) for v in o.get('ClipBox').split()))\n",
             file.string()});
        // The sheet's two pages as the result placed them: ordinals, matrices, clip boxes.
        EXPECT_EQ(objects.out, "2 True\n0 1 0 0 1 100 0 100 50 400 650\n"
                               "1 1 0 0 1 500 0 500 50 800 650\n");
    }
    {
        // A document reference: written into it, no file saved, nothing closed.
        JDF::JDFDoc doc = JDF::JDFParser().ParseString(emptyTicket());
        JobDataRec refJob = jobData();
        // The job holds a plain pointer to the document, so doc has to live until put has
        // returned. With a reference set, the empty path passed below is accepted.
        refJob.reference = &doc;
        RIRI::ImpoDataWriter w;
        const fs::path none = dir / "none.jdf";
        ImpoOutputRec r = oneSheetResult();
        EXPECT_EQ(w.put(OSPath(), r, params, refJob,
                        RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0, L"",
                        RIRI::ImpoDataWriter::TicketReference::Closed, 0),
                  1);
        EXPECT_FALSE(fs::exists(none));
        // The layout is found in the document in memory, so the caller sees the result without any
        // file being read.
        EXPECT_NE(doc.Write2String().find("ContentObject"), std::string::npos);
    }
    {
        // Neither path nor reference.
        RIRI::ImpoDataWriter w;
        JobDataRec bare = jobData();
        ImpoOutputRec r = oneSheetResult();
        // Three entry points with the same lack of a target: 0 is put, 1 is removeCreatedLayout
        // and 2 is putToJDF with a result.
        for (int form = 0; form < 3; ++form) {
            try {
                if (form == 0)
                    w.put(OSPath(), r, params, bare,
                          RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0, L"",
                          RIRI::ImpoDataWriter::TicketReference::Closed, 0);
                else if (form == 1)
                    w.removeCreatedLayout(OSPath(), r, bare,
                                          RIRI::ImpoDataWriter::TicketOpening::OpenedHere);
                else
                    w.putToJDF(OSPath(), r, params, bare,
                               RIRI::ImpoDataWriter::TicketCreation::WhenMissing,
                               RIRI::ImpoDataWriter::MarksStep::Skipped, 0,
                               RIRI::ImpoDataWriter::TicketReference::Closed, 0, 0);
                ADD_FAILURE() << "form " << form;
            } catch (const RIRI::UPException& e) {
                // The first two give the precise reason, while putToJDF replaces it with its own
                // general message.
                EXPECT_STREQ(e.what(), form == 2 ? "Unable to write output data"
                                                 : "Neither JT path nor Document references "
                                                   "were specified");
            }
        }
    }
    {
        // A ticket that cannot be saved where it should go: the failure names the path and
        // the ticket read stays as it was.
        const std::string before = fptest::readFile(file);
        RIRI::ImpoDataWriter w;
        // The test opens the ticket itself and passes LeftOpen below, so put works on this open
        // ticket and takes its path argument as the place to save to.
        ASSERT_EQ(w.writer().openJT(OSPath(file.wstring()), KvPDF_Base::IfMissing::Create), 1);
        // A folder already has the target's name, so no file can be saved there, and this holds
        // whatever rights the user running the test has.
        fs::create_directory(dir / "taken");
        const OSPath target((dir / "taken").wstring());
        ImpoOutputRec r = oneSheetResult();
        try {
            w.put(target, r, params, job, RIRI::ImpoDataWriter::TicketOpening::LeftOpen, 0, 0,
                  (dir / "marks").wstring(), RIRI::ImpoDataWriter::TicketReference::Closed, 0);
            ADD_FAILURE() << "the save into a folder was accepted";
        } catch (const RIRI::UPException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to save JobTicket as " + (dir / "taken").string());
        }
        // The new layout was put into the open ticket in memory. The file it was read from must
        // not have received any of it when the save elsewhere failed.
        EXPECT_EQ(fptest::readFile(file), before);
    }
    {
        // The removal of the engine's layout keeps a well-formed ticket.
        RIRI::ImpoDataWriter w;
        ImpoOutputRec r;
        JobDataRec j = jobData();
        // An empty result is enough here: the layout to remove is the one the first block wrote
        // into the file.
        EXPECT_EQ(w.removeCreatedLayout(OSPath(file.wstring()), r, j,
                                        RIRI::ImpoDataWriter::TicketOpening::OpenedHere),
                  1);
        EXPECT_EQ(xmllintProblems(file), "");
    }
}

// A ticket file the write opens and then only saves lets each finished surface leave its tree
// as file text; the file is the one an in-memory ticket given the same result writes, also where
// the layout modifications read the surfaces again.
TEST(DataWriterResult, SurfacesLeftAsTextGiveTheTicketOfTheWholeTree) {
    costest::bindHost();
    struct Case {
        const char* name;
        std::string ticket;
    };
    // The first case writes without layout modifications. The other two carry one each, a centred
    // shift and a clipping to the paper, and so take the path on which the surfaces are read again
    // after they were written.
    const std::vector<Case> cases = {
        {"no modification", emptyTicket()},
        {"a centred image shift",
         preparationTicket("", "<ImageShift PositionX=\"Center\" PositionY=\"Center\" "
                               "ShiftFront=\"10 20\"/>")},
        {"clipped to the paper",
         preparationTicket("", "<KVX:Clipping KVX:ClipAreaSource=\"Paper\"/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written[2];
        // Form 0 lets put open and save the file by itself. Form 1 gives it a parsed document with
        // the same text and saves that afterwards. The two texts are compared once both are there.
        for (int form = 0; form < 2; ++form) {
            fptest::TempDir dir;
            const fs::path file = writeTicket(dir.path(), "job.jdf", c.ticket);
            // Parameters and result are made anew for each form because put may change them, for
            // example by moving page counters on. Sharing them would let the first write influence
            // the second.
            ImpoDataRec params = layoutParams();
            ImpoOutputRec result = oneSheetResult();
            ImpoSignatureRec& sig = result.PrintLayout.vSignatures[0];
            // Adds sheets 2 to 4, which are printed on both sides, behind a first sheet with a
            // front only. That makes seven surfaces for one ticket, 1 + 3 * 2.
            for (int k = 2; k <= 4; ++k) {
                // A copy, not a reference: the push_back below may move the vector's elements, and
                // the first sheet has to keep its empty back.
                ImpoSheetRec sheet = sig.vSheets[0];
                sheet.sheetNumber = k;
                sheet.Back = sheet.Front;
                sig.vSheets.push_back(sheet);
            }
            sig.numSheets = static_cast<int32_t>(sig.vSheets.size());
            RIRI::ImpoDataWriter w;
            if (form == 0) {
                JobDataRec job = jobData();
                ASSERT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                                RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                                (dir / "marks").wstring(),
                                RIRI::ImpoDataWriter::TicketReference::Closed, 0),
                          1);
            } else {
                JDF::JDFDoc doc = JDF::JDFParser().ParseString(c.ticket);
                JobDataRec job = jobData();
                // The document takes precedence over the path that is passed as well: the result
                // goes into doc, and the file is written by the explicit saveJTas below.
                job.reference = &doc;
                ASSERT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                                RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                                (dir / "marks").wstring(),
                                RIRI::ImpoDataWriter::TicketReference::Closed, 0),
                          1);
                // Saved as the file write saves it.
                ASSERT_EQ(w.writer().saveJTas(WString(file.wstring())), 1);
            }
            std::string text = fptest::readFile(file);
            // Each form has its own temporary folder, whose name gets into the ticket. It is
            // replaced by a fixed word before the comparison. The search starts from the beginning
            // each time and ends because "DIR" does not contain the path.
            for (std::size_t at; (at = text.find(dir.path().string())) != std::string::npos;)
                text.replace(at, dir.path().string().size(), "DIR");
            // The audit's time of the write.
            text = std::regex_replace(text, std::regex("TimeStamp=\"[^\"]*\""), "TimeStamp");
            EXPECT_EQ(xmllintProblems(file), "");
            written[form] = text;
        }
        // Without this check, two tickets that both lack the layout would count as equal.
        EXPECT_NE(written[0].find("ContentObject"), std::string::npos);
        EXPECT_EQ(written[0], written[1]);
    }
}

namespace {

// The sheets the engine calculates for five pages, 2-up one-sided on a 420 x 297 sheet; with
// corner marks, four cut-mark templates of mark document 0 (kinds 0 and 1 at the lower left of
// a 100 x 100 reference page, 2 and 3 at its upper right) are set round the cells.
std::vector<ImpoSignatureRec> engineSignatures(bool cornerMarks = false) {
    // Drives the calculation directly, without the step that would normally derive grid, cells and
    // counts from the parameters, so the numbers below have to agree with each other.
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    if (cornerMarks) {
        s.markOptions = 1;
        s.referenceRect[2] = s.referenceRect[3] = 100;
        params.PrintLayout.Marks.cutMarkOWL[0] = 3;
        ImpoSheetRec templates;
        for (int k = 0; k < 4; ++k) {
            PlacedObjectRec m;
            m.markFlag = 1;
            m.fileIndex = 0;
            m.Details.markKind = k;
            // Kinds 0 and 1 get 0 and kinds 2 and 3 get 100 for both coordinates, which are
            // opposite corners of the reference page. The rectangle is one unit wide round that
            // point: for kind 2 it runs from 99.5 to 100.5.
            const double at = k <= 1 ? 0 : 100;
            m.ctm[4] = m.ctm[5] = at;
            const double r[4] = {at - 0.5, at - 0.5, at + 0.5, at + 0.5};
            std::copy(r, r + 4, m.rect);
            templates.Front.vPlacedObjects.push_back(m);
        }
        // The templates are handed over as a sheet of the parameters' own signature. The engine
        // places copies of them on the calculated sheets, and those copies are what the marks test
        // reads.
        params.PrintLayout.Sig.vSheets = {templates};
    }
    s.impoMethod = 1;
    s.runPhase = 3;
    s.pageDistributionType = PageDistribution::kConsecutive;
    s.unpopulatedEmbeddedLayout = true;
    s.gridX = 2;
    s.gridY = 1;
    s.sides = 1;
    // Five pages at two to a sheet need three sheets. These offer six cells, so one cell stays
    // empty.
    s.pageCount = s.cellsToFill = 5;
    s.sheetCount = 3;
    // Two cells of 210 side by side give the 420 of the sheet box, and the cell height is the full
    // 297. The numbers must keep fitting if one of them is changed.
    s.cellWidth = 210;
    s.cellHeight = 297;
    const double box[4] = {0, 0, 420, 297};
    std::copy(box, box + 4, s.gridRect);
    std::copy(box, box + 4, params.PrintLayout.spreadBox);
    params.PrintLayout.vMasterPages = {ImpoMasterPage()};
    params.PrintLayout.vMasterPages[0].pagePositionMode = 3;
    PagesMetaDataRec pages;
    // Page numbers start at 1 although the loop starts at 0. The pages are 200 x 280, smaller than
    // the 210 x 297 cell, so placing them involves an offset and not just the cell's corner.
    for (int i = 0; i < 5; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 200, 280};
        std::copy(b, b + 4, p.mediaBox);
        std::copy(b, b + 4, p.cropBox);
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    JobDataRec job;
    std::vector<ImpoSignatureRec> list;
    int32_t sheetNumber = 1, subJobSheet = 1;
    // A failed calculation is recorded here but the list is still returned. The callers assert its
    // size before they take an element from it.
    if (!s.CalculateSignatures(params, job, pages, list, sheetNumber, subJobSheet))
        ADD_FAILURE() << "the engine calculated no signature";
    return list;
}

// Formats numbers exactly as the Python scripts print them, %g with single spaces between, so that
// expected and read text can be compared as strings. Like %g itself it keeps six significant
// digits, and smaller differences do not show.
std::string numbersText(const double* v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%g", i ? " " : "", v[i]);
        out += b;
    }
    return out;
}

} // namespace

// What the engine fills is what the writer reads: every placed page of the calculated sheets
// reaches the result ticket with its page, matrix and clip rectangle, sheet by sheet.
TEST(DataWriterResult, EngineSheetsReachTheTicketAsCalculated) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyTicket());
    ImpoOutputRec result;
    result.PrintLayout.layoutName = L"Job";
    result.PrintLayout.vSignatures = engineSignatures();
    // A fatal check, because the next line takes the first element and an empty list would make
    // that undefined behaviour.
    ASSERT_EQ(result.PrintLayout.vSignatures.size(), 1u);
    const ImpoSignatureRec& sig = result.PrintLayout.vSignatures[0];
    ASSERT_EQ(sig.vSheets.size(), 3u);
    EXPECT_EQ(sig.numSheets, 3);
    // The expected text is built before put is called, since a write may change the page numbers
    // in the result.
    std::string expected;
    int objects = 0;
    for (const ImpoSheetRec& sheet : sig.vSheets) {
        expected += "sheet\n";
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects) {
            // The ticket is expected to list each object counted here. A mark or an inactive cell
            // among them would make the expected text wrong, so the test stops at once.
            ASSERT_EQ(po.markFlag, 0);
            ASSERT_TRUE(po.active);
            ++objects;
            expected += std::to_string(po.Details.resolvedPage) + " | " + numbersText(po.ctm, 6) +
                        " | " + numbersText(po.clipRect, 4) + "\n";
        }
    }
    EXPECT_EQ(objects, 5);
    // These parameters describe a 4 x 2 layout while the sheets are 2-up. The ticket's sheets must
    // follow the result and not the parameters.
    ImpoDataRec params = layoutParams();
    JobDataRec job = jobData();
    RIRI::ImpoDataWriter w;
    EXPECT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                    RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                    (dir / "marks").wstring(), RIRI::ImpoDataWriter::TicketReference::Closed, 0),
              1);
    EXPECT_EQ(xmllintProblems(file), "");
    EXPECT_EQ(schemaProblems(file), "");
    // Prints the word "sheet" for each Layout element with a SheetName and then its content
    // objects in document order. A page on the wrong sheet or in the wrong order therefore fails
    // as much as a wrong number.
    const fptest::RunResult read = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom lxml import etree\n"
         "t = etree.parse(sys.argv[1])\n"
         "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
         "def nums(s): return ' '.join('%g' % float(v) for v in s.split())\n"
         "for sheet in t.xpath('//j:Layout[@SheetName]', namespaces=ns):\n"
         "    print('sheet')\n"
         "    for o in sheet.xpath('.//j:ContentObject', namespaces=ns):\n"
         "        print(o.get('Ord'), '|', nums(o.get('CTM')), '|', nums(o.get('ClipBox')))\n",
         file.string()});
    EXPECT_EQ(read.exitCode, 0) << read.out;
    EXPECT_EQ(read.out, expected);
}

// The marks layer draws the marks the engine set round the calculated cells: a page per sheet,
// each mark document's form placed by the mark's own matrix (pikepdf reads the placements).
TEST(DataWriterResult, EngineMarksReachTheMarksLayer) {
    costest::bindHost();
    fptest::TempDir dir;
    ImpoOutputRec result;
    result.sidesCode = 1;
    result.PrintLayout.vSignatures = engineSignatures(true);
    ASSERT_EQ(result.PrintLayout.vSignatures.size(), 1u);
    const ImpoSignatureRec& sig = result.PrintLayout.vSignatures[0];
    ASSERT_EQ(sig.vSheets.size(), 3u);
    // The marks layer gets its sheet count from this field as well as the signatures themselves,
    // so it is taken from the calculated signature.
    result.sheetCount = sig.numSheets;
    std::string expected;
    int marks = 0;
    // Each sheet adds a "page" line even if it has no mark, because the layer has one page for
    // each sheet. The marks follow in the order in which the engine stored them.
    for (const ImpoSheetRec& sheet : sig.vSheets) {
        expected += "page\n";
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects)
            if (po.markFlag != 0) {
                ++marks;
                expected += numbersText(po.ctm, 6) + "\n";
            }
    }
    EXPECT_GT(marks, 3 * 4); // corner marks on the outer edges of every sheet's cells
    ImpoFileRef cut;
    cut.localPath = OSPath((dir.path() / "cut.pdf").wstring());
    KvPDF_Writer w;
    // The mark document has to exist on disk before the layer is made from it. The reference is
    // passed by pointer, so it is copied into the result's lists only after this call.
    ASSERT_TRUE(w.CreateCutMark(&cut, 0.3, 24, "All"));
    // The marks name their document by its position in this list. The templates were given
    // fileIndex 0, so the cut mark must be the first entry.
    result.vFiles = {cut};
    result.numFiles = 1;
    result.vCreatedFiles = {cut};
    const fs::path layer = dir / "ImpoMarks.pdf";
    ASSERT_TRUE(w.createMarksPDF(result, WString(layer.wstring())));
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", layer.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // The script remembers the last matrix set by cm and prints it when a form is drawn with Do,
    // then forgets it. A form drawn without a matrix of its own makes the script fail, which the
    // exit code check reports.
    const fptest::RunResult read = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "for page in pdf.pages:\n"
         "    print('page')\n"
         "    m = None\n"
         "    for ops, op in pikepdf.parse_content_stream(page):\n"
         "        if str(op) == 'cm': m = [float(v) for v in ops]\n"
         "        elif str(op) == 'Do': print(' '.join('%g' % v for v in m)); m = None\n",
         layer.string()});
    EXPECT_EQ(read.exitCode, 0) << read.out;
    EXPECT_EQ(read.out, expected);
}

// Runs one mark file through putMarks per case, followed by a second, ordinary one. The second
// shows whether the work stops at a failure: it must not exist after an exception.
TEST(DataWriterMarks, EveryMarkFileUnderItsGuard) {
    costest::bindHost(); // mark files are drawn through the in-process host
    fptest::TempDir dir;
    fs::create_directory(dir / "marks");
    struct Case {
        const char* what;
        int markType, pdfIndex;
        std::string local; // relative to the mark folder; "" none
        bool folderExists;
        const char* error; // nullptr: no failure
        bool created;
        const char* named = nullptr; // the file the failure names; nullptr: the destination's
    };
    // A type of 12 and an empty path are passed over without a failure and without a file. For the
    // PDF mark, index 0 points into vPDFMarks while the message counts from 1. Its failure must
    // name missing.pdf, the source, and not pdfmark.pdf.
    const Case cases[] = {
        {"a cut mark", 0, -1, "cut.pdf", true, nullptr, true},
        {"a register mark in a folder that is not there", 4, -1, "reg.pdf", false,
         "Unable to create variable mark file at: ", false},
        {"no local path", 4, -1, "", true, nullptr, false},
        {"a type outside the table", 12, -1, "odd.pdf", true, nullptr, false},
        // Named by the mark and its own file: the destination is a working copy.
        {"a PDF mark whose source is missing", 0, 0, "pdfmark.pdf", true, "PDF mark 1: its file ",
         false, "missing.pdf"},
        {"a name climbing out of the folder", 7, -1, "../../fold.pdf", true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpoDataRec params = layoutParams();
        params.PrintLayout.Marks.cutMarkOWL[1] = 0.5;
        params.PrintLayout.Marks.cutMarkOWL[2] = 10;
        params.PrintLayout.Marks.foldMarkOWL[1] = 0.5;
        params.PrintLayout.Marks.foldMarkOWL[2] = 10;
        ImpoMarkRec pdf;
        pdf.file = (dir / "missing.pdf").wstring();
        params.PrintLayout.Marks.vPDFMarks = {pdf};
        // The folder "absent" is never created here, so the register mark has no place to be
        // written to.
        const fs::path folder = c.folderExists ? dir / "marks" : dir / "absent";
        ImpoFileRef f;
        f.markType = c.markType;
        f.pdfMarkIndex = c.pdfIndex;
        // Normalising would resolve the ".." parts, so the climbing case gets its path again below
        // as a plain joined string. That way the engine itself sees folder/../../fold.pdf and has
        // to deal with it.
        if (!c.local.empty())
            f.localPath = OSPath((folder / c.local).lexically_normal().wstring());
        if (c.local.rfind("..", 0) == 0)
            f.localPath = OSPath((folder.wstring() + L"/" + fs::path(c.local).wstring()));
        // An ordinary cut mark with a valid place in the existing folder, so nothing but a failure
        // before it can keep it from being made.
        ImpoFileRef later;
        later.markType = 0;
        later.pdfMarkIndex = -1;
        later.localPath = OSPath((dir / "marks" / "later.pdf").wstring());
        params.PrintLayout.vReferencedFiles = {f, later};
        params.PrintLayout.numReferencedFiles = 2;
        RIRI::ImpoDataWriter w;
        // The folder the mark files are confined to. It follows the case, so the missing folder is
        // missing for the writer too.
        w.marksFolder = OSPath(folder.wstring());
        ImpoOutputRec result;
        JobDataRec job = jobData();
        TraceCapture trace;
        // The temporary folder is shared by the cases, and a later.pdf from the case before would
        // look like one made now.
        fs::remove(dir / "marks" / "later.pdf");
        try {
            w.putMarks(OSPath(), params, job, result, RIRI::ImpoDataWriter::Ticket::SavedAndClosed);
            // Reached when putMarks has not thrown. For a case that expects an error this is the
            // line that fails.
            EXPECT_EQ(c.error, nullptr) << "no failure";
        } catch (const RIRI::UPException& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            // Compares the beginning of the message, because the rest holds a path in the
            // temporary folder that differs from run to run.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            // Takes the name given in the table, otherwise the last part of the destination. With
            // neither, the name is empty, and a search for an empty text always succeeds.
            const std::string named = c.named           ? c.named
                                      : c.local.empty() ? ""
                                                        : fs::path(c.local).filename().string();
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
            // Nothing is left under the name the failed document took.
            if (!c.local.empty())
                EXPECT_FALSE(fs::exists(folder / c.local)) << c.local;
            EXPECT_FALSE(fs::exists(dir / "marks" / "later.pdf")); // no later mark attempted
        }
        if (c.pdfIndex >= 0) {
            EXPECT_TRUE(trace.has(L"CreatePDFMarkFromFile failed to open: "));
        }
        const int made = static_cast<int>(result.vCreatedFiles.size());
        if (c.created) {
            ASSERT_GE(made, 1);
            // The two files are handled in order, so the first created one belongs to the case and
            // not to later.pdf.
            const std::wstring p = result.vCreatedFiles[0].localPath.getPath();
            // The path must begin with the mark folder. In the climbing case this shows that the
            // file was made inside it under a changed path, and the check below that nothing
            // called fold.pdf appeared above.
            EXPECT_EQ(p.rfind((dir / "marks").wstring(), 0), 0u) << fs::path(p).string();
            EXPECT_TRUE(fs::exists(fs::path(p)));
        }
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "fold.pdf"));
    }
}

TEST(DataWriterResult, DamagedTicketsAreNeitherWrittenNorChanged) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = dir / "damaged.jdf";
    // Neither ResourcePool nor JDF is closed, so the text is not well-formed XML and cannot be
    // parsed as a ticket.
    const std::string damaged = "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"><ResourcePool>";
    fptest::writeFile(file, damaged);
    ImpoDataRec params = layoutParams();
    JobDataRec job = jobData();
    RIRI::ImpoDataWriter w;
    // The parameter write-out opens nothing and writes nothing.
    EXPECT_EQ(
        w.put(OSPath(file.wstring()), params, job, RIRI::ImpoDataWriter::WrittenParameters::All),
        0);
    // A return of 0 alone would not show that the file was left alone, so its bytes are compared
    // too.
    EXPECT_EQ(fptest::readFile(file), damaged);
    // The result write-out reports the ticket it cannot open.
    ImpoOutputRec result = oneSheetResult();
    try {
        w.put(OSPath(file.wstring()), result, params, job,
              RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0, L"",
              RIRI::ImpoDataWriter::TicketReference::Closed, 0);
        ADD_FAILURE() << "a damaged ticket was opened";
    } catch (const RIRI::UPException& e) {
        // The same text as for an empty path: a ticket that does not open is reported as having no
        // place to write to.
        EXPECT_STREQ(e.what(), "Missing Path to JTF for write access");
    }
    EXPECT_EQ(fptest::readFile(file), damaged);
}

// The page a content object names moves on by its page step with every write of the same
// result (a record page going through its document); a fixed page is written as it is.
TEST(DataWriterResult, PageCountersStepWithEveryWrite) {
    costest::bindHost();
    fptest::TempDir dir;
    ImpoDataRec params = layoutParams();
    JobDataRec job = jobData();
    // Made once, outside the loop, because the counters live in its placed objects. Each round has
    // a new writer and a new ticket, so what carries over from round to round is this result
    // alone.
    ImpoOutputRec result = oneSheetResult();
    std::vector<PlacedObjectRec>& objects =
        result.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects;
    // The step is added before the page is written: from 0 the first object goes to 2 in the first
    // round and to 4 in the second.
    objects[0].Details.pageStep = 2;
    objects[1].Details.pageStep = 1;
    // The fixed page decides what is written, 7 in both rounds, but does not stop the counter
    // beneath it.
    objects[1].Details.fixedPage = 7;
    std::string ords;
    for (int round = 0; round < 2; ++round) {
        const fs::path file =
            writeTicket(dir.path(), "job" + std::to_string(round) + ".jdf", emptyTicket());
        RIRI::ImpoDataWriter w;
        EXPECT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                        RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                        (dir / "marks").wstring(), RIRI::ImpoDataWriter::TicketReference::Closed,
                        0),
                  1);
        EXPECT_EQ(xmllintProblems(file), "");
        const fptest::RunResult r =
            fptest::runProgram({fptest::python3(), "-c",
                                "import sys\nfrom lxml import etree\n"
                                "t = etree.parse(sys.argv[1])\n"
                                "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
                                "print(' '.join(o.get('Ord') for o in "
                                "t.xpath('//j:Layout//j:ContentObject', namespaces=ns)))\n",
                                file.string()});
        ords += r.out;
    }
    // One line per round: first 0 + 2 = 2 beside the fixed 7, then 2 + 2 = 4 beside the same 7.
    EXPECT_EQ(ords, "2 7\n4 7\n");
    EXPECT_EQ(objects[0].Details.resolvedPage, 4);
    // This object started at 1 and moved on by 1 in each of the two rounds, although its ticket
    // entries showed the fixed page.
    EXPECT_EQ(objects[1].Details.resolvedPage, 3);
}
