// The screening parameter dialog.
#include "tools/screening/dlg_screen_para.h"

#include <wx/grid.h>
#include <wx/settings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screening_data.h"
#include "settings/xml_screenings.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_grid.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// While this is null, ShowScreeningParaDialog falls back to the dialog's own ShowModal.
ScreeningParaRunner g_screeningParaRunner = nullptr;

// Converts to UTF-8 by length, matching the FromUTF8 calls that fill the choices, so a name read
// back from a control compares equal to the catalogue name it came from.
std::string scrNarrow(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.ToUTF8();
    return std::string(utf8.data(), utf8.length());
}

// The numeric choices are both filled and searched with this text, so FindString(scrNumber(x))
// finds an entry exactly when the number is the same.
wxString scrNumber(int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    return wxString(text);
}

// "Cyan (15.0)": a colour and an angle in degrees.
wxString scrScreenItem(const char* colour, double angle) {
    // A null colour gives an empty name, and text over 127 bytes is cut to fit the buffer.
    // SetScreenCell later takes the name back out of this form, so the space before the bracket
    // has to stay.
    char text[128];
    std::snprintf(text, sizeof text, "%s (%.1f)", colour ? colour : "", angle);
    return wxString::FromUTF8(text);
}

// Reads the number back from the selected item's text. Without a selection the result is 0, which
// the callers then store or treat as no choice.
int scrItemInt(wxChoice* choice) {
    const int n = choice->GetSelection();
    return n >= 0 ? std::atoi(scrNarrow(choice->GetString(static_cast<unsigned>(n))).c_str()) : 0;
}

// A null ink, an ink without a name and a null name all count as no match; otherwise the
// comparison is exact, including case.
bool scrIsName(const SColor* ink, const char* name) {
    return ink && ink->getName() && name && std::strcmp(ink->getName(), name) == 0;
}

} // namespace

// The runner replaces ShowModal for later dialogs, and its return value is taken as the dialog's
// result. Passing null brings ShowModal back.
void SetScreeningParaRunner(ScreeningParaRunner runner) {
    g_screeningParaRunner = runner;
}

// wxID_ANY sends the clicks of all buttons to OnButton, which tells them apart by id and skips
// what it does not finish itself.
wxBEGIN_EVENT_TABLE(DlgScreenPara, RCScreeningPara)
    EVT_BUTTON(wxID_ANY, DlgScreenPara::OnButton)
    EVT_GRID_CELL_CHANGED(DlgScreenPara::OnCellChanged)
    EVT_GRID_SELECT_CELL(DlgScreenPara::OnSelectCell)
wxEND_EVENT_TABLE()

DlgScreenPara::DlgScreenPara(wxWindow* parent, ScreeningData* model, int entry, bool existing)
    : RCScreeningPara(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(453, -1),
                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model), entry_(entry), existing_(existing) {
    // The dialog edits copies of the entry's parameters and inks, so leaving it without OK needs
    // no undo. An entry out of range, or one that lacks either part, starts from default objects,
    // which keeps params_ and inks_ non-null for the calls below.
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    if (handler && entry_ >= 0 && entry_ < handler->count()) {
        if (handler->params(entry_))
            params_ = std::make_unique<ScreeningParams>(*handler->params(entry_));
        if (handler->inks(entry_))
            inks_ = std::make_unique<SColTable>(*handler->inks(entry_));
    }
    if (!params_)
        params_ = std::make_unique<ScreeningParams>();
    if (!inks_)
        inks_ = std::make_unique<SColTable>();
    // The order matters: FillRecorders selects the recorder that InitControls filters by, and
    // InitControls fills the grid whose row count SetColumnWidths reads.
    SetTexts();
    FillRecorders();
    InitControls();
    SetColumnWidths();
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr)
        Move(top->GetPosition());
    const wxSize best = GetBestSize();
    const wxSize min = GetMinSize();
    // The width may stay above the best size, for instance at the 453 asked for in the base
    // constructor, while the height is taken from the best and minimum sizes alone.
    SetSize(wxSize(std::max(best.x, std::max(min.x, GetSize().x)), std::max(best.y, min.y)));
    Layout();
    // A system picked refills the ruling and dot choices, wider in some systems: the dialog grows
    // to what they then need (it kept its width, and its unit labels lay past its right edge),
    // kept whole on the screen. Measured first, so it opens at the size it keeps.
    MeasureBeforeShowing(this);
    FollowToolkitSizes(this);
}

DlgScreenPara::~DlgScreenPara() = default;

