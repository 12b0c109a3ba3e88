/*
 * Models a page layer painted with a PDF shading, either directly through the sh operator or as a
 * shading pattern that fills a shape, and answers the trapping questions about it: where it
 * paints, which colours it has there and how it is written out. The constructors load the shading
 * and fix an area for it; the outline is worked out from the shading geometry on first request and
 * then kept. Clip, hit and size queries combine that outline or the shape with the clips handled
 * by the base Layer. Colour queries pass through sampleColor, which maps a rectangle back into the
 * shading's own space. Geometry is held in microns, while shading dictionaries use points, so
 * values are scaled at each crossing.
 */
#include "trapping/shade_layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/geometry_helpers.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_function.h"
#include "pdf/cos/pdf_shade_mesh.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"

namespace {

// Takes over the caller's reference: the new graphic holds the item through its list, and the
// caller's own count is dropped here. Bounds are computed at once so that the result can be
// measured straight away.
ObjGraphic* graphicOf(ObjGeom* item) {
    auto* g = new ObjGraphic();
    g->items().Add(item);
    Object::Release(item);
    g->boundsFromItems();
    return g;
}

ObjGraphic* rectGraphic(const ObjRect& r) {
    auto* g = new ObjGraphic(r);
    g->updateBounds();
    return g;
}

// Consumes both arguments and returns one owned graphic. A null on either side passes the other
// through, which lets callers chain shapes that could not be built. If the union fails, b is
// dropped and a is returned unchanged.
ObjGraphic* unite(ObjGraphic* a, ObjGraphic* b) {
    if (!a)
        return b;
    if (!b)
        return a;
    ObjGraphic* out = nullptr;
    if (a->booleanOp(*b, ObjGraphic::kUnion, &out) != 0 || !out) {
        Object::Release(out);
        Object::Release(b);
        return a;
    }
    Object::Release(a);
    Object::Release(b);
    out->updateBounds();
    return out;
}

ObjGraphic* circle(double cx, double cy, double r) {
    auto* p = new ObjPath(&cx, &cy, &r);
    if (!p->valid()) {
        Object::Release(p);
        return nullptr;
    }
    return graphicOf(p);
}

// Fewer than three corners enclose no area, so the result is null and callers fall back to
// something else.
ObjGraphic* polygon(const std::vector<double>& xs, const std::vector<double>& ys) {
    if (xs.size() < 3)
        return nullptr;
    auto* p = new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), {.close = true});
    if (!p->valid()) {
        Object::Release(p);
        return nullptr;
    }
    return graphicOf(p);
}

// The band of total width w along the segment, square ends at both points.
ObjGraphic* band(double x0, double y0, double x1, double y1, double w) {
    // A segment of no length has no direction, so it is widened by 2 on either side in x. Points
    // at (100, 50) give a band from x 98 to 102.
    if (std::hypot(x1 - x0, y1 - y0) < 1e-7) {
        x0 -= 2;
        x1 += 2;
    }
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    const double half = w / 2;
    // After rounding, an axis-parallel segment becomes a plain rectangle. With w = 10, the segment
    // (0, 20) to (100, 20) gives the rectangle 0, 15, 100, 25. Slanted segments need a real path.
    if (y0 == y1 || x0 == x1) {
        const ObjRect r = y0 == y1 ? ObjRect(std::min(x0, x1), y0 - half, std::max(x0, x1), y0 + half)
                                   : ObjRect(x0 - half, std::min(y0, y1), x0 + half, std::max(y0, y1));
        return rectGraphic(r);
    }
    auto* p = new ObjPath(&x0, &y0, &x1, &y1, &half, &half, {.keepEnds = true});
    if (!p->valid()) {
        Object::Release(p);
        return nullptr;
    }
    return graphicOf(p);
}

// Replaces the points by their convex hull, built as two monotone chains over the sorted points.
// Duplicates go first; with fewer than three distinct points the sorted remainder is returned, and
// points on one line shrink to their two ends. Callers must therefore be ready for fewer than
// three points.
void convexHull(std::vector<std::pair<double, double>>& pts) {
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3)
        return;
    auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                    const std::pair<double, double>& b) {
        return (a.first - o.first) * (b.second - o.second) -
               (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Popping on zero as well as on a negative turn drops points lying on an edge. For (0,0),
        // (1,0), (2,0) the cross product is 0, so (1,0) is removed before (2,0) is added.
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
            --k;
        h[k++] = pts[i];
    }
    // The second chain runs back from the largest point. The limit t keeps it from popping points
    // of the first chain, whose last point is its starting point.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0)
            --k;
        h[k++] = pts[i - 1];
    }
    // The second chain ends on the very first point again, so that repeated entry is cut off.
    h.resize(k - 1);
    pts = h;
}

// Accepts a null graphic or a null transform and then does nothing, so outline builders can pass
// on their result without testing it.
void applyTransform(ObjGraphic* g, const ObjTrfm* t) {
    if (g && t) {
        g->transform(*t, EmptyItems::Kept);
        g->updateBounds();
    }
}

} // namespace

