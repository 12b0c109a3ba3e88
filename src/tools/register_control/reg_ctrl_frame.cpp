/*
 * Shows the page pairs of one document in a view and lets a row of controls change how they lie
 * over each other. The handlers push a control's value into view_, then call Rebuild for side,
 * turn and shift, or RedrawAll for transparency and page numbers. WriteSheets reads the current
 * settings and hands them to RegCtrlPDFOut. The shift is kept in inches in verticalShift_, and
 * goes times 72, as points, to its field and to the output. CloseFrame stores the settings that
 * CreateControls reads back, and closed_ keeps it from running twice.
 */
#include "tools/register_control/reg_ctrl_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "pdf/cos/acr_util.h"
#include "tools/register_control/reg_ctrl_pdf_out.h"
#include "tools/register_control/reg_ctrl_view.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/progress_ctrl.h"
#include "toolui/tool_frame_factory.h"
#include "view/cached_bitmap.h"
#include "view/page_view_menu.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_percent_ctrl.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// The position in the table is the code that goes to view_ and to RegCtrlPDFOut::Create, so the
// order must match kSideFront, kSideBack and kSideBoth.
const char* const kRegSideKeys[3] = {"IDS_DLG_SK_FRONT", "IDS_DLG_SK_BACK", "IDS_DLG_SK_FRONTBACK"};
// The same rule holds for the mirror modes: entry 1 must stay equal to kMirrorHeadToFoot, since
// OnChoice shows the shift controls for code 1.
const char* const kRegTurnKeys[3] = {"IDS_DLG_SK_HH", "IDS_DLG_SK_HF", "IDS_DLG_SK_NO"};

// A missing picture gives an empty one (and logs nothing).
wxBitmap regLoadImage(const wchar_t* name) {
    const wxBitmap image = DialogWxBasic::LoadImageFolderPng(name);
    return image.IsOk() ? image : wxBitmap(16, 16);
}

// The code of a choice's shown text in its table of keys; 0 for any other text.
int regChoiceCode(const wxChoice* choice, const char* const keys[3]) {
    // Until CreateControls has made the choice it is null, which gives the same code as the first
    // entry.
    if (!choice)
        return 0;
    const wxString shown = choice->GetStringSelection();
    QVXProperties& texts = QVXProperties::Instance();
    // The choices are filled with these same looked-up texts, so comparing texts finds the entry:
    // with the third text shown the loop returns 2.
    for (int i = 0; i < 3; ++i)
        if (shown == texts.GetWxString(keys[i]))
            return i;
    return 0;
}

wxString regText(const char* key) {
    return QVXProperties::Instance().GetWxString(key);
}

} // namespace

// Ids 10000 to 20000, both included, are menu commands and end in OnMenuId. The percent and shift
// fields are not listed here because CreateControls binds them directly.
wxBEGIN_EVENT_TABLE(RegCtrlFrame, BaseFrame)
    EVT_MENU_RANGE(10000, 20000, RegCtrlFrame::OnMenu)
    EVT_CONTEXT_MENU(RegCtrlFrame::OnContextMenu)
    EVT_SLIDER(RegCtrlFrame::kSlider, RegCtrlFrame::OnSlider)
    EVT_CHOICE(RegCtrlFrame::kSideChoice, RegCtrlFrame::OnChoice)
    EVT_CHOICE(RegCtrlFrame::kTurnChoice, RegCtrlFrame::OnChoice)
    EVT_BUTTON(RegCtrlFrame::kPageNumbers, RegCtrlFrame::OnPageNumButton)
wxEND_EVENT_TABLE()

RegCtrlFrame::RegCtrlFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
                           const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = true}),
      avDoc_(doc) {
    DBG_TRACE_SCOPE("RegCtrlFrame::RegCtrlFrame");
    doc_ = doc ? AVDocGetPDDoc(doc) : nullptr;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    AddPDFOutButton(TemplateTool::Omitted);
    AddTapeMeasureButton();
    AddHelpButton();
    // Realize follows the last button, since a wxToolBar needs it to lay out the tools added
    // before.
    if (ToolBar())
        ToolBar()->Realize();
    UpdatePageStatus();
    // The controls come before the steps below: they set the minimum size that the restored window
    // is checked against, and they make the view that handler_ is built on.
    CreateControls();
    RegisterNotifications();
    LoadWindowState(L"SK");
    // A restored window can be lower than the controls and the view need. With a least height of
    // 480, a restored height of 300 becomes 480 while the width stays as it was.
    const wxSize least = GetMinSize();
    if (least.GetHeight() > 0 && GetSize().GetHeight() < least.GetHeight())
        SetSize(wxSize(GetSize().GetWidth(), least.GetHeight()));
    frameSize_ = GetSize();
    handler_ = std::make_unique<RegEventHandler>(view_);
    // ShowFrame asks for the same zoom again, once the window has the size it is shown at.
    view_->ZoomTo(4);
}

