// The geometry tool's marks page.
#include "tools/geometry/pnl_geom_marks.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/geometry_data.h"
#include "settings/grid_data.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Limits of the lengths in points: offsets, lengths, line widths.
struct MarksLimit {
    double minimum, maximum;
};
// Picks the range by entry id: offsets may be 0 to 200 points, and lengths 0.5 to 200, so a mark
// never shrinks to nothing. Every other id gets the line-width range of 0 to 20, so a new entry
// needs a case of its own if that does not suit it.
MarksLimit marksLimit(int id) {
    switch (id) {
    case 2384:
    case 2389:
        return {0, 200};
    case 2385:
    case 2390:
        return {0.5, 200};
    default:
        return {0, 20};
    }
}

} // namespace

// Sets captions, precisions and the ticks that ShowValues does not refresh. Lengths, inks, grid
// sets and the grid tick are left to ShowValues, which fills them on each entry to the page.
PnlGeomMarks::PnlGeomMarks(wxWindow* parent, DlgGeometry* owner)
    : RCGeomMarks(parent), PnlGeomCommon(owner, GeometryData::kModeMarks) {
    SetDialogFontOfChildren(this);
    m_trimMarksCheck->SetLabel(AppWxText("IDS_STAT_TRIMMARKS"));
    m_auxLinesCheck->SetLabel(AppWxText("IDS_STAT_HELP_LINES"));
    m_auxLinesCheck->SetToolTip(AppWxText("IDS_GeoAuxTip"));
    m_trimOffsetLabel->SetLabel(AppWxText("IDS_STAT_OFFSET"));
    m_trimLengthLabel->SetLabel(AppWxText("IDS_STAT_LENGTH"));
    m_trimLineWidthLabel->SetLabel(AppWxText("IDS_STAT_LINE_WIDTH"));
    m_trimColorLabel->SetLabel(AppWxText("IDS_STAT_COLOR"));
    m_registerMarksCheck->SetLabel(AppWxText("IDS_STAT_REGISTERMARK"));
    m_regOffsetLabel->SetLabel(AppWxText("IDS_STAT_OFFSET"));
    m_regLengthLabel->SetLabel(AppWxText("IDS_STAT_LENGTH"));
    m_regLineWidthLabel->SetLabel(AppWxText("IDS_STAT_LINE_WIDTH"));
    m_regPositionLabel->SetLabel(AppWxText("IDS_STAT_VIEW"));
    m_offsetFromBleedBoxCheck->SetLabel(AppWxText("IDS_GeoOffsetMarks"));
    m_offsetFromBleedBoxCheck->SetToolTip(AppWxText("IDS_GeoMarkOffsetMarksTip"));
    m_extendMediaBoxCheck->SetLabel(AppWxText("IDS_GeoExtendMediaBox"));
    m_extendMediaBoxCheck->SetToolTip(AppWxText("IDS_GeoExtendMediaBoxTip"));
    m_removeAllColorGraphicsCheck->SetLabel(AppWxText("IDS_GeoRemoveMarks"));
    m_removeAllColorGraphicsCheck->SetToolTip(AppWxText("IDS_GeoRemoveMarksTip"));
    m_regPositionChoice->Clear();
    // The item position is the value of regMarkSides: 0 for left and right, 1 for top and bottom,
    // 2 for all four sides.
    for (const char* key :
         {"IDS_STAT_REGMARKTYPELR", "IDS_STAT_REGMARKTYPETB", "IDS_STAT_REGMARKTYPELRTB"})
        m_regPositionChoice->Append(AppWxText(key));
    for (KVUIDbleCtrl* e : {m_trimOffsetCtrl, m_trimLengthCtrl, m_regOffsetCtrl, m_regLengthCtrl})
        e->SetPrecision(2);
    // Line widths are small numbers, so they get four decimals where offsets and lengths get two.
    m_trimLineWidthCtrl->SetPrecision(4);
    m_regLineWidthCtrl->SetPrecision(4);
    if (GeometryData* model = Data()) {
        m_trimMarksCheck->SetValue(model->useTrimMarks);
        m_registerMarksCheck->SetValue(model->useRegMarks);
        m_offsetFromBleedBoxCheck->SetValue(model->autoMarkOffset);
        m_extendMediaBoxCheck->SetValue(model->marksExtendMedia);
        m_removeAllColorGraphicsCheck->SetValue(model->marksReplace);
        m_regPositionChoice->SetSelection(std::clamp(model->regMarkSides, 0, 2));
    }
    Bind(wxEVT_CHECKBOX, &PnlGeomMarks::OnCheck, this);
    Bind(wxEVT_CHOICE, &PnlGeomMarks::OnChoiceEvent, this);
    Layout();
}

bool PnlGeomMarks::EnterPage() {
    // The shared entry sets the mode, fills the controls through ShowValues and starts the
    // page-view handling; only the button tips are this page's own.
    PnlGeomCommon::EnterPage();
    if (owner())
        owner()->SetButtonTips("IDS_GeoMarkApplyTip", "IDS_GeoMarkUndoTip");
    return true;
}

