#include "graphics/obj_char.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "base/obj_rect.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "graphics/font_store.h"
#include "graphics/obj_box.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/truetype_reader.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/fonts/font_encodings.h"

namespace {

constexpr int STACK_LIMIT = 100;
constexpr int FLEX_LIMIT = 98;
// Coordinates (hundredths of glyph units) beyond this fail the glyph: the contours are 32-bit.
constexpr int64_t COORD_LIMIT = 1000000000;

int32_t roundHalfAway(double v) {
    return int32_t(roundAway(v));
}

} // namespace

struct ObjChar::Run {
    const FontStore* store = nullptr;
    uint32_t code = 0;
    int type = 1;
    MemPool pool;
    const uint8_t* poolBuffer = nullptr; // the buffer the pool was laid over
    int32_t stack[STACK_LIMIT];
    int n = 0;
    int64_t x = 0, y = 0;
    LC_BPath* contour = nullptr;
    int32_t flex[FLEX_LIMIT];
    int flexCount = 0;
    int32_t hints = 0;
    int accentDepth = 0;
    bool ended = false;

    bool push(int64_t v) {
        if (v > INT32_MAX || v < INT32_MIN)
            return false;
        stack[n++] = int32_t(v);
        return n < STACK_LIMIT;
    }
    // A point of the contour, appended with the given rules (on-curve points are reduced).
    bool point(int kind, LC_Path::AddRules rules) {
        if (x > COORD_LIMIT || x < -COORD_LIMIT || y > COORD_LIMIT || y < -COORD_LIMIT)
            return false;
        // A pool over the scratch buffer must not outlive a reallocation of the buffer.
        assert(poolBuffer == contentBuffer());
        return contour->addPoint(int32_t(x), int32_t(y), kind, rules);
    }
    bool line(int64_t dx, int64_t dy) {
        x += dx;
        y += dy;
        return point(PT_CORNER, {.reduce = true});
    }
    bool curve(int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2, int64_t dx3, int64_t dy3) {
        x += dx1;
        y += dy1;
        if (!point(PT_CURVE, {}))
            return false;
        x += dx2;
        y += dy2;
        if (!point(PT_CURVE, {}))
            return false;
        x += dx3;
        y += dy3;
        return point(PT_CURVE_END, {.reduce = true});
    }
};

ObjChar::ObjChar(double pdfWidth) : width(pdfWidth * 100) {}

ObjChar::ObjChar(uint32_t code, double pdfWidth, const uint8_t* charstring, int32_t length,
                 const FontStore& store, bool* ok, Outline shape)
    : width(pdfWidth * 100) {
    *ok = buildFromCharstring(code, charstring, length, store, shape, 0);
}

ObjChar::~ObjChar() {
    Object::Release(_outline);
}

void ObjChar::setOutline(ObjGraphic* g) {
    Object::Release(_outline);
    _outline = g;
}

bool ObjChar::finishOutline(Outline shape, ObjGraphic::Orientation outer) {
    const bool normalise = shape == Outline::Normalised;
    if (!_outline)
        return true;
    bool good = true;
    if (_outline->itemCount() > 0) {
        _outline->updateBounds();
        if (normalise)
            good = _outline->normalize({.nonzero = true}) == 0;
        else
            orientationOk = checkOrientation(*_outline, outer);
    }
    if (_outline->itemCount() == 0) {
        setOutline(nullptr);
    }
    return good;
}

bool ObjChar::buildFromCharstring(uint32_t code, const uint8_t* data, int32_t length,
                                  const FontStore& store, Outline shape, int accentDepth) {
    Run run;
    run.store = &store;
    run.code = code;
    run.type = store.charstringType == 1 ? 1 : 2;
    run.accentDepth = accentDepth;
    bool good = runCharstring(run, data, length, Subroutine::Other, 0);
    if (good && run.contour) {
        // A contour left open fails the glyph.
        good = false;
    }
    if (run.n != 0)
        good = false;
    if (run.contour)
        run.contour->~LC_BPath();
    if (!finishOutline(shape, ObjGraphic::Orientation::CounterClockwise))
        good = false;
    if (_outline && width == 0) {
        const ObjRect* b = _outline->bounds();
        if (b && b->x1 > 0)
            width = b->x1;
    }
    return good;
}

