// The spot-colour tool's export of multicolour recipes for measuring: the user picks the
// measurement condition and a file; the model writes the marked result colours (and the paper
// as "Substrate") as a CGATS file for the measuring product. The dialog runs modally inside
// its constructor; the analysis page destroys it afterwards.
#pragma once

#include <functional>

#include "tools/spot/rc_exp_mrvlx.h"
#include "toolui/dialog_wx_basic.h"

class SpotData;

class DlgSpotExpMrvlx : public RCExpMrvlx, public DialogWxBasic {
public:
    // What a test answers in place of the modal run: the dialog is made, placed and filled as
    // for the user and handed over; the answer is its result.
    using ShowSeam = std::function<int(DlgSpotExpMrvlx& dialog)>;
    static void SetShowSeam(ShowSeam seam);

    DlgSpotExpMrvlx(wxWindow* parent, SpotData* model);
    ~DlgSpotExpMrvlx() override;

    void InitTexts();
    void InitSelection();
    // Save As: the file dialog, then the export (the dialog ends); Cancel ends it.
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    int result() const { return result_; }

private:
    void EndWith(int result);

    SpotData* model_;
    int result_ = 0;

    wxDECLARE_EVENT_TABLE();
};
