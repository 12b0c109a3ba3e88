// The grid of the document assembly list: a KVUIGrid that marks the row under a drag and
// scrolls at most once a second when the drag rests at the edge of a partly visible row, and
// hands dropped files and dragged documents to its panel.
#pragma once

#include <chrono>

#include "toolui/docs_dnd.h"
#include "toolui/kvui_grid.h"

class DAPnlList;

class DAGrid : public KVUIGrid, public DADropGrid {
public:
    DAGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
           const wxString& name = wxGridNameStr);
    ~DAGrid() override;

    // The drop targets' feedback; returns the suggested result unchanged.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnDropFilesOnList(wxCoord x, wxCoord y, const wxArrayString& files) override;
    void SetDragRow(int row) override { dragOverRow = row; }
    bool OnDropIdMap(const void* data, size_t size) override;

    // The panel that takes drops (the grid's parent when none is set).
    void SetPanel(DAPnlList* panel) { panel_ = panel; }

    int dragOverRow = -1;
    // The last automatic scroll of a drag; unset when none is pending.
    bool scrollNoted = false;
    std::chrono::steady_clock::time_point scrollTime;
    // Where the last drag movement was (grid coordinates), the place of an "IdMap" drop.
    wxPoint lastDragPoint;

private:
    void selectOnly(int row);
    DAPnlList* panel_ = nullptr;
};
