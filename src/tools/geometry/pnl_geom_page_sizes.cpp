// The geometry tool's page-sizes page.
#include "tools/geometry/pnl_geom_page_sizes.h"
#include "toolui/tool_run_context.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/geometry_data.h"
#include "settings/page_box_set.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/dlg_geom_para_edit.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_bit_array.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The adjustment check boxes as the box set takes them.
PageBoxSet::MediaAdjust mediaAdjustOf(const wxCheckBox* box) {
    return box->GetValue() ? PageBoxSet::MediaAdjust::AroundBleed : PageBoxSet::MediaAdjust::Off;
}

PageBoxSet::BleedAdjust bleedAdjustOf(const wxCheckBox* box) {
    return box->GetValue() ? PageBoxSet::BleedAdjust::AroundTrim : PageBoxSet::BleedAdjust::Off;
}

// Entry limits in points: offsets from -1440, sizes from 3, adjustments from 0, all to 14400.
constexpr double kSizesMaxPt = 14400;
// Both minimums are converted to the current length unit in OnKillFocus before a typed value is
// compared with them, so the limits mean the same size on the page in each unit.
constexpr double kSizesMinOffsetPt = -1440;
constexpr double kSizesMinSizePt = 3;

// Cursor resources of the drag kinds 1 to 5 (move, left/right edge, top/bottom edge,
// top-left/bottom-right corner, bottom-left/top-right corner).
constexpr int kSizesCursorIds[5] = {805, 801, 804, 803, 802};
// The host's standard cursors: the arrow, and the cross of the measuring and new rectangles.
constexpr int kSizesArrow = 0;
constexpr int kSizesCross = 1000;

} // namespace

// Check box, choice, button and menu events are command events and travel up from the child
// windows, so one handler of each kind is bound on the panel and tells the senders apart by id.
PnlGeomPageSizes::PnlGeomPageSizes(wxWindow* parent, DlgGeometry* owner)
    : RCGeomPageSizes(parent),
      PnlGeomCommon(owner, GeometryData::kModeBoxes, {.pageViewInput = true}),
      menu_(std::make_unique<wxMenu>()) {
    InitControls();
    for (int i = 0; i < 5; ++i)
        cursors_[i] = LoadToolCursor(kSizesCursorIds[i]);
    Bind(wxEVT_BUTTON, &PnlGeomPageSizes::OnButton, this);
    Bind(wxEVT_CHECKBOX, &PnlGeomPageSizes::OnCheck, this);
    Bind(wxEVT_CHOICE, &PnlGeomPageSizes::OnChoiceEvent, this);
    Bind(wxEVT_MENU, &PnlGeomPageSizes::OnMenu, this);
    Bind(wxEVT_CONTEXT_MENU, &PnlGeomPageSizes::OnContextMenu, this);
    Bind(wxEVT_PAINT, &PnlGeomPageSizes::OnPaint, this);
    // The frames drawn by OnPaint follow the child controls, so a resize has to repaint the panel.
    // Skip lets the normal sizer layout run as well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh();
        e.Skip();
    });
    Layout();
}

// Defined here, where wx/menu.h is included, because destroying the unique_ptr to wxMenu needs the
// complete type.
PnlGeomPageSizes::~PnlGeomPageSizes() = default;

