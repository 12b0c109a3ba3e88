#include "barcode_editor/dlg_bc_geometry.h"

DlgBCGeometry::DlgBCGeometry(wxWindow* parent) : RCGeometry(parent, wxID_ANY) {}