// Covers the area swept between two circles: both discs plus the piece between their outer
// tangents. The caller owns the result, which can be null if no part could be built.
ObjGraphic* twoCircleHull(double ax, double ay, double ar, double bx, double by, double br) {
    ObjGraphic* ga = circle(ax, ay, ar);
    ObjGraphic* gb = circle(bx, by, br);
    const double d = std::hypot(bx - ax, by - ay);
    ObjGraphic* connector = nullptr;
    // Nearly equal radii make the tangents practically parallel to the centre line, so a straight
    // band as wide as the first circle serves as the connector. When one circle lies inside the
    // other, neither branch applies, the connector stays null and unite passes over it.
    if (std::fabs(ar - br) <= 1) {
        connector = band(ax, ay, bx, by, 2 * ar);
    } else if (d > std::fabs(ar - br)) {
        const double theta = std::atan2(by - ay, bx - ax);
        // The tangent points lie at the same angle phi from the centre line on both circles. With
        // radii 50 and 30 and centres 40 apart, the cosine is 20 / 40 = 0.5, so phi is 60 degrees.
        // The clamp keeps rounding from pushing the value outside the domain of acos.
        const double phi = std::acos(std::clamp((ar - br) / d, -1.0, 1.0));
        const std::vector<double> xs = {ax + ar * std::cos(theta + phi), bx + br * std::cos(theta + phi),
                                        bx + br * std::cos(theta - phi), ax + ar * std::cos(theta - phi)};
        const std::vector<double> ys = {ay + ar * std::sin(theta + phi), by + br * std::sin(theta + phi),
                                        by + br * std::sin(theta - phi), ay + ar * std::sin(theta - phi)};
        connector = polygon(xs, ys);
    }
    return unite(unite(ga, connector), gb);
}

// Hull of a circle and a point, for a shading circle that has shrunk to almost nothing. A point
// inside or on the circle adds nothing, so the circle alone is returned.
ObjGraphic* circlePointHull(double cx, double cy, double r, double px, double py) {
    ObjGraphic* gc = circle(cx, cy, r);
    const double d = std::hypot(px - cx, py - cy);
    if (d <= r)
        return gc;
    const double theta = std::atan2(py - cy, px - cx);
    // The tangent from the point touches the circle where radius and tangent are perpendicular.
    // With r = 30 and d = 60 the cosine is 0.5, so the touching points lie 60 degrees to either
    // side of the line towards the point.
    const double phi = std::acos(std::clamp(r / d, -1.0, 1.0));
    const std::vector<double> xs = {cx + r * std::cos(theta + phi), px, cx + r * std::cos(theta - phi)};
    const std::vector<double> ys = {cy + r * std::sin(theta + phi), py, cy + r * std::sin(theta - phi)};
    return unite(gc, polygon(xs, ys));
}

// Builds a layer for a shading painted by name. There is no shape here, so the painted region
// comes from the outline, limited by the area; an explicit area takes precedence over the media
// box. With neither, area_ stays null and the outline code has no rectangle to fall back on.
ShadeLayer::ShadeLayer(CosObj shading, ASAtom name, const ObjRect* mediaBox, CosObj resources,
                       ObjList* clips, const ObjTrfm* transform, ASAtom intent,
                       const ObjRect* area)
    : Layer(clips, transform), intent_(intent) {
    shading_.reset(PDFShade::create(name, shading));
    resources_ = CosObjGetType(resources) == CosDict
                     ? pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                           ASAtomFromString("Shading"), {.sizeHint = 4})
                     : CosNewNull();
    if (area)
        area_ = new ObjRect(*area);
    else if (mediaBox)
        area_ = new ObjRect(*mediaBox);
    if (intent_ == ASAtomNull)
        intent_ = ASAtomFromString("RelativeColorimetric");
}

// Builds a layer for a shape painted with a shading pattern. The pattern is looked up by the
// colour's pattern name in the Pattern resources, and a null object stands in when there is no
// name or dictionary.
ShadeLayer::ShadeLayer(LayerColor* patternColor, ObjMask* shape, const ObjRect* mediaBox,
                       CosObj resources, ObjList* clips, const ObjTrfm* transform, ASAtom intent)
    : Layer(clips, transform), intent_(intent) {
    replaceRef(patternColor_, patternColor);
    replaceRef(shape_, shape);
    // The bounds must exist before area_ is chosen below, because they are preferred to the media
    // box.
    if (shape_ && !shape_->bounds())
        shape_->updateBounds();
    resources_ = CosObjGetType(resources) == CosDict
                     ? pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                           ASAtomFromString("Pattern"), {.sizeHint = 4})
                     : CosNewNull();
    const ASAtom name = patternColor ? patternColor->patternName() : ASAtomNull;
    const CosObj entry = CosObjGetType(resources_) == CosDict && name != ASAtomNull
                             ? CosDictGet(resources_, name)
                             : CosNewNull();
    pattern_ = std::make_unique<PDFPattern>(name, entry);
    // The shading inside a pattern is created without a resource name, so it is reached through
    // the pattern and not through the Shading resources.
    shading_.reset(PDFShade::create(ASAtomNull, pattern_->getShading()));
    if (shape_ && shape_->bounds())
        area_ = new ObjRect(*shape_->bounds());
    else if (mediaBox)
        area_ = new ObjRect(*mediaBox);
    if (intent_ == ASAtomNull)
        intent_ = ASAtomFromString("RelativeColorimetric");
}

