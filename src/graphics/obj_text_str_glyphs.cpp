// The glyph walk of text runs: codes read from the bytes, the glyph transform, advances and
// font boxes, on which the bounds, outlines, hit tests and outline walks of text rest.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/mac_roman.h"
#include "base/obj_rect.h"
#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "graphics/obj_box.h"
#include "graphics/obj_char.h"
#include "graphics/obj_font.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This transform followed by n.
    Affine then(const Affine& n) const {
        return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
                c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
    }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine shift(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static Affine of(const ObjTrfm& t) { return {t.m00, t.m10, t.m01, t.m11, t.tx, t.ty}; }
    ObjTrfm trfm() const { return ObjTrfm(a, c, e, b, d, f); }
    void apply(double x, double y, double* ox, double* oy) const {
        *ox = a * x + c * y + e;
        *oy = b * x + d * y + f;
    }
};

// One code of a run with its metrics.
struct Code {
    uint32_t value = 0;
    int32_t length = 1;
    ObjChar* glyph = nullptr;
    bool hasEntry = false;
};

class Walker {
public:
    Walker(const ObjTextStr& run, GlyphWalk& walk) : _run(run), _walk(walk) {
        _font = run.objFont();
        _pdf = _font ? _font->font() : nullptr;
        _vertical = _pdf && !_pdf->horizontal;
        if (run.adjustment != 0) {
            const double dd = -run.adjustment / 1000 * walk.size;
            translate(_vertical ? 0 : dd * walk.hscale, _vertical ? dd : 0);
        }
    }

    // Calls f(code, glyph transform in text space, index) for every code; f answers whether
    // to go on (the matrix is then advanced past the code).
    template <class F>
    bool forEach(bool outlineMatrix, F&& f) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(_run.bytes.data());
        const int32_t n = int32_t(_run.bytes.size());
        int32_t index = 0;
        for (int32_t i = 0; i < n; ++index) {
            Code code;
            code.length = codeLength(bytes + i, n - i);
            code.value = codeValue(bytes + i, code.length);
            if (_run.hasGlyphs && size_t(index) < _run.glyphs.size()) {
                code.glyph = static_cast<ObjChar*>(_run.glyphs[size_t(index)].get());
                code.hasEntry = code.glyph != nullptr;
            }
            double vx = 0, vy = 0, w0 = 0, w1 = 0;
            if (_pdf) {
                if (_vertical)
                    w1 = _pdf->getVerticalMetrics(uint16_t(code.value), &vx, &vy);
                else if (_pdf->isType0())
                    w0 = _pdf->getCodeWidth(uint16_t(code.value));
                else
                    w0 = _pdf->widths[bytes[i] & 0xFF];
            }
            Affine t = Affine::scale(0.01, 0.01);
            const ObjTrfm* fm = _font ? _font->fontMatrix() : nullptr;
            if (fm && (outlineMatrix || code.hasEntry))
                t = t.then(Affine::of(*fm));
            else
                t = t.then(Affine::scale(0.001, 0.001));
            if (_vertical)
                t = t.then(Affine::shift(-vx / 1000, -vy / 1000));
            t = t.then(Affine::scale(_walk.size * _walk.hscale, _walk.size))
                    .then(Affine::shift(0, _walk.rise))
                    .then(matrix());
            if (!f(code, t, index))
                return false;
            const double tw = code.length == 1 && bytes[i] == 32 ? _walk.wordSpacing : 0;
            if (_vertical)
                translate(0, _walk.size * w1 / 1000 + _walk.charSpacing + tw);
            else
                translate((_walk.size * w0 / 1000 + _walk.charSpacing + tw) * _walk.hscale, 0);
            i += code.length;
        }
        return true;
    }

    // The font box in glyph outline units (FontBBox x 100).
    bool fontBox(double box[4]) const {
        if (!_pdf)
            return false;
        for (int k = 0; k < 4; ++k)
            box[k] = _pdf->fontBBox[k] * 100;
        return true;
    }

