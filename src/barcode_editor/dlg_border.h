// The barcode panel's margins and frame page: the four margins around the symbol, a full frame
// or corner marks with their width, the light-margin indicator and, for line codes, the start
// and end triangles with their distance. Each change goes into the bound barcode at once and is
// told to the notify target as "BarcodeDataChanged" with its change code.
#pragma once

#include "barcode_editor/rc_border.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class GEVNotify;

class DlgBorder : public RCBorder {
public:
    DlgBorder(wxWindow* parent, GEVNotify* notify);
    ~DlgBorder() override;

    void SetBarcodeData(BarcodeData* data);
    void OnTextEvent(wxFocusEvent& event) override;
    void OnCheck(wxCommandEvent& event);
    void SendDataChanged(int code);

    BarcodeData* data() const { return data_; }

private:
    // Shows or hides a control through its sizer; true when its visibility changed.
    bool showThroughSizer(wxWindow* control, bool on);

    BarcodeData* data_ = nullptr;
    GEVNotify* notify_;
    QVXDlgUtil util_;
};