void PnlGeomPageSizes::InitControls() {
    SetDialogFontOfChildren(this);
    m_sizesLabel->SetFont(GetDialogFont(DialogWeight::Bold));
    m_adjustmentLabel->SetFont(GetDialogFont(DialogWeight::Bold));
    m_sizesLabel->SetLabel(AppWxText("IDS_STAT_SIZES"));
    LabelRectEntries(m_xOffsetLabel, m_yOffsetLabel, m_widthLabel, m_heightLabel);
    m_mediaBoxLabel->SetLabel(AppWxText("IDS_STAT_MEDIA_BOX"));
    m_adjustmentLabel->SetLabel(AppWxText("IDS_STAT_ADJUSTMENT"));
    m_leftLabel->SetLabel(AppWxText("IDS_STAT_LEFT"));
    m_rightLabel->SetLabel(AppWxText("IDS_STAT_RIGHT"));
    m_bottomLabel->SetLabel(AppWxText("IDS_STAT_BOTTOM"));
    m_topLabel->SetLabel(AppWxText("IDS_STAT_TOP"));
    m_bleedAdjustCheck->SetLabel(AppWxText("IDS_STAT_BLEED_ADJ"));
    m_bleedAdjustCheck->SetToolTip(AppWxText("IDS_STAT_BLEED_ADJ_TIP"));
    m_mediaAdjustCheck->SetLabel(AppWxText("IDS_STAT_MEDIA_ADJ"));
    m_mediaAdjustCheck->SetToolTip(AppWxText("IDS_STAT_MEDIA_ADJ_TIP"));
    m_boxChoice->Clear();
    FillPageBoxChoice(m_boxChoice);
    GeometryData* model = Data();
    // The list position is the box kind itself: ShowBoxValues passes the selection straight to
    // SetBoxKind, so the order of the entries must match the order of pageBoxes.
    m_boxChoice->SetSelection(model ? model->boxKind : 3);
    m_referencePointCtrl->SetData(3, 3, 7, wxColour(64, 64, 255), KVUIBitArray::Cells::Single,
                                  KVUIBitArray::Reclick::Ignored, nullptr);
    // The bit array takes a plain function and a data pointer, so the static OnReferenceCell is
    // registered and finds its way back to the panel through this.
    m_referencePointCtrl->clickHandler = &PnlGeomPageSizes::OnReferenceCell;
    m_referencePointCtrl->clickHandlerData = this;
    // The anchor is read through the class, not through a model, so the cell is marked even when
    // there is no geometry data.
    m_referencePointCtrl->ToggleBit(GeometryData::GetAnchor());
    m_referencePointCtrl->SetToolTip(AppWxText("IDS_STAT_PAGE_REF_TIP"));
    wxBitmap measure = LoadToolBitmap(414);
    // A bitmap of another size is scaled to 16 by 16 pixels. One that failed to load is neither
    // scaled nor set.
    if (measure.IsOk() && (measure.GetWidth() != 16 || measure.GetHeight() != 16))
        measure = wxBitmap(measure.ConvertToImage().Scale(16, 16, wxIMAGE_QUALITY_HIGH));
    if (measure.IsOk())
        m_measureButton->SetBitmap(measure);
    m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_TIP"));
    SetButtonBitmaps(m_deleteSetButton, 515, 515, "IDS_M_GeoDelSet");
    SetButtonBitmaps(m_editSetButton, 514, 514, "IDS_CMM_PAGES_EDIT_TIP");
    for (KVUIDbleCtrl* e : {m_setXOffsetCtrl, m_setYOffsetCtrl, m_setWidthCtrl, m_setHeightCtrl,
                            m_bleedLeftCtrl, m_bleedRightCtrl, m_bleedBottomCtrl, m_bleedTopCtrl,
                            m_mediaLeftCtrl, m_mediaRightCtrl, m_mediaBottomCtrl, m_mediaTopCtrl})
        e->SetPrecision(4);
    // The text after the tab in a menu label is read by wxWidgets as the accelerator; the bytes c2
    // b0 are the degree sign in UTF-8.
    const wxString item = AppWxText("IDS_STAT_ROTA");
    menu_->Append(kCmdRotatePlus90, item + wxString::FromUTF8(" +90\xc2\xb0\tCtrl++"));
    menu_->Append(kCmdRotate180, item + wxString::FromUTF8(" 180\xc2\xb0"));
    menu_->Append(kCmdRotateMinus90, item + wxString::FromUTF8(" -90\xc2\xb0\tCtrl+-"));
    menu_->AppendSeparator();
    menu_->Append(kCmdInsertBefore, AppWxText("IDS_GeoEmptyPageBefore"));
    menu_->Append(kCmdInsertAfter, AppWxText("IDS_GeoEmptyPageAfter"));
    menu_->Append(kCmdDeletePages, AppWxText("IDS_GeoDeletePages"));
}

// Fails without geometry data. The mode is selected before the values are shown, and page view
// handling starts only once the controls agree with the model.
bool PnlGeomPageSizes::EnterPage() {
    GeometryData* model = Data();
    if (!model)
        return false;
    if (model->mode != GeometryData::kModeBoxes)
        model->SelectMode(GeometryData::kModeBoxes);
    ShowValues();
    StartPageViewHandling();
    if (owner())
        owner()->SetButtonTips("IDS_GeoSizesApplyTip", "IDS_GeoSizesUndoTip");
    // ShowValues has just run EnableControls, which disables this entry when there is no document
    // view; the focus is then left where it is.
    if (m_setXOffsetCtrl->IsEnabled()) {
        m_setXOffsetCtrl->SetFocus();
        m_setXOffsetCtrl->SelectAll();
    }
    return true;
}

