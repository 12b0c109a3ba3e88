// The compare tool's window: document A (the host document the tool was started for, or the
// first surface of a compare result file) beside its partner B, the two document lists, the
// control panel (add and remove, the five display modes, output intent, page box, the colour
// list) and the compare view; it follows the host's documents and pages, dispatches the string
// events of its views and writes compare reports.
#pragma once

#include <wx/bitmap.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "toolui/base_frame.h"
#include "toolui/doc_container.h"
#include "view/gev_event_handler.h"

class wxBitmapButton;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxPanel;
class wxSplitterEvent;
class wxSplitterWindow;
class CMPConfigFile;
class CMPDocSet;
class CMPDocsView;
class CMPEventHandler;
class CMPView;

class CMPFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kMainSplitter = 601,
        kSideSplitter = 602,
        kAddDoc = 1601,
        kRemoveDoc = 1602,
        kModeA = 1603,
        kModeB = 1604,
        kModeGrey = 1605,
        kModeInverse = 1606,
        kModeHighlight = 1607,
        kBoxChoice = 1608,
        kOutputIntent = 1609,
    };

    CMPFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
             const FilePath& resultFile, const wxPoint& pos, const wxSize& size);
    ~CMPFrame() override;

    // --- BaseFrame ---
    void ZoomStep(bool in) override;
    void OnZoomWindow() override;
    void FitView(bool width) override;
    void OnLastView() override;
    void DoPDFOut() override;
    void OnTapeMeasure() override;
    void OnAutoStart(bool checked) override;
    void CloseFrame() override;
    bool HandleKey(wxKeyEvent& event) override;
    void UpdateFrame() override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetHelpId() override { return "ID_Compare"; }
    void OnHostPageChanged(int pageNumber) override;
    void OnDocumentChanged(PDDoc doc) override;
    void OnDocumentOpened(AVDoc doc) override;
    void OnOtherDocumentClosing(AVDoc doc) override;
    void ShowFrame() override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override;
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int a, int b, int c) override;

    // The result file was read (a frame without one that was given a file failed).
    bool HasResultFile() const { return resultFile_ != nullptr; }
    bool HasDocSet() const { return docSet_ != nullptr; }
    CMPDocSet* DocSet() const { return docSet_.get(); }
    CMPConfigFile* ResultFile() const { return resultFile_.get(); }
    CMPView* View() const { return view_; }
    CMPDocsView* DocsA() const { return docsA_; }
    CMPDocsView* DocsB() const { return docsB_; }
    wxGrid* ColorGrid() const { return grid_; }
    wxChoice* BoxChoice() const { return boxChoice_; }
    wxCheckBox* OutputIntentCheck() const { return outIntent_; }
    wxBitmapButton* ModeButton(int i) const { return modeButtons_[size_t(i)]; }
    int ViewModeIndex() const { return viewMode_; }
    bool SinglePageLayout() const { return !layoutNormal_; }
    DocContainer& Container() { return container_; }
    // The report of the last report run (empty before).
    const std::string& LastReport() const { return lastReport_; }
    // Rows of the colour list: group rows first in each group, then the group's inks.
    int ColorRowCount() const;
    void ToggleColorRow(int row);
    bool RowShown(int row) const;

    void OnButtonId(int id);
    void UpdateColorList();
    void EnableControls();
    void UpdateTitle();
    int GetBoxKind() const;
    void AddDestDoc();
    // The report run; askSettings: through the settings dialog (else the stored settings, as
    // with Shift held).
    void RunReport(bool askSettings);

private:
    bool LoadResultFile(const FilePath& file, const wxString& title);
    void InitFrame(AVDoc doc);
    void CreateControls();
    void MarkModeButton(bool pressed);
    void OnSelectedPageChanged(int mode);
    void SelectPageAfterExpand(int mode);
    void GoToPageAndRefit(int page);
    void RemoveClosingDoc(AVDoc doc);
    void FitToHostView(AVDoc doc);
    void LayoutColumns();

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnGridClick(wxGridEvent& event);

    DocContainer container_;
    DocContainer containerA_;
    std::unique_ptr<CMPDocSet> docSet_;
    std::unique_ptr<CMPConfigFile> resultFile_;
    std::unique_ptr<CMPEventHandler> handler_;
    CMPView* view_ = nullptr;
    CMPDocsView* docsA_ = nullptr;
    CMPDocsView* docsB_ = nullptr;
    wxSplitterWindow* mainSplitter_ = nullptr;
    wxSplitterWindow* sideSplitter_ = nullptr;
    wxSplitterWindow* docSplitter_ = nullptr;
    wxPanel* panel_ = nullptr;
    wxBitmapButton* addButton_ = nullptr;
    wxBitmapButton* removeButton_ = nullptr;
    std::vector<wxBitmapButton*> modeButtons_;
    wxBitmap modeImages_[10];
    wxChoice* boxChoice_ = nullptr;
    wxCheckBox* outIntent_ = nullptr;
    wxGrid* grid_ = nullptr;
    std::vector<uint8_t> rowShown_;
    int viewMode_ = 0;
    bool layoutNormal_ = true;
    bool suspended_ = false;
    bool closed_ = false;
    std::string lastReport_;

    wxDECLARE_EVENT_TABLE();
};
