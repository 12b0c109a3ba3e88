/*
 * Shows the kinds of material in one list and the chosen kind's materials in another, and edits a
 * material's colour, height, description and name in the model. Selection events drive it:
 * choosing a kind sets kind_ and refills the materials, whose first row is then selected in turn
 * and so displayed. A material's row number is also its index in the model, and handlers read it
 * afresh through SelectedMaterial. colour_ holds the colour being edited and can run ahead of the
 * model while a percentage is being typed.
 */
#include "tools/varnish3d/dlg_vv_layer.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <algorithm>

#include "base/preferences.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/tool_run_context.h"
#include "tools/varnish3d/view3d_data.h"
#include "view/qvx_system.h"

// Both lists share the selected and deselected handlers, which tell them apart by id: 3823 is the
// kinds, 3824 the materials. Only the materials have label editing wired.
wxBEGIN_EVENT_TABLE(DlgVVLayer, RCVVLayer)
    EVT_BUTTON(3832, DlgVVLayer::OnButton)
    EVT_BUTTON(3833, DlgVVLayer::OnButton)
    EVT_BUTTON(3826, DlgVVLayer::OnButton)
    EVT_CHOICE(wxID_ANY, DlgVVLayer::OnChoice)
    EVT_LIST_ITEM_SELECTED(3823, DlgVVLayer::OnListSelected)
    EVT_LIST_ITEM_SELECTED(3824, DlgVVLayer::OnListSelected)
    EVT_LIST_ITEM_DESELECTED(3823, DlgVVLayer::OnListDeselected)
    EVT_LIST_ITEM_DESELECTED(3824, DlgVVLayer::OnListDeselected)
    EVT_LIST_BEGIN_LABEL_EDIT(3824, DlgVVLayer::OnBeginLabelEdit)
    EVT_LIST_END_LABEL_EDIT(3824, DlgVVLayer::OnEndLabelEdit)
    EVT_SPLITTER_SASH_POS_CHANGED(3822, DlgVVLayer::OnSashChanged)
wxEND_EVENT_TABLE()

namespace {

// Compared for exact equality in OnTextEvent: a height field that returns this value leaves the
// model's height as it was.
constexpr double kVVLayerNoLength = 1e-7;

// Overwrites a row that exists and appends otherwise, so callers go upwards without gaps. With 5
// rows, row 4 is rewritten and row 5 is added.
void vvWriteListRow(wxListCtrl* list, int row, const wxString& text) {
    if (row < list->GetItemCount())
        list->SetItemText(row, text);
    else
        list->InsertItem(row, text);
}

// Setting the state makes the list send its selected event, so this also runs OnListSelected for
// the row. A row out of range, such as 0 in an empty list, is ignored and sends nothing.
void vvSelectListRow(wxListCtrl* list, int row) {
    if (row >= 0 && row < list->GetItemCount())
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

} // namespace

DlgVVLayer::DlgVVLayer(wxWindow* parent, View3DData* model, ToolRunContext* context,
                       GEVNotify* sink)
    : RCVVLayer(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 379), wxTAB_TRAVERSAL,
                wxEmptyString),
      DlgVVBase(model, context, sink) {
    Init();
}

DlgVVLayer::~DlgVVLayer() {
    // Goes while the labels and percent fields handed to it in Init still exist; the child windows
    // are destroyed later, by the window base's destructor.
    colourDef_.reset();
}

