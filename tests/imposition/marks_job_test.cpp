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
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "jobticket/kv_pdf_tool.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/up_exception.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/pd_open.h"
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

// A job of numbered pages (job.pdf and a new ticket job.jdf in dir) with cut marks and the info
// line from the run's own parameter folder, read as the writer's entry reads it; the caller sets
// the scheme.
struct MarkJobInput {
    RIRI::ImpoDataIn in;
    PagesMetaDataRec pages;
    fs::path ticket;
};

void setUpMarkJob(const fs::path& dir, int pageCount, double width, double height,
                  MarkJobInput& made) {
    const fs::path pdf = dir / "job.pdf";
    EXPECT_EQ(markJobScript({"make", pdf.string(), std::to_string(pageCount)}).exitCode, 0);
    made.pages = markJobPages(pdf);
    EXPECT_EQ(made.pages.vPages.size(), static_cast<std::size_t>(pageCount));
    ImpoLayoutParams& L = made.in.params().PrintLayout;
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.dimension[0] = width;
        m.dimension[1] = height;
        const double a[4] = {0, 0, width, height};
        std::copy(a, a + 4, m.printableArea);
    }
    L.Media.Body.dimension[0] = width;
    L.Media.Body.dimension[1] = height;
    L.vMasterPages[0].pagePositionMode = 3;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.Marks.markMode = 0x1;
    L.Marks.InfoText.infoTextMethod = L"InfoLine";
    L.Marks.InfoText.position[0] = 40;
    L.Marks.InfoText.position[1] = 20;
    L.Marks.InfoText.rotation = 0;

    JobDataRec& job = made.in.jobData();
    ImpoDocumentRec doc;
    doc.url = L"file://" + pdf.wstring();
    doc.localPath = OSPath(pdf.wstring());
    job.vDocuments = {doc};
    job.jobName = L"Numbers";
    made.ticket = jttest::writeTicket(
        dir, "job.jdf",
        jttest::ticket(
            "", "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\""));
    job.jobTicketPath = OSPath(made.ticket.wstring());
}

// How the writer's entry is asked to write: through the ticket writer, its mark documents made
// first, or as the editor saves into the ticket file, the parameters with the result, from the
// mark documents an earlier marks step made.
enum class WriteRoute { Ticket, File };

// The writer's entry as a whole job calls it: the variable documents, the marks layer and the
// layout, one date and time on the info line.
void writeMarkJob(MarkJobInput& made, ImpoOutputRec& result, bool releaseWrittenSheets,
                  WriteRoute route = WriteRoute::Ticket) {
    RIRI::ImpoDataWriter writer;
    writer.infoTextTime = 1930554465;
    writer.releaseWrittenSheets = releaseWrittenSheets;
    writer.put(OSPath(made.ticket.wstring()), &made.in.params(), &made.in.jobData(), &result,
               {.useJDFWriter = route == WriteRoute::Ticket,
                .writeParameters = route == WriteRoute::File,
                .writeResult = true,
                .createMarks = true,
                .writeLayout = true,
                .marksLayer = 1,
                .appe = 1});
    EXPECT_EQ(jttest::xmllintProblems(made.ticket), "");
}

// What lxml finds in a written ticket (tests/jobticket/support/written_tickets.py): "xpath" gives
// the string value of each result, one a line, "count" their number.
std::string ticketQuery(const char* what, const fs::path& ticket, const std::string& expr) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(), what,
         ticket.string(), expr});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// The job of eight numbered pages 2 x 2 with cut marks, the info line and a colour control
// strip above the grid, its parameters read in the run's own parameter folder.
void setUpTwoUpJob(const fs::path& dir, MarkJobInput& made) {
    setUpMarkJob(dir, 8, 1300, 1800, made);
    ImpoLayoutParams& L = made.in.params().PrintLayout;
    const double spread[4] = {0, 0, 1300, 1800};
    std::copy(spread, spread + 4, L.spreadBox);
    L.stepDocsX = L.stepDocsY = 2;
    L.sequentialStepRepeat = 0;
    // The sheet is laid out in the exposing window, which the press's imaging area spans.
    L.Marks.ColorBar.name = L"dstrip";
    L.Marks.ColorBar.position[1] = 21;
    const double imaging[4] = {0, 0, L.ExposingWindow.width, L.ExposingWindow.height};
    std::copy(imaging, imaging + 4, L.Media.ImagingArea.rect);
}