// A measureCount of 0 or 1 means that measuring is running and still waits for its first or second
// point. Any other value means there is nothing to stop, as in OnClick, OnKeyDown and OnButton.
void PnlGeomPageSizes::StopPageWork(GeometryData& model) {
    if (model.measureCount == 0 || model.measureCount == 1) {
        model.StopMeasuring();
        m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_TIP"));
    }
}

// The order matters: ShowBoxValues reads the selection of the source list, so the list is filled
// first, and EnableControls reads the adjustment check boxes, so ShowAdjustments has to set them
// before.
void PnlGeomPageSizes::ShowValues() {
    FillSourceChoice();
    ShowBoxValues({.showBox = true, .reloadSource = true});
    ShowAdjustments();
    EnableControls();
}

// The entries show values in the current length unit, so the source is selected again and the
// offsets are converted anew from points. The list and the enabled states do not depend on the
// unit.
void PnlGeomPageSizes::OnUnitChanged() {
    ShowBoxValues({.showBox = true, .reloadSource = true});
    ShowAdjustments();
}

// The source list is kept and only its selection is brought in line with the model, before
// ShowBoxValues reads that selection and loads the source again.
bool PnlGeomPageSizes::AfterApply() {
    SelectSourceItem();
    ShowBoxValues({.showBox = true, .reloadSource = true});
    return true;
}

bool PnlGeomPageSizes::AfterUndo() {
    ShowValues();
    return true;
}

// Builds the list in the order the source numbers rely on: four fixed entries, the parameter sets,
// then the page's inks. A source number is the item less kFixedSources, so fixed entries are
// negative, sets start at 0 and inks follow the last set. With two sets, item 6 is the first ink
// and has number 2.
void PnlGeomPageSizes::FillSourceChoice() {
    GeometryData* model = Data();
    m_boxSetChoice->Clear();
    for (const char* key :
         {"IDS_STAT_CUSTOMER", "IDS_STAT_CT_BOX", "IDS_STAT_AUTOMATIC", "IDS_STAT_DOC"})
        m_boxSetChoice->Append(AppText(key).c_str());
    if (!model)
        return;
    // The list must not be cleared here, or the four fixed entries just added would be lost and
    // the numbers would shift.
    FillParameterSetChoice(m_boxSetChoice, model, {.clearFirst = false});
    if (model->documentView())
        if (SColTable* inks = model->GetPageColors())
            for (int i = 0; i < inks->getCount(); ++i)
                m_boxSetChoice->Append(inks->at(i)->getName());
    SelectSourceItem();
}

// Brings the list in line with the source the model holds, after edits that may have changed it. A
// number outside the list leaves the selection alone.
void PnlGeomPageSizes::SelectSourceItem() {
    GeometryData* model = Data();
    if (!model)
        return;
    const int item = model->currentSet() + kFixedSources;
    if (item >= 0 && item < static_cast<int>(m_boxSetChoice->GetCount()))
        m_boxSetChoice->SetSelection(item);
    const int sets = static_cast<int>(model->setNames().size());
    // Only a parameter set can be deleted, not a fixed source or an ink; with two sets these are
    // the numbers 0 and 1.
    m_deleteSetButton->Enable(model->documentView() && model->currentSet() >= 0 &&
                              model->currentSet() < sets);
}

// Takes left, bottom, right and top in the current length unit. The offsets come from the model
// because they depend on the reference point; width and height are plain differences.
void PnlGeomPageSizes::ShowRectangle(const double rect[4]) {
    GeometryData* model = Data();
    if (!model)
        return;
    const double values[4] = {model->GetBoxX(rect), model->GetBoxY(rect), rect[2] - rect[0],
                              rect[3] - rect[1]};
    KVUIDbleCtrl* entries[4] = {m_setXOffsetCtrl, m_setYOffsetCtrl, m_setWidthCtrl,
                                m_setHeightCtrl};
    // An entry is rewritten only when its number differs or its text is empty, which spares
    // needless repainting as this runs at each step of a drag. Update paints at once, so the
    // numbers keep up while TrackDrag still has control.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(entries[i]->heldValue() - values[i]) > 1e-9 ||
            entries[i]->GetText().empty()) {
            entries[i]->SetValue(values[i]);
            entries[i]->Update();
        }
}