private:
    int32_t codeLength(const uint8_t* b, int32_t left) const {
        if (_pdf && _pdf->cmap)
            return std::max(1, std::min(left, _pdf->cmap->getCodeLength(b, size_t(left))));
        if (_pdf && _pdf->isType0())
            return std::min(left, 2);
        return 1;
    }
    uint32_t codeValue(const uint8_t* b, int32_t n) const {
        if (_pdf && _pdf->cmap)
            return _pdf->cmap->mapCode(b, n);
        return n == 2 ? uint32_t(b[0]) << 8 | b[1] : b[0];
    }
    Affine matrix() const {
        const double* m = _walk.m;
        return {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    // A translation applied before the matrix.
    void translate(double tx, double ty) {
        double* m = _walk.m;
        m[4] += tx * m[0] + ty * m[2];
        m[5] += tx * m[1] + ty * m[3];
    }

    const ObjTextStr& _run;
    GlyphWalk& _walk;
    ObjFont* _font = nullptr;
    PDFFont* _pdf = nullptr;
    bool _vertical = false;
};

void uniteBox(ObjRect** out, const Affine& t, const double box[4]) {
    const double xs[2] = {box[0], box[2]}, ys[2] = {box[1], box[3]};
    for (double x : xs) {
        for (double y : ys) {
            double px, py;
            t.apply(x, y, &px, &py);
            if (!*out) {
                *out = new ObjRect(px, py, px, py);
            } else {
                (*out)->x0 = std::min((*out)->x0, px);
                (*out)->y0 = std::min((*out)->y0, py);
                (*out)->x1 = std::max((*out)->x1, px);
                (*out)->y1 = std::max((*out)->y1, py);
            }
        }
    }
}

Affine micronsThen(const Affine& t, const ObjTrfm* after) {
    Affine r = t.then(Affine::scale(MICRONS_PER_POINT, MICRONS_PER_POINT));
    return after ? r.then(Affine::of(*after)) : r;
}

} // namespace

ObjTextStr::ObjTextStr(ObjFont* f, const char* data, int32_t count, double adj, bool loadGlyphs)
    : ObjString(std::string_view(data ? data : "", data ? size_t(std::max(count, 0)) : 0)),
      font(ObjRef<Object>::retain(f)), adjustment(adj) {
    if (loadGlyphs)
        collectGlyphs();
}

bool ObjTextStr::collectGlyphs() {
    releaseGlyphs();
    ObjFont* f = objFont();
    if (!f || !f->outlinesOk() || !f->font())
        return false;
    PDFFont* pdf = f->font();
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t n = int32_t(bytes.size());
    hasGlyphs = true;
    glyphs.reserve(pdf->isType0() && !pdf->cmap ? size_t(n + 1) / 2 : size_t(n));
    for (int32_t i = 0; i < n;) {
        int32_t len = 1;
        if (pdf->cmap)
            len = std::max(1, std::min(n - i, pdf->cmap->getCodeLength(b + i, size_t(n - i))));
        else if (pdf->isType0())
            len = std::min(n - i, 2);
        glyphs.push_back(
            ObjRef<Object>::retain(f->getChar(b + i, len, ObjChar::Outline::Normalised)));
        i += len;
    }
    return true;
}

ObjTextStr::ObjTextStr(const ObjTextStr& other)
    : ObjString(other), font(other.font), textState(other.textState), adjustment(other.adjustment),
      glyphs(other.glyphs), hasGlyphs(other.hasGlyphs) {}

ObjFont* ObjTextStr::objFont() const {
    return static_cast<ObjFont*>(font.get());
}

void ObjTextStr::appendString(const ObjTextStr& other) {
    bytes += other.bytes;
    if (hasGlyphs && other.hasGlyphs)
        glyphs.insert(glyphs.end(), other.glyphs.begin(), other.glyphs.end());
    else if (hasGlyphs)
        releaseGlyphs();
}

