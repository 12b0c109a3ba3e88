// Removing the traps of an unchanged page gives back the page as it was before trapping, as
// qpdf --json shows it (object numbers masked): its contents and its resources, without the
// colour spaces and states the trap run added; only the ink data stays in the private
// dictionary. Pages of Ghostscript and ReportLab, and two pages that share their resources.
#include "trapping/pdf_trap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_reach.h"
#include "shell/script_files.h"
#include "support/test_support.h"
#include "trapping/support/messages.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// The producers' pages, made once per test program.
const fs::path& producerPages() {
    static fptest::TempDir dir;
    static const bool made = [] {
        const auto script = fptest::sourceDir() / "tests/trapping/make_pages.py";
        const auto r =
            fptest::runProgram({fptest::python3(), script.string(), dir.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.exitCode == 0;
    }();
    (void)made;
    return dir.path();
}

// page_json.py's lines for the two files.
std::vector<std::string> compared(const fs::path& a, const fs::path& b) {
    const auto script = fptest::sourceDir() / "tests/trapping/page_json.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), a.string(), b.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int namesOf(const std::vector<std::string>& lines, int file, int page) {
    const std::string prefix = "names " + std::to_string(file) + " " + std::to_string(page) + " ";
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            return std::stoi(l.substr(prefix.size()));
    return -1;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// Lines of the form "... missing [...]" that name a missing resource.
int countMissing(const std::string& out) {
    int n = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        n += line.find("missing []") == std::string::npos;
    return n;
}

// A trap tool over the document, trapping one page with its default set.
struct Trapper {
    AnyInfo info;
    PDFTrap tool;
    Trapper(TestDoc& doc, const fs::path& work)
        : tool(doc.pd(), FilePath(work.c_str()), &info, nullptr, nullptr, FilePath()) {}
    bool trap(int32_t page) {
        std::unique_ptr<TrapColor> color;
        std::unique_ptr<TrapParams> params;
        tool.makeDefaultTrapSet(color, params, page);
        return color && params &&
               tool.runWithSet(color.get(), params.get(), page, PDFTrap::FontCheck::Checked,
                               PageViews::Kept, nullptr);
    }
};

} // namespace

TEST(TrapRemoval, AnUnchangedPageIsGivenBackAsItWasBeforeTrapping) {
    if (!fptest::haveProgram("qpdf") || !fptest::haveProgram("gs"))
        GTEST_SKIP() << "qpdf or gs missing";
    bindHost();
    for (const char* file : {"gs_inks.pdf", "rl_spots.pdf"}) {
        SCOPED_TRACE(file);
        fptest::TempDir work;
        TestDoc doc(producerPages() / file);
        const fs::path before = work / "before.pdf", trapped = work / "trapped.pdf",
                       untrapped = work / "untrapped.pdf";
        doc.save(before);
        Trapper t(doc, work.path());
        ASSERT_TRUE(t.trap(0)) << messagesOf(t.info);
        doc.save(trapped);
        // The trap run added colour spaces or graphics states to the page's resources.
        const std::vector<std::string> withTraps = compared(before, trapped);
        EXPECT_GT(namesOf(withTraps, 1, 0), namesOf(withTraps, 0, 0)) << joined(withTraps);
        ASSERT_TRUE(t.tool.removeTraps(0, PDFTrap::Removal::Quiet)) << messagesOf(t.info);
        doc.save(untrapped);
        const std::vector<std::string> lines = compared(before, untrapped);
        EXPECT_TRUE(has(lines, "page 0 equal")) << joined(lines);
        EXPECT_EQ(qpdfCheck(untrapped), "");
    }
}

// The first page of each file the producers' archive holds (tests/support/producer_files.py:
// Ghostscript, cairo, ReportLab, pdfTeX with a placed page of another PDF, Pillow, img2pdf, qpdf
// and MuPDF; the encrypted copies aside) trapped, then its traps removed: every page holds again
// what it held before, its contents, resources and records, as qpdf --json reads them (but for
// the inks' descriptions and order, "CD" and "TO", which untrapping keeps for the other tools;
// the document's "Trapped" says it is not trapped).
TEST(TrapRemoval, EveryProducersPageIsGivenBackAsItWas) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "qpdf missing";
    bindHost();
    fptest::TempDir files;
    int trapped = 0;
    for (const fs::path& file : shelltest::unpackedScriptFiles("producer_files.py", files.path())) {
        const std::string name = file.filename().string();
        if (name.rfind("qpdf_rc4", 0) == 0 || name.rfind("qpdf_aes", 0) == 0)
            continue;
        SCOPED_TRACE(name);
        fptest::TempDir work;
        TestDoc doc(file);
        const fs::path before = work / "before.pdf", untrapped = work / "untrapped.pdf";
        doc.save(before);
        Trapper t(doc, work.path());
        if (!t.trap(0))
            continue; // a page the set leaves untrapped (nothing of two inks meets)
        ++trapped;
        ASSERT_TRUE(t.tool.removeTraps(0, PDFTrap::Removal::Quiet)) << messagesOf(t.info);
        doc.save(untrapped);
        EXPECT_EQ(fptest::qpdfPages(untrapped, false, "/CD,/TO"), fptest::qpdfPages(before));
    }
    EXPECT_GE(trapped, 10);
}

// Three ReportLab pages whose resources pikepdf makes one dictionary; the first two are trapped
// (their runs put colour spaces there), then another tool gives the third a graphics state in
// the shared resources. Untrapping the first page leaves the other two showing what they showed:
// every resource name their contents use is still there (the second page's traps' colour spaces,
// the third page's state), as pikepdf reads the contents' operands. Untrapping the second page
// too gives all three pages back as they were before trapping, with the third page's state. The
// same when the run keeps its record of what the pages hold, as the batch command does.
TEST(TrapRemoval, SharedResourcesKeepWhatOtherPagesUse) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "qpdf missing";
    bindHost();
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the pages' record kept by the run" : "every page read");
        fptest::TempDir work;
        const fs::path made = work / "shared.pdf";
        const std::string script = R"(
import sys, pikepdf
from reportlab.lib.colors import CMYKColor, CMYKColorSep
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1] + '.rl.pdf', pagesize=(200, 200))
spot = CMYKColorSep(0, 0.6, 1, 0, spotName='Warm Red', density=1)
for shift in (0, 30, 50):
    c.setFillColor(CMYKColor(0.7, 0, 0, 0))
    c.rect(20 + shift, 20, 80, 80, stroke=0, fill=1)
    c.setFillColor(spot)
    c.rect(100 + shift, 20, 60, 80, stroke=0, fill=1)
    c.showPage()
