/*
 * Turns Type 1 and Type 2 charstrings and TrueType contours into glyph outlines whose coordinates
 * are hundredths of a glyph unit. A charstring is read byte by byte: numbers go onto an operand
 * stack, and operators are looked up in a table of steps that move the pen and add points to the
 * one open contour. Position, stack, hint count and open contour are shared with the subroutines a
 * charstring calls. The open contour lives in a common scratch buffer, so it has to be closed
 * before the next begins or before an accented glyph builds its components. Both kinds of glyph
 * finish alike, with the outline either normalised or checked for winding.
 */
#include "graphics/obj_char.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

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
// Even, because flex positions are stored as pairs; testing the count before the first of a pair
// leaves room for the second.
constexpr int FLEX_LIMIT = 98;
// Coordinates (hundredths of glyph units) beyond this fail the glyph: the contours are 32-bit.
constexpr int64_t COORD_LIMIT = 1000000000;

int32_t roundHalfAway(double v) {
    return int32_t(roundAway(v));
}

} // namespace

// Everything that must carry over between a charstring and its subroutines. Components of an
// accented glyph get a Run of their own, so they start with an empty stack and the pen at the
// origin.
struct ObjChar::Run {
    const FontStore* store = nullptr;
    uint32_t code = 0;
    int type = 1;
    MemPool pool;
    const uint8_t* poolBuffer = nullptr; // the buffer the pool was laid over
    int32_t stack[STACK_LIMIT];
    int n = 0;
    // Kept in 64 bits so that a large 32-bit operand can be added without overflow before point()
    // checks the limit.
    int64_t x = 0, y = 0;
    // Null between contours. The object lies in pool memory, so it is ended by calling its
    // destructor and is never deleted.
    LC_BPath* contour = nullptr;
    int32_t flex[FLEX_LIMIT];
    int flexCount = 0;
    int32_t hints = 0;
    int accentDepth = 0;
    bool ended = false;

    // The value is stored before the limit is tested: the 100th operand still fits the array but
    // makes the result false, and the glyph fails before a 101st could be written.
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
    // Each pair is relative to the point before it, not to the start of the curve. The pen ends on
    // the curve's end point.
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

// Widths are held in hundredths like the coordinates, so 500 is stored as 50000.
ObjChar::ObjChar(double pdfWidth) : width(pdfWidth * 100) {}

ObjChar::ObjChar(uint32_t code, double pdfWidth, const uint8_t* charstring, int32_t length,
                 const FontStore& store, bool* ok, Outline shape)
    : width(pdfWidth * 100) {
    *ok = buildFromCharstring(code, charstring, length, store, shape, 0);
}

ObjChar::~ObjChar() {
    Object::Release(_outline);
}

// Takes over the caller's reference without adding one. An outline that also belongs to another
// object must be retained first, as buildAccented does.
void ObjChar::setOutline(ObjGraphic* g) {
    Object::Release(_outline);
    _outline = g;
}

// A glyph without an outline, such as a space, counts as success. Without normalising, a wrong
// winding does not fail the glyph but is only recorded in orientationOk.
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
    // Normalising can remove every item. Dropping the empty outline means that a non-null one has
    // something in it.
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
    // Any declared type other than 1 is read as Type 2, which affects five-byte numbers, the
    // subroutine bias and flex handling.
    run.type = store.charstringType == 1 ? 1 : 2;
    run.accentDepth = accentDepth;
    bool good = runCharstring(run, data, length, Subroutine::Other, 0);
    if (good && run.contour) {
        // A contour left open fails the glyph.
        good = false;
    }
    // Operands left over at the end mean that the program was misread or cut short.
    if (run.n != 0)
        good = false;
    if (run.contour)
        run.contour->~LC_BPath();
    if (!finishOutline(shape, ObjGraphic::Orientation::CounterClockwise))
        good = false;
    // With no width from the font or the caller, the right edge of the outline stands in for it,
    // provided it lies to the right of the origin.
    if (_outline && width == 0) {
        const ObjRect* b = _outline->bounds();
        if (b && b->x1 > 0)
            width = b->x1;
    }
    return good;
}

