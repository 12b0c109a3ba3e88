// The replacement job over an open marks document written with pikepdf: the pages keep their
// number and boxes and show the job's values (pdftotext, qpdf --check, pikepdf).
#include <gtest/gtest.h>

#include "base/any_info.h"
#include "colormatch/cmm_page.h"
#include "marks_replacer/marks_replacer.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

const char* const kJob = R"({"elements": [{"tag": "AncestorPool", "children": [{"tag":
    "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Folder (66) \\ A"}}]}]})";

// A failed script is only recorded here, because gtest's fatal assertions need a function that
// returns void. The path is returned either way.
std::filesystem::path writeMarks(const std::filesystem::path& file, const std::string& json) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         file.string(), json});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return file;
}

class Replace : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        registerColorMatchEngine();
        const std::string vars = (dir_ / "DynamicMarks.xml").string();
        // The markers on the pages are matched by the Variable text and not by the element name:
        // $[JobName] takes the value of Xml_JobName and $[Side] that of Xml_Surface.
        fptest::writeFile(vars, R"(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)"
                                R"(<Xml_Surface Variable="$[Side]"/></DynamicMarks>)");
        ASSERT_EQ(mr_.setDynamicMarksXML(vars.c_str()), 0);
        mr_.m_tempDir = dir_.path().string();
    }
    // Saves also when the replacement reports an error, so that a test can look at what is left in
    // the document. The output gets a name of its own, which keeps the input for comparison. Pass
    // check as false when the input already holds content that qpdf would report.
    std::string run(const std::filesystem::path& in, int* result, bool check = true) {
        JDF::JDFDoc job = xmrtest::loadJob(dir_.path(), kJob, mr_);
        PDFTool tool(FilePath(in.c_str()), &info_);
        EXPECT_NE(tool.getPDDoc(), nullptr);
        *result = mr_.replaceDynamicMarks(job.GetJDFRoot(), tool.getPDDoc(), nullptr);
        const std::filesystem::path out = dir_ / "out.pdf";
        tool.setTargetPath(FilePath(out.c_str()));
        EXPECT_TRUE(tool.save(PDFTool::Save::Full));
        if (check) {
            EXPECT_EQ(costest::qpdfCheck(out), "");
        }
        return out.string();
    }
    // Prints one line per page, so comparing two results also compares number and order of the
    // pages. The float conversion makes 600 and 600.0 equal. A box that is not in the page's own
    // dictionary prints None, so a box added by the replacement shows up as a difference.
    static std::string boxes(const std::string& file) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import pikepdf,sys\n"
             "pdf=pikepdf.open(sys.argv[1])\n"
             "for p in pdf.pages:\n"
             "    print([[float(v) for v in p.obj[k]] if k in p.obj else None for k in "
             "('/MediaBox','/TrimBox','/BleedBox')])\n",
             file});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }

    fptest::TempDir dir_;
    AnyInfo info_;
    MarksReplacer mr_;
};

} // namespace

TEST_F(Replace, EveryPageShowsTheJobsValuesInItsOwnBoxes) {
    // The first page has a trim box and both markers. The second has no trim box and a shifted
    // origin.
    const auto in = writeMarks(
        dir_ / "marks.pdf",
        R"({"pages":[{"size":[600,400],"trim":[10,10,590,390],)"
        R"("texts":[{"text":"Job $[JobName] side $[Side]","x":20,"y":300}]},)"
        R"({"size":[300,200],"origin":[5,5],"texts":[{"text":"Second $[JobName]","x":20,"y":100}]}]})");
    const std::string before = boxes(in.string());
    int result = -1;
    const std::string out = run(in, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes(out), before);
    const fptest::RunResult t = fptest::runProgram({"pdftotext", out, "-"});
    EXPECT_NE(t.out.find("Job Folder (66) \\ A side Front"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("Second Folder (66) \\ A"), std::string::npos) << t.out;
    // No marker opening may be left on either page.
    EXPECT_EQ(t.out.find("$["), std::string::npos) << t.out;
    // The texts stay where they were, also on the page whose MediaBox starts at (5, 5).
    const auto wordAt = [](const std::string& file, const char* word) {
        // With -bbox each word is an element with its coordinates as attributes and the word as
        // text. The search finds the text between > and <, then goes back to the nearest xMin and
        // yMin, which belong to the same word. Adding 6 skips the characters of xMin=" and stod
        // stops at the closing quote.
        const fptest::RunResult b = fptest::runProgram({"pdftotext", "-bbox", file, "-"});
        const size_t at = b.out.find(std::string(">") + word + "<");
        EXPECT_NE(at, std::string::npos) << b.out;
        const size_t x = b.out.rfind("xMin=\"", at);
        const size_t y = b.out.rfind("yMin=\"", at);
        return std::pair{std::stod(b.out.substr(x + 6)), std::stod(b.out.substr(y + 6))};
    };
    // Both words stand before the marker in their text, so the length of the inserted value cannot
    // move them.
    for (const char* word : {"Job", "Second"}) {
        const auto [x0, y0] = wordAt(in.string(), word);
        const auto [x1, y1] = wordAt(out, word);
        EXPECT_NEAR(x1, x0, 0.01) << word;
        EXPECT_NEAR(y1, y0, 0.01) << word;
    }
}

TEST_F(Replace, ADocumentWithoutPagesStaysEmpty) {
    int result = -1;
    JDF::JDFDoc job = xmrtest::loadJob(dir_.path(), kJob, mr_);
    // An empty input path gives a document with no pages; run() always opens a file and cannot be
    // used here.
    PDFTool tool(FilePath(), FilePath(), FilePath(dir_.path().c_str()), &info_, nullptr, nullptr,
                 FilePath());
    ASSERT_NE(tool.getPDDoc(), nullptr);
    result = mr_.replaceDynamicMarks(job.GetJDFRoot(), tool.getPDDoc(), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tool.numPages(), 0);
}

TEST_F(Replace, AFailingPageLeavesTheDocumentAsItWas) {
    // The second page's content does not decode: no page is replaced.
    const auto in = writeMarks(
        dir_ / "marks.pdf",
        R"({"pages":[{"size":[600,400],"texts":[{"text":"Job $[JobName]","x":20,"y":300}]},)"
        R"({"size":[600,400],"texts":[{"text":"Two $[JobName]","x":20,"y":300}]}]})");
    // The stream is labelled as Flate data but holds plain text. The file still opens with two
    // pages, and only decoding the second page's content fails.
    const fptest::RunResult broken = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf,sys\n"
         "pdf=pikepdf.open(sys.argv[1])\n"
         "s=pdf.make_stream(b'this is no flate data at all')\n"
         "s.Filter=pikepdf.Name.FlateDecode\n"
         "pdf.pages[1].obj.Contents=s\n"
         "pdf.save(sys.argv[2])\n",
         in.string(), (dir_ / "broken.pdf").string()});
    ASSERT_EQ(broken.exitCode, 0) << broken.out;
    int result = -1;
    // The qpdf check is off because the undecodable stream stays in the saved file.
    const std::string out = run(dir_ / "broken.pdf", &result, false);
    EXPECT_EQ(result, 6);
    const fptest::RunResult t = fptest::runProgram({"pdftotext", out, "-"});
    // The first page could have been replaced on its own; its marker must still be there.
    EXPECT_NE(t.out.find("Job $[JobName]"), std::string::npos) << t.out;
    const fptest::RunResult pages = fptest::runProgram({"qpdf", "--show-npages", out});
    EXPECT_EQ(pages.out, "2\n");
}
