// The report tool's history page.
#include "tools/report/pnl_rep_history.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include <string>

#include "base/obj_list.h"
#include "settings/report_preferences.h"
#include "tools/report/report_data.h"
#include "tools/report/report_default_button.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The images of the list: information, warning, error, fixed, and information again for a run
// without any message.
constexpr int kHistoryImages[5] = {501, 502, 503, 504, 501};
// Row icon by the entry's status (0 information, 1 warnings, 2 errors, 3 fixes, 4 nothing).
constexpr int kHistoryIconOfStatus[5] = {0, 1, 2, 3, 4};
constexpr int kHistoryCountWidth = 40;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlRepHistory, RCRepHistory)
    EVT_BUTTON(wxID_ANY, PnlRepHistory::OnButton)
wxEND_EVENT_TABLE()
// clang-format on

PnlRepHistory::PnlRepHistory(wxWindow* parent, ReportData* model)
    : RCRepHistory(parent), model_(model), images_(std::make_unique<wxImageList>(16, 16, true, 5)) {
    m_buttonOpenDocument->SetLabel(AppWxText("IDS_BUTT_OPEN_DOC"));
    m_buttonOpenReport->SetLabel(AppWxText("IDS_BUTT_OPEN_REPORT"));
    m_buttonClear->SetLabel(AppWxText("IDS_STAT_RESET"));
    for (int id : kHistoryImages)
        images_->Add(LoadToolBitmap(id));
    m_listHistory->SetImageList(images_.get(), wxIMAGE_LIST_SMALL);
    // A long document name scrolls the counts aside: the bar shows that they are there.
    UseLastingScrollBars(m_listHistory);
    m_listHistory->InsertColumn(0, AppWxText("IDS_STAT_DOC"), wxLIST_FORMAT_LEFT);
    // The count columns show the level's image as their header.
    const int headerImages[4] = {2, 1, 0, 3};
    for (int c = 1; c <= 4; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_FORMAT | wxLIST_MASK_WIDTH);
        column.SetImage(headerImages[c - 1]);
        column.SetAlign(wxLIST_FORMAT_RIGHT);
        column.SetWidth(kHistoryCountWidth);
        m_listHistory->InsertColumn(c, column);
    }
    // The given size is a least size: the texts set here may need more.
    wxSize least = GetMinSize();
    least.IncTo(GetSizer()->GetMinSize());
    SetMinSize(least);
    Layout();
    // The layout made the open button the default: it is so only while the page is current.
    DropPageDefaultButton(m_buttonOpenDocument);
    // The documents' column takes what the counts leave of the list; a name longer than that
    // scrolls, rather than ending in "...".
    namesFill_ = FillFirstColumn(m_listHistory, FirstColumn::TextsWhole, kLeastNameColumn);
}

PnlRepHistory::~PnlRepHistory() {
    m_listHistory->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

bool PnlRepHistory::EnterPage() {
    UpdateControls(ControlsUpdate::Full);
    MakePageDefaultButton(m_buttonOpenDocument);
    return true;
}

bool PnlRepHistory::LeavePage() {
    DropPageDefaultButton(m_buttonOpenDocument);
    if (ToolRunContext* context = model_->runContext())
        context->ClearMessageList();
    return true;
}

void PnlRepHistory::UpdateControls(ControlsUpdate) {
    FillHistoryList();
    UpdateEnabling();
    UpdatePage(kNoWidthChange, kIsCurrentPage);
}

void PnlRepHistory::FillHistoryList() {
    m_listHistory->DeleteAllItems();
    ObjList* history = ReportHistory();
    if (!history)
        return;
    long row = 0;
    for (int32_t i = 0; i < history->count(); ++i) {
        auto* entry = dynamic_cast<ReportDetails*>(history->at(i));
        if (!entry)
            continue;
        const int status = entry->GetStatus();
        m_listHistory->InsertItem(row, wxString::FromUTF8(entry->GetDocumentName()),
                                  kHistoryIconOfStatus[status >= 0 && status < 5 ? status : 4]);
        const int counts[4] = {entry->errors, entry->warnings, entry->information, entry->fixed};
        for (int c = 0; c < 4; ++c)
            m_listHistory->SetItem(row, c + 1, wxString::Format("%d", counts[c]));
        ++row;
    }
    FitFirstColumn(m_listHistory, FirstColumn::TextsWhole, kLeastNameColumn);
}

ReportDetails* PnlRepHistory::EntryOf(long row) const {
    ObjList* history = ReportHistory();
    if (!history || row < 0 || row >= history->count())
        return nullptr;
    return dynamic_cast<ReportDetails*>(history->at(static_cast<int32_t>(row)));
}

long PnlRepHistory::SelectedRow() const {
    return m_listHistory->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void PnlRepHistory::UpdateEnabling() {
    const bool rows = m_listHistory->GetItemCount() > 0;
    const bool selected = SelectedRow() >= 0;
    m_buttonClear->Enable(rows);
    m_buttonOpenDocument->Enable(selected);
    m_buttonOpenReport->Enable(selected);
}

void PnlRepHistory::UpdatePage(int, bool) {
    // The list's own size drives its columns (namesFill_): a width change to come is left to it.
    FitFirstColumn(m_listHistory, FirstColumn::TextsWhole, kLeastNameColumn);
}

void PnlRepHistory::OnButton(wxCommandEvent& event) {
    ToolRunContext* context = model_->runContext();
    switch (event.GetId()) {
    case 2118:
        if (ReportDetails* entry = EntryOf(SelectedRow()))
            entry->OpenDocument(context);
        break;
    case 2119:
        if (ReportDetails* entry = EntryOf(SelectedRow())) {
            // The report's window comes to the front; the palette stays where it is.
            entry->OpenReport(context);
        }
        break;
    case 2120:
        m_listHistory->DeleteAllItems();
        if (ObjList* history = ReportHistory())
            history->clear(true);
        if (context)
            context->ClearMessageList();
        UpdateEnabling();
        break;
    default:
        event.Skip();
    }
}

void PnlRepHistory::OnLeftUp(wxMouseEvent& event) {
    UpdateEnabling();
    event.Skip();
}

void PnlRepHistory::OnListItemSelected(wxListEvent& event) {
    UpdateEnabling();
    event.Skip();
}

long PnlRepHistory::RowAt(const wxPoint& point) const {
    if (m_listHistory->GetItemCount() == 0 || point.x >= m_listHistory->GetColumnWidth(0))
        return -1;
    wxRect first;
    if (!m_listHistory->GetItemRect(0, first))
        return -1;
    int height = first.height;
    if (height < 1)
        height = 17;
    if (point.y < first.y)
        return -1;
    const long row = (point.y - first.y) / height;
    return row < m_listHistory->GetItemCount() ? row : -1;
}

void PnlRepHistory::OnMouseEvents(wxMouseEvent& event) {
    if (event.Moving() && m_listHistory->GetItemCount() > 0 &&
        event.GetPosition().x < m_listHistory->GetColumnWidth(0)) {
        const ReportDetails* entry = EntryOf(RowAt(event.GetPosition()));
        m_listHistory->SetToolTip(entry ? wxString::FromUTF8(entry->documentPath.narrow())
                                        : wxString());
    }
    event.Skip();
}
