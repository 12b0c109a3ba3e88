// The base of the profile editor's check panels: the link to the settings model and the check
// group the panel edits, the table of the panel's severity choices (read-only bitmap combo boxes
// of four entries: ignore, information, warning, error) with the check each edits, and the
// mechanics every check panel shares: filling and showing the choices, taking a changed
// severity into the profile (with Shift into every like choice at once), enabling dependent
// controls, aligning controls, and writing and reading number ranges; its labels' tips close
// when the page is left. Every change goes into
// the model's current profile at once; saving or discarding it is the editor dialog's business.
#pragma once

#include <vector>

#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class CheckItem;
class KVUIDbleCtrl;
class PreflightProfile;
class ReportData;
class wxBitmapComboBox;
class wxTextCtrl;
class wxWindow;

class BaseRepPara : public BaseTipDlg, public DialogWxBasic {
public:
    BaseRepPara(ReportData* model, int group);
    ~BaseRepPara() override = default;

    bool LeavePage() override {
        CloseTip();
        return true;
    }

    // The controls whose use depends on the severity of the check the choice edits.
    virtual void SeverityChanged(wxBitmapComboBox* /*choice*/, CheckItem* /*item*/) {}
    // The controls that belong to a fix-up switch.
    virtual void ToggleDependents(wxWindow* /*control*/, bool /*on*/) {}
    // Length values shown again after the model's length unit changed.
    virtual void UnitsChanged() {}

    // The panel's severity choices and the check each edits, in the dialog's font, widened for
    // the screen and filled with the four entries.
    void SetSeverityChoices(int count, wxBitmapComboBox* const* choices, const int* checks);
    // Shows the item's severity in the choice at that table position (no item: nothing).
    void ShowSeverity(int position, CheckItem* item);
    // Every choice of the table shows the severity of its check.
    void ShowSeverities();
    // Takes the choice's entry into its check; with WithShift and Shift held, into every choice
    // of the same number of entries as well.
    enum class Propagation : bool { None, WithShift };
    void OnSeverityChoice(wxBitmapComboBox* choice, Propagation propagation);
    int FindChoice(const wxWindow* control) const;
    int CheckIndexOf(const wxWindow* control) const;
    // The check of the panel's group at that index, or null.
    CheckItem* Item(int checkIndex) const;
    PreflightProfile& Profile() const;
    ReportData* Model() const { return model_; }
    int Group() const { return group_; }
    int ChoiceCount() const { return static_cast<int>(choices_.size()); }
    wxBitmapComboBox* ChoiceAt(int position) const;

    // Enables or disables the control when its state differs, repainting it at once.
    static bool SetControlEnabled(wxWindow* control, bool on);
    // When the first control lies right of the second, a spacer at the front of the second's
    // sizer moves the second under the first.
    static void AlignControls(wxWindow* first, wxWindow* second);
    // Two numbers of the entry, ordered low, high: a second of 0 becomes 2, signs are dropped.
    static bool ParseRange(KVUIDbleCtrl* control, double pair[2]);
    static bool NormaliseRange(bool read, double pair[2]);
    // "low" or "low - high" with that many decimals, without a change event.
    static void ShowRange(wxTextCtrl* control, double low, double high, int places);
    // The severity an entry stores and the entry a severity shows.
    static int SeverityOfEntry(int entry);
    static int EntryOfSeverity(int severity);
    // A choice's width at the screen resolution (dots per inch).
    static int WidenedWidth(int width, double dpi);

protected:
    ReportData* model_;
    bool initialised_ = false;
    int group_;
    std::vector<wxBitmapComboBox*> choices_;
    std::vector<int> checks_;
};
