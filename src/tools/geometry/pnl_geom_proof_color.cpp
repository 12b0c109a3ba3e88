// The geometry tool's proof-colour page.
#include "tools/geometry/pnl_geom_proof_color.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "pdf/cos/color_math.h"
#include "settings/geometry_data.h"
#include "settings/grid_data.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/dlg_geom_aux_line.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/screen_colour.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Page-box indexes of the three frames.
constexpr int kProofTrim = 3;
constexpr int kProofBleed = 2;
constexpr int kProofMedia = 0;

} // namespace

// The base class builds the controls, so they can be filled at once, and the handlers are bound
// only when that is done. Check, choice and button events are command events that travel from
// child to parent, so one binding on the panel catches them for all its controls. Key events don't
// travel up, which is why the name entry gets a binding of its own.
PnlGeomProofColor::PnlGeomProofColor(wxWindow* parent, DlgGeometry* owner)
    : RCGeomProofColor(parent),
      PnlGeomCommon(owner, GeometryData::kModeProofColor, {.ownUndoLabel = true}) {
    InitControls();
    InitValues();
    Bind(wxEVT_CHECKBOX, &PnlGeomProofColor::OnCommand, this);
    Bind(wxEVT_CHOICE, &PnlGeomProofColor::OnCommand, this);
    Bind(wxEVT_BUTTON, &PnlGeomProofColor::OnCommand, this);
    m_colorNameText->Bind(wxEVT_KEY_UP, &PnlGeomProofColor::OnNameKeyUp, this);
    Layout();
}

// The name entry is a child window and is destroyed by the base classes after this part of the
// object is gone. The handler is taken off first so that no key event can reach it in between.
PnlGeomProofColor::~PnlGeomProofColor() {
    m_colorNameText->Unbind(wxEVT_KEY_UP, &PnlGeomProofColor::OnNameKeyUp, this);
}

void PnlGeomProofColor::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal),
                 bold = GetDialogFont(DialogWeight::Bold);
    for (wxWindow* w : GetChildren())
        w->SetFont(font);
    // The headings turn bold only after the loop above has given every child the normal font; the
    // other way round they would lose it.
    for (wxStaticText* t : {m_colorLabel, m_boxesLabel, m_auxLinesLabel, m_dimensioningLabel,
                            m_linesLabel})
        t->SetFont(bold);
    m_colorLabel->SetLabel(AppWxText("IDS_STAT_COLOR"));
    m_boxesLabel->SetLabel(AppWxText("IDS_STAT_BOX"));
    m_auxLinesLabel->SetLabel(AppWxText("IDS_STAT_HELP_LINES"));
    m_dimensioningLabel->SetLabel(AppWxText("IDS_STAT_DIMENSIONING"));
    m_linesLabel->SetLabel(AppWxText("IDS_STAT_LINES"));
    m_trimBoxCheck->SetLabel(AppWxText("IDS_STAT_TRIM_BOX"));
    m_bleedBoxCheck->SetLabel(AppWxText("IDS_STAT_BLEED_BOX"));
    m_mediaBoxCheck->SetLabel(AppWxText("IDS_STAT_MEDIA_BOX"));
    m_referenceLabel->SetLabel(AppWxText("IDS_STAT_REF_VAL"));
    m_fontCheck->SetLabel(AppWxText("IDS_STAT_FONT"));
    m_lineWeightLabel->SetLabel(AppWxText("IDS_STAT_LINE_WEI"));
    m_dashedCheck->SetLabel(AppWxText("IDS_STAT_DASHED"));
    const char* const inks[4][2] = {
        {"CYAN", "Cyan"}, {"MAGENTA", "Magenta"}, {"YELLOW", "Yellow"}, {"BLACK", "Black"}};
    wxStaticText* swatches[4] = {m_cyanSwatch, m_magentaSwatch, m_yellowSwatch, m_blackSwatch};
    KVUIPercentCtrl* entries[4] = {m_cyanCtrl, m_magentaCtrl, m_yellowCtrl, m_blackCtrl};
    // The entries work in whole percent from 0 to 100, while the model keeps fractions from 0 to
    // 1. Both arrays keep the order cyan, magenta, yellow, black of the model's components.
    for (int i = 0; i < 4; ++i) {
        swatches[i]->SetBackgroundColour(wxColour(inks[i][0]));
        swatches[i]->SetToolTip(inks[i][1]);
        entries[i]->SetToolTip(inks[i][1]);
        entries[i]->SetRange(0, 100);
        entries[i]->SetPrecision(0);
    }
    m_referenceBoxChoice->Clear();
    FillPageBoxChoice(m_referenceBoxChoice);
    m_fontSizeCtrl->SetRange(1, 40);
    SetButtonBitmaps(m_deleteSetButton, 515, 515, "IDS_M_GeoDelSet");
    SetButtonBitmaps(m_editSetButton, 514, 514, "IDS_CMM_PAGES_EDIT_TIP");
}

