// The job frame: layout, notifications, refresh, saving and closing, and its commands.
#include "impose_editor/job.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "fpsdk/calls.h"
#include "impose_editor/caught_error.h"
#include "impose_editor/dlg_submit.h"
#include "impose_editor/dlg_tab_impo_param.h"
#include "impose_editor/dlg_view_mode.h"
#include "impose_editor/docs_view_tox.h"
#include "impose_editor/go_delegates.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/main_event_handler_tox.h"
#include "impose_editor/rc_job_docs_panel.h"
#include "infra/dbg_client.h"
#include "toolui/base_frame.h"
#include "toolui/progress_ctrl.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// The function-local static is built at the first call and shared by all jobs. While it holds no
// function, OnSubmit shows its own dialog.
Job::SubmitPrompt& submitPrompt() {
    static Job::SubmitPrompt prompt;
    return prompt;
}

Job::SavePathPrompt& savePathPrompt() {
    static Job::SavePathPrompt prompt;
    return prompt;
}

std::wstring jobText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

// With a product name "P", a tool name "T" and a dialog text "Save" the title reads "P T - Save".
std::wstring dialogTitle(const char* key) {
    return QVXSystem::Instance().GetProductName() + L" " + jobText("IDS_TOXNAME") + L" - " +
           jobText(key);
}

// The 0-based page shown in the host's view of the document, or -1 when the host shows none.
int hostViewPage(PDDoc doc) {
    if (!doc)
        return -1;
    // Declared before the guarded block so that both the block and its handler can set it; it
    // stays -1 when the document has no view or the view has no page view.
    int page = -1;
    DURING
    if (AVDoc view = AVDocFromPDDoc(doc))
        if (AVPageView pages = AVDocGetPageView(view))
            page = AVPageViewGetPageNum(pages);
    // An exception raised by the host during the lookup counts as no page shown, so a caller has
    // just one value to test for.
    HANDLER
    page = -1;
    END_HANDLER
    return page;
}

} // namespace

// The prompt applies to every job from the next submit command on. An empty function brings the
// dialog back.
void Job::SetSubmitPrompt(SubmitPrompt prompt) {
    submitPrompt() = std::move(prompt);
}

void Job::SetSavePathPrompt(SavePathPrompt prompt) {
    savePathPrompt() = std::move(prompt);
}

// The steps depend on each other: readOnly_ and params_ are set before the tool bar and the
// layout, which read them, and the layout creates the sheet view that the mouse handler takes. The
// content is not read here; Open does that once the frame exists. The frame owns jobRes from here
// on, while factory stays a plain pointer that OnClose notifies.
Job::Job(wxWindow* parent, GEVNotify* factory, JobRes* jobRes, const std::wstring& title,
         const wxPoint& pos, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN, "frame"),
      jobRes_(jobRes), factory_(factory) {
    DBG_TRACE_SCOPE("Job::Job");
    readOnly_ = jobRes_->impoData.impoMethod == 2;
    UpdateTitle();
    params_.Init(jobRes_.get());
    CreateToolBar();
    CreateLayout();
    mouseHandler_ = std::make_unique<MainEventHandlerTOX>(sheetView_, this, 1);
    viewModeDialog_ = new DlgViewMode(this, this, &params_);
    wxStatusBar* status = CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0, "status_line");
    const int widths[3] = {-1, 100, 60};
    status->SetStatusWidths(3, widths);
    wxToolTip::SetDelay(2000);
    wxToolTip::Enable(true);
    pdfMarkPath_.Init(L"PDFMarkPath", Preferences::Instance());

    Bind(wxEVT_CLOSE_WINDOW, &Job::OnClose, this);
    Bind(wxEVT_TOOL, &Job::OnSave, this, kSave);
    Bind(wxEVT_TOOL, &Job::OnSaveAs, this, kSaveAs);
    Bind(wxEVT_TOOL, &Job::OnSubmit, this, kSubmit);
    Bind(wxEVT_TOOL, &Job::OnToggleDocuments, this, kToggleDocuments);
    Bind(wxEVT_TOOL, &Job::OnHelp, this, kHelp);
    // These view tools share one handler, which tells them apart by the event's id.
    for (int id :
         std::initializer_list<int>{kZoomWindow, kFitWidth, kFitHeight, kLastView, kTapeMeasure})
        Bind(wxEVT_TOOL, &Job::OnViewTool, this, id);
    Bind(wxEVT_TOOL, &Job::OnViewMode, this, kViewMode);
    Bind(wxEVT_TOOL, &Job::OnToggleParameters, this, kToggleParameters);
    for (int id : std::initializer_list<int>{512})
        Bind(wxEVT_TOOL, &Job::OnNothing, this, id);
    Bind(wxEVT_CHOICE, &Job::OnChoice, this, kUnitChoice);
    Bind(wxEVT_BUTTON, &Job::OnApply, this, kApply);
    BindContextCommands();
}

