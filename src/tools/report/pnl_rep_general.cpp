// The report tool's general page.
#include "tools/report/pnl_rep_general.h"

#include "settings/report_preferences.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The severity of check boxes 2122..2125 and the group of 2126..2130.
constexpr int kGeneralSeverities[4] = {4, 3, 1, 2};
// The position in this table is the box's offset from 2126 and also its place in the groups array
// of UpdateControls, so all three must change together. Offset 2, for example, is group 3 and
// m_checkFonts.
constexpr int kGeneralGroups[5] = {2, 4, 3, 5, 6};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlRepGeneral, RCRepGeneral)
    EVT_COMMAND_RANGE(2122, 2125, wxEVT_CHECKBOX, PnlRepGeneral::OnSeverity)
    EVT_COMMAND_RANGE(2126, 2130, wxEVT_CHECKBOX, PnlRepGeneral::OnCategory)
wxEND_EVENT_TABLE()
// clang-format on

PnlRepGeneral::PnlRepGeneral(wxWindow* parent, ReportData* model)
    : RCRepGeneral(parent), model_(model) {
    // The layout gives the headings their bold font and every other control the normal one.
    m_labelLimits->SetLabel(AppWxText("IDS_STAT_LIMITS"));
    m_labelMaxDetails->SetLabel(AppWxText("IDS_STAT_MAX_DETAILS"));
    m_labelMaxAnnotations->SetLabel(AppWxText("IDS_STAT_MAX_ANNOTATIONS"));
    m_labelMaxRecords->SetLabel(AppWxText("IDS_STAT_MAX_RECORDS"));
    m_labelMaxRecords->SetToolTip(AppWxText("IDS_STAT_MAX_RECORDS_TIP"));
    m_labelFormats->SetLabel(AppWxText("IDS_STAT_FORMATS"));
    m_labelLength->SetLabel(AppWxText("IDS_STAT_LENGTH"));
    m_labelResolution->SetLabel(AppWxText("IDS_STAT_RESOLUTION"));
    m_labelPaper->SetLabel(AppWxText("IDS_STAT_PAPER"));
    m_labelNaviFilter->SetLabel(AppWxText("IDS_STAT_NAVIGATE") + " " + AppWxText("IDS_SCR_FILTER"));
    m_labelType->SetLabel(AppWxText("IDS_STAT_TYPE"));
    m_checkError->SetLabel(AppWxText("IDS_PDFR_GENUI_ERRO"));
    m_checkWarning->SetLabel(AppWxText("IDS_PDFR_GENUI_WARN"));
    m_checkFixed->SetLabel(AppWxText("IDS_STAT_CORRECTED"));
    m_checkInfo->SetLabel(AppWxText("IDS_PDFR_GENUI_INFO"));
    m_labelCategory->SetLabel(AppWxText("IDS_STAT_CATEGORY"));
    m_checkPages->SetLabel(AppWxText("IDS_STAT_PAGES"));
    m_checkImages->SetLabel(AppWxText("IDS_STAT_IMAGES"));
    m_checkFonts->SetLabel(AppWxText("IDS_STAT_FONTS"));
    m_checkColors->SetLabel(AppWxText("IDS_STAT_COLORS"));
    m_checkContent->SetLabel(AppWxText("IDS_GeoContentTitle"));
    // Both unit lists are filled here because UpdateControls later only selects an entry by index.
    FillLengthUnitChoice(m_choiceLength);
    FillResolutionUnitChoice(m_choiceResolution);
    m_choicePaper->Clear();
    // The order matters: index 0 stands for the narrow paper both when the selection is set below
    // and when LeavePage reads it.
    m_choicePaper->Append(AppWxText("IDS_CMBO_DINA4"));
    m_choicePaper->Append(AppWxText("IDS_CMBO_USLETTER"));
    // The ranges are set before the values, so each value meets its final limits.
    m_valueMaxDetails->SetRange(0, 99);
    m_valueMaxAnnotations->SetRange(0, 99);
    m_valueMaxRecords->SetRange(1, 100000);
    // The limits and the paper are read once; the page keeps what it showed.
    m_valueMaxDetails->SetValue(model_->GetMaxDetails());
    m_valueMaxAnnotations->SetValue(model_->GetMaxAnnots());
    m_valueMaxRecords->SetValue(model_->recordLimit);
    m_choicePaper->SetSelection(IsReportPaperNarrow() ? 0 : 1);
    // The given size is a least size: the texts set here may need more.
    wxSize least = GetMinSize();
    // IncTo raises width and height separately: 300x200 against a needed 280x240 becomes 300x240.
    least.IncTo(GetSizer()->GetMinSize());
    SetMinSize(least);
    Layout();
}

// Refreshes only the units and filter boxes; the limits and paper keep the entries made since
// construction.
bool PnlRepGeneral::EnterPage() {
    UpdateControls(ControlsUpdate::Full);
    return true;
}

// Writes back what has no handler of its own. The filter boxes are absent because OnSeverity and
// OnCategory have already stored them.
bool PnlRepGeneral::LeavePage() {
    model_->SetMaxDetails(m_valueMaxDetails->GetValue());
    model_->SetMaxAnnots(m_valueMaxAnnotations->GetValue());
    model_->recordLimit = m_valueMaxRecords->GetValue();
    // GetSelection gives -1 when nothing is chosen; max turns that into the first unit, so no
    // negative index reaches the model.
    model_->SetLengthUnit(std::max(m_choiceLength->GetSelection(), 0));
    model_->SetResolutionUnit(std::max(m_choiceResolution->GetSelection(), 0));
    // True means the first paper entry. No selection (-1) counts as that one too, and only index 1
    // gives false.
    model_->SetPaperSize(m_choicePaper->GetSelection() <= 0);
    return true;
}

// The argument is ignored, so every call refreshes everything. Setting a wxCheckBox from code
// sends no event, so the filter handlers do not run from here.
void PnlRepGeneral::UpdateControls(ControlsUpdate) {
    m_choiceLength->SetSelection(model_->lengthUnit());
    m_choiceResolution->SetSelection(model_->resolutionUnit());
    // Same order as kGeneralSeverities: m_checkFixed at index 2 pairs with severity 1.
    wxCheckBox* const severities[4] = {m_checkError, m_checkWarning, m_checkFixed, m_checkInfo};
    for (int i = 0; i < 4; ++i)
        severities[i]->SetValue(model_->statusFilter(kGeneralSeverities[i]));
    wxCheckBox* const groups[5] = {m_checkPages, m_checkImages, m_checkFonts, m_checkColors,
                                   m_checkContent};
    for (int i = 0; i < 5; ++i)
        groups[i]->SetValue(model_->categoryFilter(kGeneralGroups[i]));
}

// The id gives the table index: 2124 is index 2, hence severity 1.
void PnlRepGeneral::OnSeverity(wxCommandEvent& event) {
    const int i = event.GetId() - 2122;
    if (i >= 0 && i < 4)
        model_->SetStatusFilter(kGeneralSeverities[i], event.IsChecked());
}

void PnlRepGeneral::OnCategory(wxCommandEvent& event) {
    // Box 2130 gives index 4 and so group 6; the test below keeps the index inside the table
    // should the event range ever grow.
    const int i = event.GetId() - 2126;
    if (i >= 0 && i < 5)
        model_->SetCategoryFilter(kGeneralGroups[i], event.IsChecked());
}
