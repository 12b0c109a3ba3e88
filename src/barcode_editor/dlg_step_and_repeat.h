// The modal step-and-repeat dialog: counts and distances of the copies in each direction, the
// direction of each step and the record mapping of the copies, kept in the preferences.
#pragma once

#include <wx/bitmap.h>

#include "barcode_editor/rc_dlg_step_and_repeat.h"
#include "view/qvx_dlg_util.h"

class BarcodePDFManager;
class GEVNotify;

class StepAndRepeat : public RCDlgStepAndRepeat {
public:
    static constexpr int kButtonHorizontal = 1140;
    static constexpr int kButtonVertical = 1143;
    // The entries' ranges: counts 1..999, distances 0.1 mm .. 1000 mm in points.
    static constexpr double kMinDistance = 0.2834645669291339;
    static constexpr double kMaxDistance = 2834.645669291339;

    StepAndRepeat(wxWindow* parent, GEVNotify* notify, BarcodePDFManager* manager);
    ~StepAndRepeat() override;

    int GetMapping() const;
    int GetCountX() const { return countX_; }
    int GetCountY() const { return countY_; }
    // Signed steps in points: the distance entered, negative leftwards or downwards.
    double GetStepX() const { return rightwards_ ? distX_ : -distX_; }
    double GetStepY() const { return upwards_ ? distY_ : -distY_; }
    bool rightwards() const { return rightwards_; }
    bool upwards() const { return upwards_; }

    void OnTextEvent(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);

private:
    void InitControls();
    void InitValues();
    void LoadPreferences();
    void SavePreferences();
    void UpdateOKButton();
    void showDirections();
    void OnCloseWindow(wxCloseEvent& event);

    BarcodePDFManager* manager_;
    bool rightwards_ = true;
    bool upwards_ = false;
    wxBitmap right_, left_, up_, down_;
    int countX_ = 2, countY_ = 2;
    double distX_ = 283.46456692913387, distY_ = 283.46456692913387;
    int mapping_ = 0;
    QVXDlgUtil util_;
};
