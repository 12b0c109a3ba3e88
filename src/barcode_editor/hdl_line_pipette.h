// The bar-colour pipette: an interaction handler that gives the line colour chosen on the
// barcode panel's colour page to the bar under the mouse, in every barcode hit there whose bars
// may carry colours of their own (the binary line codes). It ends and stays open by the colour
// pipette's rules.
#pragma once

#include "barcode_editor/hdl_color_pipette.h"
#include "view/gev_event_handler.h"
#include "view/gev_types.h"

class BarcodeView;
class DlgBarCode;
class FormsPDFManager;

class HdlLinePipette : public PipetteHandler {
public:
    HdlLinePipette() = default;
    ~HdlLinePipette() override;

    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;

    // objects: the view whose barcodes are searched (normally the view itself).
    void Start(QVXView& view, const GEVMatrix& pageMatrix, DlgBarCode* panel,
               FormsPDFManager* manager, BarcodeView* objects);

private:
    BarcodeView* view_ = nullptr;
    GEVMatrix pageMatrix_;
    DlgBarCode* panel_ = nullptr;
    FormsPDFManager* manager_ = nullptr;
};
