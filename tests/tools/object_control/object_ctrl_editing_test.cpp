// The object-control panel's modes and editors in the host's page view: the polygon editor opened
// by the path commands (its menu, its keys, what ends it), rounded rectangles from the stored
// corner form and clipping rectangles of a selected image (mutool trace), the Edit-menu commands
// the panel installs while it is active, and a change to a viewing tool.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/acrobat_events.h"
#include "toolui/host_menus.h"
#include "toolui/tool_edit_menu.h"
#include "view/polygon_editor.h"
#include "views/view_state.h"

using namespace objwin;

namespace {

bool objEditCommandInstalled(int index) {
    return fptest::editCommandInMenu(index);
}

class ObjectCtrlEditing : public ObjectView {};

class ObjectCtrlClipping : public ObjectView {
protected:
    std::string script() const override { return kImageAndPath; }
};

} // namespace

TEST_F(ObjectCtrlEditing, ThePolygonEditorTakesTheViewUntilEnterOrEscape) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    const size_t before = painted("before.pdf").size();
    // One path selected: the path button edits it.
    play(at("click", 170, 200));
    ASSERT_TRUE(DlgObjectCtrl::CanEditPath(p));
    fptest::clickButton(p->m_pathButton);
    ASSERT_NE(data->polygonEditor(), nullptr);
    EXPECT_TRUE(p->IsEditing());
    EXPECT_EQ(setup->list.lastText(), "IDS_OBJ_PATH_EDIT_MSG");
    for (int id = DlgObjectCtrl::kUndoId; id <= DlgObjectCtrl::kCreateFileId; ++id)
        EXPECT_FALSE(p->FindWindow(id)->IsEnabled()) << id;
    // The editor's menu stands in for the main menu; zoom and quick start are the editor's.
    p->BuildContextMenus();
    EXPECT_EQ(AVMenuGetNumMenuItems(p->editorMenu()), 12);
    EXPECT_TRUE(DlgObjectCtrl::IsEditorOpen(p));
    EXPECT_TRUE(DlgObjectCtrl::CanZoomOut(p));
    EXPECT_TRUE(DlgObjectCtrl::CanZoomIn(p));
    EXPECT_TRUE(DlgObjectCtrl::CanShowQuickStart(p));
    EXPECT_FALSE(DlgObjectCtrl::CanSelectAll(p));
    // Escape cancels: the page is as it was.
    play("key escape\n");
    EXPECT_EQ(data->polygonEditor(), nullptr);
    EXPECT_EQ(painted("cancelled.pdf").size(), before);

    // Nothing selected: a new path from clicked points, applied with Enter.
    play(at("click", 390, 10));
    ASSERT_TRUE(DlgObjectCtrl::CanCreatePath(p));
    DlgObjectCtrl::CmdCreatePath(p);
    ASSERT_NE(data->polygonEditor(), nullptr);
    EXPECT_EQ(setup->list.lastText(), "IDS_OBJ_PATH_CREA_MSG");
    // A filled path is closed: the last click is on its first point.
    play(at("click", 320, 40) + at("click", 380, 40) + at("click", 380, 120) +
         at("click", 320, 40));
    play("key enter\n");
    EXPECT_EQ(data->polygonEditor(), nullptr);
    const std::vector<Painted> made = painted("created.pdf");
    ASSERT_EQ(made.size(), before + 1);
    EXPECT_NEAR(made.back().box[0], 320, 1.01);
    EXPECT_NEAR(made.back().box[2], 380, 1.01);
    EXPECT_NEAR(made.back().box[3], 120, 1.01);
    DlgObjectCtrl::CmdUndo(p);
    EXPECT_EQ(painted("uncreated.pdf").size(), before);

    // A notification of the host (pages will change) and leaving the tool both cancel.
    play(at("click", 170, 200));
    DlgObjectCtrl::CmdEditPath(p);
    ASSERT_NE(data->polygonEditor(), nullptr);
    p->OnPagesWillChange(AVDocGetPDDoc(doc), 0, 0, 0);
    EXPECT_EQ(data->polygonEditor(), nullptr);
    play(at("click", 170, 200));
    DlgObjectCtrl::CmdEditPath(p);
    ASSERT_NE(data->polygonEditor(), nullptr);
    p->ShowTool(false);
    EXPECT_EQ(data->polygonEditor(), nullptr);
    p->ShowTool(true);
    EXPECT_EQ(painted("left.pdf").size(), before);
}

