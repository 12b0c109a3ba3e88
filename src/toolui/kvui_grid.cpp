/*
 * Extends the wxWidgets grid with a marker in one column's label, column fitting that knows the
 * custom renderers, and number cells with filtered input. The renderers let the string renderer
 * paint the cell first and then add their bitmap, swatches or text on top. In an edited cell,
 * MyCellEditor gives its text control a MyTextValidator, which refuses keys by mode; EndEdit then
 * stores the new text and ApplyEdit writes it to the table. The mode number shared by editor and
 * validator decides both which characters pass and whether a comma turns into a point.
 */
#include "toolui/kvui_grid.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "toolui/dialog_wx_basic.h"
#include "view/qvx_dlg_util.h"

wxBEGIN_EVENT_TABLE(KVUIGrid, wxGrid) EVT_GRID_COL_AUTO_SIZE(KVUIGrid::OnColAutoSize)
    wxEND_EVENT_TABLE()

        KVUIGrid::KVUIGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : wxGrid(parent, id, pos, size, style, name) {
    // More rows than it shows scroll into view behind a bar that stays shown.
    DialogWxBasic::UseLastingScrollBars(this);
}

// The base class draws the label first, so the marker lies on top of it.
void KVUIGrid::DrawColLabel(wxDC& dc, int col) {
    wxGrid::DrawColLabel(dc, col);
    if (col != markedColumn || GetNumberCols() == 0)
        return;
    // The marker starts 18 pixels left of the column's right edge: at 102 for a column ending at
    // 120.
    const int x = GetColRight(col) - 18;
    const int y = 2;
    const wxBitmap* image =
        markerIndex >= 0 && markerIndex < 3 ? &markerImages[markerIndex] : nullptr;
    if (image && image->IsOk()) {
        dc.DrawBitmap(*image, x, y, true);
        return;
    }
    // No image: the strip is blanked, so the sort column still reads as marked.
    wxBrush background = dc.GetBackground();
    if (!background.IsOk())
        background = wxBrush(GetLabelBackgroundColour());
    dc.SetBrush(background);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x, y, 8, GetColLabelSize() - 4);
}

void KVUIGrid::OnColAutoSize(wxGridSizeEvent& event) {
    const int col = event.GetRowOrCol();
    // An event for a column the grid does not have is left to the default handling.
    if (col < 0 || col >= GetNumberCols()) {
        event.Skip();
        return;
    }
    wxClientDC dc(this);
    wxCoord w = 0, h = 0;
    dc.SetFont(GetLabelFont());
    dc.GetMultiLineTextExtent(GetColLabelValue(col), &w, &h);
    int widest = w;
    int extra = 0;
    for (int row = 0; row < GetNumberRows(); ++row) {
        wxString text = GetCellValue(row, col);
        // Cells drawn by MyColRenderer can keep their text in the renderer and leave the table
        // value empty, so the renderer is asked for the text to measure and for the room its
        // swatch takes.
        if (text.empty()) {
            wxGridCellAttrPtr attr = GetOrCreateCellAttrPtr(row, col);
            wxGridCellRendererPtr renderer = attr->GetRendererPtr(this, row, col);
            if (auto* own = dynamic_cast<MyColRenderer*>(renderer.get())) {
                text = own->text();
                extra = own->swatchWidth() + 2;
            }
        }
        dc.SetFont(GetCellFont(row, col));
        dc.GetMultiLineTextExtent(text, &w, &h);
        widest = std::max(widest, static_cast<int>(w));
    }
    // With a widest text of 80 pixels and a swatch of 14, the column becomes 80 + 5 + 16 = 101
    // pixels wide.
    SetColSize(col, widest + 5 + extra);
    ForceRefresh();
    // If skipAnswer is true the event goes on to the grid's default sizing; if false, the width
    // set here is final.
    event.Skip(skipAnswer);
}

// ---- cell renderers ----

MyColRenderer::MyColRenderer(const wxBitmap& bitmap, const std::wstring& text, int offset)
    : offset_(offset) {
    SetBitmap(bitmap, text);
}

MyColRenderer::MyColRenderer(const wxColour& colour, const std::wstring& text, int offset)
    : offset_(offset) {
    SetColour(colour, text);
}

MyColRenderer::MyColRenderer(const std::wstring& text, int offset) : offset_(offset) {
    SetText(text);
}