// The path is only read from here on; ending it stays with the caller. A contour that gives no
// valid path is left out without failing the glyph, and a rectangular one is stored as a box.
void ObjChar::appendContour(LC_BPath& path) {
    if (!_outline)
        _outline = new ObjGraphic();
    // The repeated end corner goes first, so that the area is computed from the points that are
    // kept.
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
    // Cleared before anything else, so that no way out of this method leaves the run pointing at a
    // destroyed path.
    run.contour = nullptr;
    bool good = true;
    if (!p->isClosed()) {
        // A lone point comes from a move that nothing followed, and is dropped without failing the
        // glyph.
        if (p->_number < 2) {
            p->~LC_BPath();
            return true;
        }
        if (!p->addPoint(p->x[0], p->y[0], PT_CORNER, {.reduce = true}))
            good = false;
        // After closing, fewer than three points enclose nothing. Such a contour is dropped, and
        // the glyph fails only if the closing point could not be added.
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
    // For a flex point the open contour continues; the pen has already moved, and no point is
    // added.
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
    // One sixteenth of the pool's bytes, so 48000 bytes give a capacity of 3000. The product is
    // formed in 64 bits because three times the capacity may not fit 32.
    const int32_t capacity = int32_t(int64_t(run.pool.capacity) * 3 / 48);
    run.contour = newPoolBPath(&run.pool, capacity, &ok);
    if (!run.contour || !ok) {
        run.contour = nullptr;
        return false;
    }
    // The contour starts where the pen stands, so the caller must have applied the move already.
    return run.point(PT_START, {});
}

// The offsets are in hundredths, but the two characters are plain codes into the standard
// encoding, which is why callers divide those by 100. The width of the composite glyph stays as it
// was.
bool ObjChar::buildAccented(Run& run, int32_t adx, int32_t ady, int32_t bchar, int32_t achar) {
    // A component may itself be accented. The limit ends a chain of glyphs that refer to each
    // other.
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
    // Components are normalised whatever shape the caller asked for, because they are about to be
    // united.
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
        // If only one component has an outline it is shared, and needs a second reference since
        // the component releases its own at the end of this method. Two empty components leave the
        // glyph without an outline but still succeed.
        ObjGraphic* g = base->_outline ? base->_outline : accent->_outline;
        g->Retain();
        setOutline(g);
    }
    return true;
}

// --- charstrings ---

// One charstring as the interpreter reads it: its bytes, the place after the operator being
// run, and how it was called. Each operator is a step of its own, found in a table by its code
// as font interpreters do; a step answers false when the glyph fails.
struct ObjChar::Charstring {
    using Step = bool (Charstring::*)();

    ObjChar& glyph;
    Run& run;
    const uint8_t* data;
    int32_t length;
    Subroutine subroutine;
    int depth;
    // Already past the operator when its step runs, so a step can skip or look at the bytes that
    // follow.
    int32_t at = 0;

    // The operand stack and its depth, as the formats' descriptions write them.
    int32_t* s() { return run.stack; }
    // Returned by reference, so that a step empties or shortens the shared stack by assigning to
    // it.
    int& n() { return run.n; }

    bool pushOperand();
    // The step of the operator at the read place (past it), or null when the escape has no
    // second byte.
    Step readOperator();

    // Hints: stems count toward the mask bytes, which are skipped.
    bool stems();
    bool masks();
    bool stems3();
    // Moves, lines and curves.
    bool moveBy(int64_t dx, int64_t dy);
    bool rmoveto();
    bool hmoveto();
    bool vmoveto();
    bool rlineto();
    bool alternateLines(bool horizontal);
    bool hlineto() { return alternateLines(true); }
    bool vlineto() { return alternateLines(false); }
    bool rrcurveto();
    bool rcurveline();
    bool rlinecurve();
    bool straightCurves(bool vertical);
    bool vvcurveto() { return straightCurves(true); }
    bool hhcurveto() { return straightCurves(false); }
    bool alternateCurves(bool horizontal);
    bool vhcurveto() { return alternateCurves(false); }
    bool hvcurveto() { return alternateCurves(true); }
    bool hflex();
    bool flex();
    bool hflex1();
    bool flex1();
    // The glyph's end, its metrics and accents.
    bool closepath();
    bool endchar();
    bool hsbw();
    bool sbw();
    bool seac();
    // Subroutines and the Type 1 other subroutines (flex and hint replacement).
    bool callSubroutine(bool global);
    bool callsubr() { return callSubroutine(false); }
    bool callgsubr() { return callSubroutine(true); }
    bool callothersubr();
    bool flexEnd();
    // The operand stack and its arithmetic, in hundredths.
    bool drop();
    bool random();
    bool dup();
    bool exch();
    bool replaceTop(int64_t v);
    bool abs();
    bool neg();
    bool sqrt();
    bool replacePair(double r);
    bool add();
    bool sub();
    bool mul();
    bool div();
    // Operators that change nothing; blend, which fails the glyph (multiple-master programs are
    // not read); and the rest, whose operands are dropped.
    bool nothing() { return true; }
    bool blend() { return false; }
    bool clearStack();

    // Lines and curves need a moveto before them; without one there is no path to add to, and the
    // glyph fails.
    bool needContour() const { return run.contour != nullptr; }
    // A Type 1 flex point: its moveto is followed, directly or after one operand, by callsubr.
    bool beforeCallsubr() const;
};

