// The path layer's own geometry: shapes made by tools, baking the matrix, splitting into
// separate shapes, absorbing a neighbour, removing degenerate and thin parts and widening
// thin ones.
#include <algorithm>
#include <cmath>

#include "base/obj_trfm.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/content/info_parse.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/rectangle_set.h"

namespace {

// Most of these are path operators, but kStrokeOnly is a paint flag and is compared with flags_,
// not with an entry of the kinds array.
enum : ASInt32 {
    kMoveTo = PDFParse::kMoveTo,
    kLineTo = PDFParse::kLineTo,
    kCurveTo = PDFParse::kCurveTo,
    kClosePath = PDFParse::kClosePath,
    kRectangle = PDFParse::kRectangle,
    kStrokeOnly = PDFParse::kStroke,
};

// Numbers stored per operator, indexed by its kind. Operators and coordinates sit in two separate
// arrays, so walks over a path rely on this table to keep both in step.
constexpr int kCoordCount[] = {2, 2, 6, 4, 4, 0, 4};
// Half of the coordinate count, except for the last entry, where four numbers stand for four
// points.
constexpr int kPointCount[] = {1, 1, 3, 2, 2, 0, 4};

int coordsOf(ASInt32 kind) {
    // An unknown kind counts as having no coordinates, so walks step over it without moving in the
    // coordinate array.
    return kind >= 0 && kind <= 6 ? kCoordCount[kind] : 0;
}

// True for slants as well as rotations. Scaling, mirroring and quarter turns give false, because a
// rectangle stays an upright rectangle under them: {0, 1, -1, 0, 0, 0} is not rotating, a 45
// degree turn is.
bool isRotating(const double* m) {
    const bool scale = std::fabs(m[1]) <= 1e-5 && std::fabs(m[2]) <= 1e-5;
    const bool quarter = std::fabs(m[0]) <= 1e-5 && std::fabs(m[3]) <= 1e-5;
    return !scale && !quarter;
}

void mapPoint(const double* m, double& x, double& y) {
    // The new x waits in nx because the line for y still needs the old one.
    const double nx = m[0] * x + m[2] * y + m[4];
    y = m[1] * x + m[3] * y + m[5];
    x = nx;
}

// The bounds of a rectangle's mapped corners.
void mapBox(const double* m, const double in[4], double out[4]) {
    const double xs[2] = {in[0], in[2]}, ys[2] = {in[1], in[3]};
    // Starting from inverted bounds lets the first corner set all four. Taking the minimum and
    // maximum keeps the result ordered even when the matrix mirrors.
    out[0] = out[1] = 1e300;
    out[2] = out[3] = -1e300;
    for (double x0 : xs)
        for (double y0 : ys) {
            double x = x0, y = y0;
            mapPoint(m, x, y);
            out[0] = std::min(out[0], x);
            out[1] = std::min(out[1], y);
            out[2] = std::max(out[2], x);
            out[3] = std::max(out[3], y);
        }
}

// Maps a vector, not a point, so the matrix's translation plays no part.
double lengthOf(const double* m, double x, double y) {
    return std::hypot(m[0] * x + m[2] * y, m[1] * x + m[3] * y);
}

} // namespace

PDFPathLayer::PDFPathLayer(const ASInt32* kinds, int kindCount, const ASFixed* coords,
                           int coordCount, ASInt32 paintFlags, const ASFixed* clipBox,
                           ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), flags_(paintFlags) {
    // A negative count is treated as zero. Coordinates come in as 16.16 and are kept as doubles,
    // so 98304 becomes 1.5.
    std::vector<double> c(static_cast<size_t>(std::max(coordCount, 0)));
    for (int i = 0; i < coordCount; ++i)
        c[i] = coords[i] / 65536.0;
    path_.assign(kinds, static_cast<size_t>(std::max(kindCount, 0)), c.data(), c.size());
    dropTrailingMoves();
}

// A moveto at the end draws nothing but would count as a subpath of its own. The first operator
// and its point stay, so a path of one moveto is not emptied.
void PDFPathLayer::dropTrailingMoves() {
    size_t k = path_.kinds().size(), c = path_.coords().size();
    while (k > 1 && c > 2 && path_.kinds()[k - 1] == kMoveTo)
        --k, c -= 2;
    if (k != path_.kinds().size())
        path_.assign(path_.kinds().data(), k, path_.coords().data(), c);
}