void MyColRenderer::resetDisplay() {
    displayText_.clear();
    // No real width equals -1, so the next Draw shortens the new text afresh instead of using the
    // one cached for the old content.
    displayWidth_ = -1;
    show_ = true;
}

void MyColRenderer::SetBitmap(const wxBitmap& bitmap, const std::wstring& text) {
    colour_ = *wxWHITE;
    bitmap_ = bitmap;
    text_ = text;
    drawBitmap_ = true;
    drawColour_ = false;
    resetDisplay();
}

void MyColRenderer::SetColour(const wxColour& colour, const std::wstring& text) {
    colour_ = colour;
    text_ = text;
    drawBitmap_ = false;
    drawColour_ = true;
    resetDisplay();
}

void MyColRenderer::SetText(const std::wstring& text) {
    text_ = text;
    drawBitmap_ = false;
    drawColour_ = false;
    resetDisplay();
}

void MyColRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                         int col, bool isSelected) {
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    if (!show_)
        return;
    // Text starts 2 pixels in, or behind the picture: after a bitmap 16 pixels wide it starts at
    // 20. An invalid bitmap takes no room.
    int left = 2;
    if (drawBitmap_ && bitmap_.IsOk()) {
        dc.DrawBitmap(bitmap_, rect.x + 2, rect.y + (rect.height - bitmap_.GetHeight()) / 2, false);
        left = bitmap_.GetWidth() + 4;
    } else if (drawColour_) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(colour_));
        // Only a swatch 14 pixels wide is square; for other widths the height follows the row.
        const int h = swatchWidth_ == 14 ? 14 : rect.height - 2;
        dc.DrawRectangle(rect.x + 2, rect.y + (rect.height - swatchWidth_) / 2, swatchWidth_, h);
        left = swatchWidth_ + 4;
    }
    // The text is measured and drawn in the dialog font, so what was shortened to fit does fit.
    dc.SetFont(GetDialogFont(DialogWeight::Normal));
    const int available = rect.width - left;
    // Shortening measures the text again after each dropped character, so the result is kept until
    // the content or the available width changes.
    if (!text_.empty() && displayWidth_ != available) {
        displayText_ = text_;
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(displayText_, &w, &h);
        // Two characters always remain, even where they do not fit.
        while (w > available && displayText_.size() > 2) {
            displayText_.pop_back();
            dc.GetTextExtent(displayText_, &w, &h);
        }
        // Replaces the offset given to the constructor once there is text to draw: a 13-pixel text
        // in a 20-pixel row sits 3 pixels down.
        offset_ = (rect.height - h) / 2;
        displayWidth_ = available;
    }
    if (!displayText_.empty())
        dc.DrawText(displayText_, rect.x + left, rect.y + offset_);
}

// The colours are copied, so the caller's array may go away afterwards. A count of 0 or less gives
// an empty list.
MyColRectRenderer::MyColRectRenderer(int count, const wxColour* colours)
    : colours_(colours, colours + std::max(count, 0)) {}

void MyColRectRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                             int row, int col, bool isSelected) {
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    if (!show_)
        return;
    dc.SetPen(*wxBLACK_PEN);
    for (size_t i = 0; i < colours_.size(); ++i) {
        dc.SetBrush(wxBrush(colours_[i]));
        // Squares of 14 pixels at a pitch of 16: the third one starts 34 pixels into the cell.
        dc.DrawRectangle(rect.x + 2 + 16 * static_cast<int>(i), rect.y + (rect.height - 14) / 2, 14,
                         14);
    }
}

void MyBmpRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                         int col, bool isSelected) {
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    if (bitmap_.IsOk())
        dc.DrawBitmap(bitmap_, rect.x + 1, rect.y + (rect.height - bitmap_.GetHeight()) / 2, false);
}

// ---- numeric cells ----

int GridArrowStep(wxKeyEvent& event, const wxGrid& grid) {
    // Keys from another window, such as an open cell editor, are passed on and give no step.
    if (event.GetEventObject() != grid.GetGridWindow()) {
        event.Skip();
        return 0;
    }
    // Returning without Skip swallows the key, so the grid's own Ctrl or Shift movement does not
    // happen.
    if (event.ControlDown() || event.ShiftDown())
        return 0;
    const int code = event.GetKeyCode();
    if (code != WXK_UP && code != WXK_DOWN) {
        event.Skip();
        return 0;
    }
    // Other events of an arrow key are swallowed but give no step, so one press moves one row. As
    // the grid does not see the key, the caller must make the move itself.
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return 0;
    return code == WXK_UP ? -1 : 1;
}

