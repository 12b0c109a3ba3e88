// A real job with printer's marks from the parameter folder through the three roads: the
// mark documents classified with their destinations and marks sheet, the calculation, and
// the writer's entry, which makes the variable documents and the marks layer and writes the
// layout. The ticket passes xmllint, the layer qpdf --check; each surface with marks is one
// MarkObject with the identity matrix, and pdftotext finds the job's name on the layer's
// pages.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

fptest::RunResult markJobScript(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/imposition/support/imposed_job.py").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return fptest::runProgram(cmd);
}

PagesMetaDataRec markJobPages(const fs::path& pdf) {
    const fptest::RunResult r = markJobScript({"boxes", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    PagesMetaDataRec pages;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream v(line);
        PageMetaData p;
        p.pageNumber = ++n;
        p.documentNumber = 1;
        for (double* box : {p.mediaBox, p.trimBox, p.bleedBox})
            for (int i = 0; i < 4; ++i)
                v >> box[i];
        std::copy(p.mediaBox, p.mediaBox + 4, p.cropBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

} // namespace

namespace {

// The job of eight numbered pages 2 x 2 with cut marks and the info line; the marks layer's
// text and page count. keepInMemory: the mark documents stay host documents.
std::string markJob(bool keepInMemory, int& layerPages) {
    fptest::TempDir dir;
    const fs::path pdf = dir / "job.pdf";
    EXPECT_EQ(markJobScript({"make", pdf.string(), "8"}).exitCode, 0);
    PagesMetaDataRec pages = markJobPages(pdf);
    EXPECT_EQ(pages.vPages.size(), 8u);

    RIRI::ImpoDataIn in;
    ImpoDataRec& params = in.params();
    ImpoLayoutParams& L = params.PrintLayout;
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.dimension[0] = 1300;
        m.dimension[1] = 1800;
        const double a[4] = {0, 0, 1300, 1800};
        std::copy(a, a + 4, m.printableArea);
    }
    L.Media.Body.dimension[0] = 1300;
    L.Media.Body.dimension[1] = 1800;
    const double spread[4] = {0, 0, 1300, 1800};
    std::copy(spread, spread + 4, L.spreadBox);
    L.vMasterPages[0].pagePositionMode = 3;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = L.stepDocsY = 2;
    L.sequentialStepRepeat = 0;
    L.Marks.markMode = 0x1;
    L.Marks.InfoText.infoTextMethod = L"InfoLine";
    L.Marks.InfoText.position[0] = 40;
    L.Marks.InfoText.position[1] = 20;
    L.Marks.InfoText.rotation = 0;
    // A colour control strip above the grid; the sheet is laid out in the exposing window,
    // which the press's imaging area spans.
    L.Marks.ColorBar.name = L"dstrip";
    L.Marks.ColorBar.position[1] = 21;
    const double imaging[4] = {0, 0, L.ExposingWindow.width, L.ExposingWindow.height};
    std::copy(imaging, imaging + 4, L.Media.ImagingArea.rect);

    JobDataRec& job = in.jobData();
    ImpoDocumentRec doc;
    doc.url = L"file://" + pdf.wstring();
    doc.localPath = OSPath(pdf.wstring());
    job.vDocuments = {doc};
    job.jobName = L"Numbers";
    const fs::path ticket = jttest::writeTicket(
        dir.path(), "job.jdf",
        jttest::ticket(
            "", "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\""));
    job.jobTicketPath = OSPath(ticket.wstring());

    // Reading: the parameter folder (none given: the run's own) supplies the mark documents.
    EXPECT_EQ(in.parser().getImpoTemplateData(params, job, std::wstring()), 0);
    EXPECT_EQ(L.numReferencedFiles, 3);
    if (L.vReferencedFiles.size() == 3) {
        EXPECT_EQ(L.vReferencedFiles[0].markType, 0);
        EXPECT_EQ(L.vReferencedFiles[1].markType, 1);
        EXPECT_EQ(L.vReferencedFiles[2].markType, 2);
    }
    EXPECT_EQ(L.Sig.vSheets.size(), 1u);

    // Calculating.
    RIRI::ImpoDataOut out;
    EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 0);
    ImpoOutputRec& result = out.result();
    result.keepMarksInMemory = keepInMemory;
    EXPECT_FALSE(result.PrintLayout.vSignatures.empty());
    int surfacesWithMarks = 0;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            for (const ImpoSurfaceRec* side : {&sheet.Front, &sheet.Back})
                for (const PlacedObjectRec& o : side->vPlacedObjects)
                    if (o.markFlag == 1) {
                        ++surfacesWithMarks;
                        break;
                    }
    EXPECT_GT(surfacesWithMarks, 0);

    // Writing: the variable documents, the marks layer and the layout.
    RIRI::ImpoDataWriter writer;
    writer.infoTextTime = 1930554465; // the two runs show one date and time
    writer.put(OSPath(ticket.wstring()), &params, &job, &result,
               {.useJDFWriter = true,
                .writeResult = true,
                .createMarks = true,
                .writeLayout = true,
                .marksLayer = 1,
                .appe = 1});
    EXPECT_EQ(jttest::xmllintProblems(ticket), "");
    const fs::path layer = dir / "job_Marks.pdf";
    EXPECT_TRUE(fs::exists(layer));
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", layer.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const fptest::RunResult objects =
        fptest::runProgram({fptest::python3(), "-c",
                            "import sys\nfrom lxml import etree\n"
                            "t = etree.parse(sys.argv[1])\n"
                            "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
                            "for s in t.xpath('//j:Layout[@Side]', namespaces=ns):\n"
                            "    ms = s.xpath('j:MarkObject', namespaces=ns)\n"
                            "    if ms: print(len(ms), ms[0].get('CTM'))\n",
                            ticket.string()});
    EXPECT_EQ(objects.exitCode, 0) << objects.out;
    std::string want;
    for (int i = 0; i < surfacesWithMarks; ++i)
        want += "1 1 0 0 1 0 0\n";
    EXPECT_EQ(objects.out, want);
    const fptest::RunResult count = fptest::runProgram({"qpdf", "--show-npages", layer.string()});
    layerPages = std::atoi(count.out.c_str());
    EXPECT_EQ(layerPages, surfacesWithMarks);
    // The cut marks that each folding sheet brought onto the press sheet: hairlines of 0.3 on
    // every trim line of the grid (trim boxes 595 x 842 from 55, 58 to 1245, 1742), beside
    // it on all four sides, 8 points off the trim and 24 long, on every page of the layer
    // (mutool trace).
    const fptest::RunResult strokes = markJobScript({"strokes", layer.string()});
    EXPECT_EQ(strokes.exitCode, 0) << strokes.out;
    std::string cutMarks;
    for (int i = 0; i < layerPages; ++i)
        cutMarks += "1244.85,1750.00,1245.15,1774.00 1244.85,26.00,1245.15,50.00 "
                    "1253.00,1741.85,1277.00,1742.15 1253.00,57.85,1277.00,58.15 "
                    "1253.00,899.85,1277.00,900.15 23.00,1741.85,47.00,1742.15 "
                    "23.00,57.85,47.00,58.15 23.00,899.85,47.00,900.15 "
                    "54.85,1750.00,55.15,1774.00 54.85,26.00,55.15,50.00 "
                    "649.85,1750.00,650.15,1774.00 649.85,26.00,650.15,50.00\n";
    EXPECT_EQ(strokes.out, cutMarks);
    // The strip's patches, on every ink of the surface (tiffsep): solid and 80 % fields of
    // cyan, magenta, yellow and black side by side, no two inks in one field.
    const fptest::RunResult inks =
        markJobScript({"patches", layer.string(), "42.5", "1763", "1253.4", "1785.6"});
    EXPECT_EQ(inks.exitCode, 0) << inks.out;
    std::string patches;
    for (int i = 0; i < layerPages; ++i)
        patches += "Black 0 51 Cyan 0 51 Magenta 0 51 Yellow 0 51 apart\n";
    EXPECT_EQ(inks.out, patches);
    const fptest::RunResult text = fptest::runProgram({"pdftotext", layer.string(), "-"});
    EXPECT_EQ(text.exitCode, 0) << text.out;
    EXPECT_NE(text.out.find("Numbers"), std::string::npos) << text.out;
    return text.out;
}

} // namespace

TEST(MarksJob, CutMarksAndTheInfoLineReachTheMarksLayer) {
    costest::bindHost();
    int filePages = 0, memoryPages = 0;
    const std::string fromFiles = markJob(false, filePages);
    // Mark documents kept in memory give the same layer.
    const std::string fromMemory = markJob(true, memoryPages);
    EXPECT_EQ(memoryPages, filePages);
    EXPECT_EQ(fromMemory, fromFiles);
}