// The members go before the base class destroys the child windows, so whatever a child window
// still points to in this frame has to be taken away in this body.
Job::~Job() {
    DBG_TRACE_SCOPE("Job::~Job");
    // The handler leaves the view before the view goes with the child windows.
    mouseHandler_.reset();
    if (docsView_)
        docsView_->ForgetView();
    // The view holds plain pointers to delegates that the frame owns. Clearing them here keeps the
    // view from calling a deleted delegate while it is itself being destroyed.
    if (sheetView_) {
        sheetView_->SetMarkDelegate(nullptr);
        sheetView_->SetPageDelegate(nullptr);
        sheetView_->SetSurfaceDelegate(nullptr);
    }
}

// The order matters: the content is read first because PrepareResources takes the page data from
// it, the result is shown before the view is fitted to it, and the documents tree is filled once
// the sheets it is given exist. No exception is caught here; the caller gets it and destroys the
// frame.
void Job::Open() {
    DBG_TRACE_SCOPE("Job::Open");
    content_.Init(jobRes_.get());
    PrepareResources({.marks = true, .pages = true});
    ShowResult();
    sheetView_->ZoomToFit();
    docsView_->SetContent(&content_, sheetView_);
    PREFInt fontSize;
    // Only a stored size from 6 to 40 replaces the job's own: 12 is taken over, while 5 or 41
    // leaves the size of the ticket.
    if (fontSize.Init(L"InfoTxtFontSize", Preferences::Instance()) && fontSize.Get() >= 6 &&
        fontSize.Get() <= 40)
        jobRes_->impoData.PrintLayout.Marks.InfoText.fontSize = fontSize.Get();
    // Binding a key that is not there yet stores it empty, so a job opened while the first of
    // the session is still open finds "" here: that is no font, and the job keeps its own
    // (an empty font would leave its information text without any text).
    PREFString fontName;
    if (fontName.Init(L"InfoTxtFontName", Preferences::Instance()) && !fontName.Get().empty())
        jobRes_->impoData.PrintLayout.Marks.InfoText.font = fontName.Get();
    // What opening completed (the template's marks, the documents' page sizes, the information
    // text's font of the preferences) is no change of the user's: a save of the job as opened
    // leaves its ticket as it stands.
    if (jobRes_->asRead)
        jobRes_->KeepAsRead();
    // The tabs are filled last, so that they show the values after the preferences have been
    // applied.
    paramTab_->UpdateTabs();
}

