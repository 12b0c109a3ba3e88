// Mark documents of tickets written by lxml (the marks replacer's ticket writer) over mark
// PDFs with dynamic texts: the marks replacer fills them into "<ticket>_Marks.pdf", ".1",
// ".2" of the run's private folder, never beside the ticket (qpdf --check, pdftotext); the
// ticket on disk and the open ticket keep their URLs, the "_XMR" copy passes xmllint and names
// the new files (lxml); the records' pages, indexes, sides and separations, the built-in list,
// and the failures of the replacer's inputs.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "colormatch/cmm_page.h"
#include "jobticket/renderer_params_rec.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// One leaf of the marks run list: its partition key and attributes, and its file (empty: the
// mark PDF of the test).
struct Leaf {
    // Becomes the leaf's Run attribute, the first key of the marks run list's partition. The tests
    // use a different value for each leaf of a ticket.
    std::string run;
    std::string attributes; // JSON members, each with a leading comma
    std::string url;
};

// SetUp() makes the PDFs and the dynamic marks file, job() writes and opens a ticket over them,
// and the tests then ask the reader for its mark documents. Reader settings such as
// runMarksReplacer are public members that a test sets before that call.
class ReaderMarkDocuments : public testing::Test {
protected:
    // Runs before each test; if an ASSERT fails here, gtest skips the test body. The private
    // folder is not part of the test's temporary folder, so it has to be cleared as the last step,
    // or marks files of an earlier test would shift the names expected in this one.
    void SetUp() override {
        costest::bindHost();
        registerColorMatchEngine();
        const fptest::RunResult pages = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(),
             "pages", (dir_ / "content.pdf").string(), "2"});
        ASSERT_EQ(pages.exitCode, 0) << pages.out;
        // One page of 1400 by 1000, the size of the sheet's contents box in job(). The text holds
        // two placeholders that the replacer has to fill.
        const fptest::RunResult marks = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
             (dir_ / "marks.pdf").string(),
             R"J({"pages":[{"size":[1400,1000],"trim":[20,20,1380,980],"texts":[)J"
             R"J({"text":"Job $[JobName] $[Side]","x":40,"y":960}]}]})J"});
        ASSERT_EQ(marks.exitCode, 0) << marks.out;
        // Ties the placeholders in the mark PDF to the names Xml_JobName and Xml_Surface. The
        // Variable values must match the text above character for character.
        fptest::writeFile(dir_ / "DynamicMarks.xml",
                          R"J(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)J"
                          R"J(<Xml_Surface Variable="$[Side]"/></DynamicMarks>)J");
        clearMarksFiles();
    }
    // The marks files of earlier cases of this process leave the private folder.
    void clearMarksFiles() const {
        // The search is limited to position 0, so this is a prefix test. It covers job_Marks.pdf,
        // its numbered followers and job_XMR.jdf, and leaves other files of the private folder
        // alone.
        for (const auto& entry : fs::directory_iterator(marks_))
            if (entry.path().filename().string().rfind("job_", 0) == 0)
                fs::remove(entry.path());
    }
    std::string marksURL() const { return "file://" + (dir_ / "marks.pdf").string(); }
    // The job ticket "job.jdf": a Layout with one sheet whose front carries the mark, and a
    // marks run list of the leaves given (linked with the usage given).
    fs::path job(const std::vector<Leaf>& leaves, bool withLayout = true,
                 const std::string& marksUsage = "Input") {
        // The ticket is described as JSON put together from strings, so commas need care: leaves
        // are separated here, while leaf attributes and the layout bring their own leading comma.
        std::string runs;
        for (const Leaf& l : leaves) {
            if (!runs.empty())
                runs += ",";
            runs += R"J({"tag": "RunList", "attrs": {"Run": ")J" + l.run + "\"" + l.attributes +
                    R"J(}, "children": [{"tag": "LayoutElement", "children": [{"tag": "FileSpec",
                    "attrs": {"URL": ")J" + (l.url.empty() ? marksURL() : l.url) + "\"}}]}]}";
        }
        // The layout and its link at the end of the JSON depend on the same flag. Dropping just
        // one would leave a link to a missing resource or a layout that no link names.
        const std::string layout =
            withLayout ? R"J(,{"tag": "Layout", "attrs": {"ID": "lay"}, "children": [
              {"tag": "Signature", "attrs": {"Name": "Sig A"}, "children": [
                {"tag": "Sheet", "attrs": {"Name": "S1", "SurfaceContentsBox": "0 0 1400 1000"},
                 "children": [{"tag": "Surface", "attrs": {"Side": "Front"}, "children": [
                   {"tag": "ContentObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 50 50",
                    "ClipBox": "50 50 645 892"}},
                   {"tag": "MarkObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 0 0",
                    "ClipBox": "0 0 1400 1000"}}]}]}]}]})J"
                       : "";
        // The Ancestor's DescriptiveName is the job name that the first test expects in the filled
        // text. The two run lists differ in processUsage: rd holds the document pages and rm the
        // marks. Only the link to rm takes the usage passed in.
        const std::string json =
            R"J({"elements": [{"tag": "AncestorPool", "children": [{"tag": "Ancestor",
            "attrs": {"Type": "Product", "DescriptiveName": "Folder (66)"}}]}],
            "resources": [
            {"tag": "RunList", "attrs": {"ID": "rd", "PartIDKeys": "Run"}, "children": [
              {"tag": "RunList", "attrs": {"Run": "r1", "Pages": "0 ~ 1"}, "children": [
                {"tag": "LayoutElement", "children": [{"tag": "FileSpec",
                  "attrs": {"URL": "file://)J" +
            (dir_ / "content.pdf").string() + R"J("}}]}]}]},
            {"tag": "RunList", "attrs": {"ID": "rm", "PartIDKeys": "Run Separation"},
             "children": [)J" +
            runs + "]}" + layout + R"J(],
            "links": [
            {"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"},
            {"name": "RunList", "rRef": "rm", "usage": ")J" +
            marksUsage + R"J(", "processUsage": "Marks"})J" +
            (withLayout ? R"J(, {"name": "Layout", "rRef": "lay", "usage": "Input"})J" : "") +
            "]}";
        // The name is the same for each call, so a new ticket replaces the last one on disk. The
        // expected names job_Marks.pdf and job_XMR.jdf derive from it.
        const fs::path file = dir_ / "job.jdf";
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(),
             "write", file.string(), json});
        // EXPECT instead of ASSERT, because this function returns a value and gtest's ASSERT
        // macros work only in void functions. The JSON is added to the message, since a misplaced
        // comma in it is the likeliest cause of a failure.
        EXPECT_EQ(r.exitCode, 0) << r.out << json;
        EXPECT_EQ(xmllintProblems(file), "");
        reader_.closeJT();
        EXPECT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        return file;
    }
    std::string text(const fs::path& pdf) const {
        return fptest::runProgram({"pdftotext", pdf.string(), "-"}).out;
    }
    fptest::TempDir dir_;
    // Set when the fixture is constructed, since SetUp() already clears this folder. It lies
    // outside dir_, so the files in it outlast the test that made them.
    const fs::path marks_ = fs::path(jobTicketPrivateFolder().nativePath()).parent_path();
    KvPDF_Reader reader_;
};