void ClickGridRow(wxGrid& grid, int row) {
    // A made-up left click on column 0, so that a row chosen by code runs through the same handler
    // as a mouse click. ProcessEvent returns only after the handler has run.
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, 0, -1, -1, true,
                      wxKeyboardState());
    grid.GetEventHandler()->ProcessEvent(click);
}

bool GridModeAccepts(int mode, int ch) {
    if (ch >= '0' && ch <= '9')
        return true;
    switch (mode) {
    case 0:
        return false;
    case 1:
        // MyCellEditor::GetValue later turns the comma into a point; in mode 3 a comma stays as
        // typed.
        return ch == '.' || ch == ',';
    case 2:
        return ch == '-' || ch == '?';
    case 3:
        return ch == ',' || ch == '-';
    default:
        return true;
    }
}

void MyCellEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) {
    wxGridCellTextEditor::Create(parent, id, evtHandler);
    // The text control exists only after the base class has created it, so the validator is set
    // afterwards.
    Text()->SetValidator(MyTextValidator(grid_, mode_));
}

bool MyCellEditor::IsAcceptedKey(wxKeyEvent& event) {
    if (!wxGridCellEditor::IsAcceptedKey(event))
        return false;
    const int k = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey())
                                                    : event.GetKeyCode();
    // Decides only whether a key opens the editor, and is wider than some modes: a point opens it
    // in mode 0 as well, though the validator would refuse that character.
    return (k >= '0' && k <= '9') || k == '.' || k == ',' || k == '-' || (mode_ == 2 && k == '?');
}

void MyCellEditor::StartingKey(wxKeyEvent& event) {
    const int k = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey())
                                                    : event.GetKeyCode();
    // Only a digit is handed to the text editor as the first character. Another accepted key, such
    // as a minus, opens the editor without being entered by this method.
    if (k >= '0' && k <= '9') {
        wxGridCellTextEditor::StartingKey(event);
        return;
    }
    event.Skip();
}

wxString MyCellEditor::GetValue() const {
    wxString text = Text()->GetValue();
    // "1,5" comes back as "1.5" once the user has edited it. Untouched text is returned as it is,
    // so EndEdit sees no change in a cell that was merely opened.
    if ((mode_ == 1 || mode_ == 2) && Text()->IsModified() && !text.empty())
        text.Replace(",", ".");
    return text;
}

bool MyCellEditor::EndEdit(int /*row*/, int /*col*/, const wxGrid* /*grid*/, const wxString& oldval,
                           wxString* newval) {
    const wxString value = GetValue();
    if (value == oldval)
        return false;
    // The grid calls ApplyEdit later and passes no text to it, so the value is kept here. After a
    // false return ApplyEdit is not called.
    edited_ = value;
    if (newval)
        *newval = value;
    return true;
}

void MyCellEditor::ApplyEdit(int row, int col, wxGrid* grid) {
    grid->GetTable()->SetValue(row, col, edited_);
}

wxBEGIN_EVENT_TABLE(MyTextValidator, wxTextValidator) EVT_CHAR(MyTextValidator::OnKeyChar)
    wxEND_EVENT_TABLE()

        MyTextValidator::MyTextValidator(wxGrid* grid, int mode)
    : wxTextValidator(wxFILTER_NONE), grid_(grid), mode_(mode) {}

// wxWidgets keeps a clone of the validator it is given, so a copy must carry the grid and the mode
// along.
MyTextValidator::MyTextValidator(const MyTextValidator& other)
    : wxTextValidator(other), grid_(other.grid_), mode_(other.mode_) {}

void MyTextValidator::OnKeyChar(wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    // The arrows move the grid's cursor to the next row instead of acting on the text. Without a
    // grid they pass on like other special keys.
    if (grid_ && (k == WXK_UP || k == WXK_DOWN)) {
        if (k == WXK_UP)
            grid_->MoveCursorUp(false);
        else
            grid_->MoveCursorDown(false);
        return;
    }
    // Control codes, Delete (127) and codes above 254 are editing keys and pass in every mode.
    if (k >= 32 && k <= 254 && k != 127 && !GridModeAccepts(mode_, k)) {
        // Refusals are counted even when the validators are silent and no bell sounds.
        ++bells_;
        if (!wxValidator::IsSilent())
            wxBell();
        return;
    }
    event.Skip();
}
