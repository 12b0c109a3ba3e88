/*
 * Writes a trap into a page's content stream, reads its mark back, and builds one-colour views of
 * it for display. In write, a trap without outline or with zero flags is skipped. The mixed modes
 * first look up the colours seen on both sides. Stroke traps then go to writeStroke, while the
 * others open a mark, set their clips, and paint by one of three routes: bitmap, flat colour, or
 * the upper layer's own content. The mark made by writeMark and the parser in readMark must agree
 * on key order and tint codes. The drawing code shares the outline, clip outline, flags and
 * decision, and coversLower caches its answer in the flags. Clips are bracketed by a saved context
 * state together with q and Q, and the two must stay in step.
 */
#include "trapping/cont_mod.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "base/obj_rect.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_stroke.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_token_list.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"

// The tint list is cut or padded to exactly inkCount entries, with -1 for inks the given decision
// does not mention: with four inks and tints 10000 and 0 the result is 10000, 0, -1, -1. A
// negative count gives an empty list. A black trap has its width scale forced to 1, whatever the
// decision holds.
ContMod::ContMod(const TrapDecision& d, int32_t inkCount, Layer* up, Layer* low)
    : upper(up), lower(low) {
    decision.mode = d.mode;
    decision.direction = d.direction;
    decision.blackTrap = d.blackTrap;
    decision.widthScale = d.blackTrap ? 1.0f : d.widthScale;
    decision.tints.assign(size_t(inkCount < 0 ? 0 : inkCount), -1);
    for (size_t i = 0; i < decision.tints.size() && i < d.tints.size(); ++i)
        decision.tints[i] = d.tints[i];
}

// Takes over the other trap's layers, masks and settings but refits the tints to inkCount: surplus
// inks are dropped, new ones start at -1. Cached cover bits in the flags come along too.
ContMod::ContMod(const ContMod& o, int32_t inkCount)
    : Object(), upper(o.upper), lower(o.lower), widthX(o.widthX), widthY(o.widthY), flags(o.flags),
      miterLimit(o.miterLimit), decision(o.decision) {
    replaceRef(shape, o.shape);
    replaceRef(clipShape, o.clipShape);
    decision.tints.resize(size_t(inkCount < 0 ? 0 : inkCount), -1);
}

// Only the two masks are released. The layers are plain pointers that the trap does not own, so
// they must stay alive for as long as it uses them.
ContMod::~ContMod() {
    Object::Release(shape);
    Object::Release(clipShape);
}

ObjMask* ContMod::setShape(ObjMask* s) {
    replaceRef(shape, s);
    return shape;
}

ObjMask* ContMod::setClipShape(ObjMask* s) {
    replaceRef(clipShape, s);
    return clipShape;
}

// The caller owns the returned reference and must release or adopt it, as makeForm does.
// Coordinates are in micrometres.
ObjRect* ContMod::getBBox() {
    if (shape)
        return boundsOf(shape);
    if (!upper)
        return nullptr;
    ObjRef<ObjRect> a = ObjRef<ObjRect>::adopt(upper->getBBox());
    if (!lower)
        return a.release();
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(lower->getBBox());
    if (!a || !b)
        return nullptr;
    ObjRect* r = new ObjRect(*a);
    // An upper box thinner than 0.001 in either direction counts as empty and is rejected before
    // the intersection is tried.
    if (r->x1 < r->x0 + 0.001 || r->y1 < r->y0 + 0.001 || !r->intersect(*b)) {
        Object::Release(r);
        return nullptr;
    }
    return r;
}

