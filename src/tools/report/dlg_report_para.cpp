// The profile editor dialog and its page notebooks.
#include "tools/report/dlg_report_para.h"

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/text_with_name.h"
#include "tools/report/base_rep_para.h"
#include "tools/report/pnl_rep_para_colors.h"
#include "tools/report/pnl_rep_para_content.h"
#include "tools/report/pnl_rep_para_fonts.h"
#include "tools/report/pnl_rep_para_general.h"
#include "tools/report/pnl_rep_para_images.h"
#include "tools/report/pnl_rep_para_pages.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

using PanelMaker = wxWindow* (*)(wxWindow* parent, ReportData* model);

// One tab of an inner notebook: the key of its caption and the function that builds its panel.
// Nothing is created until make is called.
struct InnerPage {
    const char* caption;
    PanelMaker make;
};

// The check panels of each page notebook, in tab order.
template <typename Panel>
wxWindow* editorMake(wxWindow* parent, ReportData* model) {
    // A constructor has no address to store in a table, so each panel class gets an instance of
    // this function, all with the PanelMaker signature. The wx parent owns the new panel and
    // deletes it.
    return new Panel(parent, model);
}

// The kind selects the tabs, for example 2 gives General, characters and font types. An unknown
// kind gives an empty list, and CreatePages then adds no notebook for it.
std::vector<InnerPage> editorInnerPages(int kind) {
    switch (kind) {
    case 0:
        return {{"IDS_STAT_TRIM_BOX", &editorMake<PnlRepParaPages1>},
                {"IDS_STAT_OTHER", &editorMake<PnlRepParaPages2>}};
    case 1:
        return {{"IDS_STAT_RESOLUTION", &editorMake<PnlRepParaImages1>},
                {"IDS_STAT_OTHER", &editorMake<PnlRepParaImages2>}};
    case 2:
        return {{"IDS_STAT_GENERAL", &editorMake<PnlRepParaFonts1>},
                {"IDS_STAT_FONTCHAR", &editorMake<PnlRepParaFontChar>},
                {"IDS_STAT_FONTTYPE", &editorMake<PnlRepParaFonts2>}};
    case 3:
        return {{"IDS_STAT_GENERAL", &editorMake<PnlRepParaColors1>},
                {"IDS_CMM_ColorSpaces", &editorMake<PnlRepParaColorSpace>},
                {"IDS_CMM_Separations", &editorMake<PnlRepParaColors2>},
                {"IDS_STAT_COLNAMES", &editorMake<PnlRepParaColors3>},
                {"IDS_STAT_OVPRINT", &editorMake<PnlRepParaColors4>}};
    case 4:
        return {{"IDS_STAT_FUNCTIONS", &editorMake<PnlRepParaContent1>},
                {"IDS_STAT_OTHER", &editorMake<PnlRepParaContent2>},
                {"IDS_STAT_COMPLEXITY", &editorMake<PnlRepParaContent3>}};
    default:
        return {};
    }
}

// The page notebooks of the dialog, in tab order, with their check group's kind.
struct OuterBook {
    const char* caption;
    int kind;
};
// A new notebook needs an entry here, a larger array size and a case in editorInnerPages. Raising
// the size alone would leave a zero-filled entry with a null caption and kind 0, a second Pages
// notebook.
constexpr OuterBook kEditorBooks[5] = {{"IDS_STAT_PAGES", 0},
                                       {"IDS_STAT_IMAGES", 1},
                                       {"IDS_STAT_FONTS", 2},
                                       {"IDS_STAT_COLORS", 3},
                                       {"IDS_GeoContentTitle", 4}};

// Resolves links and dot segments, so "/a/b/../c" becomes "/a/c" if b is a plain folder. The end
// of the path need not exist. If resolving fails, the path comes back unchanged and the comparison
// falls to its plain text.
std::string editorCanonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
    return error ? path : p.string();
}

} // namespace

// ---- page notebook ----

PnlRepParaPageNB::PnlRepParaPageNB(wxWindow* parent, ReportData* model, int kind)
    : RCRepParaPageNB(parent), kind_(kind) {
    m_bookChecks->SetFont(GetDialogFont(DialogWeight::Normal));
    for (const InnerPage& p : editorInnerPages(kind))
        m_bookChecks->AddPage(p.make(m_bookChecks, model), AppWxText(p.caption), false);
    Layout();
}

// Null if no tab is selected (index -1) or if the page is not a DialogBasic; the callers test for
// it.
DialogBasic* PnlRepParaPageNB::CurrentPanel() const {
    const int n = m_bookChecks->GetSelection();
    return n < 0 ? nullptr
                 : dynamic_cast<DialogBasic*>(m_bookChecks->GetPage(static_cast<size_t>(n)));
}

