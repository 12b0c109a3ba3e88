/*
 * Turns one click into a colour change of single bars. The panel's line colour is read once per
 * press, each barcode hit looks up the bar under the point in its own coordinates, and it is drawn
 * again when its data took the colour. Start must have supplied the view and the panel, or a press
 * does nothing. The page and the view are refreshed once, after the loop.
 */
#include "barcode_editor/hdl_line_pipette.h"

#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bar_code.h"
#include "barcode_editor/dlg_color.h"
#include "barcode_editor/go_barcode.h"
#include "barcode_editor/hdl_color_pipette.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/forms_pdf_manager.h"
#include "marks/mark_color.h"

HdlLinePipette::~HdlLinePipette() = default;

void HdlLinePipette::Start(QVXView& view, const GEVMatrix& pageMatrix, DlgBarCode* panel,
                           FormsPDFManager* manager, BarcodeView* objects) {
    DBG_TRACE_SCOPE("HdlLinePipette::Start");
    pageMatrix_ = pageMatrix;
    panel_ = panel;
    manager_ = manager;
    view_ = objects;
    Begin(view, 15);
}

bool HdlLinePipette::OnButtonDown(QVXView&, const GEVPoint& p, int) {
    DBG_TRACE_SCOPE("HdlLinePipette::OnButtonDown");
    if (!view_ || !panel_)
        return true;
    const ColorEntry& line = panel_->lineColor();
    const double cmyk[4] = {line.cyan, line.magenta, line.yellow, line.black};
    const MarkColor color(ColorEntryBytes(line.name).c_str(), cmyk, line.tint);
    bool changed = false;
    GEVDeviceContext& dc = view_->get_DC();
    // Every barcode under the point takes the colour, overlapping ones too.
    for (GEVGraficObject* o : view_->Objects()) {
        // The name check is what allows the static_cast below.
        if (o->get_Name() != L"Barcode" || !o->HitTest(dc, p))
            continue;
        auto* g = static_cast<GOBarcode*>(o);
        BarcodeData* data = g->data();
        if (!data || data->GetBarCount() <= 0)
            continue;
        GEVMatrix inverse;
        // The inverse of the object's matrix takes the click into the barcode's own space, where x
        // alone decides: a local x of 0.5 inch asks for the bar at 36 points.
        GEVMatrix::InvertInto(inverse, g->get_Matrix());
        GEVPoint local;
        inverse.TransformPoint(p, local);
        const int bar = data->FindBarAt(local.x * 72);
        if (bar < 0 || bar >= data->GetBarCount())
            continue;
        // One undo step for the click, taken before the first form changes.
        if (!changed)
            view_->SaveUndoState();
        changed = true;
        if (data->SetBarColorAt(bar, color))
            g->Regenerate(GOBarcode::Drawing::AsIs);
    }
    if (changed) {
        if (manager_)
            manager_->RefreshPage();
        view_->InvalidateAll();
    }
    return true;
}