// Runs once, from the constructor. ShowValues later renews only the set choice, the help-lines
// check and the buttons, so a control added here is not refreshed when the page is shown again.
void PnlGeomProofColor::InitValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_trimBoxCheck->SetValue(model->proofDraw[kProofTrim]);
    m_bleedBoxCheck->SetValue(model->proofDraw[kProofBleed]);
    m_mediaBoxCheck->SetValue(model->proofDraw[kProofMedia]);
    m_dashedCheck->SetValue(model->proofDash);
    m_fontCheck->SetValue(model->proofLabels);
    m_fontChoice->Clear();
    for (const std::string& name : model->proofFonts)
        m_fontChoice->Append(wxString::FromUTF8(name));
    // A font index outside 0 to 2 is shown as the nearest entry, for example 5 as 2; the model's
    // own value stays as it is.
    m_fontChoice->SetSelection(std::clamp<int>(model->proofFont, 0, 2));
    OnUnitChanged();
    // The entry shows whole sizes: 9.6 appears as 10, while the model keeps 9.6 until the entry is
    // edited.
    m_fontSizeCtrl->SetValue(static_cast<int>(std::lround(model->proofSize)));
    // GetProofColor returns the name and fills in the components as fractions, so 0.256 is shown
    // as 26 percent. ChangeValue sends no text event.
    double cmyk[4] = {0, 0, 0, 0};
    m_colorNameText->ChangeValue(wxString::FromUTF8(model->GetProofColor(cmyk)));
    KVUIPercentCtrl* entries[4] = {m_cyanCtrl, m_magentaCtrl, m_yellowCtrl, m_blackCtrl};
    for (int i = 0; i < 4; ++i)
        entries[i]->SetValue(std::round(cmyk[i] * 100));
    m_referenceBoxChoice->SetSelection(std::clamp(model->gridBox, 0, 4));
    UpdateSwatch();
}

// Takes the colour from the model, not from the entries, so a changed entry must be stored before
// this is called. Without a model all four components stay 0.
void PnlGeomProofColor::UpdateSwatch() {
    GeometryData* model = Data();
    double cmyk[4] = {0, 0, 0, 0}, rgb[3] = {0, 0, 0};
    if (model)
        model->GetProofColor(cmyk);
    cmykToRgb(cmyk, rgb);
    m_colorPreview->SetBackgroundColour(ScreenRgb(rgb));
    Refresh();
}

void PnlGeomProofColor::FillGridChoice() {
    GeometryData* model = Data();
    GridData* grid = model ? model->EnsureGrid() : nullptr;
    m_auxLineSetChoice->Clear();
    if (grid)
        FillParameterSetChoice(m_auxLineSetChoice, grid, {.clearFirst = true});
}

bool PnlGeomProofColor::EnterPage() {
    PnlGeomCommon::EnterPage();
    FocusWhenNone(m_trimBoxCheck);
    return true;
}

void PnlGeomProofColor::ShowValues() {
    GeometryData* model = Data();
    if (owner()) {
        owner()->SetUndoLabel("IDS_BUTT_REMOVE");
        owner()->SetButtonTips("IDS_GeoProofColApplyTip", "IDS_GeoProofColUndoTip");
    }
    FillGridChoice();
    // Must come before EnableControls, which reads this check to decide about Apply and clears it
    // again when there are no grid sets.
    m_auxLinesCheck->SetValue(model && model->useGrid);
    EnableControls();
}

