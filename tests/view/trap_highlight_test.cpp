// The trap editor's highlight in the host's page view: the traps of the scope show in the
// view's own drawn image in the colour; removed, the view shows the page alone again, the
// page holds no "THilight" and the document's modified mark is as it was.
#include <gtest/gtest.h>

#include <memory>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/page_view_host.h"
#include "view/trap_ui_handler.h"

namespace {

class TrapHighlightTest : public viewtest::PageViewHost {
protected:
    // The shown page becomes cyan beside magenta (the magenta traps against the cyan along
    // x = 100 pt), opened as a trap model with its traps computed.
    void open() {
        PDPage pdPage = PDDocAcquirePage(pd_, 0);
        CosObj dict = PDPageGetCosObj(pdPage);
        CosDoc cos = PDDocGetCosDoc(pd_);
        CosDictPut(dict, ASAtomFromString("Contents"),
                   costest::stream(cos,
                                   "0.5 0 0 0 k 20 20 80 160 re f 0 1 0 0 k 100 20 80 160 re f\n",
                                   costest::dict(cos)));
        CosDictPut(dict, ASAtomFromString("KRVS_Tools"), costest::dict(cos));
        PDPageNotifyContentsDidChangeEx(pdPage, true);
        PDPageRelease(pdPage);
        PDDocClearFlags(pd_, PDDocNeedsSave);
        AVPageViewDrawNow(pv_);
        // 1 mm: a band of about three pixels at zoom 1.
        params.WidthX = params.WidthY = 1000;
        Page::TrapOptions o;
        page = ObjRef<Page>::adopt(
            new Page(pd_, 0, work.path().c_str(), &info, nullptr, nullptr, o));
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
        handler = std::make_unique<TrapUIHandler>(page.get(), table);
    }
    // The trap model and the handler go before the document closes.
    void TearDown() override {
        if (handler)
            handler->RemoveHighlight(pv_, false);
        handler.reset();
        page = ObjRef<Page>();
        PageViewHost::TearDown();
    }
    CosObj tools() {
        PDPage pdPage = PDDocAcquirePage(pd_, 0);
        CosObj t = pdfDictGet(PDPageGetCosObj(pdPage), "KRVS_Tools");
        PDPageRelease(pdPage);
        return t;
    }

    fptest::TempDir work;
    AnyInfo info;
    TrapColor table;
    TrapParams params;
    ObjRef<Page> page;
    std::unique_ptr<TrapUIHandler> handler;
};

} // namespace

TEST_F(TrapHighlightTest, TrapsShowInTheViewAndLeaveNoTraceWhenRemoved) {
    open();
    handler->SelectAll();
    ASSERT_EQ(handler->CountTraps(2), 1);
    const auto before = shown();
    EXPECT_EQ(difference(before, pageImage()), "");
    // Scope 0 without a current trap draws nothing and writes nothing into the page.
    handler->descr().SetTrap(nullptr);
    handler->HighlightTraps(pv_, 1, 0, 0, 0);
    EXPECT_FALSE(handler->IsHighlighted());
    EXPECT_EQ(CosObjGetType(pdfDictGet(tools(), "THilight")), CosNull);

    handler->HighlightTraps(pv_, 0, 1, 0, 2);
    AVPageViewDrawNow(pv_);
    ASSERT_TRUE(handler->IsHighlighted());
    CosObj forms = pdfDictGet(tools(), "THilight");
    ASSERT_EQ(CosObjGetType(forms), CosArray);
    EXPECT_EQ(CosArrayLength(forms), 1);
    EXPECT_EQ(PDDocGetFlags(pd_) & PDDocNeedsSave, 0) << "highlighting alone changes nothing";
    // The band right of x = 100 pt (2.8 pt wide) shows green in the view's own image; the page does not.
    AVDevCoord x = 0, y = 0;
    const ASFixedPoint onBand{ASFloatToFixed(101.4), ASFloatToFixed(100)};
    AVPageViewPointToDevice(pv_, &onBand, &x, &y);
    EXPECT_EQ(pixel(x, y) & 0x00FF00u, 0x00FF00u) << std::hex << pixel(x, y);
    EXPECT_NE(pixel(x, y), pagePixel(x, y));
    EXPECT_NE(difference(shown(), pageImage()), "");

    handler->RemoveHighlight(pv_, true);
    EXPECT_FALSE(handler->IsHighlighted());
    EXPECT_EQ(CosObjGetType(pdfDictGet(tools(), "THilight")), CosNull);
    EXPECT_EQ(difference(shown(), pageImage()), "");
    EXPECT_EQ(PDDocGetFlags(pd_) & PDDocNeedsSave, 0);
}
