// The page assembly window in the in-process host under Xvfb: opened by its factory on the
// active document, checked at its default size and with texts a third longer; the add command
// places the page selected in the documents tree at the middle of the view, the page tag choice
// writes the destination page's tag, undo and redo through the frame's event give the forms
// back, and closing the destination document closes the window.
#include "tools/page_assembly/pa_frame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/os_path.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/docs_rows.h"
#include "support/resize_steps.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/page_assembly/pa_objects.h"
#include "tools/page_assembly/pnl_pa_geom.h"
#include "toolui/docs_view.h"
#include "toolui/go_node.h"
#include "toolui/id_map_drag.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

#include "tools/page_assembly/pa_frame_fixture.h"

namespace {

using patest::PAFrameTest;
namespace fs = std::filesystem;

TEST_F(PAFrameTest, TheWindowPlacesTheSelectedPageTagsThePageUndoesAndClosesWithItsDocument) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetPDDoc(), AVDocGetPDDoc(dest_));
    EXPECT_EQ(PAFactory::Instance()->FindFrame(AVDocGetPDDoc(dest_)), f);
    fptest::WindowCheck check;
    check.name = "page_assembly_frame";
    check.longerTexts = false;
    check.resize = false;
    fptest::WindowCheckReport report;
    fptest::checkShownWindow(f, "default", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
    // Nothing selected in the tree: the add command places nothing.
    f->OnAddObject();
    EXPECT_TRUE(f->View()->FormObjects().empty());
    // The source's first page selected in the tree (its document node opened).
    const int index = f->Container().Find(AVDocGetPDDoc(source_));
    ASSERT_GE(index, 0);
    GONode* docNode =
        f->Docs()->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index);
    ASSERT_NE(docNode, nullptr);
    if (!docNode->expanded)
        docNode->ToggleExpanded(f->Docs()->Context());
    f->Docs()->SelectPage(AVDocGetPDDoc(source_), 0, DocsView::PageScroll::Scrolled);
    std::map<std::wstring, int> picked;
    f->Docs()->CollectPageNodes(picked);
    ASSERT_EQ(picked[L"Ord"], 1);
    f->OnAddObject();
    auto objects = f->View()->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    // In the middle of the visible part.
    GEVRect visible;
    f->View()->get_VisibleRect(visible);
    const GEVRect b = objects[0]->GetBounds();
    EXPECT_NEAR(b.x + b.width / 2, visible.x + visible.width / 2, 1e-6);
    EXPECT_NEAR(b.y + b.height / 2, visible.y + visible.height / 2, 1e-6);
    EXPECT_TRUE(f->Button(PAFrame::kLock)->IsEnabled());
    // Lock and unlock through the buttons.
    fptest::clickButton(f->Button(PAFrame::kLock));
    EXPECT_TRUE(f->View()->AllSelectedLocked());
    EXPECT_TRUE(f->Button(PAFrame::kUnlock)->IsEnabled());
    fptest::clickButton(f->Button(PAFrame::kUnlock));
    EXPECT_TRUE(f->View()->AllSelectedMovable());
    // The page tag.
    fptest::pickChoice(f->TagChoice(), 2);
    EXPECT_EQ(f->Manager()->GetPageMarkKind(), 2);
    // Undo the placement, redo it.
    f->Event(L"DoUndoRedo", 1, 0, 0);
    EXPECT_TRUE(f->View()->FormObjects().empty());
    f->Event(L"DoUndoRedo", 0, 0, 0);
    EXPECT_EQ(f->View()->FormObjects().size(), 1u);
    // Closing the destination document closes the window.
    AVDocClose(dest_, true);
    dest_ = nullptr;
    fptest::pumpWindows();
    EXPECT_TRUE(PAFactory::Instance()->Frames().empty());
}

