// The variable-data replacement page of the barcode editor's notebook (page 4): the record
// range, the record preview, the grid of the marks with their replacements, Check (each record
// filled and tested), Apply (the records written into output files) and, for the verification
// system's device, Correct (the page's marks re-made until the system accepts them).
#pragma once

#include <memory>

#include "barcode_editor/rc_replace.h"
#include "view/qvx_dlg_util.h"

class BarcodePDFManager;
class GEVNotify;
class ProgressWxCtrl;
class ReportWxList;
class ToolRunContext;
class VDPMarkSet;
class wxGridEvent;
class wxSpinEvent;
class wxSplitterEvent;

class DlgVDPReplace : public RCReplace {
public:
    DlgVDPReplace(wxWindow* parent, GEVNotify* notify);
    ~DlgVDPReplace() override;

    // Whether the frame loaded a CSV data file since the page last saw the manager.
    enum class CsvFile : bool { NotLoaded, Loaded };
    void SetManager(BarcodePDFManager* manager, CsvFile csvFile);
    // The window closes: the page stops reading the manager without updating its fields.
    void ReleaseManager() { manager_ = nullptr; }
    // The frame's size changed by dx, dy.
    void ResizeBy(int dx, int dy);
    void RestoreColumnSizes();
    void SaveLayout();
    void UpdateDeviceState();
    int GetSashPosition() const;

    // Record i (0-based, -1 none) becomes the preview record when a preview runs.
    void SelectRecord(int record);
    // The button handlers' work, also reached by the tests.
    void Check();
    void Apply();
    void Correct();
    void FillGrid(int row);

    // The values the fields stand for (a field shows no value while typed over).
    int firstRecord() const { return first_; }
    int lastRecord() const { return last_; }
    int recordsPerFile() const { return perFile_; }
    int previewRecord() const { return preview_; }
    ToolRunContext* runContext() const { return context_.get(); }
    ReportWxList* messageList() const { return messages_.get(); }

    void OnTextEvent(wxFocusEvent& event) override;

private:
    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnMessageSelected(wxListEvent& event);
    void OnGridMotion(wxMouseEvent& event);
    void OnSashChanged(wxSplitterEvent& event);

    VDPMarkSet* markSet() const;
    int recordsPerSheet() const;
    void updateControlStates();
    void beforeRun();
    void fitMessageColumn();
    // The preview a sheet (or with cut and stack a record) down or up.
    enum class SpinStep : bool { Down, Up };
    void spin(SpinStep step);
    void moveToPreview(int record);
    void setRanges();
    void addLine(int level, const wxString& text);

    BarcodePDFManager* manager_ = nullptr;
    int knownCount_ = -1;
    int sash_ = -1;
    GEVNotify* notify_;
    QVXDlgUtil util_;
    std::unique_ptr<ToolRunContext> context_;
    std::unique_ptr<ReportWxList> messages_;
    std::unique_ptr<ProgressWxCtrl> progress_;
    int first_ = 1;
    int last_ = 1;
    int perFile_ = 1;
    int preview_ = 1;
    bool bound_ = false;
};