RegCtrlFrame::~RegCtrlFrame() {
    // The handler is registered with the view: it leaves the view while the view lives.
    handler_.reset();
    // The view was given this frame as a bare pointer. Ending the children here, and not in the
    // base class destructor, means they go while the frame's own members still exist.
    DestroyChildren();
}

void RegCtrlFrame::CreateControls() {
    view_ = new RegCtrlView(this, this, doc_);
    PREFInt transparency, showNumbers;
    PREFDouble shift;
    transparency.Init(L"SKTransparency", Preferences::Instance());
    // The stored number is forced into the slider's range, so 300 becomes 255 and -20 becomes 0;
    // view, slider and percent field then all start from the same t.
    const int t = std::clamp(int(transparency.Get()), 0, 255);
    view_->SetTransparency(t);
    // When Init returns false, verticalShift_ keeps its initial 0.
    if (shift.Init(L"SKVerticalShift", Preferences::Instance()))
        verticalShift_ = shift.Get();
    view_->SetVerticalShift(verticalShift_);
    // Page numbers are shown when Init returns false; when it returns true, only a stored 1 shows
    // them.
    showNumbers_ = !showNumbers.Init(L"SKShowPagenum", Preferences::Instance()) ||
                   showNumbers.Get() == 1;
    view_->SetShowPageNumbers(showNumbers_);

    wxArrayString sides, turns;
    for (const char* key : kRegSideKeys)
        sides.Add(regText(key));
    for (const char* key : kRegTurnKeys)
        turns.Add(regText(key));
    side_ = new wxChoice(this, kSideChoice, wxDefaultPosition, wxDefaultSize, sides, 0,
                         wxDefaultValidator, "choice");
    // Side and turn start at entry 0 in every new window; unlike transparency, shift and page
    // numbers they are not stored by CloseFrame.
    side_->SetSelection(0);
    // The best size wins over the 120 units when the texts are long, so a translated entry is not
    // cut off. The -1 leaves the height open.
    side_->SetMinSize(wxSize(std::max(FromDIP(120), side_->GetBestSize().x), -1));
    turn_ = new wxChoice(this, kTurnChoice, wxDefaultPosition, wxDefaultSize, turns, 0,
                         wxDefaultValidator, "choice");
    turn_->SetSelection(0);
    turn_->SetMinSize(wxSize(std::max(FromDIP(120), turn_->GetBestSize().x), -1));
    transparencyIcon_ = new wxStaticBitmap(this, wxID_ANY, regLoadImage(L"T24_RegControl.png"),
                                           wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    slider_ = new wxSlider(this, kSlider, t, 0, 255, wxDefaultPosition, wxDefaultSize,
                           wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    slider_->SetMinSize(wxSize(FromDIP(100), FromDIP(20)));
    percent_ = new QVXPercentCtrl(this, kPercent, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    percent_->reference = 1;
    // The field works in fractions from 0 to 1 while the slider counts 0 to 255: a t of 51 is set
    // as 0.2.
    percent_->SetRange(0, 1);
    percent_->SetValue(t / 255.0);
    percent_->SetMinSize(wxSize(std::max(FromDIP(40), percent_->GetBestSize().x), -1));
    shiftIcon_ = new wxStaticBitmap(this, wxID_ANY, regLoadImage(L"T24_VerticalShift.png"),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    shift_ = new QVXLenCtrl(this, kShift, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    // The field takes points: a stored shift of 0.5 inch is set as 36.
    shift_->SetValue(verticalShift_ * 72);
    shift_->SetMinSize(wxSize(std::max(FromDIP(60), shift_->GetBestSize().x), -1));
    pageNumbers_ = new wxBitmapButton(this, kPageNumbers, regLoadImage(L"T20_PageNumOn.png"),
                                      wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW,
                                      wxDefaultValidator, "button");
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (wxWindow* w : {static_cast<wxWindow*>(side_), static_cast<wxWindow*>(turn_),
                        static_cast<wxWindow*>(percent_), static_cast<wxWindow*>(shift_)})
        w->SetFont(normal);

    auto* grid = new wxFlexGridSizer(2, 1, 0, 0);
    grid->AddGrowableCol(0);
    // Only the view's row grows, so extra height goes to the pages and the row of controls keeps
    // its own.
    grid->AddGrowableRow(0);
    grid->Add(view_, 1, wxEXPAND);
    auto* row = new wxFlexGridSizer(1, 10, 0, 0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{side_, turn_, transparencyIcon_, slider_,
                                                        percent_, shiftIcon_, shift_,
                                                        pageNumbers_})
        row->Add(w, 0, wxEXPAND | wxALL, FromDIP(12));
    grid->Add(row, 0, wxEXPAND);

    // A typed value counts when the field is left or Enter is pressed.
    for (wxWindow* field : {static_cast<wxWindow*>(percent_), static_cast<wxWindow*>(shift_)}) {
        field->Bind(wxEVT_TEXT_ENTER, &RegCtrlFrame::OnTextEvent, this);
        // Focus events do not travel up to the parent window, so an entry in the frame's event
        // table would not see them; they have to be bound on the field itself.
        field->Bind(wxEVT_KILL_FOCUS, &RegCtrlFrame::OnFieldLeft, this);
    }
    // The turn starts at code 0, where the shift has no effect; OnChoice brings these controls
    // back for code 1.
    shiftIcon_->Hide();
    shift_->Hide();
    shift_->Enable(false);
    transparencyIcon_->SetToolTip(regText("IDS_TT_SK_TRANSP"));
    shiftIcon_->SetToolTip(regText("IDS_TT_SK_OFFSET"));
    // The tip tells what a click will do, so the OFF text goes with numbers that are shown.
    pageNumbers_->SetToolTip(regText(showNumbers_ ? "IDS_TT_SK_PAGENUM_OFF" : "IDS_TT_SK_PAGENUM_ON"));
    SetSizer(grid);
    // Room for the whole row with the shift controls shown, and for a view.
    shiftIcon_->Show();
    shift_->Show();
    // A sizer leaves hidden windows out of its minimum, so the two shift controls must be visible
    // at this moment. Measured without them, the window could become too narrow for the row once
    // head to foot is chosen.
    const wxSize rowSize = row->CalcMin();
    shiftIcon_->Hide();
    shift_->Hide();
    SetMinClientSize(wxSize(rowSize.GetWidth(), rowSize.GetHeight() + FromDIP(360)));
    Layout();
}

void RegCtrlFrame::ShowFrame() {
    BaseFrame::ShowFrame();
    Layout();
    // The pages are fitted to the view at the size the window came up with, once it has it.
    const uint32_t frameId = id();
    // The call runs later from the event loop, when the frame may be gone. It therefore carries
    // the id and not this, and does nothing if the id no longer leads to a RegCtrlFrame.
    CallAfter([frameId] {
        if (auto* f = dynamic_cast<RegCtrlFrame*>(BaseFrame::FromId(frameId)); f && f->view_) {
            f->Layout();
            f->view_->ZoomTo(4);
        }
    });
}

bool RegCtrlFrame::WantsNotification(NSelector selector) {
    return selector == AVDocDidOpenNSEL || selector == AVDocWillCloseNSEL ||
           selector == AVPageViewDidChangeNSEL || selector == PDPageContentsDidChangeNSEL ||
           selector == PDDocDidChangePagesNSEL;
}

int RegCtrlFrame::SideCode() const {
    return regChoiceCode(side_, kRegSideKeys);
}

int RegCtrlFrame::TurnCode() const {
    return regChoiceCode(turn_, kRegTurnKeys);
}

// Hidden controls take no room in the row, so each change needs a new layout. verticalShift_ is
// left alone, so the shift is still there when head to foot is chosen again.
void RegCtrlFrame::ShowShiftControls(bool show) {
    shiftIcon_->Show(show);
    shift_->Show(show);
    shift_->Enable(show);
    Layout();
    Refresh();
}

void RegCtrlFrame::OnChoice(wxCommandEvent& event) {
    event.Skip();
    if (!view_)
        return;
    if (event.GetId() == kSideChoice) {
        view_->SetSideMode(SideCode());
    } else if (event.GetId() == kTurnChoice) {
        const wxString shown = turn_->GetStringSelection();
        // TurnCode gives 0 both for the first entry and for a text it does not know. The text is
        // checked here first, so that an unknown one leaves the mirror mode and the shift controls
        // as they are.
        bool known = false;
        for (const char* key : kRegTurnKeys)
            known = known || shown == regText(key);
        if (known) {
            view_->SetMirrorMode(TurnCode());
            ShowShiftControls(TurnCode() == 1);
        }
    }
    view_->Rebuild();
}

void RegCtrlFrame::OnSlider(wxCommandEvent& event) {
    event.Skip();
    const int value = slider_->GetValue();
    // This does not set off FieldCommitted, since the field is bound only to Enter and to the loss
    // of focus.
    percent_->SetValue(value / 255.0);
    view_->SetTransparency(value);
    view_->RedrawAll();
}

void RegCtrlFrame::OnFieldLeft(wxFocusEvent& event) {
    // The control needs its focus event for its own work, so it must be passed on.
    event.Skip();
    FieldCommitted(event.GetId());
}

void RegCtrlFrame::OnTextEvent(wxCommandEvent& event) {
    event.Skip();
    FieldCommitted(event.GetId());
}

// Enter and leaving the field both end here, so one value may be committed twice, with the same
// result. Once closed_ is set nothing more is taken over.
void RegCtrlFrame::FieldCommitted(int id) {
    if (closed_ || !view_)
        return;
    if (id == kPercent) {
        const double value = percent_->GetValue();
        // Without a usable number the slider and the view keep their last value.
        if (value == kQVXNoValue)
            return;
        // The fraction is cut, not rounded: 0.5 gives 127. Setting a wxSlider from code sends no
        // slider event, so the view is told here as well.
        slider_->SetValue(std::clamp(int(value * 255), 0, 255));
        view_->SetTransparency(slider_->GetValue());
        view_->RedrawAll();
    } else if (id == kShift) {
        const double points = shift_->GetValue();
        if (points == kQVXNoValue)
            return;
        // Points from the field go back to inches: 36 becomes 0.5.
        verticalShift_ = points / 72;
        view_->SetVerticalShift(verticalShift_);
        view_->Rebuild();
    }
}

void RegCtrlFrame::OnPageNumButton(wxCommandEvent& event) {
    event.Skip();
    showNumbers_ = !showNumbers_;
    view_->SetShowPageNumbers(showNumbers_);
    pageNumbers_->SetToolTip(regText(showNumbers_ ? "IDS_TT_SK_PAGENUM_OFF" : "IDS_TT_SK_PAGENUM_ON"));
    view_->RedrawAll();
}

wxMenu* RegCtrlFrame::ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display) {
    // The point is kept for OnMenuId, which runs after the mouse has moved on to a menu entry.
    menuPoint_ = clientPoint;
    // The frame owns the menu. The pointer returned below holds until the next call, which
    // replaces the menu. For a point outside the view the menu gets no page view entries.
    contextMenu_ = std::make_unique<QVXPopupMenu>(this);
    const wxPoint screen = ClientToScreen(clientPoint);
    if (ShowsScreenPoint(view_, screen))
        FillPageViewMenu(*view_, screen, *contextMenu_);
    if (display == MenuDisplay::Shown)
        contextMenu_->Show(clientPoint.x, clientPoint.y);
    return &contextMenu_->Menu();
}

void RegCtrlFrame::OnContextMenu(wxContextMenuEvent& event) {
    ContextMenuAt(ContextMenuClientPoint(*this, event), MenuDisplay::Shown);
}

void RegCtrlFrame::OnMenuId(int id) {
    if (!view_)
        return;
    const wxPoint screen = ClientToScreen(menuPoint_);
    // A command is dropped when the menu was opened outside the view, for instance over the row of
    // controls.
    if (view_->GetScreenRect().Contains(screen))
        RunPageViewMenu(*view_, screen, id);
}

void RegCtrlFrame::OnMenu(wxCommandEvent& event) {
    OnMenuId(event.GetId());
}

void RegCtrlFrame::ZoomStep(bool in) {
    // ZoomTo is given command codes here, not factors: 2 and 3 for in and out, 5 and 6 in FitView,
    // 7 in OnLastView.
    view_->ZoomTo(in ? 2 : 3);
}

void RegCtrlFrame::OnZoomWindow() {
    view_->StartZoomRect();
}

void RegCtrlFrame::FitView(bool width) {
    view_->ZoomTo(width ? 5 : 6);
}

void RegCtrlFrame::OnLastView() {
    view_->ZoomTo(7);
}

void RegCtrlFrame::OnTapeMeasure() {
    view_->StartTapeMeasure();
}

bool RegCtrlFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

int RegCtrlFrame::GetPageCount() {
    return doc_ ? PDDocGetNumPages(doc_) : 0;
}

PDDoc RegCtrlFrame::GetPDDoc() {
    return view_ ? view_->Document() : doc_;
}

void RegCtrlFrame::OnHostPageChanged(int pageNumber) {
    // A negative page number leaves the view on its page; the page display is still brought up to
    // date.
    if (view_ && pageNumber >= 0)
        view_->SetCurrentPage(pageNumber);
    ShowCurrentPage();
}

void RegCtrlFrame::OnDocumentChanged(PDDoc doc) {
    if (!view_ || !doc || doc != view_->Document())
        return;
    // The cached pictures go before Rebuild, which could otherwise show the pages as they were
    // before the change.
    CachedBitmap::Instance()->RemoveBmp(doc);
    view_->Rebuild();
}

bool RegCtrlFrame::WriteSheets() {
    DBG_TRACE_SCOPE("RegCtrlFrame::DoPDFOut");
    // Cleared first, so that LastOutput() does not give the window of an earlier run after an
    // early return.
    lastOutput_ = nullptr;
    PDDoc doc = GetPDDoc();
    if (!doc)
        return false;
    const std::string title = regText("IDS_DLG_SK_PDFOUT").utf8_string();
    auto* progress = new DlgProgress(this, title.c_str());
    progress->Show();
    progress->SetProgress(0);
    RegCtrlPDFOut writer;
    const QVXSystem& system = QVXSystem::Instance();
    writer.SetInfoTexts(system.GetProductName(), system.GetProductVersion(),
                        L"_" + ACRUtil::AcquirePDDocName(doc));
    // The lambda holds the bare dialog pointer. Create calls it only while it runs, so the dialog
    // must not be destroyed before Create has returned. The shift is passed in points, 0.5 inch as
    // 36.
    const bool ok =
        writer.Create(doc, [progress](int v) { progress->SetProgress(v); }, SideCode(),
                      TurnCode(), slider_->GetValue(), verticalShift_ * 72);
    progress->Destroy();
    lastOutput_ = writer.SheetView();
    if (!ok) {
        // What went wrong is told, not only traced.
        wxString text = writer.ErrorText();
        const AnyInfo& info = writer.Messages();
        for (int i = 0; i < info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            if (const wchar_t* m = info.getMessageW(i, &severity, &code))
                text += wxString("\n") + m;
        }
        KVFPMessageDlg box(this, text, GetTitle(), wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    return ok;
}

void RegCtrlFrame::DoPDFOut() {
    WriteSheets();
}

void RegCtrlFrame::CloseFrame() {
    if (closed_)
        return;
    // Set before anything else, so that a second close request or a late field event during the
    // steps below returns at once.
    closed_ = true;
    // Hiding the window can take the focus from a field; unbinding first keeps that from reaching
    // the frame while it closes.
    for (wxWindow* field : {static_cast<wxWindow*>(percent_), static_cast<wxWindow*>(shift_)}) {
        field->Unbind(wxEVT_TEXT_ENTER, &RegCtrlFrame::OnTextEvent, this);
        field->Unbind(wxEVT_KILL_FOCUS, &RegCtrlFrame::OnFieldLeft, this);
    }
    if (view_ && view_->Document())
        CachedBitmap::Instance()->RemoveBmp(view_->Document());
    SaveWindowState(L"SK");
    PREFInt transparency, showNumbers;
    PREFDouble shift;
    transparency.Init(L"SKTransparency", Preferences::Instance());
    // Keys and units must stay those CreateControls reads: the slider's 0 to 255, the shift in
    // inches, and 1 or 0 for the page numbers.
    transparency.Set(slider_->GetValue());
    shift.Init(L"SKVerticalShift", Preferences::Instance());
    shift.Set(verticalShift_);
    showNumbers.Init(L"SKShowPagenum", Preferences::Instance());
    showNumbers.Set(showNumbers_ ? 1 : 0);
    Shutdown();
    // The name must equal the one in kRegCtrlFactoryTraits.
    TellOwnerClosed(*this, L"RegCtrlFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    // wxWidgets deletes a frame later, when its pending events are done, so the callers of
    // CloseFrame can still return through it.
    Destroy();
}

void RegCtrlFrame::Event(const std::wstring& name, int, int, int) {
    if (name == L"DoClose") {
        CloseFrame();
        return;
    }
    DBG_TRACE(DBG::LEVEL_INFO, "RegCtrlFrame::Event", "unknown message = " << name);
}

void RegCtrlFrame::Event(const std::wstring& name, const std::wstring& text, int field) {
    if (name == L"SetStatusText") {
        SetStatusText(text, field);
        return;
    }
    DBG_TRACE(DBG::LEVEL_INFO, "RegCtrlFrame::Event", "unknown message = " << name);
}
