// The versioning window's selection panel, under the documents view: the display type (eight
// picture buttons), stepping between the pages that differ, the base file, the master and the
// compared version, the pages per version of a one-file set, and the view options. It edits
// the settings model and tells the window what to refresh through string events; it draws
// nothing and runs no versioning work itself.
#pragma once

#include <wx/bitmap.h>

#include <array>

#include "tools/versioning/rc_selection.h"
#include "toolui/modifier_keys.h"
#include "view/qvx_dlg_util.h"

class GEVNotify;
class VersionData;
class wxBitmapButton;
class wxGridEvent;
class wxKeyEvent;

class VersDlgSelection : public RCSelection {
public:
    enum : int { kTypeButton = 200, kFirstButton = 210, kPreviousButton, kNextButton, kLastButton };

    // The model and the target are not owned.
    VersDlgSelection(wxWindow* parent, VersionData* model, GEVNotify* notify);
    ~VersDlgSelection() override;

    // The window lets go of the model before it deletes it or hands it on.
    void DetachModel() { model_ = nullptr; }
    void EnableControls();
    // The side lists again from the model; the master list is kept or refilled too.
    enum class MasterList : bool { Kept, Refilled };
    void UpdateLists(MasterList master);
    // A key of the page view: the digits 1 to 8 (main keyboard 49-56, keypad 325-332) press a
    // type button, the space bar (16) toggles hiding (Shift: highlighting) in types 1 to 4.
    void OnViewKey(int key);
    // Before a split: the views show the parts built with the settings.
    void ForceApplySettings();
    void AdjustGridColumn(int delta);

    void OnKillFocus(wxFocusEvent& event) override;

    wxBitmapButton* TypeButton(int type) const { return typeButtons_[size_t(type - 1)]; }
    wxBitmapButton* NavigationButton(int id) const {
        return navigation_[size_t(id - kFirstButton)];
    }
    int CurrentType() const { return currentType_; }
    // The image a display-type button shows: its normal or its selected picture.
    enum class ButtonImage : bool { Normal, Selected };
    // The image index a display-type button shows, for tests.
    int ImageIndexOf(int type, ButtonImage image) const;

private:
    void InitControls();
    void ShowDisplayTypeButton(ButtonImage image);
    void PressButton(int id, ShiftKey shift);
    void Send(const wchar_t* name, int value);
    void OnButton(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnGridKey(wxKeyEvent& event);

    std::array<wxBitmapButton*, 8> typeButtons_{};
    std::array<wxBitmapButton*, 4> navigation_{};
    std::array<wxBitmap, 26> images_;
    VersionData* model_;
    GEVNotify* notify_;
    QVXDlgUtil util_;
    int currentType_ = 0;

    wxDECLARE_EVENT_TABLE();
};