void DlgVVLayer::Init() {
    const wxFont font = GetDialogFont(DialogWeight::Normal),
                 bold = GetDialogFont(DialogWeight::Bold);
    m_labelDescription->SetFont(bold);
    m_labelDescription->SetLabel(util_.GetText("IDS_STAT_DESCRIPTION"));
    m_labelHeight->SetLabel(util_.GetText("IDS_DLG_HEIGHT"));
    m_buttonNew->SetLabel(util_.GetText("IDS_DLG_NEW"));
    m_buttonRemove->SetLabel(util_.GetText("IDS_DLG_REMOVE"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_labelHeight, m_buttonNew, m_buttonRemove, m_choiceUnit, m_percentRed,
             m_percentGreen, m_percentBlue, m_lenHeight, m_listKinds, m_listMaterials})
        w->SetFont(font);
    // Percentages here, fractions in the model: ApplyColorComponent divides by 100.
    for (KVUIPercentCtrl* p : {m_percentRed, m_percentGreen, m_percentBlue})
        p->SetRange(0, 100);
    m_lenHeight->SetRange(0.02834645669291339, 5.669291338582677);
    DialogWxBasic::FillLengthUnitChoice(m_choiceUnit);
    m_listKinds->InsertColumn(0, util_.GetText("IDS_DLG_GROUP"), wxLIST_FORMAT_LEFT, -1);
    m_listMaterials->InsertColumn(0, util_.GetText("IDS_DLG_NAME"), wxLIST_FORMAT_LEFT, -1);
    // Each name is both the key for the colour database and the tooltip, so a translated name
    // would no longer find its colour.
    const char* names[3] = {"RED", "GREEN", "BLUE"};
    wxStaticText* labels[3] = {m_labelRed, m_labelGreen, m_labelBlue};
    for (int i = 0; i < 3; ++i) {
        labels[i]->SetFont(font);
        labels[i]->SetBackgroundColour(wxTheColourDatabase->Find(names[i]));
        labels[i]->SetToolTip(names[i]);
    }
    // Only the minimum width is set; each pane keeps the minimum height it had.
    for (wxWindow* pane : {m_kindPanel, m_materialPanel})
        pane->SetMinSize(wxSize(90, pane->GetMinSize().GetHeight()));
    colourDef_ = std::make_unique<KVFPColorDef>();
    // Same red, green, blue order as the labels and as the rgb arrays used throughout; the
    // position ties a field to its component.
    KVUIPercentCtrl* entries[3] = {m_percentRed, m_percentGreen, m_percentBlue};
    colourDef_->Create(3, labels, entries, nullptr, nullptr, nullptr);
    Layout();
}

void DlgVVLayer::SelectUnit() {
    const int found = SystemUnitEntry(m_choiceUnit);
    m_choiceUnit->SetSelection(found);
}

// Fills the first list and, by selecting its first row, sets off the filling of the materials too.
// Without a model the list gets no rows.
void DlgVVLayer::FillKindList() {
    RestoreSplit();
    SelectUnit();
    int r = 0;
    // r counts rows apart from i, so an unsupported kind leaves no gap: if only lists 0 and 2 are
    // supported, they take rows 0 and 1. A row number therefore does not identify a kind.
    for (int i = 0; model_ && i < View3DData::kListCount; ++i) {
        const int k = View3DData::KindOfList(i);
        if (model_->IsKindSupported(k))
            vvWriteListRow(m_listKinds, r++, GetCategoryName(k));
    }
    vvSelectListRow(m_listKinds, 0);
    Layout();
}

void DlgVVLayer::RestoreSplit() {
    PREFInt split;
    // With no stored position the sash starts in the middle: a width of 401 gives 200.
    if (!split.Init(L"VVLayerSplit", Preferences::Instance()))
        split.Set(GetSize().GetWidth() / 2);
    // The starting point from which OnSashChanged measures the next move, and the value
    // SaveSettings stores.
    lastSash_ = split.Get();
    m_splitter->SetSashPosition(lastSash_, true);
    splitRestored_ = true;
    // Comes after the sash is placed, because the column widths are taken from the lists' client
    // widths.
    for (wxListCtrl* list : {m_listKinds, m_listMaterials})
        list->SetColumnWidth(0, DialogWxBasic::GetListClientWidth(list, 0));
}

void DlgVVLayer::OnSplitterIdle(wxIdleEvent& event) {
    // Once: the toolkit has the splitter's size now; a stored position wins over the middle.
    m_splitter->SetSashPosition(splitRestored_ ? lastSash_ : 0);
    // Disconnect finds a handler only by the same ids, event type, function and sink it was
    // connected with. If it stayed connected, the sash would be set again on each idle event.
    m_splitter->Disconnect(wxID_ANY, wxID_ANY, wxEVT_IDLE,
                           wxIdleEventHandler(RCVVLayer::OnSplitterIdle), nullptr, this);
    event.Skip();
}