TEST_F(ObjectCtrlEditing, TheEditCommandsComeAndGoWithThePanel) {
    DlgObjectCtrl* p = host->panel;
    const int commands[] = {ToolEditMenu::kUndo,      ToolEditMenu::kRedo,
                            ToolEditMenu::kCopy,      ToolEditMenu::kPaste,
                            ToolEditMenu::kSelectAll, ToolEditMenu::kSelectNone};
    for (int c : commands)
        EXPECT_TRUE(objEditCommandInstalled(c)) << c;
    EXPECT_TRUE(p->IsToolEngaged());
    // The Edit menu's Select all runs the panel's command.
    ASSERT_TRUE(fptest::runEditCommand(ToolEditMenu::kSelectAll));
    EXPECT_EQ(host->data()->selectedCount(), 4);
    // A viewing tool takes the mouse: the commands go, the tool data stays bound.
    p->OnToolChanged(false);
    for (int c : commands)
        EXPECT_FALSE(objEditCommandInstalled(c)) << c;
    EXPECT_FALSE(p->IsToolEngaged());
    EXPECT_EQ(host->data()->documentView(), doc);
    p->EnterPage();
    EXPECT_TRUE(objEditCommandInstalled(ToolEditMenu::kUndo));
    // Leaving: no commands, no menus, no document.
    p->BuildContextMenus();
    ASSERT_NE(p->mainMenu(), nullptr);
    p->ShowTool(false);
    for (int c : commands)
        EXPECT_FALSE(objEditCommandInstalled(c)) << c;
    EXPECT_EQ(p->mainMenu(), nullptr);
    EXPECT_EQ(p->editorMenu(), nullptr);
    EXPECT_EQ(host->data()->documentView(), nullptr);
    p->ShowTool(true);
    EXPECT_EQ(host->data()->documentView(), doc);
}

TEST_F(ObjectCtrlEditing, TheStoredCornerFormRoundsNewRectangles) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    struct Case {
        const char* name;
        int form;
        bool curves;
    };
    for (const Case& c : {Case{"angular", 0, false}, Case{"fixed radius", 1, true},
                          Case{"relative radius", 2, true}}) {
        SCOPED_TRACE(c.name);
        data->SetCornerMode(c.form);
        const size_t before = painted("before.pdf").size();
        DlgObjectCtrl::CmdCreateRect(p);
        ASSERT_TRUE(p->m_rectMode);
        play("drag " + std::to_string(device(320, 120).first) + " " +
             std::to_string(device(320, 120).second) + " " + std::to_string(device(380, 40).first) +
             " " + std::to_string(device(380, 40).second) + " 6\n");
        const std::vector<Painted> now = painted("rounded.pdf");
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now.back().curves > 0, c.curves);
        EXPECT_NEAR(now.back().box[0], 320, 1.01);
        EXPECT_NEAR(now.back().box[3], 120, 1.01);
        DlgObjectCtrl::CmdUndo(p);
    }
    data->SetCornerMode(0);
    // Shift opens the corner dialog instead and arms nothing; OK renames the menu's items.
    p->BuildContextMenus();
    fphost::Views::instance().modifiers = AV_SHIFT;
    wxTheApp->CallAfter([] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(w))
                if (dialog->IsModal()) {
                    if (auto* fixed = dynamic_cast<wxRadioButton*>(dialog->FindWindow(3863)))
                        fixed->SetValue(true);
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    dialog->GetEventHandler()->ProcessEvent(ok);
                }
    });
    DlgObjectCtrl::CmdCreateRect(p);
    fphost::Views::instance().modifiers = 0;
    EXPECT_FALSE(p->m_rectMode);
    EXPECT_EQ(data->GetCornerMode(), 1);
    char title[256] = {0};
    for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(p->mainMenu()); ++i) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(p->mainMenu(), i);
        const std::string name = ASAtomGetString(AVMenuItemGetName(item));
        AVMenuItemGetTitle(item, title, sizeof title);
        if (name == "KVRW:RClick_OC_PolyMain_3") {
            EXPECT_STREQ(title, "Create rounded rectangle");
        }
        if (name == "KVRW:RClick_OC_PolyMain_42") {
            EXPECT_STREQ(title, "Clipping path: Create rounded rectangle");
        }
        AVMenuItemRelease(item);
    }
    data->SetCornerMode(0);
}

TEST_F(ObjectCtrlClipping, ARectangleDrawnWithAnImageSelectedClipsTheImage) {
    DlgObjectCtrl* p = host->panel;
    // The image (40..100 x 220..260 in page points) alone.
    play(at("click", 70, 240));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    ASSERT_TRUE(DlgObjectCtrl::CanClipShape(p));
    EXPECT_FALSE(DlgObjectCtrl::CanCreateShape(p));
    EXPECT_TRUE(DlgObjectCtrl::CanClipPath(p));
    EXPECT_FALSE(DlgObjectCtrl::CanCreatePath(p));
    fptest::clickButton(p->m_rectButton);
    ASSERT_TRUE(p->m_rectMode);
    play("drag " + std::to_string(device(50, 255).first) + " " +
         std::to_string(device(50, 255).second) + " " + std::to_string(device(80, 230).first) +
         " " + std::to_string(device(80, 230).second) + " 6\n");
    const std::vector<Painted> now = painted("clipped.pdf");
    // A clip of the band, then the image; nothing new is painted.
    int clip = -1, image = -1;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].kind == "clip_path" && std::abs(now[i].box[0] - 50) < 1.01 &&
            std::abs(now[i].box[2] - 80) < 1.01)
            clip = static_cast<int>(i);
        if (now[i].kind == "fill_image")
            image = static_cast<int>(i);
    }
    ASSERT_GE(clip, 0) << traceText(saved("clipped.pdf"));
    ASSERT_GE(image, 0);
    EXPECT_LT(clip, image);
    EXPECT_NEAR(now[clip].box[1], 230, 1.01);
    EXPECT_NEAR(now[clip].box[3], 255, 1.01);
    int fills = 0;
    for (const Painted& d : now)
        fills += d.kind == "fill_path";
    EXPECT_EQ(fills, 1);
}