// All icons are loaded before the first tool is added, because one missing icon leaves out the
// tools, the unit choice and the help alike.
void Job::CreateToolBar() {
    wxToolBar* bar =
        wxFrame::CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_DOCKABLE, kToolBar, "toolbar");
    struct Tool {
        int id;
        const wchar_t* icon;
        const char* tip;
        bool shown;
        bool separatorAfter;
    };
    const bool method2 = readOnly_;
    // An editable job with content gets save, save as and submit, a separator, the four zoom
    // tools, a separator, tape measure and documents, a separator, then parameters and a last
    // separator. A read-only job starts with the zoom tools and has the view mode in place of the
    // parameters; the separators of its left-out groups go too.
    const Tool tools[] = {
        {kSave, L"T24_Save.png", "IDS_TT_SAVE", !method2, false},
        {kSaveAs, L"T24_Save_As.png", "IDS_TT_SAVEAS", !method2, false},
        {kSubmit, L"T24_PDFOut.png", "IDS_TT_SUBMIT", !method2, !method2},
        {kZoomWindow, L"T24_Find.png", "IDS_TT_ZOOMWIN", true, false},
        {kLastView, L"T24_LastView.png", "IDS_TT_LASTVIEW", true, false},
        {kFitWidth, L"T24_FitWidth.png", "IDS_TT_FITWIDTH", true, false},
        {kFitHeight, L"T24_FitHeight.png", "IDS_TT_FITHEIGHT", true, true},
        {kTapeMeasure, L"T24_Rulers.png", "IDS_TT_TAPEMEASURE", true, false},
        {kToggleDocuments, L"T24_SplitWindow.png", "IDS_TT_DOCUMENTVIEW", !params_.HasNoContent(),
         true},
        {kViewMode, L"T24_RegControl.png", "IDS_TT_VIEWMODE", method2, method2},
        {kToggleParameters, L"T24_Inspector.png", "IDS_TT_IMPOSE", !method2, !method2},
    };
    // An icon that does not load is named in the trace, so a bare tool bar has its reason.
    auto load = [](const wchar_t* name, wxBitmap& b) {
        const std::wstring path = QVXSystem::Instance().GetImageFile(name).getPath();
        // Silences the library's own message about an unreadable image until the lambda returns;
        // the trace below reports it instead.
        wxLogNull quiet;
        if (b.LoadFile(path, wxBITMAP_TYPE_PNG) && b.IsOk())
            return true;
        DBG_TRACE(DBG::LEVEL_ERROR, "Job::CreateToolBar", "tool icon not loaded: " << path);
        return false;
    };
    std::vector<wxBitmap> icons;
    bool all = true;
    for (const Tool& t : tools) {
        wxBitmap b;
        // The load stands before the "&&" so that it runs even after a failure, and every missing
        // icon gets its own trace line.
        all = load(t.icon, b) && all;
        // A bitmap that failed is stored too, which keeps icons[i] in step with tools[i].
        icons.push_back(b);
    }
    wxBitmap help;
    all = load(L"T24_Help.png", help) && all;
    // A missing icon leaves the tool bar without tools; the frame works otherwise.
    if (all) {
        bar->SetToolBitmapSize(wxSize(24, 24));
        for (size_t i = 0; i < std::size(tools); ++i) {
            if (tools[i].shown)
                bar->AddTool(tools[i].id, wxEmptyString, icons[i], wxNullBitmap, wxITEM_NORMAL,
                             jobText(tools[i].tip), wxEmptyString);
            // A group's separator stays when its last tool is left out (the documents tool
            // of a job without content).
            if (tools[i].separatorAfter)
                bar->AddSeparator();
        }
        const wxString units[] = {"mm", "cm", "inch", "pt"};
        unitChoice_ = new wxChoice(bar, kUnitChoice, wxDefaultPosition, wxSize(80, -1), 4, units, 0,
                                   wxDefaultValidator, "choice");
        // The comparison ignores case. When the stored unit is none of the four the choice stays
        // without a selection, which OnChoice allows for.
        for (int i = 0; i < 4; ++i)
            if (units[i].IsSameAs(QVXSystem::Instance().GetUnit(), false))
                unitChoice_->SetSelection(i);
        bar->AddControl(unitChoice_, wxEmptyString);
        // The stretchable space takes the spare width and so pushes the help tool to the far end
        // of the bar.
        bar->AddStretchableSpace();
        bar->AddTool(kHelp, wxEmptyString, help, wxNullBitmap, wxITEM_NORMAL,
                     jobText("IDS_STAT_HELP"), wxEmptyString);
    }
    bar->Realize();
    // Each tool is looked up first, because a read-only job or a missing icon leaves these three
    // out of the bar.
    for (int id : {kSubmit, kSave, kSaveAs})
        if (bar->FindById(id))
            bar->EnableTool(id, !readOnly_);
}

