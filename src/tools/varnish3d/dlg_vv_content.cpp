/*
 * Edits the inks, substrate, background, lamination and reflection image of the varnish model.
 * Each control event goes to a handler that finds the selected ink, changes the model, reads the
 * result back into the grid and fields, and announces the change to the frame. The model holds the
 * truth: rows are redrawn from it, and a height it adjusts replaces the one entered. selection_ is
 * the page's own copy of the grid's selected rows and has to be renewed with TakeSelection after
 * the grid's selection changes, before the buttons are updated.
 */
#include "tools/varnish3d/dlg_vv_content.h"

#include <wx/filedlg.h>
#include <wx/menu.h>

#include <algorithm>

#include "base/preferences.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "tools/varnish3d/view3d_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_grid.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_system.h"

// The check boxes share OnButton with the push buttons, and its switch tells them apart by id. The
// menu entry takes any id, because the menu's ids grow while the page lives.
wxBEGIN_EVENT_TABLE(DlgVVContent, RCVVContent)
    EVT_COMMAND_RANGE(3802, 3806, wxEVT_BUTTON, DlgVVContent::OnButton)
    EVT_BUTTON(3821, DlgVVContent::OnButton)
    EVT_CHECKBOX(wxID_ANY, DlgVVContent::OnButton)
    EVT_CHOICE(wxID_ANY, DlgVVContent::OnChoice)
    EVT_SLIDER(3811, DlgVVContent::OnSlider)
    EVT_MENU(wxID_ANY, DlgVVContent::OnMenu)
    EVT_GRID_COL_SIZE(DlgVVContent::OnGridColSize)
    EVT_GRID_CELL_LEFT_CLICK(DlgVVContent::OnGridCellLeftClick)
    EVT_GRID_CELL_RIGHT_CLICK(DlgVVContent::OnGridRightClick)
    EVT_GRID_LABEL_RIGHT_CLICK(DlgVVContent::OnGridRightClick)
    EVT_GRID_SELECT_CELL(DlgVVContent::OnGridSelectCell)
wxEND_EVENT_TABLE()

namespace {

// One point is 25.4 / 72 mm.
constexpr double kVVPointsToMm = 0.35277777777777775;
// A length field with exactly this value is treated as holding no length, and nothing is written
// to the model.
constexpr double kVVNoLength = 1e-7;
constexpr int kVVSwatchWidth = 19;

wxColour vvWxColour(double r, double g, double b) {
    return wxColour(static_cast<unsigned char>(r * 255), static_cast<unsigned char>(g * 255),
                    static_cast<unsigned char>(b * 255));
}

int vvHundredthsOfMm(double points) {
    // The fraction is cut off: 2 points are 0.7055 mm and give 70.
    return static_cast<int>(points * kVVPointsToMm * 100);
}

// A cell's colour renderer made or updated.
void vvSetColourCell(wxGrid* grid, int row, int col, const wxColour& colour,
                     const wxString& text) {
    // GetCellRenderer adds a reference, which is released below once the renderer is no longer
    // used. An existing MyColRenderer is updated in place; any other kind is replaced by a new
    // one, which the grid then owns.
    wxGridCellRenderer* current = grid->GetCellRenderer(row, col);
    auto* own = dynamic_cast<MyColRenderer*>(current);
    if (own)
        own->SetColour(colour, text.ToStdWstring());
    if (current)
        current->DecRef();
    if (!own)
        grid->SetCellRenderer(row, col,
                              new MyColRenderer(colour, text.ToStdWstring(), kVVSwatchWidth));
}

} // namespace

DlgVVContent::DlgVVContent(wxWindow* parent, View3DData* model, ToolRunContext* context,
                           GEVNotify* sink)
    : RCVVContent(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                  wxEmptyString),
      DlgVVBase(model, context, sink) {
    InitControls();
}

DlgVVContent::~DlgVVContent() {
    // The menu is only popped up and never attached to a menu bar, so no window deletes it. Its
    // submenus go with it.
    delete menu_;
    menu_ = nullptr;
}