// Entering and leaving are passed on to the inner tab on show. The result is true even if there is
// no panel to pass them to.
bool PnlRepParaPageNB::EnterPage() {
    if (DialogBasic* panel = CurrentPanel())
        panel->EnterPage();
    return true;
}

bool PnlRepParaPageNB::LeavePage() {
    if (DialogBasic* panel = CurrentPanel())
        panel->LeavePage();
    return true;
}

// Tells the shown panel alone about a new length unit. A panel that doesn't derive from
// BaseRepPara makes the cast null and is passed over.
void PnlRepParaPageNB::RefreshPage() {
    if (auto* panel = dynamic_cast<BaseRepPara*>(CurrentPanel()))
        panel->UnitsChanged();
}

void PnlRepParaPageNB::OnPageChanged(wxNotebookEvent& event) {
    const int old = event.GetOldSelection();
    // With no earlier tab (old is -1) nothing is left or entered here; EnterPage does that for the
    // first panel. On a change from tab 0 to 2, panel 0 is left before panel 2 is entered, so the
    // two are never active together through this handler.
    if (old >= 0) {
        if (auto* page =
                dynamic_cast<DialogBasic*>(m_bookChecks->GetPage(static_cast<size_t>(old))))
            page->LeavePage();
        const int now = event.GetSelection();
        if (now >= 0)
            if (auto* page =
                    dynamic_cast<DialogBasic*>(m_bookChecks->GetPage(static_cast<size_t>(now))))
                page->EnterPage();
    }
    event.Skip();
}