void Job::CreateLayout() {
    auto* mainSizer = new wxFlexGridSizer(1, 2, 0, 0);
    // Spare width goes to the first column, the splitter, while the parameter tab keeps its own.
    // Hiding the tab therefore hands its width to the sheets at the next Layout.
    mainSizer->AddGrowableCol(0);
    mainSizer->AddGrowableRow(0);
    mainSizer->SetFlexibleDirection(wxBOTH);
    mainSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_BORDER, "splitter");
    // The documents panel comes from its layout description; its texts from the text table.
    auto* panel = new RCJobDocsPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, "panel");
    docsPanel_ = panel;
    docsView_ = panel->m_docsTree;
    assignText_ = panel->m_assignText;
    applyButton_ = panel->m_applyButton;
    panel->m_assignLabel->SetLabel(jobText("IDS_DLG_ASSIGNPAGESLBL"));
    panel->m_assignLabel->SetToolTip(jobText("IDS_TT_ASSIGNPAGESLBL"));
    assignText_->SetToolTip(jobText("IDS_TT_ASSIGNPAGESLBL"));
    assignText_->Bind(wxEVT_KILL_FOCUS, &Job::OnPageTextKillFocus, this);
    applyButton_->SetLabel(jobText("IDS_DLG_APPLY"));
    if (readOnly_) {
        panel->m_assignLabel->Hide();
        assignText_->Hide();
        applyButton_->Hide();
    }
    docsPanel_->Layout();
    sheetView_ = new ImposedView(splitter_, this);
    // Splitting and at once unsplitting makes both panes known to the splitter, then hides the
    // documents panel. The job starts with the sheet view alone until OnToggleDocuments splits it
    // again.
    splitter_->SplitVertically(docsPanel_, sheetView_, docsWidth_);
    splitter_->Unsplit(docsPanel_);
    mainSizer->Add(splitter_, 1, wxEXPAND);
    paramTab_ = new DlgTabImpoParam(this, this, &params_);
    mainSizer->Add(paramTab_, 1, wxEXPAND);
    SetSizer(mainSizer);
    // Room for the documents panel beside 200 pixels of sheet view, so that neither pane is
    // cut when the panel is shown.
    const wxSize best = docsPanel_->GetBestSize();
    // The starting width of 200 only grows: a panel that wants 260 pixels gets 260, one that wants
    // 150 keeps 200.
    docsWidth_ = std::max(docsWidth_, best.x);
    // A minimum above zero also stops a drag or a double click on the sash from removing a pane,
    // which would bypass the width kept by OnToggleDocuments.
    splitter_->SetMinimumPaneSize(50);
    const wxSize tab = paramTab_->GetBestSize();
    // With a panel of 260, a sash of 5 and a tab of 300 pixels the client area is at least 260 +
    // 200 + 5 + 300 = 765 wide. The conversion then adds the frame's borders and bars.
    SetMinSize(ClientToWindowSize(
        wxSize(docsWidth_ + 200 + splitter_->GetSashSize() + tab.x, std::max(best.y, tab.y))));
    if (readOnly_) {
        paramTab_->Hide();
        paramTabShown_ = false;
        Layout();
    }
    // The frame owns the three delegates and the view gets plain pointers, which the destructor
    // takes back.
    markDelegate_ = std::make_unique<GOMarkDlgt>(&params_, this);
    markDelegate_->SetJob(jobRes_.get());
    sheetView_->SetMarkDelegate(markDelegate_.get());
    pageDelegate_ = std::make_unique<GOPageDlgt>(sheetView_, &content_, &params_);
    sheetView_->SetPageDelegate(pageDelegate_.get());
    surfaceDelegate_ = std::make_unique<GOSurfaceDlgt>(this, 1);
    sheetView_->SetSurfaceDelegate(surfaceDelegate_.get());
}

void Job::UpdateTitle() {
    // A ticket's file name loses its extension; other titles (a document's name already
    // without one, "New Layout", a preview's job name) are shown whole, so a dot or a slash of
    // their own does not cut them short.
    std::wstring name = jobRes_->title;
    const OSPath ticket = jobRes_->GetJTPath();
    // A title "Book.jdf" equal to the ticket's file name is shown as "Book", while "Flyer 1.2" in
    // a job without a ticket file keeps its dot.
    if (!ticket.getPath().empty() && name == ticket.getFileName())
        name = ticket.getBaseName();
    SetTitle(name + L" - Tovanex Folioprep 2021 " + jobText("IDS_TOXNAME"));
}

// Shows what calc_ holds and calculates nothing, so PrepareResources has to run first after a
// change. The surface delegate learns the result's variants before the view builds its sheets.
void Job::ShowResult() {
    const ImpoOutputRec* result = calc_.GetResultData();
    if (result && surfaceDelegate_)
        surfaceDelegate_->UpdateVariants(*result);
    SheetViewer::Create(sheetView_, result);
    if (docsView_)
        docsView_->UpdatePageNodes(sheetView_);
}

// Brings up to date what is asked for and then always imposes again; with both flags false it only
// imposes, as after a change of variant. Nothing is drawn until the caller runs ShowResult, and
// exceptions pass to the caller.
void Job::PrepareResources(ResourceUpdate what) {
    DBG_TRACE_SCOPE("Job::PrepareResources");
    // The names bind by position, so they must follow the order of the fields in ResourceUpdate:
    // marks, then pages.
    const auto [updateMarks, updatePages] = what;
    if (updateMarks)
        jobRes_->UpdateJT();
    if (updatePages) {
        std::vector<PageMetaData> pages;
        content_.GetPagesmetaData(pages);
        calc_.ConvertPagesMetaData(pages, *jobRes_);
    }
    // Both sides until the parameter tab chooses.
    calc_.UpdateResultData(*jobRes_, CurrentVariants(), 0, ImpoCalc::kSheetViewRun,
                           ImpoCalc::kOutputSheets, SideOption());
}

