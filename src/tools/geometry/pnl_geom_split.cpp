// The geometry tool's split page.
#include "tools/geometry/pnl_geom_split.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>

#include "settings/geometry_data.h"
#include "settings/split_data.h"
#include "tools/geometry/dlg_geometry.h"
#include "tools/geometry/geom_set_save.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Splits pages into 2 to 10 portions, combines them or cuts them into tiles, with the model's
// splitMode deciding which controls are shown and what the second button does. Edits go from a
// control into the model, and the portion sizes are then read back from it, as one change can
// alter other sizes. The choice, focus and click handlers stop the page-view handling before they
// change the model and start it again before they return. EnterPage has to run first: it selects
// the mode, fills the controls and starts that handling.
constexpr int kSplitOp = 0;
// The three values are also the positions in the mode choice, whose selection goes to SetSplitMode
// unconverted, so the order of the entries in InitControls must match them.
constexpr int kCombineOp = 1;
constexpr int kTilesOp = 2;

} // namespace

PnlGeomSplit::PnlGeomSplit(wxWindow* parent, DlgGeometry* owner)
    : RCGeomSplit(parent), PnlGeomCommon(owner, GeometryData::kModeSplit,
                    {.ownUndoLabel = true, .pageViewInput = true}) {
    InitControls();
    across_ = LoadToolCursor(801);
    upDown_ = LoadToolCursor(804);
    Bind(wxEVT_BUTTON, &PnlGeomSplit::OnButton, this);
    Bind(wxEVT_CHOICE, &PnlGeomSplit::OnChoiceEvent, this);
    Layout();
}

// Null without a model or without split data, so callers test the result before they use it.
SplitData* PnlGeomSplit::Split() const {
    GeometryData* model = Data();
    return model ? model->split() : nullptr;
}

// Counts from 0: fields 0 to 4 are the first column, 5 to 9 the second. PortionCaption counts rows
// from 1, so row r labels field r - 1 and, when the second column is in use, field r + 4 too. Both
// return null outside their range.
KVUIDbleCtrl* PnlGeomSplit::PortionField(int i) const {
    KVUIDbleCtrl* const fields[10] = {m_partSize1Ctrl, m_partSize2Ctrl, m_partSize3Ctrl,
                                      m_partSize4Ctrl, m_partSize5Ctrl, m_partSize6Ctrl,
                                      m_partSize7Ctrl, m_partSize8Ctrl, m_partSize9Ctrl,
                                      m_partSize10Ctrl};
    return i >= 0 && i < 10 ? fields[i] : nullptr;
}

wxStaticText* PnlGeomSplit::PortionCaption(int row) const {
    wxStaticText* const captions[5] = {m_part1Label, m_part2Label, m_part3Label, m_part4Label,
                                       m_part5Label};
    return row >= 1 && row <= 5 ? captions[row - 1] : nullptr;
}

