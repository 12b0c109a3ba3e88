// VarnishHandler: the operations behind the coating editor's mouse tools: coat the objects in a
// rectangle or under a click, add a drawn rectangle or outline, find and delete coating layers,
// and write the whole coating again. Each change ends in one coating stream for all the page's
// coating inks.
#include "coating/varnish_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace {

// No filter, an empty one and "All" mean the same: no restriction by colour.
bool varnishAllColours(const char* filter) {
    return !filter || !*filter || std::strcmp(filter, "All") == 0;
}

CoatingFilter varnishFilter(Page& page, const char* filter, double lower, double upper) {
    return CoatingFilter(filter, lower, upper, page.pdPage(), page.resources());
}

// The colour filter rule of the coating operations: layers that paint in colours (patterns and
// shadings among them) by the tints they paint.
bool varnishPassesFilter(Layer& layer, CoatingFilter& filter) {
    // A layer with a colour of its own, a shading or a blend is judged by the tints it paints. The
    // others have no such tints to ask for and are judged by their colour space below.
    if (layer.getLayerColor() || layer.isShadeLayer() || layer.isBlendLayer())
        return filter.coats(layer.paintedTints(filter), 1, 1, 0);
    // Here no tint is measured: the layer passes when its colour space uses the ink at all, unless
    // the lower limit is 0.99 or more.
    if (PDFCSpace* s = layer.getColorSpace())
        return filter.minimum < 0.99 && s->usesColorant(filter.ink);
    // With neither a colour nor a colour space to test, a layer passes only when no particular ink
    // is asked for.
    return varnishAllColours(filter.ink);
}

// A graphics state with overprint on for fills and strokes, built from the default PDF state. The
// caller owns the result and has to adopt it.
LayGState* varnishOverprintState() {
    PDFGState defaults;
    ObjRef<LayGState> plain = ObjRef<LayGState>::adopt(new LayGState(defaults));
    return new LayGState(*plain, {.fill = true, .stroke = true});
}

// Layers are measured in micrometres, the editor's rectangles in points. The result is ordered
// left, bottom, right, top.
void varnishRectToPoints(const ObjRect& r, double* out) {
    const double k = VarnishHandler::kPointsPerMicrometre;
    out[0] = r.x0 * k;
    out[1] = r.y0 * k;
    out[2] = r.x1 * k;
    out[3] = r.y1 * k;
}

void varnishClear(double* r) {
    if (r)
        r[0] = r[1] = r[2] = r[3] = 0;
}

// The box strictly inside the region, with 0.001 micrometres to spare on every side.
bool varnishInside(const ObjRect& box, const ObjRect& region) {
    // A box that equals the region is not inside. With a region starting at x 0, a box starting at
    // 0.002 passes (0.001 is above 0), while one starting at 0 fails.
    return box.x0 - 0.001 > region.x0 && box.y0 - 0.001 > region.y0 &&
           box.x1 + 0.001 < region.x1 && box.y1 + 0.001 < region.y1;
}

// The area a change needs drawn again: the corners in any order (a drag may run from the top
// down), lower left first, grown by grow where it is positive.
void varnishRedrawArea(double* redraw, double x1, double y1, double x2, double y2, double grow) {
    // A negative grow counts as 0, so the area never gets smaller than the drag. A drag from (50,
    // 80) to (10, 20) with grow 5 gives 5, 15, 55, 85.
    const double by = grow > 0 ? grow : 0;
    redraw[0] = std::min(x1, x2) - by;
    redraw[1] = std::min(y1, y2) - by;
    redraw[2] = std::max(x1, x2) + by;
    redraw[3] = std::max(y1, y2) + by;
}

} // namespace

// Adds the handler's clip to the layer. The layer's own list is copied and not extended in place,
// because the branch below hands the same clipList_ object to several layers, and a change to it
// would reach all of them.
void VarnishHandler::applyClip(Layer* layer) {
    if (!clipList_ || !layer)
        return;
    if (ObjList* own = layer->clipList()) {
        ObjRef<ObjList> copy = ObjRef<ObjList>::adopt(new ObjList());
        copy->appendAll(*own);
        copy->appendAll(*clipList_);
        layer->setClipList(copy.get());
    } else {
        layer->setClipList(clipList_);
    }
}