// The map is empty as long as the layout has not created the surface delegate.
std::map<int32_t, std::wstring> Job::CurrentVariants() const {
    std::map<int32_t, std::wstring> variants;
    if (surfaceDelegate_)
        surfaceDelegate_->GetVariantSelection(variants);
    return variants;
}

void Job::Report() {
    CaughtError::Report(std::current_exception());
}

// For "ParamsModified" flag1 asks for the marks and flag2 for the pages to be updated; value is
// read for the transparency alone. A message with another name is traced and ignored.
void Job::Event(const std::wstring& message, int flag1, int flag2, int value) {
    DBG_TRACE(DBG::LEVEL_INFO, "Job::Event", "message = " << message);
    // No exception leaves a notification.
    try {
        if (message == L"ParamsModified") {
            // Set before the work starts, so that a change whose imposition fails still counts as
            // unsaved.
            jobRes_->modified = 1;
            // ShowResult gives the view new sheets, so the selection is read before it and
            // restored after it.
            std::vector<std::wstring> selection;
            sheetView_->GetSelection(selection);
            PrepareResources({.marks = flag1 != 0, .pages = flag2 != 0});
            ShowResult();
            sheetView_->RestoreSelection(selection);
        } else if (message == L"VariantDidChange") {
            // A variant only selects what is shown: the sheets are imposed again, but the job does
            // not become modified.
            PrepareResources({});
            ShowResult();
            docsView_->SetContent(&content_, sheetView_);
        } else if (message == L"TransparencyDidChange") {
            // Transparency affects just the drawing, so the present result is shown again without
            // imposing.
            sheetView_->SetTransparency(value);
            ShowResult();
        }
    } catch (...) {
        Report();
    }
}

void Job::Event(const std::wstring& name, const std::wstring& text, int field) {
    // The status bar has three fields, so 0 to 2 are accepted and a text for field 3 is dropped.
    // The first test covers calls made before the constructor has created the bar.
    if (name == L"SetStatusText" && GetStatusBar() && field >= 0 &&
        field < GetStatusBar()->GetFieldsCount())
        SetStatusText(text, field);
}

// Asks for the marks but not the pages. Event lets no exception out, so the tabs are refreshed
// even when the imposition failed.
void Job::BroadcastParamsModified() {
    Event(L"ParamsModified", 1, 0, 0);
    if (paramTab_)
        paramTab_->UpdateTabs();
}

// Before the windows exist the answer is both sides.
int Job::SideOption() const {
    if (readOnly_ && viewModeDialog_)
        return viewModeDialog_->GetSideOption();
    return paramTab_ ? paramTab_->GetSideOption() : ImpoCalc::kBothSides;
}

void Job::OnViewMode(wxCommandEvent&) {
    if (viewModeDialog_->IsShown()) {
        viewModeDialog_->Raise();
    } else {
        viewModeDialog_->Show();
    }
}

void Job::OnToggleParameters(wxCommandEvent&) {
    paramTabShown_ = !paramTabShown_;
    paramTab_->Show(paramTabShown_);
    Layout();
}

// A hidden job does no imposing here and is only marked modified. A shown one reads its content
// anew before PrepareResources, which would otherwise work with the old pages.
void Job::PagesDidChange(PDDoc doc) {
    DBG_TRACE_SCOPE("Job::PagesDidChange");
    if (IsShown()) {
        try {
            content_.Init(jobRes_.get());
            PrepareResources({.marks = true, .pages = true});
            ShowResult();
            docsView_->SetContent(&content_, sheetView_);
            // The page the user is looking at in the host stays the one picked out on the
            // sheets, so the change can be found there at once.
            if (const int page = hostViewPage(doc); page >= 0) {
                sheetView_->SelectPlacedPage(page);
                sheetView_->RedrawAll();
            }
        } catch (...) {
            Report();
        }
    }
    // Outside the condition and after the handler, so the job counts as modified whether it was
    // hidden, refreshed or failed to refresh.
    jobRes_->modified = 1;
}