void DlgScreenPara::SetTexts() {
    SetTitle(AppWxText("IDS_STAT_SETTINGS"));
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    struct Label {
        wxStaticText* label;
        const char* key;
    };
    const Label labels[] = {
        {m_lblName, "IDS_STAT_NAME"},         {m_lblSystem, "IDS_SCR_SYSTEM"},
        {m_lblDotShape, "IDS_SCR_DOT_SHAPE"}, {m_lblFrequency, "IDS_SCR_LI_FREQ"},
        {m_lblLpi, "IDS_CMBO_LPI"},           {m_lblLcm, "IDS_CMBO_LCM"},
        {m_lblMicrometre, "IDS_SCR_MICROM"},  {m_lblFilter, "IDS_SCR_FILTER"},
        {m_lblRecorder, "IDS_SCR_RECORDER"},  {m_lblResolution, "IDS_STAT_RESOLUTION"},
        {m_lblResolutionUnit, "IDS_CMBO_LPI"},
    };
    for (const Label& l : labels) {
        l.label->SetLabel(AppWxText(l.key));
        // The filter label heads its group in bold; the other labels share the normal dialog font.
        l.label->SetFont(l.label == m_lblFilter ? GetDialogFont(DialogWeight::Bold) : normal);
    }
    m_chkFeatureSize->SetLabel(AppWxText("IDS_SCR_FEATURE"));
    m_chkFeatureSize->SetFont(normal);
    SetAppWxLabels({{m_btnReset, "IDS_STAT_RESET", "IDS_SCR_RESET_TIP"},
                    {m_btnAutomatic, "IDS_Automatic", "IDS_SCR_AUTO_TIP"},
                    {m_btnOK, "IDS_BUTT_OK", "IDS_SCR_OKAY_TIP"},
                    {m_btnCancel, "IDS_BUTT_CANCEL", "IDS_SCR_CANCEL_TIP"}},
                   normal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_choiceSystem, m_choiceDotShape, m_choiceLpi, m_choiceLcm, m_choiceFeatureSize,
             m_choiceRecorder, m_choiceResolution, m_txtName, m_gridAngles})
        w->SetFont(normal);
    // More rows than it shows scroll into view behind a bar that stays shown.
    UseLastingScrollBars(m_gridAngles);
    m_gridAngles->SetLabelFont(normal);
    m_gridAngles->SetDefaultCellFont(normal);
    m_gridAngles->SetColLabelValue(0, wxEmptyString);
    m_gridAngles->SetColLabelValue(1, AppWxText("IDS_STAT_NAME"));
    m_gridAngles->SetColLabelValue(2, AppWxText("IDS_SCR_ANGLES"));
    m_gridAngles->SetColSize(0, 18);
    m_gridAngles->SetSelectionMode(wxGrid::wxGridSelectRows);
    // Whole rows are selected, so the frame wxGrid draws around the current cell is switched off.
    m_gridAngles->SetCellHighlightPenWidth(0);
    ScaleGridColLabelSize(m_gridAngles);
    // Columns 0 and 1, the colour patch and the ink name, are for display. The grid takes
    // ownership of each attribute, so there is no delete here.
    for (int col = 0; col < 2; ++col) {
        auto* attr = new wxGridCellAttr();
        attr->SetReadOnly(true);
        m_gridAngles->SetColAttr(col, attr);
    }
    auto* attr = new wxGridCellAttr();
    // The editor starts with an empty list because the permitted screens differ by row;
    // OnSelectCell gives the cell its own list. The false argument keeps the user from typing a
    // value outside that list.
    attr->SetEditor(new wxGridCellChoiceEditor(wxArrayString(), false));
    m_gridAngles->SetColAttr(2, attr);
}

void DlgScreenPara::FillRecorders() {
    m_choiceRecorder->Clear();
    // The entry for all recorders has to stay at index 0: RecorderChosen takes any higher index as
    // a real recorder.
    m_choiceRecorder->Append(AppWxText("IDS_STAT_PAGE_ALL"));
    if (XMLScreenings* catalogue = model_ ? model_->catalogue() : nullptr)
        if (XMLList* list = catalogue->defaultRecorderList()) {
            std::string name;
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->getKey(name))
                    m_choiceRecorder->Append(wxString::FromUTF8(name));
        }
    int select = 0;
    // A remembered recorder that the list no longer holds falls back to index 0, which means no
    // filter.
    if (model_ && model_->recorderFilter()) {
        const int found =
            m_choiceRecorder->FindString(wxString::FromUTF8(*model_->recorderFilter()), true);
        select = found >= 0 ? found : 0;
    }
    m_choiceRecorder->SetSelection(select);
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    // A new set gets the placeholder name, which ValidateName rejects, so OK stays disabled until
    // the user types a name.
    if (existing_ && handler && entry_ >= 0 && entry_ < handler->count())
        m_txtName->ChangeValue(wxString::FromUTF8(handler->name(entry_)));
    else
        m_txtName->ChangeValue(AppWxText("IDS_CMBO_UNKNOWN"));
}