// An empty result means that qpdf found nothing to report. It exits with 0 just for a file without
// errors or warnings, so a mere warning fails the comparison as well.
std::string qpdfCheck(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram({"qpdf", "--check", pdf.string()});
    return r.exitCode == 0 ? std::string() : r.out;
}

// The marks file URLs of the marks run list of a ticket file, as lxml reads them.
std::string lxmlMarkURLs(const fs::path& file) {
    // The query is limited to the run list with the ID rm, so the content document's URL stays
    // out. Several URLs are joined with a blank, and print adds the newline that the expected
    // strings carry.
    return fptest::runProgram(
               {fptest::python3(), "-c",
                "import sys\nfrom lxml import etree\n"
                "ns={'j':'http://www.CIP4.org/JDFSchema_1_1'}\n"
                "t=etree.parse(sys.argv[1])\n"
                "print(' '.join(t.xpath(\"//j:RunList[@ID='rm']//j:FileSpec/@URL\","
                "namespaces=ns)))",
                file.string()})
        .out;
}

} // namespace

TEST_F(ReaderMarkDocuments, TheReplacerFillsTheJobsTextsIntoNewFiles) {
    const fs::path ticketFile = job({{"m1", R"J(, "Pages": "0")J", ""}});
    // Taken before the reader runs and compared at the end, to prove that filling the marks does
    // not alter the ticket on disk.
    const std::string before = canonicalForm(ticketFile);
    // Has to be set before the reading, because the "_XMR" copy examined further down is saved
    // during that call.
    reader_.saveMarksTicket = true;
    TraceCapture trace;
    std::vector<ReferencedFileRec> records = reader_.getJT_ReferencedMarkDocumentFiles();
    ASSERT_EQ(records.size(), 1u) << trace.all();
    const fs::path marks = marks_ / "job_Marks.pdf";
    EXPECT_EQ(records[0].path.getPath(), marks.wstring());
    EXPECT_EQ(records[0].url, L"file://" + marks.wstring());
    EXPECT_EQ(records[0].mimeType, L"application/pdf");
    // The new file holds a page per mark object of each surface: it is read whole.
    EXPECT_EQ(records[0].firstPage, 0);
    // The leaf asks for page 0 alone, yet the record runs from 0 to -1, that is to the end: the
    // page span of the ticket does not apply to the new file.
    EXPECT_EQ(records[0].lastPage, -1);
    EXPECT_TRUE(records[0].madeByReader);
    EXPECT_FALSE(fs::exists(dir_ / "job_Marks.pdf"));
    EXPECT_EQ(records[0].docIndex, 0);
    EXPECT_EQ(records[0].logicalPage, 0);
    // The leaf gives neither Side nor PartVersion, so the record says Unknown and has an empty
    // version.
    EXPECT_EQ(records[0].side, L"Unknown");
    EXPECT_EQ(records[0].partVersion, L"");
    EXPECT_EQ(records[0].nPage, -1);
    EXPECT_EQ(reader_.marksOutputFile, WString(marks.wstring()));
    EXPECT_EQ(qpdfCheck(marks), "");
    // The text "Job $[JobName] $[Side]" has become this: the name comes from the Ancestor and
    // Front from the surface that carries the mark.
    EXPECT_NE(text(marks).find("Job Folder (66) Front"), std::string::npos) << text(marks);
    EXPECT_EQ(trace.count(L"Redirecting URL >" + (dir_ / "marks.pdf").wstring() +
                              L"< to >file://" + marks.wstring(),
                          L"INFO"),
              1);
    // The ticket on disk is as it was; its "_XMR" copy names the new file, beside it in the
    // run's private folder (it was saved beside the ticket, and stayed there when the job
    // failed).
    EXPECT_EQ(canonicalForm(ticketFile), before);
    const fs::path copy = marks_ / "job_XMR.jdf";
    EXPECT_FALSE(fs::exists(dir_ / "job_XMR.jdf"));
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(xmllintProblems(copy), "");
    EXPECT_EQ(lxmlMarkURLs(copy), "file://" + marks.string() + "\n");
    EXPECT_EQ(lxmlMarkURLs(ticketFile), marksURL() + "\n");

    // Later readings write the next free names, again from the ticket's own mark document.
    for (const char* next : {"job_Marks.pdf.1", "job_Marks.pdf.2"}) {
        SCOPED_TRACE(next);
        records = reader_.getJT_ReferencedMarkDocumentFiles();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].path.getPath(), (marks_ / next).wstring());
        EXPECT_EQ(qpdfCheck(marks_ / next), "");
        EXPECT_NE(text(marks_ / next).find("Job Folder (66) Front"), std::string::npos);
        // The copy keeps its name and is rewritten by each reading, so it names just the newest
        // marks file.
        EXPECT_EQ(lxmlMarkURLs(copy), "file://" + (marks_ / next).string() + "\n");
    }

    // Without the replacer the records name the ticket's document and nothing is written.
    reader_.runMarksReplacer = false;
    // Counts the entries of the test's own folder; the empty braces stand for the end iterator. An
    // equal count after the reading shows that no file was added beside the ticket.
    const auto count = std::distance(fs::directory_iterator(dir_.path()), {});
    records = reader_.getJT_ReferencedMarkDocumentFiles();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].url, WString(marksURL()).getWide());
    EXPECT_EQ(records[0].path.getPath(), (dir_ / "marks.pdf").wstring());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), count);
}

