// The test chart dialog of the spot-colour tool.
#include "tools/spot/dlg_spot_testchart.h"

#include <wx/filedlg.h>

#include "settings/spot_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

// clang-format off
wxBEGIN_EVENT_TABLE(DlgSpotTestchart, RCTestchart)
    EVT_CLOSE(DlgSpotTestchart::OnClose)
    EVT_BUTTON(wxID_ANY, DlgSpotTestchart::OnButton)
    EVT_CHOICE(wxID_ANY, DlgSpotTestchart::OnChoice)
    EVT_CHECKBOX(wxID_ANY, DlgSpotTestchart::OnCheckBox)
wxEND_EVENT_TABLE();
// clang-format on

double DlgSpotTestchart::PointsPerUnit(int unit) {
    // An inch holds 72 points and 25.4 mm, so a centimetre is 72 / 2.54 = 28.35 points and a
    // millimetre 2.835. Unit 0 and any unknown number fall to millimetres. Dividing points by the
    // factor gives the unit: 595.28 points / 2.835 = 210 mm.
    switch (unit) {
    case 1:
        return 72 / 2.54;
    case 2:
        return 1;
    case 3:
        return 72;
    case 4:
        return 72 / 25400.0;
    default:
        return 72 / 25.4;
    }
}

// Leaves the dialog filled and placed but not shown; running it is the caller's part. InitControls
// has to precede TransferToControls, since selections need the choices' entries and the values
// their precision.
DlgSpotTestchart::DlgSpotTestchart(wxWindow* parent, SpotData* model, int tableIndex)
    : RCTestchart(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE),
      model_(model), tableIndex_(tableIndex) {
    InitControls();
    TransferToControls();
    Fit();
    Layout();
    // GTK measures its entries by their theme only as it shows the dialog.
    FitAsGtkShows(this, [this] {
        // A window caches its best size, so without this the sizer's minimum would still rest on
        // the measures taken before the dialog was shown.
        for (wxWindow* child : GetChildren())
            child->InvalidateBestSize();
        wxSize least = GetClientSize();
        // IncTo only grows: a client area of 300 x 200 and a minimum of 320 x 180 give 320 x 200.
        least.IncTo(GetSizer()->GetMinSize());
        if (least != GetClientSize())
            SetClientSize(least);
        Layout();
    });
    if (parent) {
        const wxRect r = parent->GetScreenRect();
        const wxSize own = GetSize();
        Move(r.x + r.width / 2 - own.x / 2, r.y + r.height / 2 - own.y / 2);
    }
}

DlgSpotTestchart::~DlgSpotTestchart() = default;

void DlgSpotTestchart::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    SetFont(font);
    SetTitle(AppWxText("IDS_Spot_TCCreate"));
    SetAppWxLabels({{m_lblWidth, "IDS_DLG_WIDTH"},
                    {m_lblHeight, "IDS_DLG_HEIGHT"},
                    {m_lblPaper, "IDS_DLG_PAPER"},
                    {m_lblSize, "IDS_DLG_SIZE"},
                    {m_lblDistance, "IDS_DLG_ADDONDIST"},
                    {m_lblField, "IDS_DLG_MEASURING_FIELD"},
                    {m_chkIsis, "IDS_Spot_TCIsis"},
                    {m_chkLab, "IDS_Spot_TCPreferLab"},
                    {m_chkOpen, "IDS_DLG_OPENINACROBAT"},
                    {m_lblPt, "IDS_CMBO_POINT"},
                    {m_btnSaveAs, "IDS_BUTT_SAVE_AS"},
                    {m_btnCancel, "IDS_BUTT_CANCEL"}});
    // Reaches the direct children only, and has to run before the constructor's Fit, which
    // measures the labels in this font.
    for (wxWindow* w : GetChildren())
        w->SetFont(font);
    for (KVUIDbleCtrl* entry : {m_dblWidth, m_dblHeight, m_dblDistance, m_dblText})
        entry->SetPrecision(1);
    m_dblPatch->SetPrecision(2);
    m_dblText->SetRange(1, 24);
    // The position in this choice is the unit number itself: OnChoice stores the selection as the
    // length unit and TransferToControls selects by it.
    FillLengthUnitChoice(m_choiceUnit);
    m_choiceLabel->Clear();
    // The order is part of the stored setting, as the index 0 to 5 is saved as the name option. A
    // new entry belongs at the end and also raises the bound of 6 in TransferToControls.
    for (const char* key : {"IDS_DLG_LABEL_NONE", "IDS_DLG_COLORNAMESHORT", "IDS_DLG_COLORNAME",
                            "IDS_STAT_RECIPE", "IDS_DLG_LABEL_SHORT_RECIPE",
                            "IDS_DLG_LABEL_NAME_RECIPE"})
        m_choiceLabel->Append(AppWxText(key));
}

void DlgSpotTestchart::ShowLengths() {
    if (!model_)
        return;
    // The model holds lengths in points, whatever unit is shown. A patch of 17.01 points appears
    // as 6.00 in millimetres and as 17.01 in points.
    const double per = PointsPerUnit(model_->lengthUnit());
    m_dblWidth->SetValue(model_->GetPageWidth() / per);
    m_dblHeight->SetValue(model_->GetPageHeight() / per);
    m_dblPatch->SetValue(model_->GetPatchWidth() / per);
    m_dblDistance->SetValue(model_->GetPatchDistance() / per);
}

