// Mark forms managers on the host's active document: the page of its page view, the page
// followed when the view moves, the document kept open while the manager lives, and a clear
// error when no document is active.
#include <gtest/gtest.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "core/app_run.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "views/view_state.h"

using namespace costest;

TEST(FormsPDFManager, OnTheActiveDocument) {
    bindHost();
    const double cyan[4] = {1, 0, 0, 0};
    const double at[6] = {1, 0, 0, 1, 100, 100};
    if (!AVAppGetActiveDoc()) {
        PagePDFManager none;
        EXPECT_TRUE(none.info().hasErrors());
        EXPECT_EQ(none.currentPage(), -1);
        EXPECT_EQ(none.AddRectangle(10, 10, at, MarkColor(cyan), 1.0), -1);
        EXPECT_FALSE(none.UpdateCurrentPage());
    }
    // Documents become active through the host's windows.
    if (!fphost::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fphost::Views::reset(true);
    // With a display given, windows that did not start fail the test: a skip would pass it.
    ASSERT_TRUE(fphost::Views::instance().hasUI()) << "the host's windows did not start";
    PDDoc pd = PDDocCreate();
    for (int i = 0; i < 3; ++i) {
        const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
        PDPageRelease(PDDocCreatePage(pd, i - 1, box));
    }
    AVDoc av = AVDocOpenFromPDDoc(pd, nullptr);
    ASSERT_NE(av, nullptr);
    PDDocRelease(pd); // the view holds the document now
    if (AVAppGetActiveDoc() != av) {
        AVDocClose(av, true);
        FAIL() << "the host did not make the opened document active";
    }
    AVPageView view = AVDocGetPageView(av);
    if (view)
        AVPageViewGoTo(view, 1);
    {
        BarcodePDFManager m{FilePath()};
        EXPECT_FALSE(m.info().hasErrors());
        EXPECT_EQ(m.currentPage(), view ? 1 : 0);
        EXPECT_EQ(m.tool()->getPDDoc(), pd);
        PagePDFManager pages;
        const int i = pages.AddRectangle(40, 20, at, MarkColor(cyan), 1.0);
        ASSERT_GE(i, 0);
        pages.RefreshPage();
        if (view) {
            AVPageViewGoTo(view, 2);
            EXPECT_TRUE(pages.UpdateCurrentPage());
            EXPECT_EQ(pages.currentPage(), 2);
            EXPECT_EQ(pages.list()->count(), 0); // the other page's marks
            EXPECT_FALSE(pages.UpdateCurrentPage());
        }
        // The managers' references keep the document after its window closed.
        AVDocClose(av, true);
        EXPECT_EQ(pages.tool()->numPages(), 3);
        EXPECT_GE(pages.AddRectangle(10, 10, at, MarkColor(cyan), 1.0), 0);
    }
    fphost::Views::reset(false);
}
