// The document of a model's run over a file: its status line, the page selection fitted to the
// file's pages, and a file that does not open (its messages shown, the file as it was).
#include "toolui/dialog_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/doc/pdf_tool_x.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

namespace {

class RecordingList : public ReportList {
public:
    int AddNarrowText(int level, const char* text, ReportRepeat) override {
        lines.push_back(std::to_string(level) + " " + text);
        return 1;
    }
    int AddText(int level, const wchar_t* text, ReportRepeat) override {
        lines.push_back(std::to_string(level) + " " + std::string(text, text + wcslen(text)));
        return 1;
    }
    void Clear() override { lines.clear(); }
    std::vector<std::string> lines;
};

} // namespace

TEST(OpenRunDocument, AFileGetsAStatusLineAndTheSelectionFittedToItsPages) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const auto file = dir.path() / "five pages.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 5));
    ToolRunContext run(GetStringTable());
    RecordingList list;
    run.reportList = &list;
    DialogData model;
    model.AttachDocument(&run, nullptr); // no view: only the run context is taken

    // Without a path the model's own object: the base has none.
    std::unique_ptr<PDFToolX> opened;
    PageRange range(10, 0);
    EXPECT_EQ(model.OpenRunDocument(nullptr, range, FileRange::SelectionKept, opened), nullptr);
    EXPECT_EQ(opened, nullptr);

    struct Case {
        FileRange keep;
        int32_t mode, first, last, current;
        int32_t wantFirst, wantLast, wantCurrent;
    } cases[] = {
        // keep: the selection 3..8 of ten pages is cut to the file's five.
        {FileRange::SelectionKept, PageRange::kPageList, 3, 8, 6, 3, 4, 4},
        // not keep: all pages, current page 0.
        {FileRange::AllPages, PageRange::kPageList, 3, 8, 6, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep == FileRange::SelectionKept ? "selection kept" : "all pages");
        list.lines.clear();
        PageRange r(10, c.mode, c.first, c.last, c.current);
        PDFTool* tool = model.OpenRunDocument(file.c_str(), r, c.keep, opened);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool, opened.get());
        EXPECT_EQ(tool->numPages(), 5);
        EXPECT_EQ(r.pageCount(), 5);
        EXPECT_EQ(r.first(), c.wantFirst);
        EXPECT_EQ(r.last(), c.wantLast);
        EXPECT_EQ(r.current(), c.wantCurrent);
        ASSERT_EQ(list.lines.size(), 1u);
        EXPECT_EQ(list.lines[0], "4 five pages.pdf");
        EXPECT_EQ(run.info()->count(), 0);
    }
}

TEST(OpenRunDocument, AFileThatDoesNotOpenShowsItsMessagesAndStaysAsItWas) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const auto file = dir.path() / "broken.pdf";
    fptest::writeFile(file, "%PDF-1.4\nnot a document\n");
    ToolRunContext run(GetStringTable());
    RecordingList list;
    run.reportList = &list;
    DialogData model;
    model.AttachDocument(&run, nullptr);
    std::unique_ptr<PDFToolX> opened;
    PageRange range(3, 0);
    EXPECT_EQ(model.OpenRunDocument(file.c_str(), range, FileRange::SelectionKept, opened),
              nullptr);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(range.pageCount(), 3);
    // The status line stays and the open's error follows it.
    ASSERT_GE(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[0], "4 broken.pdf");
    EXPECT_EQ(list.lines[1].substr(0, 2), "2 ");
    EXPECT_EQ(fptest::readFile(file), "%PDF-1.4\nnot a document\n");
}
