// The geometry tool's palette page.
#include "tools/geometry/dlg_geometry.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <string>

#include "base/checked_format.h"
#include "pdf/doc/page_range.h"
#include "settings/geometry_data.h"
#include "settings/split_data.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/pnl_geom_bleed.h"
#include "tools/geometry/pnl_geom_content.h"
#include "tools/geometry/pnl_geom_format.h"
#include "tools/geometry/pnl_geom_marks.h"
#include "tools/geometry/pnl_geom_page_sizes.h"
#include "tools/geometry/pnl_geom_proof_color.h"
#include "tools/geometry/pnl_geom_split.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the geometry page is tool 1.
const bool gGeometryRegistered = RegisterPalettePanel<DlgGeometry>();

// Host key codes of the page view.
constexpr int kGeoKeyEnter = 13;

} // namespace

// The order of the steps matters. The model must exist before InitControls reads its unit and page
// range, and the pages must exist before the minimum size is taken, because CreatePages gives the
// notebook the size that the sizer then reports. No document is attached here; that waits for
// EnterPage.
DlgGeometry::DlgGeometry(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCGeomMain(parent), DialogCommon(context) {
    // The notebook is an AUI notebook: the common part knows it as its second book.
    secondBook = m_notebook;
    paletteSizer = container;
    GetData();
    InitControls();
    CreatePages();
    // Made 130 high, the panel asks the palette for the room its pages need.
    SetMinSize(GetSizer()->GetMinSize());
    Layout();
    PlaceInPalette(this, container);
    PushTBEvtHandlers(this);
}

// Also covers destruction without a preceding LeavePage: bound_ tells whether the handlers are
// still connected. They have to go while this object is whole, since the notebook is a child
// window and outlives this destructor body.
DlgGeometry::~DlgGeometry() {
    PopTBEvtHandlers(this);
    if (bound_) {
        m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgGeometry::OnBookPageChanged, this);
        Unbind(wxEVT_KEY_DOWN, &DlgGeometry::OnPanelKeyDown, this);
    }
    ReleaseData();
}

GeometryData* DlgGeometry::GetData() {
    return ModelMadeOnFirstUse(model_);
}

DialogData* DlgGeometry::GetDialogData() {
    return model_.get();
}

// The document is detached while the model is still held; only then is the reference dropped. A
// later GetData would make a new, empty model.
void DlgGeometry::ReleaseData() {
    DetachModelDocument(model_.get());
    model_ = ObjRef<GeometryData>();
}

void DlgGeometry::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_unitChoice, m_pageFromLabel, m_pageFromCtrl, m_pageToLabel, m_pageToCtrl,
             m_pageListText, m_pageRangeChoice, m_undoButton, m_applyButton})
        w->SetFont(font);
    m_pageFromLabel->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_pageToLabel->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_undoButton->SetLabel(AppWxText("IDS_BUTT_UNDO"));
    m_applyButton->SetLabel(AppWxText("IDS_BUTT_APPLY"));
    m_unitChoice->Clear();
    FillLengthUnitChoice(m_unitChoice);
    const int unit = GetData()->lengthUnit();
    // A stored unit outside 0..3 falls back to the first row, so the choice is not left without a
    // selection.
    m_unitChoice->SetSelection(unit >= 0 && unit < 4 ? unit : 0);
    m_pageRangeChoice->Clear();
    for (const char* key :
         {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even", "IDS_Page_Odd",
          "IDS_STAT_LIST"})
        m_pageRangeChoice->Append(AppWxText(key));
    // Mode 0 selects the first row, the current page; every other mode starts on the second row,
    // all pages.
    m_pageRangeChoice->SetSelection(GetData()->pageRange().mode() == 0 ? 0 : 1);
}

