// The optimise tool's document page.
#include "tools/optimise/pnl_opti_doc.h"

#include "settings/optimize_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Pairs a check box's window id with the key of its label text. The ids 3904 and 3907 are left out
// because they belong to the two page box choices.
struct OptiDocCheck {
    int id;
    const char* key;
};

// The check boxes by id with their texts; FlagOf maps the same ids onto the record.
constexpr OptiDocCheck kOptiDocChecks[] = {
    {3900, "IDS_OPTI_REM_INTENT"},     {3901, "IDS_OPTI_REM_INVISIBLE"},
    {3902, "IDS_OPTI_REM_ALTERNATES"}, {3903, "IDS_OPTI_REM_OUTSIDE"},
    {3905, "IDS_OPTI_REM_THUMBNAILS"}, {3906, "IDS_STAT_OBJ_CLIP"},
    {3908, "IDS_OPTI_REM_PRIVATE"},    {3909, "IDS_OPTI_REM_TOVANEXCOMMENTS"},
    {3910, "IDS_OPTI_REM_THIRDPARTY"},
};
constexpr int kOptiDocOutBox = 3904;
constexpr int kOptiDocClipBox = 3907;
// Bounds both the codes read from the record and the selections written to it, so a further page
// box needs this raised too.
constexpr int kOptiDocBoxCount = 5;

// Codes 0 to 4 stand for themselves; another code, such as -1 or 7, shows as entry 0. Only the
// display falls back: the record keeps its code until the user picks an entry.
int optiDocBoxItem(int32_t code) {
    return code >= 0 && code < kOptiDocBoxCount ? code : 0;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlOptiDoc, RCOptiDoc)
    EVT_CHOICE(wxID_ANY, PnlOptiDoc::OnChoice)
    EVT_CHECKBOX(wxID_ANY, PnlOptiDoc::OnCheckBox)
wxEND_EVENT_TABLE()
// clang-format on

PnlOptiDoc::PnlOptiDoc(wxWindow* parent, OptimizeData* data)
    : RCOptiDoc(parent), DialogCommon(nullptr), m_data(data) {
    // Labels and choice entries come first, since the layout and the fitted size depend on their
    // texts.
    SetLabels();
    Layout();
    GetSizer()->Fit(this);
}

PnlOptiDoc::~PnlOptiDoc() = default;

void PnlOptiDoc::SetLabels() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    // Each id in the table must exist in the base form, because the window found is used directly.
    for (const OptiDocCheck& c : kOptiDocChecks) {
        wxWindow* w = FindWindow(c.id);
        w->SetFont(font);
        w->SetLabel(AppWxText(c.key));
    }
    m_outBoxChoice->SetFont(font);
    m_clipBoxChoice->SetFont(font);
    // OnChoice stores the position of the picked entry as the record's code, so the order of these
    // entries is part of the stored data.
    FillPageBoxChoice(m_outBoxChoice);
    FillPageBoxChoice(m_clipBoxChoice);
}

// The pointer leads into the given record and lives no longer than it. ShowData dereferences the
// result for each id of kOptiDocChecks, so a new check box needs a line in the table and a case
// here.
bool* PnlOptiDoc::FlagOf(OptimizePara& para, int id) {
    switch (id) {
    case 3900: return &para.removeOutputIntent;
    case 3901: return &para.removeInvisible;
    case 3902: return &para.removeAlternateImages;
    case 3903: return &para.removeOutside;
    case 3905: return &para.removeThumbnails;
    case 3906: return &para.clipObjects;
    case 3908: return &para.removePrivateData;
    case 3909: return &para.removeTovanexComments;
    case 3910: return &para.removeThirdPartyComments;
    default: return nullptr;
    }
}

bool PnlOptiDoc::EnterPage() {
    ShowData();
    SetFocus();
    return true;
}

bool PnlOptiDoc::LeavePage() {
    CommitFocusedTextCtrl(this);
    return true;
}

void PnlOptiDoc::ShowData() {
    if (const OptimizePara* shown = m_data ? m_data->params() : nullptr) {
        // FlagOf wants a record to point into; a copy keeps the shown one untouched.
        OptimizePara p = *shown;
        // Setting a wxCheckBox from code sends no check box event, so showing the record is not
        // taken for an edit.
        for (const OptiDocCheck& c : kOptiDocChecks)
            if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(c.id)))
                box->SetValue(*FlagOf(p, c.id));
        m_outBoxChoice->SetSelection(optiDocBoxItem(p.outBox));
        m_clipBoxChoice->SetSelection(optiDocBoxItem(p.clipBox));
    }
    UpdateControls(ControlsUpdate::Full);
}

// Each page box choice is usable only while its switch in the record is on; without a record both
// are disabled.
void PnlOptiDoc::UpdateControls(ControlsUpdate) {
    const OptimizePara* p = m_data ? m_data->params() : nullptr;
    m_outBoxChoice->Enable(p && p->removeOutside);
    m_clipBoxChoice->Enable(p && p->clipObjects);
}

void PnlOptiDoc::OnCheckBox(wxCommandEvent& event) {
    if (!m_data || !m_data->params())
        return;
    bool* flag = FlagOf(*m_data->editParams(), event.GetId());
    if (!flag)
        return;
    *flag = event.IsChecked();
    // The flag must be stored by now, because the enabling reads the record and not the box. The
    // panel is told last, when record and controls agree.
    UpdateControls(ControlsUpdate::Full);
    NotifyChanged();
}

void PnlOptiDoc::OnChoice(wxCommandEvent& event) {
    event.Skip();
    const int id = event.GetId();
    if (!m_data || !m_data->params() || (id != kOptiDocOutBox && id != kOptiDocClipBox))
        return;
    const int n = event.GetSelection();
    // A choice without a selection reports -1, which must not reach the record.
    if (n < 0 || n >= kOptiDocBoxCount)
        return;
    OptimizePara* p = m_data->editParams();
    (id == kOptiDocOutBox ? p->outBox : p->clipBox) = n;
    NotifyChanged();
}