c.save()
pdf = pikepdf.open(sys.argv[1] + '.rl.pdf')
res = pdf.make_indirect(pikepdf.Dictionary(pdf.pages[0].obj.Resources))
for page in pdf.pages:
    page.obj.Resources = res
pdf.save(sys.argv[1])
)";
        const auto r = fptest::runProgram({fptest::python3(), "-c", script, made.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // The third page's state, put there by another tool.
        auto later = [](TestDoc& doc) {
            CosDoc cos = doc.cos();
            CosObj shared = pdfDictGet(doc.page(2), "Resources");
            CosObj states = pdfDictGet(shared, "ExtGState");
            if (CosObjGetType(states) != CosDict) {
                states = dict(cos);
                pdfDictPut(shared, "ExtGState", states);
            }
            CosObj half = dict(cos);
            pdfDictPut(half, "ca", CosNewFixed(cos, false, 0x8000));
            pdfDictPut(states, "Later", half);
            const std::string third = streamData(pdfDictGet(doc.page(2), "Contents"));
            pdfDictPut(doc.page(2), "Contents",
                       stream(cos, "q /Later gs\n" + third + "\nQ\n", CosNewNull()));
        };
        const fs::path expected = work / "expected.pdf";
        {
            TestDoc plain(made);
            later(plain);
            plain.save(expected);
        }
        TestDoc doc(made);
        Trapper t(doc, work.path());
        // The document run keeps what the pages hold between them and says which changed.
        PageReach reach;
        if (kept)
            t.tool.setPageReach(&reach);
        ASSERT_TRUE(t.trap(0)) << messagesOf(t.info);
        reach.pageChanged(0);
        ASSERT_TRUE(t.trap(1)) << messagesOf(t.info);
        reach.pageChanged(1);
        CosObj shared = pdfDictGet(doc.page(2), "Resources");
        ASSERT_TRUE(CosObjEqual(shared, pdfDictGet(doc.page(0), "Resources")));
        later(doc);
        reach.pageChanged(2);
        const fs::path edited = work / "edited.pdf", untrapped = work / "untrapped.pdf";
        doc.save(edited);
        ASSERT_TRUE(t.tool.removeTraps(0, PDFTrap::Removal::Quiet)) << messagesOf(t.info);
        doc.save(untrapped);
        const std::string check = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
kinds = {'cs': '/ColorSpace', 'CS': '/ColorSpace', 'gs': '/ExtGState', 'Do': '/XObject',
         'Tf': '/Font', 'sh': '/Shading'}
for n, page in enumerate(pdf.pages):
    res, used, missing = page.obj.Resources, 0, []
    for operands, op in pikepdf.parse_content_stream(page):
        kind = kinds.get(str(op))
        if kind and operands and isinstance(operands[0], pikepdf.Name):
            used += 1
            if str(operands[0]) not in res.get(kind, {}):
                missing.append(str(operands[0]))
    print('page %d uses %d names, missing %s' % (n, used, missing))
)";
        const auto uses = fptest::runProgram({fptest::python3(), "-c", check, untrapped.string()});
        ASSERT_EQ(uses.exitCode, 0) << uses.out;
        EXPECT_EQ(uses.out.find("page 1 uses 0 "), std::string::npos) << uses.out;
        for (const char* page : {"page 0", "page 1", "page 2"})
            EXPECT_NE(uses.out.find(std::string(page) + " uses"), std::string::npos) << uses.out;
        EXPECT_EQ(countMissing(uses.out), 0) << uses.out;
        EXPECT_EQ(CosObjGetType(pdfDictGet(pdfDictGet(shared, "ExtGState"), "Later")), CosDict);
        EXPECT_EQ(qpdfCheck(untrapped), "");

        ASSERT_TRUE(t.tool.removeTraps(1, PDFTrap::Removal::Quiet)) << messagesOf(t.info);
        const fs::path both = work / "both.pdf";
        doc.save(both);
        const std::vector<std::string> lines = compared(expected, both);
        for (const char* page : {"page 0 equal", "page 1 equal", "page 2 equal"})
            EXPECT_TRUE(has(lines, page)) << joined(lines);
    }
}
