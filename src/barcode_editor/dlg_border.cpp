#include "barcode_editor/dlg_border.h"

DlgBorder::DlgBorder(wxWindow* parent) : RCBorder(parent, wxID_ANY) {}