void DlgVVContent::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal),
                 bold = GetDialogFont(DialogWeight::Bold);
    m_labelHeight->SetLabel(util_.GetText("IDS_STAT_HEIGHT_DEPTH"));
    m_labelSubstrate->SetLabel(util_.GetText("IDS_DLG_MATERIAL"));
    m_labelFinishing->SetLabel(util_.GetText("IDS_DLG_MATERIALHI"));
    m_labelEnvironment->SetLabel(util_.GetText("IDS_DLG_AMBIENCE"));
    m_labelGroup->SetLabel(util_.GetText("IDS_DLG_GROUP"));
    m_labelName->SetLabel(util_.GetText("IDS_STAT_NAME"));
    m_labelThickness->SetLabel(util_.GetText("IDS_DLG_MATERIALTHICKNESS"));
    m_labelReflection->SetLabel(util_.GetText("IDS_DLG_REFLECTION_IMAGE"));
    m_checkBackground->SetLabel(util_.GetText("IDS_STAT_BACKGROUND"));
    m_checkLamination->SetLabel(util_.GetText("IDS_DLG_LAMINATION"));
    for (wxStaticText* header : {m_labelSubstrate, m_labelFinishing, m_labelEnvironment})
        header->SetFont(bold);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_labelHeight, m_labelGroup, m_labelName, m_labelThickness, m_labelReflection,
             m_checkBackground, m_checkLamination, m_choiceKind, m_choiceMaterial,
             m_choiceHeightUnit, m_choiceGroup, m_choiceSubstrate, m_choiceThicknessUnit,
             m_choiceBackground, m_choiceLamination, m_choiceReflection, m_buttonBrowse,
             m_lenHeight, m_lenThickness})
        w->SetFont(font);

    wxGrid* grid = m_gridLayers;
    // More inks than the grid's rows (a job's spot, coating and die inks) scroll into view.
    DialogWxBasic::UseLastingScrollBars(grid);
    grid->SetDefaultCellFont(font);
    grid->SetLabelFont(font);
    for (int c = 0; c < 3; ++c) {
        // The grid takes over the reference passed to SetColAttr, so each column needs an
        // attribute object of its own.
        auto* attr = new wxGridCellAttr();
        attr->SetReadOnly(true);
        attr->SetFont(font);
        grid->SetColAttr(c, attr);
    }
    grid->SetColLabelValue(0, wxEmptyString);
    grid->SetColLabelValue(1, util_.GetText("IDS_DLG_COLOR"));
    grid->SetColLabelValue(2, util_.GetText("IDS_STAT_LAYER"));
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    DialogWxBasic::ScaleGridColLabelSize(grid);
    grid->SetColSize(0, kColumn0Width);
    grid->SetColFormatBool(0);
    // Rows are selected as a whole, so the frame around the current cell is switched off for both
    // editable and read-only cells.
    grid->SetCellHighlightPenWidth(0);
    grid->SetCellHighlightROPenWidth(0);

    // The field's limits are in points and match the slider's in hundredths of a millimetre:
    // 0.0283 points are 0.01 mm, or 1, and 5.669 points are 2 mm, or 200. Change one range and the
    // other has to follow.
    m_lenHeight->SetRange(0.02834645669291339, 5.669291338582677);
    m_lenThickness->SetRange(0.0028346456692913387, 56.69291338582678);
    m_sliderHeight->SetRange(1, 200);
    DialogWxBasic::FillLengthUnitChoice(m_choiceHeightUnit);
    DialogWxBasic::FillLengthUnitChoice(m_choiceThicknessUnit);
    DialogWxBasic::SetButtonBitmaps(m_buttonUp, 215, 245, "IDS_TT_VV_UP");
    DialogWxBasic::SetButtonBitmaps(m_buttonDown, 216, 246, "IDS_TT_VV_DOWN");
    DialogWxBasic::SetButtonBitmaps(m_buttonTop, 217, 247, "IDS_TT_VV_TOP");
    DialogWxBasic::SetButtonBitmaps(m_buttonBottom, 218, 248, "IDS_TT_VV_BOTT");
    // The colour button stays hidden until ShowInkProperties meets an ink whose colour can be
    // edited.
    m_buttonColour->Hide();
    // The substrate's thickness is shown here, not edited.
    m_lenThickness->Enable(false);
    GetSizer()->Fit(this);
}

void DlgVVContent::SelectUnit() {
    const int found = SystemUnitEntry(m_choiceHeightUnit);
    m_choiceHeightUnit->SetSelection(found);
    m_choiceThicknessUnit->SetSelection(found);
}

void DlgVVContent::LoadColumnWidths() {
    const int w = DialogWxBasic::GetGridFillColumnWidth(m_gridLayers, 0);
    const wchar_t* keys[2] = {L"VVColSize_1", L"VVColSize_2"};
    for (int i = 0; i < 2; ++i) {
        PREFInt width;
        // A stored width of 20 or less counts as missing, and the column then gets half of the
        // fill width, 150 of 300 for example.
        if (!width.Init(keys[i], Preferences::Instance()) || width.Get() <= 20)
            width.Set(w / 2);
        m_gridLayers->SetColSize(i + 1, width.Get());
    }
}