void PnlGeomSplit::InitControls() {
    SetDialogFontOfChildren(this);
    LabelRectEntries(m_xOffsetLabel, m_yOffsetLabel, m_widthLabel, m_heightLabel);
    m_trimBoxLabel->SetLabel(AppWxText("IDS_STAT_TRIM_BOX"));
    for (int row = 1; row <= 5; ++row)
        PortionCaption(row)->SetLabel(AppWxText("IDS_STAT_PAGE") + wxString::Format(" %d", row));
    m_partSizeLabel->SetLabel(AppWxText("IDS_STAT_WIDTH"));
    m_modeChoice->Clear();
    for (const char* key : {"IDS_STAT_SPLIT", "IDS_STAT_COMBINE", "IDS_STAT_TILES"})
        m_modeChoice->Append(AppWxText(key));
    m_sortLabel->SetLabel(AppWxText("IDS_STAT_SORT"));
    m_paginationLabel->SetLabel(AppWxText("IDS_STAT_PAGINATION"));
    m_mirrorLabel->SetLabel(AppWxText("IDS_STAT_MIRROR"));
    m_mirrorChoice->Clear();
    for (const char* key : {"IDS_STAT_OFF", "IDS_Page_Odd", "IDS_Page_Even"})
        m_mirrorChoice->Append(AppWxText(key));
    m_partCountLabel->SetLabel(AppWxText("IDS_STAT_PORTION"));
    m_partCountChoice->Clear();
    // The entries start at 2, so an entry's position is the number of portions less 2: five
    // portions are entry 3.
    for (int n = 2; n <= 10; ++n)
        m_partCountChoice->Append(wxString::Format("%d", n));
    m_tileWidthLabel->SetLabel(AppWxText("IDS_STAT_WIDTH"));
    m_tileHeightLabel->SetLabel(AppWxText("IDS_STAT_HEIGHT"));
    // The second column starts hidden and disabled; ShowSecondColumn brings it in once there are
    // more than five portions.
    for (int i = 5; i < 10; ++i) {
        PortionField(i)->Enable(false);
        PortionField(i)->Hide();
    }
    for (int i = 0; i < 10; ++i)
        PortionField(i)->SetPrecision(4);
    m_tileWidthCtrl->SetPrecision(4);
    m_tileHeightCtrl->SetPrecision(4);
    // The same limits that OnPaginationKillFocus applies after rounding; change both together.
    m_paginationCtrl->SetRange(4, 1024);
    SetButtonBitmaps(m_deleteSetButton, 515, 515, "IDS_M_GeoDelSet");
    SetButtonBitmaps(m_editSetButton, 514, 514, "IDS_CMM_PAGES_EDIT_TIP");
}

void PnlGeomSplit::SetTips() {
    GeometryData* model = Data();
    if (!owner() || !model)
        return;
    // Combining has no tip for the second button, in line with AfterUndo, which does nothing in
    // that mode.
    if (model->splitMode == kCombineOp)
        owner()->SetButtonTips("IDS_GeoSplitCombineTip", nullptr);
    else if (model->splitMode == kTilesOp)
        owner()->SetButtonTips("IDS_GeoSplitTileTip", "IDS_GeoSplitProofColorTip");
    else
        owner()->SetButtonTips("IDS_GeoSplitApplyTip", "IDS_GeoSplitProofColorTip");
}

// Two fixed entries stand in front of the stored sets, and kFixedSplitItems has to equal that
// number, because it converts between entry and set index in both directions. An index that would
// fall before the first entry selects entry 0.
void PnlGeomSplit::FillSplitSetChoice() {
    SplitData* split = Split();
    m_splitSetChoice->Clear();
    m_splitSetChoice->Append(AppText("IDS_STAT_CUSTOMER").c_str());
    m_splitSetChoice->Append(AppText("IDS_STAT_AUTOMATIC").c_str());
    if (!split)
        return;
    FillParameterSetChoice(m_splitSetChoice, split, {.clearFirst = false});
    m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
}

bool PnlGeomSplit::EnterPage() {
    GeometryData* model = Data();
    if (!model)
        return false;
    // The mode is selected only when the model is in another one, so entering again does not
    // repeat the switch.
    if (model->mode != GeometryData::kModeSplit)
        model->SelectMode(GeometryData::kModeSplit);
    ShowValues();
    m_formatSetChoice->Clear();
    m_formatSetChoice->Append(AppText("IDS_STAT_CUSTOMER").c_str());
    FillParameterSetChoice(m_formatSetChoice, model, {.clearFirst = false});
    // This choice has a single fixed entry, so tile set 0 is entry 1, and -1, no stored set, is
    // entry 0.
    m_formatSetChoice->SetSelection(std::max(0, model->tileSet + 1));
    FillSplitSetChoice();
    FocusWhenNone(m_modeChoice);
    Layout();
    // Started only when the controls are filled, since clicks in the page view write to them.
    StartPageViewHandling();
    if (owner()) {
        owner()->SetUndoLabel("IDS_GeoProofColorTitle");
        SetTips();
        owner()->UpdateButtons({.canApply = true});
    }
    return true;
}

