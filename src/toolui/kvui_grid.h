// The tables of the tool panels and dialogs: a grid that marks its sort column in the label row
// and fits a column to its texts on a double click of the label edge, three cell renderers that
// draw a bitmap, a colour box or a row of colour boxes beside the cell text, a text cell editor
// whose typed characters a numeric mode limits, a choice cell editor, and the validator that
// does the limiting.
//
// Numeric modes (editor and validator): besides the digits, 0 accepts nothing, 1 "." and ",",
// 2 "-" and "?", 3 "," and "-", any other mode every character. In modes 1 and 2 the edited
// value hands every "," back as ".".
#pragma once

#include <wx/bitmap.h>
#include <wx/grid.h>
#include <wx/valtext.h>

#include <string>
#include <vector>

class KVUIGrid : public wxGrid {
public:
    KVUIGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
             const wxString& name = wxGridNameStr);

    // The toolkit's request to fit column event.GetRowOrCol() (a double click on the right edge
    // of its label): the widest of its label and its cell texts, plus 5, plus a colour cell's
    // swatch when an empty-valued one is in the column.
    virtual void OnColAutoSize(wxGridSizeEvent& event);

    // The skip flag the handled fit request gets: false keeps the toolkit from fitting the
    // column to its label afterwards.
    bool skipAnswer = false;
    // The column whose label carries the marker (-1: none) and which of the images it shows.
    int markedColumn = -1;
    int markerIndex = 0;
    wxBitmap markerImages[3];

protected:
    void DrawColLabel(wxDC& dc, int col) override;

private:
    wxDECLARE_EVENT_TABLE();
};

// A cell that draws a bitmap or a colour box, then its own text shortened to what fits.
class MyColRenderer : public wxGridCellStringRenderer {
public:
    MyColRenderer(const wxBitmap& bitmap, const std::wstring& text, int offset);
    MyColRenderer(const wxColour& colour, const std::wstring& text, int offset);
    MyColRenderer(const std::wstring& text, int offset);

    void SetBitmap(const wxBitmap& bitmap, const std::wstring& text);
    void SetColour(const wxColour& colour, const std::wstring& text);
    void SetText(const std::wstring& text);
    // false: only what the plain text renderer draws.
    void ShowSwatch(bool show) { show_ = show; }

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MyColRenderer(*this); }

    const std::wstring& text() const { return text_; }
    // The text as last shortened, and the cell width it was shortened for (-1: not yet).
    const std::wstring& displayText() const { return displayText_; }
    int displayWidth() const { return displayWidth_; }
    int swatchWidth() const { return swatchWidth_; }
    const wxColour& colour() const { return colour_; }

private:
    void resetDisplay();

    wxColour colour_ = *wxWHITE;
    std::wstring text_;
    std::wstring displayText_;
    int displayWidth_ = -1;
    int offset_ = 0;
    wxBitmap bitmap_;
    int swatchWidth_ = 14;
    bool drawBitmap_ = false;
    bool drawColour_ = false;
    bool show_ = true;
};

// A cell that draws a row of 14 x 14 colour boxes.
class MyColRectRenderer : public wxGridCellStringRenderer {
public:
    MyColRectRenderer(int count, const wxColour* colours);

    void ShowSwatches(bool show) { show_ = show; }
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MyColRectRenderer(*this); }

private:
    std::vector<wxColour> colours_;
    bool show_ = true;
};

// A cell that draws a bitmap, vertically centred.
class MyBmpRenderer : public wxGridCellStringRenderer {
public:
    explicit MyBmpRenderer(const wxBitmap& bitmap) : bitmap_(bitmap) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MyBmpRenderer(*this); }

private:
    wxBitmap bitmap_;
};

// Whether the numeric mode lets ch (a key code from 32 to 254) be typed.
bool GridModeAccepts(int mode, int ch);

// A key event on a grid whose rows are stepped through by Up and Down: -1 or 1 for the press of
// one of them on the grid's cells without Control or Shift, else 0. Events of other windows and
// other keys are skipped on; with Control or Shift, or on release, the arrow keys are taken.
int GridArrowStep(wxKeyEvent& event, const wxGrid& grid);
// Selects a row as a click on its first cell does, through the grid's own click handlers.
void ClickGridRow(wxGrid& grid, int row);

// A text cell whose typed characters the mode limits.
class MyCellEditor : public wxGridCellTextEditor {
public:
    MyCellEditor(wxGrid* grid, int mode) : grid_(grid), mode_(mode) {}

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    // Starts an edit only for a digit, ".", "," or "-" ("?" too in mode 2).
    bool IsAcceptedKey(wxKeyEvent& event) override;
    // Only a digit becomes the first character of the edit.
    void StartingKey(wxKeyEvent& event) override;
    wxString GetValue() const override;
    // The cell keeps what GetValue hands back (a comma typed in mode 1 is stored as a point).
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                 wxString* newval) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    wxGridCellEditor* Clone() const override { return new MyCellEditor(grid_, mode_); }

    int mode() const { return mode_; }

private:
    wxGrid* grid_;
    int mode_;
    wxString edited_;
};

class MyChoiceEditor : public wxGridCellChoiceEditor {
public:
    // Whether the cell takes a text typed in that is none of the choices.
    enum class OtherTexts : bool { Refused, Allowed };

    explicit MyChoiceEditor(const wxArrayString& choices, OtherTexts others = OtherTexts::Refused)
        : wxGridCellChoiceEditor(choices, others == OtherTexts::Allowed) {}

    void AddChoice(const wxString& text) { m_choices.Add(text); }
    const wxArrayString& choices() const { return m_choices; }
};

// The key filter of a numeric cell's entry; with a grid, the up and down arrows move the grid's
// cursor a row.
class MyTextValidator : public wxTextValidator {
public:
    MyTextValidator(wxGrid* grid, int mode);
    MyTextValidator(const MyTextValidator& other);

    wxObject* Clone() const override { return new MyTextValidator(*this); }

    wxGrid* grid() const { return grid_; }
    int mode() const { return mode_; }
    // How often a refused key sounded the bell in this process.
    static int BellCount() { return bells_; }

private:
    void OnKeyChar(wxKeyEvent& event);

    wxGrid* grid_;
    int mode_;
    static inline int bells_ = 0;

    wxDECLARE_EVENT_TABLE();
};
