// Job: the window of one imposition job. It owns the job's resources, content, parameters and
// imposition run, shows the imposed sheets in its sheet view and the documents in its
// documents panel, re-imposes on "ParamsModified", saves the job ticket and closes with the
// save question. The job factory creates it hidden; the shell shows it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/frame.h>

#include "base/preferences.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res.h"
#include "impose_editor/job_submit.h"
#include "view/gev_event_handler.h"
#include "view/gev_types.h"
#include "view/menu_display.h"

class wxButton;
class wxChoice;
class wxPanel;
class wxSplitterWindow;
class wxTextCtrl;
class ImposedView;
class QVXPopupMenu;
class wxContextMenuEvent;
class GOMarkDlgt;
class GOPageDlgt;
class GOSurfaceDlgt;
class MainEventHandlerTOX;
class DocsViewTOX;
class DlgTabImpoParam;
class DlgViewMode;

class Job : public wxFrame, public GEVNotify {
public:
    enum {
        kToolBar = 500,
        kSave = 501,
        kSaveAs = 502,
        kSubmit = 503,
        kZoomWindow = 504,
        kFitWidth = 505,
        kFitHeight = 506,
        kLastView = 507,
        kToggleDocuments = 508,
        kTapeMeasure = 509,
        kViewMode = 510,
        kToggleParameters = 511,
        kUnitChoice = 513,
        kHelp = 514,
        kAssignText = 600,
        kApply = 601,
    };

    // Takes ownership of jobRes; builds the windows only.
    Job(wxWindow* parent, GEVNotify* factory, JobRes* jobRes, const std::wstring& title,
        const wxPoint& pos, const wxSize& size);
    // Opens the content and runs the first imposition; its exceptions leave it, and the caller
    // destroys the frame (a half-built window never stays).
    void Open();
    ~Job() override;

    void Event(const std::wstring& message, int flag1, int flag2, int value) override;
    // "SetStatusText": the text goes into that field of the status bar.
    void Event(const std::wstring& name, const std::wstring& text, int field) override;
    // What the resources are brought up to date for: the marks, the pages.
    struct ResourceUpdate {
        bool marks = false;
        bool pages = false;
    };
    void PrepareResources(ResourceUpdate what);
    void PagesDidChange(PDDoc doc);
    void BroadcastParamsModified();
    bool CanSave() const;
    // Saves the job ticket (asking for a path when it has none or saveAs); true when written.
    // A failed write is reported and leaves the job modified.
    bool Save(bool saveAs);
    void UpdateTitle();
    // Stores the window state, asks to save a modified job, hides and destroys the frame.
    int CloseJob();
    // The submit command's output with given settings (the dialog's answers).
    bool Submit(const SubmitSettings& settings, const SubmitChoices& choices);

    JobRes* GetJobRes() const { return jobRes_.get(); }
    JobContent& GetContent() { return content_; }
    ImpoCalc& GetCalc() { return calc_; }
    ImposedView* GetSheetView() const { return sheetView_; }
    GOSurfaceDlgt* GetSurfaceDelegate() const { return surfaceDelegate_.get(); }
    DocsViewTOX* GetDocsView() const { return docsView_; }
    DlgTabImpoParam* GetParamTab() const { return paramTab_; }
    DlgViewMode* GetViewModeDialog() const { return viewModeDialog_; }
    bool IsParamTabShown() const { return paramTabShown_; }
    // The sides the sheet view shows: 1 front, 2 back, 3 both; from the view-mode dialog of a
    // job that is only viewed, otherwise from the parameter tab.
    int SideOption() const;
    bool IsReadOnly() const { return readOnly_; }

    // How the frame asks for the submit settings and for a ticket path; tests replace them.
    using SubmitPrompt =
        std::function<bool(Job& job, SubmitSettings& settings, SubmitChoices& choices)>;
    using SavePathPrompt = std::function<bool(Job& job, std::wstring& path)>;
    static void SetSubmitPrompt(SubmitPrompt prompt);
    static void SetSavePathPrompt(SavePathPrompt prompt);

    // The context menu at a point of the frame's client area: the sheet view's items (and the
    // object under the point selected) or the documents view's; shown (MenuDisplay::Shown) when
    // it has items. The menu lives until the next request.
    QVXPopupMenu* ContextMenuAt(const wxPoint& client, MenuDisplay display);
    // A command of the context menu (the text table's id of its key), at the point of the last
    // menu request.
    void ContextCommand(int id);
    // Adds a PDF mark of a file the user chooses at a page point of the sheet view.
    void AddPDFMark(const GEVPoint& p);
    // Turns the information text on at a page point of the sheet view, or off when it is on.
    void ToggleInfoText(const GEVPoint& p);

private:
    void CreateToolBar();
    void CreateLayout();
    void ShowResult();
    void ApplyAssignedPages();
    // Tells the user of the exception being handled (call inside a handler only).
    void Report();
    void Report(const std::exception&) { Report(); }
    // The surface delegate's variant of each sheet.
    std::map<int32_t, std::wstring> CurrentVariants() const;

    void OnClose(wxCloseEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnSubmit(wxCommandEvent& event);
    void OnToggleDocuments(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnPageTextKillFocus(wxFocusEvent& event);
    void OnNothing(wxCommandEvent& event);
    void OnViewTool(wxCommandEvent& event);
    void OnViewMode(wxCommandEvent& event);
    void OnToggleParameters(wxCommandEvent& event);
    void BindContextCommands();
    void OnContextMenu(wxContextMenuEvent& event);
    void OnContextCommand(wxCommandEvent& event);
    // The marks brought up to date after a change of the marks, and the sheet view redrawn.
    void RefreshMarks();
    // Whether a screen point lies in the shown documents view.
    bool InDocsView(const wxPoint& screen) const;

    bool readOnly_ = true;
    wxSplitterWindow* splitter_ = nullptr;
    wxChoice* unitChoice_ = nullptr;
    wxPanel* docsPanel_ = nullptr;
    DocsViewTOX* docsView_ = nullptr;
    wxTextCtrl* assignText_ = nullptr;
    wxButton* applyButton_ = nullptr;
    int docsWidth_ = 200;
    bool docsWidthKept_ = false; // the panel was shown and hidden: its width is the user's
    ImposedView* sheetView_ = nullptr;
    std::unique_ptr<GOSurfaceDlgt> surfaceDelegate_;
    std::unique_ptr<GOPageDlgt> pageDelegate_;
    std::unique_ptr<GOMarkDlgt> markDelegate_;
    std::unique_ptr<MainEventHandlerTOX> mouseHandler_;
    DlgTabImpoParam* paramTab_ = nullptr;
    bool paramTabShown_ = true;
    DlgViewMode* viewModeDialog_ = nullptr;
    PREFString pdfMarkPath_;
    wxPoint menuPoint_;
    std::unique_ptr<QVXPopupMenu> menu_;
    std::unique_ptr<JobRes> jobRes_;
    JobContent content_;
    ImpoParam params_;
    ImpoCalc calc_;
    GEVNotify* factory_ = nullptr;
};
