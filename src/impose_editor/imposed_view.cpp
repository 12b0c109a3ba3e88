// The least sheet view: surfaces, placed pages and marks.
#include "impose_editor/imposed_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

struct SurfaceRef {
    const ImpoSurfaceRec* surface;
    const double* rect;
};

std::vector<SurfaceRef> surfacesOf(const ImpoOutputRec& r) {
    std::vector<SurfaceRef> out;
    for (const ImpoSignatureRec& sig : r.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets) {
            out.push_back({&sheet.Front, sheet.Front.surfaceRect});
            if (r.sidesCode & 2)
                out.push_back({&sheet.Back, sheet.Front.surfaceRect});
        }
    return out;
}

} // namespace

ImposedView::ImposedView(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "sheetview") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ImposedView::OnPaint, this);
    Bind(wxEVT_SIZE, &ImposedView::OnSize, this);
}

void ImposedView::SetResult(const ImpoOutputRec& result) {
    result_ = result;
    Refresh();
}

int ImposedView::GetSurfaceCount() const {
    return static_cast<int>(surfacesOf(result_).size());
}

void ImposedView::OnSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void ImposedView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
    dc.Clear();
    const std::vector<SurfaceRef> surfaces = surfacesOf(result_);
    if (surfaces.empty())
        return;
    const wxSize client = GetClientSize();
    const double gap = 36;
    double totalW = gap, maxH = 0;
    for (const SurfaceRef& s : surfaces) {
        totalW += s.rect[2] - s.rect[0] + gap;
        maxH = std::max(maxH, s.rect[3] - s.rect[1]);
    }
    const double scale =
        std::min(client.x / std::max(totalW, 1.0), client.y / std::max(maxH + 2 * gap, 1.0));
    double left = gap;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    for (const SurfaceRef& s : surfaces) {
        const double w = s.rect[2] - s.rect[0], h = s.rect[3] - s.rect[1];
        // PDF y runs upwards; the window's downwards.
        auto X = [&](double x) { return static_cast<int>((left + x - s.rect[0]) * scale); };
        auto Y = [&](double y) { return static_cast<int>((gap + h - (y - s.rect[1])) * scale); };
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(X(s.rect[0]), Y(s.rect[3]), static_cast<int>(w * scale),
                         static_cast<int>(h * scale));
        for (const PlacedObjectRec& o : s.surface->vPlacedObjects) {
            const double* c = o.clipRect;
            if (c[2] <= c[0] || c[3] <= c[1])
                continue;
            dc.SetPen(o.markFlag ? *wxRED_PEN : wxPen(wxColour(0, 80, 160)));
            dc.SetBrush(o.markFlag ? *wxTRANSPARENT_BRUSH : wxBrush(wxColour(225, 235, 250)));
            const int x1 = X(c[0]), y1 = Y(c[3]);
            dc.DrawRectangle(x1, y1, X(c[2]) - x1, Y(c[1]) - y1);
            if (!o.markFlag)
                dc.DrawText(std::to_wstring(o.ord + 1), x1 + 3, y1 + 3);
        }
        left += w + gap;
    }
}

namespace SheetViewer {
void Create(ImposedView* view, const ImpoOutputRec* result) {
    if (view && result)
        view->SetResult(*result);
}
} // namespace SheetViewer
