#include "barcode_editor/dlg_mark.h"

DlgMark::DlgMark(wxWindow* parent, GEVNotify* notify)
    : RCMark(parent, wxID_ANY), DlgBarCodeBase(nullptr, notify) {
    setSplitter(m_splitter);
}

void DlgMark::SetManager(BarcodePDFManager* manager, bool) {
    setManager(manager);
}