// readOnly_ keeps the method found by the constructor; the second test reads the method as it is
// now.
bool Job::CanSave() const {
    if (readOnly_ || jobRes_->impoData.impoMethod == 2)
        return false;
    return jobRes_->CanSaveJT();
}

// A job with content is written without a result. One without content gets a separate output run
// first, wrapped in a snapshot of the parameters that is put back whatever happens. The return
// value is false on a failure and also when the user cancels the path question.
bool Job::Save(bool saveAs) {
    DBG_TRACE_SCOPE("Job::Save");
    std::unique_ptr<ImpoCalc> run;
    bool snapshot = false;
    bool written = false;
    try {
        if (params_.HasNoContent()) {
            params_.TakeSnapshot();
            snapshot = true;
            // A calculation of its own leaves the result in calc_, and with it the sheets on
            // screen, untouched. It must outlive the write, because result points into it.
            run = std::make_unique<ImpoCalc>();
            // The result only adds the marks layer. A layout that cannot be calculated yet
            // is saved as it stands without one, as a job with content always is.
            try {
                run->UpdateResultData(*jobRes_, CurrentVariants(), 0, ImpoCalc::kOutputRun,
                                      ImpoCalc::kOutputSheets, ImpoCalc::kBothSides);
            } catch (...) {
                DBG_TRACE(
                    DBG::LEVEL_WARNING, "Job::Save",
                    "Saving without a result: " << CaughtError::Text(std::current_exception()));
                run.reset();
                // Reverted at once, so that the ticket is written with the parameters from before
                // the failed run. Clearing the flag prevents a second revert at the end.
                params_.RevertToSnapshot();
                snapshot = false;
            }
        }
        ImpoOutputRec* result = run ? run->GetResultData() : nullptr;
        const OSPath ticket = jobRes_->GetJTPath();
        // A ticket path whose file no longer exists does not count, and the user is asked for a
        // path as with a new job.
        if (!saveAs && ticket.isFile()) {
            jobRes_->SaveJT(result);
            written = true;
        } else {
            std::wstring path;
            bool chosen = false;
            if (savePathPrompt()) {
                chosen = savePathPrompt()(*this, path);
            } else {
                PREFString folder;
                folder.Init(L"SaveJTPath", Preferences::Instance());
                const OSPath start(folder.Get(), jobRes_->title);
                wxFileDialog dlg(this, dialogTitle("IDS_DLG_SAVEAS"), start.getDirectory(),
                                 start.getBaseName(), jobText("IDS_DLG_JTFILES") + L"|*.jdf",
                                 wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                                 wxDefaultSize, "filedlg");
                dlg.Centre(wxBOTH);
                chosen = dlg.ShowModal() == wxID_OK;
                if (chosen)
                    path = dlg.GetPath().ToStdWstring();
            }
            if (chosen) {
                // A chosen "plan" is written as "plan.jdf"; a name that already has an extension
                // keeps it.
                OSPath target(path);
                if (target.getExtension().empty())
                    target.appendExtension(L"jdf");
                jobRes_->SaveJTAs(target, result);
                UpdateTitle();
                written = true;
            }
        }
    } catch (...) {
        Report();
        written = false;
    }
    // Comes after the write and outside the try block, so the parameters return on success, on
    // cancel and on an exception alike.
    if (snapshot)
        params_.RevertToSnapshot();
    // Only a ticket written in full clears the modified state.
    if (written)
        jobRes_->modified = 0;
    return written;
}

int Job::CloseJob() {
    DBG_TRACE_SCOPE("Job::CloseJob");
    Preferences* prefs = Preferences::Instance();
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    PREFInt x, y, w, h, fontSize;
    x.Init(L"WindowX", prefs);
    // A window partly off the screen at -8 is stored as 0, so it opens inside the left edge next
    // time; the top is treated the same way.
    x.Set(std::max(0, pos.x));
    y.Init(L"WindowY", prefs);
    y.Set(std::max(0, pos.y));
    w.Init(L"WindowWidth", prefs);
    w.Set(size.x);
    h.Init(L"WindowHeight", prefs);
    h.Set(size.y);
    fontSize.Init(L"InfoTxtFontSize", prefs);
    fontSize.Set(jobRes_->impoData.PrintLayout.Marks.InfoText.fontSize);
    PREFString fontName;
    fontName.Init(L"InfoTxtFontName", prefs);
    fontName.Set(jobRes_->impoData.PrintLayout.Marks.InfoText.font);
    // After OnClose the question is already settled and modified is 0, so it is not asked twice. A
    // direct call asks here with yes and no only, and the frame closes even if the save fails.
    if (jobRes_->modified && CanSave()) {
        const std::wstring message = TextWithName(jobText("IDS_NOTE_ONCLOSE"), jobRes_->title);
        if (ImpoAlert::Choice(message, jobText("IDS_DLG_YES"), jobText("IDS_DLG_NO"), L"") == 1)
            Save(false);
    }
    if (IsIconized())
        Iconize(false);
    Hide();
    // The toolkit deletes a frame later, from its event loop, so it is still valid while the
    // callers of this method return.
    Destroy();
    return 0;
}

