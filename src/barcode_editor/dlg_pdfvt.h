// The PDF/VT record window: a small modeless window beside the host's document window that lists
// the records of the active variable-data document, shows the record and record page the host
// displays, moves the host's view by record and page, and cuts an ordinary document into records
// of a fixed number of pages (PDFVTData does the record work). At most one exists; it opens from
// the menu item "KRVS:PDFVTCtrlMenu21" or by itself when a PDF/VT document comes to the front.
// Host thread only.
#pragma once

#include <memory>

#include "barcode_editor/rc_pdfvt.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"

class PDFVTData;
class ReportWxList;
class ToolRunContext;
class wxCommandEvent;
class wxListEvent;
class wxSpinEvent;

class DlgPDFVT : public RCPDFVT, public DialogWxBasic, public AcrobatEvents {
public:
    DlgPDFVT(wxWindow* parent, bool autoStarted);
    ~DlgPDFVT() override;
    DlgPDFVT(const DlgPDFVT&) = delete;
    DlgPDFVT& operator=(const DlgPDFVT&) = delete;

    // Shows (restored, raised, its host tool made active, which binds it) or hides the window.
    void ShowWindow(bool show);
    // Saves the position, hides, cleans up and destroys the window; the global pointer is
    // forgotten first.
    void CloseWindow();
    // Binds the model to the remembered active document; false when it could not be bound or its
    // records do not cover its pages (navigation and creation then stay disabled).
    bool Start();
    void Stop();
    // Without a document the numbers and counts are emptied; with one and a full update the
    // counts, ranges and the record list are made anew. Then ShowCurrent.
    enum class UpdateScope : bool { Current, Full };
    void Update(UpdateScope scope);
    void ShowCurrent();
    void FillRecordList();
    void SelectRecordInList(int record);
    // Page `page` (limited to the record's pages) of record `record`; a step of the record
    // field has the list selection follow.
    enum class Stepped : bool { Page, Record };
    void GoTo(Stepped recordField, int record, int page);
    void SavePosition();
    void RestorePosition();

    bool HasDocument() const;
    bool autoStarted() const { return autoStarted_; }
    PDFVTData& data() { return *data_; }

    // Host events.
    void OnAppNotify() override;
    void OnDocWillClose(AVDoc doc) override;
    void OnDocDidClose(AVDoc doc) override;
    void OnDocActivated(AVDoc doc) override;
    void OnPageViewChanged(AVPageView pageView, int flags) override;
    void OnToolActivated(AVTool tool, ToolUse use) override;
    bool WantsAppNotify() override { return true; }
    bool WantsDocWillClose() override { return true; }
    bool WantsDocDidClose() override { return true; }
    bool WantsDocActivated() override { return true; }
    bool WantsPageViewChanged() override { return true; }

    // The layout's handlers.
    void OnNumberKillFocus(wxFocusEvent& event) override;
    void OnRecordListKeyUp(wxKeyEvent& event) override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnNumberKeyDown(wxKeyEvent& event);
    void OnNumberEnter(wxCommandEvent& event);
    void OnRecordListKeyDown(wxKeyEvent& event);
    void OnCreate(wxCommandEvent& event);
    void OnAutostart(wxCommandEvent& event);
    void OnRecordSelected(wxListEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnActivated(wxActivateEvent& event);
    void EnableControls(bool on);
    void SetCountLabel(wxStaticText* label, int count);
    void UpdateBuildTip(int pagesPerRecord);
    void FitListColumns();
    void GrowToTree();
    int RecordFieldValue();
    int PageFieldValue();
    void CleanUp();

    std::unique_ptr<ToolRunContext> runContext_;
    std::unique_ptr<PDFVTData> data_;
    std::unique_ptr<ReportWxList> messages_;
    // The records' column takes the list's width, at least what its records need.
    std::shared_ptr<FirstColumnFill> recordsFill_;
    static constexpr int kLeastRecordColumn = 20;
    bool autoStarted_ = false;
    bool bound_ = false;
    bool usable_ = false;
    bool cleanedUp_ = false;
    // Programmatic selections of the record list move nothing.
    bool selecting_ = false;
    // The document closing was the bound one and a PDF/VT document.
    bool closingWasPDFVT_ = false;
};

// The one window; null when there is none.
DlgPDFVT* PDFVTWindow();
// Creates the window when there is none (auto-started when the argument is 1) and shows it.
void OpenPDFVTWindow(int autoStarted);
// Closes the window when it exists and opened by itself.
void CloseAutoStartedPDFVTWindow();
// At unload: cleans up and destroys the window.
void DestroyPDFVTWindow();
// The window exists and its host tool is active (the menu item's check mark).
bool IsPDFVTWindowToolActive();
// "Tovanex 2021: PDFVT", made once for the process.
ASAtom GetPDFVTToolAtom();
