// The variable-data replacement page of the barcode editor's notebook (page 4): its generated
// layout. Checking the records and writing the output files are not taken yet; the frame's
// calls to the page do nothing.
#pragma once

#include "barcode_editor/rc_replace.h"

class BarcodePDFManager;
class GEVNotify;

class DlgVDPReplace : public RCReplace {
public:
    DlgVDPReplace(wxWindow* parent, GEVNotify* notify);
    void SetManager(BarcodePDFManager* manager, bool csvLoaded);
    void ResizeBy(int /*width*/, int /*height*/) {}
    void RestoreColumnSizes() {}
    void SaveLayout() {}
    void UpdateDeviceState() {}
    int GetSashPosition() const;

private:
    GEVNotify* notify_;
    BarcodePDFManager* manager_ = nullptr;
};
