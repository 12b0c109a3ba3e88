// The colour management tool's pages page: for every kind of colour space the chosen pages use,
// what it is now and what the current parameter set makes of it (coloured by the kind of
// change), the inks before and after as swatches, the parameter set with Delete and Edit, the
// page range, and Apply, which converts the bound document (with Shift: chosen PDF files).
#pragma once

#include <string>

#include "tools/colour_management/rc_cmm_pages.h"
#include "toolui/dialog_common.h"

class AcrobatEvents;
class CmmData;

class PnlCmmPages : public RCCmmPages, public DialogCommon {
public:
    // Text colours of the list's cells: unchanged, replaced by an option, to be noticed,
    // converted to the target.
    enum RowCode : int {
        kCodeSame = 0,
        kCodeOption = 1,
        kCodeOptionOther = 2,
        kCodeNotice = 3,
        kCodeConverted = 4,
        kCodeConvertedVia = 5,
    };

    PnlCmmPages(wxWindow* parent, CmmData* model, ToolRunContext* context,
                AcrobatEvents* hostEvents);
    ~PnlCmmPages() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override { Refresh(true); }
    const char* GetHelpId() override { return "ID_ClrMngmt_Pages"; }
    void UpdatePage(int hint, bool isCurrent) override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    wxGrid* GetGrid() override { return m_gridColors; }

    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

    void Refresh(bool full);
    void UpdateButtons();
    void RefreshLists();
    void UpdateColumnLabels();
    void FillColorSpaceList();
    // Converts the bound document; with files, each of them.
    void Apply(RunTarget target);
    static wxColour CodeColour(int code);

private:
    void CreateControls();
    int SetListRow(int row, const wxString& before, const wxString& after, int codeBefore,
                   int codeAfter);
    int AddSeparationRows(int row);
    // The steps of FillColorSpaceList, over the rows being written.
    struct SpaceRows;
    void AddDeviceSpaceRows(SpaceRows& rows);
    void AddProfiledSpaceRows(SpaceRows& rows);
    void AddOverprintRows(SpaceRows& rows);
    void ReportInkSum();

    CmmData* model_;
    AcrobatEvents* hostEvents_;
};