// showBox takes the box kind from the list into the model and shows that box; reloadSource takes
// the source from the list, loads it and shows the edited rectangle. The media box size and the
// source selection are refreshed in either case.
void PnlGeomPageSizes::ShowBoxValues(BoxValues what) {
    const auto [showBox, reloadSource] = what;
    GeometryData* model = Data();
    if (!model)
        return;
    const double* media = model->pageBoxes[0];
    m_mediaWidthText->SetLabel(GeomEntryText(media[2] - media[0]));
    m_mediaHeightText->SetLabel(GeomEntryText(media[3] - media[1]));
    // Reads the kind from the model at each call, so the second call, after SelectSet, shows what
    // the model holds by then.
    auto showChosenBox = [&] {
        const int kind = model->boxKind;
        const double* box = model->pageBoxes[kind];
        m_boxXOffsetText->SetLabel(GeomEntryText(model->GetBoxX(kind)));
        m_boxYOffsetText->SetLabel(GeomEntryText(model->GetBoxY(kind)));
        m_boxWidthText->SetLabel(GeomEntryText(box[2] - box[0]));
        m_boxHeightText->SetLabel(GeomEntryText(box[3] - box[1]));
    };
    if (showBox) {
        const int kind = m_boxChoice->GetSelection();
        if (kind >= 0 && kind != model->boxKind)
            model->SetBoxKind(kind);
        showChosenBox();
    }
    if (reloadSource) {
        // The old source and range mode are noted before SelectSet, since the check below needs
        // the state from before the change.
        const int oldSource = model->currentSet();
        const int rangeMode = model->pageRange().mode();
        const int item = m_boxSetChoice->GetSelection();
        if (model->documentView() && item >= 0)
            model->SelectSet(item - kFixedSources);
        ShowRectangle(model->editedBox);
        showChosenBox();
        const int sets = static_cast<int>(model->setNames().size());
        // A number at or past the count of sets is an ink. With two sets, going from source 1 to
        // source 2 puts the page range to mode 0; loading the same ink again leaves the user's
        // range as it is.
        if (model->currentSet() >= sets && model->currentSet() != oldSource && rangeMode != 0) {
            model->SetPageRangeMode(0);
            if (owner())
                owner()->RefreshPageRange();
        }
    }
    SelectSourceItem();
    // The labels may have grown or shrunk with their new texts, so the panel is laid out again.
    Layout();
}

// The box set keeps the offsets in points; they are converted to the current unit here. Without a
// set the entries show 0 and both boxes are unchecked.
void PnlGeomPageSizes::ShowAdjustments() {
    GeometryData* model = Data();
    PageBoxSet* set = model ? model->boxSet() : nullptr;
    const int unit = model ? model->lengthUnit() : 0;
    KVUIDbleCtrl* bleed[4] = {m_bleedLeftCtrl, m_bleedRightCtrl, m_bleedBottomCtrl,
                              m_bleedTopCtrl};
    KVUIDbleCtrl* media[4] = {m_mediaLeftCtrl, m_mediaRightCtrl, m_mediaBottomCtrl,
                              m_mediaTopCtrl};
    // The set keeps left, bottom, right, top; the entries go left, right, bottom, top.
    const int order[4] = {0, 2, 1, 3};
    // Example: the second entry, right, has i = 1 and reads index 2 of the set, while the third,
    // bottom, reads index 1.
    for (int i = 0; i < 4; ++i) {
        bleed[i]->SetValue(set ? TrfmTool::fromPoints(set->bleedOffsets[order[i]], unit) : 0.0);
        media[i]->SetValue(set ? TrfmTool::fromPoints(set->mediaOffsets[order[i]], unit) : 0.0);
    }
    m_bleedAdjustCheck->SetValue(set && set->AdjBT);
    m_mediaAdjustCheck->SetValue(set && set->AdjMB);
}

