/*
 * Keeps an on/off state per cell and paints each change straight into the control's bitmap.
 * SetData sizes the state and must come first, as clicks find no enabled cell before it. A click
 * is mapped to a cell, checked against the enabled and repeat rules, reported to the handler and
 * then passed to ToggleBit, which creates the bitmap on first use. lastToggled links the steps: it
 * tells a repeated click and names the cell that single selection must turn off.
 */
#include "toolui/kvui_bit_array.h"

#include <wx/dcmemory.h>

// clang-format off
wxBEGIN_EVENT_TABLE(KVUIBitArray, wxStaticBitmap)
    EVT_LEFT_UP(KVUIBitArray::OnCellClick)
wxEND_EVENT_TABLE();
// clang-format on

KVUIBitArray::KVUIBitArray(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, pos, size, style, name) {}

void KVUIBitArray::SetData(int rowCount, int columnCount, int size, const wxColour& colour,
                           Cells selection, Reclick reclick, const int* enabled) {
    // At least 1 each, since CellAt divides by cellSize and drawCell by columns.
    rows = std::max(rowCount, 1);
    columns = std::max(columnCount, 1);
    cellSize = std::max(size, 1);
    selectionColour = colour;
    singleSelection = selection == Cells::Single;
    allowReclick = reclick == Reclick::Allowed;
    const size_t cells = static_cast<size_t>(rows) * columns;
    cellOn.assign(cells, 0);
    cellEnabled.assign(cells, 1);
    // The array must hold as many ints as there are cells, counted after the minimum of 1 is
    // applied.
    if (enabled)
        cellEnabled.assign(enabled, enabled + cells);
    lastToggled = -1;
}

int KVUIBitArray::CellAt(int x, int y) const {
    if (x < 0 || y < 0)
        return -1;
    // A point on a line belongs to the cell before it: x in ((c) * size, (c + 1) * size].
    const int column = x == 0 ? 0 : (x - 1) / cellSize;
    // With cells of 16 pixels, y from 1 to 16 is row 0 and 17 is row 1. Zero is handled apart
    // because with a cell size of 1 the formula would give -1.
    const int row = y == 0 ? 0 : (y - 1) / cellSize;
    if (column >= columns || row >= rows)
        return -1;
    return row * columns + column;
}

void KVUIBitArray::OnCellClick(wxMouseEvent& event) {
    const int cell = CellAt(event.GetX(), event.GetY());
    if (cell < 0 || cell >= static_cast<int>(cellEnabled.size()) || cellEnabled[cell] != 1)
        return;
    if (cell == lastToggled && !allowReclick)
        return;
    // The handler runs before the toggle, so IsOn still gives it the old state.
    if (clickHandler)
        clickHandler(clickHandlerData, cell);
    ToggleBit(cell);
}

void KVUIBitArray::drawGrid(wxBitmap& bitmap) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(173, 178, 181)));
    for (int c = 1; c < columns; ++c)
        dc.DrawLine(c * cellSize, 1, c * cellSize, rows * cellSize);
    for (int r = 1; r < rows; ++r)
        dc.DrawLine(1, r * cellSize, columns * cellSize, r * cellSize);
    // The frame along the edges, its corners rounded.
    dc.SetPen(wxPen(wxColour(112, 112, 112)));
    dc.DrawLine(1, 0, w - 1, 0);
    dc.DrawLine(1, h - 1, w - 1, h - 1);
    dc.DrawLine(0, 1, 0, h - 1);
    dc.DrawLine(w - 1, 1, w - 1, h - 1);
    const wxColour corner = GetBackgroundColour();
    const wxColour round(134, 134, 134);
    const int cx[2] = {0, w - 1}, cy[2] = {0, h - 1};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int x = cx[i], y = cy[j];
            const int dx = i == 0 ? 1 : -1, dy = j == 0 ? 1 : -1;
            dc.SetPen(wxPen(corner));
            dc.DrawPoint(x, y);
            dc.SetPen(wxPen(round));
            dc.DrawPoint(x + dx, y);
            dc.DrawPoint(x, y + dy);
        }
    // A bitmap can be selected into one device context at a time, so it is released before
    // drawCell opens its own.
    dc.SelectObject(wxNullBitmap);
}

void KVUIBitArray::drawCell(wxBitmap& bitmap, int index, Cell cell) {
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(cell == Cell::On ? wxBrush(selectionColour) : *wxWHITE_BRUSH);
    const int row = index / columns, column = index % columns;
    // The offset of 1 and the reduced size spare the grid lines. Cell 7 of a 3 x 3 grid of
    // 16-pixel cells is row 2, column 1, drawn at (17, 33), 15 pixels wide and high.
    dc.DrawRectangle(column * cellSize + 1, row * cellSize + 1, cellSize - 1, cellSize - 1);
    dc.SelectObject(wxNullBitmap);
    // Set on turning a cell off as well, which is why ToggleBit resets it to -1 after clearing the
    // previous cell.
    lastToggled = index;
}

void KVUIBitArray::ToggleBit(int index) {
    wxBitmap bitmap = GetBitmap();
    if (!bitmap.IsOk()) {
        const wxSize size = GetClientSize();
        bitmap = wxBitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
        drawGrid(bitmap);
    }
    // The previous cell goes off first, even if it is the one being toggled: it then counts as off
    // and comes on again, so clicking the selected cell keeps it selected. An index of -1 passes
    // through here too and leaves no cell on.
    if (singleSelection && lastToggled >= 0 && lastToggled < static_cast<int>(cellOn.size())) {
        drawCell(bitmap, lastToggled, Cell::Off);
        cellOn[lastToggled] = 0;
        lastToggled = -1;
    }
    if (index >= 0 && index < static_cast<int>(cellOn.size())) {
        const bool on = !cellOn[index];
        drawCell(bitmap, index, on ? Cell::On : Cell::Off);
        cellOn[index] = on ? 1 : 0;
    }
    SetBitmap(bitmap);
}