PDFPathLayer* PDFPathLayer::ellipse(double cx, double cy, double rx, double ry, ASInt32 flags,
                                    const ASFixed* clipBox, ClipFit clipFit) {
    // Control points lie at this fraction of the radius from the centre: for cx = 0 and rx = 100,
    // at x = 54.85837.
    const double k = 0.5485837;
    const ASInt32 kinds[] = {kMoveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo, kClosePath};
    // Runs from the top over right, bottom and left back to the top. One moveto and four curves
    // take 2 + 4 * 6 = 26 numbers, the count passed below. The caller owns the new layer.
    const double c[] = {cx,      cy + ry, cx + k * rx, cy + ry,     cx + rx,     cy + k * ry,
                        cx + rx, cy,      cx + rx,     cy - k * ry, cx + k * rx, cy - ry,
                        cx,      cy - ry, cx - k * rx, cy - ry,     cx - rx,     cy - k * ry,
                        cx - rx, cy,      cx - rx,     cy + k * ry, cx - k * rx, cy + ry,
                        cx,      cy + ry};
    return new PDFPathLayer(kinds, 6, c, 26, flags, clipBox, clipFit);
}

PDFPathLayer* PDFPathLayer::rectangles(const double* rects, int n, ASInt32 flags,
                                       const ASFixed* clipBox, ClipFit clipFit) {
    std::vector<ASInt32> kinds(std::max(n, 0), kRectangle);
    std::vector<double> c;
    for (int i = 0; i < n; ++i) {
        const double* r = rects + 4 * i;
        // Input is two corners, storage is origin and size: {10, 20, 30, 50} is kept as 10, 20,
        // 20, 30.
        c.insert(c.end(), {r[0], r[1], r[2] - r[0], r[3] - r[1]});
    }
    return new PDFPathLayer(kinds.data(), static_cast<int>(kinds.size()), c.data(),
                            static_cast<int>(c.size()), flags, clipBox, clipFit);
}

PDFPathLayer* PDFPathLayer::roundedRectangle(const double rect[4], double r, ASInt32 flags,
                                             const ASFixed* clipBox, ClipFit clipFit) {
    const double x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const double halfW = (x1 - x0) / 2, halfH = (y1 - y0) / 2;
    // The minimum comes first so that half the width and height have the last word. For a 10 by 4
    // rectangle, a radius of 5 becomes 2, and two arcs never overlap.
    r = std::max(r, 0.05);
    r = std::min(r, halfW);
    r = std::min(r, halfH);
    // Measured from the corner inwards, where ellipse() measures from the centre. The two factors
    // add up to 1, so the arcs have the same shape.
    const double h = r * 0.4514163;
    std::vector<ASInt32> k;
    std::vector<double> c;
    auto op = [&](ASInt32 kind, std::initializer_list<double> v) {
        k.push_back(kind);
        c.insert(c.end(), v);
    };
    op(kMoveTo, {x1 - r, y1});
    op(kCurveTo, {x1 - h, y1, x1, y1 - h, x1, y1 - r});
    // When the radius takes up the whole half side, the arcs meet and a line between them would
    // have no length.
    if (halfH > r)
        op(kLineTo, {x1, y0 + r});
    op(kCurveTo, {x1, y0 + h, x1 - h, y0, x1 - r, y0});
    if (halfW > r)
        op(kLineTo, {x0 + r, y0});
    op(kCurveTo, {x0 + h, y0, x0, y0 + h, x0, y0 + r});
    if (halfH > r)
        op(kLineTo, {x0, y1 - r});
    op(kCurveTo, {x0, y1 - h, x0 + h, y1, x0 + r, y1});
    // The top side has no lineto of its own; closing the path draws it from x0 + r back to x1 - r.
    op(kClosePath, {});
    return new PDFPathLayer(k.data(), static_cast<int>(k.size()), c.data(),
                            static_cast<int>(c.size()), flags, clipBox, clipFit);
}

// The coordinates are taken as they are, so they must already be in this path's space. They must
// not point into this path's own arrays, which may move as they grow.
void PDFPathLayer::appendPath(const ASInt32* kinds, int kindCount, const double* coords,
                              int coordCount) {
    path_.edit([&](std::vector<ASInt32>& k, std::vector<double>& c) {
        k.insert(k.end(), kinds, kinds + kindCount);
        c.insert(c.end(), coords, coords + coordCount);
    });
}