void DlgScreenPara::InitControls() {
    // This runs before the read-only block below because RefreshSystem enables controls as the
    // system requires and would undo part of the disabling.
    RefreshSystem(-1, ResolutionList::Refilled);
    ValidateName(-1);
    // With more than five inks the dialog becomes 17 pixels taller. The minimum size is taken
    // first, from the height before that growth.
    if (inks_->getCount() > 5) {
        SetMinSize(wxSize(GetSize().x - 20, GetSize().y));
        SetSize(GetSize().x, GetSize().y + 17);
    }
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    // An existing set that is in use can be viewed but not changed. A new set is not read-only,
    // whatever its entry says.
    readOnly_ = existing_ && handler && !handler->isUnusedSet(entry_);
    if (readOnly_) {
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_txtName, m_choiceSystem, m_choiceDotShape, m_choiceLpi, m_choiceLcm,
                 m_choiceFeatureSize, m_choiceRecorder, m_choiceResolution, m_chkFeatureSize,
                 m_btnReset, m_btnAutomatic, m_btnOK})
            w->Enable(false);
        m_gridAngles->EnableEditing(false);
    }
}

// Shares the width left beside the 18 pixel colour column 3 to 2 between name and angle. From four
// rows on, 28 pixels are held back instead of 4. At a width of 400 with four rows, r is (400 - 28
// - 18) / 5 = 70, giving columns of 210 and 140.
void DlgScreenPara::SetColumnWidths() {
    const int w = m_gridAngles->GetSize().x;
    // On a grid too narrow for this, r is not positive and the columns keep their widths.
    const int r = m_gridAngles->GetNumberRows() >= 4 ? (w - 28 - 18) / 5 : (w - 4 - 18) / 5;
    if (r <= 0)
        return;
    m_gridAngles->SetColSize(1, 3 * r);
    m_gridAngles->SetColSize(2, 2 * r);
}

bool DlgScreenPara::RecorderChosen() const {
    return m_choiceRecorder->GetSelection() > 0;
}

// The pointer refers to recorder_, which each call overwrites, so use it before calling again.
// With no recorder chosen it is an empty string, not null.
const char* DlgScreenPara::RecorderName() const {
    const_cast<DlgScreenPara*>(this)->recorder_ =
        RecorderChosen() ? scrNarrow(m_choiceRecorder->GetStringSelection()) : std::string();
    return recorder_.c_str();
}

// Index 0 stands for all resolutions and gives 0, the same value resolutionFilter uses for no
// filter.
int DlgScreenPara::ChosenResolution() const {
    return m_choiceResolution->GetSelection() > 0 ? scrItemInt(m_choiceResolution) : 0;
}

// Closing the editor makes wxGrid save the value and send the cell change event, so OnCellChanged
// puts a pending choice into inks_ before the caller goes on to use it.
void DlgScreenPara::EndCellEdit() {
    if (m_gridAngles->IsCellEditControlEnabled())
        m_gridAngles->DisableCellEditControl();
}