// The job of eight numbered pages 2 x 2 with cut marks and the info line; the marks layer's
// text and page count. keepInMemory: the mark documents stay host documents.
std::string markJob(bool keepInMemory, int& layerPages) {
    fptest::TempDir dir;
    MarkJobInput made;
    setUpTwoUpJob(dir.path(), made);
    ImpoDataRec& params = made.in.params();
    ImpoLayoutParams& L = params.PrintLayout;
    JobDataRec& job = made.in.jobData();
    PagesMetaDataRec& pages = made.pages;
    const fs::path& ticket = made.ticket;

    // Reading: the parameter folder (none given: the run's own) supplies the mark documents.
    EXPECT_EQ(made.in.parser().getImpoTemplateData(params, job, std::wstring()), 0);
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
    writeMarkJob(made, result, false);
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

namespace {

// The mark documents the caller's records name after a write: the parameters' mark records and
// the result's file lists, each document once.
std::set<_t_PDDoc*> namedMarkDocuments(ImpoDataRec& params, const ImpoOutputRec& result) {
    std::set<_t_PDDoc*> named;
    auto add = [&named](const std::vector<ImpoFileRef>& list) {
        for (const ImpoFileRef& e : list)
            if (e.documentHandle)
                named.insert(e.documentHandle);
    };
    add(params.Template.Data.vFiles);
    add(params.PrintLayout.vReferencedFiles);
    for (const ImpoLayoutParams& alternative : params.vAlternativeLayouts)
        add(alternative.vReferencedFiles);
    add(result.vFiles);
    add(result.vCreatedFiles);
    return named;
}

} // namespace

// A whole job that lets its result go once written (step and repeat 3 x 2 of twelve pages with
// cut marks and the info line, the bench's job) writes the ticket and the marks layer the
// editor's write gives, whose result still holds every object after the write for the editor
// to show and write again; the job's own result holds none. With the mark documents in files
// and in memory; after either write every document the caller's records name is open and
// every document the job left open is named (the host's open documents beside the records
// walked). The write that lets its sheets go once closed the mark documents held in memory
// with the layer and left the parameters' records naming them.
TEST(MarksJob, AWriteThatLetsItsSheetsGoWritesWhatTheEditorsWriteDoes) {
    costest::bindHost();
    struct Written {
        std::string objects;
        std::string layer;
        // The content objects the ticket places; the result's records before and after the
        // write.
        std::size_t contentObjects = 0;
        std::size_t contentRecords = 0, marksBefore = 0, markRecords = 0, heldAfter = 0;
        // The documents the records name after the write, and those the job left open.
        std::size_t named = 0, leftOpen = 0;
    };
    auto run = [](bool release, bool keepInMemory) {
        fptest::TempDir dir;
        MarkJobInput made;
        const std::size_t openBefore = fphost::openDocumentCount();
        setUpMarkJob(dir.path(), 12, 1900, 1800, made);
        ImpoDataRec& params = made.in.params();
        ImpoLayoutParams& L = params.PrintLayout;
        L.stepDocsX = 3;
        L.stepDocsY = 2;
        L.stepRepeatX = L.stepRepeatY = 1;
        EXPECT_EQ(made.in.parser().getImpoTemplateData(params, made.in.jobData(), std::wstring()),
                  0);
        RIRI::ImpoDataOut out;
        EXPECT_EQ(RIRI::calculateImposition(params, made.in.jobData(), made.pages, out), 0);
        ImpoOutputRec& result = out.result();
        result.keepMarksInMemory = keepInMemory;
        Written w;
        auto held = [&result](int markFlag) {
            std::size_t n = 0;
            for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
                for (const ImpoSheetRec& sheet : sig.vSheets)
                    for (const ImpoSurfaceRec* side : {&sheet.Front, &sheet.Back})
                        for (const PlacedObjectRec& o : side->vPlacedObjects)
                            n += markFlag < 0 || o.markFlag == markFlag;
            return n;
        };
        w.contentRecords = held(0);
        w.marksBefore = held(1);
        writeMarkJob(made, result, release);
        w.markRecords = held(1);
        w.heldAfter = held(-1);
        const std::set<_t_PDDoc*> named = namedMarkDocuments(params, result);
        w.named = named.size();
        w.leftOpen = fphost::openDocumentCount() - openBefore;
        // Every attribute of every placed object of the ticket, in the ticket's order.
        w.objects = ticketQuery("xpath", made.ticket,
                                "//jdf:ContentObject/@* | //jdf:MarkObject/@*");
        w.contentObjects = std::stoul(ticketQuery("count", made.ticket, "//jdf:ContentObject"));
        w.layer = fptest::readFile(dir / "job_Marks.pdf");
        return w;
    };
    for (const bool keepInMemory : {false, true}) {
        SCOPED_TRACE(keepInMemory ? "mark documents in memory" : "mark documents in files");
        const Written editor = run(false, keepInMemory);
        const Written job = run(true, keepInMemory);
        // Twelve pages, each on a sheet of its own six times over.
        for (const Written* w : {&editor, &job}) {
            EXPECT_EQ(w->contentRecords, 72u);
            EXPECT_EQ(w->contentObjects, 72u);
            EXPECT_EQ(w->named, w->leftOpen);
        }
        // The editor's result holds its marks as before: the layer was made from a copy of it.
        EXPECT_GT(editor.marksBefore, 12u);
        EXPECT_EQ(editor.markRecords, editor.marksBefore);
        EXPECT_EQ(editor.heldAfter, 72u + editor.marksBefore);
        EXPECT_EQ(job.heldAfter, 0u);
        EXPECT_EQ(job.objects, editor.objects);
        EXPECT_NE(editor.objects.find("1 0 0 1 47.5 48\n47.5 48 662.5 910\n"), std::string::npos)
            << editor.objects;
        EXPECT_FALSE(job.layer.empty());
        EXPECT_TRUE(job.layer == editor.layer) << "the marks layers differ";
    }
}

namespace {

// What one save left in its folder: the ticket and the marks layer with their times masked, the
// layer's boxes as pdfinfo reads them.
struct SavedJob {
    std::string error;
    std::string ticket, layer, boxes;
};

std::string masked(std::string text, const char* pattern, const char* by) {
    return std::regex_replace(text, std::regex(pattern), by);
}

// The job's result saved as the job ticket job.jdf of folder (a copy of the job's own ticket
// where there is none), with its marks layer beside it; what the save left there, or its error.
SavedJob saveJobInto(MarkJobInput& made, ImpoOutputRec& result, const fs::path& folder,
                     WriteRoute route = WriteRoute::Ticket) {
    fs::create_directories(folder);
    const fs::path ticket = folder / "job.jdf";
    if (!fs::exists(ticket))
        fs::copy_file(folder.parent_path() / "job.jdf", ticket);
    made.ticket = ticket;
    made.in.jobData().jobTicketPath = OSPath(ticket.wstring());
    SavedJob saved;
    try {
        writeMarkJob(made, result, false, route);
    } catch (const RIRI::UPException& e) {
        saved.error = e.what();
        return saved;
    }
    const fs::path layer = folder / "job_Marks.pdf";
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", layer.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const fptest::RunResult boxes =
        fptest::runProgram({"pdfinfo", "-box", "-f", "1", "-l", "99", layer.string()});
    EXPECT_EQ(boxes.exitCode, 0) << boxes.out;
    saved.boxes = masked(boxes.out, "(CreationDate|ModDate|File size):[^\n]*", "$1");
    // The ticket as lxml writes it in canonical form without its audits, its times masked.
    const fs::path canonical = folder / "canonical.xml";
    const fptest::RunResult c14n = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom lxml import etree\n"
         "t = etree.parse(sys.argv[1])\n"
         "for a in t.xpath('//*[local-name()=\"AuditPool\"]/*'):\n"
         "    a.getparent().remove(a)\n"
         "open(sys.argv[2], 'wb').write(etree.tostring(t, method='c14n'))\n",
         ticket.string(), canonical.string()});
    EXPECT_EQ(c14n.exitCode, 0) << c14n.out;
    saved.ticket = masked(fptest::readFile(canonical),
                          "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[-+:.0-9Z]*",
                          "TIME");
    fs::remove(canonical);
    saved.layer = masked(fptest::readFile(layer), "\\(D:[0-9Z+\\-']*\\)", "(D:)");
    return saved;
}