void PDFPathLayer::addRect(const double rect[4], const double* m) {
    // A slanted rectangle can't be kept as origin and size. addRects handles that case itself and
    // does not call back here for it.
    if (m && isRotating(m)) {
        addRects(rect, 1, m);
        return;
    }
    double r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (m)
        mapBox(m, rect, r);
    // Joining is tried only while the path is a single rectangle. Its size may be negative, so its
    // corners are put in order before the comparison.
    if (path_.kinds().size() == 1 && path_.kinds()[0] == kRectangle && path_.coords().size() == 4) {
        const double* c = path_.coords().data();
        const double own[4] = {std::min(c[0], c[0] + c[2]), std::min(c[1], c[1] + c[3]),
                               std::max(c[0], c[0] + c[2]), std::max(c[1], c[1] + c[3])};
        if (isAdjacentRect(own, r, 0.25)) {
            const double x0 = std::min(own[0], r[0]), y0 = std::min(own[1], r[1]);
            const double x1 = std::max(own[2], r[2]), y1 = std::max(own[3], r[3]);
            // The union replaces the rectangle: 0, 0, 10, 5 joined with the corners {10, 0, 20, 5}
            // gives 0, 0, 20, 5.
            const double joined[4] = {x0, y0, x1 - x0, y1 - y0};
            path_.assign(path_.kinds().data(), 1, joined, 4);
            return;
        }
    }
    path_.edit([&](std::vector<ASInt32>& k, std::vector<double>& c) {
        k.push_back(kRectangle);
        c.insert(c.end(), {r[0], r[1], r[2] - r[0], r[3] - r[1]});
    });
}

void PDFPathLayer::addRects(const double* rects, int n, const double* m) {
    if (n < 1)
        return;
    if (m && isRotating(m)) {
        // A temporary layer does the mapping: absorbMatrix turns its rectangles into lines and
        // maps each corner, and the result is appended here already in this path's space.
        std::unique_ptr<PDFPathLayer> temp(
            rectangles(rects, n, 4, nullptr, PDFLayer::ClipFit::Bounds));
        temp->setMatrix(m, PDFLayer::OwnPart::Forced);
        temp->absorbMatrix();
        appendPath(temp->kinds().data(), static_cast<int>(temp->kinds().size()),
                   temp->coords().data(), static_cast<int>(temp->coords().size()));
        return;
    }
    // A single rectangle goes through addRect, which may join it to the existing one. Several are
    // stored one by one without joining.
    if (n == 1) {
        addRect(rects, m);
        return;
    }
    path_.edit([&](std::vector<ASInt32>& k, std::vector<double>& c) {
        for (int i = 0; i < n; ++i) {
            double r[4] = {rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]};
            if (m)
                mapBox(m, rects + 4 * i, r);
            k.push_back(kRectangle);
            c.insert(c.end(), {r[0], r[1], r[2] - r[0], r[3] - r[1]});
        }
    });
}

// One operator with four numbers becomes five with eight: 0, 0, 10, 5 turns into the corners
// (0,0), (10,0), (10,5), (0,5) and a closepath. Indices taken before the call no longer fit, and
// the new operator count is returned.
int PDFPathLayer::expandRects() {
    std::vector<ASInt32> k;
    std::vector<double> c;
    size_t at = 0;
    for (ASInt32 kind : path_.kinds()) {
        const int n = coordsOf(kind);
        // Operators whose coordinates are missing are dropped along with everything after them.
        if (at + n > path_.coords().size())
            break;
        const double* p = path_.coords().data() + at;
        if (kind == kRectangle) {
            k.insert(k.end(), {kMoveTo, kLineTo, kLineTo, kLineTo, kClosePath});
            c.insert(c.end(),
                     {p[0], p[1], p[0] + p[2], p[1], p[0] + p[2], p[1] + p[3], p[0], p[1] + p[3]});
        } else {
            k.push_back(kind);
            c.insert(c.end(), p, p + n);
        }
        at += n;
    }
    path_.assign(k, c);
    return static_cast<int>(path_.kinds().size());
}

// Out-of-range values are clamped, so they remove less or nothing. Whether the coordinates belong
// to the operators is not checked: a caller passing mismatched counts would shift every later
// point.
void PDFPathLayer::removeRange(int opIndex, int opCount, int coordIndex, int coordCount) {
    const int ops = static_cast<int>(path_.kinds().size()),
              cs = static_cast<int>(path_.coords().size());
    opIndex = std::clamp(opIndex, 0, ops);
    opCount = std::clamp(opCount, 0, ops - opIndex);
    coordIndex = std::clamp(coordIndex, 0, cs);
    coordCount = std::clamp(coordCount, 0, cs - coordIndex);
    path_.edit([&](std::vector<ASInt32>& k, std::vector<double>& c) {
        k.erase(k.begin() + opIndex, k.begin() + opIndex + opCount);
        c.erase(c.begin() + coordIndex, c.begin() + coordIndex + coordCount);
    });
}