// Fills m_sortChoice with the two pair patterns, while FillSortChoice below fills
// m_directionChoice; the method names do not match the controls.
void PnlGeomSplit::FillPaginationChoice() {
    GeometryData* model = Data();
    m_sortChoice->Clear();
    if (!model)
        return;
    m_sortChoice->Append(wxString::FromUTF8(model->GetPairPattern(0)));
    m_sortChoice->Append(wxString::FromUTF8(model->GetPairPattern(1)));
    m_sortChoice->SetSelection(std::clamp<int>(model->pairing, 0, 1));
}

// Entry 1 means splitAcross in both modes, though the wording differs between splitting and
// combining. With tiles the choice stays empty and has no selection.
void PnlGeomSplit::FillSortChoice() {
    GeometryData* model = Data();
    m_directionChoice->Clear();
    if (!model)
        return;
    if (model->splitMode == kSplitOp) {
        m_directionChoice->Append(AppWxText("IDS_STAT_HORI"));
        m_directionChoice->Append(AppWxText("IDS_STAT_VERT"));
    } else if (model->splitMode == kCombineOp) {
        m_directionChoice->Append(AppWxText("IDS_STAT_VERT_SPACING"));
        m_directionChoice->Append(AppWxText("IDS_STAT_HORI_SPACING"));
    }
    if (model->splitMode != kTilesOp)
        m_directionChoice->SetSelection(model->splitAcross ? 1 : 0);
    m_partSizeLabel->SetLabel(AppWxText(model->splitAcross ? "IDS_STAT_WIDTH" : "IDS_STAT_HEIGHT"));
    Layout();
}

// Acts as if the user had picked entry 1 of the dialog's page-range choice: the event is built by
// hand and passed straight to the dialog's handler, so it has taken effect when this returns.
void PnlGeomSplit::SendCombinePageRange() {
    if (!owner())
        return;
    wxCommandEvent range(wxEVT_CHOICE, 2406);
    range.SetInt(1);
    range.SetEventObject(owner()->m_pageRangeChoice);
    owner()->OnChoice(range);
}

// Splitting and tiling each keep a mirror setting of their own. Combining has none, so the
// selection is left alone; EnableControls hides the choice then.
void PnlGeomSplit::SetMirrorChoice() {
    GeometryData* model = Data();
    if (!model)
        return;
    if (model->splitMode == kSplitOp)
        m_mirrorChoice->SetSelection(std::clamp(model->GetSplitMirror(), 0, 2));
    else if (model->splitMode == kTilesOp)
        m_mirrorChoice->SetSelection(std::clamp(model->tileMirror, 0, 2));
}

void PnlGeomSplit::ShowTrimBox() {
    GeometryData* model = Data();
    if (!model)
        return;
    // Box 3 is the trim box, held as left, bottom, right, top. For 10, 20, 220, 317 the width is
    // 220 - 10 = 210 and the height 317 - 20 = 297.
    const double* trim = model->pageBoxes[3];
    m_trimXOffsetText->SetLabel(GeomEntryText(model->GetBoxX(3)));
    m_trimYOffsetText->SetLabel(GeomEntryText(model->GetBoxY(3)));
    m_trimWidthText->SetLabel(GeomEntryText(trim[2] - trim[0]));
    m_trimHeightText->SetLabel(GeomEntryText(trim[3] - trim[1]));
}

// Writes only the fields in use. Those past the count are emptied by EnableFirstColumn and
// ShowSecondColumn, so a smaller count needs these calls too.
void PnlGeomSplit::ShowPortionSizes() {
    GeometryData* model = Data();
    if (!model)
        return;
    const int count = model->GetSplitCount();
    for (int i = 0; i < count && i < 10; ++i) {
        PortionField(i)->SetValue(model->GetSplitSize(i));
        PortionField(i)->Refresh();
    }
}

void PnlGeomSplit::ShowTileSize() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_tileWidthCtrl->SetValue(model->tileWidth);
    m_tileHeightCtrl->SetValue(model->tileHeight);
}

// EnableControls comes last because it reads the selection of the sort choice, which
// FillPaginationChoice sets. The set choices are not touched here; EnterPage fills them.
void PnlGeomSplit::ShowValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    FillPaginationChoice();
    m_modeChoice->SetSelection(std::clamp(model->splitMode, 0, 2));
    if (model->splitMode == kCombineOp)
        SendCombinePageRange();
    FillSortChoice();
    m_partCountChoice->SetSelection(std::clamp(model->GetSplitCount() - 2, 0, 8));
    ShowTrimBox();
    ShowPortionSizes();
    m_paginationCtrl->SetValue(model->sectionPages);
    SetMirrorChoice();
    ShowTileSize();
    EnableControls();
}