// Brings the controls in line with one system. An item of -1 also rebuilds the system list and
// selects the system named in params_; any other value is a position in the list as it stands. The
// fill methods read params_, so a caller that switches systems must update it first.
void DlgScreenPara::RefreshSystem(int systemItem, ResolutionList resolutions) {
    const bool withResolutions = resolutions == ResolutionList::Refilled;
    XMLScreenings* catalogue = model_ ? model_->catalogue() : nullptr;
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    if (!catalogue || !handler)
        return;
    if (systemItem == -1) {
        m_choiceSystem->Clear();
        std::string name;
        for (int i = 0; i < catalogue->count(); ++i) {
            XMLScreening* s = catalogue->screening(i);
            if (RecorderChosen() && !s->hasRecorder(RecorderName()))
                continue;
            s->getKey(name);
            m_choiceSystem->Append(wxString::FromUTF8(name));
        }
        systemItem = params_->system()
                         ? m_choiceSystem->FindString(wxString::FromUTF8(params_->system()), true)
                         : wxNOT_FOUND;
        // If the set's system is unknown or filtered out, the first listed system takes its place
        // and its catalogue values overwrite params_ and inks_. An empty list leaves the item at
        // wxNOT_FOUND, and the method returns below.
        if (systemItem == wxNOT_FOUND && m_choiceSystem->GetCount() > 0) {
            systemItem = 0;
            handler->paramsFromCatalogue(catalogue,
                                         scrNarrow(m_choiceSystem->GetString(0)).c_str(),
                                         *params_, *inks_);
        }
        m_choiceSystem->SetSelection(systemItem);
    }
    if (systemItem < 0)
        return;
    // The filtered choice numbers its systems apart from the catalogue.
    int index = systemItem;
    // Unfiltered, the list position equals the catalogue index. If a recorder filter leaves
    // catalogue entries 2 and 5, item 1 means entry 5, so the index is looked up by name.
    if (RecorderChosen())
        index = catalogue->list().find(
            scrNarrow(m_choiceSystem->GetString(static_cast<unsigned>(systemItem))).c_str());
    system_ = index >= 0 && index < catalogue->count() ? catalogue->screening(index) : nullptr;
    if (!system_)
        return;
    // Resolutions come before rulings and dot sizes because both of those filter by
    // ChosenResolution. When the user has just picked a resolution, the caller passes Kept and the
    // list with that pick stays.
    if (withResolutions)
        FillResolutions();
    FillDotShapes();
    // An FM system has no line frequency to choose, so both ruling lists are emptied and disabled
    // along with their labels.
    const bool fm = system_->isFM();
    if (fm) {
        m_choiceLpi->Clear();
        m_choiceLcm->Clear();
    } else {
        FillRulings();
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_choiceLpi, m_choiceLcm, m_lblFrequency,
                                                        m_lblLpi, m_lblLcm})
        w->Enable(!fm && !readOnly_);
    // FM systems take their dot sizes from the rulings. Other systems need a minimum dot list;
    // without one the tick box and the size choice are cleared and disabled.
    if (fm || system_->minDots()) {
        FillDotSizes();
    } else {
        m_chkFeatureSize->SetValue(false);
        m_chkFeatureSize->Enable(false);
        m_choiceFeatureSize->Clear();
        m_choiceFeatureSize->Enable(false);
        m_lblMicrometre->Enable(false);
    }
    if (fm) {
        m_btnReset->Enable(false);
        m_btnAutomatic->Enable(false);
        m_gridAngles->Enable(false);
    } else if (!m_btnReset->IsEnabled() && !readOnly_) {
        // Restores the angle controls after a change from an FM system to another one. The
        // read-only test keeps a set in use locked.
        m_btnReset->Enable(true);
        m_btnAutomatic->Enable(true);
        m_gridAngles->Enable(true);
    }
    BuildAngleItems();
    FillGrid();
}

void DlgScreenPara::FillResolutions() {
    m_choiceResolution->Clear();
    m_choiceResolution->Append(AppWxText("IDS_STAT_PAGE_ALL"));
    const bool chosen = RecorderChosen();
    m_choiceResolution->Enable(chosen && !readOnly_);
    if (chosen && system_) {
        std::vector<int> resolutions;
        system_->recorderResolutions(RecorderName(), resolutions);
        for (int r : resolutions)
            m_choiceResolution->Append(scrNumber(r));
        Layout();
    } else if (model_) {
        // Without a recorder there are no resolutions to choose from, so the remembered filter is
        // dropped and the entry for all is selected below.
        model_->resolutionFilter = 0;
    }
    int select = 0;
    if (model_ && model_->resolutionFilter != 0) {
        const int found = m_choiceResolution->FindString(scrNumber(model_->resolutionFilter));
        // The earlier resolution is kept if the new recorder offers it too; otherwise the
        // selection returns to all.
        select = found >= 0 ? found : 0;
    }
    m_choiceResolution->SetSelection(select);
}

void DlgScreenPara::FillDotShapes() {
    m_choiceDotShape->Clear();
    if (XMLDotshapes* shapes = system_->dotshapes()) {
        std::string name;
        for (int i = 0; i < shapes->count(); ++i) {
            shapes->item(i)->getKey(name);
            m_choiceDotShape->Append(wxString::FromUTF8(name));
        }
    }
    const wxString spot = wxString::FromUTF8(params_->spotFunction() ? params_->spotFunction() : "");
    int found = m_choiceDotShape->FindString(spot, true);
    // A dot shape the system does not list is put at the top, so the set's own value stays visible
    // and selected. An empty one is not added.
    if (found == wxNOT_FOUND && !spot.empty()) {
        m_choiceDotShape->Insert(spot, 0);
        found = 0;
    }
    m_choiceDotShape->SetSelection(found);
}

