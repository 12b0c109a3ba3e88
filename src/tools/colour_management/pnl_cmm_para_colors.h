// The colours page of the colour-matching parameter-set editor: device-independent colours
// taken as device colours, the rendering intent and black point compensation of ICC-based CMYK
// and gray, of RGB and Lab and of spot colours (one setting for all objects, or separate ones
// for images and graphics), the target profile, and the PDF/X output-intent options. The target
// profile is checked and taken at once; the rest is written when the page is left.
#pragma once

#include <string>

#include "tools/colour_management/rc_cmm_para_colors.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class CmmData;

class PnlCmmParaColors : public RCCmmParaColors, public BaseTipDlg, public DialogWxBasic {
public:
    // The bitmap ids of the three colour rows.
    static constexpr int kRowICC = 2711, kRowRGB = 2712, kRowSpot = 2713;

    PnlCmmParaColors(wxWindow* parent, CmmData* model);
    ~PnlCmmParaColors() override;

    bool EnterPage() override;
    bool LeavePage() override;

    void OnLabelClick(wxMouseEvent& event) override;
    void OnExpandClick(wxMouseEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnCommand(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    // Absolute colorimetric leaves no black point compensation: its box is unticked and locked.
    void UpdateBpcEnable(wxChoice* choice);
    bool IsRowUniform(int rowId) const;
    // Whether an expanded row's graphics line keeps its values or takes the image line's.
    enum class GraphicsLine : bool { Kept, FromImage };
    void ShowRowSplit(int rowId, bool expanded, GraphicsLine graphicsLine);
    void ShowTargetProfile();
    // Checks the path (the entry's text, or `chosen`) as a target profile and takes it; an
    // empty path is no error. False when the profile was refused (the message is shown when
    // asked).
    enum class ProfilePath : bool { Chosen, FromEntry };
    enum class Refusal : bool { Silent, Shown };
    bool ApplyTargetProfile(ProfilePath from, const std::string& chosen, Refusal onRefusal);
    bool IsRowExpanded(int rowId) const;

private:
    // One colour row: the set's intent kinds of its images and graphics and its controls.
    struct Row {
        int id;
        int imageKind;
        const char* imageTip;
        wxStaticText* rowLabel;
        wxGenericStaticBitmap* bitmap;
        wxGenericStaticText* objectLabel;
        wxChoice* imageIntent;
        wxCheckBox* imageBpc;
        wxWindow* graphicsLine[6];
        wxChoice* graphicsIntent;
        wxCheckBox* graphicsBpc;
        bool expanded;
    };
    void SetTexts();
    Row* row(int rowId);
    const Row* row(int rowId) const;
    void ChooseTargetProfile();

    CmmData* model_;
    Row rows_[3];
};