// Loads everything from the model. The group has to be selected before FillSubstrates, which reads
// it from the choice, and the rows have to exist before UpdateButtons, which counts them.
void DlgVVContent::FillPanel() {
    LoadColumnWidths();
    SelectUnit();
    m_choiceKind->Clear();
    for (int g = 0; model_ && g < View3DData::kListCount; ++g) {
        const int kind = View3DData::KindOfList(g);
        // Only kinds an ink can have are offered, so a position in this choice is not a kind
        // number; OnChoice goes back by name.
        if (View3DData::IsInkKind(kind))
            m_choiceKind->Append(GetCategoryName(kind));
    }
    FillBackgroundChoice();
    FillLaminationChoice();
    FillReflectionChoice();
    m_choiceGroup->Clear();
    for (int i = 0; model_ && i < model_->GetSubstrateGroupCount(); ++i)
        m_choiceGroup->Append(GetDisplayName(model_->GetSubstrateGroupName(i)));
    if (model_ && model_->GetSubstrateGroupIndex() < int(m_choiceGroup->GetCount()))
        m_choiceGroup->SetSelection(model_->GetSubstrateGroupIndex());
    FillSubstrates();
    const bool background = model_ && model_->IsBackgroundOn();
    const bool lamination = model_ && model_->IsLaminationOn();
    m_checkBackground->SetValue(background);
    m_choiceBackground->Enable(background);
    m_checkLamination->SetValue(lamination);
    m_choiceLamination->Enable(lamination);
    FillRows(-1, InkCells::Refreshed);
    UpdateButtons();
    BuildKindMenu();
}

int DlgVVContent::GetSpareHeight() {
    // Counts 18 pixels for each row and 90 besides: a grid 400 high with 10 rows has 130 to spare.
    // The result is negative when the rows need more than the grid has.
    return m_gridLayers->GetSize().GetHeight() - 18 * m_gridLayers->GetNumberRows() - 90;
}

void DlgVVContent::Update() {
    if (!model_)
        return;
    FillRows(-1, InkCells::Refreshed);
    // The row is checked against the refilled grid, since the number of inks may have dropped
    // since it was selected.
    const int r = SelectedInk();
    if (r >= 0 && r < m_gridLayers->GetNumberRows()) {
        m_gridLayers->SelectRow(r);
        ShowInk(r);
    }
    UpdateButtons();
}

void DlgVVContent::OnPageShown() {
    if (!model_)
        return;
    const int found = SystemUnitEntry(m_choiceHeightUnit);
    // The length unit may have changed while the other page was in front; the lengths are then set
    // again for the new unit.
    if (found != m_choiceHeightUnit->GetSelection()) {
        m_choiceHeightUnit->SetSelection(found);
        m_choiceThicknessUnit->SetSelection(found);
        RefreshLengths();
    }
    // Only the layer column is redrawn, as the ink's own colour, name and visibility cells are
    // kept.
    FillRows(-1, InkCells::Kept);
    const int r = SelectedInk();
    if (r >= 0) {
        FillInkMaterials(r);
        ShowInkProperties(r);
    }
    UpdateKindMenu();
    FillBackgroundChoice();
    FillLaminationChoice();
}

void DlgVVContent::OnSizeChanged(int widthChange, int heightChange) {
    const int fill = DialogWxBasic::GetGridFillColumnWidth(m_gridLayers, heightChange);
    // The colour column takes what the other two leave: with a fill width of 300, a change of 20
    // and columns of 25 and 120 it gets 175.
    const int w = widthChange + fill - m_gridLayers->GetColSize(0) - m_gridLayers->GetColSize(2);
    // A column never goes below a sliver the user can still grab.
    m_gridLayers->SetColSize(1, std::max(w, 20));
}

void DlgVVContent::SaveSettings() {
    PREFInt w1, w2;
    // Column 0 has a fixed width and is not stored. The base class adds the colour dialog's mode
    // at the end.
    w1.Init(L"VVColSize_1", Preferences::Instance());
    w1.Set(m_gridLayers->GetColSize(1));
    w2.Init(L"VVColSize_2", Preferences::Instance());
    w2.Set(m_gridLayers->GetColSize(2));
    DlgVVBase::SaveSettings();
}

wxString DlgVVContent::MaterialText(int kind, int index) {
    return GetDisplayName(model_->GetMaterialName(kind, index));
}

wxString DlgVVContent::LayerText(int row) {
    // An ink without a material shows the name of its kind instead.
    if (const char* name = model_->GetInkMaterialName(row))
        return GetDisplayName(name);
    const SColor* ink = model_->GetInk(row);
    return GetCategoryName(ink ? ink->getPurpose() : 0);
}

