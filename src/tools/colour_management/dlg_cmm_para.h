// The colour-matching parameter-set editor: a modal dialog whose pages (colours, device colours,
// overprint, general) edit the model's current set in place. It keeps a copy of the model
// taken when it opened, to tell whether anything changed and to undo the edits on Cancel. It
// ends with the id of the button that closed it: 2708 saved under a new name, 2709 saved in
// place, 2710 cancelled (closing the window is 2710 and keeps the edits unsaved).
#pragma once

#include "base/object.h"
#include "tools/colour_management/rc_cmm_para.h"
#include "toolui/dialog_common.h"

class CmmData;
class PnlCmmParaColors;
class PnlCmmParaDevice;
class PnlCmmParaGeneral;
class PnlCmmParaOverPrint;

class DlgCmmPara : public RCCmmPara, public DialogCommon {
public:
    static constexpr int kSaveAs = 2708;
    static constexpr int kSave = 2709;
    static constexpr int kCancel = 2710;

    DlgCmmPara(wxWindow* parent, CmmData* model);
    ~DlgCmmPara() override;

    // Enters the notebook's current page.
    bool EnterPage() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    void OnButton(wxCommandEvent& event) override;

    PnlCmmParaColors* colorsPage() const { return colors_; }
    PnlCmmParaDevice* devicePage() const { return device_; }
    PnlCmmParaOverPrint* overprintPage() const { return overprint_; }
    PnlCmmParaGeneral* generalPage() const { return general_; }
    CmmData* model() const { return model_; }

private:
    void SetTexts();
    void CreatePages();
    void SizeInitially();
    void FitNotebook();
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    // The button's work; the id the dialog ends with, 0 when it stays open.
    int HandleButton(int id);
    int SaveInPlace();
    int SaveUnderNewName();

    CmmData* model_;
    ObjRef<DialogData> savedCopy_;
    PnlCmmParaColors* colors_ = nullptr;
    PnlCmmParaDevice* device_ = nullptr;
    PnlCmmParaOverPrint* overprint_ = nullptr;
    PnlCmmParaGeneral* general_ = nullptr;
    int32_t lastWidth_ = -1;
    // The notebook's height with its pages whole, as last measured.
    int wholeHeight_ = 0;
};