// Shows the model's lengths as they are. Limits are applied where a value is typed, in
// OnKillFocus.
void PnlGeomMarks::ShowLengths() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_trimOffsetCtrl->SetValue(model->trimMarkOffset);
    m_regOffsetCtrl->SetValue(model->regMarkOffset);
    m_trimLengthCtrl->SetValue(model->trimMarkLength);
    m_regLengthCtrl->SetValue(model->regMarkLength);
    m_trimLineWidthCtrl->SetValue(model->trimMarkWidth);
    m_regLineWidthCtrl->SetValue(model->regMarkWidth);
}

// Builds the list again from the model's inks and finds the current mark colour in it. Item 0
// stands for all inks, so ink i sits at item i + 1; with Cyan and Magenta as inks, Magenta is item
// 2.
void PnlGeomMarks::FillColourChoice() {
    GeometryData* model = Data();
    m_trimColorChoice->Clear();
    m_trimColorChoice->Append(AppWxText("IDS_CMM_UsesAll"));
    if (!model)
        return;
    SColTable* inks = model->markColors();
    if (inks)
        for (int i = 0; i < inks->getCount(); ++i)
            m_trimColorChoice->Append(InkNameText(inks->at(i)->getName()));
    // Item 0 remains the answer when there is no document view, no colour, a colour without a
    // name, or the colour "All".
    int selection = 0;
    const SColor* colour = model->markColor();
    if (model->documentView() && colour && colour->getName() &&
        std::strcmp(colour->getName(), "All") != 0) {
        // Searches by the displayed text, with case respected. If that finds nothing past item 0,
        // the raw ink names are compared instead, and the position in the table gives the item.
        const int found = m_trimColorChoice->FindString(InkNameText(colour->getName()), true);
        // Item 0 is the registration colour; a document ink of the same name follows it.
        if (found > 0)
            selection = found;
        else if (inks)
            for (int i = 0; i < inks->getCount(); ++i)
                if (std::strcmp(inks->at(i)->getName(), colour->getName()) == 0)
                    selection = i + 1;
    }
    m_trimColorChoice->SetSelection(selection);
}

void PnlGeomMarks::FillGridChoice() {
    GeometryData* model = Data();
    GridData* grid = model ? model->grid() : nullptr;
    // Emptied first, so the choice shows no old sets when there is no grid.
    m_auxLineSetChoice->Clear();
    if (grid)
        FillParameterSetChoice(m_auxLineSetChoice, grid, {.clearFirst = true});
}

// Marks the overlay items for redrawing. Later only marks them, Now also has them redrawn at once;
// a change therefore uses Later for the old state and Now for the new one, and the view is redrawn
// once.
void PnlGeomMarks::InvalidateGrid(ViewRedraw redraw) {
    if (GeometryData* model = Data())
        model->InvalidateOverlay({.items = true, .update = redraw == ViewRedraw::Now});
}

// The id is that of the group's checkbox: 2381 for trim marks, 2388 for register marks. Any other
// id does nothing, which lets OnCheck pass on whatever it receives.
void PnlGeomMarks::EnableGroup(int id, bool enable) {
    GeometryData* model = Data();
    if (id == 2381) {
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_trimOffsetCtrl, m_trimLengthCtrl, m_trimLineWidthCtrl, m_trimColorChoice,
                 m_auxLinesCheck, m_auxLineSetChoice})
            w->Enable(enable);
        // The auxiliary lines belong to the trim mark group, so switching that group affects the
        // overlay whenever the grid is in use.
        if (model && model->useGrid)
            InvalidateGrid(enable ? ViewRedraw::Now : ViewRedraw::Later);
        // Puts the focus in the offset entry with its text selected, ready for typing. ShowValues
        // avoids this method, so a plain refresh does not move the focus.
        if (enable) {
            m_trimOffsetCtrl->SetFocus();
            m_trimOffsetCtrl->SelectAll();
        }
    } else if (id == 2388) {
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_regOffsetCtrl, m_regLengthCtrl,
                                                             m_regLineWidthCtrl,
                                                             m_regPositionChoice})
            w->Enable(enable);
        if (enable) {
            m_regOffsetCtrl->SetFocus();
            m_regOffsetCtrl->SelectAll();
        }
    }
}

void PnlGeomMarks::ShowValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    ShowLengths();
    // The colours and grid sets are filled anew each time, since the model's lists may differ from
    // those shown before.
    FillColourChoice();
    FillGridChoice();
    m_auxLinesCheck->SetValue(model->useGrid);
    const bool doc = model->documentView() != nullptr;
    m_trimMarksCheck->Enable(doc);
    m_registerMarksCheck->Enable(doc);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_regOffsetCtrl, m_regLengthCtrl,
                                                         m_regLineWidthCtrl, m_regPositionChoice})
        w->Enable(doc && model->useRegMarks);
    // Enabled one by one and not through EnableGroup, which would also take the focus and
    // invalidate the overlay. A group needs both a document view and its own tick.
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_trimOffsetCtrl, m_trimLengthCtrl, m_trimLineWidthCtrl, m_trimColorChoice,
             m_auxLinesCheck, m_auxLineSetChoice})
        w->Enable(doc && model->useTrimMarks);
    UpdateOwnerButtons();
}

