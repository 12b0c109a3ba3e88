// The tool panel base: its notebook pages, its model and the host's events.
#include "toolui/dialog_common.h"

#include <wx/bookctrl.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "toolui/app_text_wx.h"
#include "toolui/dialog_data.h"
#include "toolui/scrolled_column.h"
#include "toolui/tool_document.h"
#include "toolui/tool_environment.h"

namespace {

// Borrowed, not owned, and not cleared when the button is destroyed: its owner has to set null
// first. While it is null, UpdateHelpButton does nothing.
wxWindow* g_paletteHelpButton = nullptr;

} // namespace

void SetPaletteHelpButton(wxWindow* button) {
    g_paletteHelpButton = button;
}

wxWindow* PaletteHelpButton() {
    return g_paletteHelpButton;
}

void SetToolWindowTitle(wxWindow* window, const char* key) {
    if (!window)
        return;
    // The coating tab has a fixed title; other keys are looked up in the application texts.
    const wxString name =
        key && std::string(key) == "Tab_Coating" ? wxString("Coating Editor") : AppWxText(key);
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window)))
        top->SetTitle("Tovanex Folioprep 2021 - " + name);
}

DialogCommon::DialogCommon(ToolRunContext* context) : runContext(context) {
    setToolAtom(ASAtomFromString("KRVS:Folioprep21"));
}

DialogCommon::~DialogCommon() = default;

wxBookCtrlBase* DialogCommon::Book() const {
    // The notebook takes precedence; the second book counts only for a panel without one.
    if (notebook)
        return notebook;
    return secondBook;
}

wxWindow* DialogCommon::GetPage(int n) const {
    wxBookCtrlBase* book = Book();
    if (!book)
        return nullptr;
    // -1 asks for the current page. A book with no selection answers -1 as well, which the range
    // check below turns into null.
    if (n == -1)
        n = book->GetSelection();
    if (n < 0 || n >= static_cast<int>(book->GetPageCount()))
        return nullptr;
    wxWindow* page = book->GetPage(static_cast<size_t>(n));
    // A page that scrolls is the column its pane holds.
    if (auto* pane = dynamic_cast<ScrolledColumn*>(page))
        return pane->Column();
    return page;
}

int DialogCommon::GetSelection() const {
    wxBookCtrlBase* book = Book();
    // 0 is the answer without a book; a book without a selection gives -1.
    return book ? book->GetSelection() : 0;
}

int DialogCommon::SetSelection(int n) {
    int answer = n;
    if (wxBookCtrlBase* book = Book())
        if (n != book->GetSelection())
            answer = book->SetSelection(static_cast<size_t>(n));
    currentPage_ = n;
    return answer;
}

DialogBasic* DialogCommon::CurrentPageBasic() const {
    return dynamic_cast<DialogBasic*>(GetPage(-1));
}

AcrobatEvents* DialogCommon::CurrentPageEvents() const {
    return dynamic_cast<AcrobatEvents*>(GetPage(-1));
}

// Enters the page without selecting it or leaving another one. A refresh that UpdatePage noted in
// the model is then carried out on all pages, and the note is cleared so that it happens once.
void DialogCommon::ShowPage(int n) {
    if (auto* page = dynamic_cast<DialogBasic*>(GetPage(n)))
        page->EnterPage();
    DialogData* model = GetDialogData();
    if (model && model->refreshPending()) {
        if (wxBookCtrlBase* book = Book())
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                if (auto* page = dynamic_cast<DialogBasic*>(GetPage(static_cast<int>(i))))
                    page->UpdatePage(kNoWidthChange, kNotCurrentPage);
        model->SetRefreshView(false);
    }
}

bool DialogCommon::LeaveCurrentPage() {
    if (DialogBasic* page = CurrentPageBasic())
        return page->LeavePage();
    return false;
}

void DialogCommon::OnPageChanged(wxBookCtrlEvent& event) {
    const int oldPage = event.GetOldSelection();
    const int newPage = event.GetSelection();
    // With no old page the book is just getting its first selection, and nothing is entered.
    // Otherwise the old page is left before the new one is entered; an event naming the same page
    // twice enters it again without leaving it.
    if (oldPage >= 0) {
        if (oldPage != newPage)
            if (auto* page = dynamic_cast<DialogBasic*>(GetPage(oldPage)))
                page->LeavePage();
        if (newPage >= 0) {
            if (auto* page = dynamic_cast<DialogBasic*>(GetPage(newPage)))
                page->EnterPage();
            UpdateHelpButton();
        }
    }
    currentPage_ = newPage;
    // Skipping lets the book's own handling and other handlers see the event too.
    event.Skip();
}