void DlgSpotTestchart::TransferToControls() {
    if (!model_)
        return;
    ShowLengths();
    // The label size is in points in the model and on screen, so it skips the unit factor.
    m_dblText->SetValue(model_->GetLabelSize());
    const int unit = model_->lengthUnit();
    m_choiceUnit->SetSelection(unit >= 0 && unit < int(m_choiceUnit->GetCount()) ? unit : 0);
    const int kind = model_->GetNameOption();
    // A kind outside 0 to 5 falls back to entry 1, the short colour name, not to entry 0, which is
    // no label.
    m_choiceLabel->SetSelection(kind >= 0 && kind < 6 ? kind : 1);
    m_chkIsis->SetValue(model_->UsesISISLayout());
    m_chkLab->SetValue(model_->UsesLab());
    m_chkOpen->SetValue(model_->OpensTestChart());
    // Has to follow the check boxes, because it reads m_chkIsis to decide which controls are
    // enabled.
    UpdateControls();
}

void DlgSpotTestchart::UpdateControls(ControlsUpdate) {
    // The chart reader's layout has fixed distances and no labels.
    const bool plain = !m_chkIsis->GetValue();
    // The list type is spelled out because the pointers have different classes, from which the
    // compiler could not deduce one common type.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_dblDistance, m_choiceLabel, m_dblText,
                                                        m_lblPt})
        w->Enable(plain);
}

void DlgSpotTestchart::OnNumberKillFocus(wxFocusEvent& event) {
    // Native text controls need to see the focus loss as well, so the event is passed on before
    // any of the returns below.
    event.Skip();
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    // An entry the user merely tabbed through is not written back; otherwise the rounding of its
    // display could creep into the stored length.
    if (!model_ || !entry || !entry->IsModified())
        return;
    const double value = entry->GetValue();
    // Typed values are multiplied by this factor on the way in and divided by it on the way out;
    // the label size, already in points, uses 1.
    const double per = entry == m_dblText ? 1 : PointsPerUnit(model_->lengthUnit());
    double shown = value;
    if (entry == m_dblWidth) {
        // The length is read back after setting, here and in the branches below, so the entry ends
        // up showing what the model holds, even if that differs from what was typed.
        model_->SetPageWidth(value * per);
        shown = model_->GetPageWidth();
    } else if (entry == m_dblHeight) {
        model_->SetPageHeight(value * per);
        shown = model_->GetPageHeight();
    } else if (entry == m_dblPatch) {
        model_->SetPatchWidth(value * per);
        shown = model_->GetPatchWidth();
    } else if (entry == m_dblDistance) {
        model_->SetPatchDistance(value * per);
        shown = model_->GetPatchDistance();
    } else if (entry == m_dblText) {
        model_->SetLabelSize(value);
        shown = model_->GetLabelSize();
    }
    entry->SetValue(shown / per);
    // Without the reset, the next focus loss would count the rewritten value as a user's edit.
    entry->SetModified(false);
}

void DlgSpotTestchart::OnCheckBox(wxCommandEvent& event) {
    if (!model_)
        return;
    switch (event.GetId()) {
    case 3599:
        // The model gets the new layout first; then the lengths are read from it again and the
        // label and distance controls switched to match.
        model_->SetISISLayout(m_chkIsis->GetValue());
        ShowLengths();
        UpdateControls();
        break;
    case 3601:
        model_->SetUseLab(m_chkLab->GetValue());
        break;
    case 3602:
        model_->SetOpenTestChart(m_chkOpen->GetValue());
        break;
    default:
        break;
    }
}

void DlgSpotTestchart::OnChoice(wxCommandEvent& event) {
    if (!model_)
        return;
    if (event.GetId() == 3600) {
        // A selection of -1 counts as unit 0. The entries are then recalculated with the new
        // factor, so 210.0 in millimetres turns into 21.0 in centimetres.
        model_->SetLengthUnit(std::max(m_choiceUnit->GetSelection(), 0));
        ShowLengths();
    } else if (event.GetId() == 3603) {
        model_->SetNameOption(std::max(m_choiceLabel->GetSelection(), 0));
    }
}

void DlgSpotTestchart::EndWith(int result) {
    // EndModal sets the return code itself; outside a modal run it is set here, so GetReturnCode
    // answers the same way in both cases.
    if (IsModal())
        EndModal(result);
    else
        SetReturnCode(result);
}

void DlgSpotTestchart::OnClose(wxCloseEvent&) {
    EndWith(kResultCancel);
}

void DlgSpotTestchart::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kResultCancel) {
        EndWith(kResultCancel);
        return;
    }
    if (event.GetId() != kResultOK || !model_)
        return;
    // Number entries reach the model when they lose the focus, and a button triggered from the
    // keyboard may leave the focus where it was. The value being typed therefore has to be
    // committed before going on.
    CommitFocusedTextCtrl(this);
    const std::string folder = model_->GetTestChartFolder();
    const char* name = model_->GetTestChartFileName(tableIndex_);
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kPdfFiles, model_);
    wxString path;
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name ? name : ""),
                               &path, "IDS_STAT_SAVE_AS", nullptr,
                               wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK ||
        path.empty())
        return;
    // Set only on this path, so outputPath() stays empty after Cancel. A cancelled chooser
    // returned above with the dialog still open.
    outputPath_ = path.utf8_string();
    EndWith(kResultOK);
}