// The pages are created in the order of PageIndex, and the titles array follows the same order,
// because the notebook's selection is used directly as the index into pages_. The page-changed
// handler is bound only in EnterPage, so adding the tabs here does not run it.
void DlgGeometry::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    m_notebook->SetWindowStyleFlag(m_notebook->GetWindowStyleFlag() | wxAUI_NB_SCROLL_BUTTONS);
    GetData();
    pages_[kPageSizes] = new PnlGeomPageSizes(m_notebook, this);
    pages_[kPageProofColor] = new PnlGeomProofColor(m_notebook, this);
    pages_[kPageFormat] = new PnlGeomFormat(m_notebook, this);
    pages_[kPageSplit] = new PnlGeomSplit(m_notebook, this);
    pages_[kPageContent] = new PnlGeomContent(m_notebook, this);
    pages_[kPageMarks] = new PnlGeomMarks(m_notebook, this);
    pages_[kPageBleed] = new PnlGeomBleed(m_notebook, this);
    const char* const titles[kPageCount] = {
        "IDS_GeoSizesTitle", "IDS_GeoProofColorTitle", "IDS_STAT_FORMAT", "IDS_GeoSpliTitle",
        "IDS_GeoContentTitle", "IDS_STAT_MARKS", "IDS_DLG_MP_BLEED"};
    for (int i = 0; i < kPageCount; ++i)
        m_notebook->AddPage(pages_[static_cast<size_t>(i)]->GetWindow(), AppWxText(titles[i]),
                            false);
    // The notebook asks for the room of its largest page and its tabs, so the palette never
    // shows a page cut off.
    wxSize least;
    // IncTo takes the larger value of each dimension separately: pages of 200 x 300 and 250 x 280
    // give 250 x 300. The tab strip's height is added once, after the loop.
    for (PnlGeomCommon* page : pages_) {
        wxWindow* w = page->GetWindow();
        least.IncTo(w->GetSizer() ? w->GetSizer()->GetMinSize() : w->GetBestSize());
        least.IncTo(w->GetMinSize());
    }
    least.y += m_notebook->GetTabCtrlHeight();
    m_notebook->SetMinSize(least);
}

// Without a selected tab the notebook reports -1, which gives null here. Callers have to check for
// that before they use the page.
PnlGeomCommon* DlgGeometry::CurrentGeomPage() const {
    const int n = CurrentGeomIndex();
    return n >= 0 && n < kPageCount ? pages_[static_cast<size_t>(n)] : nullptr;
}

int DlgGeometry::CurrentGeomIndex() const {
    return m_notebook->GetSelection();
}

// True also before a model exists. Only a model that has a low-resolution view turns it off.
bool DlgGeometry::UsesHostMode() {
    return !(model_ && model_->HasLowResView());
}

// Safe to call again while a document is attached: the attach step runs only when the model has no
// document view. Without a current document the page is still shown, and UpdateButtons keeps both
// buttons disabled.
bool DlgGeometry::EnterPage() {
    m_applyButton->SetDefault();
    GeometryData* model = GetData();
    if (!model->documentView() && CurrentDocument()) {
        ShowBusyCursor(true);
        if (UsesHostMode())
            ActivateForDoc(CurrentDocument());
        model->AttachDocument(runContext, CurrentDocument());
        ShowBusyCursor(false);
        ShowValues();
    }
    RegisterNotifications();
    EnablePageViewInput(true);
    ShowPage(-1);
    // Binding the same handler twice would make wxWidgets call it twice per event, so bound_ keeps
    // it to one connection. LeavePage and the destructor use the same flag.
    if (!bound_) {
        Bind(wxEVT_KEY_DOWN, &DlgGeometry::OnPanelKeyDown, this);
        m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgGeometry::OnBookPageChanged, this);
        bound_ = true;
    }
    return true;
}

// Undoes EnterPage. The current notebook page leaves first, while the document is still attached,
// because its own leaving erases its overlay and ends its mode in the model.
bool DlgGeometry::LeavePage() {
    if (bound_) {
        Unbind(wxEVT_KEY_DOWN, &DlgGeometry::OnPanelKeyDown, this);
        m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgGeometry::OnBookPageChanged, this);
        bound_ = false;
    }
    m_applyButton->Enable(false);
    GeometryData* model = GetData();
    // Read before DetachDocument, as is the document below, because both decide afterwards whether
    // the document has to be released with ReleaseToolDoc.
    const bool lowRes = model->HasLowResView();
    LeaveCurrentPage();
    UnregisterNotifications();
    EnablePageViewInput(false);
    AVDoc doc = model->documentView();
    if (doc)
        model->DetachDocument();
    if (doc && lowRes)
        ReleaseToolDoc(doc);
    return true;
}

void DlgGeometry::OnBookPageChanged(wxAuiNotebookEvent& event) {
    OnPageChanged(event);
}

void DlgGeometry::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_GeoTitle");
}

void DlgGeometry::ShowValues() {
    ShowBoxWarning();
    RefreshPageRange();
}

