#include "barcode_editor/dlg_bc_geometry.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "view/qvx_percent_ctrl.h"

DlgBCGeometry::DlgBCGeometry(wxWindow* parent) : RCGeometry(parent, wxID_ANY) {}

void DlgBCGeometry::HideDynamicContent() {
    for (wxWindow* w : {static_cast<wxWindow*>(m_headDynamic), static_cast<wxWindow*>(m_checkWrap),
                        static_cast<wxWindow*>(m_checkClipping),
                        static_cast<wxWindow*>(m_labelReduceTo), static_cast<wxWindow*>(m_reduceTo)})
        w->Hide();
    Layout();
}
