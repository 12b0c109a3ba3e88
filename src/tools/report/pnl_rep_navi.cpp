// The report tool's navigator page.
#include "tools/report/pnl_rep_navi.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "tools/report/report_data.h"
#include "tools/report/report_message.h"
#include "tools/report/report_navigator.h"
#include "toolui/app_text_wx.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The list's images: error, warning, fixed, information.
constexpr int kNaviImages[4] = {503, 502, 504, 501};
// Only a starting width: UpdatePage replaces it once the list reports a usable client width.
constexpr int kNaviColumnWidth = 440;

// Returns a position in kNaviImages, not an image id: severity 3 gives 1, which is image 502.
// Severity 2 and any unknown value fall to the information image.
int naviIconOf(int severity) {
    switch (severity) {
    case 4:
        return 0;
    case 3:
        return 1;
    case 1:
        return 2;
    default:
        return 3;
    }
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlRepNavi, RCRepNavi)
    EVT_BUTTON(2116, PnlRepNavi::OnCommentButton)
    EVT_BUTTON(2117, PnlRepNavi::OnCommentButton)
    EVT_CHECKBOX(2115, PnlRepNavi::OnAutoZoom)
wxEND_EVENT_TABLE()
    // clang-format on

    PnlRepNavi::PnlRepNavi(wxWindow* parent, ReportData* model, AcrobatEvents* tool)
    : RCRepNavi(parent), DialogCommon(nullptr), model_(model), tool_(tool),
      images_(std::make_unique<wxImageList>(16, 16, true, 4)) {
    m_checkAutozoom->SetLabel(AppWxText("IDS_STAT_ZOOM_IN"));
    m_labelComments->SetLabel(AppWxText("IDS_STAT_ANNOTATIONS"));
    m_buttonDelete->SetLabel(AppWxText("IDS_BUTT_REMOVE"));
    m_buttonDelete->SetToolTip(AppWxText("IDS_NAVI_Remove_Tip"));
    m_buttonCreate->SetLabel(AppWxText("IDS_BUTT_CREATE"));
    m_buttonCreate->SetToolTip(AppWxText("IDS_NAVI_Create_Tip"));
    // The images must be added in table order, since naviIconOf returns their positions.
    for (int id : kNaviImages)
        images_->Add(LoadToolBitmap(id));
    // SetImageList leaves ownership with the page, so images_ has to outlive the list's use of it.
    m_listNavigator->SetImageList(images_.get(), wxIMAGE_LIST_SMALL);
    SetButtonBitmaps(m_buttonDocStart, 363, 364, "IDS_STAT_DOC_START");
    SetButtonBitmaps(m_buttonDocPrev, 371, 372, "IDS_STAT_DOC_PREV");
    SetButtonBitmaps(m_buttonPagePrev, 369, 370, "IDS_STAT_PAGE_PREV");
    SetButtonBitmaps(m_buttonPageNext, 367, 368, "IDS_STAT_PAGE_NEXT");
    SetButtonBitmaps(m_buttonDocNext, 365, 366, "IDS_STAT_DOC_NEXT");
    SetButtonBitmaps(m_buttonDocEnd, 373, 374, "IDS_STAT_DOC_END");
    // A page without a model shows the box unchecked.
    m_checkAutozoom->SetValue(model_ && model_->autoZoom);
    // Keys typed in the list reach the page's own key handlers, as those typed on the page do.
    m_listNavigator->Bind(wxEVT_KEY_DOWN, &PnlRepNavi::OnListKey, this);
    m_listNavigator->Bind(wxEVT_KEY_UP, &PnlRepNavi::OnListKey, this);
    // The given size is a least size: the texts set here may need more.
    wxSize least = GetMinSize();
    least.IncTo(GetSizer()->GetMinSize());
    SetMinSize(least);
    Layout();
    // The single column must exist before FillProblemList inserts rows; its header stays empty.
    m_listNavigator->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT);
    m_listNavigator->SetColumnWidth(0, kNaviColumnWidth);
}

