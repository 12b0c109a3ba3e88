// The image page of the barcode editor's notebook (page 2): its generated layout under the
// panel interface. Sources, sizes and the record preview of images are not taken yet; the
// interface's own behaviour applies to every operation.
#pragma once

#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/rc_image.h"

class DlgDynImage : public RCImage, public DlgBarCodeBase {
public:
    DlgDynImage(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify);
};