// ---- dialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(DlgReportPara, RCRepPara)
    EVT_BUTTON(wxID_ANY, DlgReportPara::OnButton)
    EVT_CLOSE(DlgReportPara::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgReportPara::DlgReportPara(wxWindow* parent, ReportData* model)
    : RCRepPara(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(498, 480),
                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      DialogCommon(model ? model->runContext() : nullptr), model_(model) {
    // The dialog's own notebook is registered as secondBook, the same way DlgReport registers its
    // book.
    secondBook = m_bookParameters;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxButton* b : {m_buttonSaveAs, m_buttonSaveClose, m_buttonCancel})
        b->SetFont(font);
    m_bookParameters->SetFont(font);
    m_buttonSaveClose->SetLabel(AppWxText("IDS_BUTT_SAVE_CLOSE"));
    m_buttonSaveAs->SetLabel(AppWxText("IDS_BUTT_SAVE_AS"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    m_choiceUnit->SetFont(font);
    m_choiceUnit->Clear();
    FillLengthUnitChoice(m_choiceUnit);
    const int unit = model_->lengthUnit();
    // A unit outside the list selects nothing: with three entries, 0 to 2 are taken, and 3 or -1
    // gives an empty choice.
    m_choiceUnit->SetSelection(
        unit >= 0 && unit < static_cast<int>(m_choiceUnit->GetCount()) ? unit : wxNOT_FOUND);
    SetTitle(AppWxText("IDS_STAT_SETTINGS") + ":  " +
             wxString::FromUTF8(model_->GetCurrentSetName()));
    CreatePages();
    // Bound after CreatePages, so adding the pages doesn't run the handler on a half-built dialog.
    m_bookParameters->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgReportPara::OnBookPageChanged, this);
    // Shown, the pages measure what the toolkit really draws: the notebook follows them.
    FitOnEachSize(m_bookParameters, [this] { FitBook(); });
    // The dialog is placed and sized first; FitBook then enlarges it if the pages need more, and
    // never shrinks it.
    PlaceFromPalette(parent);
    FitBook();
    Layout();
}

DlgReportPara::~DlgReportPara() {
    // Unbound while the dialog is still whole, so that no page change during the notebook's
    // teardown reaches its handler.
    m_bookParameters->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgReportPara::OnBookPageChanged,
                             this);
}

DialogData* DlgReportPara::GetDialogData() {
    return model_;
}

// The three single panels take indexes 0 to 2 and the nested notebooks follow from 3. All share
// the one model, which this dialog doesn't delete.
void DlgReportPara::CreatePages() {
    m_bookParameters->AddPage(new PnlRepParaDescr(m_bookParameters, model_),
                              AppWxText("IDS_STAT_DESCRIPTION"), false);
    m_bookParameters->AddPage(new PnlRepParaDoc(m_bookParameters, model_),
                              AppWxText("IDS_STAT_DOC"), false);
    m_bookParameters->AddPage(new PnlRepParaPDFX(m_bookParameters, model_),
                              AppWxText("IDS_STAT_PDFX"), false);
    for (const OuterBook& b : kEditorBooks)
        if (!editorInnerPages(b.kind).empty())
            m_bookParameters->AddPage(new PnlRepParaPageNB(m_bookParameters, model_, b.kind),
                                      AppWxText(b.caption), false);
}

// Opens the dialog over the palette's top window, slightly wider than it. At scale 1.5 a palette
// 600 wide gives 600 + 45 = 645, and a height of 480 becomes 720. The width is then capped to the
// screen and both sizes are raised to the sizer's minimum, so that minimum wins over the screen.
void DlgReportPara::PlaceFromPalette(wxWindow* parent) {
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    // The pages ask for their room: the dialog is at least what its sizer needs.
    wxSize least = GetSizer() ? GetSizer()->CalcMin() : wxSize(0, 0);
    least.IncTo(GetMinSize());
    const double scale = GetDisplayScale();
    int width = GetSize().x, height = GetSize().y;
    if (top && top != this) {
        SetPosition(top->GetScreenPosition());
        // The palette's width is one of the screen already: only the margin is one of 96 dpi.
        width = top->GetSize().x + static_cast<int>(scale * 30);
    }
    height = static_cast<int>(scale * height);
    // Asked after SetPosition, so the screen is the one the dialog was moved to. A room of zero
    // means no cap.
    if (const wxSize room = RoomOnItsScreen(this); room.x > 0)
        width = std::min(width, room.x);
    width = std::max(width, least.x);
    height = std::max(height, least.y);
    SetSize(width, height);
    // Lets the user shrink the dialog by 10 pixels at most, and not below the sizer's minimum: 645
    // wide with a least width of 640 can go down to 640, not 635.
    SetMinSize(wxSize(std::max(width - 10, least.x), std::max(height - 10, least.y)));
}

// Raises the notebook's minimum size, and the dialog with it, to fit the largest page. It only
// grows: switching to a smaller page changes nothing.
void DlgReportPara::FitBook() {
    // The notebook asks no room of its pages: at least the largest page and the tabs' frame.
    wxSize least(0, 0);
    for (size_t i = 0; i < m_bookParameters->GetPageCount(); ++i) {
        wxWindow* page = m_bookParameters->GetPage(i);
        // wx caches best sizes, so without this a page that has built its contents since would
        // still report its old size.
        page->InvalidateBestSize();
        least.IncTo(page->GetBestSize());
        if (wxSizer* sizer = page->GetSizer())
            least.IncTo(sizer->CalcMin());
    }
    // Until the shown page has been laid out inside the book, the tab height stands in for the
    // frame. After that the real difference is used: a book of 446 x 380 around a page of 440 x
    // 350 gives 6 x 30.
    wxSize frame(0, m_bookParameters->GetTabCtrlHeight());
    if (const wxWindow* shown = m_bookParameters->GetCurrentPage())
        if (shown->GetSize().y > 0 && m_bookParameters->GetSize().y > shown->GetSize().y)
            frame = m_bookParameters->GetSize() - shown->GetSize();
    least += frame;
    const wxSize current = m_bookParameters->GetMinSize();
    // This return also ends the cycle: the resizing below can bring FitOnEachSize back here, and
    // the second pass finds nothing left to grow.
    if (least.x <= current.x && least.y <= current.y)
        return;
    // Each direction keeps its larger value: a need of 480 x 350 against a current 500 x 300 gives
    // 500 x 350.
    least.IncTo(current);
    m_bookParameters->SetMinSize(least);
    // Client sizes: the frame's decorations are not known before the dialog is shown.
    const wxSize need = GetSizer() ? GetSizer()->CalcMin() : GetClientSize();
    const wxSize have = GetClientSize();
    if (need.x > have.x || need.y > have.y)
        SetClientSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
    SetMinClientSize(need);
    Layout();
}

// Enters the current page, which may build its contents, and so fits the book afterwards. The
// buttons are set on each entry from the state of the current set.
bool DlgReportPara::EnterPage() {
    if (auto* page = dynamic_cast<DialogBasic*>(GetPage(-1)))
        page->EnterPage();
    FitBook();
    const std::string name = model_->GetCurrentSetName();
    // Save and close overwrites the current set, so it needs a profile that isn't the document's,
    // can be written and has no reserved name. Save As takes a new name and stays enabled.
    const bool own = !model_->DocumentHasProfile() && model_->IsCurrentSetWritable() &&
                     !model_->IsReservedSetName(name.c_str());
    m_buttonSaveClose->Enable(own);
    m_buttonSaveAs->Enable(true);
    return true;
}

bool DlgReportPara::LeavePage() {
    LeaveCurrentPage();
    return true;
}

void DlgReportPara::OnBookPageChanged(wxAuiNotebookEvent& event) {
    // The shared handler has to run first, since it enters the new page and FitBook measures the
    // result.
    OnPageChanged(event);
    // A check panel builds its contents on its first entry: the dialog grows to them.
    FitBook();
}

// Names the current set, for either way of saving. The dialog stays open after it, so the edits
// can be saved another way.
void DlgReportPara::ShowWriteError() {
    const wxString name = wxString::FromUTF8(model_->GetCurrentSetName());
    ShowMessageDlg(
        this, TextWithName(AppWxText("IDS_FILE_WRITE_ERR").ToStdWstring(), name.ToStdWstring()),
        wxOK | wxICON_ERROR);
}

// Compares the folder of the chosen file with the settings folder after resolving both. Trailing
// slashes are cut first so they can't make equal folders differ; the size test keeps a bare "/"
// intact. A path without a folder part is refused.
bool DlgReportPara::IsInSettingsFolder(const wxString& path) const {
    const std::string chosen = wxFileName(path).GetPath().ToStdString(wxConvUTF8);
    std::string folder = model_->GetSettingsFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return !chosen.empty() && editorCanonical(chosen) == editorCanonical(folder);
}

void DlgReportPara::OnButton(wxCommandEvent& event) {
    // Text still being edited in the focused field has to reach the model before either save
    // below.
    CommitFocusedTextCtrl(this);
    if (ToolRunContext* context = model_->runContext())
        context->ClearMessageList();
    switch (event.GetId()) {
    case kSaved:
        // A null name saves under the current set's own name, where Save As passes a new one. On
        // failure the dialog stays open.
        if (!model_->SelectSetByName(nullptr)) {
            ShowWriteError();
            return;
        }
        Finish(kSaved);
        return;
    case kSavedAs: {
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model_);
        const wxString filter = "Preflight files (*.hpp)|*.hpp";
        wxString chosen;
        if (chooser.ShowFileDialog(this, wxString::FromUTF8(model_->GetSettingsFolder()),
                                   wxString::FromUTF8(model_->GetCurrentSetName()), &chosen,
                                   "IDS_STAT_SAVE_AS", nullptr, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                                   &filter) != wxID_OK)
            return;
        // The model receives the bare file name further down, so a folder picked elsewhere would
        // be lost: "/tmp/a.hpp" would arrive as "a.hpp". Such a choice is refused instead.
        if (!IsInSettingsFolder(chosen)) {
            ShowMessageDlg(this, AppWxText("IDS_PARA_WrongDir"), wxOK | wxICON_ERROR);
            return;
        }
        ShowBusyCursor(true);
        const std::string name = wxFileName(chosen).GetFullName().ToStdString(wxConvUTF8);
        const bool ok = model_->SelectSetByName(name.c_str());
        // The busy cursor ends before the result is looked at, so it is off while the error
        // message waits for an answer.
        ShowBusyCursor(false);
        if (!ok) {
            ShowWriteError();
            return;
        }
        Finish(kSavedAs);
        return;
    }
    default:
        // Other buttons, Cancel among them, close the dialog with their own id as the result and
        // save nothing here.
        Finish(event.GetId());
    }
}

// Closing the window counts as cancelling. The event isn't skipped, so Finish alone decides how
// the dialog ends.
void DlgReportPara::OnClose(wxCloseEvent&) {
    Finish(kCancelled);
}

// EndModal is valid just for a dialog run with ShowModal. Shown otherwise, it stores the result
// and hides, and whoever created the dialog still has to destroy it.
void DlgReportPara::Finish(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void DlgReportPara::OnChoice(wxCommandEvent& event) {
    // Command events travel up from child windows, so choices made inside the pages can arrive
    // here as well and must not be taken for the unit.
    if (event.GetEventObject() != m_choiceUnit)
        return;
    // The list index is the unit number itself, so the order of the list must match the model's
    // units. An empty selection (-1) isn't stored.
    if (m_choiceUnit->GetSelection() >= 0)
        model_->SetLengthUnit(m_choiceUnit->GetSelection());
    // The single panels (Description, Document, PDF/X) fail this cast and get no refresh; a page
    // notebook passes it to its shown panel.
    if (auto* book = dynamic_cast<PnlRepParaPageNB*>(GetPage(-1)))
        book->RefreshPage();
}