void DlgGeometry::ShowBoxWarning() {
    GeometryData* model = GetData();
    PDFTool* tool = model->GetPDFTool();
    // With fewer than two pages there is nothing to compare, so the message list is left as it is.
    if (!model->boxSet() || !tool || model->GetNumPages() < 2 || !runContext)
        return;
    const int media = countPageFormats(tool, "MediaBox");
    const int crop = countPageFormats(tool, "CropBox");
    const int trim = countPageFormats(tool, "TrimBox");
    // One MediaBox format, one TrimBox format and no CropBox at all count as uniform. A single
    // CropBox format already warns, and so does a missing TrimBox. The text with the three counts
    // is shown in both cases; only its kind, warning or information, changes.
    const bool warn = media > 1 || trim != 1 || crop > 0;
    const std::string text =
        checkedFormat(AppText("IDS_GeoBoxWarn").c_str(), {media, crop, trim});
    runContext->ClearMessageList();
    if (runContext->reportList)
        runContext->reportList->AddNarrowText(warn ? kReportWarning : kReportInfo, text.c_str(),
                                              ReportRepeat::Add);
}

// Passes -1 where OnChoice passes the row the user picked, so the controls follow the model. On
// the page-sizes page the range choice is usable only while the current set's index lies within
// the set names: with 12 names, 0 to 11 enable it and 12 disables it.
void DlgGeometry::RefreshPageRange() {
    GeometryData* model = GetData();
    UpdatePageRangeControls(m_pageFromCtrl, m_pageToCtrl, m_pageRangeChoice, model,
                            m_pageFromLabel, m_pageToLabel, m_pageListText, -1);
    if (CurrentGeomIndex() == kPageSizes)
        m_pageRangeChoice->Enable(model->currentSet() <
                                  static_cast<int>(model->setNames().size()));
}

// Apply needs both a model that can run and the page's consent in canApply. The second button has
// its own rule on the proof colour and split pages and otherwise follows the model's undo state.
// Leaving canApply out of the argument means false, which disables Apply.
void DlgGeometry::UpdateButtons(ButtonState state) {
    const auto [canApply, focus] = state;
    GeometryData* model = GetData();
    if (!model->documentView()) {
        m_applyButton->Enable(false);
        m_undoButton->Enable(false);
        return;
    }
    const bool ok = model->CanRun();
    const int page = CurrentGeomIndex();
    bool apply = ok && canApply;
    bool undo = false;
    if (ok) {
        if (page == kPageProofColor)
            undo = model->IsProofColorUsed();
        else if (page == kPageSplit)
            undo = apply && model->splitMode != 1;
        else
            undo = model->HasUndo();
    }
    // Split mode 1 needs a range of at least two pages. With pairing 1 the range must also start
    // at the first page and run to the end, where an odd page count may leave out the last page:
    // of 7 pages, a zero-based last of 5 or 6 is accepted, of 8 pages only 7.
    if (page == kPageSplit && model->splitMode == 1) {
        const PageRange& range = model->pageRange();
        const int first = range.first(), last = range.last(), n = model->GetNumPages();
        bool refused = first >= last;
        if (model->pairing == 1) {
            if (n % 2 == 1)
                refused = refused || first != 0 || last < n - 2;
            else
                refused = refused || first != 0 || last != n - 1;
        }
        if (refused)
            apply = undo = false;
    }
    m_applyButton->Enable(apply);
    m_undoButton->Enable(undo);
    // Apply takes precedence when both are enabled. With neither enabled, the default button and
    // the focus stay where they were.
    wxButton* chosen = apply ? m_applyButton : (undo ? m_undoButton : nullptr);
    if (chosen) {
        chosen->SetDefault();
        if (focus)
            chosen->SetFocus();
    }
}

void DlgGeometry::SetApplyLabel(const char* key) {
    m_applyButton->SetLabel(AppWxText(key));
    Layout();
}

void DlgGeometry::SetUndoLabel(const char* key) {
    m_undoButton->SetLabel(AppWxText(key));
    Layout();
}

// The bleed page gets no sentence about several files, in keeping with Apply, which ignores Shift
// there. The null check on undoKey must stay ahead of the std::string made from it, since a string
// cannot be built from null.
void DlgGeometry::SetButtonTips(const char* applyKey, const char* undoKey) {
    const bool bleed = CurrentGeomIndex() == kPageBleed;
    wxString apply = AppWxText(applyKey);
    if (!bleed)
        apply += " " + AppWxText("IDS_STAT_MULTI_FILES_YES_TIP");
    m_applyButton->SetToolTip(apply);
    if (!undoKey) {
        m_undoButton->UnsetToolTip();
        return;
    }
    const std::string undo = undoKey;
    const bool files = undo == "IDS_GeoProofColUndoTip" || undo == "IDS_GeoSplitProofColorTip";
    m_undoButton->SetToolTip(
        AppWxText(undoKey) + " " +
        AppWxText(files ? "IDS_STAT_MULTI_FILES_YES_TIP" : "IDS_STAT_MULTI_FILES_NO_TIP"));
}