TEST_F(ReaderMarkDocuments, LaterLeavesAndPartVersions) {
    // Without versions the second leaf adds nothing once the marks file exists.
    job({{"m1", "", ""}, {"m2", "", ""}});
    // Both leaves name the same document and have no version, so one filled file serves both. With
    // the replacer switched off the same two leaves give two records, as the next test shows.
    std::vector<ReferencedFileRec> records = reader_.getJT_ReferencedMarkDocumentFiles();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path.getPath(), (marks_ / "job_Marks.pdf").wstring());
    // Each version gets its own file; the base and ".1" exist already, so ".2" and ".3".
    fptest::writeFile(marks_ / "job_Marks.pdf.1", "taken");
    // job() does not clear the private folder, so job_Marks.pdf of the first half is still there
    // and takes up the base name.
    job({{"m1", R"J(, "PartVersion": "English")J", ""},
         {"m2", R"J(, "PartVersion": "German")J", ""}});
    records = reader_.getJT_ReferencedMarkDocumentFiles();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path.getPath(), (marks_ / "job_Marks.pdf.2").wstring());
    EXPECT_EQ(records[1].path.getPath(), (marks_ / "job_Marks.pdf.3").wstring());
    EXPECT_EQ(records[1].docIndex, 1);
    for (const ReferencedFileRec& r : records)
        EXPECT_EQ(qpdfCheck(fs::path(r.path.getPath())), "");
    // The planted file is no PDF at all, so a name counts as taken because a file exists, whatever
    // it holds, and its content must survive.
    EXPECT_EQ(fptest::readFile(marks_ / "job_Marks.pdf.1"), "taken");
}