// The shading and pattern wrappers are created afresh from the same Cos objects, while the
// outline, area, colour and shape are shared by reference. The built flag is copied with the
// outline so that a null result is remembered too.
ShadeLayer::ShadeLayer(const ShadeLayer& other)
    : Layer(other), resources_(other.resources_), intent_(other.intent_) {
    if (other.shading_)
        shading_.reset(PDFShade::create(other.shading_->name(), other.shading_->object()));
    if (other.pattern_)
        pattern_ = std::make_unique<PDFPattern>(other.pattern_->name(), other.pattern_->object());
    replaceRef(outline_, other.outline_);
    outlineBuilt_ = other.outlineBuilt_;
    replaceRef(area_, other.area_);
    replaceRef(patternColor_, other.patternColor_);
    replaceRef(shape_, other.shape_);
}

// Gives up the references that the constructors and buildOutline stored in these raw pointers; the
// shading and pattern free themselves through their smart pointers.
ShadeLayer::~ShadeLayer() {
    Object::Release(outline_);
    Object::Release(area_);
    Object::Release(patternColor_);
    Object::Release(shape_);
}

// Types 1 to 3 are function, axial and radial shadings; higher types are the triangle and patch
// meshes, whose colours depend on point data instead of a simple axis or domain.
bool ShadeLayer::isMeshShading() const {
    return shading_ && shading_->shadingType() > 3;
}
bool ShadeLayer::isText() const {
    return shape_ && shape_->isText();
}
// A layer without a shape counts as a fill, because a directly painted shading floods its region.
bool ShadeLayer::isFill() const {
    return !shape_ || shape_->isGraphic();
}
bool ShadeLayer::isStroke() const {
    return shape_ && shape_->isStroke();
}
bool ShadeLayer::isType3Text() const {
    return isText() && shape_->isType3Font();
}

bool ShadeLayer::isBlackOnly() {
    PDFCSpace* s = getColorSpace();
    return s && (s->kind() == PDFCSpace::kDeviceGray || s->isSingleColorant("Black"));
}

PDFCSpace* ShadeLayer::getColorSpace() {
    return shading_ ? shading_->colorSpace() : nullptr;
}

// Traps are taken from colour layers that have no parent, and a shading that failed to load takes
// none.
bool ShadeLayer::acceptsTrapFrom(Layer* other) {
    return shading_ && shading_->isValid() && other && other->isColorLayer() && !other->parent();
}

bool ShadeLayer::isContoneTrappable() {
    return shading_ && shading_->isValid();
}

// The shape decides when there is one, which also avoids building the outline for a mere width
// test.
bool ShadeLayer::isThin(double w1, double w2) {
    if (shape_)
        return shape_->isThin(w1, w2);
    ObjMask* o = outline();
    return o && o->isThin(w1, w2);
}

double ShadeLayer::fontSize() const {
    return shape_ ? shape_->fontSize() : 0;
}

double ShadeLayer::lineWidth() const {
    return shape_ ? shape_->lineWidth() : 0;
}

bool ShadeLayer::isNonLabImage() {
    PDFCSpace* s = getColorSpace();
    return shading_ && shading_->isValid() && s && !s->isLab();
}

CosObj ShadeLayer::getCosObject() {
    if (pattern_)
        return pattern_->object();
    return shading_ ? shading_->object() : CosNewNull();
}

double ShadeLayer::colorVariation() {
    return shading_ ? shading_->colorVariation() : 0;
}

// Reloads the shading after the resources have changed and returns true if it was replaced. The
// entry is looked up under the shading's old name; a missing entry, or one with the same object
// and an equal colour space, leaves everything as it was.
bool ShadeLayer::updateColorSpace(CosObj resources) {
    if (!shading_ || shading_->name() == ASAtomNull || CosObjGetType(resources) != CosDict)
        return false;
    CosObj dict = dictGet(resources, "Shading");
    if (CosObjGetType(dict) != CosDict)
        return false;
    CosObj entry = CosDictGet(dict, shading_->name());
    if (CosObjGetType(entry) == CosNull)
        return false;
    PDFCSpace space(ASAtomNull, dictGet(entry, "ColorSpace"));
    if (CosObjEqual(entry, shading_->object()) && shading_->colorSpace() &&
        space.isEqual(*shading_->colorSpace()))
        return false;
    shading_.reset(PDFShade::create(shading_->name(), entry));
    return true;
}

// A pattern supplies its own overprint setting for the side being painted; a directly painted
// shading relies on the graphics state, and without one it does not overprint.
bool ShadeLayer::overprint() {
    const bool stroke = isStroke();
    if (pattern_)
        return pattern_->getOverprint(stroke ? PaintSide::Stroke : PaintSide::Fill);
    return gstate() && gstate()->overprint(paintSideOf(stroke));
}