// Trim marks, register marks or the removal alone are enough. The other ticks only shape how marks
// are set, so they do not allow an Apply by themselves.
bool PnlGeomMarks::CanApply() {
    return m_trimMarksCheck->GetValue() || m_registerMarksCheck->GetValue() ||
           m_removeAllColorGraphicsCheck->GetValue();
}

void PnlGeomMarks::OnCheck(wxCommandEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    if (!model)
        return;
    const int id = event.GetId();
    const bool on = event.IsChecked();
    // Runs before the model's flag changes, so what it does with the overlay still concerns the
    // old state.
    EnableGroup(id, on);
    switch (id) {
    case 2381:
        // Invalidated once before the flag changes and once after it, so both the lines that
        // vanish and those that appear are covered. Changing the flag first would leave the old
        // state out.
        if (model->useGrid)
            InvalidateGrid(ViewRedraw::Later);
        model->useTrimMarks = on;
        if (model->useGrid)
            InvalidateGrid(ViewRedraw::Now);
        break;
    case 2382:
        if (model->useGrid)
            InvalidateGrid(ViewRedraw::Later);
        // The old state was marked just above. Switching off needs no more than that; switching on
        // also asks for an immediate redraw with the new lines.
        model->useGrid = on;
        if (on)
            InvalidateGrid(ViewRedraw::Now);
        break;
    case 2388:
        model->useRegMarks = on;
        break;
    case 2393:
        model->SetAutoMarkOffset(on);
        // Switching it on computes the offset at once; switching it off leaves the values to the
        // model.
        if (on)
            model->UpdateAutoMarkOffset();
        // Both offsets are shown again because the setting can change them in the model without
        // the user typing.
        m_trimOffsetCtrl->SetValue(model->trimMarkOffset);
        m_regOffsetCtrl->SetValue(model->regMarkOffset);
        break;
    case 2394:
        model->marksExtendMedia = on;
        break;
    case 2395:
        model->marksReplace = on;
        break;
    default:
        break;
    }
    UpdateOwnerButtons();
}

void PnlGeomMarks::OnChoiceEvent(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    switch (event.GetId()) {
    case 2387:
        // Item 0, and also -1 for no selection, mean all inks. For other items the displayed text
        // is turned back into the ink's own name bytes, the form in which FillColourChoice
        // compares names.
        if (event.GetSelection() <= 0)
            model->SetMarkColor("All");
        else
            model->SetMarkColor(InkNameBytes(m_trimColorChoice->GetString(event.GetSelection()),
                                             model->markColors())
                                    .c_str());
        break;
    case 2392:
        // The position is stored directly, which relies on the item order set in the constructor.
        model->regMarkSides = event.GetSelection();
        break;
    case 2383:
        if (GridData* grid = model->grid()) {
            // The overlay is marked while the old set is still selected and redrawn after the
            // switch, so the lines of both sets are covered. With the grid switched off there is
            // nothing to redraw.
            if (model->useGrid)
                InvalidateGrid(ViewRedraw::Later);
            grid->SelectSet(event.GetSelection());
            if (model->useGrid)
                InvalidateGrid(ViewRedraw::Now);
        }
        break;
    default:
        event.Skip();
        return;
    }
    UpdateOwnerButtons();
}

void PnlGeomMarks::OnMouseWheel(wxMouseEvent&) {
    // Swallowed: the wheel never changes the colour or the position.
}

void PnlGeomMarks::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    // Only an edited number entry goes further, so moving through the page does not rewrite or
    // round the stored lengths.
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!model || !entry || !entry->IsModified())
        return;
    const MarksLimit limit = marksLimit(entry->GetId());
    const int unit = model->lengthUnit();
    // The limits are in points and the entry is in the model's unit, so the limits are converted.
    // With points as the unit, an offset of 250 becomes 200 and a length of 0.2 becomes 0.5.
    const double value = std::clamp(entry->GetValue(), TrfmTool::fromPoints(limit.minimum, unit),
                                    TrfmTool::fromPoints(limit.maximum, unit));
    // Writes the clamped value back so that entry and model agree. The modified flag is cleared
    // after that, so the next loss of focus does nothing until the user types again.
    entry->SetValue(value);
    entry->SetModified(false);
    switch (entry->GetId()) {
    case 2384:
        model->trimMarkOffset = value;
        break;
    case 2385:
        model->trimMarkLength = value;
        break;
    case 2386:
        model->trimMarkWidth = value;
        break;
    case 2389:
        model->regMarkOffset = value;
        break;
    case 2390:
        model->regMarkLength = value;
        break;
    case 2391:
        model->regMarkWidth = value;
        break;
    // An entry with an unknown id changes nothing in the model, so the buttons need no update.
    default:
        return;
    }
    UpdateOwnerButtons();
}
