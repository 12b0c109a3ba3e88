// The PDF/VT record control's model on ReportLab documents in the host: records made, read,
// navigated and removed, judged by pikepdf and qpdf --check.
#include "settings/pdfvt_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

using settingstest::HostView;

namespace {

// The records of a saved file as pikepdf reads them: one line "first-last,first-last" per
// record (0-based page indices), or "none" without a DPartRoot.
const char* const kReadRecords = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root.get('/DPartRoot')
if root is None:
    print('none'); sys.exit(0)
index = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}
pages = {}
for i, p in enumerate(pdf.pages):
    d = p.obj.get('/DPart')
    if d is not None:
        pages.setdefault(d.objgen, []).append(i)
def walk(node, out):
    kids = node.get('/DParts')
    if kids is None:
        out.append(node); return
    for arr in kids:
        for k in arr:
            walk(k, out)
leaves = []
walk(root.DPartRootNode, leaves)
for leaf in leaves:
    start = leaf.get('/Start')
    end = leaf.get('/End', start)
    print('%d-%d' % (index[start.objgen], index[end.objgen]))
)";

// The script prints one line per leaf of the DPart tree, each closed by a newline, so expected
// texts end in "\n": ten pages cut by four read "0-3\n4-7\n8-9\n".
std::string recordsOf(const std::filesystem::path& file) {
    return settingstest::runPython(kReadRecords, {file.string()});
}

// An empty string stands for exit code 0. Otherwise the tool's output is returned, so a failed
// comparison with "" prints what qpdf objected to. qpdf also exits non-zero on mere warnings, so
// those fail the check too.
std::string qpdfCheck(const std::filesystem::path& file) {
    const fptest::RunResult r = fptest::runProgram({"qpdf", "--check", file.string()});
    return r.exitCode == 0 ? "" : r.out;
}

// A bound model over a fresh ReportLab file of `pages` pages.
struct BoundModel {
    // The members below are initialised in declaration order before this body runs, so the file
    // path, run context and model exist by now. ASSERT macros cannot be used in a constructor, so
    // the outcome of the attach is kept in bound for each test to assert first.
    explicit BoundModel(int pages) {
        EXPECT_TRUE(settingstest::makeNumberedPages(file, pages));
        view = std::make_unique<HostView>(file);
        bound = model.AttachDocument(&run, view->view());
    }
    // The destructor body runs before the members go, so the model is detached while the view and
    // run context it was attached with still exist.
    ~BoundModel() { model.DetachDocument(); }
    // The folder is declared first because file is derived from it; being destroyed last, it
    // outlasts the view opened on that file.
    fptest::TempDir dir;
    std::filesystem::path file = dir.path() / "pages.pdf";
    std::unique_ptr<HostView> view;
    ToolRunContext run{GetStringTable()};
    PDFVTData model;
    bool bound = false;
};

} // namespace

TEST(PDFVTData, MakeRecordsCutsTheDocumentAndASizeOfTheWholeDocumentRemovesThem) {
    WINDOWTEST_NEED_HOST();
    BoundModel m(10);
    ASSERT_TRUE(m.bound);
    EXPECT_FALSE(m.model.IsPDFVT());
    EXPECT_FALSE(IsPDFVTView(m.view->view()));
    EXPECT_EQ(m.model.recordCount(), 1);

    // Ten pages in steps of four give 4 + 4 + 2: the last record takes the remainder rather than
    // being padded or dropped.
    ASSERT_TRUE(m.model.MakeRecords(4));
    EXPECT_TRUE(m.model.IsPDFVT());
    EXPECT_TRUE(IsPDFVTView(m.view->view()));
    EXPECT_EQ(m.model.recordCount(), 3);
    const std::filesystem::path made = m.dir.path() / "records.pdf";
    m.view->saveCopy(made);
    EXPECT_EQ(recordsOf(made), "0-3\n4-7\n8-9\n");
    EXPECT_EQ(qpdfCheck(made), "");
    // The fourth entry asks for record 3, one past the last, and expects 0 pages instead of a
    // failure.
    const int sizes[] = {4, 4, 2, 0};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m.model.GetRecordPageCount(r), sizes[r]) << r;

    // A size equal to the page count would give one record holding everything, which is the state
    // without records. The call therefore succeeds and takes the DPartRoot out, as the second
    // saved copy shows.
    ASSERT_TRUE(m.model.MakeRecords(10));
    EXPECT_FALSE(m.model.IsPDFVT());
    EXPECT_FALSE(IsPDFVTView(m.view->view()));
    EXPECT_EQ(m.model.recordCount(), 1);
    const std::filesystem::path removed = m.dir.path() / "removed.pdf";
    m.view->saveCopy(removed);
    EXPECT_EQ(recordsOf(removed), "none\n");
    EXPECT_EQ(qpdfCheck(removed), "");
}