void PnlGeomSplit::OnUnitChanged() {
    ShowTrimBox();
    ShowPortionSizes();
    ShowTileSize();
}

bool PnlGeomSplit::AfterApply() {
    // ShowValues leaves the split-set choice as it was, so its entry is selected separately.
    ShowValues();
    if (SplitData* split = Split())
        m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
    if (owner())
        owner()->RefreshPageRange();
    return true;
}

// Works in one direction per call: grow only adds fields and does nothing up to five portions, and
// without it fields are only removed. Callers compare the count before and after a change to
// choose.
void PnlGeomSplit::ShowSecondColumn(bool grow) {
    GeometryData* model = Data();
    if (!model)
        return;
    const int count = model->GetSplitCount();
    const wxString page = AppWxText("IDS_STAT_PAGE");
    bool changed = false;
    if (grow && count > 5) {
        // Field r + 4 holds portion r + 5. With 7 portions rows 1 and 2 read "1/6" and "2/7", and
        // fields 5 and 6 are enabled; fields 7 to 9 are shown below but stay disabled.
        for (int r = 1; r <= count - 5; ++r) {
            PortionCaption(r)->SetLabel(page + wxString::Format(" %d/%d", r, r + 5));
            PortionField(r + 4)->Enable(true);
            changed = true;
        }
        if (!PortionField(5)->IsShown())
            for (int i = 5; i < 10; ++i)
                PortionField(i)->Show();
    } else if (!grow) {
        // Going from 7 portions to 6 changes row 2 only: its caption goes back to "2" and field 6
        // is emptied and disabled. This has to precede the hiding below, since the test counts
        // only fields that are still shown.
        for (int r = 1; r <= 5; ++r) {
            KVUIDbleCtrl* field = PortionField(r + 4);
            if (field->IsShown() && field->IsEnabled() && r + 5 > count) {
                PortionCaption(r)->SetLabel(page + wxString::Format(" %d", r));
                field->ChangeValue(wxEmptyString);
                field->Enable(false);
                changed = true;
            }
        }
        if (count <= 5 && PortionField(5)->IsShown()) {
            for (int i = 5; i < 10; ++i)
                PortionField(i)->Hide();
            changed = true;
        }
    }
    if (changed)
        Layout();
}

void PnlGeomSplit::EnableControls() {
    GeometryData* model = Data();
    SplitData* split = Split();
    if (!model)
        return;
    const bool doc = model->documentView() != nullptr;
    const int op = model->splitMode;
    const bool splitting = doc && op == kSplitOp;
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_modeChoice, m_directionChoice, m_formatSetChoice, m_splitSetChoice,
             m_tileWidthCtrl, m_tileHeightCtrl, m_editSetButton})
        w->Enable(doc);
    m_sortChoice->Enable(doc && model->PairingApplies());
    const int sets = split ? static_cast<int>(split->setNames().size()) : 0;
    // Only a stored set can be deleted. The fixed entries have a negative index and fail the test.
    m_deleteSetButton->Enable(doc && split && split->currentSet() >= 0 &&
                              split->currentSet() < sets);
    const int count = model->GetSplitCount();
    m_partCountChoice->Enable(splitting);
    // There are at least two portions, so the first two fields need no test of the count. With
    // three portions fields 0 to 2 are enabled.
    for (int i = 0; i < 5; ++i)
        PortionField(i)->Enable(splitting && (i < 2 || count > i));
    // Only the growing direction is handled here. Whoever lowers the count must call
    // ShowSecondColumn(false) itself.
    if (count > 5)
        ShowSecondColumn(true);
    // Split only: the count and the split sets.
    const bool splitShown = op == kSplitOp;
    // These controls are switched together, so the state of one stands for the group.
    if (m_splitSetChoice->IsShown() != splitShown)
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_partCountLabel, m_partCountChoice,
                                                             m_splitSetChoice, m_deleteSetButton,
                                                             m_editSetButton})
            w->Show(splitShown);
    m_mirrorLabel->Show(op != kCombineOp);
    m_mirrorChoice->Show(op != kCombineOp);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_tileWidthLabel, m_tileWidthCtrl,
                                                         m_tileHeightLabel, m_tileHeightCtrl,
                                                         m_formatSetChoice})
        w->Show(op == kTilesOp);
    m_sortChoice->Show(op != kTilesOp);
    m_directionChoice->Show(op != kTilesOp);
    wxSizer* root = GetSizer();
    // The label's whole sizer is hidden in its parent row, so that the row keeps no gap for it.
    if (wxSizer* row = FindParentSizer(m_sortLabel->GetContainingSizer(), root))
        row->Show(m_sortLabel->GetContainingSizer(), op != kTilesOp, true);
    const bool combine = op == kCombineOp;
    if (wxSizer* row = FindParentSizer(m_paginationLabel->GetContainingSizer(), root))
        row->Show(m_paginationLabel->GetContainingSizer(), combine, true);
    m_paginationCtrl->Show(combine);
    if (combine) {
        // Only the second pair pattern uses the number of section pages, so the entry is disabled
        // with the first.
        const bool booklet = m_sortChoice->GetSelection() > 0;
        m_paginationLabel->Enable(booklet);
        m_paginationCtrl->Enable(booklet);
    }
    Layout();
}