void expectSameSave(const SavedJob& got, const SavedJob& want) {
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.boxes, want.boxes);
    EXPECT_FALSE(want.layer.empty());
    EXPECT_TRUE(got.layer == want.layer) << "the marks layers differ";
    EXPECT_TRUE(got.ticket == want.ticket) << got.ticket << "\n---\n" << want.ticket;
}

// The documents open in the host, and the files of this process open on PDF files (the mark
// documents and layers a save reads and writes).
struct OpenNow {
    std::size_t documents = 0;
    std::size_t pdfFiles = 0;
    bool operator==(const OpenNow&) const = default;
};

OpenNow openNow() {
    OpenNow n;
    n.documents = fphost::openDocumentCount();
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(fd.path(), unreadable);
        n.pdfFiles += !unreadable && target.extension() == ".pdf";
    }
    return n;
}

// The editor's marks step after its calculation: the mark documents of the job made and kept in
// its records for its view and its submission, and the result's file list rebuilt from them.
void runMarksStep(MarkJobInput& made, ImpoOutputRec& result) {
    RIRI::ImpoDataWriter writer;
    writer.infoTextTime = 1930554465;
    writer.put(OSPath(), &made.in.params(), &made.in.jobData(), &result,
               {.useJDFWriter = true,
                .writeResult = true,
                .createMarks = true,
                .marksLayer = 1,
                .appe = 1});
}