// The offset entries need both a document view and their own check box, so the check boxes must
// hold their final state before this runs.
void PnlGeomPageSizes::EnableControls() {
    GeometryData* model = Data();
    const bool doc = model && model->documentView();
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_setXOffsetCtrl, m_setYOffsetCtrl, m_setWidthCtrl, m_setHeightCtrl,
             m_bleedAdjustCheck, m_mediaAdjustCheck, m_measureButton, m_editSetButton})
        w->Enable(doc);
    const int sets = model ? static_cast<int>(model->setNames().size()) : 0;
    m_deleteSetButton->Enable(doc && model->currentSet() >= 0 && model->currentSet() < sets);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_bleedLeftCtrl, m_bleedRightCtrl,
                                                         m_bleedBottomCtrl, m_bleedTopCtrl})
        w->Enable(doc && m_bleedAdjustCheck->GetValue());
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_mediaLeftCtrl, m_mediaRightCtrl,
                                                         m_mediaBottomCtrl, m_mediaTopCtrl})
        w->Enable(doc && m_mediaAdjustCheck->GetValue());
    if (owner())
        owner()->UpdateButtons({.canApply = doc});
}

void PnlGeomPageSizes::OnMouseWheel(wxMouseEvent&) {
    // Swallowed: the wheel never changes a choice.
}

// Commits an entry when the user leaves it. The event is skipped first because the native control
// needs it for its own focus handling; an entry that was not modified changes nothing.
void PnlGeomPageSizes::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    GeometryData* model = Data();
    if (!entry || !entry->IsModified() || !model)
        return;
    const int unit = model->lengthUnit();
    const int id = entry->GetId();
    // Ids 2306 and 2307 are the offsets, 2308 and 2309 the sizes; the remaining entries are
    // adjustments with a minimum of 0. With points as the unit, a width of 2 becomes 3 and an x
    // offset of -2000 becomes -1440.
    const bool rect = id >= 2306 && id <= 2309;
    const double minimum =
        TrfmTool::fromPoints(rect ? (id <= 2307 ? kSizesMinOffsetPt : kSizesMinSizePt) : 0, unit);
    const double maximum = TrfmTool::fromPoints(kSizesMaxPt, unit);
    double value = entry->GetValue();
    value = std::max(minimum, std::min(maximum, value));
    entry->SetValue(value);
    // Cleared before the focus is moved further down, so the same input is not committed a second
    // time.
    entry->SetModified(false);
    if (rect) {
        // Page view handling is stopped before the rectangle changes and started again afterwards;
        // the other edits of the rectangle keep the same order.
        StopPageViewHandling(OverlayErase::ItemsOnly);
        switch (id) {
        case 2306:
            model->SetBoxX(value);
            break;
        case 2307:
            model->SetBoxY(value);
            break;
        case 2308:
            model->SetBoxWidth(value);
            break;
        default:
            model->SetBoxHeight(value);
            break;
        }
        // All four entries are read back from the model, so they agree with whatever the setter
        // made of the rectangle.
        ShowRectangle(model->editedBox);
        StartPageViewHandling();
        if (owner())
            owner()->UpdateButtons({.canApply = true});
        SelectSourceItem();
        return;
    }
    // A left offset fills its group, a bottom offset the top; right and top stand alone.
    KVUIDbleCtrl* const groups[2][4] = {
        {m_bleedLeftCtrl, m_bleedRightCtrl, m_bleedBottomCtrl, m_bleedTopCtrl},
        {m_mediaLeftCtrl, m_mediaRightCtrl, m_mediaBottomCtrl, m_mediaTopCtrl}};
    // Example: 10 entered at the left gives 10 on all four sides and moves the focus to the right
    // entry; 5 entered at the bottom then sets bottom and top to 5 and leaves left and right at
    // 10.
    for (auto* group : groups) {
        if (entry == group[0]) {
            for (int i = 1; i < 4; ++i)
                group[i]->SetValue(value);
            group[1]->SetFocus();
            group[1]->SelectAll();
        } else if (entry == group[2]) {
            group[3]->SetValue(value);
            group[3]->SetFocus();
            group[3]->SelectAll();
        }
    }
    // Both groups are passed whichever was edited, in the order left, bottom, right, top, which
    // differs from the order of the entries. The values are in the current unit, so the unit goes
    // with them.
    if (PageBoxSet* set = model->boxSet())
        set->setAdjustments(mediaAdjustOf(m_mediaAdjustCheck), m_mediaLeftCtrl->heldValue(),
                            m_mediaBottomCtrl->heldValue(), m_mediaRightCtrl->heldValue(),
                            m_mediaTopCtrl->heldValue(), bleedAdjustOf(m_bleedAdjustCheck),
                            m_bleedLeftCtrl->heldValue(), m_bleedBottomCtrl->heldValue(),
                            m_bleedRightCtrl->heldValue(), m_bleedTopCtrl->heldValue(), unit);
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

