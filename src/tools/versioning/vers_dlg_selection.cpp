/*
 * Turns clicks, check boxes, list choices and keys into edits of the settings model, followed by
 * named events to the notify target. Button clicks and view keys meet in PressButton, so both
 * repaint the type buttons, write the model and send the event in the same order. currentType_
 * holds the display type on show and also tells ShowDisplayTypeButton which button to paint, so it
 * must be right before that call. Lists run the other way: UpdateLists copies them from the model.
 * The model may be null, as DetachModel clears it while the panel lives on.
 */
#include "tools/versioning/vers_dlg_selection.h"

#include <wx/bmpbuttn.h>

#include <algorithm>
#include <string>

#include "base/code_page.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"
#include "view/gev_event_handler.h"

// clang-format off
wxBEGIN_EVENT_TABLE(VersDlgSelection, RCSelection)
    EVT_BUTTON(wxID_ANY, VersDlgSelection::OnButton)
    EVT_CHECKBOX(wxID_ANY, VersDlgSelection::OnCheckBox)
    EVT_CHOICE(wxID_ANY, VersDlgSelection::OnChoice)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// Normal and selected image of each pair: types 1 to 7, then type 8 in the six highlight
// colours (red, green, blue, cyan, magenta, yellow).
const wchar_t* const kVersSelImages[26] = {
    L"Comp1_Btn.png",          L"Comp1_SelBtn.png",       L"Comp2_Btn.png",
    L"Comp2_SelBtn.png",       L"Comp3_Btn.png",          L"Comp3_SelBtn.png",
    L"Comp4_Btn.png",          L"Comp4_SelBtn.png",       L"Dec5_Btn.png",
    L"Dec5_SelBtn.png",        L"Dec6_Btn.png",           L"Dec6_SelBtn.png",
    L"CompGrey_Btn.png",       L"CompGrey_SelBtn.png",    L"CompHighLiR_Btn.png",
    L"CompHighLiR_SelBtn.png", L"CompHighLiG_Btn.png",    L"CompHighLiG_SelBtn.png",
    L"CompHighLiB_Btn.png",    L"CompHighLiB_SelBtn.png", L"CompHighLiC_Btn.png",
    L"CompHighLiC_SelBtn.png", L"CompHighLiM_Btn.png",    L"CompHighLiM_SelBtn.png",
    L"CompHighLiY_Btn.png",    L"CompHighLiY_SelBtn.png"};

const char* const kVersTypeTips[8] = {"IDS_VER_ORIGBASE_TIP",       "IDS_VER_ORIGSIDE_TIP",
                                      "IDS_VER_BASEWITHMASTER_TIP", "IDS_VER_BASEWITHSIDE_TIP",
                                      "IDS_VER_BASEPARTMASTER_TIP", "IDS_VER_BASEPARTSIDE_TIP",
                                      "IDS_VER_BASEDIFF_TIP",       "IDS_VER_BASEDIFFHI_TIP"};

struct VersNavButton {
    int id, image, disabledImage;
    const char* tip;
};
// The ids run on from kFirstButton in the order first, previous, next, last. NavigationButton and
// EnableControls find a button by its position, so the rows here must keep that order.
const VersNavButton kVersNavButtons[4] = {{210, 363, 364, "IDS_VER_COMP_FIRST"},
                                          {211, 369, 370, "IDS_VER_COMP_PREV"},
                                          {212, 367, 368, "IDS_VER_COMP_NEXT"},
                                          {213, 373, 374, "IDS_VER_COMP_LAST"}};

} // namespace

// InitControls needs the model set. The size is taken after it, because the added button rows and
// the hidden controls change the best size.
VersDlgSelection::VersDlgSelection(wxWindow* parent, VersionData* model, GEVNotify* notify)
    : RCSelection(parent), model_(model), notify_(notify) {
    InitControls();
    SetSize(GetBestSize());
    // More rows than it shows scroll into view behind a bar that stays shown.
    DialogWxBasic::UseLastingScrollBars(m_sideGrid);
    m_sideGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &VersDlgSelection::OnGridCellLeftClick, this);
    // Key events arrive at the grid's inner cell window, so the handler is bound there and not on
    // the grid itself.
    m_sideGrid->GetGridWindow()->Bind(wxEVT_KEY_DOWN, &VersDlgSelection::OnGridKey, this);
    m_sideGrid->GetGridWindow()->Bind(wxEVT_KEY_UP, &VersDlgSelection::OnGridKey, this);
}

