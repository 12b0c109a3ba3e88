// The barcode panel's geometry page (module width and height, resolution snapping, reduction, line distance, 2D and free-text settings): its generated layout. Its settings are not taken yet; the barcode
// panel hands it the current barcode, which it keeps.
#pragma once

#include "barcode_editor/rc_geometry.h"

class BarcodeData;

class DlgBCGeometry : public RCGeometry {
public:
    explicit DlgBCGeometry(wxWindow* parent);
    void SetBarcodeData(BarcodeData* data) { data_ = data; }
    // The barcode page has no variable content: its group goes.
    void HideDynamicContent();

private:
    BarcodeData* data_ = nullptr;
};