// The mark documents the job's records hold in memory.
std::vector<_t_PDDoc*> heldMarkDocuments(ImpoDataRec& params) {
    std::vector<_t_PDDoc*> held;
    for (const ImpoFileRef& e : params.PrintLayout.vReferencedFiles)
        if (e.documentHandle)
            held.push_back(e.documentHandle);
    return held;
}

} // namespace

// A result saved more than once (into its ticket again, five times, into another folder, after
// a save that failed) is saved each time as a fresh result of the job is saved there once: the
// same marks layer (cmp, its dates masked; qpdf --check, pdfinfo -box) and the same ticket
// (canonical lxml without audits, its times masked; xmllint), with the mark documents in files
// or held in memory, on a press sheet and on a page proof (whose layout the marks step moves for
// its info line and strip), with a PDF mark of its own file, through the ticket writer and into
// the ticket file after the editor's marks step. Every save closes what it opened: the host's
// open documents and the process's open PDF files are after it what they were before, and the
// mark documents the editor's marks step keeps in the job's records are still there, open. The
// first save once let each surface hold a reference to its page of the first layer, which the
// second looked for in the job's mark documents: "createMarksPDF() failed"; the mark documents a
// save made in memory stayed open after it, in place of the editor's, which it closed.
TEST(MarksJob, AResultSavedAgainSavesWhatItsFirstSaveDid) {
    costest::bindHost();
    enum class Order { Twice, FiveTimes, TwoFolders, AfterAFailure };
    struct Case {
        const char* name;
        Order order;
        bool keepInMemory;
        bool pageProof = false;
        bool pdfMark = false;
        // The editor's marks step runs first; the save goes into the ticket file from its
        // documents (File) or makes its own (Ticket).
        bool marksStepFirst = false;
        WriteRoute route = WriteRoute::Ticket;
    };
    const Case cases[] = {
        {"saved twice", Order::Twice, false},
        {"saved twice, marks in memory", Order::Twice, true},
        {"saved five times, marks in memory", Order::FiveTimes, true},
        {"saved into two folders", Order::TwoFolders, false},
        {"saved into two folders, marks in memory", Order::TwoFolders, true},
        {"saved after a failed save", Order::AfterAFailure, false},
        {"saved after a failed save, marks in memory", Order::AfterAFailure, true},
        {"a page proof saved twice", Order::Twice, false, true},
        {"a page proof saved five times, marks in memory", Order::FiveTimes, true, true},
        {"a page proof saved into two folders", Order::TwoFolders, false, true},
        {"a page proof saved into two folders, marks in memory", Order::TwoFolders, true, true},
        {"a page proof saved after a failed save", Order::AfterAFailure, false, true},
        {"a page proof saved after a failed save, marks in memory", Order::AfterAFailure, true,
         true},
        {"with a PDF mark, saved twice", Order::Twice, false, false, true},
        {"with a PDF mark, saved twice, marks in memory", Order::Twice, true, false, true},
        {"with a PDF mark, saved into two folders", Order::TwoFolders, false, false, true},
        {"a page proof with a PDF mark saved after a failed save, marks in memory",
         Order::AfterAFailure, true, true, true},
        {"after the marks step, saved five times, marks in memory", Order::FiveTimes, true, false,
         false, true},
        {"after the marks step, saved into two folders, marks in memory", Order::TwoFolders, true,
         false, false, true},
        {"after the marks step, a page proof saved after a failed save, marks in memory",
         Order::AfterAFailure, true, true, false, true},
        {"into the ticket file after the marks step, saved five times", Order::FiveTimes, false,
         false, false, true, WriteRoute::File},
        {"into the ticket file after the marks step, saved five times, marks in memory",
         Order::FiveTimes, true, false, false, true, WriteRoute::File},
        {"into the ticket file after the marks step, a page proof saved into two folders, marks "
         "in memory",
         Order::TwoFolders, true, true, false, true, WriteRoute::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        const fs::path first = dir.path() / "first", second = dir.path() / "second";
        // A fresh result saved once into each folder: what every later save there gives.
        auto fresh = [&](MarkJobInput& made, RIRI::ImpoDataOut& out) {
            setUpTwoUpJob(dir.path(), made);
            ImpoDataRec& params = made.in.params();
            // A PDF mark from a file of its own, small on both sides.
            if (c.pdfMark) {
                const fs::path file = dir.path() / "mark.pdf";
                if (!fs::exists(file))
                    EXPECT_EQ(markJobScript({"make", file.string(), "1"}).exitCode, 0);
                ImpoMarkRec mark;
                mark.file = file.wstring();
                mark.positionFront[0] = mark.positionBack[0] = 300;
                mark.positionFront[1] = mark.positionBack[1] = 10;
                mark.scale = 0.1;
                params.PrintLayout.Marks.vPDFMarks = {mark};
            }
            EXPECT_EQ(made.in.parser().getImpoTemplateData(params, made.in.jobData(),
                                                           std::wstring()),
                      0);
            // A page proof: the job's pages one by one, each sheet its page with the marks
            // beside it.
            if (c.pageProof) {
                ImpoLayoutParams& L = params.PrintLayout;
                L.pageProofer = 1;
                L.stepDocsX = L.stepDocsY = 1;
            }
            EXPECT_EQ(RIRI::calculateImposition(params, made.in.jobData(), made.pages, out), 0);
            out.result().keepMarksInMemory = c.keepInMemory;
            if (c.marksStepFirst)
                runMarksStep(made, out.result());
        };
        SavedJob want[2];
        for (int i = 0; i < 2; ++i) {
            MarkJobInput made;
            RIRI::ImpoDataOut out;
            fresh(made, out);
            const fs::path folder = i == 0 ? first : second;
            want[i] = saveJobInto(made, out.result(), folder, c.route);
            ASSERT_EQ(want[i].error, "");
            fs::remove_all(folder);
            for (_t_PDDoc* doc : heldMarkDocuments(made.in.params()))
                KvPDFTool::closeHostDocument(doc);
        }
        MarkJobInput made;
        RIRI::ImpoDataOut out;
        fresh(made, out);
        ImpoOutputRec& result = out.result();
        const std::vector<_t_PDDoc*> held = heldMarkDocuments(made.in.params());
        EXPECT_EQ(held.empty(), !(c.marksStepFirst && c.keepInMemory));
        const OpenNow before = openNow();
        // One save, with what it left open.
        auto save = [&](const fs::path& folder) {
            SavedJob saved = saveJobInto(made, result, folder, c.route);
            const OpenNow after = openNow();
            EXPECT_EQ(after.documents, before.documents) << "documents left open by a save";
            EXPECT_EQ(after.pdfFiles, before.pdfFiles) << "PDF files left open by a save";
            // The marks step's documents are the job's still, and open.
            EXPECT_EQ(heldMarkDocuments(made.in.params()), held);
            for (_t_PDDoc* doc : held) {
                int pages = -1;
                try {
                    pages = PDDocGetNumPages(doc);
                } catch (...) {
                }
                EXPECT_GT(pages, 0) << "a mark document of the job was closed";
            }
            return saved;
        };
        switch (c.order) {
        case Order::Twice:
        case Order::FiveTimes: {
            for (int i = 0; i < (c.order == Order::Twice ? 2 : 5); ++i) {
                SCOPED_TRACE("save " + std::to_string(i + 1));
                expectSameSave(save(first), want[0]);
            }
            break;
        }
        case Order::TwoFolders: {
            expectSameSave(save(first), want[0]);
            expectSameSave(save(second), want[1]);
            // The first folder keeps its layer.
            EXPECT_TRUE(fs::is_regular_file(first / "job_Marks.pdf"));
            break;
        }
        case Order::AfterAFailure: {
            // A folder in the layer's place: the layer cannot be saved.
            fs::create_directories(first / "job_Marks.pdf");
            fs::copy_file(dir.path() / "job.jdf", first / "job.jdf");
            const std::string before = fptest::readFile(first / "job.jdf");
            const SavedJob failed = save(first);
            EXPECT_EQ(failed.error.rfind("createMarksPDF() failed for ", 0), 0u) << failed.error;
            EXPECT_TRUE(fptest::readFile(first / "job.jdf") == before) << "the ticket changed";
            fs::remove(first / "job_Marks.pdf");
            expectSameSave(save(first), want[0]);
            break;
        }
        }
        for (_t_PDDoc* doc : held)
            KvPDFTool::closeHostDocument(doc);
    }
}
