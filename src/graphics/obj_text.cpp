/*
 * Measures, hit-tests, compares, outlines, splits and writes text held as a singly linked chain of
 * objects, each with its own text state, strings and pending transform. A geometric query starts a
 * glyph walk from an object's state and passes it through the strings in order, with the pending
 * transform applied on top. toGraphic builds an outline for the chain and caches it on the object
 * it was called on; walkPath and distanceTo then answer from that cache. Bounds are stored too, so
 * updateBounds has to run before containsPoint can find anything. Each object owns one reference
 * to its successor and one to its outline.
 */
#include "graphics/obj_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "graphics/obj_box.h"
#include "graphics/obj_font.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/fonts/pdf_font.h"

namespace {

bool subtypeIs(const PDFFont* f, const char* name) {
    return f && f->subtype != ASAtomNull && std::strcmp(ASAtomGetString(f->subtype), name) == 0;
}

// The length test comes first, so that s + a - b cannot point before the start of s when the tail
// is the longer string.
bool endsWith(const char* s, const char* tail) {
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// A bold ending of the name decides at once; otherwise a stem above 119 or a font box over 1500
// units in either direction counts as bold. Only the end of the name is looked at, so
// "X-BoldItalic" matches by name and "X-BoldCondensed" has to pass on its metrics.
bool isBoldFont(const PDFFont& f) {
    if (f.baseName) {
        const char* n = f.baseName.get();
        for (const char* t : {"BoldOblique", "BoldItalic", "Bold", "Black"})
            if (endsWith(n, t))
                return true;
    }
    return f.getStemV() > 119 || f.fontBBox[2] - f.fontBBox[0] > 1500 ||
           f.fontBBox[3] - f.fontBBox[1] > 1500;
}

} // namespace

// A font that the set does not find leaves the object without strings but with its state, so the
// other methods must cope with an empty list.
ObjText::ObjText(ObjFontSet& fonts, const uint8_t* bytes, int32_t count, const PDFTextState& st,
                 Glyphs glyphs)
    : state(st) {
    if (ObjFont* font = fonts.find(st.font)) {
        // The adopted reference ends with this block; the string lives on through the list's own
        // reference. The first string has no adjustment before it, hence the 0.
        ObjRef<ObjTextStr> s = ObjRef<ObjTextStr>::adopt(new ObjTextStr(
            font, reinterpret_cast<const char*>(bytes), count, 0, glyphs == Glyphs::Loaded));
        _strings.Add(s.get());
    }
}

// Copies the chain recursively, one level per object. The cached outline and the clip mark start
// out empty in the copy.
ObjText::ObjText(const ObjText& other)
    : ObjMask(other), state(other.state), textFlags(other.textFlags) {
    for (int32_t i = 0; i < other._strings.count(); ++i) {
        ObjRef<ObjTextStr> s = ObjRef<ObjTextStr>::adopt(new ObjTextStr(*other.stringAt(i)));
        _strings.Add(s.get());
    }
    if (other._next)
        _next = new ObjText(*other._next);
}

// Either pointer may be null here. Releasing the successor drops this object's reference to it,
// and so the chain goes down link by link unless someone else holds a part of it.
ObjText::~ObjText() {
    _strings.clear();
    Object::Release(_outline);
    Object::Release(_next);
}

ObjTextStr* ObjText::stringAt(int32_t i) const {
    return static_cast<ObjTextStr*>(_strings.at(i));
}

// Builds the starting position for one pass over the strings. The strings share the walk by turns,
// so each new pass needs a fresh one. Scaling is a percentage in the state and a factor here: 50
// becomes 0.5.
GlyphWalk ObjText::startWalk() const {
    GlyphWalk w;
    std::copy(state.textMatrix, state.textMatrix + 6, w.m);
    w.size = state.fontSize;
    w.hscale = state.scaling / 100;
    w.rise = state.rise;
    w.charSpacing = state.charSpacing;
    w.wordSpacing = state.wordSpacing;
    return w;
}

// Always extends the end of the chain, whichever object it is called on. The stored bounds of the
// objects before the new text are not measured again here.
void ObjText::appendText(ObjFontSet& fonts, const uint8_t* bytes, int32_t count,
                         const PDFTextState& st, Append append, Glyphs glyphs) {
    ObjText* last = this;
    while (last->_next)
        last = last->_next;
    if (append == Append::NewObject) {
        last->_next = new ObjText(fonts, bytes, count, st, glyphs);
        // The new object starts in the same untransformed space as its predecessor, so it needs
        // the transform that one has already collected; otherwise the two would stand in different
        // places on the page.
        if (last->_transform)
            last->_next->transform(*last->_transform, EmptyItems::Kept);
        return;
    }
    // With ToLastObject an unknown font drops the bytes, whereas NewObject chains an object
    // without strings. Of the state passed in, only the font and the pending adjustment are used
    // from here on; the last object's own state places the string.
    ObjFont* font = fonts.find(st.font);
    if (!font)
        return;
    ObjRef<ObjTextStr> s =
        ObjRef<ObjTextStr>::adopt(new ObjTextStr(font, reinterpret_cast<const char*>(bytes), count,
                                                 st.pendingAdjustment, glyphs == Glyphs::Loaded));
    last->_strings.Add(s.get());
}

// Stops counting at the limit, so the cost stays bounded: 999 objects give false, 1000 give true.
bool ObjText::isChainTooLong() const {
    int32_t n = 0;
    for (const ObjText* t = this; t; t = t->_next)
        if (++n >= 1000)
            return true;
    return false;
}

// The first box found becomes the accumulator and is handed to the caller, who must release it;
// the later ones are merged into it and released here.
ObjRect* ObjText::unitedStringBounds(GlyphWalk& w) const {
    ObjRect* box = nullptr;
    for (int32_t i = 0; i < _strings.count(); ++i) {
        ObjRect* b = stringAt(i)->bounds(w);
        if (!b)
            continue;
        if (!box) {
            box = b;
        } else {
            box->x0 = std::min(box->x0, b->x0);
            box->y0 = std::min(box->y0, b->y0);
            box->x1 = std::max(box->x1, b->x1);
            box->y1 = std::max(box->y1, b->y1);
            Object::Release(b);
        }
    }
    return box;
}

// The strings measure in points, while the pending transform works in micrometres, so the box is
// converted before it is transformed. Corners are put in order at the same time. The caller owns
// the result.
ObjRect* ObjText::textBounds() const {
    GlyphWalk w = startWalk();
    ObjRect* box = unitedStringBounds(w);
    if (!box)
        return nullptr;
    const double xa = box->x0 * MICRONS_PER_POINT, xb = box->x1 * MICRONS_PER_POINT;
    const double ya = box->y0 * MICRONS_PER_POINT, yb = box->y1 * MICRONS_PER_POINT;
    box->x0 = std::min(xa, xb);
    box->x1 = std::max(xa, xb);
    box->y0 = std::min(ya, yb);
    box->y1 = std::max(ya, yb);
    if (_transform)
        box->transform(*_transform);
    return box;
}

void ObjText::transform(const ObjTrfm& t, EmptyItems empties) {
    ObjMask::transform(t, empties);
    // The cached outline already has the earlier transform worked into its coordinates, so it has
    // to follow every further one. Its bounds are dropped first and measured again afterwards.
    if (_outline) {
        _outline->dropBounds();
        _outline->transform(t, empties);
        _outline->updateBounds();
    }
    // Each object carries a transform of its own, so the whole chain has to be told.
    if (_next)
        _next->transform(t, empties);
}

// Stores the union of this object's box and those of all objects after it. With a chain A, B, C
// the bounds of A cover all three and those of B cover B and C.
void ObjText::updateBounds() {
    Object::Release(_bounds);
    _bounds = textBounds();
    if (!_next)
        return;
    // The successor goes first because its stored bounds are read right after.
    _next->updateBounds();
    if (const ObjRect* nb = _next->_bounds) {
        if (!_bounds) {
            // A copy is needed since the successor owns nb and releases it on its own next update.
            _bounds = new ObjRect(*nb);
        } else {
            _bounds->x0 = std::min(_bounds->x0, nb->x0);
            _bounds->y0 = std::min(_bounds->y0, nb->y0);
            _bounds->x1 = std::max(_bounds->x1, nb->x1);
            _bounds->y1 = std::max(_bounds->y1, nb->y1);
        }
    }
}

bool ObjText::isNear(ObjMask& other, double distance) {
    // A graphic does the comparison itself, with this text as the argument; for anything else the
    // general mask test is enough.
    if (other.isGraphic())
        return other.isNear(*this, distance);
    return ObjMask::isNear(other, distance);
}

void ObjText::walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) {
    // The outline was built from the chain with the pending transforms applied, so only t is
    // passed on and the successors are not walked again.
    if (_outline) {
        _outline->walkPath(line, curve, data, t);
        return;
    }
    // The order matters: the text's own transform first, then the caller's. The successor gets the
    // bare t below, because it adds its own transform itself.
    ObjTrfm full = _transform ? *_transform : ObjTrfm();
    if (t)
        full.concat(*t, ObjTrfm::Applied::After);
    GlyphWalk w = startWalk();
    for (int32_t i = 0; i < _strings.count(); ++i)
        stringAt(i)->walkPath(line, curve, data, w, &full);
    if (_next)
        _next->walkPath(line, curve, data, t);
}

