// A grid of square cells drawn into a static bitmap, each cell on or off: the geometry and
// object panels' 3 x 3 picker of a box's reference point (a corner, an edge's middle or the
// centre), with one cell on at a time. Cells are numbered row by row.
#pragma once

#include <wx/statbmp.h>

#include <vector>

class KVUIBitArray : public wxStaticBitmap {
public:
    // Called before a click toggles a cell, with clickHandlerData and the cell's index.
    using ClickHandler = void (*)(void* data, int cell);

    KVUIBitArray(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap = wxNullBitmap,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = 0, const wxString& name = wxStaticBitmapNameStr);

    // The geometry, the fill of a cell that is on and the click rules; every cell off, and
    // enabled unless `enabled` (rows x columns ints, 1 enabled) says otherwise. Once, before
    // the control is shown.
    // Single: a toggled cell turns the one toggled before off; Allowed: a click on the
    // selected cell reaches the callback again.
    enum class Cells : bool { Many, Single };
    enum class Reclick : bool { Ignored, Allowed };
    void SetData(int rows, int columns, int cellSize, const wxColour& colour, Cells selection,
                 Reclick reclick, const int* enabled);
    // Turns the cell over (with single selection, the last toggled one off first); -1 only
    // draws the bitmap.
    void ToggleBit(int index);
    // The cell under a point of the control, -1 for none (a grid line belongs to the cell
    // before it).
    int CellAt(int x, int y) const;
    bool IsOn(int index) const {
        return index >= 0 && index < static_cast<int>(cellOn.size()) && cellOn[index];
    }

    int rows = 1;
    int columns = 1;
    int cellSize = 1;
    bool singleSelection = true;
    bool allowReclick = false;
    wxColour selectionColour = *wxBLUE;
    int lastToggled = -1;
    std::vector<unsigned char> cellOn;
    std::vector<int> cellEnabled;
    ClickHandler clickHandler = nullptr;
    void* clickHandlerData = nullptr;

private:
    void OnCellClick(wxMouseEvent& event);
    void drawGrid(wxBitmap& bitmap);
    enum class Cell : bool { Off, On };
    void drawCell(wxBitmap& bitmap, int index, Cell cell);

    wxDECLARE_EVENT_TABLE();
};
