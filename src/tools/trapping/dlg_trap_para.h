// The trap parameter-set editor: a modal dialog whose pages (geometry, rules, black and text,
// document limits) edit the trapping model's current set in place. A copy of the model taken
// when it opened tells whether anything changed and undoes the edits when the user declines to
// save on Cancel. It ends with the id of the button that closed it: 3159 saved under a name
// chosen in the file dialog, 3160 saved in place, 3161 cancelled.
#pragma once

#include "base/object.h"
#include "tools/trapping/rc_trap_para.h"
#include "toolui/dialog_common.h"

class PnlTrapParaBlack;
class PnlTrapParaDoc;
class PnlTrapParaGeom;
class PnlTrapParaRules;
class TrapData;

class DlgTrapPara : public RCTrapPara, public DialogCommon {
public:
    static constexpr int kSaveAs = 3159;
    static constexpr int kSave = 3160;
    static constexpr int kCancel = 3161;

    DlgTrapPara(wxWindow* parent, TrapData* model);
    ~DlgTrapPara() override;

    bool EnterPage() override;
    DialogData* GetDialogData() override { return nullptr; }
    wxWindow* GetWindow() override { return this; }

    void OnButton(wxCommandEvent& event) override;
    void OnChar(wxKeyEvent& event) override;

    PnlTrapParaGeom* geometryPage() const { return geom_; }
    PnlTrapParaRules* rulesPage() const { return rules_; }
    PnlTrapParaBlack* blackPage() const { return black_; }
    PnlTrapParaDoc* documentPage() const { return doc_; }
    // The button's work; the id the dialog ends with, 0 when it stays open.
    int HandleButton(int id);
    // The save-as flow: true when the set was saved under the chosen name.
    bool SaveAs();

private:
    void SetTexts();
    void AddPages();
    void SizeInitially();

    TrapData* model_;
    ObjRef<TrapData> snapshot_;
    PnlTrapParaGeom* geom_ = nullptr;
    PnlTrapParaRules* rules_ = nullptr;
    PnlTrapParaBlack* black_ = nullptr;
    PnlTrapParaDoc* doc_ = nullptr;
};
