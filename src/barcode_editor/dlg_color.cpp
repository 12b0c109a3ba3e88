#include "barcode_editor/dlg_color.h"

DlgColor::DlgColor(wxWindow* parent) : RCColor(parent, wxID_ANY) {}
