// The barcode panel's colour page (bar, text, body and background colours): its generated layout. Its settings are not taken yet; the barcode
// panel hands it the current barcode, which it keeps.
#pragma once

#include "barcode_editor/rc_color.h"

class BarcodeData;

class DlgColor : public RCColor {
public:
    explicit DlgColor(wxWindow* parent);
    void SetBarcodeData(BarcodeData* data) { data_ = data; }

private:
    BarcodeData* data_ = nullptr;
};