void ObjChar::appendContour(LC_BPath& path) {
    if (!_outline)
        _outline = new ObjGraphic();
    path.dropClosingCorner();
    path.computeArea();
    ObjRef<ObjPath> item = ObjRef<ObjPath>::adopt(new ObjPath(path));
    if (!item->valid())
        return;
    ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(item->asBox(ItemCopy::Shared));
    if (box)
        _outline->items().Add(box.get());
    else
        _outline->items().Add(item.get());
}

bool ObjChar::closeContour(Run& run) {
    LC_BPath* p = run.contour;
    if (!p)
        return true;
    run.contour = nullptr;
    bool good = true;
    if (!p->isClosed()) {
        if (p->_number < 2) {
            p->~LC_BPath();
            return true;
        }
        if (!p->addPoint(p->x[0], p->y[0], PT_CORNER, {.reduce = true}))
            good = false;
        if (!good || p->_number < 3 || !p->isClosed()) {
            p->~LC_BPath();
            return good;
        }
    }
    appendContour(*p);
    p->~LC_BPath();
    return true;
}

bool ObjChar::moveTo(Run& run, bool newContour) {
    if (run.contour) {
        if (!newContour && !run.contour->isClosed())
            return true;
        if (!closeContour(run))
            return false;
    }
    // Each contour lays the pool again over the buffer as it stands now.
    run.pool = scratchPool();
    run.poolBuffer = run.pool.buffer;
    if (!run.pool.buffer)
        return false;
    bool ok = false;
    const int32_t capacity = int32_t(int64_t(run.pool.capacity) * 3 / 48);
    run.contour = newPoolBPath(&run.pool, capacity, &ok);
    if (!run.contour || !ok) {
        run.contour = nullptr;
        return false;
    }
    return run.point(PT_START, {});
}

bool ObjChar::buildAccented(Run& run, int32_t adx, int32_t ady, int32_t bchar, int32_t achar) {
    if (run.accentDepth >= MAX_ACCENT_DEPTH)
        return false;
    // No contour may stay in the pool while the components reuse the scratch buffer.
    if (run.contour && !closeContour(run))
        return false;
    FontEncodings& enc = initFontEncodings();
    if (!enc.standardNames)
        enc.buildStandardEncoding();
    if (bchar < 0 || bchar > 255 || achar < 0 || achar > 255)
        return false;
    const char* baseName = enc.standardNames[bchar];
    const char* accentName = enc.standardNames[achar];
    if (!baseName || !accentName || !*baseName || !*accentName)
        return false;
    const uint8_t* data = nullptr;
    int32_t length =
        run.store->findByName(accentName, int32_t(std::strlen(accentName)), &data, nullptr);
    if (length == 0)
        return false;
    ObjRef<ObjChar> accent = ObjRef<ObjChar>::adopt(new ObjChar(0.0));
    if (!accent->buildFromCharstring(uint32_t(achar), data, length, *run.store, Outline::Normalised,
                                     run.accentDepth + 1))
        return false;
    length = run.store->findByName(baseName, int32_t(std::strlen(baseName)), &data, nullptr);
    if (length == 0)
        return false;
    ObjRef<ObjChar> base = ObjRef<ObjChar>::adopt(new ObjChar(0.0));
    if (!base->buildFromCharstring(uint32_t(bchar), data, length, *run.store, Outline::Normalised,
                                   run.accentDepth + 1))
        return false;
    if (accent->_outline)
        accent->_outline->translate(adx + sideBearingX - accent->sideBearingX,
                                    ady + sideBearingY - accent->sideBearingY);
    if (base->_outline && accent->_outline) {
        ObjGraphic* united = nullptr;
        if (base->_outline->booleanOp(*accent->_outline, ObjGraphic::kUnion, &united) != 0) {
            Object::Release(united);
            return false;
        }
        setOutline(united);
    } else if (base->_outline || accent->_outline) {
        ObjGraphic* g = base->_outline ? base->_outline : accent->_outline;
        g->Retain();
        setOutline(g);
    }
    return true;
}

