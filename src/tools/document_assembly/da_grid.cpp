#include "tools/document_assembly/da_grid.h"

#include <map>
#include <string>

#include "tools/document_assembly/da_pnl_list.h"
#include "toolui/id_map_drag.h"

DAGrid::DAGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name)
    : KVUIGrid(parent, id, pos, size, style, name) {}

DAGrid::~DAGrid() = default;

void DAGrid::selectOnly(int row) {
    ClearSelection();
    SelectRow(row, false);
    dragOverRow = row;
}

wxDragResult DAGrid::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
    lastDragPoint = wxPoint(x, y);
    if (dragOverRow == -1) {
        const wxArrayInt rows = GetSelectedRows();
        if (!rows.empty())
            dragOverRow = rows[0];
    }
    if (y <= 0)
        return def;
    // The drop targets sit on the grid window: the point is in its coordinates, as the drop's
    // is, so the marked row is the row a drop there goes to.
    int ux = 0, uy = 0;
    CalcUnscrolledPosition(x, y, &ux, &uy);
    const int r = YToRow(uy);
    if (r == wxNOT_FOUND)
        return def;
    const int n = GetNumberRows();
    const wxRect cell = CellToRect(r, 0);
    int top = 0, bottom = 0, dummy = 0;
    CalcScrolledPosition(0, cell.GetTop(), &dummy, &top);
    CalcScrolledPosition(0, cell.GetBottom(), &dummy, &bottom);
    int t = r;
    if (r == n - 1 || r == 0)
        t = r;
    else if (r > dragOverRow)
        t = r + 1;
    else if (r < dragOverRow)
        t = r - 1;
    else if (y > bottom - 5)
        t = r + 1;
    else if (y < top + 5)
        t = r - 1;
    const bool visible = IsVisible(r, 0, true);
    const bool inside = y >= top + 5 && y <= bottom - 5;
    if (r == dragOverRow && (visible || inside))
        return def;
    if (r != dragOverRow && (visible || inside)) {
        selectOnly(r);
        return def;
    }
    // At the edge of a row not wholly shown: scroll, but at most once a second.
    const auto now = std::chrono::steady_clock::now();
    if (!scrollNoted) {
        scrollNoted = true;
        scrollTime = now;
        ClearSelection();
        MakeCellVisible(std::clamp(t, 0, n - 1), 0);
        Refresh();
        selectOnly(r);
    } else if (now - scrollTime > std::chrono::seconds(1)) {
        scrollNoted = false;
    }
    return def;
}

void DAGrid::OnDropFilesOnList(wxCoord x, wxCoord y, const wxArrayString& files) {
    DAPnlList* panel = panel_ ? panel_ : dynamic_cast<DAPnlList*>(GetParent());
    if (panel)
        panel->DropFiles(wxPoint(x, y), files);
    dragOverRow = -1;
}

bool DAGrid::OnDropIdMap(const void* data, size_t size) {
    // Only the values of the drag that runs now are taken; a stale or foreign block is refused.
    std::map<std::wstring, int> ids;
    if (!IdMapDrag::Read(data, size, ids)) {
        dragOverRow = -1;
        return false;
    }
    DAPnlList* panel = panel_ ? panel_ : dynamic_cast<DAPnlList*>(GetParent());
    if (panel)
        panel->DropIdMap(lastDragPoint);
    dragOverRow = -1;
    return true;
}
