/*
 * Runs the settings panel of the versioning tool, showing a VersionData model in its controls and
 * writing the user's changes back into it. The constructor fills the controls from the model;
 * AttachMessageList then hooks a message list and a gauge into the model's run context, and
 * DetachModel takes them out again. Event handlers change the model first and then tell the
 * outside by named events through Send, so a listener finds the new values. Row i of the ink grid
 * stands for ink i of the model's table, and the layer numbers 0 to 2 index layerNames_
 * throughout.
 */
#include "tools/versioning/vers_dlg_para.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/code_page.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/av_types.h"
#include "tools/versioning/vers_dlg_report.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"
#include "toolui/progress_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"

// clang-format off
wxBEGIN_EVENT_TABLE(VersDlgPara, RCPara)
    EVT_BUTTON(wxID_ANY, VersDlgPara::OnButton)
    EVT_CHOICE(wxID_ANY, VersDlgPara::OnChoice)
    EVT_CHECKBOX(wxID_ANY, VersDlgPara::OnCheckBox)
    EVT_GRID_COL_SIZE(VersDlgPara::OnGridColSize)
    EVT_GRID_CELL_LEFT_CLICK(VersDlgPara::OnGridCellLeftClick)
    EVT_GRID_CELL_RIGHT_CLICK(VersDlgPara::OnGridCellRightClick)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, VersDlgPara::OnSashPosChanged)
    EVT_GRID_CELL_CHANGED(VersDlgPara::OnGridCellChanged)
    EVT_LIST_KEY_DOWN(wxID_ANY, VersDlgPara::OnListKeyDown)
    EVT_MENU(wxID_ANY, VersDlgPara::OnMenu)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// The result is a temporary at the call sites, so a pointer from its c_str() is good for that one
// call only.
std::string paraNarrow(const wxString& text) {
    return std::string(text.utf8_str());
}

} // namespace

VersDlgPara::VersDlgPara(wxWindow* parent, VersionData* model, GEVNotify* notify)
    : RCPara(parent), model_(model),
      notify_(notify) {
    InitControls();
    SetSize(GetBestSize());
    // More rows than it shows scroll into view behind a bar that stays shown.
    DialogWxBasic::UseLastingScrollBars(m_inkGrid);
    // Key events do not travel up to parent windows, and the grid's inner window is the one that
    // gets them, so the handler is bound there and not in the event table.
    m_inkGrid->GetGridWindow()->Bind(wxEVT_KEY_DOWN, &VersDlgPara::OnGridKey, this);
    m_inkGrid->GetGridWindow()->Bind(wxEVT_KEY_UP, &VersDlgPara::OnGridKey, this);
}

VersDlgPara::~VersDlgPara() {
    // The grid is a child window and is destroyed only with the base class, after this object's
    // own part has gone; until then it must not hold a handler that points here.
    m_inkGrid->GetGridWindow()->Unbind(wxEVT_KEY_DOWN, &VersDlgPara::OnGridKey, this);
    m_inkGrid->GetGridWindow()->Unbind(wxEVT_KEY_UP, &VersDlgPara::OnGridKey, this);
    DetachModel();
}

void VersDlgPara::DetachModel() {
    // The run context must not report into the list or the gauge once they are gone.
    if (ToolRunContext* context = model_ ? model_->runContext() : nullptr) {
        // Each pointer is cleared only if it is still this panel's own, because another window may
        // have put its list or gauge into the context since. The destructor calls this while both
        // members are still alive, and a second call finds model_ null and does nothing.
        if (context->reportList == messageList_.get())
            context->reportList = nullptr;
        if (context->progressCtrl == progress_.get())
            context->progressCtrl = nullptr;
    }
    model_ = nullptr;
}

void VersDlgPara::Send(const wchar_t* name) {
    if (notify_)
        notify_->Event(name, 0, 0, 0);
}