bool ObjTextStr::hasAllGlyphs() const {
    if (!hasGlyphs || !objFont() || !objFont()->outlinesOk())
        return false;
    for (const ObjRef<Object>& g : glyphs)
        if (!g)
            return false;
    return true;
}

void ObjTextStr::releaseGlyphs() {
    glyphs.clear();
    hasGlyphs = false;
}

void ObjTextStr::advance(GlyphWalk& walk) const {
    Walker(*this, walk).forEach(false, [](const Code&, const Affine&, int32_t) { return true; });
}

ObjRect* ObjTextStr::bounds(GlyphWalk& walk) const {
    Walker w(*this, walk);
    ObjRect* out = nullptr;
    double fontBox[4];
    const bool haveBox = w.fontBox(fontBox);
    w.forEach(false, [&](const Code& c, const Affine& t, int32_t) {
        if (c.hasEntry) {
            ObjGraphic* g = c.glyph->outline();
            if (g) {
                if (!g->bounds())
                    g->updateBounds();
                if (const ObjRect* b = g->bounds()) {
                    const double box[4] = {b->x0, b->y0, b->x1, b->y1};
                    uniteBox(&out, t, box);
                }
            }
        } else if (haveBox) {
            uniteBox(&out, t, fontBox);
        }
        return true;
    });
    return out;
}

bool ObjTextStr::glyphOutlines(std::vector<ObjRef<ObjGraphic>>& pieces, GlyphWalk& walk,
                               const ObjTrfm* pending) const {
    if (!hasGlyphs)
        return false;
    Walker w(*this, walk);
    return w.forEach(true, [&](const Code& c, const Affine& t, int32_t) {
        if (!c.hasEntry)
            return false;
        ObjGraphic* outline = c.glyph->outline();
        if (!outline)
            return true;
        ObjRef<ObjGraphic> g =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
        g->dropBounds();
        g->transform(micronsThen(t, pending).trfm(), EmptyItems::Kept);
        g->updateBounds();
        if (g->itemCount() > 1)
            g->removeTinyItems(0.0001);
        if (g->itemCount() > 0)
            pieces.push_back(std::move(g));
        return true;
    });
}

bool ObjTextStr::containsPoint(double x, double y, GlyphWalk& walk, bool exact) const {
    Walker w(*this, walk);
    double fontBox[4];
    const bool haveBox = w.fontBox(fontBox);
    bool hit = false;
    w.forEach(false, [&](const Code& c, const Affine& t, int32_t) {
        ObjTrfm inverse = micronsThen(t, nullptr).trfm();
        const double det = inverse.m00 * inverse.m11 - inverse.m01 * inverse.m10;
        if (det == 0 || !std::isfinite(det))
            return true;
        inverse.invert();
        double px, py;
        inverse.apply(x, y, px, py);
        if (exact && c.hasEntry) {
            ObjGraphic* g = c.glyph->outline();
            hit = g && g->containsPoint(px, py, 0.001);
        } else if (haveBox) {
            hit = px >= fontBox[0] && px <= fontBox[2] && py >= fontBox[1] && py <= fontBox[3];
        }
        return !hit;
    });
    return hit;
}

double ObjTextStr::distanceTo(double x, double y, GlyphWalk& walk) const {
    double best = 2147483647.0;
    Walker(*this, walk).forEach(false, [&](const Code& c, const Affine& t, int32_t) {
        ObjGraphic* outline = c.hasEntry ? c.glyph->outline() : nullptr;
        if (!outline)
            return true;
        ObjRef<ObjGraphic> g =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
        g->dropBounds();
        g->transform(micronsThen(t, nullptr).trfm(), EmptyItems::Kept);
        g->updateBounds();
        best = std::min(best, g->distanceTo(x, y));
        return true;
    });
    return best;
}

