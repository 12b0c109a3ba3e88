// The trap editor's highlight in the host's page view: the traps of the scope show in the
// view's own drawn image in the colour; removed, the view shows the page alone again, the
// page holds no "THilight" and the document's modified mark is as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/page.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/cpe_app_if_pdf.h"
#include "view/cpe_dc_pdf.h"
#include "view/page_view_drawing.h"
#include "view/page_view_host.h"
#include "view/trap_ui_handler.h"

namespace {

class TrapHighlightTest : public viewtest::PageViewHost {
protected:
    // The shown page becomes cyan beside magenta (the magenta traps against the cyan along
    // x = 100 pt), opened as a trap model with its traps computed.
    void open() {
        setPage();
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
    void setPage() {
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
    }
    // The trap model and the handler go before the document closes.
    void TearDown() override {
        if (handler)
            handler->RemoveHighlight(pv_, ViewRedraw::Later);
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

    handler->RemoveHighlight(pv_, ViewRedraw::Now);
    EXPECT_FALSE(handler->IsHighlighted());
    EXPECT_EQ(CosObjGetType(pdfDictGet(tools(), "THilight")), CosNull);
    EXPECT_EQ(difference(shown(), pageImage()), "");
    EXPECT_EQ(PDDocGetFlags(pd_) & PDDocNeedsSave, 0);
}

namespace {

// The saved file uncompressed, as text.
std::string qdfText(const std::filesystem::path& file) {
    fptest::RunResult r =
        fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable", file.string(), "-"});
    EXPECT_EQ(r.exitCode, 0);
    return r.out;
}

} // namespace

// A save while the editor shows a preview and a highlight on a trapped page writes the page
// with its real (trapped) contents, without "TrapSave", "THilight" or the preview's state; afterwards both are shown
// again and the document is clean.
TEST_F(TrapHighlightTest, ASaveDuringAPreviewWritesTheRealPage) {
    setPage();
    params.WidthX = params.WidthY = 1000;
    PDFTrap tool(pd_, FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
    ASSERT_TRUE(
        tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr));
    PDDocClearFlags(pd_, PDDocNeedsSave);
    const std::string real = costest::streamData(contents());
    ASSERT_NE(real.find("/KRVS_Trap"), std::string::npos);
    ASSERT_TRUE(tool.beginTrapEdit(nullptr, &table, &params, 0, PDFTrap::FontCheck::Skipped))
        << info.count();
    const double red[3] = {1, 0, 0};
    tool.showTrapPreview(&table, &params,
                         {.traps = true, .trapHighlight = true, .rgb = red, .notify = true});
    ASSERT_TRUE(tool.isPreviewShown());
    ASSERT_NE(costest::streamData(contents()), real);
    handler = std::make_unique<TrapUIHandler>(tool.pageModel(), table);
    handler->SelectAll();
    ASSERT_GT(handler->CountTraps(2), 0);
    handler->HighlightTraps(pv_, 0, 1, 0, 2);
    ASSERT_TRUE(handler->IsHighlighted());
    EXPECT_EQ(PDDocGetFlags(pd_) & PDDocNeedsSave, 0);

    const std::string json = saveAndDumpJson("during.pdf");
    for (const char* key : {"TrapSave", "THilight", "s7T"})
        EXPECT_EQ(json.find(key), std::string::npos) << key;
    const std::string text = qdfText(dir_ / "during.pdf");
    EXPECT_NE(text.find(real), std::string::npos) << "the page's own contents are written";

    // Shown again after the save, the document still clean.
    EXPECT_TRUE(tool.isPreviewShown());
    EXPECT_NE(costest::streamData(contents()), real);
    EXPECT_EQ(CosObjGetType(pdfDictGet(tools(), "THilight")), CosArray);
    EXPECT_TRUE(handler->IsHighlighted());
    EXPECT_EQ(PDDocGetFlags(pd_) & PDDocNeedsSave, 0);

    // Removed by the editor, a later save is not watched any more.
    handler->RemoveHighlight(pv_, ViewRedraw::Later);
    tool.endTrapEdit();
    EXPECT_EQ(costest::streamData(contents()), real);
    EXPECT_EQ(saveAndDumpJson("after.pdf").find("TrapSave"), std::string::npos);
    EXPECT_EQ(CosObjGetType(pdfDictGet(tools(), "THilight")), CosNull);
    EXPECT_EQ(costest::streamData(contents()), real);
}

// Closing the document while a page is edited ends the editing: the tool keeps nothing of the
// document and can be destroyed afterwards.
TEST_F(TrapHighlightTest, ClosingTheDocumentEndsTheEditing) {
    setPage();
    auto tool = std::make_unique<PDFTrap>(pd_, FilePath(work.path().c_str()), &info, nullptr,
                                          nullptr, FilePath());
    ASSERT_TRUE(tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                 nullptr));
    ASSERT_TRUE(tool->beginTrapEdit(nullptr, &table, &params, 0, PDFTrap::FontCheck::Skipped));
    const double red[3] = {1, 0, 0};
    tool->showTrapPreview(&table, &params,
                          {.traps = true, .trapHighlight = true, .rgb = red, .notify = true});
    ASSERT_TRUE(tool->isPreviewShown());
    ASSERT_NE(tool->pageModel(), nullptr);
    AVDocClose(doc_, true);
    doc_ = nullptr;
    PDDocRelease(pd_);
    pd_ = nullptr;
    EXPECT_EQ(tool->pageModel(), nullptr);
    EXPECT_FALSE(tool->isPreviewShown());
    EXPECT_EQ(tool->pageModelIndex(), -1);
    tool.reset();
}

// Editing the current trap's outline in the polygon editor: its outline is loaded, the edited
// outline becomes the trap's, undo gives the old one back; a cancelled edit changes nothing.
TEST_F(TrapHighlightTest, TheCurrentTrapsOutlineIsEditedAndUndone) {
    open();
    handler->SelectAll();
    ContMod* t = handler->descr().trap;
    ASSERT_NE(t, nullptr);
    ObjRef<ObjRect> before = ObjRef<ObjRect>::adopt(t->getBBox());
    ASSERT_TRUE(before);
    handler->pageView = pv_;
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "kept");
        cPE_CoordTransPDF trans(handler.get());
        cPE_App_IF_PDF appIF(&trans);
        ASSERT_TRUE(handler->BeginEdit(&appIF));
        ASSERT_FALSE(appIF.kernel.Polygons().empty());
        for (cPE_Polygon* poly : appIF.kernel.Polygons())
            appIF.kernel.SelectPolygon(poly);
        // 10 points to the right (model micrometres).
        ASSERT_TRUE(appIF.kernel.MovePolygonsBy(10 * 25400.0 / 72, 0));
        EXPECT_TRUE(handler->EndEdit(&appIF, cancelled ? EditEnd::Cancelled : EditEnd::Applied));
        ContMod* now = handler->descr().trap;
        ASSERT_EQ(now, t);
        ObjRef<ObjRect> after = ObjRef<ObjRect>::adopt(now->getBBox());
        ASSERT_TRUE(after);
        EXPECT_NEAR(after->x0 - before->x0, cancelled ? 0 : 10 * 25400.0 / 72, 1);
        EXPECT_EQ(handler->CanUndo(), !cancelled);
    }
    ASSERT_TRUE(handler->Undo());
    ContMod* back = handler->FindTrap(handler->layer(1), handler->layer(0));
    ASSERT_NE(back, nullptr);
    ObjRef<ObjRect> undone = ObjRef<ObjRect>::adopt(back->getBBox());
    EXPECT_NEAR(undone->x0, before->x0, 1);
    // Without a current trap nothing is loaded.
    handler->descr().SetTrap(nullptr);
    cPE_CoordTransPDF trans(handler.get());
    cPE_App_IF_PDF appIF(&trans);
    EXPECT_FALSE(handler->BeginEdit(&appIF));
    EXPECT_TRUE(appIF.kernel.Polygons().empty());
}

