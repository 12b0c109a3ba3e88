// The small view under the barcode panel's settings (and on the image panel) that shows the
// current barcode at its real proportions; it is its own interaction handler. The panels'
// layouts create it empty; the barcode it shows arrives from its owning panel, and a press in it
// starts a drag of the barcode onto the page view.
#pragma once

#include <memory>

#include "view/gev_event_handler.h"
#include "view/qvx_view.h"

class BarcodeData;
class GOBarcode;
class ToolRunContext;

class BarcodePreview : public GEVEventHandler, public QVXView {
public:
    BarcodePreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style);
    ~BarcodePreview() override;
    BarcodePreview(const BarcodePreview&) = delete;
    BarcodePreview& operator=(const BarcodePreview&) = delete;

    void ShowBarcode(BarcodeData& barcode);
    void UpdateBarcode(BarcodeData& barcode, int code);
    GEVRect GetDocumentRect();
    void GetExtent(GEVRect& r) override { r = GetDocumentRect(); }
    void DrawContent(const GEVRect& pending) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;

    GOBarcode* object() const { return object_.get(); }
    void setRunContext(ToolRunContext* context) { context_ = context; }

private:
    void OnPreviewSize(wxSizeEvent& event);

    std::unique_ptr<GOBarcode> object_;
    ToolRunContext* context_ = nullptr;
};
