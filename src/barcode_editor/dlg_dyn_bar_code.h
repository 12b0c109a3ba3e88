// The barcode and text pages of the editor's notebook, both the barcode panel: the barcode page
// edits a barcode of any offered type and keeps its start type and the remembered type of each
// category in the preferences; the text page edits a free text with the type rows hidden.
#pragma once

#include "barcode_editor/dlg_bar_code.h"

class DlgDynBarCode : public DlgBarCode {
public:
    DlgDynBarCode(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify);
    int ReadPreferences() override;
    void WritePreferences() override;
};

class DlgDynText : public DlgBarCode {
public:
    DlgDynText(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify);
    void WritePreferences() override;
};