// Brings the number of grid rows in line with the model and then redraws either every row, when
// first is -1, or just the row first. Without a model the count is 0, so all rows are removed and
// the loop, which uses the model unchecked, does not run.
void DlgVVContent::FillRows(int first, InkCells inkCells) {
    wxGrid* grid = m_gridLayers;
    // Noted before rows are added or removed, because the row is selected again at the end only if
    // it was selected at the start.
    const bool wasSelected = first != -1 && first < grid->GetNumberRows() &&
                             grid->IsInSelection(first, 0);
    const int n = model_ ? model_->GetInkCount() : 0;
    if (grid->GetNumberRows() < n)
        grid->AppendRows(n - grid->GetNumberRows());
    else if (grid->GetNumberRows() > n)
        grid->DeleteRows(n, grid->GetNumberRows() - n);
    // With 5 inks, first 3 gives the range 3 to 4, one row; first 7 gives 7 to 5, and nothing is
    // drawn.
    const int from = first == -1 ? 0 : first, to = first == -1 ? n : std::min(first + 1, n);
    for (int row = from; row < to; ++row) {
        const SColor* ink = model_->GetInk(row);
        if (inkCells == InkCells::Refreshed) {
            grid->SetCellValue(row, 0, wxString::Format("%d", model_->IsInkLayer(row) ? 1 : 0));
            double rgb[3] = {1, 1, 1};
            ink->getRGB(rgb);
            vvSetColourCell(grid, row, 1, vvWxColour(rgb[0], rgb[1], rgb[2]),
                            InkNameText(ink->getName()));
        }
        double r = 1, g = 1, b = 1;
        model_->GetInkDisplayColor(row, r, g, b);
        vvSetColourCell(grid, row, 2, vvWxColour(r, g, b), LayerText(row));
    }
    if (first != -1 && wasSelected && first < n)
        grid->SelectRow(first);
    grid->ForceRefresh();
}

void DlgVVContent::ShowInk(int row) {
    const SColor* ink = model_ ? model_->GetInk(row) : nullptr;
    if (!ink)
        return;
    // The kind is selected by its text, since the choice leaves out the kinds that no ink can
    // have.
    m_choiceKind->SetStringSelection(GetCategoryName(ink->getPurpose()));
    FillInkMaterials(row);
    ShowInkProperties(row);
}

void DlgVVContent::FillInkMaterials(int row) {
    // Emptied before the ink is checked, so that a missing ink leaves no materials of the one
    // shown before. An ink without a material gets the list but no selection.
    m_choiceMaterial->Clear();
    const SColor* ink = model_->GetInk(row);
    if (!ink)
        return;
    const int kind = ink->getPurpose();
    for (int i = 0; i < model_->GetMaterialCount(kind); ++i)
        m_choiceMaterial->Append(MaterialText(kind, i));
    if (const char* name = model_->GetInkMaterialName(row))
        m_choiceMaterial->SetSelection(model_->FindMaterial(kind, name));
}

void DlgVVContent::ShowInkProperties(int row) {
    const bool height = model_->InkHasHeight(row);
    const bool colour = model_->IsInkColorEditable(row);
    m_lenHeight->Enable(height);
    m_sliderHeight->Enable(height);
    if (height) {
        // Unit 2 stands for points here, the measure that the field's range and the slider's
        // conversion use; OnSlider passes 0 for millimetres.
        const double h = model_->GetInkHeight(row, 2);
        m_lenHeight->SetValue(h);
        m_sliderHeight->SetValue(vvHundredthsOfMm(h));
    } else {
        // ChangeValue empties the field without sending a text event.
        m_lenHeight->ChangeValue(wxEmptyString);
    }
    if (colour) {
        double rgb[3] = {1, 1, 1};
        model_->GetInkDisplayColor(row, rgb[0], rgb[1], rgb[2]);
        // Besides feeding the button, this sets the colour that ChooseColour starts from.
        colour_->setRGB(rgb);
        SetColourButton(m_buttonColour);
    }
    // The page is laid out again only when the button appears or disappears.
    if (m_buttonColour->IsShown() != colour) {
        m_buttonColour->Show(colour);
        Layout();
    }
}

void DlgVVContent::UpdateButtons() {
    if (!model_)
        return;
    const int rows = m_gridLayers->GetNumberRows();
    const int n = static_cast<int>(selection_.size());
    const int r = SelectedInk();
    // fixed bars the ink from being moved, locked bars its kind and material from being changed.
    // Both hold until a valid row says otherwise.
    bool fixed = true, locked = true;
    if (r >= 0 && r < rows) {
        const SColor* ink = model_->GetInk(r);
        const int kind = ink ? ink->getPurpose() : 0;
        // Printing and ignored inks keep their place in the order. Among them a process colour is
        // locked as well, while another ink may still be given a different kind.
        if (kind == kKindPrinting || kind == kKindIgnore) {
            locked = ink->IsProcessColor();
        } else {
            fixed = false;
            locked = false;
        }
    }
    // The first row cannot go up and the last cannot go down; a negative row, with nothing
    // selected, disables all four buttons.
    m_buttonUp->Enable(r > 0 && r < rows && !fixed);
    m_buttonTop->Enable(r > 0 && r < rows && !fixed);
    m_buttonDown->Enable(r >= 0 && r < rows - 1 && !fixed);
    m_buttonBottom->Enable(r >= 0 && r < rows - 1 && !fixed);
    m_choiceKind->Enable(n > 0 && !locked);
    m_choiceMaterial->Enable(n > 0 && !locked && m_choiceMaterial->GetCount() > 0);
    if (n == 0) {
        m_lenHeight->Enable(false);
        m_lenHeight->ChangeValue(wxEmptyString);
        m_sliderHeight->Enable(false);
    }
}