// Gives the first selected row, or -1 with none. It serves directly as a model index because
// FillMaterialList writes material j into row j.
int DlgVVLayer::SelectedMaterial() const {
    return static_cast<int>(
        m_listMaterials->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void DlgVVLayer::OnListSelected(wxListEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    const long index = event.GetIndex();
    if (event.GetId() == 3823) {
        if (index >= 0 && index < m_listKinds->GetItemCount()) {
            // The kind is found again from the row's text, so FindCategory has to recognise what
            // GetCategoryName wrote there. kind_ must be set before the refill, which reads it and
            // whose own selection event comes back into this handler for the materials list.
            kind_ = FindCategory(m_listKinds->GetItemText(index).utf8_str().data());
            FillMaterialList(-1);
        }
    } else if (kind_ != 0 && index >= 0 && index < m_listMaterials->GetItemCount()) {
        ShowMaterial(static_cast<int>(index));
    }
    event.Skip();
}

void DlgVVLayer::OnListDeselected(wxListEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    if (event.GetId() == 3823) {
        // Checks the count because a deselect may be just one half of a move to another kind. With
        // nothing selected, kind_ 0 makes the refill empty the materials and stop there.
        if (m_listKinds->GetSelectedItemCount() == 0) {
            kind_ = 0;
            FillMaterialList(-1);
        }
    } else {
        UpdateButtons();
    }
    event.Skip();
}

// Rebuilds the whole list for -1, or writes and selects the single row start. An open label edit
// is dropped first, since its row may be about to go.
void DlgVVLayer::FillMaterialList(int start) {
    CancelLabelEdit();
    if (start == -1)
        m_listMaterials->DeleteAllItems();
    if (kind_ != 0 && model_) {
        const int count = model_->GetMaterialCount(kind_);
        // With 6 materials, -1 covers rows 0 to 5 and start 5 covers row 5 alone. A start of 6
        // writes nothing, as the loop is capped by count.
        const int from = start == -1 ? 0 : start, to = start == -1 ? count : start + 1;
        for (int j = from; j < std::min(to, count); ++j)
            vvWriteListRow(m_listMaterials, j, GetDisplayName(model_->GetMaterialName(kind_, j)));
        vvSelectListRow(m_listMaterials, start == -1 ? 0 : start);
    }
    // Needed even after the selection above: an empty list sends no selected event, and the
    // buttons would keep their old state.
    UpdateButtons();
}

void DlgVVLayer::ShowMaterial(int index) {
    if (!model_)
        return;
    double rgb[3] = {1, 1, 1};
    // A failed read may have left some components changed, so all three go back to white.
    if (!model_->GetMaterialColor(kind_, index, rgb[0], rgb[1], rgb[2]))
        rgb[0] = rgb[1] = rgb[2] = 1;
    colour_->setRGB(rgb);
    colourDef_->SetColor(colour_.get(), -1, nullptr);
    SetColourButton(m_buttonColour);
    const bool custom = model_->IsMaterialCustom(kind_, index);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_percentRed, m_percentGreen,
                                                        m_percentBlue, m_buttonColour})
        w->Enable(custom);
    // Takes the selected row rather than index, so the row must already be selected when this
    // method runs.
    ShowHeight();
    m_lenHeight->Enable(model_->HasMaterialHeight(kind_, index));
    const char* description = model_->GetMaterialDescription(kind_, index);
    // ChangeValue, unlike SetValue, sends no text event, so showing a description does not look
    // like an edit.
    m_textDescription->ChangeValue(wxString::FromUTF8(description ? description : ""));
    UpdateButtons();
}

// Switches the colour and height fields off when nothing is selected but does not switch them on;
// that is left to ShowMaterial, which knows what the material allows. The s >= 0 tests keep -1
// from reaching the model.
void DlgVVLayer::UpdateButtons() {
    const int s = SelectedMaterial();
    if (s < 0)
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_percentRed, m_percentGreen,
                                                            m_percentBlue, m_buttonColour,
                                                            m_lenHeight})
            w->Enable(false);
    m_buttonNew->Enable(s >= 0 && model_ && model_->IsMaterialEditable(kind_, s));
    m_buttonRemove->Enable(s >= 0 && model_ && model_->CanDeleteMaterial(kind_, s));
}

// Leaves the field blank with no selection, but shows 0 for a material that has no height.
void DlgVVLayer::ShowHeight() {
    const int s = SelectedMaterial();
    if (s < 0 || !model_) {
        m_lenHeight->ChangeValue(wxEmptyString);
        return;
    }
    m_lenHeight->SetValue(model_->HasMaterialHeight(kind_, s)
                              ? model_->GetMaterialHeight(kind_, s, 2)
                              : 0.0);
}