// Kept whole (about 400 lines): the interpreter is one dispatch over the Type 1 and Type 2
// operators, whose cases share the operand stack, the hints and the current point and are a
// few lines each; split, every case would take the whole run state.
bool ObjChar::runCharstring(Run& run, const uint8_t* data, int32_t length, Subroutine subroutine,
                            int depth) {
    const bool localSubr = subroutine == Subroutine::LocalType1;
    if (depth > MAX_SUBR_DEPTH)
        return false;
    const FontStore& store = *run.store;
    int32_t* s = run.stack;
    int& n = run.n;
    auto bias = [&](int32_t count) {
        if (run.type == 1)
            return int32_t(0);
        return count < 1240 ? int32_t(107) : count < 33900 ? int32_t(1131) : int32_t(32768);
    };
    auto needContour = [&] { return run.contour != nullptr; };
    int32_t i = 0;
    while (i < length) {
        const uint8_t b = data[i];
        // Operands, pushed in hundredths.
        if (b >= 32 || b == 28) {
            int64_t v = 0;
            if (b == 28) {
                if (i + 2 >= length)
                    return false;
                v = int16_t(uint16_t(data[i + 1] << 8 | data[i + 2]));
                i += 3;
            } else if (b <= 246) {
                v = int64_t(b) - 139;
                i += 1;
            } else if (b <= 254) {
                if (i + 1 >= length)
                    return false;
                const int64_t w = data[i + 1];
                v = b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108;
                i += 2;
            } else {
                if (i + 4 >= length)
                    return false;
                const int32_t raw =
                    int32_t(uint32_t(data[i + 1]) << 24 | uint32_t(data[i + 2]) << 16 |
                            uint32_t(data[i + 3]) << 8 | data[i + 4]);
                i += 5;
                if (run.type == 1) {
                    v = raw;
                } else {
                    if (!run.push(roundAway(double(raw) / 65536.0 * 100)))
                        return false;
                    continue;
                }
            }
            if (!run.push(v * 100))
                return false;
            continue;
        }
        int op = b;
        i += 1;
        if (b == 12) {
            if (i >= length)
                return false;
            op = 1200 + data[i];
            i += 1;
        }
        switch (op) {
        case 1:
        case 3:
        case 18:
        case 23: // stems
            if (n < 1)
                return false;
            run.hints += n / 2;
            n = 0;
            break;
        case 19:
        case 20: { // hintmask, cntrmask
            run.hints += n / 2;
            n = 0;
            const int32_t bytes = (run.hints + 7) / 8;
            if (bytes > length - i)
                return false;
            i += bytes;
            break;
        }
        case 1201:
        case 1202: // vstem3, hstem3
            if (n != 6)
                return false;
            run.hints += 3;
            n = 0;
            break;
        case 21:
        case 22:
        case 4: { // rmoveto, hmoveto, vmoveto
            if (n < (op == 21 ? 2 : 1))
                return false;
            if (op == 21) {
                run.x += s[n - 2];
                run.y += s[n - 1];
            } else if (op == 22) {
                run.x += s[n - 1];
            } else {
                run.y += s[n - 1];
            }
            n = 0;
            bool fresh = true;
            if (run.type == 1 && run.contour) {
                // A Type 1 flex point: the moveto is followed, directly or after one operand,
                // by callsubr.
                int32_t j = i;
                if (j < length && data[j] != 10 && data[j] >= 32)
                    j += data[j] <= 246 ? 1 : data[j] <= 254 ? 2 : 5;
                const bool flexPoint = localSubr || (j < length && data[j] == 10);
                fresh = !flexPoint;
            }
            if (!moveTo(run, fresh))
                return false;
            break;
        }
        case 5: // rlineto
            if (n < 2 || !needContour())
                return false;
            for (int k = 0; k + 1 < n; k += 2)
                if (!run.line(s[k], s[k + 1]))
                    return false;
            n = 0;
            break;
        case 6:
        case 7: { // hlineto, vlineto
            if (n < 1 || !needContour())
                return false;
            bool horizontal = op == 6;
            for (int k = 0; k < n; ++k, horizontal = !horizontal)
                if (!(horizontal ? run.line(s[k], 0) : run.line(0, s[k])))
                    return false;
            n = 0;
            break;
        }
        case 8: // rrcurveto
            if (n < 6 || n % 6 != 0 || !needContour())
                return false;
            for (int k = 0; k < n; k += 6)
                if (!run.curve(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]))
                    return false;
            n = 0;
            break;
        case 24: // rcurveline
            if (n < 8 || (n - 2) % 6 != 0 || !needContour())
                return false;
            for (int k = 0; k + 6 <= n - 2; k += 6)
                if (!run.curve(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]))
                    return false;
            if (!run.line(s[n - 2], s[n - 1]))
                return false;
            n = 0;
            break;
        case 25: // rlinecurve
            if (n < 6 || (n - 6) % 2 != 0 || !needContour())
                return false;
            for (int k = 0; k + 1 < n - 6; k += 2)
                if (!run.line(s[k], s[k + 1]))
                    return false;
            if (!run.curve(s[n - 6], s[n - 5], s[n - 4], s[n - 3], s[n - 2], s[n - 1]))
                return false;
            n = 0;
            break;
        case 26:
        case 27: { // vvcurveto, hhcurveto
            if (n < 4 || !needContour())
                return false;
            int k = 0;
            int64_t d1 = 0;
            if (n % 2 == 1)
                d1 = s[k++];
            if ((n - k) % 4 != 0)
                return false;
            for (; k + 4 <= n; k += 4) {
                const bool ok = op == 26 ? run.curve(d1, s[k], s[k + 1], s[k + 2], 0, s[k + 3])
                                         : run.curve(s[k], d1, s[k + 1], s[k + 2], s[k + 3], 0);
                if (!ok)
                    return false;
                d1 = 0;
            }
            n = 0;
            break;
        }
        case 30:
        case 31: { // vhcurveto, hvcurveto
            if (n < 4 || !needContour())
                return false;
            if (n % 4 != 0 && n % 4 != 1)
                return false;
            bool horizontal = op == 31;
            int k = 0;
            for (; k + 4 <= n; k += 4, horizontal = !horizontal) {
                const bool last = k + 4 == n - 1;
                const int64_t extra = last ? s[n - 1] : 0;
                const bool ok = horizontal
                                    ? run.curve(s[k], 0, s[k + 1], s[k + 2], extra, s[k + 3])
                                    : run.curve(0, s[k], s[k + 1], s[k + 2], s[k + 3], extra);
                if (!ok)
                    return false;
            }
            n = 0;
            break;
        }
        case 1234: // hflex
            if (n != 7 || !needContour())
                return false;
            if (!run.curve(s[0], 0, s[1], s[2], s[3], 0) ||
                !run.curve(s[4], 0, s[5], -int64_t(s[2]), s[6], 0))
                return false;
            n = 0;
            break;
        case 1235: // flex
            if (n != 13 || !needContour())
                return false;
            if (!run.curve(s[0], s[1], s[2], s[3], s[4], s[5]) ||
                !run.curve(s[6], s[7], s[8], s[9], s[10], s[11]))
                return false;
            n = 0;
            break;
        case 1236: // hflex1
            if (n != 9 || !needContour())
                return false;
            if (!run.curve(s[0], s[1], s[2], s[3], s[4], 0) ||
                !run.curve(s[5], 0, s[6], s[7], s[8], -(int64_t(s[1]) + s[3] + s[7])))
                return false;
            n = 0;
            break;
        case 1237: { // flex1
            if (n != 11 || !needContour())
                return false;
            int64_t dx = 0, dy = 0;
            for (int k = 0; k < 10; k += 2) {
                dx += s[k];
                dy += s[k + 1];
            }
            const int64_t x0 = run.x, y0 = run.y;
            if (!run.curve(s[0], s[1], s[2], s[3], s[4], s[5]))
                return false;
            run.x += s[6];
            run.y += s[7];
            if (!run.point(PT_CURVE, {}))
                return false;
            run.x += s[8];
            run.y += s[9];
            if (!run.point(PT_CURVE, {}))
                return false;
            if (std::llabs(dx) > std::llabs(dy)) {
                run.x += s[10];
                run.y = y0;
            } else {
                run.x = x0;
                run.y += s[10];
            }
            if (!run.point(PT_CURVE_END, {.reduce = true}))
                return false;
            n = 0;
            break;
        }
        case 9: // closepath
            if (!needContour() || !closeContour(run))
                return false;
            break;
        case 14: // endchar
            if (n == 5 || (n == 4 && !run.contour)) {
                const int32_t* a = s + n - 4;
                const bool ok = buildAccented(run, a[0], a[1], a[2] / 100, a[3] / 100);
                n = 0;
                if (!ok)
                    return false;
            } else {
                n = 0;
                if (!closeContour(run))
                    return false;
            }
            break;
        case 13: // hsbw
            if (n != 2)
                return false;
            sideBearingX = s[0];
            sideBearingY = 0;
            run.x = s[0];
            run.y = 0;
            width = s[1];
            widthY = 0;
            n = 0;
            break;
        case 1207: // sbw
            if (n != 4)
                return false;
            sideBearingX = s[0];
            sideBearingY = s[1];
            run.x = s[0];
            run.y = s[1];
            width = s[2];
            widthY = s[3];
            n = 0;
            break;
        case 1206: // seac
            if (n != 5 || run.contour)
                return false;
            {
                const bool ok = buildAccented(run, s[1], s[2], s[3] / 100, s[4] / 100);
                n = 0;
                if (!ok)
                    return false;
            }
            break;
        case 10:
        case 29: { // callsubr, callgsubr
            if (n < 1)
                break;
            const bool global = op == 29;
            const int32_t count = global ? store.globalSubrCount() : store.localSubrCount(run.code);
            const int32_t number = s[--n] / 100 + bias(count);
            const uint8_t* sub = nullptr;
            const int32_t subLength =
                global ? store.getGlobalSubr(number, &sub) : store.getSubr(number, &sub, run.code);
            if (subLength <= 0 || !sub)
                return false;
            const Subroutine kind =
                !global && run.type == 1 ? Subroutine::LocalType1 : Subroutine::Other;
            if (!runCharstring(run, sub, subLength, kind, depth + 1))
                return false;
            break;
        }
        case 11: // return
            break;
        case 1216: { // callothersubr
            if (n < 1)
                break;
            const int32_t other = s[n - 1] / 100;
            n = 0;
            if (other == 0) {
                if (run.flexCount == 16 && run.contour) {
                    const int32_t* f = run.flex;
                    for (int k = 4; k < 16; k += 2) {
                        run.x = f[k];
                        run.y = f[k + 1];
                        const int kind = (k == 8 || k == 14) ? PT_CURVE_END : PT_CURVE;
                        if (!run.point(kind, {.reduce = kind == PT_CURVE_END}))
                            return false;
                    }
                } else if (run.flexCount >= 2 && run.contour) {
                    run.x = run.flex[run.flexCount - 2];
                    run.y = run.flex[run.flexCount - 1];
                    if (!run.point(PT_CORNER, {.reduce = true}))
                        return false;
                }
                run.flexCount = 0;
            } else if (other >= 3) {
                run.flexCount = 0;
            } else if (run.flexCount < FLEX_LIMIT) {
                run.flex[run.flexCount++] = int32_t(run.x);
                run.flex[run.flexCount++] = int32_t(run.y);
            }
            break;
        }
        case 1217: // pop
            break;
        case 1218: // drop
            if (n > 0)
                --n;
            break;
        case 1223: // random
            if (!run.push(50))
                return false;
            break;
        case 1227: // dup
            if (n < 1 || !run.push(s[n - 1]))
                return false;
            break;
        case 1228: // exch
            if (n < 2)
                return false;
            std::swap(s[n - 1], s[n - 2]);
            break;
        case 1209:
        case 1214:
        case 1226: { // abs, neg, sqrt
            if (n < 1)
                return false;
            int64_t v = s[n - 1];
            if (op == 1209)
                v = std::llabs(v);
            else if (op == 1214)
                v = -v;
            else if (v < 0)
                return false;
            else
                v = int64_t(std::floor(std::sqrt(double(v) / 100) * 100 + 0.5));
            s[n - 1] = int32_t(v);
            break;
        }
        case 1210:
        case 1211:
        case 1224:
        case 1212: { // add, sub, mul, div
            if (n < 2)
                return false;
            const double a = s[n - 2], c = s[n - 1];
            double r = 0;
            if (op == 1210)
                r = a + c;
            else if (op == 1211)
                r = a - c;
            else if (op == 1224)
                r = double(roundAway(a * c / 100));
            else if (c == 0)
                return false;
            else
                r = double(roundAway(a / c * 100));
            if (r > INT32_MAX || r < INT32_MIN)
                return false;
            n -= 2;
            s[n++] = int32_t(r);
            break;
        }
        case 16: // blend
            return false;
        default:
            n = 0;
            break;
        }
    }
    return true;
}

