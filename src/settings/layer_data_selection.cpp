// LayerData: picking objects by click, rectangle and likeness, the summary of what the selected
// objects have in common, the selection frame with its grips, storing and redrawing an edit,
// and undo and redo of the page.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "graphics/obj_graphic.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_text_layer.h"
#include "toolui/tool_run_context.h"

namespace {

// What the path hit test needs: the point and tolerance in micrometres of page space.
struct LayerHitProbe {
    double x = 0;
    double y = 0;
    // This is the full width of the catching band, not its reach: layerDataHitTest compares
    // against half of it. A tolerance of 0 together with wire frame leaves only points exactly on
    // the outline.
    double tolerance = 0;
    bool wireFrame = false;
};

const double kLayerIdentity[6] = {1, 0, 0, 1, 0, 0};

// The larger length of the images of the unit vectors.
double layerMatrixScale(const double* m) {
    if (!m)
        return 1;
    // hypot takes both parts of each image, so a pure rotation scales by 1 and a matrix of 2 0 0 3
    // gives 3. With unequal scales the larger wins, which makes the catching band of a stroked
    // line wider rather than narrower.
    return std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
}

bool layerIsDrawable(PDFLayer* l) {
    const int k = l->getKind();
    // The range test relies on the order of the kind enumerators; a kind added between kXObj and
    // kPS becomes drawable here and can then end the walk in SelectTextLine.
    return k >= PDFLayer::kXObj && k <= PDFLayer::kPS;
}

bool layerIsPathOrText(PDFLayer* l) {
    const int k = l->getKind();
    return k == PDFLayer::kPath || k == PDFLayer::kText;
}

// Paths are hit inside their filled area, or near their outline; texts on or near their
// glyphs, as their font boxes overlap the next words and lines; other kinds count as hit (the
// list has tested their boxes).
bool layerDataHitTest(void* data, PDFLayer* layer) {
    const auto* probe = static_cast<const LayerHitProbe*>(data);
    if (layer->getKind() == PDFLayer::kText)
        return static_cast<PDFTextLayer*>(layer)->glyphsNearPoint(
            probe->x / kMicronsPerPoint, probe->y / kMicronsPerPoint,
            probe->tolerance / kMicronsPerPoint);
    if (layer->getKind() != PDFLayer::kPath)
        return true;
    auto* path = static_cast<PDFPathLayer*>(layer);
    const double* m = layer->findMatrix();
    const double s = layerMatrixScale(m);
    ObjTrfm t;
    const bool transformed = m && !isIdentityMatrix(m);
    if (transformed) {
        // The matrix is stored as a b c d e f, while ObjTrfm takes the coefficients of x first and
        // then those of y, hence the order 0 2 4 and 1 3 5.
        t = ObjTrfm(m[0], m[2], m[4], m[1], m[3], m[5]);
        t.pointsToMicrons();
    }
    const ASInt32 paint = path->paintFlags();
    // The mask 0x3c joins the even-odd bits 0x28 and the nonzero bits 0x14, so a path that only
    // clips is also tested by its area.
    const bool fills = (paint & 0x3c) != 0;
    const std::span<const ASInt32> kinds = path->kinds();
    const std::span<const double> coords = path->coords();
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(
        new ObjGraphic(kinds.data(), int32_t(kinds.size()), coords.data(), int32_t(coords.size()),
                       fills ? PaintSide::Fill : PaintSide::Stroke, nullptr,
                       transformed ? &t : nullptr, nullptr, {.keepPaths = !fills, .clamp = true}));
    if (fills && !probe->wireFrame) {
        const bool nonzero = (paint & 0x28) == 0;
        // Normalising works on a clone because the untouched outline is still needed below for the
        // distance to a stroked edge. A nonzero answer from normalize counts as a hit, and
        // containsPoint is then not asked.
        ObjRef<ObjGraphic> area =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
        if (area->normalize({.nonzero = nonzero}) != 0)
            return true;
        if (area->containsPoint(probe->x, probe->y, 0.001))
            return true;
        // A path that is not stroked is decided by its area alone, so the tolerance does not catch
        // a click just outside it. In wire frame this whole block is passed over and only the
        // outline counts, even for filled paths.
        if (!path->isStroked())
            return false;
    }
    double d = probe->tolerance;
    if (!probe->wireFrame) {
        const PDFLineState* line = layer->findLineState();
        const double width = line ? line->width : 1.0;
        // The line width is in the path's own units, so the matrix scale brings it to page space
        // first. With a width of 2, a scale of 3 and no tolerance, d is 6 points, and a point up
        // to 3 points from the centre line hits. Without a line state the width is taken as 1.
        d += width * s * kMicronsPerPoint;
    }
    // The outline answers squared distances.
    return outline->distanceTo(probe->x, probe->y) <= (d / 2) * (d / 2);
}

bool layerDataAcceptAll(void*, PDFLayer*) {
    return true;
}

// The requested tests must all pass: with both flags set, a layer needs the same kind and the same
// colours.
struct LayerSimilarPattern {
    bool sameKind = false;
    int kind = 0;
    bool sameColors = false;
    PDFColorState colors;
};

// Folds the two image kinds into one and the two mask kinds into one, so that similarity does not
// depend on which form an image has. Other kinds stand for themselves.
int layerKindGroup(int kind) {
    if (kind == PDFLayer::kIIma)
        return PDFLayer::kXIma;
    if (kind == PDFLayer::kIImaMask)
        return PDFLayer::kXImaMask;
    return kind;
}

bool layerDataSimilar(void* data, PDFLayer* l) {
    const auto* p = static_cast<const LayerSimilarPattern*>(data);
    if (l->selected)
        return true;
    if (p->sameKind && layerKindGroup(l->getKind()) != layerKindGroup(p->kind))
        return false;
    if (p->sameColors) {
        const PDFColorState* c = l->findColorState();
        // Fill and stroke colours must both match, even on a layer that paints only one of them. A
        // layer that does not use its colour state never matches a colour pattern.
        if (!l->usesColorState() || !c || !c->isEqualFill(p->colors) ||
            !c->isEqualStroke(p->colors))
            return false;
    }
    return true;
}

struct LayerFontPattern {
    PDFFont* font = nullptr;
    bool testFont = false;
    bool testSize = false;
    double size = 0;
};

bool layerDataSameFont(void* data, PDFLayer* l) {
    const auto* p = static_cast<const LayerFontPattern*>(data);
    if (l->selected)
        return true;
    if (l->getKind() != PDFLayer::kText)
        return false;
    const PDFTextState* ts = l->findTextState();
    if (!ts)
        return false;
    if (p->testFont) {
        // A missing font on either side is a mismatch, even if both are missing. The pointer
        // comparison spares the fuller isSameFont test when both texts share one font object.
        if (!ts->font || !p->font ||
            (ts->font != p->font &&
             !ts->font->isSameFont(*p->font, PDFFont::FontIdentity::SameObject)))
            return false;
    }
    // A pattern size of 0 means no size is known and switches this test off. Otherwise sizes may
    // differ by rounding: 12 matches 12.04 but not 12.1.
    if (p->testSize && p->size != 0) {
        const double size = static_cast<PDFTextLayer*>(l)->getFontSize();
        if (std::abs(size - p->size) > 0.05)
            return false;
    }
    return true;
}

bool layerBoxesOverlap(const double a[4], const double b[4]) {
    // Boxes that only touch count as overlapping, because the comparisons include equality.
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

void layerUniteBox(double box[4], const double other[4]) {
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

// The size value of a layer (a text's font size in page space).
double layerSizeValue(PDFLayer* l) {
    if (l->getKind() == PDFLayer::kText)
        return static_cast<PDFTextLayer*>(l)->getFontSize();
    return 0;
}

struct LayerSummaryVisit {
    SelectionSummary* summary;
    // Layers without a box are gathered here and deselected by Summarise after the walk, so that
    // the selection does not change while forEachSelected is going through it.
    std::vector<PDFLayer*> dropped;
};

bool layerSameEmbedding(PDFFont* a, PDFFont* b) {
    return a->embedded == b->embedded;
}

// The first layer with a box supplies the common state and becomes the reference; each later one
// is read into the scratch state and compared with it. Mask bits mean "differs" and are only
// raised after the first layer, so the order of the later ones does not change the result.
// Answering true keeps the walk going, also for a dropped layer.
bool layerDataVisitSelected(void* data, PDFLayer* l) {
    auto* v = static_cast<LayerSummaryVisit*>(data);
    SelectionSummary& s = *v->summary;
    double box[4];
    if (!l->getBBox(box, {.clipped = s.clipBoxes})) {
        v->dropped.push_back(l);
        return true;
    }
    const int kind = l->getKind();
    if (s.visited == 0) {
        l->getGraphicsState(s.common);
        s.firstSize = layerSizeValue(l);
        std::copy(box, box + 4, s.box);
        s.hasBox = true;
        s.reference = l;
        s.masks.color &= ~0x7;
        s.masks.ext = 0;
        s.masks.line = 0;
        s.masks.text &= ~0xff;
    } else {
        PDFLayer* ref = s.reference;
        // A shared state makes sense only for paths and texts that fill and stroke alike. Anything
        // else clears the reference for the rest of the walk: two images, for example, are counted
        // and framed, but have no common state.
        if (ref && (!layerIsPathOrText(ref) || !layerIsPathOrText(l) ||
                    ref->isFilled() != l->isFilled() || ref->isStroked() != l->isStroked()))
            s.reference = ref = nullptr;
        if (ref) {
            l->getGraphicsState(s.scratch);
            s.currentSize = layerSizeValue(l);
            if (!s.common.ext.isEqual(s.scratch.ext, {}))
                s.masks.ext = 0x7f;
            // Only colours the reference really paints are compared, so differing stroke colours
            // on two layers that are only filled do not count. The intent has one bit, 0x4,
            // reached from both the fill and the stroke branch.
            if (ref->isFilled()) {
                if (!s.common.color.isEqualFill(s.scratch.color))
                    s.masks.color |= 0x1;
                if (s.common.color.intentNumber != s.scratch.color.intentNumber)
                    s.masks.color |= 0x4;
            }
            if (ref->isStroked()) {
                if (!s.common.color.isEqualStroke(s.scratch.color))
                    s.masks.color |= 0x2;
                if (s.common.color.intentNumber != s.scratch.color.intentNumber)
                    s.masks.color |= 0x4;
                if (!s.common.line.isEqual(s.scratch.line))
                    s.masks.line = 0x3f;
            }
        }
        if (s.hasBox)
            layerUniteBox(s.box, box);
    }
    if (kind == PDFLayer::kXIma || kind == PDFLayer::kIIma)
        ++s.images;
    else if (kind == PDFLayer::kXImaMask || kind == PDFLayer::kIImaMask)
        ++s.imageMasks;
    else if (kind == PDFLayer::kShade)
        ++s.shadings;
    else if (kind == PDFLayer::kForm || kind == PDFLayer::kPath)
        ++s.formsAndPaths;
    else if (kind == PDFLayer::kText)
        ++s.texts;
    // The kind counters and this one must be raised before the test below, which asks whether all
    // layers so far, this one included, are texts. One other kind among them marks every text
    // property as differing.
    ++s.visited;
    if (s.visited != s.texts) {
        s.masks.text = 0x3ff;
    } else if (s.visited > 1 && s.reference) {
        // A reference that is still set shows that the scratch state was filled from this very
        // layer above, so the two text states and currentSize can be compared. The size gets the
        // same 0.05 of play as in layerDataSameFont.
        const PDFTextState& a = s.common.text;
        const PDFTextState& b = s.scratch.text;
        if (a.charSpacing != b.charSpacing)
            s.masks.text |= 0x4;
        if (a.wordSpacing != b.wordSpacing)
            s.masks.text |= 0x8;
        if (!(s.masks.text & 0x80) && std::abs(s.firstSize - s.currentSize) > 0.05)
            s.masks.text |= 0x80;
        if (a.font != b.font) {
            // The two font pointers differ here, so at most one of them is null. A missing font
            // then marks font, embedding and encoding as differing, and the short circuit keeps
            // the null from being dereferenced.
            const bool missing = !a.font || !b.font;
            if (!(s.masks.text & 0x1) &&
                (missing || !a.font->isSameFont(*b.font, PDFFont::FontIdentity::SameObject)))
                s.masks.text |= 0x1;
            if (!(s.masks.text & 0x100) && (missing || !layerSameEmbedding(a.font, b.font)))
                s.masks.text |= 0x100;
            if (!(s.masks.text & 0x200) &&
                (missing || a.font->encodingName != b.font->encodingName))
                s.masks.text |= 0x200;
        }
    }
    return true;
}

} // namespace

int LayerData::modifiers() {
    // Keeps only bits 1 and 4, so callers see just 0, 1, 4 or 5. SelectAtPoint treats them as
    // replace, add, remove and cycle.
    return static_cast<int>(AVSysGetModifiers()) & 5;
}

bool LayerData::wireFrame() {
    return tool_ && tool_->isWireFramePage(GetCurrentPage());
}

void LayerData::deviceToPoints(int x, int y, double& px, double& py) const {
    DeviceToPage(x, y, px, py);
}

void LayerData::deviceRectToPoints(const AVDevRect& r, double out[4]) const {
    double ax, ay, bx, by;
    deviceToPoints(r.left, r.top, ax, ay);
    deviceToPoints(r.right, r.bottom, bx, by);
    // The corners are sorted on both axes, because the device's top left need not be the page's
    // lower left. The result is always left, bottom, right, top with the smaller value first.
    out[0] = std::min(ax, bx);
    out[1] = std::min(ay, by);
    out[2] = std::max(ax, bx);
    out[3] = std::max(ay, by);
}

double LayerData::pickTolerance() const {
    double x0, y0, x1, y1;
    deviceToPoints(0, 0, x0, y0);
    deviceToPoints(5, 0, x1, y1);
    // Five device pixels are measured on the page, so the reach shrinks as the view is enlarged:
    // at half a point per pixel it is 2.5 points. If both points fall on the same x, 5 points are
    // used instead of a tolerance of nothing.
    const double d = std::abs(x1 - x0);
    return d > 0 ? d : 5;
}

bool LayerData::SelectAtPoint(int x, int y) {
    if (!ready())
        return false;
    // The old frame is found from box_ and selected_, so it has to be invalidated before the
    // selection changes; afterwards its place would no longer be known.
    InvalidateSelectionFrame(ViewRedraw::Later);
    PDFLayerList* list = layerList();
    double px, py;
    deviceToPoints(x, y, px, py);
    const double tol = pickTolerance();
    LayerHitProbe probe;
    probe.x = px * kMicronsPerPoint;
    probe.y = py * kMicronsPerPoint;
    probe.tolerance = tol * kMicronsPerPoint;
    probe.wireFrame = wireFrame();
    const ASFixed point[2] = {DoubleToFixed(px), DoubleToFixed(py)};
    const ASFixed t = DoubleToFixed(tol);
    // An object the point lies on wins over one merely near it, even one painted above: first
    // a search without tolerance, then one with it.
    const auto exactThenNear = [&](auto search) {
        // Two tolerances have to move together: the list takes its own as the reach argument, in
        // fixed-point points, and layerDataHitTest reads the one in the probe, in micrometres.
        probe.tolerance = 0;
        if (search(ASFixed(0)))
            return;
        probe.tolerance = tol * kMicronsPerPoint;
        search(t);
    };
    const int mods = modifiers();
    if (mods == 0) {
        list->deselectAll();
        // Clearing first_ makes UpdateSelection choose a new first layer and read the summary
        // afresh. The adding branch below leaves it alone, so there the summary stays that of the
        // layer chosen earlier.
        first_ = nullptr;
        exactThenNear([&](ASFixed reach) {
            bool hit = false;
            list->selectAt(point, &hit, layerDataHitTest, &probe, reach,
                           PDFLayer::ClipLayers::Skipped);
            return hit;
        });
    } else if (mods == 4) {
        exactThenNear([&](ASFixed reach) {
            bool hit = false;
            list->deselectAt(point, &hit, layerDataHitTest, &probe, reach,
                             PDFLayer::ClipLayers::Skipped);
            return hit;
        });
        first_ = nullptr;
    } else if (mods == 1) {
        exactThenNear([&](ASFixed reach) {
            for (PDFLayer* l = list->last; l; l = l->previous) {
                // Selected layers are passed over, so repeated clicks at one place add the objects
                // lying beneath, one per click.
                if (l->selected)
                    continue;
                bool hit = false;
                l->selectAt(point, &hit, layerDataHitTest, &probe, reach,
                            PDFLayer::ClipLayers::Skipped);
                if (hit)
                    return true;
            }
            return false;
        });
    } else {
        // Cycling: start below the selected object under the point.
        PDFLayer* start = list->last;
        // This search uses the full tolerance still set in the probe, so it must run before
        // exactThenNear changes it. With A above B above C under the point and A selected, A is
        // dropped and B taken; the next click takes C, and the one after that takes nothing if no
        // other object lies there. With no selected object under the point the search starts at
        // the top.
        for (PDFLayer* l = list->last; l; l = l->previous) {
            if (l->selected &&
                l->hitTest(point, layerDataHitTest, &probe, t, PDFLayer::ClipLayers::Skipped)) {
                l->deselect();
                start = l->previous;
                break;
            }
        }
        first_ = nullptr;
        exactThenNear([&](ASFixed reach) {
            for (PDFLayer* l = start; l; l = l->previous) {
                bool hit = false;
                l->selectAt(point, &hit, layerDataHitTest, &probe, reach,
                            PDFLayer::ClipLayers::Skipped);
                if (hit)
                    return true;
            }
            return false;
        });
    }
    UpdateSelection({.drawFrame = true, .statusText = true});
    // The answer tells whether anything is selected now, not whether this click hit: an adding
    // click on empty ground still answers true if other objects were selected.
    return selected_ > 0;
}

PDFLayer* LayerData::colourAtPoint(int x, int y, PDFCSpace& space, ASFixed* values) {
    double px, py;
    deviceToPoints(x, y, px, py);
    const double tol = pickTolerance();
    LayerHitProbe probe;
    probe.x = px * kMicronsPerPoint;
    probe.y = py * kMicronsPerPoint;
    // The tolerance is left at 0 for the first search, so that, as in SelectAtPoint, an object
    // under the point wins over one merely near it. The selection is not changed, and null is
    // returned if neither search hits.
    probe.wireFrame = wireFrame();
    const ASFixed point[2] = {DoubleToFixed(px), DoubleToFixed(py)};
    PDFLayerList* list = layerList();
    PDFLayer* hit = list->getColorAt(space, values, point, layerDataHitTest, &probe, 0);
    if (!hit) {
        probe.tolerance = tol * kMicronsPerPoint;
        hit = list->getColorAt(space, values, point, layerDataHitTest, &probe, DoubleToFixed(tol));
    }
    return hit;
}

// Wraps a change of the selection in the steps that must surround it: the old frame is invalidated
// while box_ still describes it, and the state is rebuilt and the new frame drawn afterwards.
// Callers test ready() first, since the changes use the layer list without a check.
void LayerData::reselect(const std::function<void()>& change) {
    InvalidateSelectionFrame(ViewRedraw::Later);
    change();
    UpdateSelection({.drawFrame = true, .statusText = true});
}

bool LayerData::SelectInRect(const AVDevRect& rect) {
    if (!ready())
        return false;
    reselect([&] {
        double r[4];
        deviceRectToPoints(rect, r);
        ASFixed fr[4];
        DoubleRectToFixedRect(fr, r);
        PDFLayerList* list = layerList();
        const int mods = modifiers();
        const auto clips = PDFLayer::ClipLayers::Skipped;
        if (mods == 0) {
            list->deselectAll();
            first_ = nullptr;
            list->selectInRect(fr, clips);
        } else if (mods == 4) {
            // first_ need not be cleared here: UpdateSelection notices by itself when that layer
            // is no longer selected, and otherwise goes on with it.
            list->deselectInRect(fr, clips);
        } else {
            list->selectInRect(fr, clips);
        }
    });
    return selected_ > 0;
}

bool LayerData::SelectAll() {
    if (!ready())
        return false;
    reselect([this] {
        layerList()->selectIf(layerDataAcceptAll, nullptr, PDFLayer::ClipLayers::Skipped);
    });
    return selected_ > 0;
}

bool LayerData::InvertSelection() {
    if (!ready())
        return false;
    reselect([this] {
        layerList()->invertSelection(PDFLayer::ClipLayers::Skipped);
        first_ = nullptr;
    });
    return selected_ > 0;
}

bool LayerData::DeselectAll() {
    if (!ready())
        return false;
    reselect([this] {
        clearSelectionState();
        layerList()->deselectAll();
        std::copy(kLayerIdentity, kLayerIdentity + 6, summary_.matrix);
        if (context_)
            context_->ClearMessageList();
    });
    return true;
}

bool LayerData::SelectSimilar(Likeness like) {
    const bool sameColors = like.sameColors, sameKind = like.sameKind;
    if (!ready() || !first_ || (!sameColors && !sameKind))
        return false;
    InvalidateSelectionFrame(ViewRedraw::Later);
    LayerSimilarPattern pattern;
    pattern.kind = first_->getKind();
    pattern.sameKind = sameKind;
    const PDFColorState* c = first_->findColorState();
    // If the first layer has no usable colours, the colour test is dropped. Asked for kind and
    // colours, the method then goes by kind alone; asked for colours only, it has no test left and
    // answers false below.
    if (sameColors && first_->usesColorState() && c) {
        pattern.sameColors = true;
        pattern.colors = *c;
    }
    if (!pattern.sameKind && !pattern.sameColors)
        return false;
    layerList()->selectIf(layerDataSimilar, &pattern, PDFLayer::ClipLayers::Skipped);
    UpdateSelection({.drawFrame = true, .statusText = true});
    return true;
}

bool LayerData::SelectSameFont(FontLikeness like) {
    const bool sameFont = like.sameFont, sameSize = like.sameSize;
    if (!ready())
        return false;
    const bool modified = modifiers() != 0;
    LayerFontPattern pattern;
    // A property is tested only if the selected texts agree on it, which a clear mask bit shows. A
    // held modifier asks for both tests. A selection with any other kind in it has all text bits
    // set, so neither test remains.
    pattern.testFont = (sameFont || modified) && selected_ > 0 && !(masks_.text & 0x1);
    pattern.testSize = (sameSize || modified) && selected_ > 0 && !(masks_.text & 0x80);
    if (!pattern.testFont && !pattern.testSize)
        return false;
    pattern.font = summary_.text.font;
    pattern.size = firstSize_;
    reselect(
        [&] { layerList()->selectIf(layerDataSameFont, &pattern, PDFLayer::ClipLayers::Skipped); });
    return true;
}

bool LayerData::SelectTextBlock() {
    if (!ready() || !first_ || selected_ == 0)
        return false;
    reselect([&] {
        double b[4];
        std::copy(box_, box_ + 4, b);
        // The reach is the shorter side of the starting selection, roughly a line height: a text
        // box of 100 by 12 looks 12 points around itself. It stays fixed while the box grows, so a
        // large block does not reach further than a small one.
        const double m = std::min(b[2] - b[0], b[3] - b[1]);
        auto pass = [&](bool forward) {
            int added = 0;
            for (PDFLayer* l = forward ? first_->next : first_->previous; l;
                 l = forward ? l->next : l->previous) {
                if (l->selected || l->getKind() != PDFLayer::kText)
                    continue;
                double lb[4];
                if (!l->getBBox(lb, {.clipped = true}))
                    continue;
                const double grown[4] = {b[0] - m, b[1] - m, b[2] + m, b[3] + m};
                if (layerBoxesOverlap(lb, grown)) {
                    l->selected = true;
                    // The box grows at once, so layers later in the same pass are measured against
                    // the enlarged block.
                    layerUniteBox(b, lb);
                    ++added;
                }
            }
            return added;
        };
        // A text passed over early may touch the block once it has grown, so both directions are
        // repeated until neither adds anything. This ends because taken texts are selected and
        // then skipped.
        while (pass(true) + pass(false) > 0) {
        }
    });
    return true;
}

bool LayerData::SelectTextLine() {
    if (!ready() || !first_ || selected_ == 0)
        return false;
    reselect([&] {
        // The edges a text must share are the selection's; the reach grows with every text
        // taken, so that a line of words shown one by one is taken whole, not only the
        // neighbours of the first word.
        double edges[4], b[4];
        std::copy(box_, box_ + 4, edges);
        std::copy(box_, box_ + 4, b);
        // For a starting box of 100 by 12 the margin is 6 and the tolerance 3: a text may stand up
        // to 6 points away, and its bottom and top may each be off by up to 3.
        const double margin = std::min(b[2] - b[0], b[3] - b[1]) / 2;
        const double tol = margin / 2;
        // A box at least as wide as it is high is taken as a horizontal line, whose texts share
        // bottom and top; a taller one is a vertical line, whose texts share left and right.
        const bool line = (b[2] - b[0]) >= (b[3] - b[1]);
        auto qualifies = [&](PDFLayer* l, double lb[4]) {
            if (l->getKind() != PDFLayer::kText)
                return false;
            if (!l->getBBox(lb, {.clipped = true}))
                return false;
            const double grown[4] = {b[0] - margin, b[1] - margin, b[2] + margin, b[3] + margin};
            if (!layerBoxesOverlap(lb, grown))
                return false;
            if (line)
                return std::abs(lb[1] - edges[1]) <= tol && std::abs(lb[3] - edges[3]) <= tol;
            return std::abs(lb[0] - edges[0]) <= tol && std::abs(lb[2] - edges[2]) <= tol;
        };
        for (int dir = 0; dir < 2; ++dir) {
            for (PDFLayer* l = dir == 0 ? first_->next : first_->previous; l;
                 l = dir == 0 ? l->next : l->previous) {
                if (!layerIsDrawable(l))
                    continue;
                double lb[4];
                // The walk follows the page's layer order and stops at the first drawable layer
                // that does not qualify, so an image between two words ends the line in that
                // direction. Layers that draw nothing are skipped above and do not end it.
                if (!qualifies(l, lb))
                    break;
                l->selected = true;
                layerUniteBox(b, lb);
            }
        }
    });
    return true;
}

// More than a query: layers for which no box is found leave the selection here, and since they
// were not counted, the visited number matches what stays selected. In wire frame the boxes are
// taken without clipping.
void LayerData::Summarise(SelectionSummary& s) {
    s = SelectionSummary();
    PDFLayerList* list = layerList();
    if (!list)
        return;
    s.clipBoxes = !wireFrame();
    LayerSummaryVisit visit{&s, {}};
    list->forEachSelected(layerDataVisitSelected, &visit);
    for (PDFLayer* l : visit.dropped)
        l->deselect();
}

void LayerData::UpdateSelection(SelectionShown shown) {
    SelectionSummary s;
    Summarise(s);
    selected_ = s.visited;
    // As long as first_ stays selected, its summary is kept, along with values edited in it. A
    // caller that wants it read again sets first_ to null beforehand.
    if (!first_ || !first_->selected || selected_ == 0) {
        // The reference is null for a mixed selection, so first_ may be null although selected_ is
        // above 0. The branch below then uses the identity matrix and turns fill and stroke off,
        // rather than passing one layer's values off as common.
        first_ = selected_ > 0 ? s.reference : nullptr;
        summary_ = s.common;
        PDFPage* p = page();
        if (p && p->page() && tool_) {
            CosObj resources = CosDictGetKeyString(PDPageGetCosObj(p->page()), "Resources");
            summary_.color.resolveIndexed(tool_->getCosDoc(), resources);
        }
        if (first_) {
            fillOn_ = first_->isFilled();
            strokeOn_ = first_->isStroked();
            if (fillOn_)
                refreshEvenOdd();
        } else {
            std::copy(kLayerIdentity, kLayerIdentity + 6, summary_.matrix);
            fillOn_ = false;
            strokeOn_ = false;
        }
    }
    // What differs is always the present selection's, even while the state keeps the edits.
    masks_ = s.masks;
    firstSize_ = s.firstSize;
    if (s.hasBox)
        std::copy(s.box, s.box + 4, box_);
    else
        std::fill(box_, box_ + 4, 0);
    if (shown.drawFrame)
        DrawSelectionFrame();
    if (shown.statusText)
        ShowObjectInfo(&s, MessageList::Cleared);
}

void LayerData::refreshEvenOdd() {
    if (selected_ == 1 && first_ && first_->getKind() == PDFLayer::kPath) {
        const ASInt32 paint = static_cast<PDFPathLayer*>(first_)->paintFlags();
        // The even-odd bits are asked first, the nonzero ones second: paint 0x08 gives 1 and 0x04
        // gives 0. With neither present, evenOdd_ keeps its value.
        if (paint & 0x28)
            evenOdd_ = 1;
        else if (paint & 0x14)
            evenOdd_ = 0;
    }
}

bool LayerData::recordUndo(const double* rect) {
    // Has to be called before the layers are changed, as EndEdit does, or the stored state would
    // already contain the edit. Without a history the answer is false.
    return edit_ && edit_->pushState(rect);
}

bool LayerData::RedrawSelection(const double* rect, SelectionRedraw how) {
    if (!edit_ || !page())
        return false;
    double area[4];
    bool haveArea = false;
    if (selected_ > 0) {
        // Measures the selection again after the edit, so box_ holds its new place. Joined with
        // the caller's rectangle, usually the old place, the redraw covers both: a move from x 0
        // to 10 to x 20 to 30 refreshes 0 to 30.
        UpdateSelection({.statusText = how.statusText});
        std::copy(box_, box_ + 4, area);
        haveArea = true;
        if (rect)
            layerUniteBox(area, rect);
    } else if (rect) {
        std::copy(rect, rect + 4, area);
        haveArea = true;
    } else if (pageBoxOf(1, area)) {
        haveArea = true;
    }
    if (selected_ == 0 && how.statusText)
        ShowObjectInfo(nullptr, MessageList::Cleared);
    // Every edit writes the whole layer list back; the flag only tells an edit from a redraw.
    (void)how.store;
    return edit_->storeContents(DialogData::pageView(), haveArea ? area : nullptr,
                                PageEditHistory::FinishedLayers::All);
}

// The frame, its invalidation and its hit test all start from this rectangle, so they agree as
// long as box_ is current. The corners are sorted because the mapping to the device may swap them.
bool LayerData::GetSelectionDeviceRect(AVDevRect& out) {
    if (selected_ <= 0 || !DialogData::pageView())
        return false;
    int ax, ay, bx, by;
    const double p0[2] = {box_[0], box_[1]};
    const double p1[2] = {box_[2], box_[3]};
    PageToDevice(p0, ax, ay);
    PageToDevice(p1, bx, by);
    out.left = std::min(ax, bx);
    out.right = std::max(ax, bx);
    out.top = std::min(ay, by);
    out.bottom = std::max(ay, by);
    return true;
}

void LayerData::DrawSelectionFrame() {
    AVPageView view = DialogData::pageView();
    if (editor_ || selected_ <= 0 || !page() || !view)
        return;
    AVDevRect r;
    if (!GetSelectionDeviceRect(r))
        return;
    PDColorValueRec green{};
    green.space = 1;
    green.value[1] = fixedOne;
    AVDevRect aperture{};
    // Errors raised by the viewer calls end in the empty handler, so a failure costs only the rest
    // of the frame. The block must be left by running through to its end: the Acrobat SDK does not
    // allow a plain return between DURING and HANDLER.
    DURING
    AVPageViewGetAperture(view, &aperture);
    AVPageViewSetColor(view, &green);
    if (selected_ > 1)
        AVPageViewDrawRectOutline(view, &r, 1, nullptr, 0);
    const bool clipped = !wireFrame();
    const std::vector<PDFLayer*> chosen = selectedLayers();
    for (PDFLayer* l : chosen) {
        double b[4];
        if (!l->getBBox(b, {.clipped = clipped}))
            continue;
        int ax, ay, bx, by;
        const double p0[2] = {b[0], b[1]};
        const double p1[2] = {b[2], b[3]};
        PageToDevice(p0, ax, ay);
        PageToDevice(p1, bx, by);
        AVDevRect o{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
        // With several objects a common outline has been drawn already; each object's own is drawn
        // one pixel further in, so that it does not cover that outline where the two share an
        // edge.
        if (selected_ > 1) {
            o.left += 1;
            o.top += 1;
            o.right -= 1;
            o.bottom -= 1;
        }
        if (o.right < aperture.left || o.left > aperture.right || o.bottom < aperture.top ||
            o.top > aperture.bottom)
            continue;
        AVPageViewDrawRectOutline(view, &o, 1, nullptr, 0);
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The sizes 20 and 32 and the half width 4 must stay the same as in HitTestFrame, or grips
    // would be drawn that cannot be caught. Corners need both sides at 20 or more; each pair of
    // middle grips needs only its own side at 32.
    if (w >= 20 && h >= 20) {
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        std::vector<std::pair<int, int>> grips = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        if (w >= 32) {
            grips.push_back({mx, r.top});
            grips.push_back({mx, r.bottom});
        }
        if (h >= 32) {
            grips.push_back({r.left, my});
            grips.push_back({r.right, my});
        }
        for (const auto& g : grips) {
            const AVDevRect gr{g.first - 4, g.second - 4, g.first + 4, g.second + 4};
            AVPageViewDrawRectOutline(view, &gr, 1, nullptr, 0);
        }
    }
    HANDLER
    END_HANDLER
}

void LayerData::InvalidateSelectionFrame(ViewRedraw redraw) {
    AVPageView view = DialogData::pageView();
    AVDevRect r;
    if (!view || !GetSelectionDeviceRect(r))
        return;
    // Grown by 5 pixels because the grips stick out 4 beyond the frame; a smaller margin would
    // leave their remains on the screen.
    DURING
    invalidateGrownDeviceRect(view, r, 5, redraw);
    HANDLER
    END_HANDLER
}

int LayerData::HitTestFrame(int x, int y) {
    AVDevRect r;
    if (!GetSelectionDeviceRect(r))
        return -1;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The inside, 4 pixels in from each edge, is asked first and answers 0 even for a selection
    // too small for grips. On its boundary it wins over a grip. Answers 1 to 8 name a grip, and -1
    // means neither.
    if (L + 4 <= x && x <= R - 4 && T + 4 <= y && y <= B - 4)
        return 0;
    const int w = R - L, h = B - T;
    if (w < 20 || h < 20)
        return -1;
    // The handles clockwise from the top left corner, by column (left, middle, right) and row
    // (top, middle, bottom); the middle ones only on a side of 32 or more.
    constexpr int kHandles[3][3] = {{1, 8, 7}, {2, -1, 6}, {3, 4, 5}};
    auto band = [](int v, int low, int high, bool middle) {
        if (std::abs(v - low) <= 4)
            return 0;
        if (std::abs(v - high) <= 4)
            return 2;
        return middle && std::abs(v - (low + high) / 2) <= 4 ? 1 : -1;
    };
    // On a frame from 0,0 to 40,40 the point 20,1 gives column 1 and row 0, hence handle 8, the
    // middle of the top edge. The point 10,1 lies on the edge between grips, gives column -1 and
    // so answers -1.
    const int column = band(x, L, R, w >= 32), row = band(y, T, B, h >= 32);
    return column < 0 || row < 0 ? -1 : kHandles[column][row];
}

bool LayerData::Undo() {
    return stepHistory(true);
}

bool LayerData::Redo() {
    return stepHistory(false);
}

// The page's layers are read anew after a step: the layers held before may be gone.
bool LayerData::stepHistory(bool undo) {
    if (!edit_)
        return false;
    const bool done =
        undo ? edit_->undo(DialogData::pageView()) : edit_->redo(DialogData::pageView());
    // Both pointers are dropped before UpdateSelection, which would otherwise read
    // first_->selected through a layer that may no longer exist. This happens even if the step
    // reports failure.
    first_ = nullptr;
    clipTarget_ = nullptr;
    UpdateSelection({.drawFrame = true, .statusText = true});
    LoadStops();
    return done;
}

bool LayerData::CanUndo() const {
    return edit_ && edit_->canUndo();
}

bool LayerData::CanRedo() const {
    return edit_ && edit_->canRedo();
}

int LayerData::GetObjectClass() {
    if (!first_)
        return kClassNone;
    switch (first_->getKind()) {
    case PDFLayer::kXIma:
    case PDFLayer::kIIma:
        return kClassImage;
    case PDFLayer::kXImaMask:
    case PDFLayer::kIImaMask:
        return kClassImageMask;
    case PDFLayer::kShade:
        return kClassShading;
    case PDFLayer::kForm:
        // A form with a replacer is presented as a barcode, and CanUngroup likewise does not count
        // it as a form that can be taken apart.
        return first_->hasReplacer() ? kClassBarcode : kClassForm;
    case PDFLayer::kPath:
        return kClassPath;
    case PDFLayer::kText:
        return kClassText;
    default:
        return kClassNone;
    }
}

bool LayerData::IsSingleObject() const {
    return selected_ == 1 && first_;
}

bool LayerData::IsSingleText() const {
    return selected_ == 1 && first_ && first_->getKind() == PDFLayer::kText;
}

bool LayerData::IsSinglePathOrText() const {
    return selected_ == 1 && first_ && layerIsPathOrText(first_);
}

bool LayerData::AllSelectedAreText() {
    PDFLayerList* list = layerList();
    if (!list)
        return false;
    struct Count {
        int all = 0;
        int texts = 0;
    } count;
    list->forEachSelected(
        [](void* data, PDFLayer* l) {
            auto* c = static_cast<Count*>(data);
            ++c->all;
            if (l->getKind() == PDFLayer::kText)
                ++c->texts;
            return true;
        },
        &count);
    // An empty selection answers false, although none of its layers would contradict the claim;
    // IsPathSelection does the same.
    return count.all > 0 && count.all == count.texts;
}

bool LayerData::IsPathSelection() {
    const std::vector<PDFLayer*> chosen = selectedLayers();
    if (chosen.empty())
        return false;
    for (PDFLayer* l : chosen)
        if (l->getKind() != PDFLayer::kPath)
            return false;
    return true;
}

bool LayerData::CanUngroup() {
    if (!ready() || selected_ <= 0)
        return false;
    // One suitable layer is enough, so a mixed selection can be ungrouped if it contains a path or
    // a plain form. Texts are decided afterwards by HasMultiCharText.
    for (PDFLayer* l : selectedLayers()) {
        const int k = l->getKind();
        if (k == PDFLayer::kPath || (k == PDFLayer::kForm && !l->hasReplacer()))
            return true;
    }
    return HasMultiCharText();
}

bool LayerData::HasStroke() {
    // Without a first layer, as after a mixed selection, the remembered strokeOn_ answers instead.
    return first_ ? first_->isStroked() : strokeOn_;
}

// Returns a separate list of the pointers, so a caller can change the selected flags while
// looping. The layers still belong to the page, and the list must not be kept across an undo or
// redo step.
std::vector<PDFLayer*> LayerData::selectedLayers() const {
    std::vector<PDFLayer*> chosen;
    if (PDFLayerList* list = layerList())
        list->forEachSelected(
            [](void* data, PDFLayer* l) {
                static_cast<std::vector<PDFLayer*>*>(data)->push_back(l);
                return true;
            },
            &chosen);
    return chosen;
}