int PDFPathLayer::countSubpaths() const {
    return countSubpathsAndPoints(nullptr);
}

int PDFPathLayer::countSubpathsAndPoints(int* points) const {
    int subpaths = 0, p = 0;
    for (ASInt32 k : path_.kinds()) {
        // A moveto or a rectangle begins a subpath; a moveto, two linetos, a closepath and a
        // rectangle make two. A null points argument is allowed when just this number is wanted.
        if (k == kMoveTo || k == kRectangle)
            ++subpaths;
        if (k >= 0 && k <= 6)
            p += kPointCount[k];
    }
    if (points)
        *points = p;
    return subpaths;
}

int PDFPathLayer::getPointCount() {
    int points = 0;
    countSubpathsAndPoints(&points);
    return points;
}

void PDFPathLayer::setPath(const ASInt32* kinds, int kindCount, const double* coords,
                           int coordCount) {
    path_.assign(kinds, static_cast<size_t>(std::max(kindCount, 0)), coords,
                 static_cast<size_t>(std::max(coordCount, 0)));
    // A changed clip alters what later layers show, so their clip boxes are worked out again, up
    // to the restore that ends the clip's level. Other paths affect no one else.
    if (!isClip())
        return;
    int level = 0;
    for (PDFLayer* l = next; l; l = l->next) {
        if (l->getKind() == kSave) {
            ++level;
        } else if (l->getKind() == kRestore) {
            if (--level < 0)
                break;
        } else if (l->isPainted()) {
            l->recomputeClipBox();
        }
    }
}