// Gives each object a box widened by the margin on all sides and unites the boxes from the end of
// the chain forwards. The caller owns the result, which is null when nothing in the chain has
// bounds.
ObjMask* ObjText::overlapShape(double margin) {
    ObjMask* rest = _next ? _next->overlapShape(margin) : nullptr;
    ObjGraphic* own = nullptr;
    if (ObjRect* b = textBounds()) {
        ObjRect grown(b->x0 - margin, b->y0 - margin, b->x1 + margin, b->y1 + margin);
        Object::Release(b);
        own = new ObjGraphic(grown);
    }
    if (own && rest) {
        ObjGraphic* united = nullptr;
        // If rest is already a graphic, its reference simply moves into restGraphic. If it has to
        // be converted, the reference holds the new graphic and rest is released separately below.
        ObjRef<ObjGraphic> restGraphic =
            ObjRef<ObjGraphic>::adopt(rest->isGraphic() ? static_cast<ObjGraphic*>(rest)
                                                        : rest->toGraphic(OutlineJoin::Unite));
        if (!rest->isGraphic())
            Object::Release(rest);
        if (restGraphic)
            own->booleanOp(*restGraphic, ObjGraphic::kUnion, &united);
        Object::Release(own);
        return united;
    }
    return own ? static_cast<ObjMask*>(own) : rest;
}