TEST_F(ObjectCtrlEditing, TheEditorMenuRulesFollowTheZoomAndTheQuickStartWindow) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    // Closed editor: the zooms, delete and quick start are off.
    EXPECT_FALSE(DlgObjectCtrl::CanZoomIn(p));
    EXPECT_FALSE(DlgObjectCtrl::CanZoomOut(p));
    EXPECT_FALSE(DlgObjectCtrl::CanShowQuickStart(p));
    EXPECT_FALSE(DlgObjectCtrl::CanEditorDelete(p));
    DlgObjectCtrl::CmdZoomIn(p);
    EXPECT_EQ(data->scale, 1.0);
    play(at("click", 170, 200));
    DlgObjectCtrl::CmdEditPath(p);
    ASSERT_NE(data->polygonEditor(), nullptr);
    // Beyond 7.5 of the handler's own magnification zooming in stops; zooming out stays.
    struct Case {
        double scale;
        bool zoomIn;
    };
    for (const Case& c : {Case{1.0, true}, Case{7.5, true}, Case{7.6, false}}) {
        data->scale = c.scale;
        EXPECT_EQ(DlgObjectCtrl::CanZoomIn(p), c.zoomIn) << c.scale;
        EXPECT_TRUE(DlgObjectCtrl::CanZoomOut(p)) << c.scale;
    }
    data->scale = 1.0;
    // Quick start: a second choice while the first window is hidden makes a new one.
    ASSERT_TRUE(DlgObjectCtrl::CanShowQuickStart(p));
    DlgObjectCtrl::CmdShowQuickStart(p);
    wxWindow* first = p->helpWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(DlgObjectCtrl::CanShowQuickStart(p));
    first->Hide();
    EXPECT_TRUE(DlgObjectCtrl::CanShowQuickStart(p));
    DlgObjectCtrl::CmdShowQuickStart(p);
    EXPECT_NE(p->helpWindow(), nullptr);
    EXPECT_TRUE(p->helpWindow()->IsShown());
    fptest::pumpWindows();
    // Cancelling the edit takes the shown window down and forgets it.
    DlgObjectCtrl::CmdEditorCancel(p);
    EXPECT_EQ(p->helpWindow(), nullptr);
    fptest::pumpWindows();
}

TEST_F(ObjectCtrlEditing, TheStatusTextsServeAsTipsAndTitles) {
    DlgObjectCtrl* p = host->panel;
    const std::string clip = "Clipping path: ";
    const char* const texts[DlgObjectCtrl::kStatusTextCount] = {
        "Edit path",
        "Create rectangle",
        "Create ellipse",
        "Create rounded rectangle",
        "Create rectangle (Shift or Alt: corner settings)",
        "Create rounded rectangle (Shift or Alt: corner settings)",
        "Create path",
        "Create rectangle",
        "Create ellipse",
        "Create rounded rectangle",
        "Create rectangle (Shift or Alt: corner settings)",
        "Create rounded rectangle (Shift or Alt: corner settings)",
    };
    for (int i = 0; i < DlgObjectCtrl::kStatusTextCount; ++i)
        EXPECT_EQ(p->statusText(i), (i >= 6 ? clip : std::string()) + texts[i]) << i;
}

TEST_F(ObjectCtrlEditing, AnotherToolLeavesThePanelAsHidingDoes) {
    DlgObjectCtrl* p = host->panel;
    play(at("click", 170, 200));
    DlgObjectCtrl::CmdEditPath(p);
    ASSERT_NE(host->data()->polygonEditor(), nullptr);
    p->OnToolChanged(true);
    EXPECT_EQ(host->data()->polygonEditor(), nullptr);
    EXPECT_EQ(host->data()->documentView(), nullptr);
    EXPECT_FALSE(objEditCommandInstalled(ToolEditMenu::kUndo));
    EXPECT_FALSE(p->m_rectMode || p->m_ellipseMode || p->m_pickMode);
    p->EnterPage();
    EXPECT_EQ(host->data()->documentView(), doc);
}