// The members go before the base class destroys the child windows, so the list must let go of
// images_ first, or it would hold a dangling pointer.
PnlRepNavi::~PnlRepNavi() {
    m_listNavigator->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

// Null without a model or when the model has none. A non-null result therefore also proves model_
// is set, which the handlers below rely on.
ReportNavigator* PnlRepNavi::navigator() const {
    return model_ ? model_->navigator() : nullptr;
}

AVPageView PnlRepNavi::view() const {
    return model_ ? model_->pageView() : nullptr;
}

// Starting at -1 includes row 0 in the search; with several rows selected the first one is
// returned.
long PnlRepNavi::SelectedRow() const {
    return m_listNavigator->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

bool PnlRepNavi::EnterPage() {
    StartPageViewHandling();
    handling_ = true;
    UpdateControls(ControlsUpdate::Full);
    return true;
}

bool PnlRepNavi::LeavePage() {
    // The whole view is drawn anew, without the marks.
    StopPageViewHandling(MarksRedraw::WholeView);
    // Cleared only after the stop, so IsToolActive still answers true while the page view handling
    // is being ended.
    handling_ = false;
    if (ToolRunContext* context = model_ ? model_->runContext() : nullptr)
        context->ClearMessageList();
    return true;
}

bool PnlRepNavi::IsToolActive() {
    return model_ && handling_;
}

// Refills the list, then the buttons and the column width. Without a navigator the list stays
// empty, and an error goes to the report list if the run context has one.
void PnlRepNavi::UpdateControls(ControlsUpdate) {
    FillProblemList();
    UpdateEnabling();
    UpdatePage(kNoWidthChange, kIsCurrentPage);
    if (!navigator())
        if (ToolRunContext* context = model_ ? model_->runContext() : nullptr)
            if (context->reportList)
                context->reportList->AddNarrowText(kReportError, "IDS_ERR_NO_REPORT",
                                                   ReportRepeat::Skip);
}

void PnlRepNavi::UpdateEnabling() {
    ReportNavigator* nav = navigator();
    // Stepping is evaluated after this, so nav is read only when it is not null.
    const bool ready = model_ && model_->documentView() && nav;
    const bool stepping = ready && nav->problemCount() > 0;
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_buttonDocStart), static_cast<wxWindow*>(m_buttonDocEnd),
          static_cast<wxWindow*>(m_checkAutozoom), static_cast<wxWindow*>(m_buttonDelete),
          static_cast<wxWindow*>(m_buttonCreate)})
        w->Enable(ready);
    // These four need a problem in the present list. The start and end buttons stay usable without
    // one, so the user can still get away from a page that has no problems.
    for (wxWindow* w : {m_buttonDocPrev, m_buttonPagePrev, m_buttonPageNext, m_buttonDocNext})
        w->Enable(stepping);
}

void PnlRepNavi::UpdatePage(int hint, bool) {
    // The hint is a width change still to come: a client width of 400 with a hint of -20 gives a
    // 380 wide column. Results of zero or less are dropped and the old width stays.
    const int width = GetListClientWidth(m_listNavigator, 0) + hint;
    if (width > 0)
        m_listNavigator->SetColumnWidth(0, width);
}

// Rebuilds the rows from the navigator's present problems. SelectCurrentRow and OnListItemSelected
// use the row number as the problem index.
void PnlRepNavi::FillProblemList() {
    m_listNavigator->DeleteAllItems();
    ReportNavigator* nav = navigator();
    if (!nav)
        return;
    for (int i = 0; i < nav->problemCount(); ++i) {
        const ReportMessage* m = nav->problem(i);
        if (!m)
            continue;
        // The wide text wins; the narrow one is used only when that is empty, and is decoded with
        // the C library's current locale.
        wxString text = !m->wideText().empty() ? wxString(m->wideText())
                                               : wxString(m->text().c_str(), wxConvLibc);
        // A problem with three rectangles ends in " #3"; one without any keeps its plain text.
        if (m->rectCount() > 0)
            text += wxString::Format(" #%d", m->rectCount());
        m_listNavigator->InsertItem(i, text, naviIconOf(m->severity));
    }
}

void PnlRepNavi::SelectCurrentRow() {
    ReportNavigator* nav = navigator();
    // A current problem of -1 means none, and an index beyond the rows has nothing to select.
    if (!nav || nav->currentProblem() < 0 ||
        nav->currentProblem() >= m_listNavigator->GetItemCount())
        return;
    // This raises a selection event, but OnListItemSelected finds the row equal to the current
    // problem and does nothing more.
    m_listNavigator->SetItemState(nav->currentProblem(), wxLIST_STATE_SELECTED,
                                  wxLIST_STATE_SELECTED);
    m_listNavigator->EnsureVisible(nav->currentProblem());
}

// Callers must have obtained a navigator first, as model_ is used without a test. The tool may be
// null; then nothing is held back.
void PnlRepNavi::ShowCurrentQuietly() {
    if (tool_)
        tool_->UnregisterNotifications();
    model_->ShowCurrentProblem();
    if (tool_)
        tool_->RegisterNotifications();
}

void PnlRepNavi::OnButton(wxCommandEvent& event) {
    ReportNavigator* nav = navigator();
    if (!nav)
        return;
    // The old mark is invalidated before the step, because afterwards the navigator's current mark
    // is another one.
    nav->invalidateCurrent(view());
    bool pageChanged = false;
    bool moved = true;
    switch (event.GetId()) {
    case 2109:
        pageChanged = nav->first();
        break;
    case 2110:
        pageChanged = nav->previous(false);
        break;
    case 2111:
        pageChanged = nav->previous(true);
        break;
    case 2112:
        pageChanged = nav->next(true);
        break;
    case 2113:
        pageChanged = nav->next(false);
        break;
    case 2114:
        pageChanged = nav->last();
        break;
    default:
        // An unknown id moves nothing, yet the selection and the mark are still refreshed below.
        moved = false;
    }
    // A new page brings other problems, so the rows are rebuilt. On the same page only the old
    // selection is removed, or two rows would end up selected.
    if (moved && pageChanged)
        FillProblemList();
    else
        DeselectListItems(m_listNavigator, -1);
    SelectCurrentRow();
    ShowCurrentQuietly();
    // The view is asked for again, since showing the problem may have turned the page.
    nav->invalidateCurrent(view());
    nav->drawMarks(view(), ReportNavigator::MarkArea::CurrentMark, nullptr);
    // The new page may have no problems, which changes the stepping buttons.
    UpdateEnabling();
}