// Removes the older coats that the new layer repeats, going from start down to the bottom. Shape,
// transform and clip all have to match; the new layer itself is skipped and stays. A null start
// means there were no earlier coats, and nothing is compared.
void VarnishHandler::dropDuplicateLayers(Page* page, Layer* layer, Layer* start) {
    if (!page || !page->root() || !layer)
        return;
    for (Layer* l = start; l;) {
        // Read before the removal, since l may no longer be usable after it.
        Layer* below = l->prev();
        if (l != layer && l->isSameAs(layer, Layer::Likeness::Loose) && l->sameTransform(*layer) &&
            l->sameClipList(*layer, Layer::ClipMatch::Within10um))
            page->root()->remove(l);
        l = below;
    }
}

// Puts a coat on top of the coating page, which is made at the first coat when the page has none
// yet, and then drops the older coats it repeats. The caller passes the layer that was on top
// before its own additions as start.
void VarnishHandler::appendCoatingLayer(Layer* layer, Layer* start) {
    if (!coatingPage_) {
        const std::string temp = tool_->getTempFolder().osPath();
        coatingPage_ =
            new Page(tool_->getPDDoc(), pageIndex_, tool_->getInfo(),
                     temp.empty() ? nullptr : temp.c_str(), nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Unread, Page::Shapes::AsDrawn, 2);
        // A page without coating may come without a root group, and the append below needs one.
        if (!coatingPage_->root()) {
            ObjRef<LayerGroup> group = ObjRef<LayerGroup>::adopt(new LayerGroup());
            coatingPage_->setRoot(group.get());
        }
    }
    coatingPage_->root()->append(layer);
    dropDuplicateLayers(coatingPage_, layer, start);
}

// Every edit ends here: the old coating streams go first, then the whole coating page is written
// as one new stream, so a coat is never in the page twice. Without a coating page, as after the
// last coat was deleted, the removal alone is the success.
bool VarnishHandler::replaceCoatingStreams(PageViews views) {
    if (!removeCoatingStreams(PageViews::Kept))
        return false;
    if (!coatingPage_)
        return true;
    return writeCoating(coatingPage_, inks_.get(), nullptr, views);
}

// The topmost layer under a point given in points, or null. The layer is still the page's own, so
// callers must not release it and may use it only while that page lives.
Layer* VarnishHandler::findLayerAt(double x, double y, const char* filter, double lower,
                                   double upper) {
    const double ux = x * kMicrometresPerPoint, uy = y * kMicrometresPerPoint;
    if (!preparePages())
        return nullptr;
    // A filter that names one of the coating inks searches the coats; any other filter, or none,
    // searches the page's objects.
    Page* page = filter && *filter && inks_->contains(filter) ? coatingPage_ : objectPage_;
    if (!page || !page->root())
        return nullptr;
    CoatingFilter f = varnishFilter(*page, filter, lower, upper);
    Layer* found = nullptr;
    // From the last layer down, because later layers lie on top and the click means the one that
    // is seen.
    for (Layer* l = page->root()->last(); l && !found; l = l->prev())
        if (varnishPassesFilter(*l, f) && l->hitTest(ux, uy, 0.001))
            found = l;
    f.report(page->info());
    return found;
}