TEST_F(ReaderMarkDocuments, RecordsOfTheMarksRunLists) {
    // Switched off so that the records mirror the leaves of the ticket. It is set once, and the
    // cases rely on it lasting through the closeJT() in each job() call.
    reader_.runMarksReplacer = false;
    struct Case {
        const char* label;
        std::vector<Leaf> leaves;
        std::string usage;
        // per record: first, last, docIndex, logicalPage, side
        std::vector<std::tuple<int, int, int, int, std::wstring>> records;
        const wchar_t* error;
    };
    const std::string other = "file://" + (dir_ / "content.pdf").string();
    // "2 ~ 3 0 ~ 1" gives one record from 0 to 3; those are four pages, so the next leaf starts at
    // logical page 4, while an explicit LogicalPage of 7 is taken as given. Two separations of one
    // document share a record, and one in another document gets its own. Unusable leaves do not
    // use up a document index, but an unresolvable URL does: the leaf after it has index 1.
    const Case cases[] = {
        {"page spans", {{"m1", R"J(, "Pages": "2 ~ 3 0 ~ 1")J", ""},
                        {"m2", R"J(, "Pages": "1 ~ -1", "Side": "Back")J", other},
                        {"m3", R"J(, "Side": "Front", "LogicalPage": "7")J", ""}},
         "Input", {{0, 3, 0, 0, L"Unknown"}, {1, -1, 1, 4, L"Back"}, {0, -1, 2, 7, L"Front"}},
         nullptr},
        {"the separations of one document", {{"m1", R"J(, "Separation": "Cyan")J", ""},
                                             {"m2", R"J(, "Separation": "Magenta")J", ""},
                                             {"m3", R"J(, "Separation": "Black")J", other}},
         "Input", {{0, -1, 0, 0, L"Unknown"}, {0, -1, 1, 0, L"Unknown"}}, nullptr},
        {"the same document without separations", {{"m1", "", ""}, {"m2", "", ""}}, "Input",
         {{0, -1, 0, 0, L"Unknown"}, {0, -1, 1, 0, L"Unknown"}}, nullptr},
        {"an output run list is read", {{"m1", "", ""}}, "Output", {{0, -1, 0, 0, L"Unknown"}},
         nullptr},
        {"unusable leaves", {{"m1", R"J(, "Status": "Unavailable")J", ""},
                             {"m2", R"J(, "IsPage": "false")J", ""},
                             {"m3", R"J(, "IsPage": "true")J", ""}},
         "Input", {{0, -1, 0, 0, L"Unknown"}}, nullptr},
        {"an unresolvable URL counts", {{"m1", "", "file://elsewhere/marks.pdf"}, {"m2", "", ""}},
         "Input", {{0, -1, 1, 0, L"Unknown"}}, L"Failed to resolve URI: file://elsewhere/marks.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        job(c.leaves, true, c.usage);
        TraceCapture trace;
        const std::vector<ReferencedFileRec> records = reader_.getJT_ReferencedMarkDocumentFiles();
        // Fatal on purpose, because the loop below uses the same index for both lists.
        ASSERT_EQ(records.size(), c.records.size()) << trace.all();
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& [first, last, index, logical, side] = c.records[i];
            EXPECT_EQ(records[i].firstPage, first);
            EXPECT_EQ(records[i].lastPage, last);
            EXPECT_EQ(records[i].docIndex, index);
            EXPECT_EQ(records[i].logicalPage, logical);
            EXPECT_EQ(records[i].side, side);
        }
        if (c.error) {
            EXPECT_GE(trace.count(c.error, L"ERROR"), 1) << trace.all();
        }
    }
    // A position beyond the page tables' bound enters nothing.
    job({{"m1", R"J(, "LogicalPage": "2000000000")J", ""}});
    TraceCapture trace;
    EXPECT_TRUE(reader_.getJT_ReferencedMarkDocumentFiles().empty());
    // The position 2000000000 still fits an int, whose usual maximum is 2147483647, so it is the
    // reader's own bound that rejects it and not a failed conversion.
    EXPECT_EQ(trace.count(L"reaches beyond logical page", L"WARNING"), 1);
}

