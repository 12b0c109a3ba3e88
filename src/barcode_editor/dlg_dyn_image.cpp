#include "barcode_editor/dlg_dyn_image.h"

DlgDynImage::DlgDynImage(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify)
    : RCImage(parent, wxID_ANY), DlgBarCodeBase(manager, notify) {
    setSplitter(m_splitter);
}