void DlgGeometry::Apply(int page) {
    if (!m_applyButton->IsEnabled())
        return;
    // Fields such as the page numbers and the bleed values reach the model in their kill-focus
    // handlers, so an entry still being edited has to be committed before the run reads the model.
    CommitFocusedTextCtrl(this);
    GeometryData* model = GetData();
    PnlGeomCommon* current = Page(page);
    char** files = nullptr;
    int count = 0;
    FileRange keepRange = FileRange::AllPages;
    // Cancelling the file choice returns before the page view handling is stopped, so nothing has
    // to be restored.
    if (IsShiftKeyDown() && page != kPageBleed) {
        if (!ChooseInputFiles(this, model, &files, &count, nullptr, &keepRange, nullptr, nullptr,
                              4))
            return;
    }
    // Overlay handling and notifications are off during the run, so the panel does not react to
    // its own changes to the document. AfterApply still runs with both off; they come back in the
    // reverse order. An early return added between these steps would leave the page without them.
    current->StopPageViewHandling(OverlayErase::BoxesAndItems);
    UnregisterNotifications();
    ShowBusyCursor(true);
    if (files) {
        model->ApplyFiles(files, count, keepRange);
    } else {
        bool onBound = false;
        model->Apply(nullptr, &onBound, FileRange::SelectionKept);
    }
    ShowBusyCursor(false);
    current->AfterApply();
    RegisterNotifications();
    current->StartPageViewHandling();
    // canApply is left at false, so Apply is disabled after a run on the open document and the
    // focus moves to Undo if there is something to undo. Runs on chosen files and the split page
    // skip this step.
    if (!files && page != kPageSplit)
        UpdateButtons({.focus = true});
    // The array and each name in it belong to this method and are released with delete[]. Without
    // chosen files count is 0 and files is null, so both statements do nothing.
    for (int i = 0; i < count; ++i)
        delete[] files[i];
    delete[] files;
}

void DlgGeometry::Undo(int page) {
    if (!m_undoButton->IsEnabled())
        return;
    PnlGeomCommon* current = Page(page);
    // On the proof colour and split pages the model's Undo is not called; the page's AfterUndo
    // does the whole job of the second button. On the other pages AfterUndo follows the restored
    // document and the refreshed buttons.
    if (page != kPageProofColor && page != kPageSplit) {
        current->StopPageViewHandling(OverlayErase::BoxesAndItems);
        UnregisterNotifications();
        ShowBusyCursor(true);
        GetData()->Undo();
        ShowBusyCursor(false);
        RegisterNotifications();
        current->StartPageViewHandling();
        UpdateButtons({.canApply = current->CanApply(), .focus = true});
    }
    current->AfterUndo();
}

// The range check is needed because Apply and Undo index pages_ without checking.
void DlgGeometry::OnButtonClick(wxCommandEvent& event) {
    const int page = CurrentGeomIndex();
    if (page < 0 || page >= kPageCount)
        return;
    if (event.GetId() == m_applyButton->GetId())
        Apply(page);
    else if (event.GetId() == m_undoButton->GetId())
        Undo(page);
}

void DlgGeometry::OnMouseWheel(wxMouseEvent&) {
    // Swallowed: the wheel never changes a choice.
}

void DlgGeometry::OnChoice(wxCommandEvent& event) {
    GeometryData* model = GetData();
    PnlGeomCommon* current = CurrentGeomPage();
    if (event.GetId() == m_unitChoice->GetId()) {
        model->SetLengthUnit(m_unitChoice->GetSelection());
        if (current)
            current->OnUnitChanged();
        return;
    }
    if (event.GetId() != m_pageRangeChoice->GetId())
        return;
    int selection = event.GetSelection();
    // Split mode 1 works on all pages only, so any other pick is set back to row 1. SetSelection
    // sends no event, so this does not call the handler again.
    if (CurrentGeomIndex() == kPageSplit && model->splitMode == 1) {
        selection = 1;
        m_pageRangeChoice->SetSelection(1);
    }
    UpdatePageRangeControls(m_pageFromCtrl, m_pageToCtrl, m_pageRangeChoice, model,
                            m_pageFromLabel, m_pageToLabel, m_pageListText, selection);
    UpdateButtons({.canApply = current ? current->CanApply() : true});
}