// Works without a model too: captions, fonts and the fixed choices are set, while the values stay
// unfilled. The sizes are computed at the end because they depend on the translated captions and
// on which controls are hidden.
void VersDlgPara::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal),
                 bold = GetDialogFont(DialogWeight::Bold);
    const struct {
        wxWindow* control;
        const char* key;
        const char* tip;
    } captions[] = {
        {m_settingsTitle, "IDS_STAT_SETTINGS", nullptr},
        {m_layerLabel, "IDS_VER_LAYER", nullptr},
        {m_overprint, "IDS_VER_OVERPRINT", "IDS_VER_OVERPRINT_TIP"},
        {m_removeWhite, "IDS_VER_REM_WHITE_GRA", "IDS_VER_REM_WHITE_GRA_TIP"},
        {m_whiteKnockout, "IDS_CMM_KO_White", "IDS_CMM_KO_White_Tip"},
        {m_multiply, "IDS_VER_MULTIPLY", "IDS_VER_MULTIPLY_TIP"},
        {m_compareTitle, "IDS_STAT_COMPARE", nullptr},
        {m_ignoreImages, "IDS_VER_IGN_IMAGES", "IDS_VER_IGN_IMAGES_TIP"},
        {m_useBaseFile, "IDS_VER_CONSIDERBASEFILE", "IDS_VER_CONSIDERBASEFILE_TIP"},
        {m_compareInLabel, "IDS_VER_RESO", nullptr},
        {m_atLabel, "IDS_STAT_AT", nullptr},
        {m_compareButton, "IDS_STAT_COMPARE", "IDS_VER_GOON_COMP_TIP"},
        {m_reportButton, "IDS_STAT_REPORT_PTS", "IDS_TT_CMPREP"},
        {m_actionsTitle, "IDS_STAT_ACTION", nullptr},
        {m_baseNameLabel, "IDS_CMM_Basic", "IDS_VER_BASE_NAME_TIP"},
        {m_versionExtLabel, "IDS_STAT_VERSION", "IDS_VER_EXTENSION_TIP"},
        {m_useSubfolder, "IDS_VER_SUBDIR", "IDS_VER_SUBDIR_TIP"},
        {m_openInViewer, "IDS_DLG_OPENINACROBAT", nullptr},
        {m_combineButton, "IDS_STAT_COMBINE", "IDS_VER_GOON_COMBINE_TIP"},
    };
    // GetChildren returns direct children only, so the controls inside the upper pane need a loop
    // of their own. The bold titles must come after both loops, which would otherwise reset them.
    for (wxWindow* w : GetChildren())
        w->SetFont(font);
    for (wxWindow* w : m_upperPane->GetChildren())
        w->SetFont(font);
    for (const auto& c : captions) {
        c.control->SetLabel(util_.GetText(c.key));
        if (c.tip)
            util_.SetToolTip(c.control, c.tip);
    }
    for (wxWindow* w : {m_settingsTitle, m_compareTitle, m_actionsTitle})
        w->SetFont(bold);
    m_messageListCtrl->SetFont(font);
    if (m_messageListCtrl->GetColumnCount() == 0)
        m_messageListCtrl->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);

    // The position in this array is the layer number: 0 base, 1 version, 2 version put out as
    // black. The grid cells, the popup menu and the lookup of an edited cell's text all rely on
    // this order.
    layerNames_[0] = util_.GetText("IDS_CMM_Basic").ToStdWstring();
    layerNames_[1] = util_.GetText("IDS_STAT_VERSION").ToStdWstring();
    layerNames_[2] = L"Black (" + layerNames_[1] + L")";

    m_inkGrid->SetDefaultCellFont(font);
    m_inkGrid->SetLabelFont(font);
    m_inkGrid->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_inkGrid->SetCellHighlightPenWidth(0);
    m_inkGrid->SetCellHighlightROPenWidth(0);
    m_inkGrid->SetColLabelValue(0, util_.GetText("IDS_STAT_NAME"));
    m_inkGrid->SetColLabelValue(1, util_.GetText("IDS_STAT_LAYER"));
    for (int c = 0; c < 2; ++c) {
        // The grid takes over the reference to the attribute, so it is not released here. Each
        // column gets its own, since only the name column is read-only.
        auto* attr = new wxGridCellAttr();
        attr->SetFont(font);
        if (c == 0)
            attr->SetReadOnly(true);
        m_inkGrid->SetColAttr(c, attr);
    }
    DialogWxBasic::ScaleGridColLabelSize(m_inkGrid);

    // With a separate base file there is nothing to split off by layer, so the layer controls go
    // and the split button is labelled for cleaning; without one, the two options that concern a
    // base file and multiplying are hidden.
    const bool baseFile = model_ && model_->HasBaseFile();
    if (baseFile) {
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_layerLabel), static_cast<wxWindow*>(m_layerChoice),
              static_cast<wxWindow*>(m_overprint), static_cast<wxWindow*>(m_overprintLimit),
              static_cast<wxWindow*>(m_ignoreImages), static_cast<wxWindow*>(m_baseNameLabel),
              static_cast<wxWindow*>(m_baseName)})
            w->Hide();
        m_splitButton->SetLabel(util_.GetText("IDS_STAT_CLEAN"));
        util_.SetToolTip(m_splitButton, "IDS_VER_GOON_SPLIT2_TIP");
    } else {
        m_splitButton->SetLabel(util_.GetText("IDS_STAT_SPLIT"));
        util_.SetToolTip(m_splitButton, "IDS_VER_GOON_SPLIT_TIP");
        m_multiply->Hide();
        m_useBaseFile->Hide();
    }
    VersEngine* engine = model_ ? model_->engine() : nullptr;
    if (engine && engine->fromDescription()) {
        m_baseName->Disable();
        m_versionExt->Disable();
    }
    for (const char* key : {"IDS_VER_ELEM", "IDS_VER_TEXT", "IDS_VER_NO_IMA"})
        m_layerChoice->Append(util_.GetText(key));
    for (const char* key : {"IDS_STAT_TRIM_BOX", "IDS_STAT_BLEED_BOX"})
        m_boxChoice->Append(util_.GetText(key));
    if (model_)
        for (double r : model_->resolutions) {
            char text[32];
            // The width of 3 pads short numbers: 72.0 becomes " 72 dpi" and 150.0 becomes "150
            // dpi". Fractions are cut off, not rounded.
            std::snprintf(text, sizeof text, "%3d dpi", int(r));
            m_resolutionChoice->Append(wxString(text));
        }
    EnableControls();
    if (model_) {
        // Setting values from code raises no choice or checkbox events, so filling the controls
        // does not run the handlers below. The clamp affects only what is shown: a versionMode of
        // 5 selects entry 2 while the model keeps 5.
        m_layerChoice->SetSelection(std::clamp(model_->versionMode, 0, 2));
        // The model's box value 3 belongs to entry 0 and any other value shows entry 1; OnChoice
        // writes back 3 or 2 by the same mapping.
        m_boxChoice->SetSelection(model_->compareBox == 3 ? 0 : 1);
        m_resolutionChoice->SetSelection(std::clamp(model_->resolutionIndex, 0, 4));
        m_overprint->SetValue(model_->overprint);
        m_ignoreImages->SetValue(model_->ignoreImages);
        m_useBaseFile->SetValue(model_->useBaseFile);
        m_removeWhite->SetValue(model_->removeZero);
        m_whiteKnockout->SetValue(model_->whiteKnockout);
        m_multiply->SetValue(model_->multiply);
        m_useSubfolder->SetValue(model_->useSubfolder);
        m_openInViewer->SetValue(model_->openAfterWriting);
        // The range is set first so that the value is held against 0 to 100. The model keeps a
        // fraction: 0.35 shows as 35, and OnKillFocus divides by 100 on the way back.
        m_overprintLimit->SetRange(0, 100);
        m_overprintLimit->SetValue(model_->overprintLimit * 100);
        m_overprintLimit->Enable(model_->overprint);
        m_ignoreImages->Enable(model_->versionMode != 0);
        m_versionExt->SetValue(WStringOfMultiByte(model_->versionExtension));
        m_subfolder->SetValue(WStringOfMultiByte(model_->subfolder));
        m_subfolder->Enable(model_->useSubfolder);
        ShowBaseFileName();
    }
    FillInkGrid();
    // At least 241 wide, wider when a text of the language needs it.
    SetMinSize(wxSize(-1, -1));
    const int width = std::max(241, GetBestSize().x);
    SetMinSize(wxSize(width, -1));
    SetSize(GetBestSize());
    // Buttons side by side are equally wide.
    for (auto pair : {std::make_pair(m_reportButton, m_splitButton),
                      std::make_pair(m_compareButton, m_combineButton)}) {
        // Both buttons of a pair get the wider best width, so a pair wanting 80 and 95 ends up at
        // 95 each.
        const int w = std::max(pair.first->GetBestSize().x, pair.second->GetBestSize().x);
        pair.first->SetMinSize(wxSize(w, -1));
        pair.second->SetMinSize(wxSize(w, -1));
    }
}

