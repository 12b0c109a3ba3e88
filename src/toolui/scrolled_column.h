// A settings column that scrolls up and down where its window is lower than the column needs: on
// a laptop's screen the window fits the work area and the column's last controls are a scroll
// away, on a tall screen the column shows whole without a scroll bar.
#pragma once
#include <wx/scrolwin.h>
class wxTopLevelWindow;

class ScrolledColumn : public wxScrolledWindow {
public:
    // The pane, empty; its column is made with the pane as its parent and given by Hold.
    explicit ScrolledColumn(wxWindow* parent, const wxString& name = "scrolledColumn");
    // The column, a child of the pane, its only item.
    void Hold(wxWindow* column);
    wxWindow* Column() const { return column_; }
    // The column laid out anew over the area its needs now give it (a page whose rows changed
    // while the pane kept its size: the pane fits its area only as its own size changes).
    void Refit();
    // As wide as the column needs (and a scroll bar where the toolkit's bars take room); as high
    // as a few of the column's rows, or the column where that is lower.
    wxSize GetMinSize() const override;

protected:
    // The column whole, without a scroll bar: the size a window that has room gives it.
    wxSize DoGetBestSize() const override;

private:
    int BarWidth() const;
    wxWindow* column_ = nullptr;
    friend bool ShowScrolledColumnsWhole(wxTopLevelWindow* window);
    // While set, every pane's least size is its whole column's (the window's size that shows
    // them all is measured with it).
    static bool whole_;
};

// Grows the window's height so that each of its scrolled columns shows whole, as far as its
// screen's work area has room: a window opening on a tall screen looks as one whose columns do
// not scroll. Whether it asked for a new size.
bool ShowScrolledColumnsWhole(wxTopLevelWindow* window);