// For a focus loss the event's window is the one gaining focus; it is null when that is not a
// window of this toolkit. The callers then leave the model alone.
bool DlgVVLayer::FocusStaysInPlugin(wxFocusEvent& event) {
    return event.GetWindow() != nullptr;
}

// Previews the colour while a percentage is typed. The key has not reached the field yet, so the
// text is worked out as it will be: "5" followed by 0 at its end gives 50. Emptied text counts as
// 0, and other text that is no number changes nothing.
void DlgVVLayer::OnColorChar(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    auto* field = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    if (field && ((key >= '0' && key <= '9') || key == WXK_DELETE || key == WXK_BACK)) {
        double value = 0;
        if (DialogWxBasic::PreviewTextAfterKey(key, field).ToCDouble(&value))
            ApplyColorComponent(field->GetId(), value, ColorEdit::Shown);
        else if (DialogWxBasic::PreviewTextAfterKey(key, field).empty())
            ApplyColorComponent(field->GetId(), 0, ColorEdit::Shown);
    }
    // Lets the field receive the key itself.
    event.Skip();
}

void DlgVVLayer::OnColorKillFocus(wxFocusEvent& event) {
    auto* field = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    if (field && field->IsModified() && FocusStaysInPlugin(event))
        ApplyColorComponent(field->GetId(), field->GetAbsoluteValue(), ColorEdit::Committed);
    event.Skip();
}

// Replaces one component and keeps the other two from colour_: 50 for id 3828 turns white into (1,
// 0.5, 1). Shown touches only colour_ and the button, Committed writes to the model.
void DlgVVLayer::ApplyColorComponent(int id, double percent, ColorEdit edit) {
    double rgb[3] = {1, 1, 1};
    colour_->getRGB(rgb);
    rgb[id == 3827 ? 0 : id == 3828 ? 1 : 2] = percent / 100.0;
    if (edit == ColorEdit::Shown) {
        colour_->setRGB(rgb);
        SetColourButton(m_buttonColour);
        return;
    }
    const int s = SelectedMaterial();
    // The order matters: the colour is written whether or not the material is used, and use only
    // decides if the frame is told.
    if (s >= 0 && model_ && model_->SetMaterialColor(kind_, s, rgb[0], rgb[1], rgb[2]) &&
        model_->IsMaterialUsed(kind_, s))
        Announce(L"RefreshLayers");
}

void DlgVVLayer::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgVVLayer::OnTextEvent");
    if (!FocusStaysInPlugin(event))
        return;
    ClearMessages();
    const int s = SelectedMaterial();
    if (s < 0 || !model_)
        return;
    if (event.GetId() == 3825) {
        model_->SetMaterialDescription(kind_, s, m_textDescription->GetValue().utf8_str().data());
    } else if (event.GetId() == 3830) {
        const double value = m_lenHeight->GetValue();
        if (value != kVVLayerNoLength) {
            if (model_->SetMaterialHeight(kind_, s, value, 2) && model_->IsMaterialUsed(kind_, s))
                Announce(L"RefreshLayers");
            // Runs after a refused height as well, so the field returns to what the model holds.
            ShowHeight();
        }
    }
    event.Skip();
}

void DlgVVLayer::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgVVLayer::OnButton");
    ClearMessages();
    const int s = SelectedMaterial();
    if (s < 0 || !model_)
        return;
    switch (event.GetId()) {
    case 3826:
        if (ChooseColour(this)) {
            double rgb[3] = {1, 1, 1};
            // The chosen colour is read from colour_, then passed on to the model, the percent
            // fields and the button.
            colour_->getRGB(rgb);
            model_->SetMaterialColor(kind_, s, rgb[0], rgb[1], rgb[2]);
            colourDef_->SetColor(colour_.get(), -1, nullptr);
            SetColourButton(m_buttonColour);
        }
        break;
    case 3832: {
        const int n = model_->NewMaterial(kind_, s);
        if (n != -1) {
            // Counted before the refill, so it is the index the appended row will get: with 5 rows
            // and n = 5, row 5 is added and opened for naming.
            const long rows = m_listMaterials->GetItemCount();
            FillMaterialList(n);
            m_listMaterials->EditLabel(rows);
        }
        break;
    }
    case 3833:
        CancelLabelEdit();
        if (model_->DeleteMaterial(kind_, s)) {
            // Removing the same row keeps the later rows in step with the model's indices.
            m_listMaterials->DeleteItem(s);
            m_listMaterials->Refresh();
            m_listMaterials->Update();
            UpdateButtons();
        }
        break;
    default:
        break;
    }
}