// Leaves fields 0 and 1 alone, as they are in use with every count. For three portions field 2 is
// enabled and fields 3 and 4 are emptied and disabled. Sizes are filled in by ShowPortionSizes
// afterwards.
void PnlGeomSplit::EnableFirstColumn(int count) {
    for (int i = 2; i < 5; ++i) {
        if (i < count) {
            PortionField(i)->Enable(true);
        } else {
            PortionField(i)->ChangeValue(wxEmptyString);
            PortionField(i)->Enable(false);
        }
    }
}

void PnlGeomSplit::SelectSplitSet(int item) {
    GeometryData* model = Data();
    SplitData* split = Split();
    if (!model || !split)
        return;
    // Read before the set is selected, because the set can bring another count and the second
    // column needs the comparison.
    const int oldCount = model->GetSplitCount();
    // A set that cannot be read leaves the sizes automatic: the choice shows what holds.
    if (!split->SelectSet(item - kFixedSplitItems))
        m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
    // The direction stays the same. The call stands between selecting the set and reading the
    // count, so that the count and sizes shown below are those that hold after it.
    model->SetSplitAcross(model->splitAcross);
    const int count = model->GetSplitCount();
    EnableFirstColumn(count);
    ShowSecondColumn(oldCount < count);
    ShowPortionSizes();
    m_partCountChoice->SetSelection(std::clamp(count - 2, 0, 8));
    EnableControls();
}

