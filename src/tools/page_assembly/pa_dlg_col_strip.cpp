/*
 * Runs the dialog that edits a colour strip's style and the inks it is made of. The constructor
 * fills the controls in a fixed order: stored preferences first, then the settings of an existing
 * strip over them, then the controls, then the window height, which depends on the number of inks.
 * Edits go at once into style_, ticks_ and inks_, a private copy of the ink table that the grid's
 * renderers also read while drawing. Both closing paths meet in Finish, which takes in
 * half-finished input, stores the preferences and hands the button's id to the caller.
 */
#include "tools/page_assembly/pa_dlg_col_strip.h"

#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "base/preferences.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/ink_name_text.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

const char* const kCSFonts[3] = {"Helvetica", "Courier", "Times-Roman"};
// The position in this list is the value of style_.labelContent: 0 means no lettering, and the
// font controls are then disabled.
const char* const kCSLetterings[3] = {"IDS_DLG_NONE", "IDS_DLG_COLORNAME",
                                      "IDS_DLG_COLORNAMESHORT"};
constexpr int kCSCheckColumn = 22;
// Longest font name accepted from the preferences or from a strip. Together with the lower test,
// names of 3 to 23 characters pass, and others become Helvetica.
constexpr size_t kCSFontLimit = 23;

// A white swatch of 19 by 17 pixels stands in for a check picture that does not load.
wxBitmap csWhiteSwatch() {
    wxBitmap b(19, 17);
    wxMemoryDC dc(b);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The bitmap must leave the device context before it is returned, because a bitmap still
    // selected there cannot be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return b;
}

// The name shown in column 2: the alias if it has at least one character, else the full name, else
// an empty string, so a null pointer never reaches std::string.
std::string csShortName(const SColor& ink) {
    if (ink.getAlias() && *ink.getAlias())
        return ink.getAlias();
    return ink.getName() ? ink.getName() : "";
}

// Column 0: the check picture of the row's tick.
class CSCheckRenderer : public wxGridCellRenderer {
public:
    // The renderer keeps a pointer to the dialog and asks it for the tick at each drawing, so a
    // changed tick needs no more than a repaint of its cell.
    CSCheckRenderer(const PADlgColStrip* dialog, wxBitmap off, wxBitmap on)
        : dialog_(dialog), off_(std::move(off)), on_(std::move(on)) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // The base class paints the cell's background, which the centred and possibly transparent
        // picture then covers in part.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        const wxBitmap& b = dialog_->Ticked(row) ? on_ : off_;
        if (b.IsOk())
            dc.DrawBitmap(b, rect.x + (rect.width - b.GetWidth()) / 2,
                          rect.y + (rect.height - b.GetHeight()) / 2, true);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override {
        // Rows get room for a picture of at least 17 pixels plus one pixel above and below, so 19
        // is the smallest height asked for.
        return wxSize(kCSCheckColumn, std::max(on_.GetHeight(), 17) + 2);
    }
    wxGridCellRenderer* Clone() const override { return new CSCheckRenderer(dialog_, off_, on_); }

private:
    const PADlgColStrip* dialog_;
    wxBitmap off_, on_;
};

// Column 1: the ink's swatch, then its name.
class CSSwatchRenderer : public wxGridCellStringRenderer {
public:
    // The table is borrowed from the dialog, not copied. If the dialog ever replaces inks_,
    // FillColourGrid has to run again so that the cells get renderers on the new table.
    explicit CSSwatchRenderer(SColTable* inks) : inks_(inks) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        const SColor* ink = inks_->at(row);
        if (!ink)
            return;
        double rgb[3] = {1, 1, 1};
        ink->getRGB(rgb);
        // The swatch is a square 6 pixels lower than the row, but at least 4: a row of 20 pixels
        // gives a side of 14 with 3 pixels above and below.
        const int side = std::max(4, rect.height - 6);
        const wxRect swatch(rect.x + 3, rect.y + (rect.height - side) / 2, side, side);
        dc.SetPen(*wxBLACK_PEN);
        auto channel = [](double v) {
            // Clamping comes before the conversion, since a component slightly outside 0 to 1
            // would not fit a byte. 0.5 becomes 127.5 and rounds to 128.
            return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        dc.SetBrush(wxBrush(wxColour(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]))));
        dc.DrawRectangle(swatch);
        wxRect text = rect;
        // The name starts past the swatch and loses the same width on its right. With a side of 14
        // it moves 22 pixels, 5 beyond the swatch's right edge at 17.
        text.x += side + 8;
        text.width = std::max(0, text.width - side - 8);
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), text, wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        wxSize s = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        // The text's height stands in for the swatch's side, as the final row height is not known
        // here; the 8 pixels match the gap that Draw uses.
        s.x += s.y + 8;
        return s;
    }
    wxGridCellRenderer* Clone() const override { return new CSSwatchRenderer(inks_); }