VersDlgSelection::~VersDlgSelection() {
    m_sideGrid->Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &VersDlgSelection::OnGridCellLeftClick, this);
    m_sideGrid->GetGridWindow()->Unbind(wxEVT_KEY_DOWN, &VersDlgSelection::OnGridKey, this);
    m_sideGrid->GetGridWindow()->Unbind(wxEVT_KEY_UP, &VersDlgSelection::OnGridKey, this);
}

void VersDlgSelection::Send(const wchar_t* name, int value) {
    if (notify_)
        notify_->Event(name, value, 0, 0);
}

// Pictures lie in pairs, normal then selected. Types 1 to 7 take pairs 0 to 6, and type 8 takes
// pair 7 plus the highlight colour. Type 3 selected is pair 2, index 5; type 8 normal with colour
// 4 is pair 11, index 22. Clamping the type and the colour keeps the result within 0 to 25, the
// bounds of images_.
int VersDlgSelection::ImageIndexOf(int type, ButtonImage image) const {
    const int h = model_ ? std::clamp(model_->highlightColourIndex, 0, 5) : 0;
    const int pair = type == 8 ? 7 + h : std::clamp(type, 1, 7) - 1;
    return 2 * pair + (image == ButtonImage::Selected ? 1 : 0);
}

// Order matters here: the pictures load before the buttons that use them, and the choice between a
// list and a plain name is made before UpdateLists, which asks IsShown what to fill. Without a
// model the panel still comes up, with type 1 marked and the file lists hidden.
void VersDlgSelection::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    const struct {
        wxWindow* control;
        const char* key;
    } captions[] = {{m_masterCountLabel, "IDS_VER_MASTER_COUNT"},
                    {m_hideColours, "IDS_VER_HIDE_COL"},
                    {m_applySettings, "IDS_STAT_SET_APPLY"},
                    {m_showZero, "IDS_VER_SHOW_VERSZERO"},
                    {m_baseLabel, "IDS_VER_BASE"},
                    {m_masterLabel, "IDS_VER_MASTER"},
                    {m_sideLabel, "IDS_VER_SIDE"}};
    for (const auto& c : captions) {
        c.control->SetLabel(util_.GetText(c.key));
        c.control->SetFont(font);
    }
    for (wxWindow* w : {static_cast<wxWindow*>(m_masterCount), static_cast<wxWindow*>(m_baseChoice),
                        static_cast<wxWindow*>(m_masterChoice),
                        static_cast<wxWindow*>(m_masterName), static_cast<wxWindow*>(m_sideName)})
        w->SetFont(font);
    m_masterName->SetLabel(wxString());
    m_sideName->SetLabel(wxString());
    m_sideGrid->SetDefaultCellFont(font);
    m_sideGrid->SetLabelFont(font);
    m_sideGrid->SetSelectionMode(wxGrid::wxGridSelectRows);
    DialogWxBasic::ScaleGridColLabelSize(m_sideGrid);
    m_sideGrid->SetColLabelSize(0);
    auto* column = new wxGridCellAttr();
    column->SetReadOnly(true);
    column->SetFont(font);
    m_sideGrid->SetColAttr(0, column);

    // The picture buttons: two rows above the panel's own controls.
    for (int i = 0; i < 26; ++i)
        images_[size_t(i)] = DialogWxBasic::LoadImageFolderPng(kVersSelImages[i]);
    // If a picture did not load, an empty 24 by 24 bitmap stands in, so the button keeps its place
    // and its id. The ids run from 200 for type 1 to 207 for type 8.
    for (int t = 1; t <= 8; ++t) {
        const wxBitmap& image = images_[size_t(ImageIndexOf(t, ButtonImage::Normal))];
        typeButtons_[size_t(t - 1)] = new wxBitmapButton(
            this, kTypeButton + t - 1, image.IsOk() ? image : wxBitmap(24, 24), wxDefaultPosition,
            wxDefaultSize, wxBU_AUTODRAW | wxBU_EXACTFIT, wxDefaultValidator, "button");
    }
    for (int i = 0; i < 4; ++i) {
        navigation_[size_t(i)] = new wxBitmapButton(
            this, kVersNavButtons[i].id, wxBitmap(16, 16), wxDefaultPosition, wxDefaultSize,
            wxBU_AUTODRAW | wxBU_EXACTFIT, wxDefaultValidator, "button");
        DialogWxBasic::SetButtonBitmaps(navigation_[size_t(i)], kVersNavButtons[i].image,
                                        kVersNavButtons[i].disabledImage, kVersNavButtons[i].tip);
    }
    auto* rowOne = new wxBoxSizer(wxHORIZONTAL);
    rowOne->AddSpacer(5);
    for (int t = 1; t <= 6; ++t)
        rowOne->Add(typeButtons_[size_t(t - 1)], 0, wxALIGN_CENTER_VERTICAL);
    rowOne->AddSpacer(15);
    auto* rowTwo = new wxBoxSizer(wxHORIZONTAL);
    rowTwo->AddSpacer(5);
    for (wxBitmapButton* b : navigation_)
        rowTwo->Add(b, 0, wxALIGN_CENTER_VERTICAL);
    rowTwo->Add(typeButtons_[6], 0, wxALIGN_CENTER_VERTICAL);
    rowTwo->Add(typeButtons_[7], 0, wxALIGN_CENTER_VERTICAL);
    rowTwo->AddStretchSpacer();
    // These five items take positions 0 to 4 and push the controls already in the sizer down; the
    // calls without a row add spacers 5 high.
    wxSizer* main = GetSizer();
    main->Insert(0, 0, 5);
    main->Insert(1, rowOne, 0, wxEXPAND);
    main->Insert(2, 0, 5);
    main->Insert(3, rowTwo, 0, wxEXPAND);
    main->Insert(4, 0, 5);

    VersEngine* engine = model_ ? model_->engine() : nullptr;
    if (model_ && model_->HasBaseFile()) {
        m_applySettings->SetValue(engine && engine->applySettings());
        for (int i = 0; i < model_->GetBaseChoiceCount(); ++i)
            m_baseChoice->Append(WStringOfMultiByte(model_->GetDocumentName(i)));
        m_baseChoice->SetSelection(model_->fileType == 3 ? 0 : model_->GetBaseIndex());
    } else {
        m_applySettings->Hide();
        m_baseLabel->Hide();
        m_baseChoice->Hide();
    }
    // The master appears either as a list or as a fixed name, and the control hidden here decides
    // which one UpdateLists fills.
    if (model_ && model_->IsSeparateVersionFiles())
        m_masterName->Hide();
    else
        m_masterChoice->Hide();
    if (engine && engine->fromDescription()) {
        m_baseChoice->Disable();
        m_masterChoice->Disable();
    }
    const int n = model_ ? model_->GetSideChoiceCount() : 0;
    if (model_ && model_->HasVersionsToCompare() && n > 1) {
        m_sideName->Hide();
        // The panel adds grid rows here and nowhere else, which is why UpdateLists limits itself
        // to the rows present.
        if (m_sideGrid->GetNumberRows() < n)
            m_sideGrid->AppendRows(n - m_sideGrid->GetNumberRows());
        // Height for up to 12 rows plus one, at 17 pixels each: 5 versions give 102, 20 versions
        // give 221.
        m_sideGrid->SetMinSize(wxSize(m_sideGrid->GetMinSize().x, (std::min(n, 12) + 1) * 17));
    } else {
        m_sideGrid->Hide();
        // A set of separate files with no version besides the master (one document) has no
        // compared version to name: its row goes with the label, which stood alone otherwise.
        if (model_ && model_->IsSeparateVersionFiles() && n == 0) {
            m_sideLabel->Hide();
            m_sideName->Hide();
        }
    }
    UpdateLists(MasterList::Refilled);
    if (model_ && (model_->fileType == 2)) {
        // Half the pages is the upper limit, so that two versions fit: 9 pages allow up to 4 per
        // version, and a single page still allows 1. The range is set first so that the value is
        // not held to the former one.
        m_masterCount->SetRange(1, std::max(1, model_->GetNumPages() / 2));
        m_masterCount->SetValue(model_->GetPagesPerVersion());
    } else {
        m_masterCount->Hide();
        m_masterCountLabel->Hide();
    }
    for (int t = 1; t <= 8; ++t)
        util_.SetToolTip(typeButtons_[size_t(t - 1)], kVersTypeTips[t - 1]);
    util_.SetToolTip(m_showZero, "IDS_VER_SHOW_VERSZERO_TIP");
    const int shown = model_ ? model_->GetDisplayType() : 1;
    // ShowDisplayTypeButton paints the button of currentType_, so the field is walked through the
    // eight types and then set to the one on show.
    for (int t = 1; t <= 8; ++t) {
        currentType_ = t;
        ShowDisplayTypeButton(t == shown ? ButtonImage::Selected : ButtonImage::Normal);
    }
    currentType_ = shown;
    if (!model_ || !model_->HasEnoughDocuments())
        for (int t : {2, 4, 6, 7, 8})
            typeButtons_[size_t(t - 1)]->Disable();
    EnableControls();
    Layout();
}