void PnlGeomProofColor::OnUnitChanged() {
    GeometryData* model = Data();
    if (!model)
        return;
    const int unit = model->lengthUnit();
    m_lineWeightUnitLabel->SetLabel(wxString::FromUTF8(GeometryData::UnitName(unit)));
    m_lineWeightCtrl->SetPrecision(unit == 0 || unit == 2 ? 2 : 3);
    // The limits are fixed in points, 0.1 to 15, and converted, so the permitted thickness is the
    // same in every unit. Precision and range are set before the value so that it is shown under
    // the new ones.
    m_lineWeightCtrl->SetRange(TrfmTool::fromPoints(0.1, unit), TrfmTool::fromPoints(15, unit));
    m_lineWeightCtrl->SetValue(model->proofWidth);
    Layout();
}

// Does more than enable: with no grid set it also clears the help-lines check and the model's
// useGrid. That has to happen before CanApply reads the check at the end. The last remaining set
// can't be deleted: with one set the choice is enabled but the delete button is not.
void PnlGeomProofColor::EnableControls() {
    GeometryData* model = Data();
    GridData* grid = model ? model->grid() : nullptr;
    const int sets = grid ? static_cast<int>(grid->setNames().size()) : 0;
    m_deleteSetButton->Enable(sets > 1);
    m_auxLineSetChoice->Enable(sets > 0);
    if (sets == 0) {
        m_auxLinesCheck->SetValue(false);
        if (model)
            model->useGrid = false;
    }
    if (owner())
        owner()->UpdateButtons({.canApply = CanApply() && !m_colorNameText->GetValue().IsEmpty()});
}

// Reads the checks, not the model, and needs just one of the four. The colour name is a separate
// condition, added in EnableControls.
bool PnlGeomProofColor::CanApply() {
    return m_trimBoxCheck->GetValue() || m_bleedBoxCheck->GetValue() ||
           m_mediaBoxCheck->GetValue() || m_auxLinesCheck->GetValue();
}

// Changes to the grid are bracketed by two calls: Later before the change, while the model still
// describes the old lines, and Now after it, which also asks for the update. InvalidateBoxes is
// used the same way for the outlines.
void PnlGeomProofColor::InvalidateGrid(ViewRedraw redraw) {
    if (GeometryData* model = Data())
        model->InvalidateOverlay({.items = true, .update = redraw == ViewRedraw::Now});
}

void PnlGeomProofColor::InvalidateBoxes(ViewRedraw redraw) {
    if (GeometryData* model = Data())
        model->InvalidateOverlay({.boxes = true, .update = redraw == ViewRedraw::Now});
}

int PnlGeomProofColor::EditGrid() {
    GeometryData* model = Data();
    GridData* grid = model ? model->EnsureGrid() : nullptr;
    if (!grid)
        return wxID_CANCEL;
    // Copied before the distances can be cleared below, so that Cancel brings those back as well.
    GridData copy(*grid);
    if (GetModifierKeys() == 4) {
        InvalidateGrid(ViewRedraw::Later);
        grid->ClearDistances();
        InvalidateGrid(ViewRedraw::Now);
    }
    int result = wxID_CANCEL;
    {
        // The inner block destroys the dialog before the grid is restored or the choice refilled.
        // The window that AcrobatBeginModal returns has to be handed back to AcrobatEndModal.
        DlgGeomAuxLine dialog(this, grid);
        AVWindow host = AcrobatBeginModal(GetWindowHandle(&dialog));
        result = dialog.ShowModal();
        AcrobatEndModal(host);
    }
    if (result == wxID_CANCEL) {
        InvalidateGrid(ViewRedraw::Later);
        grid->CopyFrom(copy);
        InvalidateGrid(ViewRedraw::Now);
    } else if (result == DlgGeomAuxLine::kSaveAsId) {
        // A set saved under a new name has to appear in the choice. Any other result except Cancel
        // keeps the edited grid without refilling.
        FillGridChoice();
    }
    return result;
}