bool ObjChar::runCharstring(Run& run, const uint8_t* data, int32_t length, Subroutine subroutine,
                            int depth) {
    // Subroutines run through this same method, so the depth limit is what stops one that calls
    // itself.
    if (depth > MAX_SUBR_DEPTH)
        return false;
    Charstring cs{*this, run, data, length, subroutine, depth};
    while (cs.at < length) {
        const uint8_t b = data[cs.at];
        // Bytes from 32 upwards and 28 begin a number; the others below 32 are operators.
        if (b >= 32 || b == 28) {
            if (!cs.pushOperand())
                return false;
            continue;
        }
        const Charstring::Step step = cs.readOperator();
        if (!step || !(cs.*step)())
            return false;
    }
    return true;
}

// Operands, pushed in hundredths.
bool ObjChar::Charstring::pushOperand() {
    const uint8_t b = data[at];
    int64_t v = 0;
    if (b == 28) {
        if (at + 2 >= length)
            return false;
        // The two bytes are a signed 16-bit number: FF 38 reads as -200.
        v = int16_t(uint16_t(data[at + 1] << 8 | data[at + 2]));
        at += 3;
    } else if (b <= 246) {
        // One byte covers -107 to 107, with 139 standing for zero.
        v = int64_t(b) - 139;
        at += 1;
    } else if (b <= 254) {
        if (at + 1 >= length)
            return false;
        const int64_t w = data[at + 1];
        // Two bytes continue where one byte stops: 247 0 is 108, 250 255 is 1131, and 251 0 is
        // -108.
        v = b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108;
        at += 2;
    } else {
        if (at + 4 >= length)
            return false;
        // Assembled unsigned, since shifting a high byte into the sign bit of a signed number is
        // best avoided. In Type 1 the result is an integer; in Type 2 the bytes 00 01 80 00 mean
        // 1.5 and are pushed as 150.
        const int32_t raw = int32_t(uint32_t(data[at + 1]) << 24 | uint32_t(data[at + 2]) << 16 |
                                    uint32_t(data[at + 3]) << 8 | data[at + 4]);
        at += 5;
        // A Type 2 operand of five bytes is 16.16 fixed.
        if (run.type != 1)
            return run.push(roundAway(double(raw) / 65536.0 * 100));
        v = raw;
    }
    // Multiplied in 64 bits. A whole number beyond 21474836 no longer fits the 32-bit stack once
    // scaled, and push then fails the glyph.
    return run.push(v * 100);
}

ObjChar::Charstring::Step ObjChar::Charstring::readOperator() {
    using C = Charstring;
    // Codes: the operator's byte, or ESCAPE plus the byte after 12.
    constexpr int ESCAPE = 32;
    static constexpr std::pair<int, Step> OPERATORS[] = {
        {1, &C::stems},                   // hstem
        {3, &C::stems},                   // vstem
        {4, &C::vmoveto},                 // vmoveto
        {5, &C::rlineto},                 // rlineto
        {6, &C::hlineto},                 // hlineto
        {7, &C::vlineto},                 // vlineto
        {8, &C::rrcurveto},               // rrcurveto
        {9, &C::closepath},               // closepath
        {10, &C::callsubr},               // callsubr
        {11, &C::nothing},                // return
        {13, &C::hsbw},                   // hsbw
        {14, &C::endchar},                // endchar
        {16, &C::blend},                  // blend
        {18, &C::stems},                  // hstemhm
        {19, &C::masks},                  // hintmask
        {20, &C::masks},                  // cntrmask
        {21, &C::rmoveto},                // rmoveto
        {22, &C::hmoveto},                // hmoveto
        {23, &C::stems},                  // vstemhm
        {24, &C::rcurveline},             // rcurveline
        {25, &C::rlinecurve},             // rlinecurve
        {26, &C::vvcurveto},              // vvcurveto
        {27, &C::hhcurveto},              // hhcurveto
        {29, &C::callgsubr},              // callgsubr
        {30, &C::vhcurveto},              // vhcurveto
        {31, &C::hvcurveto},              // hvcurveto
        {ESCAPE + 1, &C::stems3},         // vstem3
        {ESCAPE + 2, &C::stems3},         // hstem3
        {ESCAPE + 6, &C::seac},           // seac
        {ESCAPE + 7, &C::sbw},            // sbw
        {ESCAPE + 9, &C::abs},            // abs
        {ESCAPE + 10, &C::add},           // add
        {ESCAPE + 11, &C::sub},           // sub
        {ESCAPE + 12, &C::div},           // div
        {ESCAPE + 14, &C::neg},           // neg
        {ESCAPE + 16, &C::callothersubr}, // callothersubr
        {ESCAPE + 17, &C::nothing},       // pop
        {ESCAPE + 18, &C::drop},          // drop
        {ESCAPE + 23, &C::random},        // random
        {ESCAPE + 24, &C::mul},           // mul
        {ESCAPE + 26, &C::sqrt},          // sqrt
        {ESCAPE + 27, &C::dup},           // dup
        {ESCAPE + 28, &C::exch},          // exch
        {ESCAPE + 34, &C::hflex},         // hflex
        {ESCAPE + 35, &C::flex},          // flex
        {ESCAPE + 36, &C::hflex1},        // hflex1
        {ESCAPE + 37, &C::flex1},         // flex1
    };
    // Built once, on the first call. One-byte codes use the first 32 places and escaped ones
    // follow, so the bytes 12 35 lead to place 67, which is flex.
    static const std::array<Step, ESCAPE + 256> STEPS = [] {
        std::array<Step, ESCAPE + 256> steps;
        // Codes that are not listed empty the stack, so that their operands cannot be taken for
        // those of the next operator.
        steps.fill(&C::clearStack);
        for (const auto& [code, step] : OPERATORS)
            steps[size_t(code)] = step;
        return steps;
    }();
    const uint8_t b = data[at++];
    if (b != 12)
        return STEPS[b];
    if (at >= length)
        return nullptr;
    return STEPS[size_t(ESCAPE + data[at++])];
}