void DlgScreenPara::FillRulings() {
    m_choiceLpi->Clear();
    m_choiceLcm->Clear();
    XMLRulings* rulings = system_->rulings();
    if (!rulings)
        return;
    // Rulings are filtered only when both a recorder and a resolution are chosen; a recorder alone
    // leaves the full list.
    const bool filter = RecorderChosen() && ChosenResolution() != 0;
    for (int i = 0; i < rulings->count(); ++i) {
        XMLRuling* r = rulings->item(i);
        if (filter && !r->hasRecorderResolution(RecorderName(), ChosenResolution()))
            continue;
        // Both lists are filled in step, so one index means the same ruling in each. The selection
        // code here and OnFrequencyChoice depend on that.
        m_choiceLcm->Append(scrNumber(r->getInt("lpcm")));
        m_choiceLpi->Append(scrNumber(r->getInt("lpi")));
    }
    if (m_choiceLcm->GetCount() == 0)
        return;
    const int found = m_choiceLcm->FindString(scrNumber(params_->linesPerCm()));
    if (found != wxNOT_FOUND) {
        m_choiceLcm->SetSelection(found);
        m_choiceLpi->SetSelection(found);
    } else {
        // If the set's ruling is not offered, the middle one is taken, such as index 2 of 5, and
        // OnFrequencyChoice stores it in params_ so that the data agrees with the display.
        m_choiceLcm->SetSelection(static_cast<int>(m_choiceLcm->GetCount() / 2));
        OnFrequencyChoice(m_choiceLcm);
    }
}

void DlgScreenPara::FillDotSizes() {
    m_choiceFeatureSize->Clear();
    const bool fm = system_->isFM();
    const int resolution = ChosenResolution();
    auto add = [&](XMLObject* item) {
        if (RecorderChosen() && !item->hasRecorderResolution(RecorderName(), resolution))
            return;
        m_choiceFeatureSize->Append(scrNumber(item->getInt("Mm")));
    };
    int sought = 0;
    if (fm) {
        if (XMLRulings* rulings = system_->rulings())
            for (int i = 0; i < rulings->count(); ++i)
                add(rulings->item(i));
        // An FM set keeps its dot size in featureSize and must have one, so the box is ticked and
        // locked. Other sets keep it in minDot.
        sought = params_->featureSize();
        m_chkFeatureSize->SetValue(true);
        m_chkFeatureSize->Enable(false);
    } else {
        XMLMinDots* dots = system_->minDots();
        for (int i = 0; dots && i < dots->count(); ++i)
            add(dots->item(i));
        sought = params_->minDot();
        const bool optional = dots && dots->isOptional();
        // For an optional minimum dot, a stored 0 means switched off. A mandatory one shows as
        // ticked, and the box cannot be changed.
        m_chkFeatureSize->SetValue(optional ? params_->minDot() != 0 : true);
        m_chkFeatureSize->Enable(optional && !readOnly_);
    }
    const bool ticked = m_chkFeatureSize->GetValue();
    m_choiceFeatureSize->Enable(ticked && !readOnly_);
    m_lblMicrometre->Enable(ticked);
    if (m_choiceFeatureSize->GetCount() == 0)
        return;
    const int found = m_choiceFeatureSize->FindString(scrNumber(sought));
    if (found != wxNOT_FOUND) {
        m_choiceFeatureSize->SetSelection(found);
        return;
    }
    m_choiceFeatureSize->SetSelection(static_cast<int>(m_choiceFeatureSize->GetCount() / 2));
    // The middle size becomes the stored value only while the box is ticked; an optional minimum
    // dot that is off keeps its 0.
    if (ticked)
        StoreFeatureSize();
}

// Writes the chosen size to the field that FillDotSizes reads for this kind of system: featureSize
// for FM, minDot otherwise. The other numbers are passed back with their present values.
void DlgScreenPara::StoreFeatureSize() {
    const int value = scrItemInt(m_choiceFeatureSize);
    const ScreeningParams& p = *params_;
    if (system_ && system_->isFM())
        params_->set(p.modulation(), nullptr, nullptr, p.linesPerCm(), p.linesPerInch(), value,
                     p.minDot());
    else
        params_->set(p.modulation(), nullptr, nullptr, p.linesPerCm(), p.linesPerInch(),
                     p.featureSize(), value);
}

void DlgScreenPara::OnFrequencyChoice(wxChoice* chosen) {
    wxChoice* other = chosen == m_choiceLpi ? m_choiceLcm : m_choiceLpi;
    // Selecting by index keeps both units on the same ruling. SetSelection sends no command event,
    // so this does not call the handler again for the other choice.
    other->SetSelection(chosen->GetSelection());
    const ScreeningParams& p = *params_;
    params_->set(p.modulation(), nullptr, nullptr, scrItemInt(m_choiceLcm), scrItemInt(m_choiceLpi),
                 p.featureSize(), p.minDot());
}