TEST_F(ReaderMarkDocuments, NoMarkDocumentsAndTheBuiltInTemplate) {
    reader_.runMarksReplacer = false;
    // The marks run list exists and is linked but has no leaves, which must count as having no
    // mark documents.
    job({});
    TraceCapture trace;
    EXPECT_TRUE(reader_.getJT_ReferencedMarkDocumentFiles().empty());
    EXPECT_EQ(trace.count(L"Imposition Template: No Mark Document File(s) found!", L"VERBOSE"), 1);
    // With the same ticket still open, setting this folder is what turns the empty result into the
    // built-in list.
    reader_.defaultMarksFolder = WString(dir_.path().wstring());
    const std::vector<ReferencedFileRec> builtIn = reader_.getJT_ReferencedMarkDocumentFiles();
    // Fatal on a wrong size, since the checks below index up to 21. They pin the order of the list
    // at four further places besides the first.
    ASSERT_EQ(builtIn.size(), 22u);
    EXPECT_EQ(builtIn[0].url, L"ZUD_CutBlock.pdf");
    EXPECT_EQ(builtIn[4].url, L"ZUD_Cut.pdf");
    EXPECT_EQ(builtIn[21].url, L"ZUD_PullLay.pdf");
    // The path is the bare file name, the same as the URL; the default marks folder is not put in
    // front. The document index is -1 because these records come from no leaf of a ticket.
    EXPECT_EQ(builtIn[21].path.getPath(), L"ZUD_PullLay.pdf");
    EXPECT_EQ(builtIn[16].url, L"ZUD_JobInfo.pdf");
    for (const ReferencedFileRec& r : builtIn) {
        EXPECT_EQ(r.mimeType, L"application/pdf");
        EXPECT_EQ(r.firstPage, 0);
        EXPECT_EQ(r.lastPage, -1);
        EXPECT_EQ(r.docIndex, -1);
    }
    // No ticket at all: the built-in list too.
    reader_.closeJT();
    // Set again after closeJT(), so the check does not depend on whether closing the ticket keeps
    // the setting.
    reader_.defaultMarksFolder = WString(dir_.path().wstring());
    EXPECT_EQ(reader_.getJT_ReferencedMarkDocumentFiles().size(), 22u);
}