bool DialogCommon::CurrentHasQuickHelp() {
    // With a book the current page alone decides; the panel's own answer counts only without one.
    if (Book()) {
        DialogBasic* page = CurrentPageBasic();
        return page && page->HasQuickHelp();
    }
    return HasQuickHelp();
}

void DialogCommon::UpdateHelpButton() {
    if (!g_paletteHelpButton)
        return;
    g_paletteHelpButton->SetToolTip(wxString::FromUTF8(
        AppText(CurrentHasQuickHelp() ? "IDS_STAT_QUICK_HELP" : "IDS_STAT_HELP")));
}

bool DialogCommon::GetPageExtraHeight(int& height) {
    DialogBasic* page = Book() ? CurrentPageBasic() : nullptr;
    if (!page)
        return false;
    if (wxGrid* grid = page->GetGrid()) {
        // Ending the cell edit first puts the typed value into the grid, so the height is measured
        // with it. A grid is preferred to a list, and height stays untouched when the answer is
        // false.
        if (grid->IsCellEditControlEnabled())
            grid->DisableCellEditControl();
        height = GetGridFitHeight(grid);
        return true;
    }
    if (wxListCtrl* list = page->GetList()) {
        height = GetListFitHeight(list);
        return true;
    }
    return false;
}

wxWindow* DialogCommon::PaletteWindow() {
    // The sizer's window is preferred, as it is known even when the panel has no window of its own
    // to ask.
    if (paletteSizer && paletteSizer->GetContainingWindow())
        return paletteSizer->GetContainingWindow();
    wxWindow* w = GetWindow();
    return w ? wxGetTopLevelParent(w) : nullptr;
}

bool DialogCommon::ShowTool(bool show) {
    if (show) {
        // The sub-sizer made by PlaceInPalette is shown when there is one, otherwise the panel's
        // window directly. Layout and repaint come before EnterPage, so the panel is entered in
        // its final place.
        if (paletteSizer) {
            if (subSizer)
                paletteSizer->Show(subSizer, true, true);
            else if (GetWindow())
                paletteSizer->Show(GetWindow(), true, true);
            paletteSizer->Layout();
        }
        if (wxWindow* palette = PaletteWindow()) {
            palette->Layout();
            palette->Update();
            palette->Refresh();
        }
        EnterPage();
        UpdateHelpButton();
    } else {
        // The panel is left while it is still visible, and hidden afterwards.
        LeavePage();
        if (paletteSizer) {
            if (subSizer) {
                paletteSizer->Show(subSizer, false, true);
                subSizer->Layout();
            } else if (GetWindow()) {
                paletteSizer->Show(GetWindow(), false, true);
            }
        }
    }
    return true;
}

const char* DialogCommon::GetHelpId() {
    wxBookCtrlBase* book = Book();
    // A panel without a book, or a book without a selection, has no topic here; otherwise the
    // current page names it.
    if (!book || book->GetSelection() < 0)
        return "";
    DialogBasic* page = CurrentPageBasic();
    return page ? page->GetHelpId() : "";
}

void DialogCommon::UpdatePage(int hint, bool propagate) {
    // With propagate, each page hears the width change at once and whether it is the current one.
    // Without it the model only notes a pending refresh, which ShowPage carries out later.
    if (propagate) {
        if (wxBookCtrlBase* book = Book()) {
            const int current = book->GetSelection();
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                if (auto* page = dynamic_cast<DialogBasic*>(GetPage(static_cast<int>(i))))
                    page->UpdatePage(hint, static_cast<int>(i) == current);
        }
        return;
    }
    if (DialogData* model = GetDialogData())
        model->SetRefreshView(true);
}

void DialogCommon::BindModelToFront(DialogData& model) {
    // Does nothing when the model already has a document or none is in front, so repeated calls do
    // not attach twice.
    if (model.documentView() || !CurrentDocument())
        return;
    ShowBusyCursor(true);
    ActivateForDoc(CurrentDocument());
    model.AttachDocument(runContext, CurrentDocument());
    ShowBusyCursor(false);
}

void DialogCommon::PlaceInPalette(wxWindow* panel, wxSizer* container) {
    // Once added, the sub-sizer belongs to the container. It starts hidden, and ShowTool brings it
    // up.
    subSizer = new wxBoxSizer(wxVERTICAL);
    subSizer->Add(panel, 1, wxEXPAND);
    if (container) {
        container->Add(subSizer, 1, wxEXPAND | wxALL, 0);
        container->Show(subSizer, false, true);
    }
}

void DialogCommon::InitPageRange() {
    if (DialogData* model = GetDialogData())
        model->InitPageRange(0);
}