// A function shading paints its domain rectangle, mapped by its own matrix and then by the layer
// transform. Min and max put reversed domain limits in order.
ObjGraphic* ShadeLayer::functionOutline() {
    auto* s = dynamic_cast<PDFShade1*>(shading_.get());
    if (!s)
        return nullptr;
    const double k = kMicronsPerPointTrap;
    const ObjRect r(std::min(s->domain[0], s->domain[1]) * k, std::min(s->domain[2], s->domain[3]) * k,
                    std::max(s->domain[0], s->domain[1]) * k, std::max(s->domain[2], s->domain[3]) * k);
    // PDF stores a matrix as a b c d e f, while this constructor takes it row by row, hence the
    // order 0, 2, 4, 1, 3, 5. The shading matrix must be applied before the layer transform.
    ObjTrfm t(s->matrix[0], s->matrix[2], s->matrix[4], s->matrix[1], s->matrix[3], s->matrix[5]);
    t.pointsToMicrons();
    if (layerTransform())
        t.concat(*layerTransform(), ObjTrfm::Applied::After);
    ObjGraphic* g = rectGraphic(r);
    // A transform that is a pure shift of at most 0.01 in both directions is skipped, since it
    // would not move the rectangle noticeably.
    if (!(t._shift && std::fabs(t.tx) <= 0.01 && std::fabs(t.ty) <= 0.01))
        applyTransform(g, &t);
    return g;
}

// An axial shading paints a stripe across its axis, bounded at the ends that do not extend. If
// both ends extend there is no bound, and the whole area is the outline. A null result makes
// buildOutline use the area.
ObjGraphic* ShadeLayer::axialOutline() {
    auto* s = dynamic_cast<PDFShadeT*>(shading_.get());
    if (!s || !area_)
        return nullptr;
    if (s->extend[0] && s->extend[1])
        return rectGraphic(*area_);
    double w = 2 * (area_->x1 + area_->y1);
    if (const ObjTrfm* t = layerTransform()) {
        const double a = std::hypot(t->m00, t->m10), b = std::hypot(t->m01, t->m11);
        const double sc = std::min(a, b);
        // The layer transform will enlarge the band later, so the width is reduced first by the
        // smaller of the two axis scales. With scales 2 and 3 the width is halved; scales of 1 or
        // less leave it alone.
        if (sc > 1)
            w /= sc;
    }
    const double k = kMicronsPerPointTrap;
    double x0 = s->coords[0] * k, y0 = s->coords[1] * k, x1 = s->coords[2] * k,
           y1 = s->coords[3] * k;
    // With one open end, that end is pushed outwards along the axis by the band width. For an axis
    // from (0, 0) to (100, 0) and w = 1000, extending the start moves it to (-1000, 0).
    if (s->extend[0] != s->extend[1]) {
        double ux, uy;
        unitDirection(x0, y0, x1, y1, &ux, &uy);
        if (s->extend[0]) {
            x0 -= ux * w;
            y0 -= uy * w;
        } else {
            x1 += ux * w;
            y1 += uy * w;
        }
    }
    ObjGraphic* g = band(x0, y0, x1, y1, w);
    applyTransform(g, layerTransform());
    return g;
}

// Outlines a radial shading as the hull of its two circles. A null result, for instance from an
// invalid circle, lets buildOutline use the area.
ObjGraphic* ShadeLayer::radialOutline() {
    auto* s = dynamic_cast<PDFShadeT*>(shading_.get());
    if (!s || !area_)
        return nullptr;
    const double k = kMicronsPerPointTrap;
    const double x0 = s->coords[0] * k, y0 = s->coords[1] * k, r0 = s->coords[2] * k;
    const double x1 = s->coords[3] * k, y1 = s->coords[4] * k, r1 = s->coords[5] * k;
    // Extending beyond the larger circle, or beyond either of two equal ones, never closes, so the
    // area becomes the outline.
    if ((s->extend[0] && r0 >= r1) || (s->extend[1] && r0 <= r1))
        return rectGraphic(*area_);
    const double d = std::hypot(x1 - x0, y1 - y0);
    ObjGraphic* g;
    // One circle contains the other when its radius is at least the distance plus the other
    // radius. With r0 = 100, r1 = 20 and d = 50, 100 >= 70 holds and the first circle alone is
    // enough. Otherwise a radius of 1 or less is treated as a point.
    if (r0 >= d + r1)
        g = circle(x0, y0, r0);
    else if (r1 >= d + r0)
        g = circle(x1, y1, r1);
    else if (r1 <= 1)
        g = circlePointHull(x0, y0, r0, x1, y1);
    else if (r0 <= 1)
        g = circlePointHull(x1, y1, r1, x0, y0);
    else if (r0 >= r1)
        g = twoCircleHull(x0, y0, r0, x1, y1, r1);
    else
        g = twoCircleHull(x1, y1, r1, x0, y0, r0);
    applyTransform(g, layerTransform());
    return g;
}