void VersDlgPara::EnableControls() {
    if (!model_)
        return;
    // Each button follows the model's present state, so this has to run again after anything that
    // changes results, the document set or the subfolder.
    m_compareButton->Enable(model_->CanCompare());
    m_reportButton->Enable(model_->HasAnyCompareResult());
    bool outputOK = true;
    VersEngine* engine = model_->engine();
    // A job from a description writes only into a subfolder, never over its sources' folder.
    if (engine && engine->fromDescription())
        outputOK = m_useSubfolder->GetValue() && !m_subfolder->GetValue().empty();
    m_combineButton->Enable(model_->HasSeparateFiles() && outputOK);
    m_splitButton->Enable(model_->HasDocumentSet() && outputOK);
}

// Rows are reused: only the difference to the ink count is appended or deleted, then each row is
// set anew. The other grid methods take a row number as an ink index, so the rows must stay in
// table order.
void VersDlgPara::FillInkGrid() {
    SColTable* inks = model_ ? model_->inks() : nullptr;
    if (!inks)
        return;
    const int n = inks->getCount();
    if (m_inkGrid->GetNumberRows() < n)
        m_inkGrid->AppendRows(n - m_inkGrid->GetNumberRows());
    else if (m_inkGrid->GetNumberRows() > n && n > 0)
        m_inkGrid->DeleteRows(n, m_inkGrid->GetNumberRows() - n);
    for (int i = 0; i < n; ++i) {
        SColor* ink = inks->at(i);
        if (!ink)
            continue;
        wxArrayString names;
        // A process ink is offered base and version only; a spot ink also gets the black entry.
        // SetInkLayer enforces the same rule for changes that come from the menu.
        const int offered = ink->IsProcessColor() ? 2 : 3;
        for (int k = 0; k < offered; ++k)
            names.Add(wxString(layerNames_[size_t(k)]));
        m_inkGrid->SetCellEditor(i, 1, new wxGridCellChoiceEditor(names));
        std::wstring name;
        WStringAssignMultiByte(name, ink->getName() ? ink->getName() : "");
        double rgb[3] = {1, 1, 1};
        ink->getRGB(rgb);
        const wxColour colour = DialogWxBasic::ColourOfRgb(rgb);
        // GetCellRenderer hands out a counted reference, which the DecRef below returns. A swatch
        // from an earlier fill is updated in place; a row that still has another renderer gets a
        // new swatch, which the grid then owns.
        wxGridCellRenderer* current = m_inkGrid->GetCellRenderer(i, 0);
        if (auto* swatch = dynamic_cast<MyColRenderer*>(current)) {
            swatch->SetColour(colour, name);
        } else {
            m_inkGrid->SetCellRenderer(i, 0, new MyColRenderer(colour, name, 0));
        }
        if (current)
            current->DecRef();
        // The renderer draws the name beside its swatch; the cell's own text stays empty.
        m_inkGrid->SetCellValue(i, 0, wxString());
        m_inkGrid->SetCellValue(i, 1, wxString(layerNames_[size_t(InkLayer(i))]));
    }
    m_inkGrid->ForceRefresh();
}

