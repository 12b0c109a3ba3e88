// The image-compression dialog.
#include "toolui/dlg_ima_compression.h"

#include <memory>

#include "pdf/cos/pdf_image_info.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Ties a compression kind to the key of the text it is offered under. CreateControls fills the
// choice from these rows and ChosenKind looks the chosen text up in them again, so a kind missing
// here can be neither offered nor recognised.
struct ImaCompressionItem {
    int kind;
    const char* key;
};

// In the order they are offered; no change comes last.
const ImaCompressionItem kImaCompressionItems[] = {
    {PDFImageInfo::kDCT, "IDS_CMM_FilterJPEG"},
    {PDFImageInfo::kFlate, "IDS_CMM_FilterZIP"},
    {PDFImageInfo::kJPX, "IDS_CMM_FilterJPEG2000"},
    {PDFImageInfo::kCCITT, "IDS_CMM_FilterCCITTFax"},
};

} // namespace

wxBEGIN_EVENT_TABLE(DlgImaCompression, RCImaCompression)
    EVT_BUTTON(wxID_ANY, DlgImaCompression::OnButton) wxEND_EVENT_TABLE()

        DlgImaCompression::DlgImaCompression(wxWindow* parent, DialogData* model)
    : RCImaCompression(parent), model_(model) {
    CreateControls();
    // Selecting an item from code sends no choice event, so the quality state is set by hand here,
    // after CreateControls has filled the choice it reads.
    UpdateQualityState();
    Layout();
}

DlgImaCompression::~DlgImaCompression() = default;

void DlgImaCompression::CreateControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    SetTitle(AppWxText("IDS_STAT_FILTER_IMA_TIP"));
    m_labelQuality->SetLabel(AppWxText("IDS_STAT_QUALITY"));
    m_labelQuality->SetToolTip(AppWxText("IDS_CMM_COMPR_QUALITY_Tip"));
    m_buttonOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_choiceFilter, m_labelQuality, m_percentQuality, m_buttonOK, m_buttonCancel})
        w->SetFont(normal);
    // The unique_ptr frees the image info when this method ends. Without a model or a selected
    // image no compression is offered, and the no-change item stands alone.
    std::unique_ptr<PDFImageInfo> info(model_ ? model_->GetSelectedImageInfo() : nullptr);
    const int current = info ? info->getCompression() : PDFImageInfo::kOther;
    m_choiceFilter->Clear();
    for (const ImaCompressionItem& item : kImaCompressionItems) {
        if (!info || !info->canCompress(item.kind))
            continue;
        // Flate and CCITT again would change nothing; JPEG and JPEG 2000 change the quality.
        if ((item.kind == PDFImageInfo::kFlate || item.kind == PDFImageInfo::kCCITT) &&
            current == item.kind)
            continue;
        m_choiceFilter->Append(AppWxText(item.key));
    }
    m_choiceFilter->Append(AppWxText("IDS_STAT_NO_CHOICE"));
    // Where a compression suits the image, this preselects one rather than no change, so OK
    // without touching the choice recompresses.
    m_choiceFilter->SetSelection(0);
    m_percentQuality->SetRange(1, 100);
    m_percentQuality->SetPrecision(0);
    m_percentQuality->SetValue(static_cast<double>(GetJpegQuality()));
    GetSizer()->SetSizeHints(this);
    Fit();
}

// Matches by text because skipped items shift the positions: for a Flate image that suits all four
// kinds, position 1 is JPEG 2000, while row 1 of the table is ZIP. The no-change text has no row
// and gives 0.
int DlgImaCompression::ChosenKind() const {
    const wxString chosen = m_choiceFilter->GetStringSelection();
    for (const ImaCompressionItem& item : kImaCompressionItems)
        if (chosen == AppWxText(item.key))
            return item.kind;
    return 0;
}

void DlgImaCompression::UpdateQualityState() {
    const int kind = ChosenKind();
    const bool quality = kind == PDFImageInfo::kDCT || kind == PDFImageInfo::kJPX;
    m_labelQuality->Enable(quality);
    m_percentQuality->Enable(quality);
}

void DlgImaCompression::OnFilterChoice(wxCommandEvent& event) {
    UpdateQualityState();
    event.Skip();
}

void DlgImaCompression::OnQualityKillFocus(wxFocusEvent& event) {
    // Read back through the entry, which clamps the value and shows it clamped.
    if (m_percentQuality->IsModified())
        m_percentQuality->SetValue(m_percentQuality->GetValue());
    event.Skip();
}

void DlgImaCompression::OnButton(wxCommandEvent& event) {
    // A number still being typed must reach its entry before the quality is read below. Adding 0.5
    // before the cast rounds to the nearest whole number: 84.6 gives 85, not 84.
    CommitFocusedTextCtrl(this);
    if (event.GetId() == wxID_OK && model_)
        model_->SetImageCompression(ChosenKind(),
                                    static_cast<int>(m_percentQuality->GetValue() + 0.5));
    EndModal(event.GetId());
}
