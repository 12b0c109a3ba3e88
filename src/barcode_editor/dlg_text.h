// The barcode panel's human-readable text page (character set, font, size, line spacing, position): its generated layout. Its settings are not taken yet; the barcode
// panel hands it the current barcode, which it keeps.
#pragma once

#include "barcode_editor/rc_text.h"

class BarcodeData;

class DlgText : public RCText {
public:
    explicit DlgText(wxWindow* parent);
    void SetBarcodeData(BarcodeData* data) { data_ = data; }

private:
    BarcodeData* data_ = nullptr;
};