// Derives the number from two ink properties: layer 0 is 0, any other layer is 1, or 2 if the
// alias is exactly "Black". A row without an ink answers 0, so the result can always index
// layerNames_.
int VersDlgPara::InkLayer(int row) const {
    SColTable* inks = model_ ? model_->inks() : nullptr;
    SColor* ink = inks && row >= 0 && row < inks->getCount() ? inks->at(row) : nullptr;
    if (!ink || ink->getLayer() == 0)
        return 0;
    const char* alias = ink->getAlias();
    return alias && std::string(alias) == "Black" ? 2 : 1;
}

// Answers true only when the ink really changed, which tells the callers whether computed parts
// have to be dropped. A row out of range, an unknown layer or the layer the ink already has
// changes nothing.
bool VersDlgPara::SetInkLayer(int row, int layer) {
    SColTable* inks = model_ ? model_->inks() : nullptr;
    SColor* ink = inks && row >= 0 && row < inks->getCount() ? inks->at(row) : nullptr;
    if (!ink || layer < 0 || layer > 2 || InkLayer(row) == layer)
        return false;
    // A process ink is never put out as black: only spot inks get that alias.
    if (layer == 2 && ink->IsProcessColor())
        return false;
    // Layer 2 is stored as layer 1 plus the alias. Writing the alias every time matters: going
    // from 2 to 1 leaves the layer at 1, and only the cleared alias makes the difference.
    ink->setLayer(layer == 0 ? 0 : 1);
    ink->setAlias(layer == 2 ? "Black" : nullptr);
    m_inkGrid->SetCellValue(row, 1, wxString(layerNames_[size_t(layer)]));
    return true;
}

// The parts were made with the former layer assignment, so they are freed before the page is asked
// to update. Callers must have a model and call this once after a whole batch of ink changes.
void VersDlgPara::LayerChanged() {
    model_->FreeParts(VersEngine::kAllParts);
    Send(L"UpdatePage");
    EnableControls();
}

void VersDlgPara::OnGridCellChanged(wxGridEvent& event) {
    if (model_ && event.GetCol() == 1) {
        const std::wstring text = m_inkGrid->GetCellValue(event.GetRow(), 1).ToStdWstring();
        // The editor delivers only text, so the layer is found by its name's position. A refused
        // or unchanged layer puts the ink's actual layer name back into the cell.
        const auto found = std::find(layerNames_.begin(), layerNames_.end(), text);
        if (found != layerNames_.end()) {
            const int layer = int(found - layerNames_.begin());
            // The editor already wrote its text: compare against the ink, not the cell.
            if (SetInkLayer(event.GetRow(), layer))
                LayerChanged();
            else
                m_inkGrid->SetCellValue(event.GetRow(), 1,
                                        wxString(layerNames_[size_t(InkLayer(event.GetRow()))]));
        }
    }
    event.Skip();
}

