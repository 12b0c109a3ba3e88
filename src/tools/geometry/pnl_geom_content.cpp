// The geometry tool's content page.
#include "tools/geometry/pnl_geom_content.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "settings/geometry_data.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Farthest a typed offset may lie from the centre box in either direction, in points: 20 inches.
// OnKillFocus converts it to the unit in use before it clamps.
constexpr double kContentOffsetLimitPt = 1440;

} // namespace

// Labels, ticks and choices are set here; the lengths wait for ShowValues on entry, because the
// content box is computed when the mode is selected. ShowValues does not set the three ticks, so
// from here on OnCheck alone keeps them in step with the model. The pageViewInput trait is what
// makes the base ask for the clicks and cursor calls that OnClick and OnAdjustCursor answer.
PnlGeomContent::PnlGeomContent(wxWindow* parent, DlgGeometry* owner)
    : RCGeomContent(parent),
      PnlGeomCommon(owner, GeometryData::kModeContent, {.pageViewInput = true}) {
    SetDialogFontOfChildren(this);
    LabelRectEntries(m_xOffsetLabel, m_yOffsetLabel, m_widthLabel, m_heightLabel);
    m_contentLabel->SetLabel(AppWxText("IDS_STAT_CT_BOX"));
    m_centerContentCheck->SetLabel(AppWxText("IDS_STAT_CT_CENTER"));
    m_clipObjectsCheck->SetLabel(AppWxText("IDS_STAT_OBJ_CLIP"));
    m_removeOutsideCheck->SetLabel(AppWxText("IDS_STAT_REM_OBJ_OUTSIDE"));
    // The position of an item is the box kind itself: selections are stored in the model and index
    // pageBoxes without translation, so the fill order matters.
    for (wxChoice* c : {m_centerBoxChoice, m_clipBoxChoice, m_removeBoxChoice}) {
        c->Clear();
        FillPageBoxChoice(c);
    }
    m_xOffsetCtrl->SetPrecision(4);
    m_yOffsetCtrl->SetPrecision(4);
    if (GeometryData* model = Data()) {
        // There are five box kinds, 0 to 4. The clamp keeps a stored index usable: -1 selects item
        // 0 and 7 selects item 4.
        m_centerBoxChoice->SetSelection(std::clamp(model->contentAnchorBox, 0, 4));
        m_clipBoxChoice->SetSelection(std::clamp(model->clipBox, 0, 4));
        m_removeBoxChoice->SetSelection(std::clamp(model->optiBox, 0, 4));
        m_centerContentCheck->SetValue(model->center);
        m_clipObjectsCheck->SetValue(model->clip);
        m_removeOutsideCheck->SetValue(model->opti);
    }
    moveCursor_ = LoadToolCursor(805);
    // Command events travel up from the controls to the panel, so one binding serves all of them
    // and the handlers tell the controls apart by id.
    Bind(wxEVT_CHECKBOX, &PnlGeomContent::OnCheck, this);
    Bind(wxEVT_CHOICE, &PnlGeomContent::OnChoiceEvent, this);
    Bind(wxEVT_PAINT, &PnlGeomContent::OnPaint, this);
    // The frames that OnPaint draws follow the controls' positions, so a new size needs the whole
    // panel repainted. Skip leaves the normal size handling, and with it the layout, in place.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh();
        e.Skip();
    });
    Layout();
}

bool PnlGeomContent::EnterPage() {
    GeometryData* model = Data();
    if (!model)
        return false;
    // Always: the content box is computed again on every entry.
    model->SelectMode(GeometryData::kModeContent);
    // Runs after SelectMode because it shows the content box computed there, and before the
    // page-view handling starts.
    ShowValues();
    FocusWhenNone(m_centerContentCheck);
    StartPageViewHandling();
    if (owner())
        owner()->SetButtonTips("IDS_GeoContentApplyTip", "IDS_GeoContentUndoTip");
    return true;
}