// A change of type takes two calls: normal while currentType_ still names the old type, then
// selected once it names the new one. A type outside 1 to 8 or a picture that did not load changes
// nothing.
void VersDlgSelection::ShowDisplayTypeButton(ButtonImage which) {
    if (currentType_ < 1 || currentType_ > 8)
        return;
    const wxBitmap& image = images_[size_t(ImageIndexOf(currentType_, which))];
    if (image.IsOk())
        typeButtons_[size_t(currentType_ - 1)]->SetBitmapLabel(image);
}

void VersDlgSelection::EnableControls() {
    const bool results = model_ && model_->HasCompareResult();
    navigation_[0]->Enable(results);
    navigation_[3]->Enable(results);
    // results is tested first, which also keeps a null model from being asked. A page of -1
    // disables the arrow.
    navigation_[2]->Enable(results && model_->GetNextDiffPage() != -1);
    navigation_[1]->Enable(results && model_->GetPreviousDiffPage() != -1);
    m_hideColours->Enable(currentType_ < 7);
    m_showZero->Enable(currentType_ < 7);
}

// Fills whichever controls InitControls left visible. Kept leaves the master list and its
// selection alone, as after picking a master, when just the compared versions need reading again.
void VersDlgSelection::UpdateLists(MasterList master) {
    if (!model_)
        return;
    if (master == MasterList::Refilled) {
        if (m_masterChoice->IsShown()) {
            m_masterChoice->Clear();
            for (int i = 0; i < model_->GetMasterChoiceCount(); ++i)
                m_masterChoice->Append(WStringOfMultiByte(model_->GetMasterChoiceText(i)));
            m_masterChoice->SetSelection(model_->GetMasterRow());
        } else {
            m_masterName->SetLabel(WStringOfMultiByte(model_->GetMasterChoiceText(0)));
        }
    }
    if (m_sideGrid->IsShown()) {
        const int n = std::min(model_->GetSideChoiceCount(), m_sideGrid->GetNumberRows());
        for (int i = 0; i < n; ++i)
            m_sideGrid->SetCellValue(i, 0, WStringOfMultiByte(model_->GetSideChoiceText(i)));
        const int row = model_->GetComparedRow();
        m_sideGrid->ClearSelection();
        if (row >= 0 && row < m_sideGrid->GetNumberRows())
            m_sideGrid->SelectRow(row);
    } else {
        m_sideName->SetLabel(WStringOfMultiByte(model_->GetSideChoiceText(0)));
    }
}

