// DlgSpotCFF2: the CFF2 line type of each ink chosen in the spot-colour list, and the export of
// the current page's die lines into a CFF2 file. While the dialog is open the chosen rows carry
// the engine's added flag as their CFF2 mark; every way out clears it again.
#pragma once

#include <vector>

#include "tools/spot/rc_spot_cff2.h"
#include "toolui/dialog_wx_basic.h"

class SpotData;
class wxGridEvent;

class DlgSpotCFF2 : public RCSpotCFF2, public DialogWxBasic {
public:
    // The seven line types in the order of the type choice: their die-line purposes.
    static constexpr int kPurposes[7] = {101, 102, 103, 104, 144, 145, 192};

    // rows: the chosen engine rows, sorted ascending in place. The rows are marked and get
    // their line types from the CFF2 table; the dialog is filled, not yet shown.
    DlgSpotCFF2(wxWindow* parent, SpotData* model, std::vector<int>& rows);
    ~DlgSpotCFF2() override;

    // Builds, shows modally and ends the dialog; its result.
    static int Run(wxWindow* parent, SpotData* model, std::vector<int>& rows);
    // The choice text of a purpose (position 0 for any other purpose).
    static wxString TypeText(int purpose);

    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    void clearMarks();
    void OnCellLeftClick(wxGridEvent& event);
    void OnSize(wxSizeEvent& event);

    SpotData* model_;
    std::vector<int> rows_;
    wxArrayString types_;
    wxSize lastSize_;
};