namespace {

// "%.3f" and "%d" as the C locale writes them; a mark is written for every trap, and a locale
// switch per number cost more than the rest of the mark.
void appendFixed3(std::string& s, double v) {
    char b[48];
    const int n = formatFixedDecimals(b, v, 3);
    if (n > 0)
        s.append(b, size_t(n));
    else
        s += formatC("%.3f", v);
}

void appendInt(std::string& s, int v) {
    char b[16];
    // The longest 32-bit int, with its sign, takes 11 characters, so 16 are enough and the
    // conversion cannot run out of room. to_chars writes no terminating zero; the end pointer
    // gives the length.
    s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

} // namespace

// readMark expects the keys in exactly this order: /W or the pair /WX /WY, then /D, /M, /T, /B,
// /S, and last the optional /Z and /ML. A change of order or spelling here has to be made there as
// well.
bool ContMod::writeMark(PDFContentBuf& buffer, TrapEnter& context) {
    if (!buffer.ensureRoom(200))
        return false;
    // The count goes up after the room check but before the write, so a mark refused for lack of
    // room is not counted.
    ++context.trapCounter;
    std::string m;
    m.reserve(96 + 8 * decision.tints.size());
    m = "/KRVS_Trap << ";
    if (widthX == widthY) {
        m += "/W ";
        appendFixed3(m, widthX * kPointsPerMicronTrap);
        m += ' ';
    } else {
        m += "/WX ";
        appendFixed3(m, widthX * kPointsPerMicronTrap);
        m += " /WY ";
        appendFixed3(m, widthY * kPointsPerMicronTrap);
        m += ' ';
    }
    m += "/D ";
    appendInt(m, decision.direction);
    m += " /M ";
    appendInt(m, decision.mode);
    m += " /T ";
    // A missing upper number is written as 0, a missing lower one as -1, which is how a reader
    // recognises a trap without a neighbour.
    appendInt(m, upper && upper->trapInfo() ? upper->trapInfo()->number : 0);
    m += " /B ";
    appendInt(m, lower && lower->trapInfo() ? lower->trapInfo()->number : -1);
    m += " /S [";
    std::string v;
    // The codes 2 (ink left alone, -1) and 3 (the special value 10001) lie outside the 0 to 1
    // range of real tints, so they cannot be confused with one. Tints below 30 or above 9970 snap
    // to 0 or 1. The rest keep three decimals without trailing zeros: 2500 becomes 0.250, then
    // 0.25. The last digit is lost, so 1234 goes out as 0.123 and is read back as 1230.
    for (int16_t t : decision.tints) {
        if (t < 0) {
            m += " 2";
        } else if (t == 10001) {
            m += " 3";
        } else if (t < 30) {
            m += " 0";
        } else if (t > 9970) {
            m += " 1";
        } else {
            v.clear();
            appendFixed3(v, t / 10000.0);
            while (!v.empty() && v.back() == '0')
                v.pop_back();
            if (!v.empty() && v.back() == '.')
                v.pop_back();
            m += ' ';
            m += v;
        }
    }
    m += " ] ";
    // Flags of 1 and a mitre limit of 1000 are the defaults of a new trap, so they are left out of
    // the mark.
    if (flags != 1) {
        m += "/Z ";
        appendInt(m, int(flags));
        m += ' ';
    }
    if (miterLimit != 1000) {
        m += "/ML ";
        appendInt(m, int(miterLimit));
        m += ' ';
    }
    m += ">> BDC\n";
    return buffer.Write(m.c_str());
}

// A cached answer wins over every other test, even one that was found with a different inkCount.
// The early results below, for a trap that fails the preliminary test, has no lower layer or is
// bridged, are returned without being cached.
bool ContMod::coversLower(int32_t inkCount) {
    const bool preliminary = upper && !upper->parent() && decision.direction != 1 && shape &&
                             (shape->canOutline() || shape->isBitmap());
    if (flags & kCoversNo)
        return false;
    if (flags & kCoversYes)
        return true;
    if (!preliminary)
        return false;
    if (!lower || (flags & kBridged))
        return true;
    auto answer = [&](bool yes) {
        flags = uint16_t(flags | (yes ? kCoversYes : kCoversNo));
        return yes;
    };
    if (lower->isXImage() || lower->isFormLayer()) {
        ObjRef<ObjRect> a = ObjRef<ObjRect>::adopt(upper->getBBox());
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(lower->getBBox());
        // Direction 1 has already been turned away by the preliminary test, so the half applies to
        // direction 2 alone: a width of 100 then asks for an overlap of 50, against the full 100
        // for a choke.
        const double f = decision.direction != 0 ? 0.5 : 1.0;
        if (a && b && overlapsBy(*a, *b, widthX * f, widthY * f)) {
            if (lower->isRectangle())
                return answer(true);
            ObjRef<ObjMask> m = ObjRef<ObjMask>::adopt(lower->getClipShape(ClipCache::Use));
            const int r = m ? m->relation(*shape) : 0;
            if (r == 2 || r == 3)
                return answer(true);
        }
    }
    const TrapInfo* ui = upper->trapInfo();
    const TrapInfo* li = lower->trapInfo();
    auto own = [](const TrapInfo* t, int32_t i) {
        return t && i < int32_t(t->tints.tints.size()) ? t->tints.tints[size_t(i)] : int16_t(-1);
    };
    // Inks beyond the decision's list are not looked at. Where no ink is decided, modes other than
    // 1 end in yes, while mode 1 says yes only if the upper layer holds a tint of an ink the trap
    // leaves alone.
    const int32_t n = std::min<int32_t>(inkCount, int32_t(decision.tints.size()));
    if (decision.mode == 1) {
        for (int32_t i = 0; i < n; ++i)
            if (decision.tints[size_t(i)] == -1 && own(ui, i) >= 0)
                return answer(true);
        return answer(false);
    }
    for (int32_t i = 0; i < n; ++i) {
        const int16_t d = decision.tints[size_t(i)];
        if (d == -1)
            continue;
        // In modes 0 and 2 a single decided ink below 5000, nearer to the lower side, is enough
        // for a no.
        if (decision.mode == 0 || decision.mode == 2) {
            if (d < 5000)
                return answer(false);
            continue;
        }
        // An ink that is not whole on either side has no single tint to compare with, so the 5000
        // limit decides. Otherwise the trap's tint must lie no farther from the upper tint than
        // from the lower one. With upper 10000 and lower 0, a tint of 7000 passes (3000 against
        // 7000), 3000 fails, and 5000 passes because a tie goes to the upper layer.
        const bool partial = (ui && !ui->tints.isWholeInk(i)) || (li && !li->tints.isWholeInk(i));
        if (partial) {
            if (d < 5000)
                return answer(false);
        } else if (std::abs(d - own(ui, i)) > std::abs(d - own(li, i))) {
            return answer(false);
        }
    }
    return answer(true);
}

namespace {

// The inks a stroke trap paints: the flat trap colour of mode 1; otherwise the upper layer's own
// tint where the decision takes the ink from it (and in mode 3 the mixed tint where neither side
// holds a gradient's partial tint of the ink), -1 (left alone) elsewhere.
std::vector<int16_t> strokeTrapTints(const ContMod& t, int32_t inkCount) {
    std::vector<int16_t> e(size_t(std::max(inkCount, 0)), -1);
    const TrapInfo* ui = t.upper ? t.upper->trapInfo() : nullptr;
    const TrapInfo* li = t.lower ? t.lower->trapInfo() : nullptr;
    auto partial = [](const TrapInfo* info, size_t i) {
        if (!info || info->tints.kind == 0 || i >= info->tints.tints.size())
            return false;
        const int16_t v = info->tints.tints[i];
        return v > 0 && v < 10000;
    };
    for (size_t i = 0; i < e.size() && i < t.decision.tints.size(); ++i) {
        const int16_t d = t.decision.tints[i];
        // In mode 3 a tint of 4000 is taken as it stands if neither side is partial. If one side
        // is partial, the ink stays at -1, unless the decision is exactly 10000, which brings in
        // the upper layer's own tint.
        if (t.decision.mode == 1 || (t.decision.mode == 3 && !partial(ui, i) && !partial(li, i)))
            e[i] = d;
        else if (d == 10000 && ui && i < ui->tints.tints.size())
            e[i] = ui->tints.tints[i];
    }
    return e;
}

// A graphics state pushed around a trap's clip: saved in the context and written.
bool pushState(PDFContentBuf& buffer, TrapEnter& context) {
    // In PDF a clip can only be undone by restoring the state, so this has to come before the clip
    // is written. The context's saved state and the q in the stream belong together, and popState
    // undoes both.
    return context.saveState() && buffer.Write("q\n");
}

// The state pushed is popped again; nothing where none was pushed.
bool popState(PDFContentBuf& buffer, TrapEnter& context, bool pushed) {
    // Returning true here lets callers chain the pop with && whether or not they pushed.
    if (!pushed)
        return true;
    if (!buffer.Write("Q\n"))
        return false;
    context.restoreState();
    return true;
}

} // namespace

// Needs a shape; write checks that before it calls. After a false return the buffer may hold an
// open mark or an unmatched q, so its content is not a complete trap.
bool ContMod::writeStroke(PDFContentBuf& buffer, TrapEnter& context) {
    const std::vector<int16_t> e = strokeTrapTints(*this, context.inkCount());
    if (int32_t(e.size()) < context.inkCount())
        return false;
    auto* stroke = shape->isStroke() ? static_cast<ObjStroke*>(shape) : nullptr;
    ObjRef<ObjMask> mask = ObjRef<ObjMask>::adopt(
        upper && decision.direction == 0 ? upper->getClipShape(ClipCache::Use) : nullptr);
    if (mask) {
        // A choke: the object repainted in the trap's inks inside the stroke's band, which the
        // object's own outline bounds.
        if (!(pushState(buffer, context) && writeMark(buffer, context)))
            return false;
        if (clipShape && !clipShape->writeClip(buffer, context, ObjMask::TextClip::MayOutline))
            return false;
        // Both orders paint the same area, the overlap of band and object. The band serves as the
        // clip if it has an outline; if not, the object becomes the clip and the band is filled.
        const bool ok = shape->hasOutline()
                            ? shape->writeClip(buffer, context, ObjMask::TextClip::MayOutline) &&
                                  mask->writeTrap(buffer, context, e.data(), {.fill = true})
                            : mask->writeClip(buffer, context, ObjMask::TextClip::MayOutline) &&
                                  shape->writeTrap(buffer, context, e.data(), {.fill = true});
        if (!ok || !buffer.Write("EMC\nQ\n"))
            return false;
        context.restoreState();
        return true;
    }
    const bool pushed = clipShape != nullptr;
    if (pushed && !pushState(buffer, context))
        return false;
    if (!writeMark(buffer, context) ||
        (clipShape && !clipShape->writeClip(buffer, context, ObjMask::TextClip::MayOutline)))
        return false;
    bool ok;
    if (decision.direction == 1 || !stroke) {
        // A spread is stroked as a path: its inner half paints the object's own inks over it.
        ok = shape->writeTrap(buffer, context, e.data(), {.fill = true, .forceNative = true});
    } else {
        // A stroke that yields no outline counts as done: the mark is opened and closed with
        // nothing painted in it.
        stroke->buildOutline();
        ok = !stroke->outline() ||
             stroke->outline()->writeTrap(buffer, context, e.data(), {.fill = true});
    }
    return ok && buffer.Write("EMC\n") && popState(buffer, context, pushed);
}

// The all argument matters only to the last route, where it is handed on to paintTrap; the stroke,
// bitmap and flat routes ignore it.
bool ContMod::write(PDFContentBuf& buffer, TrapEnter& context, bool all) {
    if (!shape || flags == 0)
        return true;
    // The tints handed to colorAt are the same ones that strokeTrapTints and coversLower read
    // further on, so this step has to stay ahead of both painting routes.
    if ((decision.mode == 3 || decision.mode == 4) && lower && upper && upper->trapInfo() &&
        lower->trapInfo()) {
        // The mixed modes paint from what is seen on each side: the upper layer's own colour
        // over the lower one, and the lower one as it shows under the upper.
        ObjRef<ObjRect> upperBox = ObjRef<ObjRect>::adopt(upper->getBBox());
        ObjRef<ObjRect> lowerBox = ObjRef<ObjRect>::adopt(lower->getBBox());
        if (lowerBox)
            upper->colorAt(context.table(), upper->trapInfo()->tints, *lowerBox,
                           Layer::SeenColour::OwnOnly);
        if (upperBox)
            lower->colorAt(context.table(), lower->trapInfo()->tints, *upperBox,
                           Layer::SeenColour::Composed);
    }
    if (flags & kStroke)
        return writeStroke(buffer, context);
    // A choke of text paints the glyphs themselves inside the band: the band's half outside
    // them keeps what lies there (filled as it is, it made the text bolder by the width).
    ObjRef<ObjMask> glyphs;
    if (decision.direction == 0 && upper && upper->isText() && !upper->isType3Text())
        glyphs = ObjRef<ObjMask>::adopt(upper->getClipShape(ClipCache::Use));
    // With glyphs the roles are swapped: the band becomes the clip and the glyphs are what gets
    // filled, so the paint stays inside the letters.
    ObjMask* const paint = glyphs ? glyphs.get() : shape;
    if (glyphs && !pushState(buffer, context))
        return false;
    if (!writeMark(buffer, context) ||
        (glyphs && !shape->writeClip(buffer, context, ObjMask::TextClip::MayOutline)))
        return false;
    const bool clipped = clipShape != nullptr;
    if (clipped && !(pushState(buffer, context) &&
                     clipShape->writeClip(buffer, context, ObjMask::TextClip::MayOutline)))
        return false;
    bool ok;
    if ((flags & kBitmap) && decision.direction == 0 && upper) {
        // A choked mask: the whole mask in the trap's tints, then the choked mask in the
        // layer's own colour over it, so that only the band inside the edge keeps the trap.
        std::vector<int16_t> tints;
        paintTints(tints);
        ObjRef<ObjBitmap> own = ObjRef<ObjBitmap>::adopt(upper->getBitmap());
        LayerColor* colour = upper->getLayerColor();
        // The layer's own colour is laid back with the overprint settings of its fill, so that the
        // repainted part behaves on the page as the object itself does.
        const bool op = upper->gstate() && upper->gstate()->overprint(PaintSide::Fill);
        const bool opm = upper->gstate() && upper->gstate()->overprintModeOne();
        ok = own && colour && int32_t(tints.size()) >= context.inkCount() &&
             own->writeTrap(buffer, context, tints.data(), {.fill = true}) &&
             shape->beginOutput(buffer, context, {.fill = true}, 0) &&
             shape->writePainted(buffer, context, *colour,
                                 {.fill = true, .overprint = op, .overprintMode = opm}) &&
             shape->endOutput(buffer, context, {.fill = true});
    } else if (decision.mode == 1 || !upper) {
        // A flat trap colour fills the outline in the trap's tints.
        std::vector<int16_t> tints;
        paintTints(tints);
        // writeTrap gets a bare pointer without a length, so the list must hold one tint per ink
        // before it is passed. A shorter list paints nothing and still counts as success, whereas
        // the bitmap route above reports failure.
        ok = int32_t(tints.size()) < context.inkCount() ||
             paint->writeTrap(buffer, context, tints.data(), {.fill = true});
    } else {
        // The other modes: each side repaints its own content, its inks split by the decision,
        // into the outline (images, shadings and forms keep their own pixels there).
        ok = upper->paintTrap(buffer, context, lower, decision, paint,
                              coversLower(context.inkCount()), Layer::PaintedBy::Upper, all);
    }
    // States close in the reverse of the order they were opened: the clip outline's Q inside the
    // mark, then EMC, then the Q of the text choke, which was pushed before the mark.
    return ok && popState(buffer, context, clipped) && buffer.Write("EMC\n") &&
           popState(buffer, context, bool(glyphs));
}

// Fields are filled while the tokens are being read, so a false return can leave the trap half
// changed. The caller should use the values only after true, apart from mode 5, which tells a
// foreign tag from a damaged trap mark.
bool ContMod::readMark(int32_t version, int32_t inkCount, const PDFToken* tk, int32_t top,
                       int64_t* upperNumber, int64_t* lowerNumber) {
    *upperNumber = -1;
    *lowerNumber = -1;
    auto isName = [&](int32_t i, const char* n) {
        return i >= 0 && i < top && tk[i].kind == PDFToken::kName && tk[i].text == n;
    };
    auto isInt = [&](int32_t i) { return i >= 0 && i < top && tk[i].kind == PDFToken::kInteger; };
    auto isNum = [&](int32_t i) { return i >= 0 && i < top && tk[i].isNumber(); };
    auto width = [&](int32_t i) {
        return float(tk[i].getFixed() / 65536.0 * kMicronsPerPointTrap);
    };
    // Only the first ten characters are compared, so a longer name that begins with the tag is
    // accepted as well.
    if (top < 1 || tk[0].kind != PDFToken::kName || tk[0].text.compare(0, 10, "/KRVS_Trap") != 0) {
        decision.mode = 5;
        return false;
    }
    // Token 1 opens the property list ("<<").
    if (top < 5 || tk[2].kind != PDFToken::kName || !isNum(3))
        return false;
    widthX = widthY = width(3);
    int32_t f;
    if (isName(2, "/WX")) {
        // The height must follow its width, with its own value.
        if (!isName(4, "/WY") || !isNum(5))
            return false;
        widthY = width(5);
        f = 6;
    } else if (isName(2, "/W")) {
        f = 4;
    } else {
        return false;
    }
    const char* keys[4] = {"/D", "/M", "/T", "/B"};
    int64_t values[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k, f += 2) {
        // Every key must stand at its expected place with an integer behind it; a missing or
        // swapped key rejects the whole mark.
        if (f >= top - 2 || !isName(f, keys[k]) || !isInt(f + 1))
            return false;
        values[k] = tk[f + 1].value;
    }
    decision.direction = int32_t(values[0]);
    decision.mode = int32_t(values[1]);
    *upperNumber = values[2];
    *lowerNumber = values[3];
    // Later code compares these two numbers directly, so values outside 0 to 2 and 0 to 4 are
    // refused here. Mode 5 stays reserved for a tag that is no trap.
    if (decision.direction < 0 || decision.direction > 2 || decision.mode < 0 || decision.mode > 4)
        return false;
    // The token list delivers the brackets as name tokens, which is why they are compared as text.
    if (f >= top - 3 || !isName(f, "/S") ||
        !(tk[f + 1].kind == PDFToken::kName && tk[f + 1].text == "["))
        return false;
    const int32_t first = f + 2;
    const int32_t n = inkCount < 0 ? 0 : inkCount;
    // An array shorter than the ink count is allowed, and the inks it does not reach keep -1.
    decision.tints.assign(size_t(n), -1);
    int32_t count = 0;
    while (first + count < top - 1 && tk[first + count].isNumber())
        ++count;
    // Exactly one value per ink at most: a longer array is no mark of this table.
    if (!isName(first + count, "]") || count > n)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // Values are 16.16 fixed point, so 1.0 is 65536. The codes 3 and 2 are tested before the
        // range check, which would refuse them. A real tint is scaled to 10000 and rounded: 0.25
        // is 16384 and gives 2500, while 1.5 rejects the mark. In mode 0 before version 20, a 2 is
        // read as tint 0 instead of an ink left alone.
        const ASFixed v = tk[first + i].getFixed();
        int16_t t;
        if (v == 3 * 65536)
            t = 10001;
        else if (v == 2 * 65536)
            t = version < 20 && decision.mode == 0 ? int16_t(0) : int16_t(-1);
        else if (v < 0 || v > 65536)
            return false;
        else
            t = int16_t(std::trunc(v / 65536.0 * 10000 + 0.5));
        decision.tints[size_t(i)] = t;
    }
    // The closing ">>" follows.
    f = first + count + 1;
    if (f > top - 1)
        return false;
    // A key that is absent leaves its field untouched. That matches what writeMark omits only if
    // the trap still has its default flags and mitre limit when reading starts.
    if (isName(f, "/Z")) {
        if (!isInt(f + 1))
            return false;
        flags = uint16_t(tk[f + 1].value & 0xFFFF);
        f += 2;
    }
    if (isName(f, "/ML")) {
        if (!isInt(f + 1))
            return false;
        miterLimit = uint16_t(tk[f + 1].value & 0xFFFF);
    }
    return true;
}