// Id 2310 switches the bleed entries and 2315 the media entries. Only the two flags go to the box
// set; the offsets are not passed.
void PnlGeomPageSizes::OnCheck(wxCommandEvent& event) {
    GeometryData* model = Data();
    const bool doc = model && model->documentView();
    if (event.GetId() == 2310)
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_bleedLeftCtrl, m_bleedRightCtrl,
                                                             m_bleedBottomCtrl, m_bleedTopCtrl})
            w->Enable(doc && event.IsChecked());
    else if (event.GetId() == 2315)
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_mediaLeftCtrl, m_mediaRightCtrl,
                                                             m_mediaBottomCtrl, m_mediaTopCtrl})
            w->Enable(doc && event.IsChecked());
    if (model && model->boxSet())
        model->boxSet()->setAdjustFlags(mediaAdjustOf(m_mediaAdjustCheck),
                                        bleedAdjustOf(m_bleedAdjustCheck));
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

void PnlGeomPageSizes::OnChoiceEvent(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    if (event.GetId() == 2300) {
        StopPageViewHandling(OverlayErase::BoxesOnly);
        // With the custom source no source is loaded, so the entries keep the rectangle the user
        // made while another box is shown.
        ShowBoxValues(
            {.showBox = true, .reloadSource = model->currentSet() != GeometryData::kSetCustom});
        StartPageViewHandling();
    } else if (event.GetId() == 2303) {
        StopPageViewHandling(OverlayErase::ItemsOnly);
        ShowBoxValues({.reloadSource = true});
        StartPageViewHandling();
    } else {
        event.Skip();
        return;
    }
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

void PnlGeomPageSizes::OnReferenceCell(void* data, int cell) {
    static_cast<PnlGeomPageSizes*>(data)->OnReferencePoint(cell);
}

// Cells run from 0 to 8. Moving the reference point leaves the rectangle itself alone; only the
// offsets are worked out afresh, for the entries and for the chosen box, so no source is reloaded.
void PnlGeomPageSizes::OnReferencePoint(int cell) {
    GeometryData* model = Data();
    if (!model || cell < 0 || cell > 8 || cell == GeometryData::GetAnchor())
        return;
    model->SetAnchor(cell);
    ShowRectangle(model->editedBox);
    ShowBoxValues({.showBox = true});
}

void PnlGeomPageSizes::OnButton(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    switch (event.GetId()) {
    case 2302:
        // One button both starts and ends measuring, and its tooltip names the action the next
        // click will take.
        if (model->measureCount == 0 || model->measureCount == 1) {
            model->StopMeasuring();
            m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_TIP"));
        } else {
            model->StartMeasuring();
            m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_END_TIP"));
        }
        break;
    case 2304:
        if (DeleteParameterSet(m_boxSetChoice, model, m_boxSetChoice->GetSelection(),
                               kFixedSources)) {
            // Deleting a set shifts the numbers of those behind it, so the list is rebuilt before
            // the source is loaded by its position.
            FillSourceChoice();
            ShowBoxValues({.reloadSource = true});
        }
        break;
    case 2305:
        EditSets();
        break;
    default:
        event.Skip();
        return;
    }
    if (owner())
        owner()->UpdateButtons({.canApply = true});
}

// Expects geometry data to exist; OnButton has checked that. A fixed source has a negative number
// and no entry among the sets, so its box is stored as an adjustment before the dialog opens.
void PnlGeomPageSizes::EditSets() {
    GeometryData* model = Data();
    if (model->currentSet() < 0)
        model->StoreBoxAsAdjustment();
    // Kept in a local string because the dialog is given a bare pointer into it.
    const std::string name = m_boxSetChoice->GetStringSelection().utf8_string();
    DlgGeomParaEdit dialog(this, model, name.c_str());
    dialog.Move(GetScreenPosition() + wxPoint(5, 30));
    // The host must be told before and after the modal loop, so the two calls belong together
    // around ShowModal.
    AVWindow host = AcrobatBeginModal(GetWindowHandle(&dialog));
    const int result = dialog.ShowModal();
    AcrobatEndModal(host);
    if (result == DlgGeomParaEdit::kSaveAsId || result == DlgGeomParaEdit::kSaveCloseId) {
        StopPageViewHandling(OverlayErase::ItemsOnly);
        // Saving under a new name can add a set, so only then is the list rebuilt; in both cases
        // the values are loaded again.
        if (result == DlgGeomParaEdit::kSaveAsId)
            FillSourceChoice();
        ShowBoxValues({.reloadSource = true});
        StartPageViewHandling();
    }
}

void PnlGeomPageSizes::PrepareMenu() {
    GeometryData* model = Data();
    menu_->Enable(kCmdDeletePages, model && model->CanDeletePages());
}

void PnlGeomPageSizes::OnContextMenu(wxContextMenuEvent& event) {
    GeometryData* model = Data();
    if (!model || !model->CanRun())
        return;
    // Text still being typed is committed first, so that the menu command works with the value the
    // user sees.
    CommitFocusedTextCtrl(this);
    PrepareMenu();
    wxPoint at = event.GetPosition();
    // A menu opened from the keyboard has no position; wxDefaultPosition is then passed on
    // unchanged, as converting it would give a meaningless point.
    at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
    PopupMenu(menu_.get(), at);
}

void PnlGeomPageSizes::OnMenu(wxCommandEvent& event) {
    RunCommand(event.GetId());
}

// Rotation keeps the number of pages and only needs the page view handling stopped. Inserting and
// deleting change the page count and go through the notification steps below. Unknown ids return
// before anything is switched off.
void PnlGeomPageSizes::RunCommand(int id) {
    GeometryData* model = Data();
    if (!model || !model->CanRun())
        return;
    if (id == kCmdRotateMinus90 || id == kCmdRotatePlus90 || id == kCmdRotate180) {
        StopPageViewHandling(OverlayErase::ItemsOnly);
        ShowBusyCursor(true);
        // The turn by -90 degrees is given to the model as 270.
        model->RotatePages(id == kCmdRotateMinus90 ? 270 : id == kCmdRotatePlus90 ? 90 : 180);
        ShowBoxValues({.showBox = true, .reloadSource = true});
        ShowBusyCursor(false);
        StartPageViewHandling();
        if (owner())
            owner()->UpdateButtons({.canApply = true});
        return;
    }
    if (id != kCmdInsertBefore && id != kCmdInsertAfter && id != kCmdDeletePages)
        return;
    ShowBusyCursor(true);
    // The owner does not listen while the panel itself changes the pages. It is registered again
    // afterwards, and the page range is then refreshed by hand.
    if (owner())
        owner()->UnregisterNotifications();
    if (id == kCmdDeletePages) {
        if (model->runContext())
            model->runContext()->ClearMessageList();
        model->DeletePages();
    } else {
        model->AddEmptyPage(id == kCmdInsertBefore);
    }
    if (owner()) {
        owner()->RegisterNotifications();
        owner()->RefreshPageRange();
    }
    ShowBusyCursor(false);
}

// Called by TrackDrag with the rectangle at the current mouse position; it is only shown here, and
// OnClick reads the final one from the model.
void PnlGeomPageSizes::OnDragStep(const double box[4], void* data) {
    static_cast<PnlGeomPageSizes*>(data)->ShowRectangle(box);
}

// While measuring runs, a click only adds a point, and the second point ends it. Otherwise the
// click may start a drag. It is reported as handled in each case.
bool PnlGeomPageSizes::OnClick(AVPageView, int x, int y, int, int) {
    GeometryData* model = Data();
    if (!model)
        return true;
    if (model->measureCount == 0 || model->measureCount == 1) {
        model->AddMeasurePoint(x, y);
        if (model->measureCount == 2)
            m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_TIP"));
        return true;
    }
    // Nothing is erased here, unlike in the other edits, and handling starts again even when
    // TrackDrag reports no change.
    StopPageViewHandling(OverlayErase::Nothing);
    if (model->TrackDrag(x, y, &PnlGeomPageSizes::OnDragStep, this)) {
        ShowRectangle(model->editedBox);
        if (owner())
            owner()->UpdateButtons({.canApply = true});
        SelectSourceItem();
    }
    StartPageViewHandling();
    return true;
}

void PnlGeomPageSizes::OnAdjustCursor(AVPageView, int x, int y) {
    GeometryData* model = Data();
    if (!model)
        return;
    if (GetModifierKeys() == 4 || model->measureCount == 0 || model->measureCount == 1) {
        SetStandardCursor(kSizesCross);
        return;
    }
    // Kinds count from 1 and the array from 0: kind 2 uses cursors_[1], loaded from resource 801.
    // Kind 0, or a cursor that did not load, falls back to the arrow.
    const int kind = model->GetCursorAt(x, y);
    if (kind >= 1 && kind <= 5 && cursors_[kind - 1])
        SetHostCursor(cursors_[kind - 1]);
    else
        SetStandardCursor(kSizesArrow);
}

// Moves the rectangle by device pixels, so one step covers less of the page the further the view
// is zoomed in. Both corners go from the unit to points and to the device, are shifted, and come
// back the same way.
void PnlGeomPageSizes::NudgeRectangle(int dx, int dy) {
    GeometryData* model = Data();
    if (!model || !model->pageView())
        return;
    const int unit = model->lengthUnit();
    double a[2] = {TrfmTool::toPoints(model->editedBox[0], unit),
                   TrfmTool::toPoints(model->editedBox[1], unit)};
    double b[2] = {TrfmTool::toPoints(model->editedBox[2], unit),
                   TrfmTool::toPoints(model->editedBox[3], unit)};
    int ax, ay, bx, by;
    model->PageToDevice(a, ax, ay);
    model->PageToDevice(b, bx, by);
    model->DeviceToPage(ax + dx, ay + dy, a[0], a[1]);
    model->DeviceToPage(bx + dx, by + dy, b[0], b[1]);
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    // Taking the minimum and maximum keeps the order left, bottom, right, top, which the width and
    // height in ShowRectangle rely on.
    model->editedBox[0] = TrfmTool::fromPoints(std::min(a[0], b[0]), unit);
    model->editedBox[1] = TrfmTool::fromPoints(std::min(a[1], b[1]), unit);
    model->editedBox[2] = TrfmTool::fromPoints(std::max(a[0], b[0]), unit);
    model->editedBox[3] = TrfmTool::fromPoints(std::max(a[1], b[1]), unit);
    // The moved rectangle no longer matches the source it came from, so the model switches to the
    // custom source and SelectSourceItem shows that in the list.
    model->MakeSourceCustom();
    StartPageViewHandling();
    ShowRectangle(model->editedBox);
    SelectSourceItem();
}

// Returns true only for keys used here. Key 27 is taken just while measuring runs, and otherwise
// left to others.
bool PnlGeomPageSizes::OnKeyDown(AVPageView, int key, int flags) {
    GeometryData* model = Data();
    if (!model)
        return false;
    if (key == 27) {
        if (model->measureCount == 0 || model->measureCount == 1) {
            model->StopMeasuring();
            m_measureButton->SetToolTip(AppWxText("IDS_STAT_MEASURE_TOOL_TIP"));
            return true;
        }
        return false;
    }
    if (key < 28 || key > 31 || (flags != 0 && flags != 1))
        return false;
    // Example: key 29 with flags 1 gives dx 10 and dy 0; key 30 with flags 0 gives dx 0 and dy -1,
    // which is upwards because device y grows downwards.
    const int step = flags == 1 ? 10 : 1;
    const int dx = key == 28 ? -step : key == 29 ? step : 0;
    const int dy = key == 30 ? -step : key == 31 ? step : 0;
    NudgeRectangle(dx, dy);
    return true;
}

void PnlGeomPageSizes::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Without the transparent brush DrawRectangle would fill the frames as well as outline them.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Left and right come from the entry row for both frames, so they line up; only top and bottom
    // follow the windows passed in. GetBottom is inclusive, hence the + 1: a row at y 40, 20 high,
    // ends at 59, so the frame runs from 35 to 64 and is 30 high.
    auto frame = [&](wxWindow* first, wxWindow* last, const wxPen& pen) {
        const wxRect a = first->GetRect(), b = last->GetRect();
        const int top = std::min(a.y, b.y) - 5, bottom = std::max(a.GetBottom(), b.GetBottom()) + 5;
        dc.SetPen(pen);
        dc.DrawRectangle(m_setXOffsetCtrl->GetRect().x - 5, top,
                         m_setHeightCtrl->GetRect().GetRight() + 3 -
                             (m_setXOffsetCtrl->GetRect().x - 5) + 1,
                         bottom - top + 1);
    };
    frame(m_boxXOffsetText, m_boxHeightText, *wxRED_PEN);
    frame(m_setXOffsetCtrl, m_setHeightCtrl, *wxGREEN_PEN);
}