// Outlines a mesh by the convex hull of its points, which can take in places the mesh itself does
// not paint. Fewer than three hull points give null, and buildOutline then uses the area.
ObjGraphic* ShadeLayer::meshOutline() {
    auto* s = dynamic_cast<PDFShade47*>(shading_.get());
    if (!s || s->decode.size() < 4)
        return nullptr;
    std::vector<int32_t> xs, ys;
    if (s->getPoints(xs, ys) <= 0 || xs.empty())
        return nullptr;
    const int bits = s->bitsPerCoordinate;
    double scale = bits == 8    ? 1.0 / 255
                   : bits == 16 ? 1.0 / 65535
                   : bits == 24 ? 1.0 / 16777215
                                : 1.0 / 4294967295.0;
    std::vector<std::pair<double, double>> pts;
    pts.reserve(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        // Raw coordinates are unsigned but arrive as int32_t, so they are cast back before use;
        // otherwise values with the top bit set would turn negative.
        double X = uint32_t(xs[i]), Y = uint32_t(ys[i]);
        if (bits == 32) {
            X = double(uint32_t(xs[i]) >> 1);
            Y = double(uint32_t(ys[i]) >> 1);
        }
        pts.emplace_back(X, Y);
    }
    // The 32-bit coordinates were halved above, so the scale is doubled to match. The largest raw
    // value becomes 2147483647 and still maps to practically 1.
    if (bits == 32)
        scale *= 2;
    // The hull is taken on raw values because the mapping below is affine and keeps a convex
    // outline convex; only the hull points then need converting.
    convexHull(pts);
    const double k = kMicronsPerPointTrap;
    std::vector<double> hx, hy;
    for (const auto& p : pts) {
        // Decode maps the raw range onto real coordinates. For 8 bits, a raw 51 is 51 / 255 = 0.2,
        // which with a decode range of 0 to 100 gives 20 points before the scaling to microns.
        double x = (s->decode[0] + (s->decode[1] - s->decode[0]) * scale * p.first) * k;
        double y = (s->decode[2] + (s->decode[3] - s->decode[2]) * scale * p.second) * k;
        if (const ObjTrfm* t = layerTransform())
            t->apply(x, y, x, y);
        hx.push_back(x);
        hy.push_back(y);
    }
    return polygon(hx, hy);
}

void ShadeLayer::buildOutline() {
    // Set before any work, so that a null outcome is also final and outline() does not try again
    // on each call.
    outlineBuilt_ = true;
    ObjGraphic* g = nullptr;
    if (shading_ && shading_->isValid()) {
        switch (shading_->shadingType()) {
        case 1:
            g = functionOutline();
            break;
        case 2:
            g = axialOutline();
            break;
        case 3:
            g = radialOutline();
            break;
        default:
            g = meshOutline();
            break;
        }
    }
    // Any shading whose geometry could not be worked out is taken to cover its whole area.
    if (!g && area_)
        g = rectGraphic(*area_);
    const double* b = shading_ ? shading_->bbox() : nullptr;
    // The shading's BBox is in its own space, so it goes through the layer transform before it
    // crops the outline. If the intersection fails, the uncropped outline is kept.
    if (g && shading_ && shading_->hasBBox() && b) {
        const double k = kMicronsPerPointTrap;
        ObjGraphic* box = rectGraphic(ObjRect(std::min(b[0], b[2]) * k, std::min(b[1], b[3]) * k,
                                              std::max(b[0], b[2]) * k, std::max(b[1], b[3]) * k));
        applyTransform(box, layerTransform());
        ObjGraphic* out = nullptr;
        if (g->booleanOp(*box, ObjGraphic::kIntersect, &out) == 0 && out) {
            Object::Release(g);
            out->updateBounds();
            g = out;
        } else {
            Object::Release(out);
        }
        Object::Release(box);
    }
    Object::Release(outline_);
    outline_ = g;
}

// Returns the layer's own pointer without adding a reference; callers that keep it must retain it,
// as getClipShape does.
ObjMask* ShadeLayer::outline() {
    if (!outlineBuilt_)
        buildOutline();
    return outline_;
}

// Gives the area cut down to the shading's BBox as a new rectangle owned by the caller. Null means
// either no area or no overlap. Only the BBox is transformed, since area_ is already taken as
// being in layer space.
ObjRect* ShadeLayer::shadingArea() {
    if (!area_)
        return nullptr;
    ObjRect* r = new ObjRect(*area_);
    const double* b = shading_ ? shading_->bbox() : nullptr;
    if (shading_ && shading_->hasBBox() && b) {
        const double k = kMicronsPerPointTrap;
        ObjRect box(std::min(b[0], b[2]) * k, std::min(b[1], b[3]) * k, std::max(b[0], b[2]) * k,
                    std::max(b[1], b[3]) * k);
        if (layerTransform())
            box.transform(*layerTransform());
        if (!r->intersect(box)) {
            Object::Release(r);
            return nullptr;
        }
    }
    return r;
}

// Uses the cheapest source at hand: the cached clip shape, then the shape's bounds, then an
// outline that already exists, and last the shading area. It does not build the outline itself.
// The clips then limit the box.
ObjRect* ShadeLayer::getBBox() {
    if (shapeCache())
        return boundsOf(shapeCache());
    ObjRef<ObjRect> own;
    if (shape_) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(shape_));
        if (b) {
            // The bounds are copied before being transformed so that the rectangle obtained from
            // the shape is left untouched.
            own = ObjRef<ObjRect>::adopt(new ObjRect(*b));
            if (layerTransform())
                own->transform(*layerTransform());
        }
    } else if (outlineBuilt_ && outline_) {
        own = ObjRef<ObjRect>::adopt(boundsOf(outline_));
    } else {
        own = ObjRef<ObjRect>::adopt(shadingArea());
    }
    return boxWithinClips(own.release());
}