private:
    SColTable* inks_;
};

} // namespace

// Choices and buttons are caught for any id. The handlers sort them by id and skip those they
// don't know, so that other handlers can still take them.
wxBEGIN_EVENT_TABLE(PADlgColStrip, RCPADlgColStrip) EVT_CHOICE(wxID_ANY, PADlgColStrip::OnChoice)
    EVT_BUTTON(wxID_ANY, PADlgColStrip::OnButton) EVT_GRID_COL_SIZE(PADlgColStrip::OnColSize)
        EVT_GRID_CELL_LEFT_CLICK(PADlgColStrip::OnGridClick)
            EVT_GRID_CELL_CHANGED(PADlgColStrip::OnCellChanged) wxEND_EVENT_TABLE()

                PADlgColStrip::PADlgColStrip(wxWindow* parent, FormsPDFManager* manager, int index)
    : RCPADlgColStrip(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 297),
                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    InitControls();
    // The texts replaced the layout's placeholders: the window takes their size.
    GetSizer()->SetSizeHints(this);
    Fit();
    LoadPrefs();
    // Must follow LoadPrefs, because a strip's own style replaces the stored one, and precede
    // TransferToControls and FitHeight, which both need inks_.
    LoadStripSettings(manager, index);
    TransferToControls();
    AdjustColumns();
    Layout();
    FitHeight();
    // Bound last: the setup above calls Layout and AdjustColumns itself, and from here on a resize
    // by the user does so.
    Bind(wxEVT_SIZE, &PADlgColStrip::OnSize, this);
}

PADlgColStrip::~PADlgColStrip() {
    // Unbound before the members are destroyed, so that a late size event cannot run OnSize on a
    // half-destroyed dialog.
    Unbind(wxEVT_SIZE, &PADlgColStrip::OnSize, this);
}