// The destination's CropBox starts at (10, 10): a position typed in the panel is measured from
// there, so (100, 50) pt puts the form's lower left at (110, 60) of the 200 x 100 pt source.
TEST_F(PAFrameTest, GeometryFieldsMoveSizeAndScaleThePlacedForm) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    PnlPAGeom* geom = f->Geometry();
    ASSERT_NE(geom, nullptr);
    EXPECT_FALSE(geom->m_textX->IsEnabled());
    GEVGraficObject* page = placeFirstSourcePage(f);
    ASSERT_NE(page, nullptr);
    // The panel follows the new selection.
    EXPECT_TRUE(geom->m_textX->IsEnabled());
    EXPECT_TRUE(geom->m_textScaleH->IsEnabled());
    EXPECT_NEAR(geom->Width() * 72, 200, 1e-6);
    EXPECT_NEAR(geom->Height() * 72, 100, 1e-6);
    EXPECT_NEAR(geom->ScaleH(), 1, 1e-9);
    EXPECT_EQ(geom->Tag(), 0);
    auto enter = [](wxTextCtrl* field, const wxString& text) {
        field->SetFocus();
        field->Clear();
        fptest::typeInto(field, text);
        fptest::sendKillFocus(field);
    };
    auto expectMatrix = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3) << i;
    };
    struct Step {
        const char* what;
        int field;
        bool proportional;
        const char* typed;
        std::vector<double> matrix;
        double width, height; // the panel afterwards, points
    } steps[] = {
        {"x", 1001, true, "100pt", {1, 0, 0, 1, 110, -1}, 200, 100},
        {"y", 1002, true, "50pt", {1, 0, 0, 1, 110, 60}, 200, 100},
        {"width, proportional", 1005, true, "100pt", {0.5, 0, 0, 0.5, 110, 60}, 100, 50},
        {"height, free", 1006, false, "100pt", {0.5, 0, 0, 1, 110, 60}, 100, 100},
        {"scale, proportional", 1003, true, "2", {2, 0, 0, 2, 110, 60}, 400, 200},
    };
    int n = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        geom->m_checkProportional->SetValue(st.proportional);
        wxCommandEvent check(wxEVT_CHECKBOX, 1007);
        check.SetEventObject(geom->m_checkProportional);
        check.SetInt(st.proportional);
        geom->m_checkProportional->GetEventHandler()->ProcessEvent(check);
        enter(static_cast<wxTextCtrl*>(geom->FindWindow(st.field)), st.typed);
        std::vector<double> m = savedMatrix(f, "step" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(m.size(), 6u);
        std::vector<double> want = st.matrix;
        if (want[5] < 0)
            want[5] = m[5]; // y not set yet
        expectMatrix(m, want);
        // The panel shows what the page now holds.
        EXPECT_NEAR(geom->Width() * 72, st.width, 1e-3);
        EXPECT_NEAR(geom->Height() * 72, st.height, 1e-3);
        EXPECT_NEAR(geom->PositionX() * 72, 100, 1e-3);
    }
    // One undo gives the form back its size before the scale.
    f->Event(L"DoUndoRedo", 1, 0, 0);
    expectMatrix(savedMatrix(f, "undone.pdf"), {0.5, 0, 0, 1, 110, 60});
    // A position transfer with no other placement of the source page: the panel says 0.
    EXPECT_EQ(f->TransferPosition(), 0);
    ASSERT_EQ(geom->Messages().GetRowCount(), 1);
    EXPECT_NE(geom->Messages().GetRowText(0).find(L"0"), std::wstring::npos);
}

// The documents tree shows its rows whole in English and German, at 96 and 144 dpi: in the
// window's own image each row's text is drawn to its measured end, short of the tree's edge.
TEST_F(PAFrameTest, TheDocumentsTreeShowsItsRowsWhole) {
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<fptest::GermanTexts> texts;
        if (german)
            texts.emplace();
        PAFrame* f = launch();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fptest::docsRowsFault(f, "pa_tree_rows_", german, 1), "");
        f->CloseFrame();
        fptest::pumpWindows();
    }
}

