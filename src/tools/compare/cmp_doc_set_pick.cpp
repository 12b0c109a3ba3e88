// Picking on the compared pages: the topmost layer of each page's trapping page model at a point
// of upright page A, skipping layers whose inks the user switched off, and its colour there.
#include <memory>

#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "tools/compare/cmp_doc_set.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"

namespace {

// Upright points back to the page's own user space (the inverse of the upright matrix).
void cmpPickToUser(const double m[6], double x, double y, double& ux, double& uy) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) {
        ux = x, uy = y;
        return;
    }
    const double dx = x - m[4], dy = y - m[5];
    ux = (m[3] * dx - m[2] * dy) / det;
    uy = (-m[1] * dx + m[0] * dy) / det;
}

// A walk down the layers at one point ends after this many hits even if a model loops.
constexpr int kCmpPickLimit = 100000;

} // namespace

Page* CMPDocSet::pageModel(PDFTool* doc, int page, ObjRef<Page>& model) {
    if (model || !doc || !doc->getPDDoc())
        return model.get();
    NeedsSaveKept keep(doc->getPDDoc());
    const int before = info_.count();
    const bool hadErrors = info_.hasErrors();
    auto* made =
        new Page(doc->getPDDoc(), page, &info_, getTempDir().c_str(), "", Page::Thumbs::Kept,
                 ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2);
    model = ObjRef<Page>::adopt(made);
    if ((info_.hasErrors() && !hadErrors) || !made->root())
        model = ObjRef<Page>();
    // A page that cannot be modelled is no message of the comparison: picking finds nothing.
    if (info_.count() != before && !hadErrors)
        info_.clear();
    return model.get();
}

Layer* CMPDocSet::pickIn(PDFTool* doc, int page, ObjRef<Page>& model, const double upright[6],
                         double x, double y, Layer* below) {
    Page* p = pageModel(doc, page, model);
    if (!p)
        return nullptr;
    NeedsSaveKept keep(doc->getPDDoc());
    double ux = 0, uy = 0;
    cmpPickToUser(upright, x, y, ux, uy);
    ux *= Page::kMicrometresPerPoint;
    uy *= Page::kMicrometresPerPoint;
    std::unique_ptr<SColTable> ignored = GetIgnoredColors();
    Layer* hit = p->topmostHit(ux, uy, 0.001, below);
    for (int n = 0; hit && ignored && hit->inksInTable(ignored.get()) && n < kCmpPickLimit; ++n) {
        Layer* next = p->topmostHit(ux, uy, 0.001, hit);
        if (next == hit)
            return nullptr;
        hit = next;
    }
    return hit && ignored && hit->inksInTable(ignored.get()) ? nullptr : hit;
}

void CMPDocSet::PickLayers(double x, double y, PickStart start) {
    const bool next = start == PickStart::BelowPrevious;
    if (docA_)
        pickedA_ = pickIn(docA_.get(), pageA_, modelA_, uprightA_, x, y,
                          next ? pickedA_ : nullptr);
    if (docB_)
        pickedB_ = pickIn(docB_.get(), pageB_, modelB_, uprightB_, x + boxB_[0] - boxA_[0],
                          y + boxB_[1] - boxA_[1], next ? pickedB_ : nullptr);
}

LayerColor* CMPDocSet::pointColor(Layer* picked, const double upright[6], double x, double y,
                                  bool& overprint) {
    overprint = false;
    if (!picked)
        return nullptr;
    double ux = 0, uy = 0;
    cmpPickToUser(upright, x, y, ux, uy);
    LayerColor* c =
        picked->getTrapColor(ux * Page::kMicrometresPerPoint, uy * Page::kMicrometresPerPoint,
                             Layer::ImageSample::FromView);
    if (!c)
        c = new LayerColor(0.0, 0.0, 0.0, 0.0, ASAtomFromString("RelativeColorimetric"));
    overprint = picked->isOverprint();
    return c;
}

LayerColor* CMPDocSet::GetPointColorA(double x, double y, bool& overprint) {
    return pointColor(pickedA_, uprightA_, x, y, overprint);
}

LayerColor* CMPDocSet::GetPointColorB(double x, double y, bool& overprint) {
    return pointColor(pickedB_, uprightB_, x + boxB_[0] - boxA_[0], y + boxB_[1] - boxA_[1],
                      overprint);
}