void PADlgColStrip::InitControls() {
    SetTitle(util_.GetText("IDS_DLG_COLORSTRIP"));
    m_staticSize->SetLabel(util_.GetText("IDS_DLG_SIZE"));
    m_staticSizeUnit->SetLabel(wxString(QVXSystem::Instance().GetUnit()));
    m_staticLayout->SetLabel(util_.GetText("IDS_DLG_LAYOUT"));
    m_staticLettering->SetLabel(util_.GetText("IDS_DLG_LETTERING"));
    m_staticFont->SetLabel(util_.GetText("IDS_DLG_TXT_FONT"));
    m_staticPosition->SetLabel(util_.GetText("IDS_DLG_POSITION"));
    m_buttonOK->SetLabel(util_.GetText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(util_.GetText("IDS_DLG_CANCEL"));
    m_choiceLayout->Append(util_.GetText("IDS_DLG_VERTICAL"));
    m_choiceLayout->Append(util_.GetText("IDS_DLG_HORIZONTAL"));
    for (const char* key : kCSLetterings)
        m_choiceLettering->Append(util_.GetText(key));
    for (const char* font : kCSFonts)
        m_choiceFont->Append(font);
    // The unit stands in its own label beside the field, so the field shows the bare number.
    m_textSize->showUnit = false;
    m_textSize->SetDecimals(1);
    m_textSize->SetRange(1, 100);
    m_textFontSize->SetDecimals(1);
    m_textFontSize->SetRange(1, 40);
    SetDialogFontOfChildren(this);

    wxGrid* g = m_gridColours;
    g->SetSelectionMode(wxGrid::wxGridSelectRows);
    g->SetColLabelValue(0, wxEmptyString);
    g->SetColLabelValue(1, util_.GetText("IDS_DLG_COLORNAME"));
    g->SetColLabelValue(2, util_.GetText("IDS_DLG_COLORNAMESHORT"));
    g->SetColMinimalWidth(0, kCSCheckColumn);
    g->SetColSize(0, kCSCheckColumn);
    g->SetColMinimalWidth(1, 50);
    wxBitmap off = DialogWxBasic::LoadImageFolderPng(L"CheckOff.png");
    wxBitmap on = DialogWxBasic::LoadImageFolderPng(L"CheckOn.png");
    // Recorded before the white swatches replace missing pictures, as both bitmaps are valid
    // afterwards.
    checkPictures_ = off.IsOk() && on.IsOk();
    if (!off.IsOk())
        off = csWhiteSwatch();
    if (!on.IsOk())
        on = csWhiteSwatch();
    // The grid takes over the attribute, and the attribute its renderer, so neither is deleted
    // here. Read-only keeps an editor from opening over the tick.
    auto* check = new wxGridCellAttr;
    check->SetRenderer(new CSCheckRenderer(this, off, on));
    check->SetReadOnly(true);
    g->SetColAttr(0, check);
}

void PADlgColStrip::LoadPrefs() {
    Preferences* prefs = Preferences::Instance();
    // The width the texts need, taken before a stored size is applied. FitHeight uses it as the
    // lower limit of the window's width.
    widthBeforePrefs_ = GetSize().x;
    PREFInt x, y, w, h, column, layout, lettering, position;
    PREFDouble size, fontSize;
    PREFString font;
    const wxPoint mouse = wxGetMousePosition();
    // Each setting follows one pattern: when Init finds no value, Set supplies the default. A
    // coordinate down to -20 is kept, as a window may stand slightly off the edge; -21 moves it to
    // the mouse.
    if (!x.Init(L"CSTWindowX", prefs) || x.Get() < -20)
        x.Set(mouse.x);
    if (!y.Init(L"CSTWindowY", prefs) || y.Get() < -20)
        y.Set(mouse.y);
    // A stored width below the fitted one would cut off texts, so the fitted width wins.
    if (!w.Init(L"CSTWindowWidth", prefs) || w.Get() < GetSize().x)
        w.Set(GetSize().x);
    if (!h.Init(L"CSTWindowHeight", prefs))
        h.Set(350);
    else if (h.Get() < 340)
        h.Set(340);
    SetSize(x.Get(), y.Get(), w.Get(), h.Get());
    if (!column.Init(L"CSTDol_1", prefs))
        column.Set(150);
    m_gridColours->SetColSize(1, std::max(50, int(column.Get())));
    DialogWxBasic::KeepTextsWhole(m_gridColours);
    // The defaults are used as they stand (the stored text keeps six digits).
    double patch = 14.173228, letters = 4;
    if (size.Init(L"CSTSize", prefs))
        patch = size.Get();
    else
        size.Set(patch);
    if (fontSize.Init(L"CSTFontSize", prefs))
        letters = fontSize.Get();
    else
        fontSize.Set(letters);
    if (!layout.Init(L"CSTLayout", prefs))
        layout.Set(0);
    if (!lettering.Init(L"CSTShorten", prefs))
        lettering.Set(2);
    std::string fontName;
    if (font.Init(L"CSTFont", prefs))
        for (wchar_t c : font.Get())
            fontName += char(c);
    // A name too short or too long to be a font of the lettering gives the default.
    if (fontName.size() <= 2 || fontName.size() > kCSFontLimit) {
        fontName = "Helvetica";
        font.Set(L"Helvetica");
    }
    if (!position.Init(L"CSTPosition", prefs))
        position.Set(1);
    // Stored numbers may lie outside the fields' ranges, so they are brought to the limits set in
    // InitControls: a patch of 250 becomes 100.
    style_.patch = std::clamp(patch, 1.0, 100.0);
    style_.fontSize = std::clamp(letters, 1.0, 40.0);
    style_.vertical = layout.Get() == 0;
    style_.labelContent = std::clamp(int(lettering.Get()), 0, 2);
    style_.font = fontName;
    // The preference counts from 0 and the style from 1: stored 1 gives position 2, any other
    // value gives 1. SavePrefs does the reverse.
    style_.labelPosition = position.Get() == 1 ? 2 : 1;
}

// Chooses between three sources: an existing strip brings its own inks and style, a manager
// without such a strip brings the page's inks and leaves the style from the preferences, and
// without a manager a new table is used.
void PADlgColStrip::LoadStripSettings(FormsPDFManager* manager, int index) {
    SColTable* source = nullptr;
    if (manager && index != -1 && manager->IsColorStrip(index)) {
        ColorStripStyle stored;
        source = manager->GetColorStripSettings(index, stored);
        // The strip's values pass the same limits as the preferences, so the controls and style_
        // agree whichever source was used.
        stored.patch = std::clamp(stored.patch, 1.0, 100.0);
        stored.fontSize = std::clamp(stored.fontSize, 1.0, 40.0);
        if (stored.font.size() <= 2 || stored.font.size() > kCSFontLimit)
            stored.font = "Helvetica";
        style_ = stored;
    } else if (manager) {
        source = manager->GetPageInks();
    }
    // A copy: Cancel must leave the manager's table as it was.
    inks_ = source ? std::make_unique<SColTable>(*source) : std::make_unique<SColTable>(10);
}

void PADlgColStrip::TransferToControls() {
    m_textSize->SetValue(style_.patch);
    m_textFontSize->SetValue(style_.fontSize);
    m_choiceLayout->SetSelection(style_.vertical ? 0 : 1);
    m_choiceLettering->SetSelection(style_.labelContent);
    util_.SelectChoice(m_choiceFont, wxString(style_.font), QVXDlgUtil::Missing::Appended);
    // The entries must exist before one can be selected, and their texts depend on
    // style_.vertical.
    FillPositionChoice();
    m_choicePosition->SetSelection(style_.labelPosition == 2 ? 1 : 0);
    // Set to the opposite of the wanted state on purpose: UpdateFontControls returns early when
    // nothing changes, and this forces it to enable or disable the controls the first time.
    fontControlsOn_ = !(style_.labelContent != 0);
    UpdateFontControls();
    FillColourGrid();
}

void PADlgColStrip::FillPositionChoice() {
    // Clear drops the selection, so its index is carried over. Right thus turns into Top and Left
    // into Bottom when the layout changes, and style_.labelPosition stays valid. On the first
    // filling there is no selection to keep.
    const int kept = m_choicePosition->GetSelection();
    m_choicePosition->Clear();
    if (style_.vertical) {
        m_choicePosition->Append(util_.GetText("IDS_DLG_LEFT"));
        m_choicePosition->Append(util_.GetText("IDS_DLG_RIGHT"));
    } else {
        m_choicePosition->Append(util_.GetText("IDS_DLG_BOTTOM"));
        m_choicePosition->Append(util_.GetText("IDS_DLG_TOP"));
    }
    if (kept != wxNOT_FOUND)
        m_choicePosition->SetSelection(kept);
}

void PADlgColStrip::UpdateFontControls() {
    const bool on = style_.labelContent != 0;
    if (on == fontControlsOn_)
        return;
    fontControlsOn_ = on;
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_choiceFont, m_textFontSize, m_choicePosition})
        w->Enable(on);
}