void PnlRepNavi::OnCommentButton(wxCommandEvent& event) {
    ReportNavigator* nav = navigator();
    if (!nav)
        return;
    if (event.GetId() == 2116)
        nav->removeNotes();
    else if (event.GetId() == 2117)
        nav->addNotes();
    // Messages are shown after either action; the model is known to exist because the navigator
    // came from it.
    if (ToolRunContext* context = model_->runContext())
        context->ShowMessages(-1);
}

void PnlRepNavi::OnAutoZoom(wxCommandEvent& event) {
    if (model_)
        model_->autoZoom = event.IsChecked();
}

void PnlRepNavi::OnListKey(wxKeyEvent& event) {
    // One handler is bound to both key events, so the type decides which base handler gets it.
    if (event.GetEventType() == wxEVT_KEY_DOWN)
        RCRepNavi::OnKeyDown(event);
    else
        RCRepNavi::OnKeyUp(event);
}

void PnlRepNavi::OnLeftUp(wxMouseEvent& event) {
    ReportNavigator* nav = navigator();
    // No selected row while a problem is current means the click cleared the selection, so the
    // mark has to go as well.
    if (SelectedRow() < 0 && model_ && model_->documentView() && nav &&
        nav->currentProblem() >= 0) {
        // Must precede setCurrent(-1, 0), while the navigator still knows which mark to erase.
        nav->invalidateCurrent(view());
        nav->setCurrent(-1, 0);
        nav->releaseVeil();
        if (AVPageView pv = view())
            AVPageViewDrawNow(pv);
    }
    event.Skip();
}

void PnlRepNavi::OnListItemSelected(wxListEvent& event) {
    ReportNavigator* nav = navigator();
    const long row = event.GetIndex();
    // Leaves out selections the page made itself: after a step to problem 3, selecting row 3 must
    // not start another round of showing and drawing.
    if (nav && row != nav->currentProblem()) {
        nav->invalidateCurrent(view());
        // Only a single selected row can be current. With two or more, the current problem becomes
        // -1 and the view is not moved.
        if (m_listNavigator->GetSelectedItemCount() == 1) {
            nav->setCurrent(static_cast<int>(row), 0);
            nav->releaseVeil();
            ShowCurrentQuietly();
        } else {
            nav->setCurrent(-1, 0);
            nav->releaseVeil();
        }
        nav->invalidateCurrent(view());
        nav->drawMarks(view(), ReportNavigator::MarkArea::CurrentMark, nullptr);
        UpdateEnabling();
    }
    event.Skip();
}

// Selects the problem under the click and mirrors it in the list. It returns true even without a
// navigator.
bool PnlRepNavi::OnClick(AVPageView pageView, int x, int y, int, int) {
    ReportNavigator* nav = navigator();
    if (!nav)
        return true;
    // The model's view is preferred; the one passed in serves only when the model has none.
    AVPageView pv = view() ? view() : pageView;
    // With a modifier key held the search starts below the current mark, so marks lying on top of
    // each other can be reached by repeated clicks.
    const auto cycle = GetModifierKeys() != 0 ? ReportNavigator::HitStart::BelowCurrent
                                              : ReportNavigator::HitStart::PageTop;
    nav->invalidateCurrent(pv);
    nav->hitTest(pv, x, y, cycle);
    nav->invalidateCurrent(pv);
    nav->drawMarks(pv, ReportNavigator::MarkArea::CurrentMark, nullptr);
    // The list follows the hit test: old rows are cleared first, and if no problem is current none
    // is selected again.
    DeselectListItems(m_listNavigator, -1);
    SelectCurrentRow();
    return true;
}

void PnlRepNavi::OnAdjustCursor(AVPageView, int, int) {
    SetStandardCursor(1000);
}

void PnlRepNavi::OnDraw(AVPageView pageView, const AVDevRect* updateRect) {
    // The update rectangle is passed on here, whereas the handlers that redraw just the current
    // mark pass null.
    if (ReportNavigator* nav = navigator())
        nav->drawMarks(view() ? view() : pageView, ReportNavigator::MarkArea::Whole, updateRect);
}

// LeavePage asks for WholeView, which leads to invalidateAll; CurrentMark limits the redraw to one
// mark. Without a navigator nothing is invalidated.
int PnlRepNavi::EndPageViewInteraction(AVPageView pageView, PageViewEnd marks) {
    if (ReportNavigator* nav = navigator()) {
        AVPageView pv = view() ? view() : pageView;
        if (MarksRedraw::currentMarkOnly(marks))
            nav->invalidateCurrent(pv);
        else
            nav->invalidateAll(pv);
    }
    return 0;
}