bool ObjText::isType0Font() const {
    return subtypeIs(state.font, "Type0");
}
bool ObjText::isType3Font() const {
    return subtypeIs(state.font, "Type3");
}
bool ObjText::isMMType1Font() const {
    return subtypeIs(state.font, "MMType1");
}
bool ObjText::isType1Font() const {
    return state.font && state.font->isType1Based();
}
bool ObjText::isTrueTypeFont() const {
    return state.font && state.font->isTrueTypeBased();
}

// Modes 4 to 6 paint like 0 to 2 and also add to the clip. Modes 3 (invisible) and 7 (clip only)
// are neither filled nor stroked.
bool ObjText::isFilled() const {
    const int m = state.renderMode;
    return m == 0 || m == 2 || m == 4 || m == 6;
}

bool ObjText::isStroked() const {
    const int m = state.renderMode;
    return m == 1 || m == 2 || m == 5 || m == 6;
}

bool ObjText::containsPoint(double x, double y, double tolerance) {
    // These bounds span the rest of the chain as well, so a miss here settles the question for all
    // successors. Without stored bounds the answer is false.
    if (!_bounds || x < _bounds->x0 - tolerance || x > _bounds->x1 + tolerance ||
        y < _bounds->y0 - tolerance || y > _bounds->y1 + tolerance)
        return false;
    // The exact outline only serves for tolerances below 1; for coarser ones the strings are
    // asked, with their last argument false.
    if (_outline && tolerance < 1) {
        if (_outline->containsPoint(x, y, tolerance))
            return true;
    } else {
        double px = x, py = y;
        bool mapped = true;
        // The point is taken back through the transform once, instead of transforming every glyph.
        // A matrix with determinant 0 has no inverse, so this object's strings are then skipped
        // and only the successors are tried.
        if (_transform) {
            ObjTrfm inv = *_transform;
            const double det = inv.m00 * inv.m11 - inv.m01 * inv.m10;
            mapped = det != 0 && std::isfinite(det);
            if (mapped) {
                inv.invert();
                inv.apply(x, y, px, py);
            }
        }
        GlyphWalk w = startWalk();
        for (int32_t i = 0; mapped && i < _strings.count(); ++i)
            if (stringAt(i)->containsPoint(px, py, w, tolerance < 1))
                return true;
    }
    return _next ? _next->containsPoint(x, y, tolerance) : false;
}