void PADlgColStrip::FillColourGrid() {
    wxGrid* g = m_gridColours;
    const int n = inks_->getCount();
    if (g->GetNumberRows() < n)
        g->AppendRows(n - g->GetNumberRows());
    else if (g->GetNumberRows() > n)
        g->DeleteRows(n, g->GetNumberRows() - n);
    // One tick for each ink, in table order. ticks_ must be resized together with the rows,
    // because the check renderer asks for a tick by row number.
    ticks_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const SColor& ink = *inks_->at(i);
        ticks_[size_t(i)] = ink.getOutput() == kOutputSeparate ? 1 : 0;
        g->SetCellValue(i, 1, InkNameText(ink.getName()));
        g->SetCellRenderer(i, 1, new CSSwatchRenderer(inks_.get()));
        g->SetReadOnly(i, 1, true);
        g->SetCellValue(i, 2, wxString::FromUTF8(csShortName(ink)));
    }
    g->ForceRefresh();
}

// Keeps the tick and the ink's output in step; rows outside the table are ignored. An ink whose
// output is not kOutputSeparate starts unticked, and two clicks leave it at kOutputProcess.
void PADlgColStrip::ToggleColour(int row) {
    if (row < 0 || row >= inks_->getCount())
        return;
    ticks_[size_t(row)] = ticks_[size_t(row)] ? 0 : 1;
    inks_->at(row)->setOutput(ticks_[size_t(row)] ? kOutputSeparate : kOutputProcess);
    m_gridColours->RefreshBlock(row, 0, row, 0);
}