// Collects the texts the angle column can offer. They are built by the same function as the cell
// texts, so the editor can find the cell's current value in its list.
void DlgScreenPara::BuildAngleItems() {
    angleItems_.Clear();
    angleItems_.Add("Default");
    if (XMLAngles* angles = system_ ? system_->angles() : nullptr) {
        std::string colour;
        for (int i = 0; i < angles->count(); ++i) {
            angles->item(i)->getKey(colour);
            angleItems_.Add(scrScreenItem(colour.c_str(), angles->item(i)->getDouble("Angle")));
        }
    }
}

void DlgScreenPara::FillGrid() {
    m_gridAngles->ClearGrid();
    const int rows = inks_->getCount();
    // Rows are added or removed at the end until there is one per ink, so that a row number is
    // also an index into inks_.
    if (m_gridAngles->GetNumberRows() < rows)
        m_gridAngles->AppendRows(rows - m_gridAngles->GetNumberRows());
    else if (m_gridAngles->GetNumberRows() > rows)
        m_gridAngles->DeleteRows(rows, m_gridAngles->GetNumberRows() - rows);
    // Row 0 is shown first, which also sets defaultScreen_ for the lists of the later rows.
    for (int row = 0; row < rows; ++row) {
        ShowInkCells(row);
        ShowAngleCell(row);
    }
}

void DlgScreenPara::ShowInkCells(int row) {
    const SColor* ink = inks_->at(row);
    double rgb[3] = {1, 1, 1};
    ink->getRGB(rgb);
    // Components from 0 to 1 are scaled to bytes and truncated, so 0.5 becomes 127.
    const wxColour colour(static_cast<unsigned char>(rgb[0] * 255),
                          static_cast<unsigned char>(rgb[1] * 255),
                          static_cast<unsigned char>(rgb[2] * 255));
    wxGridCellRenderer* renderer = m_gridAngles->GetCellRenderer(row, 0);
    if (auto* own = dynamic_cast<MyColRenderer*>(renderer))
        own->SetColour(colour, std::wstring());
    else
        m_gridAngles->SetCellRenderer(row, 0, new MyColRenderer(colour, std::wstring(), 0));
    // GetCellRenderer returns a counted reference, which has to be released here whether or not
    // the renderer was reused.
    if (renderer)
        renderer->DecRef();
    m_gridAngles->SetCellValue(row, 1, InkNameText(ink->getName()));
}

void DlgScreenPara::ShowAngleCell(int row) {
    const SColor* ink = inks_->at(row);
    // An ink with an alias uses another ink's screen, so the cell shows that ink's name and angle.
    // An alias of Black at 45 degrees reads "Black (45.0)".
    const SColor* shared = ink->getAlias() ? inks_->find(ink->getAlias()) : nullptr;
    wxString text;
    if (shared)
        text = scrScreenItem(shared->getName(), ScreeningParams::inkAngle(*shared));
    else if (ink->getOutput() == kOutputIgnore)
        text = "Default";
    else
        text = scrScreenItem(ink->getName(), ScreeningParams::inkAngle(*ink));
    m_gridAngles->SetCellValue(row, 2, text);
    if (row == 0)
        defaultScreen_ = text;
}

// The first five rows must name a screen, so "Default" is removed for them. Further rows may take
// the default but not the screen of row 0 by name, since that is the same choice twice. With
// "Black (45.0)" in row 0, row 6 offers "Default" and the other screens.
wxArrayString DlgScreenPara::ScreenItemsForRow(int row) const {
    wxArrayString items = angleItems_;
    const wxString drop = row <= 4 ? wxString("Default") : defaultScreen_;
    const int at = items.Index(drop);
    if (at != wxNOT_FOUND)
        items.RemoveAt(static_cast<size_t>(at));
    return items;
}

void DlgScreenPara::OnSelectCell(wxGridEvent& event) {
    const int row = event.GetRow();
    if (event.GetCol() == 2 && row >= 0 && row < inks_->getCount()) {
        // The list is rebuilt at each selection because defaultScreen_ can have changed since the
        // last one. The grid takes over the new editor.
        auto* editor = new wxGridCellChoiceEditor(ScreenItemsForRow(row), false);
        m_gridAngles->SetCellEditor(row, 2, editor);
        ShowAngleCell(row);
    }
    event.Skip();
}

