// The job frame's context menu and its commands: zooming, the view mode, a PDF mark added and
// the information text switched at the clicked point.
#include "impose_editor/job.h"

#include <wx/event.h>
#include <wx/splitter.h>
#include <wx/utils.h>

#include "impose_editor/docs_view_tox.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "infra/dbg_client.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

std::wstring menuText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

int menuId(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

// The page point as a mark position: inches from the lower left corner of the sheet under it,
// which the engine measures the marks of a surface from. The view's surface point counts from
// its frame (the exposing window), in which the sheet lies at its media box; the view's own
// run has that box with y downwards.
bool markPointAt(const ImposedView& view, const GEVPoint& p, GEVPoint& out) {
    const GOImpoSurface* surface = view.SurfaceAt(p);
    if (!surface || !view.GetSurfacePoint(p, out))
        return false;
    const ImpoSurfaceRec& s = surface->Surface();
    const double* media = s.mediaBox;
    const double* frame = s.surfaceRect;
    if (media[2] > media[0] && media[3] > media[1]) {
        out.x -= (media[0] - frame[0]) / 72;
        out.y -= (frame[3] - media[3]) / 72;
    }
    return true;
}

} // namespace

void Job::BindContextCommands() {
    Bind(wxEVT_CONTEXT_MENU, &Job::OnContextMenu, this);
    Bind(wxEVT_MENU, &Job::OnContextCommand, this, QVXProperties::kFirstId, 20000);
}

QVXPopupMenu* Job::ContextMenuAt(const wxPoint& client, bool show) {
    DBG_TRACE_SCOPE("Job::OnContextMenu");
    menuPoint_ = ClientToScreen(client);
    menu_ = std::make_unique<QVXPopupMenu>(this);
    if (sheetView_ && sheetView_->IsShownOnScreen() &&
        sheetView_->IsScreenPointVisible(menuPoint_)) {
        GEVPoint p;
        sheetView_->ScreenToPagePoint(menuPoint_, p);
        sheetView_->SelectAt(p, 0);
        sheetView_->RedrawAll();
        menu_->AddItem("IDS_MN_ZOOMIN", "", "IDS_TT_ZOOMWIN", QVXPopupMenu::kNormal, 0);
        menu_->AddItem("IDS_MN_ZOOMOUT", "", "", QVXPopupMenu::kNormal, 0);
        menu_->AddItem("IDS_MN_LASTVIEW", "", "IDS_TT_LASTVIEW", QVXPopupMenu::kNormal, 0);
        menu_->AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
        if (jobRes_->impoData.impoMethod == 2) {
            menu_->AddItem("IDS_MN_SURFACEVIEW", "", "IDS_TT_VIEWMODE", QVXPopupMenu::kNormal, 0);
        } else {
            menu_->AddItem("IDS_MN_PDFMARKADD", "", "", QVXPopupMenu::kNormal, 0);
            const bool infoOn =
                !jobRes_->impoData.PrintLayout.Marks.InfoText.infoTextMethod.empty();
            menu_->AddItem("IDS_MN_INFOTEXT", "", "", QVXPopupMenu::kCheck,
                           infoOn ? QVXPopupMenu::kChecked : 0);
        }
        sheetView_->FillContextMenu(p, *menu_);
    } else if (InDocsView(menuPoint_)) {
        const wxPoint c = docsView_->ScreenToClient(menuPoint_);
        docsView_->FillContextMenu(GEVPoint{double(c.x), double(c.y)}, *menu_);
    }
    // Outside both views, or without items, no menu.
    if (show && menu_->Menu().GetMenuItemCount() > 0)
        menu_->Show(client.x, client.y);
    return menu_.get();
}

void Job::OnContextMenu(wxContextMenuEvent& event) {
    // A menu asked from the keyboard has no position: the mouse's place.
    const wxPoint screen =
        event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    ContextMenuAt(ScreenToClient(screen), true);
}

void Job::OnContextCommand(wxCommandEvent& event) {
    ContextCommand(event.GetId());
}

bool Job::InDocsView(const wxPoint& screen) const {
    return splitter_ && splitter_->IsSplit() && docsView_ && docsView_->IsShownOnScreen() &&
           docsView_->GetScreenRect().Contains(screen);
}

void Job::ContextCommand(int id) {
    DBG_TRACE_SCOPE("Job::OnContextCommand");
    if (!sheetView_ || !sheetView_->IsScreenPointVisible(menuPoint_)) {
        if (InDocsView(menuPoint_)) {
            const wxPoint c = docsView_->ScreenToClient(menuPoint_);
            docsView_->OnMenuCommand(GEVPoint{double(c.x), double(c.y)}, id);
        }
        return;
    }
    GEVPoint p;
    sheetView_->ScreenToPagePoint(menuPoint_, p);
    // No exception leaves a menu command.
    try {
        if (id == menuId("IDS_MN_ZOOMIN")) {
            sheetView_->StartZoomRect();
        } else if (id == menuId("IDS_MN_ZOOMOUT")) {
            sheetView_->ZoomTo(3, p, true, 1.0);
        } else if (id == menuId("IDS_MN_LASTVIEW")) {
            sheetView_->ZoomTo(7);
        } else if (id == menuId("IDS_MN_SURFACEVIEW")) {
            // As the view-mode tool.
            wxCommandEvent tool(wxEVT_TOOL, kViewMode);
            tool.SetEventObject(this);
            ProcessWindowEvent(tool);
        } else if (id == menuId("IDS_MN_PDFMARKADD")) {
            AddPDFMark(p);
        } else if (id == menuId("IDS_MN_INFOTEXT")) {
            ToggleInfoText(p);
        } else {
            sheetView_->OnMenuCommand(p, id);
        }
    } catch (const std::exception& e) {
        Report(e);
    } catch (...) {
        ImpoAlert::Error(menuText("IDS_ERR_UNKNOWN"));
    }
}

void Job::RefreshMarks() {
    PrepareResources(true, false);
    ShowResult();
    sheetView_->RedrawAll();
}

void Job::AddPDFMark(const GEVPoint& p) {
    DBG_TRACE_SCOPE("Job::AddPDFMark");
    const std::wstring title = QVXSystem::Instance().GetProductName() + L" " +
                               menuText("IDS_TOXNAME") + L" - " + menuText("IDS_DLG_SELECTPDFMARK");
    std::wstring file;
    if (!ImpoAlert::ChooseFile(this, title, pdfMarkPath_.Get(),
                               menuText("IDS_DLG_PDFFILES") + L"|*.pdf", file))
        return;
    wxBusyCursor wait;
    const OSPath chosen(file);
    pdfMarkPath_.Set(chosen.getDirectory());
    GEVPoint at;
    if (!markPointAt(*sheetView_, p, at))
        return;
    const double point[2] = {at.x, at.y};
    params_.AddPDFMark(chosen, point);
    // The mark belongs to the job's ticket: closing asks to save it.
    jobRes_->modified = 1;
    RefreshMarks();
}

void Job::ToggleInfoText(const GEVPoint& p) {
    DBG_TRACE_SCOPE("Job::ToggleInfoText");
    GEVPoint at;
    if (!markPointAt(*sheetView_, p, at))
        return;
    TextMarkParams& info = jobRes_->impoData.PrintLayout.Marks.InfoText;
    const double position[4] = {at.x * 72, at.y * 72, at.x * 72, at.y * 72};
    std::copy(position, position + 4, info.position);
    info.infoTextMethod = info.infoTextMethod.empty() ? L"InfoLine" : L"";
    jobRes_->modified = 1;
    RefreshMarks();
}
