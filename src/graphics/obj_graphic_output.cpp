// Content output of filled graphics: outlines, painted fills, trap inks and clips.
#include "graphics/obj_graphic.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/obj_rect.h"
#include "graphics/obj_box.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/pdf_content_buf.h"

// With ByNesting, each item is turned so that contours of odd rank run with positive area and
// those of even rank with negative area, which makes holes stay open under the nonzero rule. A
// single item, or a graphic that got no ranks, is written in its own direction.
bool ObjGraphic::writePath(PDFContentBuf& buffer, Orient orient, OwnOperators) {
    const bool byNesting = orient == Orient::ByNesting;
    if (byNesting && itemCount() > 1)
        computeRanks();
    const bool oriented = byNesting && itemCount() > 1 && hasRanks();
    const std::vector<ObjGeom*> all = itemVector();
    for (int32_t i = 0; i < int32_t(all.size()); ++i) {
        ObjGeom* item = all[size_t(i)];
        bool reverse = false;
        // A hole of rank 2 with area +50 gives false != true and is reversed; a contour of rank 1
        // with area +50 gives true != true and stays as drawn.
        if (oriented)
            reverse = (ranks()[size_t(i)] % 2 == 1) != (item->area() > 0);
        if (!item->writePath(buffer,
                             reverse ? ObjGeom::Direction::Reversed : ObjGeom::Direction::Forward))
            return false;
    }
    return true;
}

// The colour operators go out before the path, because PDF allows none between the construction of
// a path and its painting operator. fillAndStroke counts only together with fill.
bool ObjGraphic::writePainted(PDFContentBuf& buffer, ObjOutputContext& context,
                              ObjLayerColor& color, PaintedOptions how) {
    const bool fill = how.fill, fillAndStroke = how.fillAndStroke;
    const int32_t op = how.overprint, opm = how.overprintMode;
    if (fill) {
        if (!color.writeColor(buffer, context, PaintSide::Fill, op, opm))
            return false;
        if (fillAndStroke && !color.writeColor(buffer, context, PaintSide::Stroke, op, opm))
            return false;
    } else if (!color.writeColor(buffer, context, PaintSide::Stroke, op, opm)) {
        return false;
    }
    // Only a fill depends on the winding of its contours, so a stroke keeps the drawn direction.
    if (!writePath(buffer, fill ? Orient::ByNesting : Orient::AsDrawn,
                   how.forceNative ? OwnOperators::Forced : OwnOperators::MayOutline))
        return false;
    return buffer.Write(fill ? (fillAndStroke ? "B\n" : "f\n") : "S\n");
}

// W clips by the nonzero rule, hence the orientation by nesting; n ends the path without painting
// it.
bool ObjGraphic::writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form) {
    return writePath(buffer, Orient::ByNesting,
                     form == TextClip::AsText ? OwnOperators::Forced : OwnOperators::MayOutline) &&
           buffer.Write("W n\n");
}

// Clips to everything outside the graphic. The surrounding box runs backwards and adds -1 to the
// winding, an outer contour adds +1: inside the contour the sum is 0 and nothing shows, around it
// and in its holes it is -1 and painting shows.
bool ObjGraphic::writeInverseClip(const ObjRect& r, PDFContentBuf& buffer, OwnOperators forcing) {
    if (!_bounds)
        boundsFromItems();
    ObjRect b(r);
    // The box has to enclose the graphic as well as r; a contour reaching beyond it would have
    // winding +1 there and let paint through.
    if (_bounds)
        b.unite(*_bounds);
    // The margin is 1000 on each side, so the size grows by 2000: 0 to 5000 becomes -1000 to 6000.
    ObjBox box(b.x0 - 1000, b.y0 - 1000, (b.x1 - b.x0) + 2000, (b.y1 - b.y0) + 2000);
    if (!box.writePath(buffer, ObjGeom::Direction::Reversed))
        return false;
    // writePath leaves a lone item in its own direction, so it is oriented here. With negative
    // area it would otherwise wind the same way as the box, and its inside would stay visible.
    if (itemCount() == 1) {
        ObjGeom* item = itemAt(0);
        if (!item->writePath(buffer, item->area() < 0 ? ObjGeom::Direction::Reversed
                                                      : ObjGeom::Direction::Forward))
            return false;
    } else if (!writePath(buffer, Orient::ByNesting, forcing)) {
        return false;
    }
    return buffer.Write("W n\n");
}

