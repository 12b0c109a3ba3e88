#include "barcode_editor/barcode_preview.h"

#include <wx/dnd.h>

#include "barcode_editor/barcode_drag.h"
#include "barcode_editor/go_barcode.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "toolui/copy_drag.h"
#include "view/gev_device_context.h"

BarcodePreview::BarcodePreview(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : GEVEventHandler(), QVXView(parent, id, pos, size, style) {
    DBG_TRACE_SCOPE("BarcodePreview::BarcodePreview");
    RegisterEventHandler(this);
    // The preview's light grey stands the barcode apart from the white panel around it.
    get_DC().SetBackground(GEVColor{222, 222, 222, 255});
    Bind(wxEVT_SIZE, &BarcodePreview::OnPreviewSize, this);
}

BarcodePreview::~BarcodePreview() {
    DBG_TRACE_SCOPE("BarcodePreview::~BarcodePreview");
    object_.reset();
    // The view outlives this handler part by nothing but its own destruction: hand it back its
    // default handler so that no late event reaches this one.
    UnRegisterEventHandler(nullptr);
}

void BarcodePreview::ShowBarcode(BarcodeData& barcode) {
    GEVDeviceContext& dc = get_DC();
    if (object_) {
        if (!object_->data()->IsEqual(barcode)) {
            object_->ApplyChange(dc, barcode, 0);
            object_->SetPosition({0, 0});
        }
    } else {
        object_ = std::make_unique<GOBarcode>(dc, GEVPoint{0, 0}, barcode);
        if (context_)
            object_->setRunContext(context_);
    }
    SetExtent(object_->GetBounds(), MinSize::Kept);
    // The whole symbol in the view: fitting the width alone cut a square or tall symbol at the
    // lower edge of the wide, low preview.
    ZoomTo(4);
}

void BarcodePreview::OnPreviewSize(wxSizeEvent& event) {
    event.Skip();
    // A new size (the panel's splitter moved, the frame grew) fits the symbol again.
    if (object_)
        CallAfter([this] {
            if (object_)
                ZoomTo(4);
        });
}

void BarcodePreview::UpdateBarcode(BarcodeData& barcode, int code) {
    if (!object_) {
        ShowBarcode(barcode);
        return;
    }
    object_->ApplyChange(get_DC(), barcode, code);
    // The changed symbol is drawn anew, not only the overlay over the one drawn before.
    Invalidate(GEVRect());
    Update();
}

GEVRect BarcodePreview::GetDocumentRect() {
    GEVRect r = object_ ? object_->GetBounds() : GEVRect{0, 0, 8, 8};
    return {r.x - 0.5, r.y - 0.5, r.width + 1, r.height + 1};
}

void BarcodePreview::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    if (!object_)
        return;
    const GEVRect b = object_->barcodeRect();
    const double w = b.width, h = b.height, W = pending.width, H = pending.height;
    object_->SetPosition({W > w ? (W - w) / 2 : 0, H > h ? (H - h) / 2 : 0});
    object_->Draw(get_DC(), pending);
}

bool BarcodePreview::OnButtonDown(QVXView&, const GEVPoint&, int) {
    if (!object_ || !object_->data())
        return true;
    const BarcodeDrag::Token token = BarcodeDrag::Begin(object_->data());
    wxCustomDataObject data{wxDataFormat(BarcodeDrag::kFormat)};
    data.SetData(sizeof token, &token);
    DragAsCopy(data, this);
    BarcodeDrag::End(token);
    return true;
}