PDFLayer* PDFPathLayer::clone() {
    // The copy starts without a clip box, and copyBaseInto then fills in what the base class
    // holds. The caller owns it.
    auto* copy = new PDFPathLayer(path_.kinds().data(), static_cast<int>(path_.kinds().size()),
                                  path_.coords().data(), static_cast<int>(path_.coords().size()),
                                  flags_, nullptr, ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

// Bakes the matrix into the points so that the path reads the same under the identity. Returns
// false, with nothing changed, when there is nothing to bake or the path is stroked.
bool PDFPathLayer::absorbMatrix() {
    const double* found = findMatrix();
    // The matrix also scales a stroke's width, and mapping the points alone would lose that.
    if (isStroked() || matrixNearIdentity(found))
        return false;
    double m[6];
    // Worked on as a copy, since the matrix is still needed while the layers' own matrices are
    // being replaced at the end.
    std::copy(found, found + 6, m);
    // Must come before the mapping loop, which can keep a rectangle operator only if its sides
    // stay upright.
    if (isRotating(m))
        expandRects();
    const bool mirrors = m[0] * m[3] - m[1] * m[2] < 0;
    size_t at = 0;
    for (ASInt32 kind : path_.kinds()) {
        const int n = coordsOf(kind);
        if (at + n > path_.coords().size())
            break;
        double* p = path_.editCoords().data() + at;
        if (kind == kRectangle) {
            double x0 = p[0], y0 = p[1], x1 = p[0] + p[2], y1 = p[1] + p[3];
            mapPoint(m, x0, y0);
            mapPoint(m, x1, y1);
            // Equal signs of width and height mean one winding direction, different signs the
            // other. A mirroring matrix reverses it, and the nonzero fill rule depends on it, so
            // the sign is worked out again below.
            const bool sameSigns = (p[2] >= 0) == (p[3] >= 0);
            const double w = std::fabs(x1 - x0);
            p[1] = std::min(y0, y1);
            p[3] = std::fabs(y1 - y0);
            // The height is made positive, so the width carries the direction. Mirroring 0, 0, 10,
            // 5 with {-1, 0, 0, 1, 0, 0} gives 0, 0, -10, 5: the same area, wound the other way.
            if (sameSigns == mirrors) {
                p[0] = std::max(x0, x1);
                p[2] = -w;
            } else {
                p[0] = std::min(x0, x1);
                p[2] = w;
            }
        } else {
            for (int i = 0; i + 1 < n; i += 2)
                mapPoint(m, p[i], p[i + 1]);
        }
        at += n;
    }
    // The next layer may rely on this layer's matrix. It gets its own copy before the matrix here
    // becomes the identity, or it would move on the page.
    if (next && !next->hasOwnMatrix())
        next->setMatrix(m, PDFLayer::OwnPart::Forced);
    setMatrix(kIdentityMatrix, PDFLayer::OwnPart::Forced);
    return true;
}

// Moves subpaths into new layers and keeps the last group here, so this layer does not end up
// empty. True means that layers were added to the list.
bool PDFPathLayer::split(PDFLayerList& list) {
    const int n = countSubpaths();
    if (n < 2)
        return false;
    struct Record {
        // Positions refer to the path as it is now, so nothing may be removed until all new layers
        // have been made.
        int ops, coords, opStart, coordStart;
        int mark; // 0 none, pass number otherwise
        bool moved;
        ASFixed box[4];
    };
    std::vector<Record> records;
    const double* m = findMatrix();
    for (size_t op = 0, c = 0; op < path_.kinds().size();) {
        int ops = 0, cs = 0;
        getSubpathLength(path_.kinds().data(), static_cast<int>(path_.kinds().size()),
                         static_cast<int>(op), &ops, &cs);
        if (ops <= 0 || c + cs > path_.coords().size())
            break;
        Record r{ops, cs, static_cast<int>(op), static_cast<int>(c), 0, false, {0, 0, 0, 0}};
        getPathFixedBBox(m ? m : kIdentityMatrix, nullptr, path_.kinds().data() + op, ops,
                         path_.coords().data() + c, cs, flags_, r.box, LineWidth::Ignored);
        records.push_back(r);
        op += ops;
        c += cs;
    }
    auto makeLayer = [&](const std::vector<const Record*>& group) {
        auto* layer = new PDFPathLayer(path_.kinds().data() + group[0]->opStart, group[0]->ops,
                                       path_.coords().data() + group[0]->coordStart,
                                       group[0]->coords, flags_, clipBox(), clipFit());
        for (size_t i = 1; i < group.size(); ++i)
            layer->appendPath(path_.kinds().data() + group[i]->opStart, group[i]->ops,
                              path_.coords().data() + group[i]->coordStart, group[i]->coords);
        // The new layer takes over the selection and the state parts, so the piece keeps its look
        // and its place in the list.
        layer->selected = selected;
        layer->takeStateParts(this, TextPart::Left);
        list.insert(layer, this);
    };
    bool made = false;
    if (flags_ == kStrokeOnly) {
        // Every subpath but the last becomes a layer of its own.
        for (size_t i = 0; i + 1 < records.size(); ++i) {
            makeLayer({&records[i]});
            records[i].moved = true;
        }
        made = records.size() > 1;
    } else if (flags_ != 0 && !isClip()) {
        // Fixed boxes are left, top, right, bottom.
        auto contains = [](const ASFixed* a, const ASFixed* b) {
            return a[0] <= b[0] + 655 && a[3] <= b[3] + 655 && a[2] >= b[2] - 655 &&
                   a[1] >= b[1] - 655;
        };
        size_t total = 0;
        // Each pass gathers one outer shape and everything inside it, so holes stay with their
        // outline. With outline A, hole B in A and a separate C, pass 1 moves A and B; pass 2
        // finds C, which stays.
        for (int pass = 1; total < records.size(); ++pass) {
            Record* ref = nullptr;
            for (Record& r : records) {
                if (r.mark)
                    continue;
                // The reference moves outwards: a box that contains the current one replaces it.
                // Those it passed on the way keep the mark and stay in the group.
                if (!ref || contains(r.box, ref->box)) {
                    r.mark = pass;
                    ref = &r;
                }
            }
            if (!ref)
                break;
            // A second sweep is needed because boxes seen before the final reference was found
            // were compared with a smaller one.
            for (Record& r : records)
                if (!r.mark && contains(ref->box, r.box))
                    r.mark = pass;
            std::vector<const Record*> group;
            for (Record& r : records)
                if (r.mark == pass)
                    group.push_back(&r);
            total += group.size();
            if (total >= records.size())
                break; // the last group stays here
            makeLayer(group);
            for (Record& r : records)
                if (r.mark == pass)
                    r.moved = true;
            made = true;
        }
    } else {
        return false;
    }
    // Going from back to front keeps the recorded positions of the earlier subpaths valid.
    for (size_t i = records.size(); i-- > 0;)
        if (records[i].moved)
            removeRange(records[i].opStart, records[i].ops, records[i].coordStart,
                        records[i].coords);
    return made;
}

// Copies the other path's shapes to the end of this one if both would paint alike. The other layer
// is not changed; true tells the caller that its shapes are now here as well.
bool PDFPathLayer::mergeWith(PDFLayer* otherLayer) {
    if (!otherLayer || otherLayer->getKind() != kPath || isClip())
        return false;
    auto* other = static_cast<PDFPathLayer*>(otherLayer);
    if (other->flags_ != flags_ || path_.kinds().size() + other->path_.kinds().size() > 10000)
        return false;
    // A part the other layer does not own is taken to be the one in force here, so just the parts
    // it owns are compared. A missing matrix on this side counts as the identity.
    if (other->hasOwnMatrix()) {
        const double* mine = findMatrix();
        const double* theirs = other->findMatrix();
        for (int i = 0; i < 6; ++i)
            if (std::fabs((mine ? mine[i] : kIdentityMatrix[i]) - theirs[i]) > 1e-4)
                return false;
    }
    if (other->hasOwnLineState()) {
        const PDFLineState* l = findLineState();
        if (!l || !l->isEqual(*other->findLineState()))
            return false;
    }
    if (other->hasOwnColorState()) {
        const PDFColorState* c = findColorState();
        if (!c || !c->isEqual(*other->findColorState()))
            return false;
    }
    if (other->hasOwnGSExtParams()) {
        const PDFGSExtParams* e = findGSExtParams();
        if (!e || !e->isEqual(*other->findGSExtParams(), {}))
            return false;
    }
    double a[4], b[4];
    if (!getBBox(a, {.withLineWidth = true}) || !other->getBBox(b, {.withLineWidth = true}))
        return false;
    // Overlapping fills keep their own winding.
    if (a[0] <= b[2] - 0.1 && a[2] >= b[0] + 0.1 && a[1] <= b[3] - 0.1 && a[3] >= b[1] + 0.1)
        return false;
    const double areaA = (a[2] - a[0]) * (a[3] - a[1]);
    const double areaB = (b[2] - b[0]) * (b[3] - b[1]);
    const double areaU = (std::max(a[2], b[2]) - std::min(a[0], b[0])) *
                         (std::max(a[3], b[3]) - std::min(a[1], b[1]));
    // Shapes far apart stay separate, as their common box would be mostly empty. Two 10 by 10
    // squares with a gap of 10 span 300, equal to 1.5 * 200, and merge; with a gap of 11 they span
    // 310 and do not.
    if (1.5 * (areaA + areaB) < areaU)
        return false;
    // No mapping is needed, since the matrices were found equal above.
    appendPath(other->path_.kinds().data(), static_cast<int>(other->path_.kinds().size()),
               other->path_.coords().data(), static_cast<int>(other->path_.coords().size()));
    return true;
}

bool PDFPathLayer::removeThinLines(double t) {
    // A stroke is dropped whatever its width, and the fill, if there is one, is left unexamined in
    // this call.
    if (isStroked()) {
        removeStroke();
        return true;
    }
    if (!isFilled())
        return false;
    bool changed = false;
    size_t k = 0, c = 0;
    auto point = [&](size_t coord, double& x, double& y) {
        x = path_.coords()[coord];
        y = path_.coords()[coord + 1];
    };
    auto remove = [&](size_t op, size_t ops, size_t coord, size_t count) {
        removeRange(static_cast<int>(op), static_cast<int>(ops), static_cast<int>(coord),
                    static_cast<int>(count));
    };
    const double* m = findMatrix();
    // Start of each operator's coordinates, kept in step with removals.
    auto coordAt = [&](size_t op) {
        size_t at = 0;
        for (size_t i = 0; i < op && i < path_.kinds().size(); ++i)
            at += coordsOf(path_.kinds()[i]);
        return at;
    };
    // k walks the operators and c their coordinates. After a removal the next operator slides into
    // place, so both stay put and the loop looks again at the same position.
    while (k < path_.kinds().size()) {
        const size_t n = path_.kinds().size();
        const ASInt32 kind = path_.kinds()[k];
        if (c + coordsOf(kind) > path_.coords().size())
            break;
        // Past the end it gives -1, which matches no operator. n is from before any removal, so
        // this may be asked only until something is removed in the round.
        auto kindAt = [&](size_t i) { return i < n ? path_.kinds()[i] : ASInt32(-1); };
        if (kind == kMoveTo) {
            const ASInt32 k1 = kindAt(k + 1), k2 = kindAt(k + 2), k3 = kindAt(k + 3);
            // A moveto followed by the end, another moveto, a closepath or a single line encloses
            // no area, so a fill shows nothing of value there and the whole piece goes.
            if (k + 1 == n) {
                remove(k, 1, c, 2);
                changed = true;
            } else if (k1 == kMoveTo) {
                remove(k, 1, c, 2);
                changed = true;
            } else if (k1 == kClosePath) {
                remove(k, 2, c, 2);
                changed = true;
            } else if (k1 == kLineTo && k + 2 == n) {
                remove(k, 2, c, 4);
                changed = true;
            } else if (k1 == kLineTo && (k2 == kMoveTo || k2 == kRectangle)) {
                remove(k, 2, c, 4);
                changed = true;
            } else if (k1 == kLineTo && k2 == kClosePath) {
                remove(k, 3, c, 4);
                changed = true;
            } else if (k1 == kLineTo && k2 == kLineTo && c + 6 <= path_.coords().size() &&
                       path_.coords()[c + 4] == path_.coords()[c] &&
                       path_.coords()[c + 5] == path_.coords()[c + 1]) {
                if (k3 == -1 || k3 == kMoveTo) {
                    remove(k, 3, c, 6);
                } else if (k3 == kClosePath) {
                    remove(k, 4, c, 6);
                } else {
                    // The moveto stays and the walk goes on after it.
                    remove(k + 1, 2, c + 2, 4);
                    c += 2;
                    ++k;
                }
                changed = true;
            } else {
                c += 2;
                ++k;
            }
            continue;
        }
        if (kind == kLineTo && k > 0 && c >= 2) {
            double px, py, x, y;
            // The two numbers before c are where the previous operator ended, for a line as well
            // as for a curve.
            point(c - 2, px, py);
            point(c, x, y);
            if (kindAt(k + 1) == kLineTo && c + 4 <= path_.coords().size()) {
                double nx, ny;
                point(c + 2, nx, ny);
                // A spike: the line leaves a point and the next one returns to it. Both go, and
                // the outline continues from the point before.
                if (nx == px && ny == py) {
                    remove(k, 2, c, 4);
                    changed = true;
                    // Back to a lineto before (a spike may now end there); a moveto with one
                    // segment left is no degenerate subpath yet.
                    if (path_.kinds()[k - 1] == kLineTo) {
                        // The step back moves k by one operator, so c is counted afresh from the
                        // start of the path.
                        --k;
                        c = coordAt(k);
                    }
                    continue;
                }
                // Three points on one horizontal or vertical line: the middle one is dropped, even
                // where the line doubles back. Slanted lines are not tested.
                if ((px == x && x == nx) || (py == y && y == ny)) {
                    remove(k, 1, c, 2);
                    changed = true;
                    continue;
                }
            }
            if (x == px && y == py) {
                // Dropping a repeated point alone changes nothing visible.
                remove(k, 1, c, 2);
                continue;
            }
        }
        if (kind == kRectangle) {
            const double* p = path_.coords().data() + c;
            double w = std::fabs(p[2]), h = std::fabs(p[3]);
            // Sides are measured on the page, so a scaling matrix counts. With t = 0.5, a 100 by
            // 0.3 rectangle goes, while one exactly 0.5 thick stays.
            if (!matrixNearIdentity(m)) {
                w = lengthOf(m, p[2], 0);
                h = lengthOf(m, 0, p[3]);
            }
            if (t > std::min(w, h)) {
                remove(k, 1, c, 4);
                changed = true;
                continue;
            }
        }
        c += coordsOf(kind);
        ++k;
    }
    // The path is not left without operators: a lone moveto remains, and the fill is switched off
    // as there is nothing to paint.
    if (changed && path_.kinds().empty()) {
        const double x = path_.coords().size() >= 2 ? path_.coords()[0] : 0;
        const double y = path_.coords().size() >= 2 ? path_.coords()[1] : 0;
        const ASInt32 move = kMoveTo;
        const double at[2] = {x, y};
        path_.assign(&move, 1, at, 2);
        removeFill();
    }
    return changed;
}

// 10000 stands for "no thin line here", large enough to pass ordinary minimum tests.
double PDFPathLayer::getThinnestLine() {
    const double* m = findMatrix();
    if (isStroked()) {
        const PDFColorState* c = findColorState();
        // A stroke in the fill's colour merges with the filled shape and does not show as a line
        // of its own.
        if (isFilled() && c && c->isFillSameAsStroke())
            return 10000;
        const PDFLineState* l = findLineState();
        // Without a line state the width is 1.0, the PDF default, before the matrix scales it.
        return deviceLineWidth(l ? l->width : 1.0, m);
    }
    if (isFilled())
        return pathMinFeature(static_cast<int>(path_.kinds().size()), path_.kinds().data(),
                              static_cast<int>(path_.coords().size()), path_.coords().data(), m);
    return 10000;
}

bool PDFLayer::raiseLineWidth(double minimum) {
    PDFLineState line;
    if (const PDFLineState* current = findLineState())
        line = *current;
    // The minimum applies to the page, so it is converted through the matrix to a user space
    // width. An unchanged value means that the line is thick enough.
    const double width = minUserLineWidth(line.width, findMatrix(), minimum);
    if (width == line.width)
        return false;
    // The next layer that is no operator may inherit its line state from here. It gets the old
    // state, still in line, so the new width does not spread. Later layers inherit from it, so the
    // walk stops there.
    for (PDFLayer* l = next; l; l = l->next) {
        if (l->isOperatorLayer())
            continue;
        if (!l->hasOwnLineState())
            l->setLineState(&line, PDFLayer::OwnPart::Forced);
        break;
    }
    // The state must belong to this layer before it is edited, or there would be nothing of its
    // own to change.
    if (!hasOwnLineState())
        setLineState(&line, PDFLayer::OwnPart::Forced);
    PDFLineState* own = editParts().line.edit();
    own->width = width;
    // Clearing the bit marks the width as given, so the new value counts.
    own->unsetMask &= ~PDFLineState::kUnsetWidth;
    return true;
}

bool PDFPathLayer::setMinLineWidth(double minimum) {
    if (isStroked())
        return raiseLineWidth(minimum);
    if (!isFilled())
        return false;
    // Once the matrix is baked in, rectangle sizes can be compared with the minimum directly.
    // Slanted rectangles have become lines by then, and the loop below leaves those alone.
    absorbMatrix();
    bool changed = false;
    size_t at = 0;
    for (ASInt32 kind : path_.kinds()) {
        const int n = coordsOf(kind);
        if (at + n > path_.coords().size())
            break;
        if (kind == kRectangle) {
            double* p = path_.editCoords().data() + at;
            for (int axis = 0; axis < 2; ++axis) {
                double& size = p[2 + axis];
                // Grows evenly about the middle: with a minimum of 0.5, x = 10 and width 0.1
                // become 9.8 and 0.5. A negative size grows in its own direction, and zero becomes
                // positive.
                if (size > -minimum && size < minimum) {
                    const double widened = size < 0 ? -minimum : minimum;
                    p[axis] -= (widened - size) / 2;
                    size = widened;
                    changed = true;
                }
            }
        }
        at += n;
    }
    return changed;
}

// Turns a single rectangle with fill and stroke into a larger fill of the same look. Any
// difference in colour, alpha or overprint between the two would show, so it returns false then.
bool PDFPathLayer::frameToFill() {
    if (!isStroked() || !isFilled() || path_.kinds().size() != 1 ||
        path_.kinds()[0] != kRectangle || path_.coords().size() != 4 || !hasOwnGSExtParams())
        return false;
    const PDFColorState* c = findColorState();
    const PDFGSExtParams* e = ownGSExtParams();
    const PDFLineState* l = findLineState();
    if (!c || !c->isFillSameAsStroke() ||
        e->getAlpha(PaintSide::Fill) != e->getAlpha(PaintSide::Stroke) ||
        e->getOverprint(PaintSide::Fill) != e->getOverprint(PaintSide::Stroke))
        return false;
    PDFLineState line;
    if (l)
        line = *l;
    // Dashes leave gaps at the outer edge and join 1 rounds the corners, so neither gives a plain
    // larger rectangle.
    if (line.dashCount > 0 || line.join == 1)
        return false;
    // Half the stroke lies outside each side. With a width of 2, x = 10 and size 100 become 9 and
    // 102; for a negative size, 110 and -100 become 111 and -102. Path and width share user space,
    // so no mapping is needed.
    const double w = line.width;
    for (int axis = 0; axis < 2; ++axis) {
        double& pos = path_.editCoords()[axis];
        double& size = path_.editCoords()[2 + axis];
        if (size < 0) {
            pos += w / 2;
            size -= w;
        } else {
            pos -= w / 2;
            size += w;
        }
    }
    removeStroke();
    return true;
}