TEST(PDFVTData, ARecordSizeBelowOnePageIsRefusedAndChangesNothing) {
    WINDOWTEST_NEED_HOST();
    BoundModel m(6);
    ASSERT_TRUE(m.bound);
    ASSERT_TRUE(m.model.MakeRecords(2));
    // The refusal has to come before the old records are touched: the three records made from six
    // pages by two must still be there after each call.
    for (int size : {0, -3}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(m.model.MakeRecords(size));
        EXPECT_EQ(m.model.recordCount(), 3);
        EXPECT_TRUE(m.model.IsPDFVT());
    }
    // Without a bound document nothing is made.
    PDFVTData unbound;
    EXPECT_FALSE(unbound.MakeRecords(2));
}

TEST(PDFVTData, RecordsAndRecordPagesOfTheCurrentPage) {
    WINDOWTEST_NEED_HOST();
    BoundModel m(10);
    ASSERT_TRUE(m.bound);
    // -5 is no possible result, so an output the call fails to write shows up in the comparisons.
    int record = -5, inRecord = -5;

    // Without records record 0 is the whole document.
    m.model.SetCurrentPage(7);
    EXPECT_TRUE(m.model.FindRecordOfPage(record, inRecord));
    EXPECT_EQ(record, 0);
    EXPECT_EQ(inRecord, 7);
    EXPECT_EQ(m.model.GetRecordPageCount(0), 10);
    EXPECT_EQ(m.model.GetRecordPageCount(1), 0);

    // Records of 3, 5 and 2 pages; each case's current page (0-based) and what it gives.
    PDFTool* tool = m.model.GetPDFTool();
    // The tree is built directly through the tool because MakeRecords cuts equal sizes only, and
    // the search needs uneven records to be put to the test.
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->createDPartRoot());
    ASSERT_TRUE(tool->addDPartRange(0, 2));
    ASSERT_TRUE(tool->addDPartRange(3, 7));
    ASSERT_TRUE(tool->addDPartRange(8, 9));
    // The ranges were added past the model, so it has to read the tree again before its record
    // count and page lookups reflect them.
    m.model.ReadRecords();
    ASSERT_EQ(m.model.recordCount(), 3);
    struct Case {
        int page, record, inRecord;
    };
    // Page 7 is guessed in record 2 (7 / 10 x 3), which does not hold it: the search finds it.
    const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {7, 1, 4}, {8, 2, 0}, {9, 2, 1}};
    // The cases take first and last pages of records, where an error by one would show. Page 7 is
    // the last of record 1, which starts at page 3, so its place there is 7 - 3 = 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        m.model.SetCurrentPage(c.page);
        EXPECT_TRUE(m.model.FindRecordOfPage(record, inRecord));
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(inRecord, c.inRecord);
    }
    // Page lists with a separator too many are refused and keep the selection.
    m.model.SetPageRangeMode(1);
    // The text counts pages from 1 and the stored range from 0, so "2-4" is held as 1 to 3. Those
    // are the values each refused text must leave in place.
    ASSERT_TRUE(m.model.SetPageRangeText("2-4"));
    for (const char* text : {"5--", "1-2-", "1--2", ",3", "3,"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(m.model.SetPageRangeText(text));
        EXPECT_EQ(m.model.pageRange().first(), 1);
        EXPECT_EQ(m.model.pageRange().last(), 3);
    }
    EXPECT_EQ(m.model.GetRecordPageCount(1), 5);
    EXPECT_EQ(m.model.GetRecordPageCount(-1), 0);
    EXPECT_EQ(m.model.GetRecordPageCount(3), 0);

    // Going to record pages moves the page view; pages beyond a record go nowhere.
    struct Go {
        int record, inRecord, shown;
    };
    // The order matters: {0, 0} brings the view back to page 0, so the refused entries after it
    // must still show 0. Had {1, 5} run on past its record of five pages, it would show page 8,
    // and {2, -1} would show page 7.
    const Go goes[] = {{1, 4, 7}, {2, 1, 9}, {0, 0, 0}, {1, 5, 0}, {3, 0, 0}, {-1, 0, 0},
                       {2, -1, 0}};
    for (const Go& g : goes) {
        SCOPED_TRACE(std::to_string(g.record) + "/" + std::to_string(g.inRecord));
        m.model.GoToRecordPage(g.record, g.inRecord);
        EXPECT_EQ(AVPageViewGetPageNum(m.model.pageView()), g.shown);
    }
}

