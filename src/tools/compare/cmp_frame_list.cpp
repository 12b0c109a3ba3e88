// The compare window's colour list: in list mode the inks of both pages in their three groups
// (check box, swatch and name, whether A and B use the ink), in point mode the inks of the
// topmost layer of each page at the point the view selected.
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/splitter.h>

#include <algorithm>
#include <cstdio>

#include "base/fp_string_table.h"
#include "base/code_page.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_frame.h"
#include "tools/compare/cmp_view.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvui_grid.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_environment.h"
#include "trapping/layer_color.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_system.h"

namespace {

// Fills one grid in two ways: UpdateColorList rebuilds it from the document set's colour tables,
// ShowPointColors from the layers picked at a point, and listMode_ tells which content it holds.
// Both delete all rows, size rowShown_ and cellImages_ to the new ones, drop the old swatches and
// blank the cells before they fill them, so these vectors stay in step with the grid. Cells are
// written through SetCell, which records the image index and installs a renderer. A click in list
// mode goes through ToggleColorRow, which changes the inks' output in the document set, adjusts
// the ticks and has the view redraw.
const char* const kCmpGroupTitles[3] = {"IDS_DLG_CMYK_COLS", "IDS_DLG_NORMAL_COLS",
                                        "IDS_DLG_TRANSP_COLS"};

// Stand in for colorant names when an RGB colour has none; ShowInkColumn also matches these words
// to pick the swatch.
const char* const kCmpRgbNames[3] = {"Red", "Green", "Blue"};

std::wstring cmpListText(const char* key) {
    return QVXDlgUtil().GetText(key).ToStdWstring();
}

// An ink name as it was read: UTF-8 when it is, else the ANSI code page.
std::wstring cmpInkName(const char* name) {
    return nameToWide(name ? name : "");
}

// Long ink-book names are cut to what the narrow point columns can show.
std::wstring cmpShortInkName(const std::wstring& name) {
    // Seven leading letters become three and the rest stays as it is, so a name of 13 characters
    // comes out with 9.
    if (WStringCompareSubMultiByte(name, 0, 7, "PANTONE") == 0)
        return L"PAN" + name.substr(7);
    return name;
}

wxBitmap cmpLoadListImage(const wchar_t* name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(wxString(QVXSystem::Instance().GetImageFile(name).getPath()),
                        wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

// An invalid image becomes a bitmap of the wanted size, so the list still gets an entry for it and
// the indices behind it hold.
wxBitmap cmpScaledTo(const wxBitmap& b, const wxSize& size) {
    if (!b.IsOk())
        return wxBitmap(size.GetWidth(), size.GetHeight());
    if (b.GetSize() == size)
        return b;
    return wxBitmap(b.ConvertToImage().Scale(size.GetWidth(), size.GetHeight(),
                                             wxIMAGE_QUALITY_HIGH));
}

} // namespace

// --- Images and cells ---

void CMPFrame::LoadListImages() {
    // The order has to match the first six image constants of the frame, because cells refer to
    // images by index.
    static const wchar_t* const names[6] = {L"CheckOff.png",    L"CheckOn.png",
                                            L"IsMemberNo.png",  L"IsMemberYes.png",
                                            L"NumberSign1.png", L"NumberSign2.png"};
    listImages_.clear();
    wxBitmap loaded[6];
    for (int i = 0; i < 6; ++i)
        loaded[i] = cmpLoadListImage(names[i]);
    // The unticked check box sets the size for the swatches and the two scaled images; without it
    // 19 by 17 is used.
    listImageSize_ = loaded[0].IsOk() ? loaded[0].GetSize() : wxSize(19, 17);
    // A missing file is replaced by a white swatch instead of being skipped, which would shift
    // every later index.
    for (const wxBitmap& b : loaded)
        listImages_.push_back(b.IsOk() ? b
                                       : DialogWxBasic::MakeColourSwatchBitmap(
                                             19, 17, *wxWHITE));
    overprintImage_ = cmpLoadListImage(L"Ovprnt.png");
    knockOutImage_ = cmpLoadListImage(L"KnOut.png");
    // These two land at kImageOverprint and kImageKnockOut, directly after the six above.
    listImages_.push_back(cmpScaledTo(overprintImage_, listImageSize_));
    listImages_.push_back(cmpScaledTo(knockOutImage_, listImageSize_));
}

// Appends without looking for an equal colour and returns the new index, which starts at
// kFixedImages after a rebuild. The index holds until the next rebuild cuts the list back.
int CMPFrame::AddSwatch(const wxColour& colour) {
    listImages_.push_back(DialogWxBasic::MakeColourSwatchBitmap(
        listImageSize_.GetWidth(), listImageSize_.GetHeight(), colour));
    return int(listImages_.size()) - 1;
}

// Null for a position outside the grid or a cell drawn by another kind of renderer. The pointer is
// borrowed: it must not be released, and a later SetCell on the same cell replaces the renderer.
MyColRenderer* CMPFrame::CellRenderer(int row, int col) const {
    if (!grid_ || row < 0 || col < 0 || row >= grid_->GetNumberRows() ||
        col >= grid_->GetNumberCols())
        return nullptr;
    wxGridCellRenderer* r = grid_->GetCellRenderer(row, col);
    auto* mine = dynamic_cast<MyColRenderer*>(r);
    // The grid hands out a reference of its own; the cell keeps the renderer alive.
    if (r)
        r->DecRef();
    return mine;
}

// The one place that keeps cellImages_ and the drawn cell in agreement. Row must not be negative
// and col has to be 0 to 3, as neither is checked. An index outside listImages_ is recorded but
// draws the text alone.
void CMPFrame::SetCell(int row, int col, int image, const std::wstring& text) {
    if (size_t(row) >= cellImages_.size())
        cellImages_.resize(size_t(row) + 1, {-1, -1, -1, -1});
    cellImages_[size_t(row)][size_t(col)] = image;
    // A whole attribute of the cell's own: the grid's attribute cache may hold a merged copy
    // of the cell's and the column's, which a renderer set alone would go to.
    auto* attr = new wxGridCellAttr;
    attr->SetReadOnly(true);
    attr->SetFont(GetDialogFont(DialogWeight::Normal));
    if (image >= 0 && image < ImageCount())
        attr->SetRenderer(new MyColRenderer(listImages_[size_t(image)], text, 0));
    else
        attr->SetRenderer(new MyColRenderer(text, 0));
    grid_->SetAttr(row, col, attr);
}

void CMPFrame::ClearCell(int row, int col) {
    SetCell(row, col, -1, L"");
}

std::wstring CMPFrame::ColorCellText(int row, int col) const {
    const MyColRenderer* r = CellRenderer(row, col);
    return r ? r->text() : std::wstring();
}

int CMPFrame::ColorCellImage(int row, int col) const {
    if (row < 0 || size_t(row) >= cellImages_.size() || col < 0 || col > 3)
        return -1;
    return cellImages_[size_t(row)][size_t(col)];
}

// --- List mode ---

int CMPFrame::ColorRowCount() const {
    return int(rowShown_.size());
}

bool CMPFrame::RowShown(int row) const {
    return row >= 0 && row < ColorRowCount() && rowShown_[size_t(row)] != 0;
}

// The range excludes end and is cut to the list: first 4 and end 9 in a list of 6 rows changes
// rows 4 and 5. It updates the flag and the check box image together, but leaves the document set
// alone.
void CMPFrame::SetRowsShown(int first, int end, bool state) {
    for (int r = std::max(0, first); r < end && r < ColorRowCount(); ++r) {
        rowShown_[size_t(r)] = state ? 1 : 0;
        SetCell(r, 0, state ? kImageCheckOn : kImageCheckOff, L"");
    }
}

void CMPFrame::SetGroupRow(int row, int group, bool ticked) {
    SetRowsShown(row, row + 1, ticked);
    SetCell(row, 1, -1, cmpListText(kCmpGroupTitles[std::clamp(group, 0, 2)]));
    // The page marks stand in the first group's row only, so a list without process inks shows
    // none.
    if (group == 0) {
        SetCell(row, 2, -1, L"[1]");
        if (docSet_->docB() && docSet_->GetColorsB())
            SetCell(row, 3, -1, L"[2]");
    }
}

void CMPFrame::UpdateColorList() {
    if (!grid_ || !docSet_)
        return;
    SColTable* all = docSet_->GetColors();
    const int p = docSet_->CountProcess(), s = docSet_->CountSpot(),
              t = docSet_->CountTransparent();
    // A group that has inks takes one more row for its title: 4 process, 2 spot and no transparent
    // inks make 6 + 2 = 8 rows.
    const int rows = p + s + t + (p > 0) + (s > 0) + (t > 0);
    grid_->BeginBatch();
    // The column state goes back to list mode before the rows are rebuilt.
    const bool wasPointMode = !listMode_;
    if (wasPointMode) {
        listMode_ = true;
        LayoutColumns(0, 0);
    }
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    if (rows > 0)
        grid_->AppendRows(rows);
    rowShown_.assign(size_t(rows), 1);
    cellImages_.assign(size_t(rows), {-1, -1, -1, -1});
    // Swatches of the previous list go; the fixed images stay.
    if (listImages_.size() > size_t(kFixedImages))
        listImages_.resize(size_t(kFixedImages));
    // Gives each cell a renderer of its own, so cells the fill leaves out are blank.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < grid_->GetNumberCols(); ++c)
            ClearCell(r, c);
    if (all)
        FillColorList();
    grid_->EndBatch();
    LayoutColumns(0, 0);
    // A list that shows fewer rows than it holds (up to 10) gets them from the document lists.
    if (IsShownOnScreen() && rows > 0 && grid_->GetGridWindow()) {
        const int rowHeight = std::max(1, grid_->GetDefaultRowSize());
        const int fit = grid_->GetGridWindow()->GetClientSize().GetHeight() / rowHeight;
        // With rows of 21 pixels and a window 126 high, 6 rows fit. For a list of 14, m is 10, so
        // the sash moves up by (10 - 6 + 1) * 21 = 105 pixels, one row more than is missing.
        // Nothing moves if row m - 1 is already wholly visible.
        const int m = std::min(rows, 10);
        if (fit < m && !grid_->IsVisible(m - 1, 0, true))
            sideSplitter_->SetSashPosition(sideSplitter_->GetSashPosition() -
                                           (m - fit + 1) * rowHeight);
    }
    UpdateModeTooltips();
    grid_->ForceRefresh();
}

// Relies on the table holding process, spot and transparent inks in that order, since groups are
// told apart by row position alone. With 4, 2 and 1 inks the titles fall on rows 0, 5 and 8. An
// empty group adds 0 to the offsets and gets no title.
void CMPFrame::FillColorList() {
    SColTable* all = docSet_->GetColors();
    SColTable* a = docSet_->GetColorsA();
    SColTable* b = docSet_->docB() ? docSet_->GetColorsB() : nullptr;
    const int p = docSet_->CountProcess(), s = docSet_->CountSpot(),
              t = docSet_->CountTransparent();
    const int rp = p > 0 ? p + 1 : 0, rs = s > 0 ? s + 1 : 0;
    int row = 0;
    for (int i = 0; i < all->getCount() && row < ColorRowCount(); ++i) {
        if (i == 0 && p > 0)
            SetGroupRow(row++, 0, docSet_->AllProcessShown());
        if (row == rp && s > 0)
            SetGroupRow(row++, 1, docSet_->AllSpotShown());
        if (row == rp + rs && t > 0)
            SetGroupRow(row++, 2, docSet_->AllTransparentShown());
        const SColor* c = all->at(i);
        // Output 2 means the ink is switched off; any other value shows it ticked. ToggleColorRow
        // writes 2 and 0 to match.
        SetRowsShown(row, row + 1, c->getOutput() != 2);
        double rgb[3] = {1, 1, 1};
        c->getRGB(rgb);
        // The swatch is appended while the arguments are evaluated, so its index is already valid
        // when SetCell checks it.
        SetCell(row, 1, AddSwatch(ScreenRgb(rgb)), cmpInkName(c->getName()));
        const char* name = c->getName() ? c->getName() : "";
        SetCell(row, 2, a && a->contains(name) ? kImageMemberYes : kImageMemberNo, L"");
        // Without a table for B the last column stays blank, which differs from the "no" image of
        // an ink B lacks.
        if (b)
            SetCell(row, 3, b->contains(name) ? kImageMemberYes : kImageMemberNo, L"");
        ++row;
    }
}

// A title row switches its whole group, any other row a single ink. Does nothing in point mode,
// where rows do not stand for inks of the table.
void CMPFrame::ToggleColorRow(int row) {
    if (!docSet_ || !listMode_ || row < 0 || row >= ColorRowCount())
        return;
    docSet_->GetColorsA();
    docSet_->GetColorsB();
    SColTable* all = docSet_->GetColors();
    if (!all)
        return;
    // Read before anything changes, because SetRowsShown overwrites the flag.
    const bool shown = RowShown(row);
    const int p = docSet_->CountProcess(), s = docSet_->CountSpot(),
              t = docSet_->CountTransparent();
    // Rows each group takes, title included, or 0 for an empty group. P and P + S are thus the
    // title rows of the second and third group.
    const int P = p > 0 ? p + 1 : 0, S = s > 0 ? s + 1 : 0, T = t > 0 ? t + 1 : 0;
    if (row == 0 && P > 0) {
        docSet_->ShowProcess(!docSet_->AllProcessShown());
        SetRowsShown(0, P, !shown);
    } else if ((row == 0 || row == P) && S > 0) {
        docSet_->ShowSpot(!docSet_->AllSpotShown());
        SetRowsShown(row, row + S, !shown);
    } else if (row == P + S && T > 0) {
        docSet_->ShowTransparent(!docSet_->AllTransparentShown());
        SetRowsShown(row, row + T, !shown);
    } else {
        SetRowsShown(row, row + 1, !shown);
        const bool spot = S > 0 && P < row && row < P + S;
        const bool transparent = T > 0 && P + S < row && row < P + S + T;
        // Counts the title rows above the ink, to turn a row into a table index. With 4, 2 and 1
        // inks, row 1 gives 1 - 1 = 0, row 6 gives 6 - 2 = 4 and row 9 gives 9 - 3 = 6.
        const int g = transparent ? 1 + (P > 0) + (S > 0) : spot ? 1 + (P > 0) : 1;
        if (SColor* c = all->at(row - g))
            c->setOutput(shown ? 2 : 0);
        // One ink can complete or break its group, so the title's tick is asked for again after
        // setOutput.
        if (transparent)
            SetRowsShown(P + S, P + S + 1, docSet_->AllTransparentShown());
        else if (spot)
            SetRowsShown(P, P + 1, docSet_->AllSpotShown());
        else
            SetRowsShown(0, 1, docSet_->AllProcessShown());
    }
    // The cache goes first, so that the page is not redrawn from images made with the old choice
    // of inks.
    view_->ClearCache();
    view_->UpdatePage();
    grid_->ForceRefresh();
}

// --- Point mode ---

void CMPFrame::ShowPointColors(int modifiers) {
    if (!docSet_ || !grid_ || !view_)
        return;
    const GEVPoint at = view_->SelectedPoint();
    // The pick comes before the two colour queries at the same point. The test is for equality, so
    // Alt together with another modifier starts at the top again.
    docSet_->PickLayers(at.x, at.y,
                        modifiers == 8 ? CMPDocSet::PickStart::BelowPrevious
                                       : CMPDocSet::PickStart::Top);
    bool overA = false, overB = false;
    LayerColor* a = docSet_->GetPointColorA(at.x, at.y, overA);
    LayerColor* b = docSet_->GetPointColorB(at.x, at.y, overB);
    const int inks = std::max(a ? int(a->count()) : 0, b ? int(b->count()) : 0);
    grid_->BeginBatch();
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    // One summary row plus the larger ink count: 4 inks on A and 2 on B make 5 rows, the last two
    // blank for B. With no inks on either page the summary row remains.
    const int rows = inks > 0 ? inks + 1 : 1;
    grid_->AppendRows(rows);
    rowShown_.assign(size_t(rows), 1);
    cellImages_.assign(size_t(rows), {-1, -1, -1, -1});
    if (listImages_.size() > size_t(kFixedImages))
        listImages_.resize(size_t(kFixedImages));
    if (listMode_) {
        listMode_ = false;
        LayoutColumns(0, 0);
    }
    // Has to precede SetPointColorCell, which for a null colour only changes the renderer already
    // in the cell.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < grid_->GetNumberCols(); ++c)
            ClearCell(r, c);
    SetPointColorCell(a, 0, overA ? Overprint::On : Overprint::Off);
    SetPointColorCell(b, 1, overB ? Overprint::On : Overprint::Off);
    ShowInkColumn(a, 0);
    ShowInkColumn(b, 1);
    // The references obtained above are given up here, after the last cell that reads them is
    // filled.
    if (a)
        Object::Release(a);
    if (b)
        Object::Release(b);
    grid_->EndBatch();
    grid_->ForceRefresh();
}

void CMPFrame::SetPointColorCell(LayerColor* colour, int col, Overprint overprint) {
    if (!grid_ || grid_->GetNumberRows() < 1)
        return;
    MyColRenderer* cell = CellRenderer(0, col);
    if (!colour) {
        if (cell)
            cell->ShowSwatch(false);
        return;
    }
    std::string text = col == 0 ? "  " : "";
    FPStringTable* table = GetStringTable();
    text += ColorSpaceUsageText(colour->space(), table);
    if (colour->kind() == PDFCSpace::kDeviceCMYK) {
        int sum = 0;
        // Components are hundredths of a percent, and each is rounded before adding: 10000, 5000,
        // 2549 and 0 give 100 + 50 + 25 + 0, shown as (175%).
        for (int i = 0; i < 4; ++i)
            sum += (colour->component(i) + 50) / 100;
        char percent[32];
        std::snprintf(percent, sizeof percent, " (%d%%)", sum);
        text += percent;
    }
    SetCell(0, col, overprint == Overprint::On ? kImageOverprint : kImageKnockOut,
            wxString::FromUTF8(text).ToStdWstring());
}

// Fills the rows below the summary for one page. A null colour counts as no inks, so the loop
// clears every row and never reaches the code that reads it.
void CMPFrame::ShowInkColumn(LayerColor* colour, int col) {
    const int count = colour ? int(colour->count()) : 0;
    ASAtom names[PDFCSpace::kMaxComponents] = {};
    const bool named = colour && colour->space().getColorants(names);
    SColTable* all = docSet_->GetColors();
    for (int i = 1; i < grid_->GetNumberRows(); ++i) {
        if (i > count) {
            ClearCell(i, col);
            continue;
        }
        // The colorant's own name comes first, then the RGB names, then the plain number, so the
        // third component of any other unnamed space reads "3".
        std::string name;
        if (named && names[i - 1] != ASAtomNull)
            name = ASAtomGetString(names[i - 1]);
        else if (colour->space().isRGB())
            name = kCmpRgbNames[std::clamp(i - 1, 0, 2)];
        else
            name = std::to_string(i);
        // The grey remains for a name neither the table nor the fixed names know. The table is
        // asked first, so an ink has the same swatch here as in list mode.
        double rgb[3] = {0.5, 0.5, 0.5};
        if (const SColor* ink = findColorIn(all, name.c_str()))
            ink->getRGB(rgb);
        else if (name == "Cyan")
            rgb[0] = 0, rgb[1] = rgb[2] = 1;
        else if (name == "Magenta")
            rgb[1] = 0, rgb[0] = rgb[2] = 1;
        else if (name == "Yellow")
            rgb[2] = 0, rgb[0] = rgb[1] = 1;
        else if (name == "Black")
            rgb[0] = rgb[1] = rgb[2] = 0;
        else if (name == "Red" || name == "Green" || name == "Blue")
            rgb[0] = name == "Red", rgb[1] = name == "Green", rgb[2] = name == "Blue";
        SetCell(i, col, AddSwatch(ScreenRgb(rgb)), cmpShortInkName(cmpInkName(name.c_str())));
    }
}

void CMPFrame::UpdateModeTooltips() {
    // Tips 0 and 1 are set on the first two buttons, so both must exist.
    if (!docSet_ || modeButtons_.size() < 2)
        return;
    int unit = 2;
    if (wxChoice* units = UnitChoice()) {
        const int s = units->GetSelection();
        // The choice and the unit codes differ in order: entry 2 is inch, code 3, while points,
        // code 2, serve for any other entry, no selection or no unit choice at all.
        unit = s == 0 ? 0 : s == 1 ? 1 : s == 2 ? 3 : 2;
    }
    QVXDlgUtil util;
    // The names of the unit choice, by the document set's unit codes.
    static const wchar_t* const unitNames[4] = {L"mm", L"cm", L"pt", L"inch"};
    const std::wstring unitName = unitNames[unit];
    auto tip = [&](int i, const char* key, bool known, double w, double h) {
        // An unknown size leaves the previous tip in place.
        if (!known)
            return;
        wchar_t text[256];
        std::swprintf(text, sizeof text / sizeof text[0], L"%ls: %.1lf x %.1lf %ls",
                      util.GetText(key).ToStdWstring().c_str(), w, h, unitName.c_str());
        modeTips_[size_t(i)] = text;
        modeButtons_[size_t(i)]->SetToolTip(wxString(text));
    };
    double w = 0, h = 0;
    const bool knownA = docSet_->GetSizeA(unit, w, h);
    // Has to come before GetSizeB, which reuses w and h. A page of 210 by 297 in the first unit
    // reads "210.0 x 297.0 mm" after the title.
    tip(0, "IDS_TT_ORIGDOC", knownA, w, h);
    const bool knownB = docSet_->GetSizeB(unit, w, h);
    tip(1, "IDS_TT_COMPDOC", knownB, w, h);
}