bool ObjChar::Charstring::stems() {
    if (n() < 1)
        return false;
    // Two operands make one stem. A glyph width in front of them makes the count odd and falls
    // away in the division: five operands are two stems.
    run.hints += n() / 2;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::masks() {
    // Operands still on the stack are stems whose operator was left out, and they must be counted
    // before the size of the mask is known.
    run.hints += n() / 2;
    n() = 0;
    // One bit for each stem, rounded up to bytes, so 9 stems take 2. A wrong count would leave
    // mask bytes to be run as operators.
    const int32_t bytes = (run.hints + 7) / 8;
    if (bytes > length - at)
        return false;
    at += bytes;
    return true;
}

bool ObjChar::Charstring::stems3() {
    if (n() != 6)
        return false;
    run.hints += 3;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::beforeCallsubr() const {
    // Looks ahead on a copy of the position, stepping over at most one number of one, two or five
    // bytes. A number that runs past the end is caught by the final bounds check.
    int32_t j = at;
    if (j < length && data[j] != 10 && data[j] >= 32)
        j += data[j] <= 246 ? 1 : data[j] <= 254 ? 2 : 5;
    return j < length && data[j] == 10;
}

bool ObjChar::Charstring::moveBy(int64_t dx, int64_t dy) {
    // The pen moves even when no contour is started, because callothersubr later records this
    // position as a flex point.
    run.x += dx;
    run.y += dy;
    n() = 0;
    // The moves between the flex subroutines' calls start no contour.
    const bool flexPoint =
        run.type == 1 && run.contour && (subroutine == Subroutine::LocalType1 || beforeCallsubr());
    return glyph.moveTo(run, !flexPoint);
}

bool ObjChar::Charstring::rmoveto() {
    // Operands are taken from the top of the stack, so a width in front of them, as Type 2 allows,
    // is passed over.
    return n() >= 2 && moveBy(s()[n() - 2], s()[n() - 1]);
}

bool ObjChar::Charstring::hmoveto() {
    return n() >= 1 && moveBy(s()[n() - 1], 0);
}

bool ObjChar::Charstring::vmoveto() {
    return n() >= 1 && moveBy(0, s()[n() - 1]);
}

bool ObjChar::Charstring::rlineto() {
    if (n() < 2 || !needContour())
        return false;
    // Each pair is one line; a single operand left at the end is ignored.
    for (int k = 0; k + 1 < n(); k += 2)
        if (!run.line(s()[k], s()[k + 1]))
            return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::alternateLines(bool horizontal) {
    if (n() < 1 || !needContour())
        return false;
    // The direction changes after each operand: hlineto with 10 20 30 goes 10 across, 20 up and 30
    // across.
    for (int k = 0; k < n(); ++k, horizontal = !horizontal)
        if (!(horizontal ? run.line(s()[k], 0) : run.line(0, s()[k])))
            return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::rrcurveto() {
    const int32_t* v = s();
    // Six operands to a curve, and only whole curves are accepted.
    if (n() < 6 || n() % 6 != 0 || !needContour())
        return false;
    for (int k = 0; k < n(); k += 6)
        if (!run.curve(v[k], v[k + 1], v[k + 2], v[k + 3], v[k + 4], v[k + 5]))
            return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::rcurveline() {
    const int32_t* v = s();
    const int count = n();
    // At least one curve and exactly one line: 14 operands are two curves followed by a line.
    if (count < 8 || (count - 2) % 6 != 0 || !needContour())
        return false;
    for (int k = 0; k + 6 <= count - 2; k += 6)
        if (!run.curve(v[k], v[k + 1], v[k + 2], v[k + 3], v[k + 4], v[k + 5]))
            return false;
    if (!run.line(v[count - 2], v[count - 1]))
        return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::rlinecurve() {
    const int32_t* v = s();
    const int count = n();
    // The last six operands are the curve and the pairs before them are lines; six alone are
    // accepted as a curve without lines.
    if (count < 6 || (count - 6) % 2 != 0 || !needContour())
        return false;
    for (int k = 0; k + 1 < count - 6; k += 2)
        if (!run.line(v[k], v[k + 1]))
            return false;
    if (!run.curve(v[count - 6], v[count - 5], v[count - 4], v[count - 3], v[count - 2],
                   v[count - 1]))
        return false;
    n() = 0;
    return true;
}

// vvcurveto and hhcurveto: curves that start and end along one axis, an odd operand first
// leaning the first one.
bool ObjChar::Charstring::straightCurves(bool vertical) {
    const int32_t* v = s();
    const int count = n();
    if (count < 4 || !needContour())
        return false;
    int k = 0;
    int64_t lean = 0;
    // With five operands for hhcurveto the first is the vertical part of the starting direction,
    // and the remaining four describe the curve.
    if (count % 2 == 1)
        lean = v[k++];
    if ((count - k) % 4 != 0)
        return false;
    for (; k + 4 <= count; k += 4) {
        const bool ok = vertical ? run.curve(lean, v[k], v[k + 1], v[k + 2], 0, v[k + 3])
                                 : run.curve(v[k], lean, v[k + 1], v[k + 2], v[k + 3], 0);
        if (!ok)
            return false;
        // Only the first curve leans; the following ones start exactly along the axis.
        lean = 0;
    }
    n() = 0;
    return true;
}

// vhcurveto and hvcurveto: curves that turn between the axes, an odd operand last leaning the
// last one.
bool ObjChar::Charstring::alternateCurves(bool horizontal) {
    const int32_t* v = s();
    const int count = n();
    if (count < 4 || !needContour())
        return false;
    if (count % 4 != 0 && count % 4 != 1)
        return false;
    for (int k = 0; k + 4 <= count; k += 4, horizontal = !horizontal) {
        // The extra operand belongs to the last curve only. With 9 operands, the curve at k 4
        // finds 4 + 4 equal to 9 - 1 and takes v[8], while the one at k 0 gets zero.
        const int64_t lean = k + 4 == count - 1 ? v[count - 1] : 0;
        // A curve that starts horizontally ends vertically, and the lean is then its final
        // horizontal part; for the other direction the roles are exchanged.
        const bool ok = horizontal ? run.curve(v[k], 0, v[k + 1], v[k + 2], lean, v[k + 3])
                                   : run.curve(0, v[k], v[k + 1], v[k + 2], v[k + 3], lean);
        if (!ok)
            return false;
    }
    n() = 0;
    return true;
}

bool ObjChar::Charstring::hflex() {
    const int32_t* v = s();
    if (n() != 7 || !needContour())
        return false;
    // The second curve undoes the height v[2] of the first, so the flex ends at the height where
    // it began. The negation is done in 64 bits, where the smallest 32-bit value also has an
    // opposite.
    if (!run.curve(v[0], 0, v[1], v[2], v[3], 0) ||
        !run.curve(v[4], 0, v[5], -int64_t(v[2]), v[6], 0))
        return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::flex() {
    const int32_t* v = s();
    if (n() != 13 || !needContour())
        return false;
    // The thirteenth operand is the flex depth. It is required but not used, since the two curves
    // are always drawn.
    if (!run.curve(v[0], v[1], v[2], v[3], v[4], v[5]) ||
        !run.curve(v[6], v[7], v[8], v[9], v[10], v[11]))
        return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::hflex1() {
    const int32_t* v = s();
    if (n() != 9 || !needContour())
        return false;
    // The final vertical step is minus the sum of the earlier ones, which brings the pen back to
    // its starting height: steps of 3, 4 and -2 end with -5.
    if (!run.curve(v[0], v[1], v[2], v[3], v[4], 0) ||
        !run.curve(v[5], 0, v[6], v[7], v[8], -(int64_t(v[1]) + v[3] + v[7])))
        return false;
    n() = 0;
    return true;
}

// The last point returns to the start's height or column, across the larger of the runs.
bool ObjChar::Charstring::flex1() {
    const int32_t* v = s();
    if (n() != 11 || !needContour())
        return false;
    int64_t dx = 0, dy = 0;
    // Sums the first five steps; the longer direction decides below which coordinate the last
    // operand continues.
    for (int k = 0; k < 10; k += 2) {
        dx += v[k];
        dy += v[k + 1];
    }
    // Taken before the first curve moves the pen, because the end point returns to one of these
    // two values.
    const int64_t x0 = run.x, y0 = run.y;
    if (!run.curve(v[0], v[1], v[2], v[3], v[4], v[5]))
        return false;
    run.x += v[6];
    run.y += v[7];
    if (!run.point(PT_CURVE, {}))
        return false;
    run.x += v[8];
    run.y += v[9];
    if (!run.point(PT_CURVE, {}))
        return false;
    // With sums of 500 across and 20 up, the last operand is a horizontal step and the height
    // returns to y0. Equal sums take the other branch.
    if (std::llabs(dx) > std::llabs(dy)) {
        run.x += v[10];
        run.y = y0;
    } else {
        run.x = x0;
        run.y += v[10];
    }
    if (!run.point(PT_CURVE_END, {.reduce = true}))
        return false;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::closepath() {
    // A closepath without an open contour fails the glyph. The pen stays where it was, so the next
    // relative move counts from there.
    return needContour() && glyph.closeContour(run);
}

// endchar with four operands (five with a width) is seac of Type 2.
bool ObjChar::Charstring::endchar() {
    // Four operands while a contour is open are not read as an accent; the contour is simply
    // closed. The last four are used in either case, which passes over a leading width.
    if (n() == 5 || (n() == 4 && !run.contour)) {
        const int32_t* a = s() + n() - 4;
        const bool ok = glyph.buildAccented(run, a[0], a[1], a[2] / 100, a[3] / 100);
        n() = 0;
        return ok;
    }
    // Operands that remain, such as a width, are dropped here because buildFromCharstring fails a
    // glyph that ends with a filled stack.
    n() = 0;
    return glyph.closeContour(run);
}

bool ObjChar::Charstring::hsbw() {
    if (n() != 2)
        return false;
    glyph.sideBearingX = s()[0];
    glyph.sideBearingY = 0;
    // The pen starts at the side bearing, from which the first move counts.
    run.x = s()[0];
    run.y = 0;
    // Replaces the width given to the constructor.
    glyph.width = s()[1];
    glyph.widthY = 0;
    n() = 0;
    return true;
}

bool ObjChar::Charstring::sbw() {
    if (n() != 4)
        return false;
    glyph.sideBearingX = s()[0];
    glyph.sideBearingY = s()[1];
    run.x = s()[0];
    run.y = s()[1];
    glyph.width = s()[2];
    glyph.widthY = s()[3];
    n() = 0;
    return true;
}

bool ObjChar::Charstring::seac() {
    // No contour may be open, since the components are built in the same scratch buffer.
    if (n() != 5 || run.contour)
        return false;
    const int32_t* v = s();
    // The first operand, the accent's side bearing, is not used; buildAccented takes the bearing
    // from the accent's own program.
    const bool ok = glyph.buildAccented(run, v[1], v[2], v[3] / 100, v[4] / 100);
    n() = 0;
    return ok;
}

bool ObjChar::Charstring::callSubroutine(bool global) {
    if (n() < 1)
        return true;
    const FontStore& store = *run.store;
    const int32_t count = global ? store.globalSubrCount() : store.localSubrCount(run.code);
    // Type 2 numbers are biased by the count, so that small numbers reach more subroutines.
    const int32_t bias = run.type == 1 ? 0 : count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
    // The operand is in hundredths. With 500 subroutines the Type 2 bias is 107, so a stored -107
    // calls number 0; with 2000 it is 1131.
    const int32_t number = s()[--n()] / 100 + bias;
    const uint8_t* sub = nullptr;
    const int32_t subLength =
        global ? store.getGlobalSubr(number, &sub) : store.getSubr(number, &sub, run.code);
    // A subroutine that is absent or empty fails the glyph.
    if (subLength <= 0 || !sub)
        return false;
    // The kind is handed down because moves inside a local Type 1 subroutine may be flex points,
    // which moveBy must not turn into new contours.
    const Subroutine kind = !global && run.type == 1 ? Subroutine::LocalType1 : Subroutine::Other;
    return glyph.runCharstring(run, sub, subLength, kind, depth + 1);
}

// Other subroutine 0 ends a flex, 1 starts it and 2 adds its points; 3 (hint replacement) and
// the rest leave the outline alone.
bool ObjChar::Charstring::callothersubr() {
    if (n() < 1)
        return true;
    // The number lies on top of the stack. The arguments beneath it are dropped with it, since the
    // flex positions come from the pen and not from the stack.
    const int32_t other = s()[n() - 1] / 100;
    n() = 0;
    if (other == 0)
        return flexEnd();
    if (other >= 3)
        run.flexCount = 0;
    else if (run.flexCount < FLEX_LIMIT) {
        run.flex[run.flexCount++] = int32_t(run.x);
        run.flex[run.flexCount++] = int32_t(run.y);
    }
    return true;
}

// The reference point and seven points of a whole flex make two curves; a flex cut short
// draws a line to its last point.
bool ObjChar::Charstring::flexEnd() {
    if (run.flexCount == 16 && run.contour) {
        // Eight pairs were recorded: the start, the reference point and six curve points. The loop
        // begins at index 4 because the start is already in the contour and the reference point is
        // not part of the shape. Indexes 8 and 14 end the two curves.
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
    // Cleared whether or not anything was drawn, so that the next flex starts with an empty list.
    run.flexCount = 0;
    return true;
}

bool ObjChar::Charstring::drop() {
    if (n() > 0)
        --n();
    return true;
}

// A fixed one half: outlines do not change between runs.
bool ObjChar::Charstring::random() {
    return run.push(50);
}

bool ObjChar::Charstring::dup() {
    return n() >= 1 && run.push(s()[n() - 1]);
}

bool ObjChar::Charstring::exch() {
    if (n() < 2)
        return false;
    std::swap(s()[n() - 1], s()[n() - 2]);
    return true;
}

bool ObjChar::Charstring::replaceTop(int64_t v) {
    s()[n() - 1] = int32_t(v);
    return true;
}

bool ObjChar::Charstring::abs() {
    return n() >= 1 && replaceTop(std::llabs(int64_t(s()[n() - 1])));
}

bool ObjChar::Charstring::neg() {
    return n() >= 1 && replaceTop(-int64_t(s()[n() - 1]));
}

bool ObjChar::Charstring::sqrt() {
    if (n() < 1 || s()[n() - 1] < 0)
        return false;
    const double v = s()[n() - 1];
    // Scaled back to a plain number for the root and up again afterwards: 400, meaning 4, gives
    // 200.
    return replaceTop(int64_t(std::floor(std::sqrt(v / 100) * 100 + 0.5)));
}

// The range is tested while the result is still a double, before the cast. Two operands are
// replaced by one, so the stack cannot overflow here.
bool ObjChar::Charstring::replacePair(double r) {
    if (r > INT32_MAX || r < INT32_MIN)
        return false;
    n() -= 2;
    s()[n()++] = int32_t(r);
    return true;
}

bool ObjChar::Charstring::add() {
    return n() >= 2 && replacePair(double(s()[n() - 2]) + double(s()[n() - 1]));
}

bool ObjChar::Charstring::sub() {
    return n() >= 2 && replacePair(double(s()[n() - 2]) - double(s()[n() - 1]));
}

bool ObjChar::Charstring::mul() {
    return n() >= 2 &&
           replacePair(double(roundAway(double(s()[n() - 2]) * double(s()[n() - 1]) / 100)));
}

bool ObjChar::Charstring::div() {
    if (n() < 2 || s()[n() - 1] == 0)
        return false;
    // The scale cancels in the quotient and is put back: 300 by 200 gives 150.
    return replacePair(double(roundAway(double(s()[n() - 2]) / double(s()[n() - 1]) * 100)));
}

bool ObjChar::Charstring::clearStack() {
    n() = 0;
    return true;
}

// --- TrueType glyphs ---

bool ObjChar::addQuadratic(LC_BPath& path, double x0, double y0, double cx, double cy, double ex,
                           double ey, int depth) {
    // The cross product divided by the chord's length is the control point's distance from the
    // chord. Using the sum of both extents as the length avoids a root. For a chord 1000 wide, a
    // control point 5 off gives 5000, below the limit of 5500, and a line is drawn; 10 off gives a
    // curve.
    const double L = std::fabs(ex - x0) + std::fabs(ey - y0);
    const double cross = std::fabs((cy - y0) * (ex - x0) - (cx - x0) * (ey - y0));
    if (L <= 40 || cross <= 5.5 * L || depth > 16)
        return path.addPoint(roundHalfAway(ex), roundHalfAway(ey), PT_CORNER, {});
    const double chord = (ex - x0) * (ex - x0) + (ey - y0) * (ey - y0);
    const double toControl = (cx - x0) * (cx - x0) + (cy - y0) * (cy - y0);
    const double fromControl = (ex - cx) * (ex - cx) + (ey - cy) * (ey - cy);
    // The curve becomes one cubic only if the chord is longer than both legs to the control point;
    // a sharper bend is halved first.
    if (chord > toControl && chord > fromControl) {
        double c1x, c1y, c2x, c2y;
        cubicFromQuadratic(x0, y0, cx, cy, ex, ey, &c1x, &c1y, &c2x, &c2y);
        return path.addPoint(roundHalfAway(c1x), roundHalfAway(c1y), PT_CURVE, {}) &&
               path.addPoint(roundHalfAway(c2x), roundHalfAway(c2y), PT_CURVE, {}) &&
               path.addPoint(roundHalfAway(ex), roundHalfAway(ey), PT_CURVE_END, {});
    }
    const double q1x = (x0 + cx) / 2, q1y = (y0 + cy) / 2;
    const double q2x = (cx + ex) / 2, q2y = (cy + ey) / 2;
    // The middle of the two half control points lies on the curve at its midpoint, so both halves
    // together trace the same curve.
    const double mx = (q1x + q2x) / 2, my = (q1y + q2y) / 2;
    if (!addQuadratic(path, x0, y0, q1x, q1y, mx, my, depth + 1))
        return false;
    // The second half starts from the rounded midpoint, because that is the point the first half
    // stored.
    return addQuadratic(path, double(roundHalfAway(mx)), double(roundHalfAway(my)), q2x, q2y, ex,
                        ey, depth + 1);
}

ObjChar::ObjChar(uint32_t glyph, double pdfWidth, TrueTypeReader& reader, bool* ok, Outline shape) {
    const int32_t contours = reader.loadGlyph(glyph);
    // Scales the em to 1000 units in hundredths: with 2048 units to the em, one font unit becomes
    // about 48.83.
    const double scale = reader.unitsPerEm ? 100000.0 / reader.unitsPerEm : 100.0;
    const bool metrics = reader.advance != 0 || reader.xMin != 0 || reader.xMax != 0;
    // The font's own advance is preferred. The width passed in is used when the glyph has no
    // metrics or could not be loaded.
    width = metrics && contours >= 0 ? reader.advance * scale : pdfWidth * 100;
    bool good = contours >= 0;
    MemPool pool;
    LC_BPath* path = nullptr;
    auto start = [&](double px, double py) {
        // The pool is laid afresh over the same buffer, so a previous path has to be dropped
        // before the next one starts.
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
    // May be called when no path is open, as happens after the loop.
    auto drop = [&] {
        if (path)
            path->~LC_BPath();
        path = nullptr;
    };
    bool failed = false;
    uint32_t first = 0;
    for (int32_t c = 0; c < contours && !failed; ++c) {
        const uint32_t last = reader.contourEnds[size_t(c)];
        // Contour ends have to increase; otherwise the point range would be empty or run
        // backwards.
        if (last < first) {
            failed = true;
            break;
        }
        auto px = [&](uint32_t i) { return reader.x[i] * scale; };
        auto py = [&](uint32_t i) { return reader.y[i] * scale; };
        for (uint32_t i = first; i <= last && !failed; ++i) {
            // The contour has returned to its start with points still to come. The closed part
            // becomes an item of its own, and a new path begins at the same place. That point is
            // copied first, because dropping the path ends its arrays.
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
                // A contour that begins off the curve starts at its last point, or halfway to it
                // if that is off the curve too: with x at 0 and 100 the start is at 50.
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
                // The last curve ends on the stored start point, already rounded, so that the
                // contour closes exactly.
                ex = path->x[0];
                ey = path->y[0];
            } else if (reader.offCurve[i + 1]) {
                // Between two successive control points TrueType implies a point on the curve,
                // halfway between them.
                ex = (px(i) + px(i + 1)) / 2;
                ey = (py(i) + py(i + 1)) / 2;
            } else {
                ex = px(i + 1);
                ey = py(i + 1);
            }
            // The curve continues from the last point as stored and not from the font's
            // coordinates, so rounding leaves no gap.
            const int32_t n = path->_number;
            failed = !addQuadratic(*path, path->x[n - 1], path->y[n - 1], px(i), py(i), ex, ey, 0);
        }
        if (!failed && path) {
            if (!path->isClosed())
                failed = !path->addPoint(path->x[0], path->y[0], PT_CORNER, {});
            // The closing point is counted, so a triangle has four points and anything smaller is
            // left out.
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

// Outer contours and holes must wind opposite ways: with counter-clockwise outer contours, the
// outer areas are positive and those of the holes negative.
bool checkOrientation(ObjGraphic& outline, ObjGraphic::Orientation outer) {
    const bool outerPositive = outer == ObjGraphic::Orientation::CounterClockwise;
    if (outline.itemCount() == 0)
        return true;
    outline.computeRanks();
    const std::vector<int32_t>& ranks = outline.ranks();
    for (int32_t i = 0; i < outline.itemCount(); ++i) {
        const double a = outline.itemAt(i)->area();
        // An odd rank marks an outer contour and an even one a hole; an item without a rank is
        // treated as outer.
        const bool outer = size_t(i) < ranks.size() ? (ranks[size_t(i)] & 1) != 0 : true;
        // A contour without area has no direction and cannot contradict the others.
        if (a == 0)
            continue;
        if ((a > 0) != (outer == outerPositive))
            return false;
    }
    return true;
}