// Tries the cached outline, then the glyphs, then the bounds. Where there is nothing to measure,
// without strings or without bounds, the result is 0, the same as for a point on the text.
double ObjText::distanceTo(double x, double y) {
    if (_outline)
        return _outline->distanceTo(x, y);
    if (hasOutline()) {
        double px = x, py = y;
        if (_transform) {
            ObjTrfm inv = *_transform;
            inv.invert();
            inv.apply(x, y, px, py);
        }
        if (_strings.count() == 0)
            return 0;
        GlyphWalk w = startWalk();
        double best = 2147483647.0;
        for (int32_t i = 0; i < _strings.count(); ++i)
            best = std::min(best, stringAt(i)->distanceTo(px, py, w));
        return best;
    }
    if (!_bounds)
        return 0;
    ObjBox box(*_bounds);
    return box.distanceTo(&x, &y);
}

// An object without strings counts as having an outline, since no glyph is missing. A cached
// outline answers for this object only; the successors are still asked.
bool ObjText::hasOutline() const {
    bool own = _outline != nullptr;
    if (!own) {
        own = true;
        for (int32_t i = 0; i < _strings.count() && own; ++i)
            own = stringAt(i)->hasAllGlyphs();
    }
    return own && (!_next || _next->hasOutline());
}

double ObjText::fontSize() const {
    const double size = state.fontSize, th = state.scaling / 100;
    const double* m = state.textMatrix;
    // Linear part of scale(size x Th, size) followed by Tm (and the pending transform).
    double a = size * th * m[0], b = size * th * m[1], c = size * m[2], d = size * m[3];
    // With a transform the lengths pass through micrometres, and this factor turns them back into
    // points.
    double factor = 1;
    if (_transform) {
        const ObjTrfm& t = *_transform;
        const double a2 = (t.m00 * a + t.m01 * b) * MICRONS_PER_POINT,
                     b2 = (t.m10 * a + t.m11 * b) * MICRONS_PER_POINT;
        const double c2 = (t.m00 * c + t.m01 * d) * MICRONS_PER_POINT,
                     d2 = (t.m10 * c + t.m11 * d) * MICRONS_PER_POINT;
        a = a2, b = b2, c = c2, d = d2;
        factor = 72.0 / 25400.0;
    }
    // Takes the longer of the two transformed axes, so narrow scaling does not shrink the size.
    // Size 10 at 50 % scaling gives axes of 5 and 10 and a result of 10; a text matrix that
    // doubles both gives 20. The largest size in the chain wins.
    const double own = std::max(std::hypot(c, d), std::hypot(a, b)) * factor;
    return _next ? std::max(own, _next->fontSize()) : own;
}

// Counts code bytes rather than characters, so a two-byte code adds 2.
int32_t ObjText::charCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < _strings.count(); ++i)
        n += int32_t(stringAt(i)->bytes.size());
    return n + (_next ? _next->charCount() : 0);
}

