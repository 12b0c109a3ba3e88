#include "barcode_editor/dlg_vdp_replace.h"

#include <wx/splitter.h>

DlgVDPReplace::DlgVDPReplace(wxWindow* parent, GEVNotify* notify)
    : RCReplace(parent, wxID_ANY), notify_(notify) {}

void DlgVDPReplace::SetManager(BarcodePDFManager* manager, bool) {
    manager_ = manager;
}

int DlgVDPReplace::GetSashPosition() const {
    return m_splitter ? m_splitter->GetSashPosition() : 0;
}