void DlgVVContent::SelectRow(int row) {
    // A row outside the grid leaves nothing selected.
    m_gridLayers->ClearSelection();
    if (row >= 0 && row < m_gridLayers->GetNumberRows())
        m_gridLayers->SelectRow(row);
}

void DlgVVContent::TakeSelection() {
    selection_.clear();
    for (int row : m_gridLayers->GetSelectedRows())
        selection_.push_back(row);
    // Sorted, so that selection_[0] is the topmost selected row, which the key handler steps from.
    std::sort(selection_.begin(), selection_.end());
}

// Moves an ink by swapping neighbours, which keeps the order of all the others. With printing inks
// in rows 1 to 4, moving row 5 up to 4 carries the target on to 1: four swaps put the ink in row 1
// and the block in rows 2 to 5.
void DlgVVContent::MoveInk(int from, int to) {
    if (from < 0)
        return;
    m_gridLayers->ClearSelection();
    const int rows = m_gridLayers->GetNumberRows();
    if (to == from || to < 0 || to >= rows)
        return;
    auto printing = [this](int row) {
        const SColor* ink = model_->GetInk(row);
        return ink && ink->getPurpose() == kKindPrinting;
    };
    // The printing inks stay one block: an ink passes over all of them at once.
    if (to < from && printing(to))
        while (to > 0 && printing(to - 1))
            --to;
    if (to > from && printing(to))
        while (to + 1 < rows && printing(to + 1))
            ++to;
    SColTable* table = model_->GetInkTable();
    const int step = to > from ? 1 : -1;
    for (int at = from; at != to; at += step) {
        table->swap(at, at + step);
        // Both rows of the pair are redrawn after each swap, since their contents have changed
        // places.
        FillRows(at, InkCells::Refreshed);
        FillRows(at + step, InkCells::Refreshed);
    }
    // The moved ink is selected at its new row first, because UpdateButtons decides by the
    // selection and the row's position.
    SelectRow(to);
    TakeSelection();
    UpdateButtons();
    Announce(L"UpdateLayers");
}

// Builds the context menu once, with a submenu for each ink kind that has materials. An entry's id
// is kMenuFirstId plus its index in menuItems_, from which OnMenuId reads the kind and material.
void DlgVVContent::BuildKindMenu() {
    if (menu_ || !model_)
        return;
    menu_ = new wxMenu();
    std::vector<MenuItem>& table = menuItems_;
    table.clear();
    for (int g = 0; g < View3DData::kListCount; ++g) {
        const int kind = View3DData::KindOfList(g);
        const int count = model_->GetMaterialCount(kind);
        if (!View3DData::IsInkKind(kind) || count == 0)
            continue;
        auto* sub = new wxMenu();
        for (int i = 0; i < count; ++i) {
            // The id uses the table's size before the entry is pushed, so the item has to be
            // appended first.
            sub->Append(kMenuFirstId + int(table.size()), MaterialText(kind, i));
            table.push_back({kind, i});
        }
        menu_->AppendSubMenu(sub, GetCategoryName(kind));
    }
}

// Brings the submenus in line with the model's materials without rebuilding them. The table only
// grows here, so the ids of the remaining entries keep their meaning.
void DlgVVContent::UpdateKindMenu() {
    if (!menu_)
        return;
    std::vector<MenuItem>& table = menuItems_;
    for (wxMenuItem* item : menu_->GetMenuItems()) {
        wxMenu* sub = item->GetSubMenu();
        if (!sub || sub->GetMenuItemCount() == 0)
            continue;
        // A submenu does not know its kind; the id of its first entry leads to it through the
        // table.
        const int first = sub->FindItemByPosition(0)->GetId() - kMenuFirstId;
        if (first < 0 || first >= int(table.size()))
            continue;
        const int kind = table[size_t(first)].kind;
        const int m = model_->GetMaterialCount(kind);
        const int c = static_cast<int>(sub->GetMenuItemCount());
        for (int i = 0; i < std::min(c, m); ++i) {
            wxMenuItem* entry = sub->FindItemByPosition(size_t(i));
            const wxString text = MaterialText(kind, i);
            if (entry->GetItemLabelText() != text)
                entry->SetItemLabel(text);
        }
        // Removed from the end, so the positions still to be visited do not shift: with 5 entries
        // and 3 materials, positions 4 and 3 go.
        for (int i = c - 1; i >= m; --i)
            sub->Destroy(sub->FindItemByPosition(size_t(i)));
        // New materials get ids from the end of the table: with 40 entries in it, the next two are
        // kMenuFirstId + 40 and + 41, whatever submenu they belong to.
        for (int i = c; i < m; ++i) {
            sub->Append(kMenuFirstId + int(table.size()), MaterialText(kind, i));
            table.push_back({kind, i});
        }
    }
}