// A name can be edited only where the material could also be deleted, the same test that enables
// the remove button.
void DlgVVLayer::OnBeginLabelEdit(wxListEvent& event) {
    const long row = event.GetIndex();
    if (row < 0 || !model_ || !model_->CanDeleteMaterial(kind_, static_cast<int>(row)))
        event.Veto();
}

// Serves the list's own event and the one CommitLabelEdit builds. A cancelled edit stops here, so
// closing the edit box with cancel never renames anything.
void DlgVVLayer::OnEndLabelEdit(wxListEvent& event) {
    const long row = event.GetIndex();
    if (row < 0 || event.IsEditCancelled() || !model_)
        return;
    const int index = static_cast<int>(row);
    model_->RenameMaterial(kind_, index, event.GetLabel().utf8_str().data());
    const char* name = model_->GetMaterialName(kind_, index);
    m_listMaterials->SetItemText(row, wxString::FromUTF8(name ? name : ""));
    // The list keeps the model's name, not the edited text.
    event.Veto();
}

// Ends an open label edit but keeps its text. The text and modified flag are read first, since the
// edit control does not outlive the edit.
void DlgVVLayer::CommitLabelEdit() {
    wxTextCtrl* edit = m_listMaterials->GetEditControl();
    if (!edit)
        return;
    const bool modified = edit->IsModified();
    const wxString text = edit->GetValue();
    // The edit box closes first: left open, it would end later on a row that may be gone.
    m_listMaterials->EndEditLabel(true);
    if (!modified)
        return;
    // Closing with cancel made the list's own event a cancelled one, so the text travels in this
    // second event, marked as not cancelled. With no row selected its index is -1 and
    // OnEndLabelEdit ignores it.
    wxListEvent end(wxEVT_LIST_END_LABEL_EDIT, m_listMaterials->GetId());
    end.SetEventObject(m_listMaterials);
    end.m_itemIndex = SelectedMaterial();
    end.m_item.SetId(end.m_itemIndex);
    end.m_item.SetText(text);
    end.SetEditCanceled(false);
    m_listMaterials->GetEventHandler()->ProcessEvent(end);
}

void DlgVVLayer::CancelLabelEdit() {
    if (m_listMaterials->GetEditControl())
        m_listMaterials->EndEditLabel(true);
}

void DlgVVLayer::OnChoice(wxCommandEvent& event) {
    ClearMessages();
    if (event.GetId() == 3831) {
        QVXSystem::Instance().SetUnit(m_choiceUnit->GetStringSelection().ToStdWstring());
        // The field is rewritten after the unit is set, so that the height is shown in the new
        // one.
        ShowHeight();
    }
}

void DlgVVLayer::OnPageShown() {
    // The unit is system-wide and may have changed while this page was hidden.
    SelectUnit();
    ShowHeight();
    UpdateButtons();
}

void DlgVVLayer::OnSashChanged(wxSplitterEvent& event) {
    const int p = event.GetSashPosition();
    // Measured from the last known position: a move from 200 to 230 gives 30, which widens the
    // kinds' column and narrows the materials' by that amount.
    const int delta = p - lastSash_;
    if (delta != 0) {
        AdjustColumns(delta, 0, Columns::BothLists);
        lastSash_ = p;
    }
    event.Skip();
}

// In BothLists mode a sash move takes from one column what it gives to the other, hence the
// opposite signs. Otherwise only the materials' column changes, and it takes the whole
// widthChange.
void DlgVVLayer::AdjustColumns(int widthChange, int heightChange, Columns columns) {
    const bool bothLists = columns == Columns::BothLists;
    if (bothLists)
        m_listKinds->SetColumnWidth(
            0, DialogWxBasic::GetListClientWidth(m_listKinds, heightChange) + widthChange);
    const int w = DialogWxBasic::GetListClientWidth(m_listMaterials, heightChange);
    m_listMaterials->SetColumnWidth(0, bothLists ? w - widthChange : w + widthChange);
}

void DlgVVLayer::SaveSettings() {
    PREFInt split;
    // The result, whether a position was already stored, does not matter here because the value is
    // replaced at once.
    split.Init(L"VVLayerSplit", Preferences::Instance());
    split.Set(lastSash_);
}
