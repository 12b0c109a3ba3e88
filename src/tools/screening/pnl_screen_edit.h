// The screening tool's edit page: the default set and the sets of the five object kinds, applied
// to the page range of the open document (or, with Shift, of chosen files) or removed; and
// object screening on the current page, whose objects are selected by clicks and rectangles in
// the host's page view or by the five selection buttons and given a set through a choice.
#pragma once

#include "toolui/dialog_common.h"
#include "tools/screening/rc_screen_edit.h"

class ScreeningData;
class wxCheckBox;

class PnlScreenEdit : public RCScreenEdit, public DialogCommon {
public:
    PnlScreenEdit(wxWindow* parent, ScreeningData* model, ToolRunContext* context);
    ~PnlScreenEdit() override;

    bool EnterPage() override;
    bool LeavePage() override;
    // full: the document is checked and the set choices filled anew.
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_ScreenSelec_Edit"; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    bool WantsClicks() override { return true; }
    bool WantsDrawing() override { return true; }
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    // The highlight is drawn anew at once, whatever the caller asks.
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) override;

    void OnChoice(wxCommandEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    // The click's selection change by the host's modifier value, as the page view reports it
    // (a drag: the device rectangle, else the point).
    enum class Click : bool { AtPoint, Dragged };
    void SelectByClick(int x, int y, int modifiers, Click click, const AVDevRect& rect);
    void SelectObjects(int id);
    void ShowSelection();
    void ApplyToSelection();
    void ApplyScreening(RunTarget target);
    void RemoveAllScreening();
    void CheckDocument();
    void FillScreenChoices();
    void SeparateAllFromDefault();
    void ShowTypeFlags();
    // The enable rules.
    void EnableControls();

private:
    struct Kind {
        wxCheckBox* check;
        KVUIChoiceUTF8Ctrl* choice;
        int place; // ScreeningData::SetPlace
    };
    void SetTexts();
    void EnableEditControls(bool on);
    void SeparateFromDefault(const Kind& kind);
    void KindChecked(const Kind& kind);
    void KindChosen(const Kind& kind);
    const Kind* KindOf(int id) const;
    void AddMessage(int level, const char* key);
    void ClearMessages();
    void OnButton(wxCommandEvent& event);
    void OnSelectButton(wxCommandEvent& event);

    ScreeningData* model_;
    Kind kinds_[5];

    wxDECLARE_EVENT_TABLE();
};