void DlgVVContent::FillSubstrates() {
    const int g = m_choiceGroup->GetSelection();
    m_choiceSubstrate->Clear();
    for (int i = 0; model_ && g >= 0 && i < model_->GetSubstrateCount(g); ++i)
        m_choiceSubstrate->Append(wxString::FromUTF8(model_->GetSubstrateName(g, i)));
    // The model's substrate index counts only within its own group; for another group the first
    // substrate is selected.
    if (m_choiceSubstrate->GetCount() > 0)
        m_choiceSubstrate->SetSelection(
            model_ && g == model_->GetSubstrateGroupIndex() &&
                    model_->GetSubstrateIndex() < int(m_choiceSubstrate->GetCount())
                ? model_->GetSubstrateIndex()
                : 0);
    ShowSubstrateThickness();
}

void DlgVVContent::ShowSubstrateThickness() {
    const int g = m_choiceGroup->GetSelection(), s = m_choiceSubstrate->GetSelection();
    if (!model_ || g < 0 || s < 0)
        return;
    // Besides showing the thickness, this makes the two choices the model's substrate.
    // FillSubstrates ends here, so filling the list also sets the substrate.
    model_->SetSubstrate(g, s);
    m_lenThickness->SetValue(model_->GetSubstrateThickness(g, s, 2));
}

void DlgVVContent::FillBackgroundChoice() {
    FillMaterialChoice(m_choiceBackground, kKindBackground);
}

void DlgVVContent::FillLaminationChoice() {
    FillMaterialChoice(m_choiceLamination, kKindLamination);
}

void DlgVVContent::FillMaterialChoice(wxChoice* choice, int kind) {
    choice->Clear();
    if (!model_)
        return;
    for (int i = 0; i < model_->GetMaterialCount(kind); ++i)
        choice->Append(MaterialText(kind, i));
    // Any kind other than the background takes the lamination's index, so the method serves just
    // these two.
    const int index =
        kind == kKindBackground ? model_->GetBackgroundIndex() : model_->GetLaminationIndex();
    if (index < int(choice->GetCount()))
        choice->SetSelection(index);
}

void DlgVVContent::FillReflectionChoice() {
    m_choiceReflection->Clear();
    for (int i = 0; model_ && i < model_->GetReflectionImageCount(); ++i)
        m_choiceReflection->Append(wxString::FromUTF8(model_->GetReflectionImageName(i)));
    if (model_ && model_->GetReflectionImageIndex() < int(m_choiceReflection->GetCount()))
        m_choiceReflection->SetSelection(model_->GetReflectionImageIndex());
}

void DlgVVContent::RefreshLengths() {
    const int r = SelectedInk();
    if (r >= 0)
        ShowInkProperties(r);
    ShowSubstrateThickness();
}

void DlgVVContent::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgVVContent::OnButton");
    ClearMessages();
    // The focused text field is committed before the action, while the selection is still the one
    // its value was entered for.
    DialogWxBasic::CommitFocusedTextCtrl(this);
    if (!model_)
        return;
    // With nothing selected the row is negative, and MoveInk returns before it touches the grid.
    const int r = SelectedInk();
    switch (event.GetId()) {
    case 3802:
        MoveInk(r, 0);
        break;
    case 3803:
        MoveInk(r, r - 1);
        break;
    case 3804:
        MoveInk(r, r + 1);
        break;
    case 3805:
        MoveInk(r, m_gridLayers->GetNumberRows() - 1);
        break;
    case 3806:
        if (r >= 0 && ChooseColour(this)) {
            // The confirmed colour goes from colour_ to the model first, since FillRows reads the
            // layer colour back from there.
            double rgb[3] = {1, 1, 1};
            colour_->getRGB(rgb);
            model_->SetInkDisplayColor(r, rgb[0], rgb[1], rgb[2]);
            SetColourButton(m_buttonColour);
            FillRows(r, InkCells::Refreshed);
            Announce(L"RefreshLayers");
        }
        break;
    case 3816:
        model_->SetBackgroundOn(m_checkBackground->GetValue());
        // The material can be chosen only while its layer is switched on.
        m_choiceBackground->Enable(m_checkBackground->GetValue());
        Announce(L"UpdateLayers");
        break;
    case 3818:
        model_->SetLaminationOn(m_checkLamination->GetValue());
        m_choiceLamination->Enable(m_checkLamination->GetValue());
        Announce(L"UpdateLayers");
        break;
    case 3821: {
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
        const wxString filter = util_.GetText("IDS_STAT_JPEG_FILES") + " (*.jpg)|*.jpg";
        wxString path;
        if (chooser.ShowFileDialog(this, wxEmptyString, wxEmptyString, &path,
                                   "IDS_DLG_CHOOSE_FILE", nullptr, wxFD_OPEN,
                                   &filter) == wxID_OK &&
            !path.empty()) {
            FilePath file;
            file.assignUtf8(path.utf8_str().data());
            // The list is refilled and the frame told only if the model accepts the image.
            if (model_->AddReflectionImage(file)) {
                FillReflectionChoice();
                Announce(L"UpdateLayers");
            }
        }
        break;
    }
    default:
        break;
    }
}