// Returns the region really painted, after clips and soft mask, as a reference the caller must
// release. Null means that there was no starting shape or that a clip step gave nothing, and in
// those cases the cache is not set.
ObjMask* ShadeLayer::getClipShape(ClipCache cache) {
    if (cache == ClipCache::Use && shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    ObjRef<ObjMask> start;
    // On a rebuild without a shape, the clip region alone is the starting point, and the shading
    // outline is not intersected with it.
    if (cache == ClipCache::Rebuild && !shape_ && clipList()) {
        start = ObjRef<ObjMask>::adopt(Layer::getClipShape(ClipCache::Rebuild));
    } else {
        if (shape_) {
            if (layerTransform()) {
                // The transform is applied to a clone because shape_ stays in its untransformed
                // space and may be shared with copies of this layer.
                ObjMask* c = shape_->clone();
                if (c) {
                    c->transform(*layerTransform(), EmptyItems::Kept);
                    c->updateBounds();
                }
                start = ObjRef<ObjMask>::adopt(c);
            } else {
                start = ObjRef<ObjMask>::retain(shape_);
            }
        } else {
            start = ObjRef<ObjMask>::retain(outline());
        }
        if (clipList()) {
            if (!start)
                return nullptr;
            ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(ClipCache::Use));
            if (!clip)
                return nullptr;
            ObjGraphic* out = intersectShapes(*clip, *start);
            if (!out)
                return nullptr;
            start = ObjRef<ObjMask>::adopt(out);
        }
    }
    if (!start)
        return nullptr;
    start = ObjRef<ObjMask>::adopt(softMaskedShape(start.release()));
    // The plain shape and outline are already held as members, so only a newly made result is
    // cached. The extra reference belongs to the cache, the first one goes to the caller.
    if (start.get() != shape_ && start.get() != outline_) {
        start->Retain();
        setShapeCache(start.get());
    }
    return start.release();
}

bool ShadeLayer::hitTest(double x, double y, double tolerance) {
    if (const std::optional<bool> decided = hitBeforeShape(x, y, tolerance))
        return *decided;
    if (pattern_ && shape_)
        return maskHoldsPoint(*shape_, layerTransform(), x, y, tolerance);
    ObjMask* o = outline();
    // Without any outline the point counts as hit, whereas clipContainsRect treats a missing
    // outline as not containing the rectangle.
    return !o || o->containsPoint(x, y, tolerance);
}

// The answer is true when both the painted shape and the base layer's clips contain the rectangle.
// The shape is stored before the layer transform, so the rectangle is brought back into its space;
// the outline is already transformed and is compared directly.
bool ShadeLayer::clipContainsRect(const ObjRect& rect) {
    bool inside;
    if (pattern_ && shape_) {
        ObjRect r(rect);
        if (layerTransform())
            r.transformInverse(*layerTransform());
        inside = shape_->containsRect(r, 0.001);
    } else {
        ObjMask* o = outline();
        inside = o && o->containsRect(rect, 0.001);
    }
    return inside && Layer::clipContainsRect(rect);
}

bool ShadeLayer::checkTrapColors(FormsAndGroups, TrapColorTest test) {
    PDFCSpace* s = getColorSpace();
    bool ok = shading_ && shading_->isValid() && shading_->hasValidFunctions() && s;
    if (ok) {
        const ASInt32 k = s->kind();
        // Only ink-based spaces qualify: CMYK, gray, Separation and DeviceN. An RGB or Lab shading
        // fails here.
        ok = k == PDFCSpace::kDeviceCMYK || k == PDFCSpace::kDeviceGray ||
             k == PDFCSpace::kSeparation || k == PDFCSpace::kDeviceN;
    }
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        ok = ok && c->canOutline();
    // Shadings have always tested transparency on the first two flags, the colour and image
    // layers on the last two; kept so that the shadings a run traps stay the same.
    if (test.excludeMasks && test.testTransparency)
        return ok && !isTransparent({.stroke = true, .upwards = true, .checkBlend = true});
    return ok;
}

// Drops clips that already hold everything the layer can paint, because they would cut nothing
// off. The covered box comes from the transformed shape bounds for a pattern and from the shading
// area otherwise.
void ShadeLayer::applyClip() {
    if (!clipList())
        return;
    ObjRef<ObjRect> covered;
    if (pattern_ && shape_) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(shape_));
        if (b) {
            covered = ObjRef<ObjRect>::adopt(new ObjRect(*b));
            if (layerTransform())
                covered->transform(*layerTransform());
        }
    } else {
        covered = ObjRef<ObjRect>::adopt(shadingArea());
    }
    dropClipsHolding(covered.release());
}