// The caller receives a reference of its own and must release it. Once an outline is cached it is
// returned whatever join is asked for.
ObjGraphic* ObjText::toGraphic(OutlineJoin join) {
    if (_outline) {
        _outline->Retain();
        return _outline;
    }
    // With a glyph missing, the bounds stand in as a rectangle. That rectangle is not cached, so
    // hasOutline keeps telling the truth afterwards.
    if (!hasOutline()) {
        if (!_bounds)
            updateBounds();
        return _bounds ? new ObjGraphic(*_bounds) : nullptr;
    }
    // The glyphs of this object and of the ones chained after it, one piece each, joined at
    // once: uniting each into a growing outline would copy it once a glyph. A chained object
    // whose glyphs cannot all be given ends the text there.
    std::vector<ObjRef<ObjGraphic>> pieces;
    for (const ObjText* t = this; t; t = t->_next) {
        const size_t before = pieces.size();
        // Every object starts from its own text matrix, not from where the one before it ended.
        GlyphWalk w = t->startWalk();
        bool whole = true;
        for (int32_t i = 0; i < t->_strings.count() && whole; ++i)
            whole = t->stringAt(i)->glyphOutlines(pieces, w, t->_transform);
        if (!whole && t == this)
            return nullptr;
        // Pieces that this object added before it failed are taken out again, so that no half
        // object ends up in the outline.
        if (!whole) {
            pieces.resize(before);
            break;
        }
    }
    // Unite merges overlapping glyphs into common shapes; the other branch merely puts the pieces
    // side by side, overlaps included.
    if (join == OutlineJoin::Unite) {
        if (uniteRoundByRound(std::move(pieces), &_outline) != 0)
            return nullptr;
    } else if (!pieces.empty()) {
        _outline = new ObjGraphic();
        for (const ObjRef<ObjGraphic>& g : pieces)
            _outline->appendFrom(*g, {});
    }
    // Text such as a run of spaces can yield no items. An empty outline is dropped, so callers see
    // null and a later call builds it again.
    if (_outline && _outline->itemCount() == 0) {
        Object::Release(_outline);
        _outline = nullptr;
    }
    if (_outline) {
        _outline->updateBounds();
        // This second reference is for the caller; the first stays with the cache.
        _outline->Retain();
    }
    return _outline;
}

bool ObjText::isSameGeometry(ObjMask& other, const ObjTrfm* t, double) {
    if (&other == this)
        return true;
    if (!other.isText())
        return false;
    ObjText& o = static_cast<ObjText&>(other);
    // The tolerance is given for the transformed text, so it is divided by the scale for use in
    // the untransformed state. A scale of 2 turns 0.01 into 0.005.
    double u = 0.01;
    if (_transform && _transform->getScale() > 0)
        u /= _transform->getScale();
    if (!state.isEqual(o.state, {.samePosition = true,
                                 .compareRenderMode = true,
                                 .offsetTolerance = u,
                                 .linearTolerance = u}))
        return false;
    const ObjTrfm* p = _transform;
    // The other text's transform followed by t must match this one's within 0.5. If this text has
    // no transform, the combined one must be practically the identity.
    if (p || o._transform || t) {
        ObjTrfm q = o._transform ? *o._transform : ObjTrfm();
        if (t)
            q.concat(*t, ObjTrfm::Applied::After);
        if (p) {
            if (!q.equalsWithin(*p, 0.5))
                return false;
        } else if (std::fabs(q.m00 - 1) > 1e-9 || std::fabs(q.m11 - 1) > 1e-9 || q.m01 != 0 ||
                   q.m10 != 0 || std::fabs(q.tx) > 0.5 || std::fabs(q.ty) > 0.5) {
            return false;
        }
    }
    bool same = _strings.count() == o._strings.count();
    for (int32_t i = 0; same && i < _strings.count(); ++i)
        same = stringAt(i)->isSame(*o.stringAt(i));
    if (same) {
        if (!_next && !o._next)
            return true;
        if (_next && o._next && _next->isSameGeometry(*o._next, nullptr, 10))
            return true;
    }
    // Fallback: the same text within 10 µm, later objects in the head's font.
    if (charCount() != o.charCount())
        return false;
    // Catches equal text that is cut up differently: "AB" + "C" and "A" + "BC" give the same
    // bytes. Since the cuts are ignored, the bounds and the fonts of the later objects have to
    // vouch for the rest.
    std::string a, b;
    allText(a);
    o.allText(b);
    if (a != b || !_bounds || !o._bounds || !_bounds->EqualsWithin(*o._bounds, 10))
        return false;
    for (const ObjText* x = _next; x; x = x->_next)
        if (!x->state.font || !o.state.font ||
            !x->state.font->isSameFont(*o.state.font, PDFFont::FontIdentity::SameObject))
            return false;
    for (const ObjText* x = o._next; x; x = x->_next)
        if (!x->state.font || !state.font ||
            !x->state.font->isSameFont(*state.font, PDFFont::FontIdentity::SameObject))
            return false;
    return true;
}