void DlgVVContent::OnChoice(wxCommandEvent& event) {
    ClearMessages();
    if (!model_)
        return;
    const int r = SelectedInk();
    const int index = event.GetSelection();
    switch (event.GetId()) {
    case 3807:
        if (r >= 0) {
            const int kind =
                FindCategory(m_choiceKind->GetStringSelection().utf8_str().data());
            // A new kind can move the ink to another row, so the returned row is the one selected
            // and shown afterwards. The ink starts with material 0 of its new kind.
            const int row = model_->SetInkKind(r, kind, 0);
            FillRows(-1, InkCells::Refreshed);
            SelectRow(row);
            TakeSelection();
            ShowInk(row);
            UpdateButtons();
            Announce(L"UpdateLayers");
        }
        break;
    case 3808:
        if (r >= 0) {
            model_->SetInkMaterial(r, index);
            // The ink's own colour and name do not depend on the material, so those cells are
            // kept.
            FillRows(r, InkCells::Kept);
            Announce(L"UpdateLayers");
        }
        break;
    case 3810:
    case 3815: {
        wxChoice* chosen = event.GetId() == 3810 ? m_choiceHeightUnit : m_choiceThicknessUnit;
        wxChoice* other = event.GetId() == 3810 ? m_choiceThicknessUnit : m_choiceHeightUnit;
        // The unit is set for the whole viewer system. Both choices were filled by the same
        // function, so the position can be copied from one to the other.
        QVXSystem::Instance().SetUnit(chosen->GetStringSelection().ToStdWstring());
        other->SetSelection(chosen->GetSelection());
        RefreshLengths();
        break;
    }
    case 3812:
        // This also stores a substrate of the new group in the model, so the message goes out
        // after it.
        FillSubstrates();
        Announce(L"UpdateMaterial");
        break;
    case 3813:
        ShowSubstrateThickness();
        Announce(L"UpdateMaterial");
        break;
    case 3817:
        model_->SetBackgroundIndex(index);
        Announce(L"UpdateLayers");
        break;
    case 3819:
        model_->SetLaminationIndex(index);
        Announce(L"UpdateLayers");
        break;
    case 3820:
        model_->SetReflectionImage(index);
        Announce(L"UpdateLayers");
        break;
    default:
        break;
    }
}

void DlgVVContent::OnSlider(wxCommandEvent&) {
    const int r = SelectedInk();
    if (!model_ || r < 0)
        return;
    // The slider counts hundredths of a millimetre: position 50 is passed as 0.5 with unit 0.
    if (model_->SetInkHeight(r, m_sliderHeight->GetValue() / 100.0, 0)) {
        Announce(L"RefreshLayers");
        // The height is read back, because the model may have kept another value than the
        // slider's; field and slider then show the same one.
        const double h = model_->GetInkHeight(r, 2);
        m_lenHeight->SetValue(h);
        m_sliderHeight->SetValue(vvHundredthsOfMm(h));
    }
}

void DlgVVContent::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgVVContent::OnTextEvent");
    // The window is the one receiving the focus. It is null when the focus leaves the application,
    // and the field is then not evaluated.
    if (event.GetWindow() && model_) {
        ClearMessages();
        const int r = SelectedInk();
        if (event.GetId() == 3809 && r >= 0) {
            const double x = m_lenHeight->GetValue();
            if (x != kVVNoLength && model_->SetInkHeight(r, x, 2)) {
                Announce(L"RefreshLayers");
                const double h = model_->GetInkHeight(r, 2);
                // The field is rewritten only when the model changed the entered height.
                if (h != x)
                    m_lenHeight->SetValue(h);
                m_sliderHeight->SetValue(vvHundredthsOfMm(h));
            }
        } else if (event.GetId() == 3814) {
            const double t = m_lenThickness->GetValue();
            if (t != kVVNoLength) {
                model_->SetSubstrateThickness(2, t);
                Announce(L"UpdateMaterial");
            }
        }
    }
    // Focus events have to be passed on, or the native text control does not finish its own
    // handling.
    event.Skip();
}

void DlgVVContent::OnMenuId(int id) {
    const int r = SelectedInk();
    const std::vector<MenuItem>& table = menuItems_;
    // The handler receives every menu id, so one outside the table is dropped here.
    const int at = id - kMenuFirstId;
    if (!model_ || r < 0 || at < 0 || at >= int(table.size()))
        return;
    // Works like the kind choice, but sets the kind and the chosen material in one step. All rows
    // are redrawn, since the ink may have moved.
    const int row = model_->SetInkKind(r, table[size_t(at)].kind, table[size_t(at)].material);
    FillRows(-1, InkCells::Refreshed);
    SelectRow(row);
    TakeSelection();
    ShowInk(row);
    UpdateButtons();
    Announce(L"UpdateLayers");
}