void DlgScreenPara::SetScreenCell(int row, const wxString& item) {
    if (row < 0 || row >= inks_->getCount())
        return;
    SColor* s = inks_->at(row);
    if (item == "Default") {
        s->setOutput(kOutputIgnore);
    } else {
        s->setOutput(kOutputSeparate);
        // The part before the first space names the ink whose screen is used: "Cyan (15.0)" gives
        // Cyan. On the Cyan row itself the alias is cleared, so the ink keeps its own screen.
        const std::string name = scrNarrow(item.BeforeFirst(' '));
        s->setAlias(scrIsName(s, name.c_str()) ? nullptr : name.c_str());
    }
    if (row == 0 && s->getOutput() != kOutputIgnore) {
        // The new default screen is no further ink's own any more.
        const SColor* d = s->getAlias() ? inks_->find(s->getAlias()) : nullptr;
        bool changed = false;
        // Starts at 5 because the first five rows cannot be set to "Default". Later inks that use
        // the new default screen, by alias or by their own name, are switched to it.
        for (int i = 5; d && i < inks_->getCount(); ++i) {
            SColor* ink = inks_->at(i);
            if ((ink->getAlias() && scrIsName(d, ink->getAlias())) ||
                scrIsName(ink, d->getName())) {
                ink->setOutput(kOutputIgnore);
                changed = true;
            }
        }
        // Other rows have changed, so the whole grid is redrawn, not just this row.
        if (changed)
            FillGrid();
    }
    ShowAngleCell(row);
}

void DlgScreenPara::OnCellChanged(wxGridEvent& event) {
    if (event.GetCol() == 2)
        SetScreenCell(event.GetRow(), m_gridAngles->GetCellValue(event.GetRow(), 2));
    event.Skip();
}

// A key of 0 or more checks the text as it will be after that key, and -1 checks the present text.
// The name must be filled in, differ from the placeholder, "document" and the names of other
// entries, and pass isValidSetName. The entry's own name is no clash.
bool DlgScreenPara::ValidateName(int key) {
    const wxString text = key >= 0 ? PreviewTextAfterKey(key, m_txtName) : m_txtName->GetValue();
    const std::string name = scrNarrow(text);
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    bool valid = !name.empty() && name != AppText("IDS_CMBO_UNKNOWN") && name != "document" &&
                 ScreenHandler::isValidSetName(name.c_str());
    if (valid && handler)
        for (int i = 0; i < handler->count(); ++i)
            if (i != entry_ && handler->name(i) == name)
                valid = false;
    // A good name is not enough for OK on an existing set, which must also be unused. The red text
    // marks bad names of new sets.
    const bool editable = existing_ ? (handler && handler->isUnusedSet(entry_)) : true;
    if (!existing_) {
        m_txtName->SetForegroundColour(valid ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                             : *wxRED);
        m_txtName->Refresh();
    }
    m_btnOK->Enable(valid && editable && !readOnly_);
    return valid;
}

void DlgScreenPara::OnChar(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The key has not reached the text field yet, so printable keys and backspace (8) are checked
    // in advance. Skip then lets the field take the key.
    if (event.GetEventObject() == m_txtName && ((key >= 32 && key <= 254) || key == 8))
        ValidateName(key);
    event.Skip();
}

void DlgScreenPara::OnKeyUp(wxKeyEvent& event) {
    if (event.GetEventObject() == m_txtName) {
        // Checks the real text once the key has taken effect, which also covers keys that OnChar
        // leaves out.
        ValidateName(-1);
        return;
    }
    event.Skip();
}

void DlgScreenPara::OnKillFocus(wxFocusEvent& event) {
    EndCellEdit();
    // Catches text changed without a key press, such as by pasting with the mouse.
    if (event.GetEventObject() == m_txtName && m_txtName->IsModified())
        ValidateName(-1);
    event.Skip();
}

void DlgScreenPara::OnChoice(wxCommandEvent& event) {
    EndCellEdit();
    XMLScreenings* catalogue = model_ ? model_->catalogue() : nullptr;
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    switch (event.GetId()) {
    case 3301:
        // The new system's values must be in params_ and inks_ before RefreshSystem, which selects
        // rulings, dots and angles from them.
        if (catalogue && handler)
            handler->paramsFromCatalogue(
                catalogue, scrNarrow(m_choiceSystem->GetStringSelection()).c_str(), *params_,
                *inks_);
        RefreshSystem(m_choiceSystem->GetSelection(), ResolutionList::Refilled);
        break;
    case 3302: {
        const ScreeningParams& p = *params_;
        params_->set(p.modulation(), nullptr,
                     scrNarrow(m_choiceDotShape->GetStringSelection()).c_str(), p.linesPerCm(),
                     p.linesPerInch(), p.featureSize(), p.minDot());
        break;
    }
    case 3303:
        OnFrequencyChoice(m_choiceLpi);
        break;
    case 3304:
        OnFrequencyChoice(m_choiceLcm);
        break;
    case 3306:
        StoreFeatureSize();
        break;
    case 3307:
        // Index 0 stores the text for all recorders; FillRecorders finds that text at index 0
        // again when the dialog is next opened.
        if (model_)
            model_->SetRecorderFilter(
                m_choiceRecorder->GetSelection() > 0
                    ? scrNarrow(m_choiceRecorder->GetStringSelection()).c_str()
                    : AppText("IDS_STAT_PAGE_ALL").c_str());
        RefreshSystem(m_choiceSystem->GetSelection(), ResolutionList::Refilled);
        break;
    case 3308:
        // The filter is stored before the refresh, which then narrows the rulings and dot sizes
        // but leaves the resolution list alone.
        if (model_)
            model_->resolutionFilter = ChosenResolution();
        RefreshSystem(m_choiceSystem->GetSelection(), ResolutionList::Kept);
        break;
    default:
        break;
    }
    event.Skip();
}