void PnlGeomSplit::OnChoiceEvent(wxCommandEvent& event) {
    GeometryData* model = Data();
    SplitData* split = Split();
    if (!model) {
        event.Skip();
        return;
    }
    const int selection = event.GetSelection();
    // Ends the page-view handling while the model still describes the old boxes; each way out from
    // here starts it again.
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    switch (event.GetId()) {
    case 2361:
        // Must come first: the tips, mirror, direction and visibility below are all worked out
        // from the model's new mode.
        model->SetSplitMode(selection);
        SetTips();
        if (selection == kCombineOp)
            SendCombinePageRange();
        if (selection == kTilesOp)
            ShowTileSize();
        SetMirrorChoice();
        ShowPortionSizes();
        FillSortChoice();
        FillPaginationChoice();
        EnableControls();
        break;
    case 2362:
        // Entry 1 splits across, so the sizes are widths; otherwise they are heights. Whether
        // pairing applies can depend on the direction, so the sort choice is checked again.
        m_partSizeLabel->SetLabel(AppWxText(selection == 1 ? "IDS_STAT_WIDTH" : "IDS_STAT_HEIGHT"));
        model->SetSplitAcross(selection == 1);
        ShowPortionSizes();
        m_sortChoice->Enable(model->PairingApplies());
        break;
    case 2363:
        model->pairing = static_cast<int16_t>(selection);
        m_paginationLabel->Enable(selection > 0);
        m_paginationCtrl->Enable(selection > 0);
        if (m_mirrorLabel->IsShown()) {
            // Mirroring is not offered for the second pattern with only two portions; with three
            // or more, or with the first pattern, it is. Changing the number of portions below
            // applies the same rule.
            const bool mirror = !(selection > 0 && model->GetSplitCount() <= 2);
            m_mirrorLabel->Enable(mirror);
            m_mirrorChoice->Enable(mirror);
        }
        break;
    case 2364:
        // One fixed entry precedes the tile sets, so entry 0 passes -1 and entry 1 the first set.
        model->SelectTileSet(selection - 1);
        ShowTileSize();
        break;
    case 2365:
        if (model->splitMode == kSplitOp)
            model->SetSplitMirror(selection);
        else if (model->splitMode == kTilesOp)
            model->tileMirror = selection;
        ShowPortionSizes();
        break;
    case 2367: {
        // Kept from before the change so that the second column knows whether to grow. Entry 3
        // asks for 3 + 2 = 5 portions.
        const int oldCount = model->GetSplitCount();
        const int count = model->SetSplitCount(selection + 2);
        m_partCountChoice->SetSelection(selection);
        if (m_mirrorLabel->IsShown()) {
            const bool mirror = !(count == 2 && model->pairing != 0);
            m_mirrorLabel->Enable(mirror);
            m_mirrorChoice->Enable(mirror);
        }
        EnableFirstColumn(selection + 2);
        ShowSecondColumn(oldCount < count);
        ShowPortionSizes();
        // Changing the number of portions can leave the stored set, so the choice is matched to
        // the model's current one.
        if (split)
            m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
        m_sortChoice->Enable(model->PairingApplies());
        break;
    }
    case 2368:
        SelectSplitSet(selection);
        break;
    default:
        StartPageViewHandling();
        event.Skip();
        return;
    }
    StartPageViewHandling();
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

void PnlGeomSplit::OnMouseWheel(wxMouseEvent&) {
    // Swallowed: the wheel never changes a choice.
}

void PnlGeomSplit::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    auto* field = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!model || !field || !field->IsModified())
        return;
    // Read before the edited mark is removed, because a number entry takes its typed text only
    // while it counts as edited.
    const double value = field->GetValue();
    field->SetModified(false);
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    const int id = field->GetId();
    if (id == 2371 || id == 2372) {
        // A typed tile size no longer belongs to a stored set. The set is dropped before the size
        // is stored, so that dropping it cannot overwrite what was typed.
        if (m_formatSetChoice->GetSelection() > 0) {
            m_formatSetChoice->SetSelection(0);
            model->SelectTileSet(-1);
        }
        if (id == 2371)
            model->SetTileWidth(value);
        else
            model->SetTileHeight(value);
    } else if (id >= 2351 && id <= 2360) {
        // The ids run on from 2351, so 2351 is portion 0 and 2360 portion 9.
        const int i = id - 2351;
        model->SetSplitSize(i, value);
        if (SplitData* split = Split())
            m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
        ShowPortionSizes();
        // Selects the text of the next portion so that typing replaces it. The last portion has no
        // next field: with three portions this works for 0 and 1 only.
        if (i < model->GetSplitCount() - 1)
            PortionField(i + 1)->SelectAll();
    }
    StartPageViewHandling();
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

void PnlGeomSplit::OnPaginationKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    if (!model || !m_paginationCtrl->IsModified())
        return;
    const int typed = m_paginationCtrl->GetValue();
    // Rounds up to a multiple of 4 within 4 to 1024: 10 becomes (13 / 4) * 4 = 12, 12 stays 12,
    // and 0 is raised to 4.
    const int pages = std::clamp(((typed + 3) / 4) * 4, 4, 1024);
    model->sectionPages = pages;
    m_paginationCtrl->SetValue(pages);
    m_paginationCtrl->SetModified(false);
    // The pattern text is fetched again now that the section pages have changed. The entry is
    // replaced by deleting and inserting, which loses the selection, so it is selected again.
    const int entry = m_sortChoice->GetSelection();
    if (entry >= 0) {
        m_sortChoice->Delete(static_cast<unsigned>(entry));
        m_sortChoice->Insert(wxString::FromUTF8(model->GetPairPattern(entry)),
                             static_cast<unsigned>(entry));
        m_sortChoice->SetSelection(entry);
    }
}