namespace {

bool writeComponents(PDFContentBuf& buffer, const double* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // The limit keeps v * 65536 within the 32 bits of an ASFixed; 0.5 becomes 32768.
        const double v = std::clamp(values[i], -32767.0, 32767.0);
        const ASFixed f = ASFixed(roundAway(v * 65536));
        if (!buffer.putFixed(f, 3) || !buffer.Write(" "))
            return false;
    }
    return true;
}

} // namespace

// The path is written inside the callback because a painting operator uses it up, and
// writeTrapPaintings may paint several times, once per colour.
bool ObjGraphic::writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                           Paint paint) {
    const char* op = paint.fill ? "f\n" : "S\n";
    return writeTrapPaintings(
        buffer, context, inks, paint.fill, [] { return true; },
        [&] {
            return writePath(buffer, paint.fill ? Orient::ByNesting : Orient::AsDrawn,
                             paint.forceNative ? OwnOperators::Forced : OwnOperators::MayOutline) &&
                   buffer.Write(op);
        });
}

// Paints one shape with ink amounts in ten-thousandths, where a negative amount leaves that ink as
// it lies beneath. One colour space for all inks is tried first; failing that, the process inks
// are painted together and the other inks one by one, overprinting what is already there.
bool writeTrapPaintings(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                        bool fill, const std::function<bool()>& begin,
                        const std::function<bool()>& paint, TrapColourSide colourSide) {
    const bool fillColour = colourSide == TrapColourSide::Fill;
    // The side whose overprint flag decides is fixed before fill is widened to mean the side of
    // the colour.
    const bool overprintFill = fill;
    fill = fill || fillColour; // from here on: the side the colour goes to
    const int mode = fill ? 0 : 1;
    ObjOutputState& st = context.state();
    ObjOutputColor& col = st.color[mode];
    bool ok = buffer.ensureRoom(500);
    int32_t pos[4];
    context.processPositions(pos);
    const bool inOrder =
        context.processOnly() || (pos[0] == 0 && pos[1] == 1 && pos[2] == 2 && pos[3] == 3);
    const int32_t n = context.inkCount();
    // Both stay true when all amounts are 0, the case in which the shape only erases.
    bool allPos = true, allNonPos = true;
    for (int32_t i = 0; i < n; ++i) {
        allPos = allPos && inks[i] >= 0;
        allNonPos = allNonPos && inks[i] <= 0;
    }
    bool& modeOverprint = overprintFill ? st.fillOverprint : st.strokeOverprint;
    // Overprint is wanted exactly when some ink is negative, so equality here means the current
    // state is the wrong one. For {5000, -1} allPos is false, and a state with overprint off is
    // switched on.
    if (ok && modeOverprint == allPos) {
        st.fillOverprint = st.strokeOverprint = !allPos;
        ok = context.overprintStates({.overprint = true});
        if (ok) {
            ok = buffer.putName(context.overprintName(!allPos), " gs\n");
        }
    }
    // In overprint mode 1 a DeviceCMYK component of 0 would leave the ink beneath, but an amount
    // of 0 has to remove it here.
    if (ok && st.overprintMode1) {
        st.overprintMode1 = false;
        ok = context.overprintStates({.overprintMode = true});
        if (ok) {
            ok = buffer.putName(context.overprintModeName(false), " gs\n");
        }
    }
    if (!ok || !begin())
        return false;
    // Records the colour in the output state, so that the state agrees with the operators written
    // next.
    auto setColour = [&](const char* space, bool cmyk, const double* comps, int32_t count,
                         const char* colorName) {
        col.spaceName = space;
        col.cmyk = cmyk;
        col.count = std::min<int32_t>(count, 32);
        std::copy(comps, comps + col.count, col.components);
        col.colorName = colorName;
        col.pattern = nullptr;
    };
    auto writeColour = [&](bool spaceOperator) {
        if (col.cmyk)
            return writeComponents(buffer, col.components, col.count) &&
                   buffer.Write(fill ? "k\n" : "K\n");
        return buffer.putName(col.spaceName, fill ? " cs " : " CS ") && writeComponents(buffer, col.components, col.count) &&
               buffer.Write(fill ? "scn\n" : "SCN\n");
    };
    if (!context.processOnly()) {
        double comps[32];
        int32_t count = 0;
        bool cmyk = false;
        const char* space =
            context.colourSpaceFor(inks, comps, &count, inOrder, allPos, allNonPos, &cmyk);
        if (space) {
            for (int32_t i = 0; i < count; ++i)
                comps[i] /= 10000;
            setColour(space, cmyk, comps, count, nullptr);
            return writeColour(true) && paint();
        }
    }
    bool painted = false;
    if (inOrder && n >= 4) {
        const int16_t c = inks[0], m = inks[1], y = inks[2], k = inks[3];
        // When only later inks have an amount, their first painting runs without overprint and
        // already clears the process inks.
        const bool skip = allPos && !allNonPos && c == 0 && m == 0 && y == 0 && k == 0;
        // One bit per process ink that takes part: amounts 5000, -1, 0, -1 give 1 + 4 = 5 and the
        // components 0.5 and 0.
        const int32_t flags = (c >= 0) + 2 * (m >= 0) + 4 * (y >= 0) + 8 * (k >= 0);
        if (!skip && flags != 0) {
            double comps[4];
            int32_t count = 0;
            for (int i = 0; i < 4; ++i)
                if (inks[i] >= 0)
                    comps[count++] = inks[i] / 10000.0;
            if (flags == 15) {
                setColour("DeviceCMYK", true, comps, 4, nullptr);
            } else {
                const char* space = context.processSpace(flags);
                if (!space)
                    return false;
                setColour(space, false, comps, count, nullptr);
            }
            if (!writeColour(true) || !paint())
                return false;
            painted = true;
            // One painting has now cleared the other inks, so with no negative amount the inks at
            // 0 need no painting of their own below.
            allNonPos = false;
        }
    }
    if (context.processOnly())
        return true;
    for (int32_t i = 0; i < n; ++i) {
        const char* space = context.inkSpaceName(i);
        if (!space || !*space)
            continue;
        if (inOrder && i < 4)
            continue;
        const int16_t v = inks[i];
        // An ink at 0 is painted only where nothing else would clear it: when some ink is
        // negative, so that overprint is on, or when all are 0 and nothing has been painted yet.
        if (!(v > 0 || (v == 0 && (!allPos || allNonPos))))
            continue;
        if (!buffer.ensureRoom(500))
            return false;
        // From the second painting on, overprint must be on or it would erase the ones before.
        // modeOverprint refers to the state just set, so the switch is written once.
        if (painted && !modeOverprint) {
            st.fillOverprint = st.strokeOverprint = true;
            if (!context.overprintStates({.overprint = true}))
                return false;
            if (!buffer.putName(context.overprintName(true), " gs\n"))
                return false;
        }
        const double comp = v / 10000.0;
        setColour(space, false, &comp, 1, context.inkName(i));
        if (!buffer.putName(space, fill ? " cs " : " CS ") || !writeComponents(buffer, &comp, 1) ||
            !buffer.Write(fill ? "scn\n" : "SCN\n") || !paint())
            return false;
        painted = true;
        allNonPos = false;
    }
    return true;
}