bool ObjText::isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tolerance) {
    if (isSameGeometry(other, t, tolerance))
        return true;
    if (!_bounds || !other.isGraphic())
        return false;
    ObjRef<ObjRect> ob = ObjRef<ObjRect>::adopt(other.getBounds());
    // Spares the cost of an outline when the bounds differ by more than 1000 µm. If t is given
    // this shortcut is left out, because the other object's bounds do not include t.
    if (!(t || (ob && _bounds->EqualsWithin(*ob, 1000))))
        return false;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return g && g->isSameGeometryExact(other, t, tolerance);
}

// Joins the bytes in chain order without separators, so string and object borders vanish.
void ObjText::allText(std::string& out) const {
    for (int32_t i = 0; i < _strings.count(); ++i)
        out += stringAt(i)->bytes;
    if (_next)
        _next->allText(out);
}

bool ObjText::isThin(double w1, double w2) {
    // fontSize reports the maximum over the chain. Unhooking the successor makes it measure this
    // object alone; the link must be restored before the recursion at the end.
    ObjText* keep = _next;
    _next = nullptr;
    const double s = fontSize();
    _next = keep;
    const double f = s * MICRONS_PER_POINT;
    PDFFont* font = state.font;
    if (!font || font->isType3() || font->isSymbolic())
        return false;
    const double d = font->getStemV();
    // The stem width is in thousandths of the font size. For stem 80 at 10 points, f is about 3528
    // and the stem about 282 µm, so the text is thin once w1 + w2 reaches about 257.
    bool thin = 1.1 * (w1 + w2) >= d * f / 1000;
    // A stem below 40 would pass the first test at almost any size, so the font size itself must
    // also be small: at most 15 times the widths, or 10 times for a bold font.
    if (thin && d < 40)
        thin = f <= (isBoldFont(*font) ? 10 : 15) * (w1 + w2);
    return thin && (!_next || _next->isThin(w1, w2));
}

void ObjText::prepareOutline() {
    // toGraphic is called for its cache; the reference it returns is given back at once and the
    // cache keeps its own.
    if (!_outline && shouldOutline())
        Object::Release(toGraphic(OutlineJoin::Unite));
}

bool ObjText::hasOverlappingGlyphs() {
    // The tightest spacing in the chain decides. If it is not below -0.01 the glyphs are taken as
    // separate and no outline is built.
    double c = state.charSpacing;
    for (const ObjText* x = _next; x; x = x->_next)
        c = std::min(c, x->state.charSpacing);
    if (c >= -0.01)
        return false;
    if (!hasOutline())
        return true;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    if (!g)
        return true;
    int32_t items = 0, points = 0;
    for (const ObjText* x = this; x; x = x->_next) {
        for (int32_t i = 0; i < x->_strings.count(); ++i) {
            items += x->stringAt(i)->glyphItemCount();
            points += x->stringAt(i)->glyphPointCount();
        }
    }
    // Uniting merges glyphs that touch, so the counts change: two glyphs of one item each that
    // overlap leave 1 item instead of 2. The point count is compared only when the spacing is
    // below -0.1.
    return g->itemCount() != items || (c < -0.1 && g->totalPointCount() != points);
}

bool ObjText::canOutline() const {
    return state.font && !state.font->isType3() && (!_next || _next->canOutline());
}

bool ObjText::isBarcodeFont() const {
    return state.font && state.font->isBarcodeFont();
}

bool ObjText::containsText(const char16_t* text, int32_t count) {
    PDFFont* font = state.font;
    if (!font || !text || count <= 0)
        return _next ? _next->containsText(text, count) : false;
    // The closing bracket is left off the search, so "$[abc]" is looked for as "$[abc" and also
    // found in "$[abcd]".
    if (count > 3 && text[0] == u'$' && text[count - 1] == u']')
        --count;
    std::string encoded(size_t(4 * count + 1), '\0');
    const int n = font->encodeUnicode(text, count, encoded.data());
    // Each object encodes the text with its own font, so one that cannot encode it does not end
    // the search. A match has to lie within a single string.
    if (n > 0) {
        encoded.resize(size_t(n));
        for (int32_t i = 0; i < _strings.count(); ++i) {
            // Bytes are compared with their length: codes may be NUL.
            if (stringAt(i)->bytes.find(encoded) != std::string::npos)
                return true;
        }
    }
    return _next ? _next->containsText(text, count) : false;
}