// Skip comes first because the native control needs the focus event too. Entries the user did not
// change are ignored, so tabbing through the fields writes nothing to the model.
void DlgGeometry::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = GetData();
    wxWindow* w = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* text = dynamic_cast<wxTextCtrl*>(w);
    if (!text || !text->IsModified() || !model->documentView())
        return;
    const int n = model->GetNumPages();
    if (w == m_pageFromCtrl || w == m_pageToCtrl) {
        int first = model->pageRange().first(), last = model->pageRange().last();
        if (w == m_pageFromCtrl) {
            // The fields count from 1, the model from 0. When the new value crosses the other end,
            // that end moves to the document's limit: in 10 pages with 2 to 4 shown, typing 7 as
            // the start gives 7 to 10; with 5 to 8 shown, typing 3 as the end gives 1 to 3.
            first = m_pageFromCtrl->GetValue() - 1;
            if (last < first)
                last = n - 1;
        } else {
            last = m_pageToCtrl->GetValue() - 1;
            if (last < first)
                first = 0;
        }
        // The start is limited first because the end is then limited against it. Typing 99 as the
        // start in 10 pages gives 10 to 10.
        first = std::max(0, std::min(first, n - 1));
        last = std::max(first, std::min(last, n - 1));
        model->SetPageInterval(first, last);
        // Shown from the model, not from the local values, so the fields match what it kept.
        // Clearing the modified flags stops the next focus loss from taking these texts for user
        // input.
        m_pageFromCtrl->SetValue(model->pageRange().first() + 1);
        m_pageToCtrl->SetValue(model->pageRange().last() + 1);
        m_pageFromCtrl->SetModified(false);
        m_pageToCtrl->SetModified(false);
        const bool shift = IsShiftKeyDown();
        if (w == m_pageFromCtrl && !shift)
            m_pageToCtrl->SelectAll();
        else if (w == m_pageToCtrl && shift)
            m_pageFromCtrl->SelectAll();
    } else if (w == m_pageListText) {
        const std::string typed = m_pageListText->GetValue().utf8_string();
        // An invalid list leaves the model alone and the typed text in place, still marked as
        // modified, so it is checked again at the next focus loss.
        if (!PageRange::isValidText(typed.c_str()))
            return;
        model->SetPageRangeText(typed.c_str());
        RefreshPageRange();
    }
    PnlGeomCommon* current = CurrentGeomPage();
    UpdateButtons({.canApply = current ? current->CanApply() : true});
}

bool DlgGeometry::HandleKey(int key, ControlKey control, AltKey alt) {
    const bool ctrl = control == ControlKey::Held;
    const bool ctrlOrAlt = ctrl || alt == AltKey::Held;
    const int page = CurrentGeomIndex();
    // Enter is used up even when neither button is enabled, since Undo returns by itself when its
    // button is disabled.
    if (key == kGeoKeyEnter || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (m_applyButton->IsEnabled())
            Apply(page);
        else
            Undo(page);
        return false;
    }
    // Ctrl+Z does nothing on the split page, where the second button starts a proof and not an
    // undo, but the key still counts as used.
    if (ctrl && (key == 'Z' || key == 'z')) {
        if (page != kPageSplit && m_undoButton->IsEnabled())
            Undo(page);
        return false;
    }
    if (page == kPageSizes && ctrlOrAlt) {
        const bool plus = key == '+' || key == WXK_NUMPAD_ADD;
        const bool minus = key == '-' || key == WXK_NUMPAD_SUBTRACT;
        if (plus || minus) {
            auto* sizes = static_cast<PnlGeomPageSizes*>(Page(kPageSizes));
            UnregisterNotifications();
            sizes->RunCommand(plus ? PnlGeomPageSizes::kCmdRotatePlus90
                                   : PnlGeomPageSizes::kCmdRotateMinus90);
            RegisterNotifications();
            return false;
        }
    }
    return true;
}

void DlgGeometry::OnPanelKeyDown(wxKeyEvent& event) {
    if (HandleKey(event.GetKeyCode(), event.ControlDown() ? ControlKey::Held : ControlKey::Up,
                  event.AltDown() ? AltKey::Held : AltKey::Up))
        event.Skip();
}

// The result has the opposite sense to HandleKey: true tells the host that the key was used. The
// current page sees only keys the panel did not take.
bool DlgGeometry::OnKeyDown(AVPageView pageView, int key, int flags) {
    // The host's modifier bits: 4 Ctrl, 8 Alt.
    if (!HandleKey(key, (flags & 4) != 0 ? ControlKey::Held : ControlKey::Up,
                   (flags & 8) != 0 ? AltKey::Held : AltKey::Up))
        return true;
    if (PnlGeomCommon* page = CurrentGeomPage())
        return page->OnKeyDown(pageView, key, flags);
    return false;
}