void DialogCommon::OnDocActivated(AVDoc doc) {
    DialogData* model = GetDialogData();
    if (!model) {
        ToolDocument::Follow(doc);
        return;
    }
    // The model already has this document: the panel is not entered again, and the page range is
    // filled only if it is still empty.
    if (model->documentView() == doc) {
        if (model->pageRange().pageCount() == 0)
            model->InitPageRange(model->GetNumPages());
        ToolDocument::Follow(doc);
    } else {
        ShowBusyCursor(true);
        // The old document is left before Follow moves on to the new one, and the panel is entered
        // after it, so each step runs with its own document current.
        if (model->documentView())
            LeavePage();
        if (wxWindow* palette = PaletteWindow()) {
            palette->Update();
            palette->Refresh();
        }
        ToolDocument::Follow(doc);
        EnterPage();
        ShowBusyCursor(false);
    }
    if (IsToolActive())
        if (wxWindow* w = GetWindow())
            IconizeToolMain(dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w)),
                            PaletteState::Restored);
}

void DialogCommon::OnDocDidClose(AVDoc doc) {
    DialogData* model = GetDialogData();
    // Acts only after the last document is gone: OnDocWillClose has detached the model by then,
    // and no other document is in front. The controls are then filled for the empty state.
    if (model && !model->documentView() && !CurrentDocument()) {
        if (Book()) {
            if (DialogBasic* page = CurrentPageBasic())
                page->UpdateControls(ControlsUpdate::Full);
        } else {
            UpdateControls(ControlsUpdate::Full);
        }
    }
    AcrobatEvents::OnDocDidClose(doc);
}

void DialogCommon::OnDocWillClose(AVDoc doc) {
    DialogData* model = GetDialogData();
    if (model && doc && model->documentView() == doc) {
        // The order matters: first the current page, then the panel are left while the model still
        // holds its document; only then is it detached.
        if (Book())
            LeaveCurrentPage();
        LeavePage();
        model->DetachDocument();
    }
    AcrobatEvents::OnDocWillClose(doc);
}

void DialogCommon::OnPageViewChanged(AVPageView pageView, int) {
    DialogData* model = GetDialogData();
    if (!model || !model->documentView() || !pageView)
        return;
    // Another document's page view says nothing about the model's document.
    if (AVPageViewGetAVDoc(pageView) != model->documentView())
        return;
    // A false answer from the model ends the handling here, and the controls are not touched.
    if (!model->SetCurrentPage(AVPageViewGetPageNum(pageView)))
        return;
    // With a book only the current page is updated, besides the panel's enabling; the other pages
    // are not told.
    if (Book()) {
        UpdateEnabling();
        if (DialogBasic* page = CurrentPageBasic())
            page->UpdateControls(ControlsUpdate::Partial);
    } else {
        UpdateControls(ControlsUpdate::Partial);
    }
}

bool DialogCommon::OnClick(AVPageView pageView, int x, int y, int flags, int clicks) {
    // The click belongs to the current page; without one that takes events, false reports it as
    // not handled.
    if (AcrobatEvents* page = CurrentPageEvents())
        return page->OnClick(pageView, x, y, flags, clicks);
    return false;
}

void DialogCommon::OnPagesDidChange(PDDoc doc, int operation, int from, int to, int) {
    DialogData* model = GetDialogData();
    // The event names a PDDoc while the model holds an AVDoc, so the latter is converted before
    // comparing.
    if (!model || !model->documentView() || !doc || AVDocGetPDDoc(model->documentView()) != doc)
        return;
    // The model takes the change first, since the controls are filled from it. Unlike a page-view
    // change, this one updates the panel itself as well as the current page.
    model->OnPagesChanged(from, to, operation);
    if (Book())
        if (DialogBasic* page = CurrentPageBasic())
            page->UpdateControls(ControlsUpdate::Full);
    UpdateControls(ControlsUpdate::Full);
}

void DialogCommon::OnToolActivated(AVTool, ToolUse) {
    // A tool that is already active is not entered a second time.
    if (!IsToolActive())
        EnterPage();
}

void DialogCommon::OnOtherToolSelected(bool notViewTool) {
    // Any tool but a view tool ends this one, so the panel is left. A view tool leaves the panel
    // entered: the current page is told, and page-view input is switched off.
    if (notViewTool) {
        LeavePage();
        return;
    }
    if (AcrobatEvents* page = CurrentPageEvents())
        page->OnOtherToolSelected(false);
    EnablePageViewInput(false);
}

bool DialogCommon::IsToolActive() {
    // A current page that takes events answers for the panel; otherwise the tool is active while
    // the model's document is the one in front.
    if (Book())
        if (AcrobatEvents* page = CurrentPageEvents())
            return page->IsToolActive();
    DialogData* model = GetDialogData();
    return model && model->documentView() == CurrentDocument();
}