// Invalidating the selection repaints the selected layers' area and the neighbour's box grown
// by 2 points, and nothing else: the magenta square (100..180 pt) selected, its neighbour the
// cyan one (20..100 pt). Paint drawn over both comes off; paint right of them stays.
TEST_F(TrapHighlightTest, InvalidatingTheSelectionRepaintsItsLayersAndTheNeighbour) {
    open();
    handler->ToggleAt(140, 100, nullptr);
    ASSERT_EQ(handler->CountSelected(), 1);
    ASSERT_NE(handler->descr().neighbour, nullptr);
    auto device = [&](double x0, double y0, double x1, double y1) {
        const ASFixedRect r{ASFloatToFixed(x0), ASFloatToFixed(y1), ASFloatToFixed(x1),
                            ASFloatToFixed(y0)};
        AVDevRect d{};
        AVPageViewRectToDevice(pv_, &r, &d);
        return d;
    };
    struct Case {
        double x0, x1;
        bool repainted;
    };
    const Case cases[] = {{19, 179, true}, {60, 140, true}, {200, 280, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        PageViewSetColor(pv_, 0, 1, 0);
        const AVDevRect over = device(c.x0, 30, c.x1, 170);
        AVPageViewDrawRect(pv_, &over);
        ASSERT_NE(difference(shown(), pageImage()), "");
        handler->InvalidateSelection(pv_, ViewRedraw::Now);
        EXPECT_EQ(difference(shown(), pageImage()).empty(), c.repainted);
        AVPageViewInvalidateRect(pv_, nullptr);
        AVPageViewDrawNow(pv_);
    }
}