void DlgScreenPara::OnCheckBox(wxCommandEvent& event) {
    const bool ticked = m_chkFeatureSize->GetValue();
    m_choiceFeatureSize->Enable(ticked);
    m_lblMicrometre->Enable(ticked);
    const ScreeningParams& p = *params_;
    // Unticking stores 0 as the minimum dot, the value FillDotSizes reads back as off; ticking
    // stores the size now selected.
    params_->set(p.modulation(), nullptr, nullptr, p.linesPerCm(), p.linesPerInch(),
                 p.featureSize(), ticked ? scrItemInt(m_choiceFeatureSize) : 0);
    event.Skip();
}

void DlgScreenPara::OnButton(wxCommandEvent& event) {
    // An angle still being edited is saved first, so that OK includes it and the reset and
    // automatic buttons work on current data.
    EndCellEdit();
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    switch (event.GetId()) {
    case wxID_CANCEL:
        if (IsModal()) {
            event.Skip(); // the dialog's own Cancel ends it with wxID_CANCEL
        } else {
            SetReturnCode(kResultCancel);
        }
        return;
    case kResultOK: {
        if (!handler || readOnly_)
            break;
        const std::string name = scrNarrow(m_txtName->GetValue());
        // The handler takes both objects over, and params_ and inks_ are null until the copies
        // below are made. Do not add calls in between that read them.
        handler->replaceEntry(entry_, params_.release(), inks_.release());
        const bool saved = handler->saveEntry(entry_, name.c_str());
        // The entry owns what was edited; the dialog goes on with copies of its own.
        params_ = std::make_unique<ScreeningParams>(*handler->params(entry_));
        inks_ = std::make_unique<SColTable>(*handler->inks(entry_));
        if (saved) {
            if (IsModal())
                EndModal(kResultOK);
            else
                SetReturnCode(kResultOK);
            return;
        }
        // After a failed save the dialog stays open with the edited values, so the user can try
        // again or cancel.
        ShowMessageDlg(this,
                       wxString::FromUTF8(
                           FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(), name.c_str())),
                       wxOK | wxICON_ERROR);
        break;
    }
    case 3309:
        if (handler && model_->catalogue()) {
            XMLScreening* s = model_->catalogue()->findListItem(
                scrNarrow(m_choiceSystem->GetStringSelection()).c_str());
            // Like the automatic distribution below, this changes the dialog's own inks_; the
            // entry gets the angles with OK.
            handler->anglesFromCatalogue(s, *inks_);
            FillGrid();
        }
        break;
    case 3310:
        ScreenHandler::distributeInks(*inks_);
        FillGrid();
        break;
    default:
        break;
    }
    event.Skip();
}

// Mode 3315 creates an entry, with the entry argument handed to newEntry, and then edits it; any
// other mode edits the given entry. The result is 0 if no dialog could be shown, and otherwise
// what the dialog or the runner returned.
int ShowScreeningParaDialog(wxWindow* parent, ScreeningData* model, int mode, int entry) {
    ScreenHandler* handler = model ? model->handler() : nullptr;
    if (!handler || !model->catalogue())
        return 0;
    if (mode == 3315) {
        entry = handler->newEntry(model->catalogue(), entry);
        if (entry < 0)
            return 0;
    } else if (entry < 0 || entry >= handler->count()) {
        return 0;
    }
    int result = wxID_CANCEL;
    {
        // The inner block destroys the dialog before removeEntry below, so no dialog still refers
        // to the entry when it goes.
        DlgScreenPara dialog(parent, model, entry, mode != 3315);
        AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
        result = g_screeningParaRunner ? g_screeningParaRunner(dialog) : dialog.ShowModal();
        AcrobatEndModal(host);
    }
    // A new entry exists in the handler from the start, so cancelling has to take it out again. An
    // existing entry stays.
    if (mode == 3315 && result == wxID_CANCEL)
        handler->removeEntry(entry);
    return result;
}