bool ShadeLayer::canMerge(Layer* other) {
    if (!other || !other->isShadeLayer() || !Layer::canMerge(other))
        return false;
    auto* o = static_cast<ShadeLayer*>(other);
    if (!shading_ || !o->shading_ || !shading_->isEqual(o->shading_.get()))
        return false;
    // The double negation test requires that both layers have a pattern colour or neither has; the
    // shapes are matched in the same way below.
    if (!patternColor_ != !o->patternColor_)
        return false;
    if (patternColor_ && !patternColor_->isSameColor(*o->patternColor_, {}))
        return false;
    if (!shape_ && !o->shape_)
        return true;
    if (!shape_ || !o->shape_)
        return false;
    return shape_->isSameGeometry(*o->shape_, nullptr, 10);
}

void ShadeLayer::transform(const ObjTrfm& t) {
    transformShape(outline_, t);
    transformShape(shape_, t);
    Layer::transform(t);
}

// Returns a new colour, owned by the caller, sampled from a square of 200 by 200 units centred on
// the point. If sampling writes nothing, the components remain zero.
LayerColor* ShadeLayer::getTrapColor(double x, double y, ImageSample) {
    PDFCSpace* s = getColorSpace();
    if (!s)
        return Layer::getTrapColor(x, y, ImageSample::FromView);
    ObjRect r(x - 100, y - 100, x + 100, y + 100);
    double values[PDFShade::kMaxComponents] = {};
    sampleColor(values, &r);
    ASFixed f[PDFShade::kMaxComponents];
    for (int i = 0; i < s->components() && i < PDFShade::kMaxComponents; ++i) {
        // ASFixed has 16 integer and 16 fraction bits, so the clamp prevents overflow. Half a unit
        // is added away from zero to round: 0.3 * 65536 is 19660.8 and becomes 19661.
        const double v = std::clamp(values[i], -32767.0, 32767.0);
        f[i] = ASFixed(v >= 0 ? v * 65536 + 0.5 : v * 65536 - 0.5);
    }
    return new LayerColor(*s, f, ASAtomNull, intent_, CosNewNull());
}

// A cached clip shape settles the question because it already includes the clips. Without it, a
// small shape, a small outline or the base layer's test is each enough.
bool ShadeLayer::isSmallShape(double wx, double wy) {
    if (shapeCache())
        return shapeCache()->isSmall(wx, wy);
    if (shape_ && shape_->isSmall(wx, wy))
        return true;
    ObjMask* o = outline();
    return (o && o->isSmall(wx, wy)) || Layer::isSmallShape(wx, wy);
}

bool ShadeLayer::isOpaque() {
    if (engineVersion() > 44 && shape_)
        return false;
    if (gstate() && (gstate()->overprint(PaintSide::Fill) ||
                     gstate()->extGState.isTransparent(BlendModes::Counted)))
        return false;
    // A mesh outline is a hull that may include unpainted places, so a mesh cannot be relied on to
    // hide what lies below.
    if (isMeshShading())
        return false;
    if (parent())
        return !parent()->isTransparent({.stroke = true, .upwards = true, .checkBlend = true});
    return true;
}

int32_t ShadeLayer::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    const int32_t n = Layer::writeGlyphShows(buffer, size, op, font);
    if (n < 0 || !shape_ || !shape_->isText())
        return n;
    return n;
}

// Writes the colour for a rectangle given in layer space. Without a rectangle, and for meshes, the
// average of the whole shading is used. With no shading it returns false and leaves out untouched,
// so callers clear their arrays first.
bool ShadeLayer::sampleColor(double* out, const ObjRect* area) {
    if (!shading_)
        return false;
    if (!area || isMeshShading()) {
        shading_->getAverageColor(out);
        return true;
    }
    ObjRect r(*area);
    // A directly painted shading follows the layer transform, so that is undone here; a pattern is
    // placed by its own matrix instead, which is undone below.
    if (!pattern_ && layerTransform())
        r.transformInverse(*layerTransform());
    double x0 = r.x0 * kPointsPerMicronTrap, y0 = r.y0 * kPointsPerMicronTrap;
    double x1 = r.x1 * kPointsPerMicronTrap, y1 = r.y1 * kPointsPerMicronTrap;
    if (pattern_) {
        double m[6];
        if (pattern_->getMatrix(m)) {
            ObjTrfm pm(m[0], m[2], m[4], m[1], m[3], m[5]);
            ObjRect p(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
            // The rectangle is already in points, the unit of the pattern matrix. For a matrix
            // scaling by 2 and shifting x by 10, x from 10 to 30 goes back to 0 to 10.
            p.transformInverse(pm);
            x0 = p.x0;
            y0 = p.y0;
            x1 = p.x1;
            y1 = p.y1;
        }
    }
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    return shading_->getAreaColor(out, x0, y0, x1, y1);
}

// Fills the layer's tints from the colour averaged over its box and reports whether
// computeTrapTints found it chromatic. Kind 2 marks computed tints and kind 3 a failure.
bool ShadeLayer::setTrapColors(TrapColor& table, TrapParams*, LayerTrapColor& tints) {
    tints.kind = 2;
    tints.inkClass = 0;
    PDFCSpace* s = getColorSpace();
    double values[PDFShade::kMaxComponents] = {};
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    sampleColor(values, box.get());
    if (s && (s->isCMYK() || s->IsSeparationOrDeviceN()))
        for (int i = 0; i < s->components() && i < PDFShade::kMaxComponents; ++i)
            values[i] = std::clamp(values[i], 0.001, 0.999);
    bool chromatic = false;
    if (!s || !shading_->isValid() ||
        !computeTrapTints(table, *s, values, overprint(), tints, &chromatic)) {
        // On failure the list is still brought to one entry per table ink, so that code indexing
        // it by ink position stays in range.
        if (tints.tints.size() != size_t(table.count()))
            tints.tints.assign(size_t(table.count()), 10001);
        tints.kind = 3;
        return false;
    }
    tints.kind = 2;
    return chromatic;
}

// Same calculation as setTrapColors, but sampled only where the rectangle meets the layer's box.
// Without an overlap the values start from zero. Success is shown by tints.kind; the return value
// merely tells whether other is a different layer.
bool ShadeLayer::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                             WindowPixels, Layer* other) {
    PDFCSpace* s = getColorSpace();
    double values[PDFShade::kMaxComponents] = {};
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    if (box) {
        ObjRect r(rect);
        if (r.intersect(*box))
            sampleColor(values, &r);
    }
    if (s && (s->isCMYK() || s->IsSeparationOrDeviceN()))
        for (int i = 0; i < s->components() && i < PDFShade::kMaxComponents; ++i)
            values[i] = std::clamp(values[i], 0.001, 0.999);
    if (s && shading_->isValid() && computeTrapTints(table, *s, values, overprint(), tints))
        tints.kind = 2;
    else
        tints.kind = 3;
    return other != this;
}

