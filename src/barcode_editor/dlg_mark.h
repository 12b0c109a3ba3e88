// The marks page of the barcode editor's notebook (page 3): its generated layout under the panel
// interface. The mark list, placeholder settings and data sources are not taken yet; the
// interface's own behaviour applies to every operation.
#pragma once

#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/rc_mark.h"

class DlgMark : public RCMark, public DlgBarCodeBase {
public:
    DlgMark(wxWindow* parent, GEVNotify* notify);
    // The page's marks manager; with refresh the page shows its mark set again.
    void SetManager(BarcodePDFManager* manager, bool refresh);
    // The height of the frame changed by (width, height) pixels.
    void ResizeBy(int /*width*/, int /*height*/) {}
    void RestoreColumnSizes() {}
    void UpdateDeviceLists() {}
};