// Shows one box's position and size; row 0 is the centre box, 1 the clip box and 2 the box for
// removing objects. The row must be 0 to 2, as it indexes both tables. The kind comes from the
// choice and not from the model, so a caller that changes the model has to set the choice first.
void PnlGeomContent::ShowBoxRow(int row) {
    GeometryData* model = Data();
    if (!model)
        return;
    wxChoice* choices[3] = {m_centerBoxChoice, m_clipBoxChoice, m_removeBoxChoice};
    wxStaticText* texts[3][4] = {
        {m_centerBoxXText, m_centerBoxYText, m_centerBoxWidthText, m_centerBoxHeightText},
        {m_clipBoxXText, m_clipBoxYText, m_clipBoxWidthText, m_clipBoxHeightText},
        {m_removeBoxXText, m_removeBoxYText, m_removeBoxWidthText, m_removeBoxHeightText}};
    // A choice with no selection gives -1, which the clamp turns into the first box.
    const int kind = std::clamp(choices[row]->GetSelection(), 0, 4);
    const double* box = model->pageBoxes[kind];
    texts[row][0]->SetLabel(GeomEntryText(model->GetBoxX(kind)));
    texts[row][1]->SetLabel(GeomEntryText(model->GetBoxY(kind)));
    // A box holds two opposite corners, so {10, 20, 110, 220} shows a width of 100 and a height of
    // 200.
    texts[row][2]->SetLabel(GeomEntryText(box[2] - box[0]));
    texts[row][3]->SetLabel(GeomEntryText(box[3] - box[1]));
}

void PnlGeomContent::ShowContentRow() {
    GeometryData* model = Data();
    if (!model)
        return;
    const double* box = model->pageBoxes[std::clamp(model->contentAnchorBox, 0, 4)];
    const double* c = model->contentBox;
    // The offset runs from the anchor box's first corner to the content's: content starting at x
    // 50 in a box starting at x 10 shows 40.
    m_xOffsetCtrl->SetValue(c[0] - box[0]);
    m_yOffsetCtrl->SetValue(c[1] - box[1]);
    m_contentWidthText->SetLabel(GeomEntryText(c[2] - c[0]));
    m_contentHeightText->SetLabel(GeomEntryText(c[3] - c[1]));
    ShowBoxRow(0);
    // The new texts can be wider or narrower than the old ones, so the row is laid out again.
    Layout();
}

void PnlGeomContent::ShowValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    // Has to come before ShowContentRow, which ends in ShowBoxRow(0) and so reads this selection.
    m_centerBoxChoice->SetSelection(std::clamp(model->contentAnchorBox, 0, 4));
    ShowContentRow();
    ShowBoxRow(1);
    ShowBoxRow(2);
    UpdateOwnerButtons();
    const bool doc = model->documentView() != nullptr;
    // One entry's state stands for all eight controls, so they are touched only when a document
    // view has appeared or gone. A control added to this list must follow the same state.
    if (m_xOffsetCtrl->IsEnabled() != doc)
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_xOffsetCtrl, m_yOffsetCtrl, m_centerContentCheck, m_clipObjectsCheck,
                 m_removeOutsideCheck, m_centerBoxChoice, m_clipBoxChoice, m_removeBoxChoice})
            w->Enable(doc);
}

// Only lengths depend on the unit, so ticks, selections and page-view handling are left alone.
void PnlGeomContent::OnUnitChanged() {
    ShowContentRow();
    ShowBoxRow(1);
    ShowBoxRow(2);
}

bool PnlGeomContent::AfterApply() {
    ShowValues();
    return true;
}

bool PnlGeomContent::AfterUndo() {
    // The boxes and items drawn before the undo are erased first; the handling starts again once
    // the controls show the model's present values.
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    ShowValues();
    StartPageViewHandling();
    return true;
}

// Looks at the three ticks only. The offsets do not count, since typing or dragging moves the
// content at once without Apply.
bool PnlGeomContent::CanApply() {
    return m_centerContentCheck->GetValue() || m_clipObjectsCheck->GetValue() ||
           m_removeOutsideCheck->GetValue();
}

void PnlGeomContent::OnCheck(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    // Each tick goes straight into the model. The button update afterwards asks CanApply, which
    // reads the checkboxes themselves.
    switch (event.GetId()) {
    case 2375:
        model->center = event.IsChecked();
        break;
    case 2377:
        model->clip = event.IsChecked();
        break;
    case 2379:
        model->opti = event.IsChecked();
        break;
    default:
        event.Skip();
        return;
    }
    UpdateOwnerButtons();
}

void PnlGeomContent::OnChoiceEvent(wxCommandEvent& event) {
    GeometryData* model = Data();
    const int id = event.GetId();
    // Lets through 2376, 2378 and 2380 only: the range test stops outsiders, and the parity test
    // stops 2377 and 2379, which are checkboxes.
    if (!model || id < 2376 || id > 2380 || id % 2 != 0) {
        event.Skip();
        return;
    }
    // Erased before the model takes the new kind. The working rectangle may stay, because choosing
    // a box does not move the content.
    StopPageViewHandling(OverlayErase::BoxesOnly);
    const int kind = std::clamp(event.GetSelection(), 0, 4);
    if (id == 2376) {
        model->contentAnchorBox = kind;
        // A new anchor changes the offsets though the content stays put: with content at x 50,
        // going from a box at x 10 to one at x 30 turns 40 into 20.
        ShowContentRow();
    } else if (id == 2378) {
        model->clipBox = kind;
        ShowBoxRow(1);
    } else {
        model->optiBox = kind;
        ShowBoxRow(2);
    }
    StartPageViewHandling();
    UpdateOwnerButtons();
}