void ObjTextStr::walkPath(TextLineFn line, TextCurveFn curve, void* data, GlyphWalk& walk,
                          const ObjTrfm* t) const {
    Walker w(*this, walk);
    double fontBox[4];
    const bool haveBox = w.fontBox(fontBox);
    w.forEach(false, [&](const Code& c, const Affine& g, int32_t) {
        const ObjTrfm full = micronsThen(g, t).trfm();
        if (c.hasEntry) {
            if (ObjGraphic* outline = c.glyph->outline())
                outline->walkPath(line, curve, data, &full);
        } else if (haveBox) {
            ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(new ObjBox(
                fontBox[0], fontBox[1], fontBox[2] - fontBox[0], fontBox[3] - fontBox[1]));
            box->walkOutline(line, curve, data, &full);
        }
        return true;
    });
}

bool ObjTextStr::isSame(const ObjTextStr& other) const {
    if (&other == this)
        return true;
    ObjFont* a = objFont();
    ObjFont* b = other.objFont();
    if (a != b && (!a || !b || !a->font() || !b->font() ||
                   !a->font()->isSameFont(*b->font(), PDFFont::FontIdentity::SameObject)))
        return false;
    return std::fabs(adjustment - other.adjustment) <= 16 && bytes == other.bytes;
}

int32_t ObjTextStr::glyphPointCount() const {
    int32_t n = 0;
    for (const ObjRef<Object>& g : glyphs)
        if (g && static_cast<ObjChar*>(g.get())->outline())
            n += static_cast<ObjChar*>(g.get())->outline()->totalPointCount();
    return n;
}

int32_t ObjTextStr::glyphItemCount() const {
    int32_t n = 0;
    for (const ObjRef<Object>& g : glyphs)
        if (g && static_cast<ObjChar*>(g.get())->outline())
            n += static_cast<ObjChar*>(g.get())->outline()->itemCount();
    return n;
}

// --- barcodes ---

int dataMatrixSizeIndex(int size) {
    static const int sizes[24] = {10, 12, 14, 16, 18, 20, 22, 24, 26,  32,  36,  40,
                                  44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    for (int i = 0; i < 24; ++i)
        if (sizes[i] == size)
            return i;
    return 11;
}

bool ObjTextStr::encodeBarcode(bool* dataMatrix, bool c128Numeric) {
    ObjFont* f = objFont();
    PDFFont* pdf = f ? f->font() : nullptr;
    if (!pdf || !pdf->isIDAutomationFont())
        return false;
    const std::string symbology = std::string(pdf->baseName.get()).substr(12);
    const bool macRoman = pdf->encodingName != ASAtomNull &&
                          std::strcmp(ASAtomGetString(pdf->encodingName), "MacRomanEncoding") == 0;
    bool ok = false;
    if (symbology.find("I25") != std::string::npos) {
        ok = makeInterleaved2of5(!macRoman);
        if (!ok) {
            bytes += " (only digits allowed for 2/5 interleaved barcode)";
            releaseGlyphs();
            return false;
        }
    } else if (symbology.find("C128") != std::string::npos) {
        ok = makeCode128(c128Numeric ? Code128Set::C : Code128Set::B);
        if (ok && macRoman) {
            std::string converted(bytes.size() + 1, '\0');
            ansiToMacRoman(bytes.c_str(), converted.data(), bytes.size());
            converted.resize(bytes.size());
            bytes = converted;
        }
    } else if (symbology.find("DMatrix") != std::string::npos) {
        int sizeIndex = 11, encoding = 3;
        pdfTry([&] {
            CosObj dict = pdf->object();
            if (CosObjGetType(dict) != CosDict)
                return;
            CosObj dim = pdfDictGet(dict, "DataMatrixDimension");
            CosObj enc = pdfDictGet(dict, "DataMatrixEncoding");
            if (CosObjGetType(dim) == CosInteger)
                sizeIndex = dataMatrixSizeIndex(pdfGetInt(dim));
            if (CosObjGetType(enc) == CosInteger)
                encoding = pdfGetInt(enc);
        });
        *dataMatrix = true;
        ok = makeDataMatrix(encoding, sizeIndex);
    } else {
        return false;
    }
    if (ok)
        releaseGlyphs();
    return ok;
}