TEST_F(PAFrameTest, LongerTextsStillFitTheWindow) {
    fptest::WindowCheck check;
    check.name = "page_assembly_frame_checked";
    check.resize = false;
    check.mayDrawNothing = {"button"};
    const auto report = fptest::checkWindow(
        []() -> wxWindow* { return PAFactory::Instance()->CreateFrame(); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}

} // namespace

namespace {

// The frame's client point over a view point of the destination view.
wxPoint paClientAt(PAFrame* f, const GEVPoint& p) {
    GEVPoint d;
    f->View()->get_DC().PageToDevicePoint(p, d);
    return f->ScreenToClient(f->View()->ClientToScreen(wxPoint(int(d.x), int(d.y))));
}

bool paHas(wxMenu* menu, const char* key) {
    return menu->FindItem(QVXProperties::Instance().GetId(key)) != nullptr;
}

bool paEnabled(wxMenu* menu, const char* key) {
    wxMenuItem* item = menu->FindItem(QVXProperties::Instance().GetId(key));
    return item && item->IsEnabled();
}

TEST_F(PAFrameTest, TheContextMenuOffersWhatTheSelectionAllowsAndItsCommandsAct) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    PADestView* v = f->View();
    const GEVRect d = v->GetDestPageRect();
    const wxPoint corner = paClientAt(f, {d.x + 0.2, d.y + 0.2});
    // Nothing selected, no undo states: no transfer, no undo or redo; delete and the turns off.
    wxMenu* menu = f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    for (const char* key : {"IDS_MN_ZOOMIN", "IDS_MN_LASTVIEW", "IDS_MN_ADDRECT",
                            "IDS_MN_ADDCOLORSTRIP", "IDS_MN_DELETE", "IDS_MN_INFRONT",
                            "IDS_MN_ROTATE", "IDS_MN_ORIENT90", "IDS_MN_MIRRORHORZ"})
        EXPECT_TRUE(paHas(menu, key)) << key;
    EXPECT_FALSE(paHas(menu, "IDS_MN_TRANSFER_POS"));
    EXPECT_FALSE(paHas(menu, "IDS_MN_UNDO"));
    EXPECT_FALSE(paHas(menu, "IDS_MN_REDO"));
    EXPECT_FALSE(paEnabled(menu, "IDS_MN_DELETE"));
    EXPECT_FALSE(paEnabled(menu, "IDS_MN_ORIENT90"));
    // A placed page leaves one undo state: undo offered, redo there but off.
    GEVGraficObject* page = placeFirstSourcePage(f);
    ASSERT_NE(page, nullptr);
    menu = f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
    EXPECT_TRUE(paEnabled(menu, "IDS_MN_UNDO"));
    EXPECT_TRUE(paHas(menu, "IDS_MN_REDO"));
    EXPECT_FALSE(paEnabled(menu, "IDS_MN_REDO"));
    // The placed page is a page with its source's identity: the transfer is offered.
    EXPECT_TRUE(paHas(menu, "IDS_MN_TRANSFER_POS"));
    EXPECT_TRUE(paEnabled(menu, "IDS_MN_ORIENT90"));
    f->OnMenuId(QVXProperties::Instance().GetId("IDS_MN_TRANSFER_POS"));
    ASSERT_EQ(f->Geometry()->Messages().GetRowCount(), 1);
    EXPECT_NE(f->Geometry()->Messages().GetRowText(0).find(L"0"), std::wstring::npos);
    // A quarter turn and a mirror from the menu change the placed form's matrix.
    struct Step {
        const char* key;
        double a, b, c, dd;
    } steps[] = {{"IDS_MN_ORIENT90", 0, 1, -1, 0},
                 {"IDS_MN_ORIENT0", 1, 0, 0, 1},
                 {"IDS_MN_MIRRORHORZ", -1, 0, 0, 1}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
        f->OnMenuId(QVXProperties::Instance().GetId(s.key));
        const std::vector<double> m = savedMatrix(f, "menu" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(m.size(), 6u);
        EXPECT_NEAR(std::fabs(m[0]), std::fabs(s.a), 1e-3);
        EXPECT_NEAR(m[0], s.a, 1e-3);
        EXPECT_NEAR(std::fabs(m[1]), std::fabs(s.b), 1e-3);
        EXPECT_NEAR(std::fabs(m[2]), std::fabs(s.c), 1e-3);
        EXPECT_NEAR(m[3], s.dd, 1e-3);
    }
    // Undo from the menu gives the turn before the mirror back.
    f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
    f->OnMenuId(QVXProperties::Instance().GetId("IDS_MN_UNDO"));
    const std::vector<double> back = savedMatrix(f, "menu_undo.pdf");
    ASSERT_EQ(back.size(), 6u);
    EXPECT_NEAR(back[0], 1, 1e-3);
    // Locked: delete and the turns are off.
    fptest::clickButton(f->Button(PAFrame::kLock));
    menu = f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
    EXPECT_FALSE(paEnabled(menu, "IDS_MN_DELETE"));
    EXPECT_FALSE(paEnabled(menu, "IDS_MN_MIRRORVERT"));
    // A mask rectangle at the click, from the menu.
    f->ContextMenuAt(corner, MenuDisplay::BuiltOnly);
    f->OnMenuId(QVXProperties::Instance().GetId("IDS_MN_ADDRECT"));
    ASSERT_EQ(v->FormObjects().size(), 2u);
    EXPECT_EQ(v->FormObjects()[1]->get_Name(), L"MaskRect");
    const GEVRect mb = v->FormObjects()[1]->GetBounds();
    EXPECT_NEAR(mb.x + mb.width / 2, d.x + 0.2, 0.03);
    EXPECT_NEAR(mb.y + mb.height / 2, d.y + 0.2, 0.03);
    // On the documents tree the menu holds that view's items only.
    const wxPoint tree = f->ScreenToClient(f->Docs()->ClientToScreen(wxPoint(5, 5)));
    menu = f->ContextMenuAt(tree, MenuDisplay::BuiltOnly);
    EXPECT_FALSE(paHas(menu, "IDS_MN_ZOOMIN"));
    EXPECT_FALSE(paHas(menu, "IDS_MN_ADDRECT"));
    EXPECT_GT(menu->GetMenuItemCount(), 0u);
}

// Ctrl+Z and Ctrl+Shift+Z undo and redo wherever the focus is in the window (the frame heard
// keys only while it had the focus itself, so from the documents tree they did nothing): the page
// saved after the key from the tree draws no form, after the redo it draws the placed one again
// (pikepdf reads the saved copies).
TEST_F(PAFrameTest, CtrlZFromTheDocumentsTreeUndoesAndCtrlShiftZRedoes) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(placeFirstSourcePage(f), nullptr);
    auto formsDrawn = [&](const std::string& name) {
        const fs::path file = dir_ / name;
        doctest::saveCopy(*f->Manager()->tool(), file);
        const auto r =
            fptest::runProgram({fptest::python3(), patest::paFrameScript("pa_read.py").string(),
                                "matrices", file.string(), "1"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return fptest::numberRows(r.out).size();
    };
    EXPECT_EQ(formsDrawn("placed.pdf"), 1u);
    fptest::pressKeyIn(f->Docs(), GDK_KEY_z, GDK_CONTROL_MASK);
    fptest::pumpWindows();
    EXPECT_TRUE(f->View()->FormObjects().empty());
    EXPECT_EQ(formsDrawn("undone.pdf"), 0u);
    // The view draws the page as the undo left it, as mutool draws the saved copy (it kept
    // showing the form it took off).
    // (Read until it does: under load the view may still be drawing.)
    double undone = -1;
    fptest::waitForWindows([&] {
        undone = patest::destinationDiffers(f, dir_ / "undone.pdf", "page_assembly_undone");
        return undone >= 0 && undone < 0.03;
    });
    EXPECT_GE(undone, 0);
    EXPECT_LT(undone, 0.03);
    fptest::pressKeyIn(f->Docs(), GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    fptest::pumpWindows();
    EXPECT_EQ(f->View()->FormObjects().size(), 1u);
    EXPECT_EQ(formsDrawn("redone.pdf"), 1u);
    // The form is back in the view: the page no longer matches the one without it.
    double redone = -1;
    fptest::waitForWindows([&] {
        redone = patest::destinationDiffers(f, dir_ / "undone.pdf", "page_assembly_redone");
        return redone > 0.05;
    });
    EXPECT_GT(redone, 0.05);
    // In a text field the keys stay the field's own.
    const size_t before = f->View()->FormObjects().size();
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("text", f->Geometry()));
    if (field) {
        fptest::pressKeyIn(field, GDK_KEY_z, GDK_CONTROL_MASK);
        fptest::pumpWindows();
        EXPECT_EQ(f->View()->FormObjects().size(), before);
    }
}

// The destination page is drawn with its own content (it was drawn blank: the page took the
// view's inches for device pixels): the window's image of the page is mutool's drawing of the
// destination, at 96 and 144 dpi.
TEST_F(PAFrameTest, TheDestinationPageIsDrawnAsMutoolDrawsIt) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    const fs::path saved = dir_ / "destination.pdf";
    doctest::saveCopy(*f->Manager()->tool(), saved);
    const char* dpi = std::getenv("FP_TEST_DPI");
    // (Read until it does: under load the view may still be drawing.)
    double share = -1;
    fptest::waitForWindows([&] {
        share = patest::destinationDiffers(
            f, saved, std::string("page_assembly_destination_") + (dpi ? dpi : "96"));
        return share >= 0 && share < 0.03;
    });
    EXPECT_GE(share, 0);
    EXPECT_LT(share, 0.03);
}

// The destination page shown whole stays whole as the frame changes size, also once the page
// was fitted to the view's width: the frame chose its fit from the view's size before the
// change, and a wider frame fitted the width again, which cut the page at the view's top. At
// each size the view's edges show no paper and the page is drawn as mutool draws it, at
// 96 and 144 dpi.
TEST_F(PAFrameTest, TheDestinationPageStaysWholeAsTheFrameChangesSize) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    const fs::path saved = dir_ / "destination.pdf";
    doctest::saveCopy(*f->Manager()->tool(), saved);
    fptest::resizeThroughSteps(
        f, f->View(), f->GetSize(), "page_assembly_resized", [&](bool width) { f->FitView(width); },
        [&](const std::string& image) { return patest::destinationDiffers(f, saved, image); });
}

// Moving the sash widens the geometry panel's message column to the list's new width, also at
// the window's least width with larger texts: the documents pane's least width is its own, not
// the view's too.
TEST_F(PAFrameTest, TheSashMovesThePanesAndTheFrameSizeIsFollowed) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    auto* splitter = static_cast<wxSplitterWindow*>(f->View()->GetParent());
    const int before = splitter->GetSashPosition();
    const int column = f->Geometry()->m_listMessages->GetColumnWidth(0);
    splitter->SetSashPosition(before + 40);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, splitter);
    moved.SetSashPosition(before + 40);
    moved.SetEventObject(splitter);
    splitter->GetEventHandler()->ProcessEvent(moved);
    fptest::pumpWindows();
    wxListCtrl* list = f->Geometry()->m_listMessages;
    EXPECT_TRUE(fptest::waitForWindows([&] { return list->GetColumnWidth(0) > column; }));
    EXPECT_EQ(list->GetColumnWidth(0), list->GetClientSize().x);
    // A larger frame keeps the page in view.
    const wxSize size = f->GetSize();
    f->SetSize(size.x + 100, size.y + 80);
    EXPECT_TRUE(fptest::waitForWindows([&] { return f->GetSize().x == size.x + 100; }));
    fptest::pumpWindows();
    GEVRect visible, page = f->View()->GetDestPageRect();
    f->View()->get_VisibleRect(visible);
    EXPECT_LE(visible.x, page.x + 1e-6);
    EXPECT_GE(visible.x + visible.width, page.x + page.width - 1e-6);
    // Pushed toward the tree, the sash stops where the documents pane still shows each of its
    // buttons whole; pushed toward the view, it stops where the view keeps its least width.
    for (const int pushed : {1, splitter->GetClientSize().x - 1}) {
        SCOPED_TRACE(pushed);
        splitter->SetSashPosition(pushed);
        fptest::pumpWindows();
        wxWindow* pane = splitter->GetWindow1();
        EXPECT_TRUE(fptest::waitForWindows([&] {
            for (int id = 600; id <= 606; ++id) {
                const wxBitmapButton* b = f->Button(id);
                if (!b || b->GetRect().GetRight() >= pane->GetClientSize().x)
                    return false;
            }
            return true;
        })) << "pane " << pane->GetClientSize().x;
        EXPECT_GE(splitter->GetWindow2()->GetSize().x, splitter->GetMinimumPaneSize());
    }
}