// Coats each object that passes the filter and lies wholly inside the rectangle. A tint of 0 or
// more lays the ink at that tint; a negative tint takes the filter's colorant out of the object as
// the coat. Returns how many objects matched, also counting those that gave no coat, or 0 on
// failure.
int32_t VarnishHandler::addRegionCoating(double x1, double y1, double x2, double y2, SColor* ink,
                                         double tint, const char* boxName, double width,
                                         EdgeJoin join, const char* filter, double lower,
                                         double upper, double* redraw) {
    const bool roundJoin = join == EdgeJoin::Round;
    if (!ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return 0;
    const double k = kMicrometresPerPoint;
    const ObjRect region(std::min(x1, x2) * k, std::min(y1, y2) * k, std::max(x1, x2) * k,
                         std::max(y1, y2) * k);
    const int32_t fixed = varnishFixedTint(tint);
    tool_->removePageGroupKey(pageIndex_, "K");
    const bool ready = preparePages();
    setClipBox(boxName);
    // Filled before the checks that follow, so the caller has the area even when those return 0.
    if (redraw)
        varnishRedrawArea(redraw, x1, y1, x2, y2, width);
    const bool transfer = tint < 0;
    // A transfer needs the filter, since its name says which colorant to extract.
    if (!ready || !objectPage_ || !objectPage_->root() || (transfer && !filter))
        return 0;
    // The objects are gathered before any coat is made, so the ink's colour space is not
    // registered when nothing matches.
    std::vector<Layer*> collected;
    CoatingFilter f = varnishFilter(*objectPage_, filter, lower, upper);
    for (Layer* l = objectPage_->root()->first(); l; l = l->next()) {
        if (!varnishPassesFilter(*l, f))
            continue;
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(l->getBBox());
        if (box && varnishInside(*box, region))
            collected.push_back(l);
    }
    f.report(objectPage_->info());
    if (collected.empty() || !registerColorSpace(ink))
        return 0;
    // Stays empty for a transfer, whose coats get their tints from the source layers instead of
    // one fixed colour.
    ObjRef<LayerColor> coat;
    if (!transfer)
        coat = ObjRef<LayerColor>::adopt(inkColor(ink, fixed));
    ObjRef<LayGState> state = ObjRef<LayGState>::adopt(varnishOverprintState());
    // Taken once, before the loop, so that new coats are compared with the earlier ones and not
    // with each other. With coats A and B there, B is the start, and two equal objects coated in
    // this call both keep their coats.
    Layer* start = coatingPage_ && coatingPage_->root() ? coatingPage_->root()->last() : nullptr;
    const double w = width * k;
    const CosObj resources = objectPage_->resources();
    for (Layer* source : collected) {
        ObjRef<Layer> made;
        if (!transfer)
            made = ObjRef<Layer>::adopt(
                source->tint(kKindFullPage, coat.get(), nullptr, w, roundJoin ? 0 : 1, f));
        else
            made = ObjRef<Layer>::adopt(source->extractColorant(*ink->getColorSpace(),
                                                                ASAtomFromString(filter), resources,
                                                                Layer::TintSense::AsInk, nullptr));
        if (!made)
            continue;
        made->setGState(state.get());
        applyClip(made.get());
        appendCoatingLayer(made.get(), start);
    }
    // Comes before the rewrite, which passes inks_ on to writeCoating.
    addInk(ink);
    if (!replaceCoatingStreams(PageViews::Kept))
        return 0;
    return int32_t(collected.size());
}

// Coats the one object under the click, with the same meaning of tint as addRegionCoating. A
// negative tint without a filter names no colorant to extract, so no coat is made and the result
// is false.
bool VarnishHandler::addObjectCoating(double x, double y, SColor* ink, double tint,
                                      const char* boxName, double width, EdgeJoin join,
                                      double* redraw, const char* filter, double lower,
                                      double upper) {
    const bool roundJoin = join == EdgeJoin::Round;
    // Cleared first, so that an early return leaves an empty area and not the caller's old values.
    varnishClear(redraw);
    if (!ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return false;
    const int32_t fixed = varnishFixedTint(tint);
    tool_->removePageGroupKey(pageIndex_, "K");
    setClipBox(boxName);
    Layer* found = findLayerAt(x, y, filter, lower, upper);
    if (!found || !registerColorSpace(ink))
        return false;
    ObjRef<Layer> made;
    if (tint >= 0) {
        ObjRef<LayerColor> coat = ObjRef<LayerColor>::adopt(inkColor(ink, fixed));
        CoatingFilter f = varnishFilter(*objectPage_, filter, lower, upper);
        made =
            ObjRef<Layer>::adopt(found->tint(kKindFullPage, coat.get(), nullptr,
                                             width * kMicrometresPerPoint, roundJoin ? 0 : 1, f));
    } else if (filter && *filter) {
        made = ObjRef<Layer>::adopt(
            found->extractColorant(*ink->getColorSpace(), ASAtomFromString(filter),
                                   objectPage_->resources(), Layer::TintSense::AsInk, nullptr));
    }
    if (!made)
        return false;
    ObjRef<LayGState> state = ObjRef<LayGState>::adopt(varnishOverprintState());
    made->setGState(state.get());
    applyClip(made.get());
    Layer* start = coatingPage_ && coatingPage_->root() ? coatingPage_->root()->last() : nullptr;
    appendCoatingLayer(made.get(), start);
    // Taken from the new coat and not from the clicked object, so that it includes what the width
    // added.
    if (redraw) {
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(made->getBBox());
        if (box)
            varnishRectToPoints(*box, redraw);
    }
    addInk(ink);
    return replaceCoatingStreams(PageViews::Kept);
}

// Coats a drawn outline, given in micrometres while width is in points. A positive width grows the
// shape and a negative one shrinks it. The caller's outline keeps its form: the offset makes a new
// graphic.
bool VarnishHandler::addShapeCoating(ObjGraphic* outline, SColor* ink, double tint, double width,
                                     EdgeJoin join, double* redraw) {
    const bool roundJoin = join == EdgeJoin::Round;
    if (!outline || !ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return false;
    const int32_t fixed = varnishFixedTint(tint);
    tool_->removePageGroupKey(pageIndex_, "K");
    if (!preparePages() || !registerColorSpace(ink))
        return false;
    const double w = width * kMicrometresPerPoint;
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::retain(outline);
    // Offsets of up to 10 micrometres are left out. A point is about 353 micrometres, so a width
    // of 0.02 points (about 7) changes nothing, while 0.05 (about 18) is applied.
    if (w < -10 || w > 10) {
        // The distance is passed without its sign; the direction goes in separately as grow or
        // shrink.
        const double d = std::fabs(w);
        const double miter = 5.0;
        ObjGraphic* grown = nullptr;
        const int code =
            outline->offset(roundJoin ? ObjMask::kJoinRound : ObjMask::kJoinClipped,
                            w > 0 ? ObjMask::kOffsetGrow : ObjMask::kOffsetShrink, &d, &d, &miter,
                            {.force = true, .sourceItems = ItemCopy::Cloned}, &grown);
        if (code == 0 && grown) {
            grown->updateBounds();
            shape = ObjRef<ObjGraphic>::adopt(grown);
        } else {
            // When the offset fails, its result is given back and the coat is made from the
            // outline as drawn.
            Object::Release(grown);
        }
    }
    if (!shape->bounds())
        shape->updateBounds();
    ObjRef<LayerColor> coat = ObjRef<LayerColor>::adopt(inkColor(ink, fixed));
    ObjRef<ColorLayer> layer =
        ObjRef<ColorLayer>::adopt(new ColorLayer(coat.get(), shape.get(), nullptr, nullptr));
    ObjRef<LayGState> state = ObjRef<LayGState>::adopt(varnishOverprintState());
    layer->setGState(state.get());
    Layer* start = coatingPage_ && coatingPage_->root() ? coatingPage_->root()->last() : nullptr;
    appendCoatingLayer(layer.get(), start);
    if (redraw) {
        if (!outline->bounds())
            outline->updateBounds();
        if (ObjRect* b = outline->bounds()) {
            varnishRectToPoints(*b, redraw);
            // The area starts from the outline as drawn, hence the added width. Its size counts,
            // not its sign: a width of -1 widens the area by 1 point on each side, too.
            const double grow = (std::fabs(w) > 10 || width > 0) ? std::fabs(width) : 0;
            redraw[0] -= grow;
            redraw[1] -= grow;
            redraw[2] += grow;
            redraw[3] += grow;
        }
    }
    addInk(ink);
    return replaceCoatingStreams(PageViews::Kept);
}

// Turns the dragged corners, in any order, into a rectangle outline and leaves the coating to
// addShapeCoating.
bool VarnishHandler::addRectCoating(double x1, double y1, double x2, double y2, SColor* ink,
                                    double tint, double width, EdgeJoin join, double* redraw) {
    const bool roundJoin = join == EdgeJoin::Round;
    const double k = kMicrometresPerPoint;
    ObjRect r(std::min(x1, x2) * k, std::min(y1, y2) * k, std::max(x1, x2) * k,
              std::max(y1, y2) * k);
    double rest = width;
    // Moving the four sides keeps the corners square without a general offset; rest becomes 0 so
    // that addShapeCoating does not apply the width again. With width 12, sides at 100 and 200
    // points go to 88 and 212; with -12, to 112 and 188. Growth with round joins is left to
    // addShapeCoating, since a rectangle cannot hold round corners.
    if (width < -10 || (width > 10 && !roundJoin)) {
        const double d = width * k;
        r = ObjRect(r.x0 - d, r.y0 - d, r.x1 + d, r.y1 + d);
        rest = 0;
    }
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    outline->updateBounds();
    // No area is asked for here, because it is worked out below from the drag itself.
    const bool ok = addShapeCoating(outline.get(), ink, tint, rest, join, nullptr);
    if (redraw)
        varnishRedrawArea(redraw, x1, y1, x2, y2, rest);
    return ok;
}

// Deletes the topmost coat under the point, whatever its ink. False, with an empty area, when no
// coat is hit.
bool VarnishHandler::deleteCoatingAt(double x, double y, double* redraw) {
    varnishClear(redraw);
    if (!preparePages() || !coatingPage_ || !coatingPage_->root())
        return false;
    const double ux = x * kMicrometresPerPoint, uy = y * kMicrometresPerPoint;
    LayerGroup* coats = coatingPage_->root();
    Layer* hit = nullptr;
    for (Layer* l = coats->last(); l && !hit; l = l->prev())
        if (l->hitTest(ux, uy, 0.001))
            hit = l;
    if (!hit)
        return false;
    // The box is read before the removal, after which hit may no longer exist.
    if (redraw) {
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(hit->getBBox());
        if (box)
            varnishRectToPoints(*box, redraw);
    }
    coats->remove(hit);
    // An empty coating page is given up altogether: the null pointer tells replaceCoatingStreams
    // to remove the old streams and write none.
    if (coats->count() == 0) {
        Object::Release(coatingPage_);
        coatingPage_ = nullptr;
    }
    return replaceCoatingStreams(PageViews::Kept);
}

// Deletes the coats that lie wholly inside the rectangle and returns their number. The area is
// filled in even when nothing is deleted.
int32_t VarnishHandler::deleteCoatingInRect(double x1, double y1, double x2, double y2,
                                            double* redraw) {
    if (redraw) {
        redraw[0] = std::min(x1, x2);
        redraw[1] = std::min(y1, y2);
        redraw[2] = std::max(x1, x2);
        redraw[3] = std::max(y1, y2);
    }
    if (!preparePages() || !coatingPage_ || !coatingPage_->root())
        return 0;
    const double k = kMicrometresPerPoint;
    const ObjRect region(std::min(x1, x2) * k, std::min(y1, y2) * k, std::max(x1, x2) * k,
                         std::max(y1, y2) * k);
    LayerGroup* coats = coatingPage_->root();
    int32_t removed = 0;
    for (Layer* l = coats->last(); l;) {
        Layer* below = l->prev();
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(l->getBBox());
        // A coat without a box cannot be placed inside or outside, and it is deleted with the
        // others.
        if (!box || varnishInside(*box, region)) {
            coats->remove(l);
            ++removed;
        }
        l = below;
    }
    // With nothing removed, the page's streams stay untouched.
    if (removed == 0)
        return 0;
    if (coats->count() == 0) {
        Object::Release(coatingPage_);
        coatingPage_ = nullptr;
    }
    replaceCoatingStreams(PageViews::Kept);
    return removed;
}

// Writes the coats again without changing them. Unlike replaceCoatingStreams it returns false when
// there is no coating page, and by then the old streams have already been removed.
bool VarnishHandler::rewriteCoating(PageViews views) {
    if (!removeCoatingStreams(PageViews::Kept))
        return false;
    return coatingPage_ && writeCoating(coatingPage_, inks_.get(), nullptr, views);
}