// Takes the rows from the grid itself, as the selection can change without a click passing through
// the handler below.
void VersDlgPara::CollectSelectedRows() {
    selectedRows_.clear();
    for (int r : m_inkGrid->GetSelectedRows())
        selectedRows_.push_back(r);
    std::sort(selectedRows_.begin(), selectedRows_.end());
}

// Keeps selectedRows_ in step with the grid, since the popup menu acts on that list. A plain click
// selects one row and lets the grid go on; Ctrl toggles a row and Shift adds a range, and both
// veto the event so that the grid does not apply its own selection on top.
void VersDlgPara::OnGridCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown();
    if (!ctrl && !shift)
        selectedRows_.clear();
    else
        CollectSelectedRows();
    const auto at = std::find(selectedRows_.begin(), selectedRows_.end(), row);
    if (ctrl && at != selectedRows_.end()) {
        selectedRows_.erase(at);
        m_inkGrid->DeselectRow(row);
        event.Veto();
    } else if (shift) {
        // An anchor that is unset or beyond the present rows falls back to row 0. With anchor 2, a
        // Shift click on 5 and row 4 already selected, rows 2, 3 and 5 are added and the list
        // becomes 2, 3, 4, 5.
        const int anchor =
            anchorRow_ >= 0 && anchorRow_ < m_inkGrid->GetNumberRows() ? anchorRow_ : 0;
        for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
            if (std::find(selectedRows_.begin(), selectedRows_.end(), r) == selectedRows_.end()) {
                m_inkGrid->SelectRow(r, true);
                selectedRows_.push_back(r);
            }
        std::sort(selectedRows_.begin(), selectedRows_.end());
        event.Veto();
    } else {
        selectedRows_.push_back(row);
        if (ctrl) {
            m_inkGrid->SelectRow(row, true);
            event.Veto();
        } else {
            m_inkGrid->SelectRow(row, false);
            event.Skip();
        }
    }
    // Each click moves the anchor, Shift clicks included: after a range from 2 to 5 the next Shift
    // click measures from 5.
    anchorRow_ = row;
}

void VersDlgPara::OnGridCellRightClick(wxGridEvent& event) {
    // Built on first use and kept. An item's id is kLayerMenuBase plus the layer number, which
    // OnMenu subtracts again.
    if (!popupMenu_) {
        popupMenu_ = std::make_unique<wxMenu>();
        for (int k = 0; k < 3; ++k)
            popupMenu_->Append(kLayerMenuBase + k, wxString(layerNames_[size_t(k)]));
    }
    // The menu applies to the selected rows, not to the row under the mouse; without a selection
    // there is no menu.
    if (selectedRows_.empty()) {
        event.Skip();
        return;
    }
    SColTable* inks = model_ ? model_->inks() : nullptr;
    bool process = false;
    for (int r : selectedRows_) {
        SColor* ink = inks && r >= 0 && r < inks->getCount() ? inks->at(r) : nullptr;
        process = process || (ink && ink->IsProcessColor());
    }
    // One process ink among the selected rows is enough to disable the black entry for the whole
    // selection.
    popupMenu_->Enable(kLayerMenuBase + 2, !process);
    wxPoint at = event.GetPosition();
    // The position is taken as relative to the grid's inner window, while the menu is placed
    // relative to this panel, hence the way through screen coordinates.
    at = ScreenToClient(m_inkGrid->GetGridWindow()->ClientToScreen(at));
    if (showPopup)
        showPopup(*popupMenu_, at);
    else
        PopupMenu(popupMenu_.get(), at);
}

void VersDlgPara::OnMenu(wxCommandEvent& event) {
    const int layer = event.GetId() - kLayerMenuBase;
    if (!model_ || layer < 0 || layer > 2) {
        event.Skip();
        return;
    }
    bool changed = false;
    for (int r : selectedRows_)
        changed = SetInkLayer(r, layer) || changed;
    if (changed)
        LayerChanged();
}

void VersDlgPara::OnGridKey(wxKeyEvent& event) {
    const int step = GridArrowStep(event, *m_inkGrid);
    if (step == 0)
        return;
    // The step starts from the topmost selected row: with rows 3 and 5 selected, a step of 1 goes
    // to row 4. A step past the first or last row does nothing.
    int first = -1;
    for (int r = 0; r < m_inkGrid->GetNumberRows() && first < 0; ++r)
        if (m_inkGrid->IsInSelection(r, 0))
            first = r;
    if (first < 0)
        return;
    const int row = first + step;
    if (row >= 0 && row < m_inkGrid->GetNumberRows())
        ClickGridRow(*m_inkGrid, row);
}