void DlgVVContent::OnMenu(wxCommandEvent& event) {
    OnMenuId(event.GetId());
}

void DlgVVContent::OnGridColSize(wxGridSizeEvent& event) {
    const int col = event.GetRowOrCol();
    if (col == 0) {
        // Column 0 springs back to its fixed width.
        m_gridLayers->SetColSize(0, kColumn0Width);
        return;
    }
    if (col == 1) {
        // Column 2 takes the rest to the right of the dragged edge, at least 20: with a fill width
        // of 300, an edge at 180 leaves 120 and one at 295 leaves 20.
        m_gridLayers->SetColSize(
            2, std::max(20, DialogWxBasic::GetGridFillColumnWidth(m_gridLayers, 0) -
                                event.GetPosition().x));
        m_gridLayers->ForceRefresh();
    }
    event.Skip();
}

// Selects rows itself and lets the grid act only when a Ctrl click removes a row from the
// selection. A Ctrl click on an unselected row does not extend the selection but replaces it, as a
// plain click does.
void DlgVVContent::OnGridCellLeftClick(wxGridEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    const int row = event.GetRow();
    bool gridHandles = false;
    if (event.ControlDown()) {
        TakeSelection();
        auto it = std::find(selection_.begin(), selection_.end(), row);
        if (it != selection_.end()) {
            // The row is taken out of the page's list now, because the grid deselects it only
            // after this handler: Ctrl on row 2 of {1, 2, 4} leaves {1, 4}.
            selection_.erase(it);
            gridHandles = true;
        } else {
            SelectRow(row);
            selection_ = {row};
        }
    } else {
        SelectRow(row);
        selection_ = {row};
    }
    // A click in the first column switches the ink's visibility, starting from the model's state
    // and not from the cell's text.
    if (model_ && event.GetCol() == 0 && row >= 0 && row < model_->GetInkCount()) {
        model_->SetInkVisible(row, !model_->IsInkLayer(row));
        FillRows(-1, InkCells::Refreshed);
        Announce(L"UpdateLayers");
    }
    // With several rows or none selected, the fields keep what they showed.
    if (selection_.size() == 1)
        ShowInk(selection_[0]);
    UpdateButtons();
    if (gridHandles)
        event.Skip();
    else
        event.Veto();
}

void DlgVVContent::OnGridSelectCell(wxGridEvent& event) {
    // A row that is already selected is left alone, so moving the cursor within it does not reduce
    // a multiple selection.
    if (event.GetRow() >= 0 && event.GetRow() < m_gridLayers->GetNumberRows() &&
        !m_gridLayers->IsInSelection(event.GetRow(), 0)) {
        SelectRow(event.GetRow());
        // The row the grid's cursor moves to (its first as the page opens) is the ink the page
        // shows: its kind and material, not empty choices under a selected row.
        TakeSelection();
        if (model_ && selection_.size() == 1)
            ShowInk(selection_[0]);
        UpdateButtons();
    }
    if (event.GetCol() != 0)
        event.Skip();
}

void DlgVVContent::OnGridKeyUp(wxKeyEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    const int rows = m_gridLayers->GetNumberRows();
    // The arrow keys step from the topmost selected row, not from the grid's cursor, and stop at
    // the first and last rows.
    const int c = selection_.empty() ? -1 : selection_[0];
    bool selected = false;
    if (event.GetKeyCode() == WXK_DOWN && c >= 0 && c < rows) {
        SelectRow(c < rows - 1 ? c + 1 : c);
        selected = true;
    } else if (event.GetKeyCode() == WXK_UP && c >= 0 && c < rows) {
        SelectRow(c > 0 ? c - 1 : 0);
        selected = true;
    }
    // Taken for every key, so a selection that the grid changed by itself is followed too.
    TakeSelection();
    if (!selection_.empty() && selection_[0] >= 0)
        ShowInk(selection_[0]);
    UpdateButtons();
    if (!selected)
        event.Skip();
}

void DlgVVContent::OnGridRightClick(wxGridEvent& event) {
    const int r = SelectedInk();
    const SColor* ink = model_ && r >= 0 ? model_->GetInk(r) : nullptr;
    // The menu would change the ink's kind, which process colours keep, as in UpdateButtons.
    if (!ink || ink->IsProcessColor() || !menu_) {
        event.Skip();
        return;
    }
    // PopupMenu expects a position within this page, so the page's top is taken from the mouse's
    // screen height: 620 less 400 gives 220.
    PopupMenu(menu_, wxPoint(event.GetPosition().x,
                             wxGetMousePosition().y - GetScreenPosition().y));
}
