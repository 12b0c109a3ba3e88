// The job frame's context menu and its commands: zooming, the view mode, a PDF mark added and
// the information text switched at the clicked point.
#include "impose_editor/job.h"

#include <algorithm>
#include <map>

#include <wx/event.h>
#include <wx/splitter.h>
#include <wx/utils.h>

#include "impose_editor/docs_view_tox.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "imposition/impo_util.h"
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

// The output run's surface of a view surface: sheets counted from 1 over the signatures, side
// 1 front or 2 back.
const ImpoSurfaceRec* outputSurface(const ImpoOutputRec& result, int sheet, int side) {
    int n = 0;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& s : sig.vSheets)
            if (++n == sheet)
                return side == 2 ? &s.Back : &s.Front;
    return nullptr;
}

// The box a placed object covers, as the view takes it: its clip box, else its rectangle.
bool coveredBox(const PlacedObjectRec& o, double out[4]) {
    for (const double* r : {o.clipRect, o.rect}) {
        out[0] = std::min(r[0], r[2]);
        out[1] = std::min(r[1], r[3]);
        out[2] = std::max(r[0], r[2]);
        out[3] = std::max(r[1], r[3]);
        if (out[2] > out[0] && out[3] > out[1] &&
            !(r[0] == -1 && r[1] == -1 && r[2] == -1 && r[3] == -1))
            return true;
    }
    return false;
}

// The page point as a mark position: inches from the lower left corner of the sheet, which the
// engine measures the marks of both surfaces from. The view's own run lays each surface out in
// its own way (y downwards, the back beside the front, its box not where its objects are), so
// the point is measured from a page of the clicked surface and put onto that page where the
// output run (the written sheets) has it; the marks start at the imaging area's corner there.
bool markPointAt(const ImposedView& view, JobRes& job,
                 const std::map<int32_t, std::wstring>& variants, const GEVPoint& p,
                 GEVPoint& out) {
    const GOImpoSurface* surface = view.SurfaceAt(p);
    if (!surface || !view.GetSurfacePoint(p, out))
        return false;
    auto& props = const_cast<GOImpoSurface*>(surface)->Properties();
    const int index = props[L"Surface"], sheet = props[L"Sheet"], side = props[L"Side"];
    // The surface's page nearest the point, and which of the pages of its ord it is.
    GOPlacedObject* anchor = nullptr;
    double best = 0;
    for (GEVGraficObject* o : view.Objects()) {
        auto* placed = dynamic_cast<GOPlacedObject*>(o);
        if (!placed || placed->IsMark() || placed->Properties()[L"Surface"] != index)
            continue;
        const GEVRect b = placed->GetBounds();
        const double dx = std::max({b.x - p.x, 0.0, p.x - (b.x + b.width)});
        const double dy = std::max({b.y - p.y, 0.0, p.y - (b.y + b.height)});
        const double d = dx * dx + dy * dy;
        if (!anchor || d < best) {
            anchor = placed;
            best = d;
        }
    }
    if (anchor) {
        int before = 0;
        for (GEVGraficObject* o : view.Objects()) {
            if (o == anchor)
                break;
            auto* placed = dynamic_cast<GOPlacedObject*>(o);
            if (placed && !placed->IsMark() && placed->Properties()[L"Surface"] == index &&
                placed->Placed().ord == anchor->Placed().ord)
                ++before;
        }
        ImpoCalc run;
        run.UpdateResultData(job, variants, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                             ImpoCalc::kBothSides);
        const ImpoSurfaceRec* written = outputSurface(*run.GetResultData(), sheet, side);
        const ImpoLayoutParams& layout = job.impoData.PrintLayout;
        const double* area = layout.Media.ImagingArea.rect;
        const double originX = RIRI::sheetMarksOriginX(job.impoData, layout);
        if (written) {
            for (const PlacedObjectRec& o : written->vPlacedObjects) {
                if (o.markFlag || !o.active || o.ord != anchor->Placed().ord || before-- > 0)
                    continue;
                double r[4];
                if (!coveredBox(o, r))
                    continue;
                const GEVRect b = anchor->GetBounds();
                // View inches with y downwards from the page's upper left corner.
                const double x = r[0] + (p.x - b.x) * 72;
                const double y = r[3] - (p.y - b.y) * 72;
                out.x = (x - originX) / 72;
                out.y = (y - area[1]) / 72;
                return true;
            }
        }
    }
    // No page to measure from: the surface's frame, in which the sheet lies at its media box.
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

QVXPopupMenu* Job::ContextMenuAt(const wxPoint& client, MenuDisplay display) {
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
    if (display == MenuDisplay::Shown && menu_->Menu().GetMenuItemCount() > 0)
        menu_->Show(client.x, client.y);
    return menu_.get();
}

void Job::OnContextMenu(wxContextMenuEvent& event) {
    // A menu asked from the keyboard has no position: the mouse's place.
    const wxPoint screen =
        event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    ContextMenuAt(ScreenToClient(screen), MenuDisplay::Shown);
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
            sheetView_->ZoomTo(3, p, QVXView::ScrollPoint::AtCentre, 1.0);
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
    PrepareResources({.marks = true});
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
    if (!markPointAt(*sheetView_, *jobRes_, CurrentVariants(), p, at))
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
    if (!markPointAt(*sheetView_, *jobRes_, CurrentVariants(), p, at))
        return;
    TextMarkParams& info = jobRes_->impoData.PrintLayout.Marks.InfoText;
    const double position[4] = {at.x * 72, at.y * 72, at.x * 72, at.y * 72};
    std::copy(position, position + 4, info.position);
    // Put where the user clicked, not at an edge.
    info.positionCode = L"custom";
    info.infoTextMethod = info.infoTextMethod.empty() ? L"InfoLine" : L"";
    jobRes_->modified = 1;
    RefreshMarks();
}