void VersDlgPara::OnGridColSize(wxGridSizeEvent& event) {
    const int column = event.GetRowOrCol();
    const int x = event.GetPosition().x;
    const int fill = DialogWxBasic::GetGridFillColumnWidth(m_inkGrid, 0);
    // The layer column takes what the name column leaves when the latter shrinks or stays below
    // three quarters of the fill width. With a fill of 200 and a former width of 120, dragging to
    // 140 sets the layer column to 60; dragging to 170 leaves it alone. It never gets less than 10
    // here.
    if (column == 0 && (x < columnWidth_[0] || x < 3 * fill / 4)) {
        m_inkGrid->SetColSize(1, std::max(10, fill - x));
        m_inkGrid->ForceRefresh();
    }
    if (column >= 0 && column < 2)
        columnWidth_[column] = x;
    event.Skip();
}

void VersDlgPara::OnButton(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
    case 3716:
        model_->Compare();
        Send(L"ShowCompareState");
        Send(L"EnableControls");
        break;
    case 3717:
        OnReport();
        break;
    case 3723: {
        // The braces end the busy cursor's life with the case and keep the jump to later labels
        // from crossing its initialisation.
        wxBusyCursor busy;
        model_->Combine();
        break;
    }
    case 3724: {
        // Sent before the split starts, so listeners react while the set is still as it was.
        Send(L"SetPreview");
        wxBusyCursor busy;
        model_->Split();
        break;
    }
    default:
        event.Skip();
        return;
    }
    // Reached by the known buttons only; an unknown id has already returned without an update.
    EnableControls();
    Send(L"UpdatePage");
    event.Skip();
}

void VersDlgPara::OnReport() {
    VersDlgReport* dialog = new VersDlgReport(this, model_);
    // Shift writes the reports with the settings as they are.
    if (!IsShiftKeyDown()) {
        // The host must be told before and after the modal loop, and the end call needs the window
        // that the begin call returned, so nothing may leave between the two.
        AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(dialog));
        const int answer = dialog->ShowModal();
        AcrobatEndModal(host);
        if (answer != kResultOK) {
            // The dialog is on the heap and a wx top-level window goes by Destroy, not delete;
            // both ways out of this method have to call it.
            dialog->Destroy();
            return;
        }
    }
    {
        // The inner block restores the cursor before the window is asked to iconize.
        wxBusyCursor busy;
        model_->WriteReports();
    }
    Send(L"Iconize");
    dialog->Destroy();
}

void VersDlgPara::OnChoice(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    // The cursor lives to the end of the handler, so it also covers the work that the Send calls
    // set off.
    wxBusyCursor busy;
    const int s = event.GetSelection();
    switch (event.GetId()) {
    case 3706:
        model_->SetVersionMode(s);
        // Ignoring images has no use in mode 0; InitControls applies the same rule when it fills
        // the controls.
        m_ignoreImages->Enable(s != 0);
        break;
    case 3714:
        model_->compareBox = s == 0 ? 3 : 2;
        break;
    case 3715:
        model_->resolutionIndex = s;
        break;
    default:
        event.Skip();
        return;
    }
    Send(L"UpdatePage");
    Send(L"EnableControls");
    event.Skip();
}

void VersDlgPara::OnCheckBox(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case 3707:
        model_->SetOverprint(on);
        // Follows the model's value after the setter, not the box, so the limit field agrees with
        // what the model holds.
        m_overprintLimit->Enable(model_->overprint);
        break;
    case 3709:
        model_->SetRemoveZero(on);
        break;
    case 3710:
        model_->SetWhiteKnockout(on);
        break;
    case 3711:
        model_->SetMultiply(on);
        break;
    case 3712:
        model_->SetIgnoreImages(on);
        break;
    case 3713:
        model_->SetUseBaseFile(on);
        break;
    case 3720:
        model_->useSubfolder = on;
        m_subfolder->Enable(on);
        // The output buttons of a description job depend on this box and the folder name, so they
        // are checked at once.
        EnableControls();
        break;
    case 3722:
        model_->openAfterWriting = on;
        break;
    default:
        event.Skip();
        return;
    }
    Send(L"UpdatePage");
    Send(L"EnableControls");
    event.Skip();
}

// Typed values go into the model when their field loses the focus, so a half-typed name or number
// does not trigger an update. The final Skip is needed because the native controls must see focus
// events themselves.
void VersDlgPara::OnKillFocus(wxFocusEvent& event) {
    if (model_) {
        wxObject* from = event.GetEventObject();
        if (from == m_overprintLimit) {
            model_->SetOverprintLimit(m_overprintLimit->GetValue() / 100.0);
        } else if (from == m_baseName) {
            model_->SetBaseFileName(paraNarrow(m_baseName->GetValue()).c_str());
        } else if (from == m_versionExt) {
            model_->SetVersionExtension(paraNarrow(m_versionExt->GetValue()).c_str());
            EnableControls();
        } else if (from == m_subfolder) {
            model_->SetSubfolder(paraNarrow(m_subfolder->GetValue()).c_str());
            EnableControls();
        }
        Send(L"UpdatePage");
    }
    event.Skip();
}