// After a sash move the documents tree's thumbnails fit its new width, narrower and back: in
// the window's image they end as far short of the tree's edge as before, at 96 and 144 dpi. The
// sash's notice comes while the tree has its old width, and a scale chosen there from that
// width and the move was not the one of the width the tree then took.
TEST_F(PAFrameTest, TheTreesThumbnailsFitItsWidthAfterTheSashMoves) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    auto* splitter = static_cast<wxSplitterWindow*>(f->View()->GetParent());
    ASSERT_TRUE(fptest::showFirstDocumentsPages(f, f->Docs()));
    const char* dpi = std::getenv("FP_TEST_DPI");
    // (From its least width: wider, then back.)
    for (const int by : {50, -50}) {
        SCOPED_TRACE(by);
        EXPECT_EQ(fptest::sashMoveThumbnailsFault(
                      f, splitter, f->Docs(), by,
                      fptest::windowImageFile(std::string("pa_tree_thumbnails_") +
                                              (dpi ? dpi : "96") + (by > 0 ? "_wider" : "_back"))),
                  "");
    }
}

} // namespace

namespace {

// A press on a page of the tree and a move past the drag distance start the "IdMap" drag; its
// data, dropped on the view away from the bull's-eyes, places that page centred at the drop;
// the same data after the drag ended is refused. A press without a move starts nothing.
TEST_F(PAFrameTest, ATreePageDraggedOntoTheViewIsPlacedAtTheDrop) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    const int index = f->Container().Find(AVDocGetPDDoc(source_));
    ASSERT_GE(index, 0);
    GONode* docNode =
        f->Docs()->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index);
    ASSERT_NE(docNode, nullptr);
    // (as a click on its knob opens it)
    if (!docNode->expanded) {
        docNode->ToggleExpanded(f->Docs()->Context());
        f->Docs()->OnNodeToggled(docNode);
    }
    f->Docs()->UpdateLayout();
    fptest::pumpWindows();
    // The tree shows the document's first page.
    GONode* pageNode = f->Docs()->Root()->FindByKindAndProps(L"PageNode", L"Doc", index, L"Ord", 1);
    ASSERT_NE(pageNode, nullptr);
    GEVRect r;
    pageNode->UniteBounds(r);
    GEVPoint device;
    f->Docs()->get_DC().PageToDevicePoint({r.x + r.width / 2, r.y + r.height / 2}, device);
    const wxPoint at(int(device.x), int(device.y));
    auto mouse = [&](wxEventType type, const wxPoint& p) {
        wxMouseEvent e(type);
        e.SetEventObject(f->Docs());
        e.m_x = p.x;
        e.m_y = p.y;
        e.m_leftDown = type != wxEVT_LEFT_UP;
        f->Docs()->GetEventHandler()->ProcessEvent(e);
    };
    std::vector<unsigned char> carried;
    bool liveDuringDrag = false;
    // The drop point: the destination page's lower left quarter, away from every bull's-eye.
    const GEVRect d = f->View()->GetDestPageRect();
    const GEVPoint drop{d.x + d.width * 0.3, d.y + d.height * 0.62};
    GEVPoint dropDevice;
    f->View()->get_DC().PageToDevicePoint(drop, dropDevice);
    auto* target = static_cast<DnDIdMap*>(f->View()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxDragResult result = wxDragNone;
    f->runDrag = [&](wxCustomDataObject& data) {
        const auto* bytes = static_cast<const unsigned char*>(data.GetData());
        carried.assign(bytes, bytes + data.GetSize());
        std::map<std::wstring, int> node;
        liveDuringDrag = IdMapDrag::Read(carried.data(), carried.size(), node);
        EXPECT_EQ(node[L"Doc"], index);
        EXPECT_EQ(node[L"Ord"], 1);
        result = target->Deliver(int(dropDevice.x), int(dropDevice.y), carried.data(),
                                 carried.size(), wxDragCopy);
    };
    // A press alone starts no drag.
    mouse(wxEVT_LEFT_DOWN, at);
    mouse(wxEVT_MOTION, at + wxPoint(1, 0));
    mouse(wxEVT_LEFT_UP, at + wxPoint(1, 0));
    EXPECT_TRUE(carried.empty());
    mouse(wxEVT_LEFT_DOWN, at);
    mouse(wxEVT_MOTION, at + wxPoint(8, 8));
    mouse(wxEVT_MOTION, at + wxPoint(20, 20));
    mouse(wxEVT_LEFT_UP, at + wxPoint(20, 20));
    ASSERT_EQ(carried.size(), sizeof(IdMapDragData));
    EXPECT_TRUE(liveDuringDrag);
    EXPECT_EQ(result, wxDragCopy);
    auto objects = f->View()->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    const GEVRect b = objects[0]->GetBounds();
    EXPECT_NEAR(b.x + b.width / 2, drop.x, 0.02);
    EXPECT_NEAR(b.y + b.height / 2, drop.y, 0.02);
    // pikepdf: the form of the source's first page, unscaled.
    const std::vector<double> m = savedMatrix(f, "dropped.pdf");
    ASSERT_EQ(m.size(), 6u);
    EXPECT_NEAR(m[0], 1, 1e-6);
    // The drag is over: its data is refused.
    EXPECT_EQ(target->Deliver(int(dropDevice.x), int(dropDevice.y), carried.data(), carried.size(),
                              wxDragCopy),
              wxDragNone);
    EXPECT_EQ(f->View()->FormObjects().size(), 1u);
    // A press on an empty place of the tree starts nothing.
    carried.clear();
    const wxSize client = f->Docs()->GetClientSize();
    const wxPoint empty(client.x - 3, client.y - 3);
    mouse(wxEVT_LEFT_DOWN, empty);
    mouse(wxEVT_MOTION, empty - wxPoint(20, 20));
    EXPECT_TRUE(carried.empty());
}