TEST(PDFVTData, ATreeThatMissesPagesWarnsAndTheDocumentStaysBound) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const std::filesystem::path file = dir.path() / "short.pdf";
    {
        // The inner scope detaches and closes the source document before its copy is opened, while
        // the outer folder keeps the copy on disk.
        BoundModel m(5);
        ASSERT_TRUE(m.bound);
        PDFTool* tool = m.model.GetPDFTool();
        ASSERT_TRUE(tool->createDPartRoot());
        // Pages 0-1 and 2-3 are covered and page 4 of the five is left out on purpose.
        ASSERT_TRUE(tool->addDPartRange(0, 1));
        ASSERT_TRUE(tool->addDPartRange(2, 3));
        m.view->saveCopy(file);
    }
    HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    EXPECT_TRUE(IsPDFVTView(view.view()));
    ToolRunContext run(GetStringTable());
    // Collecting is switched on before the attach so that the warning raised during it can be read
    // back from the run context.
    run.SetCollectMode(true);
    PDFVTData model;
    EXPECT_TRUE(model.AttachDocument(&run, view.view()));
    EXPECT_EQ(model.recordCount(), 2);
    EXPECT_EQ(run.highestSeverity(), kInfoWarning);
    EXPECT_NE(run.joinedText().find(L"do not cover"), std::wstring::npos);
    // The page no record holds.
    model.SetCurrentPage(4);
    // Both start at 0, a valid answer, so the -1 values prove that a failed search overwrites its
    // outputs too.
    int record = 0, inRecord = 0;
    EXPECT_FALSE(model.FindRecordOfPage(record, inRecord));
    EXPECT_EQ(record, -1);
    EXPECT_EQ(inRecord, -1);
    model.DetachDocument();
    EXPECT_EQ(model.GetPDFTool(), nullptr);
    EXPECT_EQ(model.recordTree(), nullptr);
}

TEST(PDFVTData, TheAutoOpenOptionStoresOnlyItsOffValue) {
    // The settings hold only an unrelated key, so the option starts out missing, which reads as
    // on. Switching it on again removes the key instead of storing a 1.
    settingstest::Settings settings("JPEGQ=90\n");
    EXPECT_TRUE(PDFVTData::GetAutoOpen());
    EXPECT_EQ(settings.value("PDFVT_AUTO"), "<missing>");
    PDFVTData::SetAutoOpen(false);
    EXPECT_FALSE(PDFVTData::GetAutoOpen());
    EXPECT_EQ(settings.value("PDFVT_AUTO"), "0");
    PDFVTData::SetAutoOpen(true);
    EXPECT_TRUE(PDFVTData::GetAutoOpen());
    EXPECT_EQ(settings.value("PDFVT_AUTO"), "<missing>");
    // No view: no variable-data view.
    EXPECT_FALSE(IsPDFVTView(nullptr));
}