// The choice is refilled only when a set was really written; after any other outcome it stays as
// it is.
void PnlGeomSplit::SaveSetAs() {
    SplitData* split = Split();
    if (!split)
        return;
    if (RunGeomSaveAs(this, split, split->GetCurrentSetName(), GeomSaveAsChecks{}) !=
        GeomSaveAs::Written)
        return;
    FillSplitSetChoice();
    EnableControls();
}

void PnlGeomSplit::OnButton(wxCommandEvent& event) {
    SplitData* split = Split();
    switch (event.GetId()) {
    case 2370:
        SaveSetAs();
        break;
    case 2369:
        if (split &&
            DeleteParameterSet(m_splitSetChoice, split, m_splitSetChoice->GetSelection(),
                               kFixedSplitItems)) {
            // Refilling selects the entry of the set that is now current, and SelectSplitSet then
            // loads that entry into the model and the fields. The order matters, as the second
            // call reads the selection made by the first.
            FillSplitSetChoice();
            SelectSplitSet(m_splitSetChoice->GetSelection());
        }
        break;
    default:
        event.Skip();
        return;
    }
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

// The second button marks the portions or tiles, and does nothing when combining. Shift chooses
// files instead of the open document, and cancelling that choice leaves everything unmarked. The
// path array and its strings are freed here.
bool PnlGeomSplit::AfterUndo() {
    GeometryData* model = Data();
    if (!model || model->splitMode == kCombineOp)
        return true;
    char** files = nullptr;
    int count = 0;
    FileRange keepRange = FileRange::AllPages;
    if (IsShiftKeyDown() &&
        !ChooseInputFiles(this, model, &files, &count, nullptr, &keepRange, nullptr, nullptr, 4))
        return true;
    ShowBusyCursor(true);
    if (model->splitMode == kSplitOp) {
        if (files)
            model->MarkSplitPartsFiles(files, count, keepRange);
        else
            model->MarkSplitParts(nullptr, FileRange::SelectionKept);
    } else {
        if (files)
            model->MarkTilesFiles(files, count, FileRange::AllPages);
        else
            model->MarkTiles(nullptr, FileRange::SelectionKept);
    }
    ShowBusyCursor(false);
    if (!files)
        EnableControls();
    for (int i = 0; i < count; ++i)
        delete[] files[i];
    delete[] files;
    return true;
}

bool PnlGeomSplit::OnClick(AVPageView, int x, int y, int, int) {
    GeometryData* model = Data();
    if (!model)
        return true;
    // The handling pauses during the drag, but the overlay is left in place for it. Sizes, set
    // entry and Apply are renewed only if TrackDrag reports true; the click counts as handled
    // either way.
    StopPageViewHandling(OverlayErase::Nothing);
    if (model->TrackDrag(x, y, nullptr, nullptr)) {
        ShowPortionSizes();
        if (SplitData* split = Split())
            m_splitSetChoice->SetSelection(std::max(0, split->currentSet() + kFixedSplitItems));
        if (owner())
            owner()->UpdateButtons({.canApply = true});
    }
    StartPageViewHandling();
    return true;
}

void PnlGeomSplit::OnAdjustCursor(AVPageView, int x, int y) {
    GeometryData* model = Data();
    // Kind 2 gets the across cursor and kind 3 the up-down one. Anything else, or a cursor that
    // did not load, gets the standard cursor, so one of ours does not linger after leaving a line.
    const int kind = model ? model->GetCursorAt(x, y) : 0;
    if (kind == 2 && across_)
        SetHostCursor(across_);
    else if (kind == 3 && upDown_)
        SetHostCursor(upDown_);
    else
        SetStandardCursor(0);
}