// The base layer opens first and the shape inside it; endOutput closes them in reverse, so the two
// must stay paired.
bool ShadeLayer::beginOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) {
    const bool plain = output.plain;
    if (!Layer::beginOutput(buffer, context, output))
        return false;
    return !pattern_ || !shape_ ||
           shape_->beginOutput(buffer, context, {.fill = true, .forceNative = plain}, 0);
}

bool ShadeLayer::endOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) {
    const bool plain = output.plain;
    // Words collected as outlines are written after the shape has ended and before the base layer
    // closes, and not at all for plain output.
    if (pattern_ && shape_ &&
        (!shape_->endOutput(buffer, context, {.fill = true, .forceNative = plain}) ||
         (!plain && !shape_->writeOutlinedWords(buffer, context))))
        return false;
    return Layer::endOutput(buffer, context, output);
}

// Writes either the shape painted with the pattern colour or a named sh operator, which fills the
// current clip and needs no path. Without a name there is nothing to refer to, so it returns
// success at once and writes no traps either.
bool ShadeLayer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    const bool withTraps = content.withTraps, plain = content.plain;
    if (!buffer.ensureRoom(200))
        return false;
    bool ok;
    if (pattern_ && shape_ && patternColor_) {
        const bool stroke = shape_->isStroke();
        bool op;
        if (gstate() && trapInfo() && trapInfo()->tints.tints.size() > 0) {
            int32_t present = 0;
            // A tint of 0 or more counts as present. With tints 5000, -1, 0, 200, three of four
            // are present, so overprint is switched on to leave the missing ink's plate alone.
            for (int16_t t : trapInfo()->tints.tints)
                present += t >= 0;
            op = present < int32_t(trapInfo()->tints.tints.size()) ||
                 gstate()->overprint(paintSideOf(stroke));
        } else if (gstate()) {
            op = gstate()->overprint(paintSideOf(stroke));
        } else {
            op = stroke ? context.state().strokeOverprint : context.state().fillOverprint;
        }
        const bool opm = gstate() && gstate()->overprintModeOne();
        ok = shape_->writePainted(
            buffer, context, *patternColor_,
            {.fill = true, .overprint = op, .overprintMode = opm, .forceNative = plain});
    } else {
        const char* name = shading_ ? pdfNameString(shading_->name()) : nullptr;
        if (!name)
            return true;
        char line[300];
        std::snprintf(line, sizeof line, "/%s sh\n", name);
        ok = keepOwnOverprint(buffer, context) && buffer.Write(line);
    }
    // Traps come after the shading because later content is painted on top.
    if (ok && withTraps)
        ok = writeTraps(buffer, context, {.lowerSide = false});
    return ok;
}

// Paints the layer's region in one flat colour, using the shape if there is one and the outline
// otherwise; with neither, there is nothing to paint and that counts as success.
bool ShadeLayer::paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) {
    ObjMask* m = shape_ ? shape_ : outline();
    if (!m)
        return true;
    bool ok = true;
    if (clipList()) {
        context.saveState();
        ok = buffer.Write("q\n") && writeClips(buffer, context, ObjMask::TextClip::MayOutline);
    }
    ok = ok && paintMaskInColour(m, buffer, context, colour);
    // The saved state is restored even after a failed write, so the context's stack stays
    // balanced, while the closing Q is written only if all went well.
    if (clipList()) {
        context.restoreState();
        ok = ok && buffer.Write("Q\n");
    }
    return ok;
}