void PADlgColStrip::OnChoice(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 1025:
        // The layout has to be stored before the position entries are rebuilt, as
        // FillPositionChoice reads it from style_.
        style_.vertical = m_choiceLayout->GetSelection() == 0;
        FillPositionChoice();
        break;
    case 1026:
        // Without a selection the index is -1, which counts as no lettering.
        style_.labelContent = std::max(0, m_choiceLettering->GetSelection());
        UpdateFontControls();
        break;
    case 1027:
        style_.font = m_choiceFont->GetStringSelection().ToStdString();
        break;
    case 1029:
        style_.labelPosition = m_choicePosition->GetSelection() == 1 ? 2 : 1;
        break;
    default:
        event.Skip();
        break;
    }
}

// Takes a number field's value into style_. Finish also calls it directly with an event of its own
// making, so it relies on nothing but the event's object.
void PADlgColStrip::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (event.GetEventObject() == m_textSize) {
        const double v = m_textSize->GetValue();
        // This exact value leaves the style as it was. Others are clamped, so 0.4 is stored as 1.
        if (v != 1e-7)
            style_.patch = std::clamp(v, 1.0, 100.0);
    } else if (event.GetEventObject() == m_textFontSize) {
        const double v = m_textFontSize->GetValue();
        if (v != 1e-7)
            style_.fontSize = std::clamp(v, 1.0, 40.0);
    }
}

void PADlgColStrip::OnGridClick(wxGridEvent& event) {
    // With Ctrl held the grid handles the click itself. Other clicks are not skipped, so the row
    // selection and the cursor are set by hand below.
    if (event.ControlDown()) {
        event.Skip();
        return;
    }
    m_gridColours->SelectRow(event.GetRow());
    m_gridColours->SetGridCursor(event.GetRow(), std::max(0, event.GetCol()));
    // The click's x decides, not its column: with the check column at 22 pixels, 21 flips the tick
    // and 22 does not.
    if (event.GetPosition().x < m_gridColours->GetColSize(0))
        ToggleColour(event.GetRow());
}

void PADlgColStrip::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 2 && row >= 0 && row < inks_->getCount()) {
        SColor& ink = *inks_->at(row);
        const wxString text = m_gridColours->GetCellValue(row, 2);
        // A short name within the limit becomes the ink's alias. A longer one is refused and the
        // cell shows the previous name again. An empty text is stored too, and csShortName then
        // falls back to the full name.
        if (text.length() <= size_t(kShortNameLimit))
            ink.setAlias(text.ToUTF8().data());
        else
            m_gridColours->SetCellValue(row, 2, wxString::FromUTF8(csShortName(ink)));
    }
    m_gridColours->SelectRow(row);
}

void PADlgColStrip::OnColSize(wxGridSizeEvent& event) {
    // The check column springs back to its fixed width after a drag; a drag of column 1 is kept,
    // and column 2 takes up the difference.
    if (event.GetRowOrCol() == 0)
        m_gridColours->SetColSize(0, kCSCheckColumn);
    AdjustColumns();
}

void PADlgColStrip::OnSize(wxSizeEvent& event) {
    event.Skip();
    Layout();
    AdjustColumns();
}

void PADlgColStrip::AdjustColumns() {
    wxGrid* g = m_gridColours;
    DialogWxBasic::KeepTextsWhole(g);
    // Two pixels short of the width, so that no horizontal scroll bar takes a row's room.
    const int fill = g->GetClientSize().x - g->GetColSize(0) - g->GetColSize(1) - 2;
    // Column 2 fills what is left but never goes below 50: a client width of 400 with columns of
    // 22 and 150 leaves 226.
    g->SetColSize(2, std::max(50, fill));
    DialogWxBasic::KeepTextsWhole(g);
}