bool ContMod::writeInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour,
                            int32_t percent) {
    if (!shape || flags == 0)
        return true;
    double c = 0;
    if (percent > 100) {
        // The sum of both widths is twice their mean. With widths of 100 and 150 percent this is
        // 200 * 50 / 100 = 100 micrometres, converted to points; a direction other than 1 halves
        // it to 50. At 100 percent or less the line stays 0 and the outline is only filled.
        c = (double(widthX) + widthY) * (percent - 100) / 100 * kPointsPerMicronTrap;
        if (decision.direction != 1)
            c /= 2;
    }
    const double line = c > 0.001 ? c : 0;
    auto paint = [&](double width) {
        return shape->beginOutput(buffer, context, {.fill = true}, width > 0.001 ? width : 0) &&
               shape->writePainted(buffer, context, colour,
                                   {.fill = true, .fillAndStroke = percent > 100}) &&
               shape->endOutput(buffer, context, {.fill = true});
    };
    if (flags & kStroke) {
        // As the trap paints: a choke within the object, else on the stroke's own side.
        ObjRef<ObjMask> mask = ObjRef<ObjMask>::adopt(
            upper && decision.direction == 0 ? upper->getClipShape(ClipCache::Use) : nullptr);
        // The mask and the clip outline share one pushed state, and their clips intersect. In the
        // choke case the paint call below doubles c, which undoes the halving above: the example's
        // 50 becomes 100 again.
        const bool pushed = mask || clipShape;
        if (pushed && !pushState(buffer, context))
            return false;
        if ((clipShape && !clipShape->writeClip(buffer, context, ObjMask::TextClip::MayOutline)) ||
            (mask && !mask->writeClip(buffer, context, ObjMask::TextClip::MayOutline)) ||
            !paint(mask ? 2 * c : c))
            return false;
        return popState(buffer, context, pushed);
    }
    if ((flags & kBitmap) && decision.direction == 0 && upper) {
        // The whole mask in the colour, the choked mask in the layer's own colour over it.
        ObjRef<ObjBitmap> own = ObjRef<ObjBitmap>::adopt(upper->getBitmap());
        LayerColor* mine = upper->getLayerColor();
        // Without a bitmap or a colour of its own the trap falls through to the plain fill below;
        // writeFormContent returns false in the same situation.
        if (own && mine)
            return own->beginOutput(buffer, context, {.fill = true}, line) &&
                   own->writePainted(buffer, context, colour, {.fill = true}) &&
                   own->endOutput(buffer, context, {.fill = true}) &&
                   shape->beginOutput(buffer, context, {.fill = true}, line) &&
                   shape->writePainted(buffer, context, *mine, {.fill = true}) &&
                   shape->endOutput(buffer, context, {.fill = true});
    }
    return shape->beginOutput(buffer, context, {.fill = true}, line) &&
           shape->writePainted(buffer, context, colour,
                               {.fill = true, .fillAndStroke = percent > 100}) &&
           shape->endOutput(buffer, context, {.fill = true});
}