// Takes over typed offsets when an edited entry loses the focus. Entries left unedited do nothing,
// so tabbing through the page moves no content.
void PnlGeomContent::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!model || !model->documentView() || !entry || !entry->IsModified())
        return;
    // The entries hold lengths in the model's unit, so the limit has to be in that unit too; in
    // millimetres it would be 508, and a typed 600 would become 508.
    const double limit = TrfmTool::fromPoints(kContentOffsetLimitPt, model->lengthUnit());
    double values[2];
    KVUIDbleCtrl* entries[2] = {m_xOffsetCtrl, m_yOffsetCtrl};
    for (int i = 0; i < 2; ++i) {
        const double typed = entries[i]->GetValue();
        values[i] = std::clamp(typed, -limit, limit);
        if (values[i] != typed)
            entries[i]->SetValue(values[i]);
        // Both entries are taken over together, so both flags are cleared; otherwise leaving the
        // other entry would move the content a second time.
        entries[i]->SetModified(false);
    }
    // The overlay is erased while the model still holds the old content box; after the move that
    // position would be lost.
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    model->MoveContent(values[0], values[1]);
    ShowContentRow();
    StartPageViewHandling();
    UpdateOwnerButtons();
}

void PnlGeomContent::ShowDragOffsets(const double box[4]) {
    GeometryData* model = Data();
    if (!model)
        return;
    const double* anchor = model->pageBoxes[std::clamp(model->contentAnchorBox, 0, 4)];
    const double values[2] = {box[0] - anchor[0], box[1] - anchor[1]};
    KVUIDbleCtrl* entries[2] = {m_xOffsetCtrl, m_yOffsetCtrl};
    // Compares before writing, so a purely horizontal drag leaves the y entry untouched and does
    // not make it flicker.
    for (int i = 0; i < 2; ++i)
        if (std::fabs(entries[i]->heldValue() - values[i]) > 1e-9) {
            entries[i]->SetValue(values[i]);
            // Paints at once instead of waiting for the event loop, so the number keeps up while
            // TrackDrag is still running.
            entries[i]->Update();
        }
}

// Plain function for TrackDrag to call; data is the page pointer that OnClick hands over with it.
void PnlGeomContent::OnDragStep(const double box[4], void* data) {
    static_cast<PnlGeomContent*>(data)->ShowDragOffsets(box);
}

bool PnlGeomContent::OnClick(AVPageView, int x, int y, int, int) {
    GeometryData* model = Data();
    if (!model)
        return true;
    // The page's own handling pauses while TrackDrag follows the mouse, with the overlays left on
    // screen. It starts again below whether or not the drag changed anything.
    StopPageViewHandling(OverlayErase::Nothing);
    if (model->TrackDrag(x, y, &PnlGeomContent::OnDragStep, this)) {
        ShowContentRow();
        UpdateOwnerButtons();
    }
    StartPageViewHandling();
    return true;
}

void PnlGeomContent::OnAdjustCursor(AVPageView, int x, int y) {
    GeometryData* model = Data();
    if (model && model->GetCursorAt(x, y) == 1 && moveCursor_)
        SetHostCursor(moveCursor_);
    else
        SetStandardCursor(0);
}

void PnlGeomContent::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const int left = m_xOffsetCtrl->GetRect().x - 5;
    const int right = m_clipBoxHeightText->GetRect().GetRight() + 4;
    // Draws a frame around one row, from its first control a to its last control b. All rows share
    // left and right, so the four frames line up.
    auto frame = [&](wxWindow* a, wxWindow* b, const wxPen& pen) {
        const int top = std::min(a->GetRect().y, b->GetRect().y) - 5;
        const int bottom = std::max(a->GetRect().GetBottom(), b->GetRect().GetBottom()) + 5;
        dc.SetPen(pen);
        // The edges are inclusive, hence the 1 added: top 10 and bottom 40 need a height of 31.
        dc.DrawRectangle(left, top, right - left + 1, bottom - top + 1);
    };
    frame(m_xOffsetCtrl, m_contentHeightText, *wxGREEN_PEN);
    frame(m_centerBoxXText, m_centerBoxHeightText, wxPen(wxColour(0, 0, 255), 1));
    frame(m_clipBoxXText, m_clipBoxHeightText, *wxRED_PEN);
    frame(m_removeBoxXText, m_removeBoxHeightText, *wxRED_PEN);
}
