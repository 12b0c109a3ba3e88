#include "barcode_editor/dlg_text.h"

DlgText::DlgText(wxWindow* parent) : RCText(parent, wxID_ANY) {}