// Every handled id ends in EnableControls, so the cases only store values and ask for redraws.
// Other ids are skipped and left to further handlers.
void PnlGeomProofColor::OnCommand(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    GridData* grid = model->EnsureGrid();
    switch (event.GetId()) {
    case 2325:
    case 2326:
    case 2327: {
        const int box = event.GetId() == 2325 ? kProofTrim
                        : event.GetId() == 2326 ? kProofBleed
                                                : kProofMedia;
        InvalidateBoxes(ViewRedraw::Later);
        model->proofDraw[box] = event.IsChecked();
        InvalidateBoxes(ViewRedraw::Now);
        break;
    }
    case 2328: {
        // Ticking the check with no set opens the editor first. If there is still no set
        // afterwards, EnableControls at the end takes back both the tick and useGrid.
        const bool on = m_auxLinesCheck->GetValue();
        if (on && grid->setNames().empty())
            EditGrid();
        InvalidateGrid(ViewRedraw::Later);
        model->useGrid = on;
        InvalidateGrid(ViewRedraw::Now);
        break;
    }
    case 2329:
    case 2332:
        // The set and the reference box affect only the help lines, so nothing is redrawn while
        // those are off. The set choice has no fixed entries in front, so its position is the
        // set's index. A reference box of -1, meaning no selection, is stored as 0.
        if (model->useGrid)
            InvalidateGrid(ViewRedraw::Later);
        if (event.GetId() == 2329)
            grid->SelectSet(m_auxLineSetChoice->GetSelection());
        else
            model->gridBox = std::clamp(m_referenceBoxChoice->GetSelection(), 0, 4);
        if (model->useGrid)
            InvalidateGrid(ViewRedraw::Now);
        break;
    case 2330:
        if (DeleteParameterSet(m_auxLineSetChoice, grid, m_auxLineSetChoice->GetSelection(), 0))
            FillGridChoice();
        break;
    case 2331:
        EditGrid();
        break;
    case 2333:
        model->proofLabels = event.IsChecked();
        break;
    case 2334:
        // With nothing selected the choice returns -1, which is stored as font 0.
        model->proofFont = static_cast<int16_t>(std::max(0, m_fontChoice->GetSelection()));
        break;
    case 2337:
        model->proofDash = event.IsChecked();
        break;
    default:
        event.Skip();
        return;
    }
    EnableControls();
}

// Entries are stored when they lose the focus, and only if the user changed them. The event is
// skipped first because the native control needs it too.
void PnlGeomProofColor::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!model || !text || !text->IsModified())
        return;
    switch (text->GetId()) {
    case 2320:
        model->SetProofColor(m_colorNameText->GetValue().utf8_string().c_str(), nullptr);
        break;
    case 2321:
    case 2322:
    case 2323:
    case 2324: {
        // All four components are stored together even when one was edited. Percent become
        // fractions, so 35 is stored as 0.35.
        const double cmyk[4] = {m_cyanCtrl->GetValue() / 100, m_magentaCtrl->GetValue() / 100,
                                m_yellowCtrl->GetValue() / 100, m_blackCtrl->GetValue() / 100};
        model->SetProofColor(nullptr, cmyk);
        UpdateSwatch();
        break;
    }
    case 2335:
        model->proofSize = m_fontSizeCtrl->GetValue();
        break;
    case 2336:
        model->proofWidth = m_lineWeightCtrl->GetValue();
        m_lineWeightCtrl->SetValue(model->proofWidth);
        break;
    default:
        return;
    }
    // Taken over only now: the number entries read their typed text while it counts as edited.
    text->SetModified(false);
    EnableControls();
}

// Lets Apply follow the name while it is typed, since the model gets the name only when the entry
// loses the focus.
void PnlGeomProofColor::OnNameKeyUp(wxKeyEvent& event) {
    if (m_colorNameText->IsModified())
        EnableControls();
    else
        event.Skip();
}

// With Shift held the graphics are removed from chosen files, otherwise from the open document;
// cancelling the file choice changes nothing.
bool PnlGeomProofColor::AfterUndo() {
    GeometryData* model = Data();
    if (!model)
        return true;
    char** files = nullptr;
    int count = 0;
    FileRange keepRange = FileRange::AllPages;
    if (IsShiftKeyDown() &&
        !ChooseInputFiles(this, model, &files, &count, nullptr, &keepRange, nullptr, nullptr, 4))
        return true;
    ShowBusyCursor(true);
    if (files)
        model->RemoveProofColorFiles(files, count, keepRange);
    else
        model->RemoveProofColor(nullptr, FileRange::SelectionKept);
    ShowBusyCursor(false);
    if (!files)
        EnableControls();
    // The path array and each string in it belong to this method once the chooser has filled them.
    // Without Shift the count is 0 and the pointer null, so nothing is freed.
    for (int i = 0; i < count; ++i)
        delete[] files[i];
    delete[] files;
    return true;
}
