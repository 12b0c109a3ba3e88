// The paper dialog of the document assembly tool: the twelve papers' colours and names in a
// grid, edited on a copy of the montage's table; the caller takes the copy after Save.
#pragma once

#include <functional>

#include <wx/colour.h>

#include "tools/document_assembly/da_paper_table.h"
#include "tools/document_assembly/rc_dlg_papers.h"
#include "view/qvx_dlg_util.h"

class wxColourDialog;
class wxGridEvent;
class wxGridSizeEvent;

class DlgPapers : public RCDlgPapers {
public:
    DlgPapers(wxWindow* parent, const DAPaperTable& papers);
    ~DlgPapers() override;

    const DAPaperTable& Papers() const { return papers_; }
    void ShowPaperColour(int row);
    void ShowPaperName(int row);
    void FitNameColumn(int dw, int dh);
    // Column 0 of rows 1 to 11: the colour dialog; true when a colour was taken.
    bool ChooseColour(int row, int column);

    // What a test answers in place of the colour dialog (its result id).
    using ColourSeam = std::function<int(wxColourDialog& dialog)>;
    static void SetColourSeam(ColourSeam seam);

private:
    void InitGrid();
    void OnButton(wxCommandEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnCellDoubleClick(wxGridEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);

    int lastWidth_ = 0;
    int lastHeight_ = 0;
    DAPaperTable papers_;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};

// Runs the dialog modally inside the host's modal state over the table; true (and the table
// edited) when the user saved.
bool RunPaperDialog(wxWindow* parent, DAPaperTable& papers);