std::wstring VersDlgPara::SelectedMessageText() const {
    std::wstring text;
    for (long i = m_messageListCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
         i != -1; i = m_messageListCtrl->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        wxListItem item;
        item.SetId(i);
        item.SetColumn(0);
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
        m_messageListCtrl->GetItem(item);
        const std::wstring entry = item.GetText().ToStdWstring();
        // Entries with the continuation images (4 and up) go on the message before them.
        const size_t slash = entry.find(L'/');
        // Entries "A", "b", "C" with images 1, 4, 1 give "Ab", a line break and "C". A
        // continuation still starts a new line if its first slash stands at index 2 or later:
        // "ab/c" does, "a/b" does not.
        if (!text.empty() && (item.GetImage() < 4 || (slash != std::wstring::npos && slash >= 2)))
            text += L"\n";
        text += entry;
    }
    if (!text.empty())
        text += L"\n";
    return text;
}

void VersDlgPara::OnListKeyDown(wxListEvent& event) {
    // A list key event carries no modifier state, so the Ctrl key is asked for separately.
    if (GetModifierKeys() & AV_CONTROL) {
        const int code = event.GetKeyCode();
        if ((code == 'C' || code == 'c') && m_messageListCtrl->GetSelectedItemCount() > 0) {
            const std::wstring text = SelectedMessageText();
            if (wxTheClipboard->Open()) {
                // The clipboard takes ownership of the data object. Flush keeps the text available
                // after the application has ended.
                wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
                wxTheClipboard->Flush();
                wxTheClipboard->Close();
            }
        } else if ((code == 'A' || code == 'a') && m_messageListCtrl->GetItemCount() > 0) {
            for (long i = 0; i < m_messageListCtrl->GetItemCount(); ++i)
                m_messageListCtrl->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }
    event.Skip();
}

// Moves the message output to this panel. Messages already in the context's former list are copied
// first, while that list can still be reached; after the context's pointer is replaced, new ones
// arrive here. The former list's control must therefore still exist at this point.
void VersDlgPara::AttachMessageList() {
    ToolRunContext* context = model_ ? model_->runContext() : nullptr;
    ReportList* previous = context ? context->reportList : nullptr;
    messageList_ = std::make_unique<ReportWxList>(m_messageListCtrl);
    progress_ = std::make_unique<ProgressWxCtrl>(this, ProgressWxCtrl::GaugeWindow::Below,
                                                 ProgressWxCtrl::InlineGauge::Added,
                                                 ProgressWxCtrl::DialogFit::Kept);
    progress_->AddSpacer(5, ProgressWxCtrl::RowEnd::Start);
    progress_->AddSpacer(5, ProgressWxCtrl::RowEnd::End);
    if (previous && previous != messageList_.get()) {
        if (wxListCtrl* old = previous->GetListCtrl()) {
            for (long i = 0; i < old->GetItemCount(); ++i) {
                wxListItem item;
                item.SetId(i);
                item.SetColumn(0);
                item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
                old->GetItem(item);
                // The image goes along with the text because SelectedMessageText tells
                // continuations by it.
                m_messageListCtrl->InsertItem(m_messageListCtrl->GetItemCount(), item.GetText(),
                                              item.GetImage());
            }
        }
    }
    if (context) {
        context->reportList = messageList_.get();
        context->progressCtrl = progress_.get();
    }
    m_splitter->SetSashPosition(InitialSash(GetSize().y));
}

// From 770 up the upper pane gets 70 percent; below that it gets 400 plus a tenth. A height of
// 1000 gives 700, a height of 600 gives 460.
int VersDlgPara::InitialSash(int height) {
    return height >= 770 ? int(0.7 * height) : int(0.1 * height) + 400;
}

void VersDlgPara::InitLayout() {
    const int n = m_inkGrid->GetNumberRows();
    // Two inks count as 3 rows, six as 6 and fifteen as 10.
    const int visible = n < 4 ? n + 1 : std::min(n, 10);
    // Never lower than the pane's controls need: the grid shows at least four rows.
    m_upperPane->SetMinSize(wxDefaultSize);
    // Moves the sash by what the grid lacks for these rows plus two more. With sash 400, rows of
    // 20, 6 visible rows and a grid height of 100 this is 400 + 160 - 100 = 460, unless the pane's
    // least height is greater.
    const int sash =
        std::max(m_splitter->GetSashPosition() + m_inkGrid->GetDefaultRowSize() * (visible + 2) -
                     m_inkGrid->GetSize().y,
                 m_upperPane->GetMinSize().y);
    m_splitter->SetSashPosition(sash);
    // The sash's place is where the grid shows its rows; the pane's least stays what its
    // controls need. A least taken from that place came from the window's height at opening,
    // and the window's least height followed it.
    upperHeight_ = sash;
    m_lowerPane->SetMinSize(wxSize(-1, 60));
    if (messageList_)
        messageList_->FitColumn();
    int widest = 0;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (const std::wstring& name : layerNames_) {
        int w = 0, hgt = 0;
        GetTextExtent(wxString(name), &w, &hgt, nullptr, nullptr, &font);
        widest = std::max(widest, w);
    }
    // The layer column must have its width before FitNameColumn runs, which gives the name column
    // the remainder.
    m_inkGrid->SetColSize(1, widest + 4);
    FitNameColumn(-1);
    Layout();
}

// An extra of 0 means no change and returns at once, so InitLayout passes -1 to get a fit. A fill
// width of 240 with a layer column of 90 gives 150; a remainder of 10 or less leaves the column as
// it is.
void VersDlgPara::FitNameColumn(int extra) {
    if (extra == 0)
        return;
    const int width =
        DialogWxBasic::GetGridFillColumnWidth(m_inkGrid, extra) - m_inkGrid->GetColSize(1);
    if (width != m_inkGrid->GetColSize(0) && width > 10) {
        m_inkGrid->SetColSize(0, width);
        m_inkGrid->ForceRefresh();
    }
}

// Decides which pane takes a change of the window's height. Growth goes to the upper pane up to
// upperHeight_, the place InitLayout found; shrinking moves the sash only when the lower pane
// would fall below its least height.
void VersDlgPara::AdjustToHeightChange(int heightChange) {
    const int s = m_splitter->GetSashPosition();
    const int m = upperHeight_;
    if (heightChange > 0) {
        const int n = m_inkGrid->GetNumberRows();
        bool hidden = false;
        // Only rows 4 to 9 are tested, the ones beyond the least four and within the ten that
        // InitLayout makes room for.
        if (n > 4)
            for (int r = 4; r < std::min(n, 10) && !hidden; ++r)
                hidden = !m_inkGrid->IsVisible(r, 0, true);
        const int fill = DialogWxBasic::GetGridFillColumnWidth(m_inkGrid, 0);
        if (hidden || fill + 15 <= m_inkGrid->GetSize().x) {
            // With m at 460 and the sash at 430, a growth of 20 gives 450 and a growth of 50 stops
            // at 460. A sash already at 460 or beyond gives 0, so no move is posted.
            pendingSash_ = s + heightChange < m ? s + heightChange : (s < m ? m : 0);
            if (pendingSash_ > 0) {
                wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, m_splitter);
                moved.SetSashPosition(pendingSash_);
                // Posted, not applied, so the sash moves after the current resize has been
                // handled; OnSashPosChanged then picks up pendingSash_.
                wxPostEvent(this, moved);
            }
        }
    } else if (heightChange < 0) {
        const int h = GetSize().y;
        const int l = m_lowerPane->GetMinSize().y;
        // With h 700, a change of -100, the sash at 560 and l 60, the new height 600 is not above
        // 620, so the sash goes to 540 and leaves the lower pane its 60.
        if (h + heightChange <= s + l) {
            // Its own least, not the one its controls add (which stays theirs).
            const wxSize least = m_upperPane->wxWindow::GetMinSize();
            // The splitter does not place its sash below a pane's least size, so that limit is
            // lifted for the move and put back afterwards.
            m_upperPane->SetMinSize(wxSize(-1, -1));
            m_splitter->SetSashPosition(h - l + heightChange);
            m_upperPane->SetMinSize(least);
        }
    }
}

void VersDlgPara::OnSashPosChanged(wxSplitterEvent& event) {
    // A pending position overrides the one in the event and is used once. Later events find 0 and
    // pass on normally, so the user's own dragging is not disturbed.
    if (pendingSash_ > 0) {
        m_splitter->SetSashPosition(pendingSash_);
        pendingSash_ = 0;
        return;
    }
    event.Skip();
}

void VersDlgPara::ShowBaseFileName() {
    if (!model_ || !m_baseName->IsShown())
        return;
    std::string name = model_->baseFileName;
    // Trailing separators are removed so that the last path part is not empty: "/a/b/" becomes
    // "/a/b". A name made of separators only ends up empty.
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    KVUITextPathCtrl::SetFolder(m_baseName, name.c_str(), TextBuffer::Untouched);
}