// Shared by mouse and keyboard. An id that belongs to no button passes the branches without
// effect, though one above 0 still refreshes the enabled states.
void VersDlgSelection::PressButton(int id, ShiftKey shift) {
    if (!model_)
        return;
    if (id >= kTypeButton && id <= kTypeButton + 6) {
        const int type = id - kTypeButton + 1;
        if (type != currentType_) {
            // The old button is reset before currentType_ changes; afterwards the same call would
            // paint the new one.
            ShowDisplayTypeButton(ButtonImage::Normal);
            currentType_ = type;
            ShowDisplayTypeButton(ButtonImage::Selected);
            model_->SetDisplayType(type);
            Send(L"UpdatePage", 0);
        }
    } else if (id == kTypeButton + 7) {
        // Shift steps to the next highlight colour, from 5 back to 0. This comes before the
        // repaint, because ImageIndexOf picks the picture of type 8 by the colour.
        const bool shifted = shift == ShiftKey::Held;
        if (shifted)
            model_->highlightColourIndex = (std::clamp(model_->highlightColourIndex, 0, 5) + 1) % 6;
        // A plain press while type 8 is on show does nothing; a shifted one goes on, to show the
        // new colour on the button and the page.
        if (currentType_ != 8 || shifted) {
            if (currentType_ != 8)
                ShowDisplayTypeButton(ButtonImage::Normal);
            currentType_ = 8;
            ShowDisplayTypeButton(ButtonImage::Selected);
            model_->SetDisplayType(8);
            Send(L"UpdatePage", 0);
        }
    } else if (id >= kFirstButton && id <= kLastButton) {
        // -1 means there is no such page: the current page stays and no event is sent.
        int page = -1;
        switch (id) {
        case kFirstButton:
            page = model_->GetFirstDiffPage();
            break;
        case kPreviousButton:
            page = model_->GetPreviousDiffPage();
            break;
        case kNextButton:
            page = model_->GetNextDiffPage();
            break;
        default:
            page = model_->GetLastDiffPage();
            break;
        }
        if (page != -1) {
            model_->SetCurrentPage(page);
            Send(L"SelectActualPage", 0);
        }
    }
    if (id > 0)
        EnableControls();
}