// --- TrueType glyphs ---

bool ObjChar::addQuadratic(LC_BPath& path, double x0, double y0, double cx, double cy, double ex,
                           double ey, int depth) {
    const double L = std::fabs(ex - x0) + std::fabs(ey - y0);
    const double cross = std::fabs((cy - y0) * (ex - x0) - (cx - x0) * (ey - y0));
    if (L <= 40 || cross <= 5.5 * L || depth > 16)
        return path.addPoint(roundHalfAway(ex), roundHalfAway(ey), PT_CORNER, {});
    const double chord = (ex - x0) * (ex - x0) + (ey - y0) * (ey - y0);
    const double toControl = (cx - x0) * (cx - x0) + (cy - y0) * (cy - y0);
    const double fromControl = (ex - cx) * (ex - cx) + (ey - cy) * (ey - cy);
    if (chord > toControl && chord > fromControl) {
        double c1x, c1y, c2x, c2y;
        cubicFromQuadratic(x0, y0, cx, cy, ex, ey, &c1x, &c1y, &c2x, &c2y);
        return path.addPoint(roundHalfAway(c1x), roundHalfAway(c1y), PT_CURVE, {}) &&
               path.addPoint(roundHalfAway(c2x), roundHalfAway(c2y), PT_CURVE, {}) &&
               path.addPoint(roundHalfAway(ex), roundHalfAway(ey), PT_CURVE_END, {});
    }
    const double q1x = (x0 + cx) / 2, q1y = (y0 + cy) / 2;
    const double q2x = (cx + ex) / 2, q2y = (cy + ey) / 2;
    const double mx = (q1x + q2x) / 2, my = (q1y + q2y) / 2;
    if (!addQuadratic(path, x0, y0, q1x, q1y, mx, my, depth + 1))
        return false;
    return addQuadratic(path, double(roundHalfAway(mx)), double(roundHalfAway(my)), q2x, q2y, ex,
                        ey, depth + 1);
}

