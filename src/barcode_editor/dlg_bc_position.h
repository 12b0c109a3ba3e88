// The position page of the barcode panel's settings: where the selected mark sits on the page
// (inches from the page's lower-left corner), its fixed size and the alignment of its content
// inside a fixed size. Every change is told to the frame as a named event.
#pragma once

#include "barcode_editor/rc_position.h"
#include "view/gev_types.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class GEVNotify;

class DlgBCPosition : public RCPosition {
public:
    DlgBCPosition(wxWindow* parent, GEVNotify* notify);
    ~DlgBCPosition() override;

    void SetBarcode(BarcodeData* mark);
    void EnablePosition(const GEVPoint& position, bool enable);
    GEVPoint GetPosition() const { return {x_, y_}; }
    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);

private:
    void applyEnabling();
    void send(const wchar_t* name, int code);

    double x_ = 0;
    double y_ = 0;
    BarcodeData* mark_ = nullptr;
    GEVNotify* notify_;
    QVXDlgUtil util_;
};
