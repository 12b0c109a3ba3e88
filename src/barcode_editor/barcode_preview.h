// The small view under the barcode panel's settings (and on the image panel) that shows the
// current barcode at its real proportions; it is its own interaction handler. The panels'
// layouts create it empty; the barcode it shows arrives from its owning panel.
#pragma once

#include "view/gev_event_handler.h"
#include "view/qvx_view.h"

class BarcodePreview : public GEVEventHandler, public QVXView {
public:
    BarcodePreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style);
    ~BarcodePreview() override;
    BarcodePreview(const BarcodePreview&) = delete;
    BarcodePreview& operator=(const BarcodePreview&) = delete;
};