ObjChar::ObjChar(uint32_t glyph, double pdfWidth, TrueTypeReader& reader, bool* ok, Outline shape) {
    const int32_t contours = reader.loadGlyph(glyph);
    const double scale = reader.unitsPerEm ? 100000.0 / reader.unitsPerEm : 100.0;
    const bool metrics = reader.advance != 0 || reader.xMin != 0 || reader.xMax != 0;
    width = metrics && contours >= 0 ? reader.advance * scale : pdfWidth * 100;
    bool good = contours >= 0;
    MemPool pool;
    LC_BPath* path = nullptr;
    auto start = [&](double px, double py) {
        pool = scratchPool();
        if (!pool.buffer)
            return false;
        bool made = false;
        path = newPoolBPath(&pool, int32_t(int64_t(pool.capacity) * 3 / 48), &made);
        if (!path || !made) {
            path = nullptr;
            return false;
        }
        return path->addPoint(roundHalfAway(px), roundHalfAway(py), PT_START, {});
    };
    auto drop = [&] {
        if (path)
            path->~LC_BPath();
        path = nullptr;
    };
    bool failed = false;
    uint32_t first = 0;
    for (int32_t c = 0; c < contours && !failed; ++c) {
        const uint32_t last = reader.contourEnds[size_t(c)];
        if (last < first) {
            failed = true;
            break;
        }
        auto px = [&](uint32_t i) { return reader.x[i] * scale; };
        auto py = [&](uint32_t i) { return reader.y[i] * scale; };
        for (uint32_t i = first; i <= last && !failed; ++i) {
            if (path && path->isClosed()) {
                const int32_t sx = path->x[0], sy = path->y[0];
                appendContour(*path);
                drop();
                if (!start(sx, sy)) {
                    failed = true;
                    break;
                }
            }
            if (!reader.offCurve[i]) {
                if (i == first)
                    failed = !start(px(i), py(i));
                else
                    failed =
                        !path->addPoint(roundHalfAway(px(i)), roundHalfAway(py(i)), PT_CORNER, {});
                continue;
            }
            if (i == first) {
                double sx = px(last), sy = py(last);
                if (reader.offCurve[last]) {
                    sx = (sx + px(i)) / 2;
                    sy = (sy + py(i)) / 2;
                }
                if (!start(sx, sy)) {
                    failed = true;
                    break;
                }
            }
            double ex, ey;
            if (i == last) {
                ex = path->x[0];
                ey = path->y[0];
            } else if (reader.offCurve[i + 1]) {
                ex = (px(i) + px(i + 1)) / 2;
                ey = (py(i) + py(i + 1)) / 2;
            } else {
                ex = px(i + 1);
                ey = py(i + 1);
            }
            const int32_t n = path->_number;
            failed = !addQuadratic(*path, path->x[n - 1], path->y[n - 1], px(i), py(i), ex, ey, 0);
        }
        if (!failed && path) {
            if (!path->isClosed())
                failed = !path->addPoint(path->x[0], path->y[0], PT_CORNER, {});
            if (!failed && path->_number > 3)
                appendContour(*path);
        }
        drop();
        first = last + 1;
    }
    drop();
    // A point that cannot be added ends the contours with what was built so far.
    if (!finishOutline(shape, ObjGraphic::Orientation::Clockwise))
        good = false;
    if (_outline && width == 0 && !metrics) {
        const ObjRect* b = _outline->bounds();
        if (b && b->x1 > 0)
            width = b->x1;
    }
    *ok = good;
}

bool checkOrientation(ObjGraphic& outline, ObjGraphic::Orientation outer) {
    const bool outerPositive = outer == ObjGraphic::Orientation::CounterClockwise;
    if (outline.itemCount() == 0)
        return true;
    outline.computeRanks();
    const std::vector<int32_t>& ranks = outline.ranks();
    for (int32_t i = 0; i < outline.itemCount(); ++i) {
        const double a = outline.itemAt(i)->area();
        const bool outer = size_t(i) < ranks.size() ? (ranks[size_t(i)] & 1) != 0 : true;
        if (a == 0)
            continue;
        if ((a > 0) != (outer == outerPositive))
            return false;
    }
    return true;
}