bool ObjText::regroup(ObjList& out) {
    // Joins neighbouring strings inside each object first. This happens even when the method then
    // returns false for a single object.
    for (ObjText* x = this; x; x = x->_next) {
        if (!x->state.font || x->state.font->isType0() || x->state.font->isType3())
            continue;
        PtrList& l = x->_strings.ptrList();
        ObjTextStr* prev = nullptr;
        // The list ends in a node without an item, which stops the loop.
        for (l.cursor = l.first; l.cursor->item;) {
            auto* s = static_cast<ObjTextStr*>(l.cursor->item);
            if (prev && s->adjustment >= -150 && s->adjustment <= 150) {
                // The string must be appended before it is taken off the list, as the list may
                // hold the last reference to it. prev stays where it is, so several strings can
                // join the same one.
                prev->appendString(*s);
                x->_strings.removeCurrent(CursorTo::Following);
            } else {
                prev = s;
                l.cursor = l.cursor->next;
            }
        }
    }
    if (!_next)
        return false;
    for (ObjText* x = this; x;) {
        // A scratch copy of the state plays through the strings to learn where the text ends. A
        // successor that starts there, in the same style, is a continuation.
        PDFTextState work = x->state;
        auto advance = [&](ObjText* t) {
            for (int32_t i = 0; i < t->_strings.count(); ++i) {
                work.kern(t->stringAt(i)->adjustment);
                const std::string& b = t->stringAt(i)->bytes;
                work.showText(reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
            }
        };
        advance(x);
        while (ObjText* a = x->_next) {
            const double* m = a->state.textMatrix;
            const double* w = work.textMatrix;
            bool close = a->state.hasSameParams(work, PDFTextState::RenderModeCheck::Ignored);
            for (int k = 0; k < 4 && close; ++k)
                close = std::fabs(m[k] - w[k]) <= 1e-4;
            // The start may be off by 0.25 in each direction: an end at 172.1 joins a start at
            // 172.3 but not one at 172.4.
            close = close && std::fabs(m[4] - w[4]) <= 0.25 && std::fabs(m[5] - w[5]) <= 0.25;
            if (!close)
                break;
            // Goes on from the successor's real start instead of the computed one, so small
            // differences do not add up along the line.
            work = a->state;
            advance(a);
            if (a->_strings.count() > 0) {
                if (x->_strings.count() > 0)
                    x->stringAt(x->_strings.count() - 1)->appendString(*a->stringAt(0));
                else
                    x->_strings.Add(a->stringAt(0));
                for (int32_t i = 1; i < a->_strings.count(); ++i)
                    x->_strings.Add(a->stringAt(i));
            }
            // The successor must be unhooked before it is released, or its destructor would
            // release the rest of the chain with it.
            x->_next = a->_next;
            a->_next = nullptr;
            Object::Release(a);
        }
        // From here the local variable holds the reference to the rest of the chain, since x gives
        // up its link. The bounds are then measured anew because they covered the successors too.
        ObjText* following = x->_next;
        out.Add(x);
        x->_next = nullptr;
        x->dropBounds();
        x->updateBounds();
        // Objects from the chain now live on through the list, so the chain's reference is given
        // back. The reference to this object belongs to the caller.
        if (x != this)
            Object::Release(x);
        x = following;
    }
    return true;
}

int32_t ObjText::writeStrings(char* buffer, int32_t capacity, const char* op, PDFFont* font) {
    int32_t written = 0;
    PDFFont* own = state.font;
    // Bytes only mean the same glyphs if both fonts agree in encoding, type, embedding and name.
    // An object whose font differs writes nothing, but its successors still get their turn.
    const bool agree = own && font && own->encodingName == font->encodingName &&
                       own->subtype == font->subtype && own->embedded == font->embedded &&
                       own->baseName && font->baseName &&
                       std::strcmp(own->baseName.get(), font->baseName.get()) == 0;
    if (agree) {
        const size_t opLength = std::strlen(op);
        for (int32_t i = 0; i < _strings.count(); ++i) {
            const std::string& b = stringAt(i)->bytes;
            char text[2048];
            const size_t n =
                pdfWriteString(b.data(), b.size(), text, sizeof text,
                               own->isType0() ? HexString::Always : HexString::WhenNeeded);
            // The 3 covers the space, the newline and one byte to spare: "(AB)" with "Tj" writes 8
            // bytes and needs room for 9. The sum is 64-bit so that it cannot overflow. After -1
            // the buffer may hold earlier strings.
            if (n == 0 || n >= sizeof text ||
                int64_t(written) + int64_t(n + opLength + 3) > capacity)
                return -1;
            std::memcpy(buffer + written, text, n);
            written += int32_t(n);
            buffer[written++] = ' ';
            std::memcpy(buffer + written, op, opLength);
            written += int32_t(opLength);
            buffer[written++] = '\n';
        }
    }
    if (!_next)
        return written;
    const int32_t rest = _next->writeStrings(buffer + written, capacity - written, op, font);
    return rest < 0 ? -1 : written + rest;
}

bool ObjText::anchorPoint(double* x, double* y) {
    GlyphWalk w = startWalk();
    // Measuring with the identity matrix gives a box along the text's own axes, so left and right
    // hold for rotated text too. The text matrix is applied to the chosen point further down.
    std::fill(w.m, w.m + 6, 0.0);
    w.m[0] = w.m[3] = 1;
    ObjRect* box = unitedStringBounds(w);
    if (!box)
        return false;
    double px = (box->x0 + box->x1) / 2, py = (box->y0 + box->y1) / 2;
    const int align = textFlags & 3;
    // Value 1 keeps the centre. Otherwise the point lies a tenth in from one end: for a box from 0
    // to 100, value 0 gives 10 and the others give 90. Fonts that are not horizontal shift along y
    // instead.
    if (align != 1 && state.font) {
        const bool left = align == 0;
        if (state.font->horizontal)
            px = left ? (9 * box->x0 + box->x1) / 10 : (9 * box->x1 + box->x0) / 10;
        else
            py = left ? (9 * box->y0 + box->y1) / 10 : (9 * box->y1 + box->y0) / 10;
    }
    Object::Release(box);
    const double* m = state.textMatrix;
    double ux = (m[0] * px + m[2] * py + m[4]) * MICRONS_PER_POINT;
    double uy = (m[1] * px + m[3] * py + m[5]) * MICRONS_PER_POINT;
    if (_transform)
        _transform->apply(ux, uy, ux, uy);
    *x = ux;
    *y = uy;
    return true;
}

int32_t ObjText::encodeBarcodes(bool c128Numeric) {
    int32_t count = 0;
    bool dataMatrix = false;
    for (int32_t i = 0; i < _strings.count(); ++i)
        count += stringAt(i)->encodeBarcode(&dataMatrix, c128Numeric) ? 1 : 0;
    // Splitting works on a lone string and replaces the successor, so it is limited to a single
    // run without a chain.
    if (dataMatrix && count == 1 && _strings.count() == 1 && !_next) {
        splitLines();
        return count;
    }
    return count + (_next ? _next->encodeBarcodes(c128Numeric) : 0);
}

int32_t ObjText::splitLines() {
    if (_strings.count() != 1)
        return 0;
    ObjTextStr* s = stringAt(0);
    const std::string& b = s->bytes;
    size_t i = 0;
    // The cast keeps bytes above 127 from comparing as negative and being taken for control bytes.
    while (i < b.size() && uint8_t(b[i]) > 31)
        ++i;
    if (i == b.size())
        return 0;
    size_t j = i;
    // A row of control bytes counts as one break: "AB\r\nCD" gives i = 2 and j = 4 and so the
    // lines "AB" and "CD", with no empty line between.
    while (j < b.size() && uint8_t(b[j]) <= 31)
        ++j;
    if (j == b.size()) {
        s->bytes.resize(i);
        return 0;
    }
    // Must be copied before the string is shortened, as the copy needs the text after the break.
    // It also copies the successors, which is why the old ones can be released below.
    ObjText* copy = new ObjText(*this);
    copy->stringAt(0)->bytes.erase(0, j);
    copy->state.moveText(0, -state.fontSize);
    s->bytes.resize(i);
    Object::Release(_next);
    _next = copy;
    return 1 + copy->splitLines();
}