void Job::OnClose(wxCloseEvent& event) {
    DBG_TRACE_SCOPE("Job::OnClose");
    if (jobRes_->modified && CanSave()) {
        const std::wstring message = TextWithName(jobText("IDS_NOTE_ONCLOSE"), jobRes_->title);
        const int answer = ImpoAlert::Choice(message, jobText("IDS_DLG_YES"), jobText("IDS_DLG_NO"),
                                             jobText("IDS_DLG_CANCEL"));
        if (answer == 1) {
            // A job whose ticket could not be written stays open and modified.
            if (!Save(false)) {
                event.Veto();
                return;
            }
        } else if (answer == 2) {
            // The changes are given up; clearing the flag keeps CloseJob from asking again.
            jobRes_->modified = 0;
        } else {
            event.Veto();
            return;
        }
    }
    // Reached only when the close goes ahead, and while the frame still exists, so the factory
    // gets a usable pointer.
    if (factory_)
        factory_->Notify(L"JobClosed", this);
    CloseJob();
}

// Writes the output and then rebuilds the sheets shown, whatever the outcome. The return value
// tells of the output alone, so a failure to rebuild the view is reported but does not change it.
bool Job::Submit(const SubmitSettings& settings, const SubmitChoices& choices) {
    DBG_TRACE_SCOPE("Job::Submit");
    if (readOnly_)
        return false;
    std::unique_ptr<DlgProgress> progress;
    if (IsShown()) {
        progress = std::make_unique<DlgProgress>(
            this, DBG::toNarrow(OSPath(jobRes_->title).getBaseName()).c_str());
        progress->Show(true);
    }
    ImposerProgress report;
    // The lambda refers to the local pointer, so the dialog may be reset only after the run has
    // returned. A hidden job has no dialog and reports no progress.
    if (progress)
        report.setProgress = [&progress](int v) { progress->SetProgress(v); };
    // The sheets shown are worked out again once the output is written: meanwhile the view and
    // the frame let theirs go, so that a long job's sheets are not held two and three times
    // over while the output's own are made and written.
    if (sheetView_)
        sheetView_->SetResult(ImpoOutputRec());
    calc_.ReleaseResultData();
    std::wstring error;
    bool ok = false;
    try {
        ok =
            JobSubmit::Run(*jobRes_, content_, CurrentVariants(), settings, choices, report, error);
    } catch (...) {
        Report();
        // Report has already told the user of the exception, so the text is cleared to avoid a
        // second message below.
        error.clear();
    }
    // The progress dialog goes on every road out.
    if (progress)
        progress->Close();
    progress.reset();
    // Shown after the progress dialog has gone. A failure without a text stays silent.
    if (!ok && !error.empty())
        ImpoAlert::Error(error);
    try {
        PrepareResources({});
        ShowResult();
    } catch (...) {
        Report();
    }
    return ok;
}

void Job::OnSave(wxCommandEvent&) {
    Save(false);
}

void Job::OnSaveAs(wxCommandEvent&) {
    Save(true);
}

void Job::OnSubmit(wxCommandEvent&) {
    if (readOnly_)
        return;
    SubmitSettings settings = JobSubmit::SettingsOf(params_);
    SubmitChoices choices;
    bool go = false;
    if (submitPrompt()) {
        go = submitPrompt()(*this, settings, choices);
    } else {
        // The dialog reads the present result, so it has to be finished before Submit releases
        // that result.
        DlgSubmit dlg(this, calc_.GetResultData(), settings);
        go = dlg.ShowModal() == wxID_OK;
        if (go) {
            settings = dlg.GetSettings();
            choices = dlg.GetChoices();
        }
    }
    if (go)
        Submit(settings, choices);
}

