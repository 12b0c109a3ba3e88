#include "barcode_editor/barcode_preview.h"

#include "infra/dbg_client.h"

BarcodePreview::BarcodePreview(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : GEVEventHandler(), QVXView(parent, id, pos, size, style) {
    DBG_TRACE_SCOPE("BarcodePreview::BarcodePreview");
    RegisterEventHandler(this);
    // The preview's light grey stands the barcode apart from the white panel around it.
    get_DC().SetBackground(GEVColor{222, 222, 222, 255});
}

BarcodePreview::~BarcodePreview() {
    DBG_TRACE_SCOPE("BarcodePreview::~BarcodePreview");
    // The view outlives this handler part by nothing but its own destruction: hand it back its
    // default handler so that no late event reaches this one.
    UnRegisterEventHandler(nullptr);
}