// Undo and redo after the edits that keep no undo state of their own (a mask's colour, the
// page's tag) and after a change of the forms' order: the view shows what the document then
// holds, judged on a saved copy read by independent tools (mutool's drawing of the page
// beside the window's own drawn image, pikepdf's reading of the page's tag), and the next run
// over the document shows the same tag. The view kept a recoloured mask's colour after the
// undo of its move, which put the form of the other colour back; the undo of a page's first
// change put the page back whole, its tag with it, while the tag choice kept the new one.
TEST_F(PAFrameTest, UndoAndRedoShowWhatTheSavedFileHolds) {
    const double red[4] = {0, 1, 1, 0};
    const double blue[4] = {1, 1, 0, 0};
    // Steps on the frame; the steps end with the undo or redo whose result is judged.
    struct Case {
        const char* what;
        std::function<void(PAFrame*, PADestView*, const GEVRect&)> steps;
    };
    auto addMask = [](PAFrame* f, const GEVRect& d, double x, double y) {
        f->ContextMenuAt(paClientAt(f, {d.x + x, d.y + y}), MenuDisplay::BuiltOnly);
        f->OnMenuId(QVXProperties::Instance().GetId("IDS_MN_ADDRECT"));
    };
    auto recolour = [](PAFrame* f, const double cmyk[4]) {
        f->Geometry()->SetColour(MarkColor(cmyk));
        f->Event(L"ColorDidChange", 0, 0, 0);
    };
    auto undo = [](PAFrame* f) { f->Event(L"DoUndoRedo", 1, 0, 0); };
    // The first form of the page alone selected, then brought to the front.
    auto firstToFront = [](PADestView* v) {
        v->DeselectAll(v->get_DC());
        for (PAFormObject* o : v->FormObjects())
            if (o->FormIndex() == 0)
                o->Select(v->get_DC());
        v->BringToFront();
    };
    auto redo = [](PAFrame* f) { f->Event(L"DoUndoRedo", 0, 0, 0); };
    const Case cases[] = {
        {"a mask moved, then recoloured, the move undone",
         [&](PAFrame* f, PADestView* v, const GEVRect& d) {
             addMask(f, d, 0.6, 0.6);
             v->SetPosition(1.2, 1.2, PADestView::Field::Horizontal);
             recolour(f, red);
             undo(f);
         }},
        {"the same undo redone",
         [&](PAFrame* f, PADestView* v, const GEVRect& d) {
             addMask(f, d, 0.6, 0.6);
             v->SetPosition(1.2, 1.2, PADestView::Field::Horizontal);
             recolour(f, red);
             undo(f);
             redo(f);
         }},
        {"a red and a blue mask, the red one brought to the front, undone",
         [&](PAFrame* f, PADestView* v, const GEVRect& d) {
             addMask(f, d, 0.6, 0.6);
             recolour(f, red);
             addMask(f, d, 2.2, 3.2);
             recolour(f, blue);
             firstToFront(v);
             undo(f);
         }},
        {"a page and a red mask, the page brought to the front, undone",
         [&](PAFrame* f, PADestView* v, const GEVRect& d) {
             placeFirstSourcePage(f);
             addMask(f, d, 0.6, 0.6);
             recolour(f, red);
             firstToFront(v);
             undo(f);
         }},
        {"a page placed, the page tagged, the placement undone",
         [&](PAFrame* f, PADestView*, const GEVRect&) {
             placeFirstSourcePage(f);
             fptest::pickChoice(f->TagChoice(), 2);
             undo(f);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAFrame* f = launch();
        ASSERT_NE(f, nullptr);
        PADestView* v = f->View();
        c.steps(f, v, v->GetDestPageRect());
        v->DeselectAll(v->get_DC());
        const std::string name = "pa_undone_" + std::to_string(n++);
        const fs::path saved = dir_ / (name + ".pdf");
        doctest::saveCopy(*f->Manager()->tool(), saved);
        // (Read until it does: under load the view may still be drawing.)
        double share = -1;
        fptest::waitForWindows([&] {
            share = patest::destinationDiffers(f, saved, name);
            return share >= 0 && share < 0.03;
        });
        EXPECT_GE(share, 0);
        // (The view's TrimBox lines are its own.)
        EXPECT_LT(share, 0.03) << "the view does not show what the file holds";
        const auto tag =
            fptest::runProgram({fptest::python3(), patest::paFrameScript("pa_read.py").string(),
                                "tag", saved.string(), "1"});
        ASSERT_EQ(tag.exitCode, 0) << tag.out;
        const char* shown[] = {"none\n", "Security\n", "Register\n"};
        const int choice = f->TagChoice()->GetSelection();
        ASSERT_TRUE(choice >= 0 && choice <= 2);
        EXPECT_EQ(tag.out, shown[choice]);
        f->CloseFrame();
        fptest::pumpWindows();
        // The next run over the document as the undo left it.
        f = launch();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->TagChoice()->GetSelection(), choice);
        f->CloseFrame();
        fptest::pumpWindows();
        // Each case on the destination as it was made.
        AVDocClose(dest_, true);
        fptest::pumpWindows();
        dest_ = patest::paFrameOpen(dir_ / "dest.pdf");
        ASSERT_NE(dest_, nullptr);
        fptest::pumpWindows();
    }
}

} // namespace