// No state is pushed around the clips set here. PDF restores the graphics state once a form has
// been painted, so they end with the form; content written elsewhere needs its own q and Q around
// this call.
bool ContMod::writeFormContent(PDFContentBuf& buffer, TrapEnter& out, const ObjRect& box,
                               LayerColor& colour, TrapColor& table) {
    auto fill = [&](ObjMask& m, LayerColor& c) {
        return m.beginOutput(buffer, out, {.fill = true}, 0) &&
               m.writePainted(buffer, out, c, {.fill = true}) &&
               m.endOutput(buffer, out, {.fill = true});
    };
    const bool bitmap = (flags & kBitmap) && upper;
    if (bitmap && !lower && upper->trapInfo()) {
        // What the layers above paint over the mask hides that part of the trap: the view
        // shows the highlight only where the trap itself shows.
        const std::vector<Layer*> above = itemsOf<Layer>(&upper->trapInfo()->above);
        // Successive clips in PDF intersect, so the layers add up: what remains visible lies
        // outside all the masks applied here.
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            Layer* k = *it;
            if (!k->clipsHaveOutlines() || !k->canTrapAgainst(table, upper))
                continue;
            // The overlap only decides whether this layer matters at all; one that misses the box,
            // or touches it by 0.001 or less, adds no clip.
            ObjRef<ObjRect> kb = ObjRef<ObjRect>::adopt(k->getBBox());
            ObjRect overlap(box);
            if (!kb || !overlap.intersect(*kb) || overlap.x1 - overlap.x0 <= 0.001 ||
                overlap.y1 - overlap.y0 <= 0.001)
                continue;
            // The outside of the layer's mask, within the whole trap's box (grown by 1 mm): an
            // outer rectangle of the overlap alone would cut away the rest of the trap.
            ObjRef<ObjMask> m = ObjRef<ObjMask>::adopt(k->getClipShape(ClipCache::Use));
            if (!m || !m->writeInverseClip(box, buffer, ObjMask::OwnOperators::MayOutline))
                return false;
        }
    }
    if (clipShape && !clipShape->writeClip(buffer, out, ObjMask::TextClip::MayOutline))
        return false;
    if (bitmap) {
        // Two steps, so that only the band between the mask and its choked or spread copy
        // keeps the colour: the larger of the two in the colour, the smaller in the layer's.
        ObjRef<ObjBitmap> own = ObjRef<ObjBitmap>::adopt(upper->getBitmap());
        LayerColor* mine = upper->getLayerColor();
        if (!own || !mine)
            return false;
        return decision.direction != 0 ? fill(*shape, colour) && fill(*own, *mine)
                                       : fill(*own, colour) && fill(*shape, *mine);
    }
    if ((flags & kStroke) && decision.direction != 2 && upper && upper->isColorLayer()) {
        ObjRef<ObjMask> mask = ObjRef<ObjMask>::adopt(upper->getClipShape(ClipCache::Use));
        LayerColor* mine = upper->getLayerColor();
        // For spread text the glyphs are painted back over the stroke, which hides its inner half
        // without needing an inverse clip of the text.
        if (mask && mine && decision.direction == 1 && mask->isText() && shape->isStroke())
            return fill(*shape, colour) && fill(*mask, *mine);
        if (mask && decision.direction == 1) {
            // The inverse clip needs an outer rectangle well clear of the band, so the box grows
            // by 1000 on each side: 0 to 500 becomes -1000 to 1500. The object's inside is then
            // cut away and only the outer part of the stroke is filled.
            ObjRect grown(box.x0 - 1000, box.y0 - 1000, box.x1 + 1000, box.y1 + 1000);
            return mask->writeInverseClip(grown, buffer, ObjMask::OwnOperators::MayOutline) &&
                   fill(*shape, colour);
        }
        if (mask && decision.direction == 0)
            return mask->writeClip(buffer, out, ObjMask::TextClip::MayOutline) &&
                   fill(*shape, colour);
    }
    return fill(*shape, colour);
}