TEST_F(ReaderMarkDocuments, FailuresOfTheReplacersInputs) {
    struct Case {
        const char* label;
        bool dynamicMarks;
        const char* messages; // null: no file
        bool layout;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> traces;
        bool filled;
    };
    const std::wstring dir = dir_.path().wstring();
    // Missing or broken helper files are reported, but the marks file is still made; of these rows
    // just the missing Layout stops it. A row lists the messages it checks and not all that may
    // occur: the last one also runs without Messages.xml but does not look for that warning.
    const Case cases[] = {
        {"no dynamic marks and no messages", false, nullptr, true,
         {{L"XMR: Cannot set MarksReplacer Dynamic Marks XML. (Missing file: ", L"WARNING"},
          {L"XMR: Cannot set MarksReplacer Message Callback. (Missing file: ", L"WARNING"}},
         true},
        {"a message file that does not parse", true, "<properties><property", true,
         {{L"XMR: Cannot set MarksReplacer Message Callback. KJDF::GetText(err, elem) returned "
           L"err: 2",
           L"ERROR"}},
         true},
        {"a message catalogue", true,
         "<properties><property key=\"k\"><text xml:lang=\"en\">x</text></property></properties>",
         true, {}, true},
        {"the replacer fails without a Layout", true, nullptr, false,
         {{L"XMR failed. XMR_ErrorCode: 4", L"ERROR"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears leftovers beside the ticket. The ticket itself is job.jdf, without the
        // underscore, so it stays until job() overwrites it.
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind("job_", 0) == 0)
                fs::remove(entry.path());
        // Without this the second row would find job_Marks.pdf taken and get a numbered name,
        // while each filled row expects the base name.
        clearMarksFiles();
        // The first row removes the file, so a later row that needs it writes it again with the
        // content from SetUp().
        if (!c.dynamicMarks)
            fs::remove(dir_ / "DynamicMarks.xml");
        else if (!fs::exists(dir_ / "DynamicMarks.xml"))
            fptest::writeFile(dir_ / "DynamicMarks.xml",
                              R"J(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)J"
                              R"J(<Xml_Surface Variable="$[Side]"/></DynamicMarks>)J");
        // Removed first so that one row's message file cannot reach the next. If there is none,
        // fs::remove just returns false.
        fs::remove(dir_ / "Messages.xml");
        if (c.messages)
            fptest::writeFile(dir_ / "Messages.xml", c.messages);
        job({{"m1", "", ""}}, c.layout);
        TraceCapture trace;
        const std::vector<ReferencedFileRec> records = reader_.getJT_ReferencedMarkDocumentFiles();
        // Holds for the failing row too: the reader still delivers a record when the replacer does
        // not succeed.
        ASSERT_EQ(records.size(), 1u) << trace.all();
        for (const auto& [message, level] : c.traces)
            EXPECT_EQ(trace.count(message, level), 1) << trace.all();
        if (c.filled) {
            EXPECT_EQ(records[0].path.getPath(), (marks_ / "job_Marks.pdf").wstring());
            EXPECT_EQ(qpdfCheck(marks_ / "job_Marks.pdf"), "");
        } else {
            // The record keeps the ticket's document and no marks file stays behind.
            EXPECT_EQ(records[0].path.getPath(), (dir_ / "marks.pdf").wstring());
            EXPECT_FALSE(fs::exists(marks_ / "job_Marks.pdf"));
            // The rows share one reader and the row before this one filled the member, so an empty
            // value shows that the failed run cleared it.
            EXPECT_EQ(reader_.marksOutputFile, WString());
        }
    }
}
