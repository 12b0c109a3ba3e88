// Small helpers of the layer model: walking the items of an object list without its cursor,
// bounding boxes of shapes, and the page's micrometre conversions.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "fpsdk/calls.h"
#include "graphics/obj_mask.h"

inline constexpr double kMicronsPerPointTrap = 25400.0 / 72.0;
inline constexpr double kPointsPerMicronTrap = 72.0 / 25400.0;

// The items of the list in order (borrowed).
template <class T>
std::vector<T*> itemsOf(const ObjList* list) {
    std::vector<T*> out;
    if (!list)
        return out;
    PtrList& l = const_cast<ObjList*>(list)->ptrList();
    out.reserve(size_t(l.count));
    for (PtrNode* n = l.first; n != l.sentinel(); n = n->next)
        out.push_back(static_cast<T*>(static_cast<Object*>(n->item)));
    return out;
}

// Calls f with each item of the list in order (borrowed), without copying them out; f must
// leave the list as it is.
template <class T, class F>
void forEachItemOf(const ObjList* list, F f) {
    if (!list)
        return;
    PtrList& l = const_cast<ObjList*>(list)->ptrList();
    for (PtrNode* n = l.first; n != l.sentinel(); n = n->next)
        f(static_cast<T*>(static_cast<Object*>(n->item)));
}

// forEachItemOf for walks that read records of each item (layers on a crowded page, each a wait
// on memory): fetch(item, 4) is called for the item four places ahead and fetch(item, 2) for the
// one two places ahead, so that those waits overlap the walk's own work.
template <class T, class Fetch, class F>
void forEachItemFetchingAhead(const ObjList* list, Fetch fetch, F f) {
    if (!list)
        return;
    PtrList& l = const_cast<ObjList*>(list)->ptrList();
    PtrNode* const end = l.sentinel();
    auto item = [](PtrNode* n) { return static_cast<T*>(static_cast<Object*>(n->item)); };
    PtrNode* far = l.first;
    PtrNode* near = l.first;
    for (int i = 0; i < 4 && far != end; ++i, far = far->next) {
        fetch(item(far), 4);
        if (i >= 2) {
            fetch(item(near), 2);
            near = near->next;
        }
    }
    for (PtrNode* n = l.first; n != end; n = n->next) {
        if (far != end) {
            fetch(item(far), 4);
            far = far->next;
        }
        if (near != end) {
            fetch(item(near), 2);
            near = near->next;
        }
        f(item(n));
    }
}

// The shape's bounds (computed when missing), a new reference or null.
inline ObjRect* boundsOf(ObjMask* m) {
    if (!m)
        return nullptr;
    if (!m->bounds())
        m->updateBounds();
    return m->getBounds();
}

// ObjRect(xa, ya, xb, yb), made in place: that constructor lies out of line, and the walks and
// searches of a crowded page make tens of millions of rectangles to compare.
inline ObjRect rectOf(double xa, double ya, double xb, double yb) {
    ObjRect r;
    r.x0 = std::min(xa, xb);
    r.y0 = std::min(ya, yb);
    r.x1 = std::max(xa, xb);
    r.y1 = std::max(ya, yb);
    return r;
}

// The shape's bounds (computed when missing) written into out, without a new reference: the
// walks over a crowded page's layers read millions of them. False without bounds.
inline bool maskBoundsInto(ObjMask* m, ObjRect& out) {
    if (!m)
        return false;
    if (!m->bounds())
        m->updateBounds();
    const ObjRect* b = m->bounds();
    if (!b)
        return false;
    out = *b;
    return true;
}

// Both boxes reach at least horizontal across and vertical up and down into each other.
// The mask painted in the colour alone, as the layers' paintInColour writes their shape; true
// without one.
inline bool paintMaskInColour(ObjMask* mask, PDFContentBuf& buffer, ObjOutputContext& context,
                              ObjLayerColor& colour) {
    if (!mask)
        return true;
    return mask->beginOutput(buffer, context, {.fill = true}, 0) &&
           mask->writePainted(buffer, context, colour, {.fill = true}) &&
           mask->endOutput(buffer, context, {.fill = true});
}

// Whether the mask, drawn through the transform (none: as it stands), holds the page point within
// the tolerance (page units, scaled into the mask's).
inline bool maskHoldsPoint(ObjMask& mask, const ObjTrfm* transform, double x, double y,
                           double tolerance) {
    if (!transform)
        return mask.containsPoint(x, y, tolerance);
    ObjTrfm inv(*transform);
    inv.invert();
    double px, py;
    inv.apply(x, y, px, py);
    const double s = transform->getScale();
    return mask.containsPoint(px, py, s > 0 ? tolerance / s : tolerance);
}

inline bool overlapsBy(const ObjRect& p, const ObjRect& q, double horizontal, double vertical) {
    return p.overlapsBy(q, horizontal, vertical);
}

// Grows the box (made on first use) by the added one.
inline void uniteInto(ObjRect*& box, const ObjRect& added) {
    if (!box)
        box = new ObjRect(added);
    else
        box->unite(added);
}

inline bool isEmptyRect(const ObjRect& r) {
    return !(r.x0 < r.x1 - 0.001 && r.y0 < r.y1 - 0.001);
}

// The transform keeps axis-parallel edges axis-parallel: a pure shift, or both off-diagonal (or
// both diagonal) terms within 1e-6 of 0.
inline bool isRightAngle(const ObjTrfm& t) {
    return t._shift || (std::fabs(t.m01) <= 1e-6 && std::fabs(t.m10) <= 1e-6) ||
           (std::fabs(t.m00) <= 1e-6 && std::fabs(t.m11) <= 1e-6);
}

// An atom's text; null (or "") for the null atom.
inline const char* atomTextOrNull(ASAtom atom) {
    return atom == ASAtomNull ? nullptr : ASAtomGetString(atom);
}
inline const char* atomTextOrEmpty(ASAtom atom) {
    return atom == ASAtomNull ? "" : ASAtomGetString(atom);
}

// The area outline of a mask as a new reference; null when it has none (or no mask is given).
ObjGraphic* contModAreaOf(ObjMask* m);
