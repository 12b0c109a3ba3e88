// LayerData as the polygon editor's handler: editing starts with the outline of the single
// selected path (or with nothing), and its end writes the edited outline back into that path,
// into a new path in the summary's paint, or into a clip in front of the clip target.
#include "settings/layer_data.h"

#include <algorithm>
#include <vector>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "view/cpe_app_if_pdf.h"
#include "view/polygon_editor.h"

namespace {

ObjTrfm layerPolygonTransform(const double m[6]) {
    ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
    t.pointsToMicrons();
    return t;
}

} // namespace

bool LayerData::BeginPolygonEdit(PositionProc proc, void* data) {
    callback = proc;
    callbackData = data;
    if (editor_)
        return true;
    GraphicHandler::pageView = DialogData::pageView();
    if (!GraphicHandler::pageView)
        return false;
    editor_ = std::make_unique<PolygonEditor>(this, PolygonEditor::Creation::Allowed);
    editor_->StartEditing();
    return true;
}

bool LayerData::EndPolygonEdit(EditEnd end) {
    if (editor_) {
        // Out of the member first: an end that turns the page upright tells the panel that
        // pages change, whose answer (cancel the edit) must not end this edit a second time.
        const std::unique_ptr<PolygonEditor> ending = std::move(editor_);
        ending->EndEditing(end);
        ShowObjectInfo(nullptr, MessageList::Cleared);
    }
    callback = nullptr;
    callbackData = nullptr;
    return true;
}

bool LayerData::BeginEdit(cPE_App_IF* appIF) {
    bool answer = true;
    if (appIF && selected_ == 1 && first_ && first_->getKind() == PDFLayer::kPath) {
        auto* path = static_cast<PDFPathLayer*>(first_);
        const double* m = summary_.matrix;
        ObjTrfm t;
        const bool transformed = !isIdentityMatrix(m);
        if (transformed)
            t = layerPolygonTransform(m);
        const bool closed = path->isFilled() || path->isClip();
        ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
            path->kinds().data(), int32_t(path->kinds().size()), path->coords().data(),
            int32_t(path->coords().size()), closed ? PaintSide::Fill : PaintSide::Stroke, nullptr,
            transformed ? &t : nullptr, nullptr, {.keepPaths = true, .clamp = true}));
        if (outline->items().count() > 0)
            answer = AddPolygonsFromGraphic(*appIF, *outline);
    }
    GraphicHandler::BeginEdit(appIF);
    return answer;
}

bool LayerData::EndEdit(cPE_App_IF* appIF, EditEnd end) {
    // The view transform goes first, so that the undo state and the stored page are the real
    // page.
    RemoveViewTransform();
    // The outline drawn in the page's own space, turned with the page when this, its first
    // change, turns it upright.
    ObjRef<ObjGraphic> drawn;
    double turn[6];
    displayMatrix(turn);
    if (end == EditEnd::Applied && appIF && callback && layerList() && tool_) {
        const bool update = clipTarget_ == nullptr && selected_ == 1 && first_ &&
                            first_->getKind() == PDFLayer::kPath;
        const bool closed =
            clipTarget_ != nullptr ||
            (update ? (first_->isFilled() || first_->isClip()) : (newShapePaint() & 0x0c) != 0);
        drawn = ObjRef<ObjGraphic>::adopt(ExportPolygonsAsGraphic(
            *appIF, closed ? ExportedContours::Closed : ExportedContours::AsDrawn));
        if (!beginChange())
            drawn = ObjRef<ObjGraphic>();
        if (drawn && !isIdentityMatrix(turn))
            drawn->transform(layerPolygonTransform(turn), EmptyItems::Kept);
    }
    PDFLayerList* list = layerList();
    if (drawn && list) {
        const bool clip = clipTarget_ != nullptr;
        const bool update =
            !clip && selected_ == 1 && first_ && first_->getKind() == PDFLayer::kPath;
        const ASInt32 paint = clip ? 0x20 : update ? 0 : newShapePaint();
        ObjRef<ObjGraphic> outline = drawn;
        if (outline && update && !isIdentityMatrix(summary_.matrix)) {
            ObjTrfm back = layerPolygonTransform(summary_.matrix);
            back.invert();
            outline->transform(back, EmptyItems::Kept);
        }
        if (outline && outline->items().count() > 0) {
            const int32_t n = outline->items().count() + outline->totalPointCount();
            std::vector<int32_t> codes(static_cast<size_t>(n) * 2 + 16);
            std::vector<double> coords(static_cast<size_t>(n) * 6 + 32);
            int32_t codeCount = 0, coordCount = 0;
            outline->getPathData(codes.data(), &codeCount, coords.data(), &coordCount);
            double targetBox[4] = {0, 0, 0, 0};
            if (clip && clipTarget_->getBBox(targetBox, {.clipped = true}))
                std::copy(targetBox, targetBox + 4, box_);
            recordUndo(box_);
            double area[4];
            std::copy(box_, box_ + 4, area);
            if (update) {
                static_cast<PDFPathLayer*>(first_)->setPath(codes.data(), codeCount, coords.data(),
                                                            coordCount);
            } else {
                auto* shape = new PDFPathLayer(codes.data(), codeCount, coords.data(), coordCount,
                                               paint, nullptr, PDFLayer::ClipFit::Bounds);
                list->deselectAll();
                placeNewShape(*list, shape);
                static const double identity[6] = {1, 0, 0, 1, 0, 0};
                std::copy(identity, identity + 6, summary_.matrix);
                shape->selected = true;
                first_ = shape;
                selected_ = 1;
            }
            double shapeBox[4];
            if (first_ && first_->getBBox(shapeBox, {.withLineWidth = true})) {
                area[0] = std::min(area[0], shapeBox[0]);
                area[1] = std::min(area[1], shapeBox[1]);
                area[2] = std::max(area[2], shapeBox[2]);
                area[3] = std::max(area[3], shapeBox[3]);
            }
            RedrawSelection(area, {.store = true});
        }
    }
    GraphicHandler::EndEdit(appIF, end);
    return true;
}

bool LayerData::SetEditPosition(double x, double y, bool validX, bool validY) {
    if (!tool_ || !editor_ || (!validX && !validY))
        return false;
    double box[4];
    if (!GetReferenceBox(box))
        return false;
    double px, py, m[6];
    ReferencePoint(box, pagePoint_, px, py);
    // The typed point is the upright page's; the editor's are the page's own.
    displayMatrix(m);
    InvertMatrixChecked(m);
    const double ux = ToPoints(x) + px, uy = ToPoints(y) + py;
    const double mx = (m[0] * ux + m[2] * uy + m[4]) * kMicronsPerPoint;
    const double my = (m[1] * ux + m[3] * uy + m[5]) * kMicronsPerPoint;
    editor_->SetCoordinates(mx, my, validX, validY);
    return true;
}
