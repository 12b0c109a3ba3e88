// The page assembly window in the in-process host under Xvfb: opened by its factory on the
// active document, checked at its default size and with texts a third longer; the add command
// places the page selected in the documents tree at the middle of the view, the page tag choice
// writes the destination page's tag, undo and redo through the frame's event give the forms
// back, and closing the destination document closes the window.
#include "tools/page_assembly/pa_frame.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/os_path.h"
#include "marks/barcode_pdf_manager.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/page_assembly/pa_objects.h"
#include "tools/page_assembly/pnl_pa_geom.h"
#include "pdf/doc/support/doc_fixture.h"
#include "toolui/docs_view.h"
#include "toolui/go_node.h"
#include "toolui/tool_environment.h"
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
    GONode* docNode = f->Docs()->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index);
    ASSERT_NE(docNode, nullptr);
    if (!docNode->expanded)
        docNode->ToggleExpanded(f->Docs()->Context());
    f->Docs()->SelectPage(AVDocGetPDDoc(source_), 0, true);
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