// Hiding the panel keeps its width for the next time, so a width set by the user survives. Only
// the first showing measures the texts.
void Job::OnToggleDocuments(wxCommandEvent&) {
    if (splitter_->IsSplit()) {
        docsWidth_ = docsPanel_->GetSize().x;
        docsWidthKept_ = true;
        applyButton_->Disable();
        splitter_->Unsplit(docsPanel_);
    } else {
        docsPanel_->Show();
        if (!docsWidthKept_) {
            // Until the user has had the panel open it opens wide enough for the tree's texts,
            // leaving the sheet view 200 pixels.
            const int wanted = std::max(docsPanel_->GetBestSize().x, docsView_->TextsWidth());
            // The frame's width beside the parameter tab (also before the frame is laid out).
            const int tab = paramTab_->IsShown()
                                ? std::max(paramTab_->GetSize().x, paramTab_->GetBestSize().x)
                                : 0;
            const int room = GetClientSize().x - tab - splitter_->GetSashSize() - 200;
            // With a client width of 1000, a tab of 300 and a sash of 5 the room is 495, so a
            // wanted 340 is granted. At 800 the room is 295 and cuts it to 295; at 600 it is 95
            // and the earlier width stays.
            docsWidth_ = std::max(docsWidth_, std::min(wanted, room));
        }
        splitter_->SplitVertically(docsPanel_, sheetView_, docsWidth_);
        applyButton_->Enable();
    }
}

void Job::OnHelp(wxCommandEvent&) {
    DBG_TRACE(DBG::LEVEL_INFO, "Job::OnHelp", "ID_ImpositionEditor");
    BaseFrame::ShowHelpTopic("ID_ImpositionEditor");
}

// The unit belongs to the whole system object, not to this job, and the tabs are filled again to
// show their values in it.
void Job::OnChoice(wxCommandEvent&) {
    DBG_TRACE_SCOPE("Job::OnChoice");
    if (unitChoice_ && unitChoice_->GetSelection() >= 0)
        QVXSystem::Instance().SetUnit(unitChoice_->GetStringSelection().ToStdWstring());
    if (paramTab_)
        paramTab_->UpdateTabs();
}

// Both the apply button and the loss of focus lead here, so a text the user has not edited is
// ignored, which spares a needless imposition. Text that is no page range stays in the field and
// changes nothing.
void Job::ApplyAssignedPages() {
    if (!assignText_->IsModified())
        return;
    const std::wstring text = assignText_->GetValue().ToStdWstring();
    if (!ImpoParam::IsPageRangeText(text))
        return;
    bool any = false;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    ImpoParam::ParsePageList(text, pairs);
    any = !pairs.empty();
    PrintRangeText before;
    params_.GetPrintRange(before);
    // Text that yields at least one pair, such as "1-4", is stored as typed with mode 2. Text that
    // yields none clears the range with mode 0. The previous range was read beforehand for the way
    // back.
    params_.SetPrintRange(any ? PrintRangeText{2, text} : PrintRangeText{0, L""});
    try {
        PrepareResources({.pages = true});
        ShowResult();
        docsView_->UpdatePageNodes(sheetView_);
    } catch (...) {
        Report();
        // The job keeps the pages it had; the view shows them again.
        params_.SetPrintRange(before);
        // The user has already been told of the first failure, so a second one while going back is
        // not reported.
        try {
            PrepareResources({.pages = true});
            ShowResult();
        } catch (...) {
        }
    }
}

void Job::OnApply(wxCommandEvent&) {
    ApplyAssignedPages();
}

void Job::OnPageTextKillFocus(wxFocusEvent& event) {
    ApplyAssignedPages();
    // The text control needs the event as well to finish losing the focus.
    event.Skip();
}

// An event handled without Skip ends here and reaches no other handler.
void Job::OnNothing(wxCommandEvent&) {}

// These commands act on the sheet view alone: none of them imposes again or marks the job as
// modified here.
void Job::OnViewTool(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kZoomWindow:
        sheetView_->SetFocus();
        sheetView_->StartZoomRect();
        break;
    case kFitWidth:
        sheetView_->ZoomTo(5);
        break;
    case kFitHeight:
        sheetView_->ZoomTo(6);
        break;
    case kLastView:
        sheetView_->ZoomTo(7);
        break;
    case kTapeMeasure:
        sheetView_->StartTapeMeasure();
        break;
    default:
        break;
    }
}