void PADlgColStrip::FitHeight() {
    wxGrid* g = m_gridColours;
    Layout();
    // At most ten rows count for the height; with more inks the grid scrolls.
    const int n = std::min(inks_->getCount(), 10);
    // The grid's rows without scrolling: its label row, n rows (20 pixels for an empty grid)
    // and its sunken border.
    const int rows = n > 0 ? g->CellToRect(n - 1, 0).GetBottom() + 1 : 20;
    const int border = g->GetSize().y - g->GetClientSize().y;
    // (and room for a horizontal scroll bar, which the toolkit may show over the rows)
    const int wanted =
        g->GetColLabelSize() + rows + border + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, g);
    // Fitting the window (as a longer text asks) keeps these rows in view.
    g->SetMinSize(wxSize(g->GetMinSize().x, wanted));
    const wxSize now = GetSize();
    // The window grows or shrinks by what the grid lacks or has too much: at a height of 350 with
    // a grid of 150 and 210 wanted, it becomes 410. The stored height is thus just a starting
    // point.
    const int height = std::max(GetBestSize().y, now.y + wanted - g->GetSize().y);
    SetMinSize(wxSize(widthBeforePrefs_, height));
    // The user may widen the window by up to 120 pixels and make it half as high again, so 410 can
    // grow to 615.
    SetMaxSize(wxSize(widthBeforePrefs_ + 120, int(1.5 * height)));
    SetSize(std::clamp(now.x, widthBeforePrefs_, widthBeforePrefs_ + 120), height);
    Layout();
}

void PADlgColStrip::SavePrefs() {
    Preferences* prefs = Preferences::Instance();
    PREFInt x, y, w, h, column, layout, lettering, position;
    PREFDouble size, fontSize;
    PREFString font;
    // Init ties each object to its key; its result doesn't matter here, since each value is
    // overwritten below.
    x.Init(L"CSTWindowX", prefs);
    y.Init(L"CSTWindowY", prefs);
    w.Init(L"CSTWindowWidth", prefs);
    h.Init(L"CSTWindowHeight", prefs);
    column.Init(L"CSTDol_1", prefs);
    size.Init(L"CSTSize", prefs);
    fontSize.Init(L"CSTFontSize", prefs);
    layout.Init(L"CSTLayout", prefs);
    lettering.Init(L"CSTShorten", prefs);
    font.Init(L"CSTFont", prefs);
    position.Init(L"CSTPosition", prefs);
    const wxPoint at = GetPosition();
    const wxSize s = GetSize();
    x.Set(at.x);
    y.Set(at.y);
    w.Set(s.x);
    h.Set(s.y);
    column.Set(m_gridColours->GetColSize(1));
    size.Set(style_.patch);
    fontSize.Set(style_.fontSize);
    layout.Set(m_choiceLayout->GetSelection() == 1 ? 1 : 0);
    lettering.Set(style_.labelContent);
    font.Set(std::wstring(style_.font.begin(), style_.font.end()));
    position.Set(style_.labelPosition == 2 ? 1 : 0);
}

void PADlgColStrip::Finish(int id) {
    // An open cell editor is saved first, which brings its text through OnCellChanged into inks_.
    // Otherwise a short name still being typed would be lost.
    if (m_gridColours->IsCellEditControlEnabled())
        m_gridColours->SaveEditControlValue();
    m_gridColours->DisableCellEditControl();
    // Fields typed into without leaving them count as well.
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    for (wxWindow* field :
         {static_cast<wxWindow*>(m_textSize), static_cast<wxWindow*>(m_textFontSize)}) {
        lost.SetEventObject(field);
        OnKillFocus(lost);
    }
    // Follows the two steps above, so that the stored sizes include what was just typed.
    SavePrefs();
    // EndModal may be called only while the dialog runs modally; otherwise just the return code is
    // set and the window stays as it is.
    if (IsModal())
        EndModal(id);
    else
        SetReturnCode(id);
}

void PADlgColStrip::OnButton(wxCommandEvent& event) {
    // Both ids take the same path, so the preferences are stored either way, and the caller tells
    // the buttons apart by the returned id.
    if (event.GetId() == 5100 || event.GetId() == 5101)
        Finish(event.GetId());
    else
        event.Skip();
}
