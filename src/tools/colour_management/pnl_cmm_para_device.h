// The device colours page of the colour-matching parameter-set editor: for device RGB, CMYK,
// gray and DeviceN, each for images and for graphics, whether and with which ICC profile or
// device link the objects are converted, with which intent and black point compensation; gray
// may use the CMYK profile of its column; how black and CMY of device CMYK are kept; and four
// special rules for device CMYK. Each group shows one row for all objects until its image and
// graphics settings part (the plus/minus bitmap). Accepted profiles are stored at once, the
// rest when the page is left.
#pragma once

#include <string>

#include "tools/colour_management/rc_cmm_para_device.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class CmmData;

class PnlCmmParaDevice : public RCCmmParaDevice, public BaseTipDlg, public DialogWxBasic {
public:
    // Group numbers, and the window ids of their bitmaps.
    enum Group : int { kGroupRGB = 0, kGroupCMYK = 1, kGroupDevN = 2, kGroupGray = 3, kGroupKeep = 4 };
    static constexpr int kBitmapIds[5] = {2717, 2718, 2720, 2719, 2721};

    PnlCmmParaDevice(wxWindow* parent, CmmData* model);
    ~PnlCmmParaDevice() override;

    bool EnterPage() override;
    bool LeavePage() override;
    // Fits the gray profile choices to the page's width (extra: the dialog's change of width).
    void FitGrayChoices(int extra);

    void OnLabelClick(wxMouseEvent& event) override;
    void OnExpandClick(wxMouseEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnBrowse(wxCommandEvent& event) override;
    void OnIntentChoice(wxCommandEvent& event) override;
    void OnBpcCheckBox(wxCommandEvent& event) override;
    void OnGrayProfileChoice(wxCommandEvent& event) override;
    void OnKeepChoice(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    bool IsGroupUniform(int bitmapId);
    bool IsGroupExpanded(int group) const { return expanded_[group]; }
    // Toggles a group as a click on its bitmap does.
    void ToggleGroup(int group);
    // The keep value of a column (0 images, 1 graphics) as its controls show it.
    void ShowKeepCmyk(int column, int value);
    int EncodeKeepCmyk(int column) const;
    // The profile a browse of the button's row would take, as if the user chose `path`.
    bool TakeBrowsedProfile(wxButton* button, const std::string& path);

private:
    // One profile row: its slot, the kind CheckProfile checks and its controls.
    struct Row {
        int group;
        int column;
        int slot;
        int intentIndex;
        int checkKind;
        const char* browseTitle;
        wxCheckBox* use;
        wxGenericStaticText* label;
        KVUITextPathCtrl* entry;
        KVUIChoiceUTF8Ctrl* gray;
        wxButton* browse;
        wxChoice* intent;
        wxCheckBox* bpc;
    };
    void SetTexts();
    Row& row(int group, int column) { return rows_[group][column]; }
    Row* rowOf(const wxObject* control);
    // Where the profile name checked comes from: the name given, or the row's own control.
    enum class NameFrom : bool { Given, Control };
    // Whether a refusal is shown in a message box, or only answered.
    enum class Refusal : bool { Silent, Shown };
    bool ValidateRow(Row& r, NameFrom from, const std::string& givenName, Refusal shown);
    void EnableRow(Row& r);
    void UpdateRowCheck(Row& r);
    void UpdateGrayIntentEnable(int column);
    void UpdateBpcEnable(wxChoice* intent);
    bool BrowseProfile(wxButton* button);
    void MirrorImageProfile(int group);
    void StoreProfiles(int group);
    void StoreGrayProfiles();
    void ShowStoredProfile(Row& r);
    void ResetGraySelection(int column);
    void UpdateKeepChoice(wxCheckBox* box);
    void ApplyKeepEnableRule(int column);
    void ShowGroupSplit(int group, bool expanded);
    void GrowGrayChoices(int widthChange);
    void EnableRules(bool on);
    std::string iccFolder() const;
    std::string grayItemZero(int column);
    void FitToSpotRule();

    CmmData* model_;
    Row rows_[4][2];
    bool expanded_[5] = {false, false, false, false, false};
    // The keep values as read and as first shown: a value the controls cannot show (0x43)
    // stays stored until the user changes its row.
    int storedKeep_[2] = {0, 0};
    int shownKeep_[2] = {0, 0};
};