void VersDlgSelection::OnButton(wxCommandEvent& event) {
    PressButton(event.GetId(), IsShiftKeyDown() ? ShiftKey::Held : ShiftKey::Up);
    event.Skip();
}

// A type key counts as a click on its button, Shift included, so Shift with key 56 or 332 steps
// the highlight colour.
void VersDlgSelection::OnViewKey(int key) {
    int type = 0;
    if (key >= 49 && key <= 56)
        type = key - 48;
    else if (key >= 325 && key <= 332)
        type = key - 324;
    if (type > 0) {
        PressButton(kTypeButton + type - 1, IsShiftKeyDown() ? ShiftKey::Held : ShiftKey::Up);
        return;
    }
    if (key == 16 && model_ && currentType_ >= 1 && currentType_ <= 4) {
        if (!IsShiftKeyDown()) {
            // SetValue on a check box sends no event, so OnCheckBox does not run and the model has
            // to be told here.
            m_hideColours->SetValue(!m_hideColours->GetValue());
            model_->SetHideVersionInks(m_hideColours->GetValue());
        } else {
            m_showZero->SetValue(!m_showZero->GetValue());
            model_->SetHighlight(m_showZero->GetValue());
        }
        Send(L"UpdatePage", 0);
        return;
    }
    PressButton(0, ShiftKey::Up);
}

void VersDlgSelection::OnCheckBox(wxCommandEvent& event) {
    if (!model_)
        return;
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case 3701:
        model_->SetHideVersionInks(on);
        break;
    case 3702:
        model_->SetApplySettings(on);
        break;
    case 3703:
        model_->SetHighlight(on);
        break;
    default:
        return;
    }
    Send(L"UpdatePage", 0);
}

// The replacement is asked of the target by event, not written to the model here. The lists are
// read after that event, and a new base refills the master list too, while a new master keeps it.
void VersDlgSelection::OnChoice(wxCommandEvent& event) {
    const int s = event.GetSelection();
    if (event.GetId() == 3704) {
        Send(L"ReplaceBase", s);
        UpdateLists(MasterList::Refilled);
    } else if (event.GetId() == 3705) {
        Send(L"ReplaceMaster", s);
        Send(L"ShowCompareState", 0);
        UpdateLists(MasterList::Kept);
    } else {
        return;
    }
    Send(L"UpdatePage", 0);
    Send(L"EnableControls", 0);
}

void VersDlgSelection::OnGridCellLeftClick(wxGridEvent& event) {
    // Ctrl or Shift would extend the selection to several rows, but one version is compared at a
    // time.
    if (event.ControlDown() || event.ShiftDown()) {
        event.Veto();
        return;
    }
    // The model learns the row before the events go out, so a target that reads the model finds
    // the new version.
    const int row = event.GetRow();
    m_sideGrid->ClearSelection();
    m_sideGrid->SelectRow(row);
    if (model_)
        model_->SelectComparedRow(row);
    Send(L"ShowCompareState", 0);
    Send(L"UpdatePage", 0);
    event.Skip();
}

void VersDlgSelection::OnGridKey(wxKeyEvent& event) {
    const int step = GridArrowStep(event, *m_sideGrid);
    if (step == 0 || !model_)
        return;
    // Steps count from the model's compared row, not from the grid's cursor. A step past either
    // end is dropped, so the marking stops at the first and last version.
    const int row = model_->GetComparedRow() + step;
    if (row >= 0 && row < model_->GetSideChoiceCount())
        ClickGridRow(*m_sideGrid, row);
}

// The page count is taken over when the field loses the focus. It is then read back, so that the
// field shows what the model holds, and the lists are refilled, since they depend on how the file
// is divided.
void VersDlgSelection::OnKillFocus(wxFocusEvent& event) {
    if (model_) {
        model_->SetPagesPerVersion(m_masterCount->GetValue());
        m_masterCount->SetValue(model_->GetPagesPerVersion());
        Send(L"SelectActualPage", 0);
        UpdateLists(MasterList::Refilled);
    }
    event.Skip();
}

// The box is ticked here as well as the model set, because SetValue sends no event and neither
// call updates the other.
void VersDlgSelection::ForceApplySettings() {
    VersEngine* engine = model_ ? model_->engine() : nullptr;
    if (!engine || engine->applySettings())
        return;
    model_->SetApplySettings(true);
    m_applySettings->SetValue(true);
}

// The floor of 10 keeps a negative delta from shrinking the column to nothing.
void VersDlgSelection::AdjustGridColumn(int delta) {
    if (m_sideGrid->IsShown())
        m_sideGrid->SetColSize(
            0, std::max(10, DialogWxBasic::GetGridFillColumnWidth(m_sideGrid, 0) + delta));
}
