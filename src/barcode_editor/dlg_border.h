// The barcode panel's margins and frame page (margins, frame, corner marks, indicator, triangles): its generated layout. Its settings are not taken yet; the barcode
// panel hands it the current barcode, which it keeps.
#pragma once

#include "barcode_editor/rc_border.h"

class BarcodeData;

class DlgBorder : public RCBorder {
public:
    explicit DlgBorder(wxWindow* parent);
    void SetBarcodeData(BarcodeData* data) { data_ = data; }

private:
    BarcodeData* data_ = nullptr;
};