// The null object comes back if there is no shape, page or box, or if the painting fails. The
// dictionary is created only after the painting has succeeded, so a failure leaves no half-built
// form in the document.
CosObj ContMod::makeForm(Page& page, LayerColor& colour, TrapColor& table) {
    if (!shape || !page.pdPage())
        return CosNewNull();
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    if (!box)
        return CosNewNull();
    PDFContentBuf buffer(page.tempFolder().c_str(), 100000);
    TrapEnter out(page.pdPage(), table);
    if (!writeFormContent(buffer, out, *box, colour, table))
        return CosNewNull();
    CosObj pageDict = PDPageGetCosObj(page.pdPage());
    CosDoc doc = CosObjGetDoc(pageDict);
    auto clampPoints = [](double v) {
        return std::max(-32767.0, std::min(32767.0, std::trunc(v)));
    };
    // The far edges get 1 added before truncation, so rounding cannot move them inwards: 283.4
    // becomes 284. With the identity matrix below, the box is in the same page coordinates as the
    // painting.
    const double bbox[4] = {clampPoints(box->x0 * kPointsPerMicronTrap),
                            clampPoints(box->y0 * kPointsPerMicronTrap),
                            clampPoints(box->x1 * kPointsPerMicronTrap + 1),
                            clampPoints(box->y1 * kPointsPerMicronTrap + 1)};
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    CosObj form = CosNewDict(doc, false, 6);
    pdfDictPut(form, "Type", CosNewName(doc, false, ASAtomFromString("XObject")));
    pdfDictPut(form, "Subtype", CosNewName(doc, false, ASAtomFromString("Form")));
    pdfDictPut(form, "FormType", CosNewInteger(doc, false, 1));
    pdfDictPut(form, "BBox", pdfNewNumberArray(doc, 4, bbox, CosStorage::Direct));
    pdfDictPut(form, "Matrix", pdfNewNumberArray(doc, 6, identity, CosStorage::Direct));
    CosObj resources = pdfDictGet(pageDict, "Resources");
    // Names used in a form's content are looked up in the form's own resources, so the page's are
    // copied in. A page dictionary with no Resources dictionary of its own gives a form without
    // that entry.
    if (CosObjGetType(resources) == CosDict)
        pdfDictPut(form, "Resources", pdfCopyObject(doc, resources));
    return trapContentStream(doc, buffer, 1024, form);
}
