/*
 * Runs a Type 3 glyph procedure and hands ObjChar one united outline. The base parser reads the
 * operators and calls endPath for paths and inlineImage for inline images; both build a shape,
 * bring it into glyph units and pass it to addToOutline. The clips collected by endPath are kept
 * in step with the graphics state by saveState and restoreState. A callback that returns false
 * fails the whole glyph, even when earlier shapes were collected. The flag set by d0 or d1 decides
 * whether colour matters, so it has to be set before the first paint.
 */
#include "graphics/type3_parse.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/obj_list.h"
#include "base/obj_trfm.h"
#include "geometry/lc_path_set.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_char.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "pdf/cos/cos_access.h"

namespace {

// A PDF matrix means x' = m0·x + m2·y + m4 and y' = m1·x + m3·y + m5; ObjTrfm takes the
// coefficients row by row, hence the reordering.
ObjTrfm matrixOf(const double m[6]) {
    return ObjTrfm(m[0], m[2], m[4], m[1], m[3], m[5]);
}

// The current matrix re-expressed for outlines built in micrometres: what it maps lands in
// hundredths of glyph-space units.
ObjTrfm glyphUnits(const double m[6]) {
    ObjTrfm t = matrixOf(m);
    t.pointsToMicrons();
    // A point is 25400/72, about 352.8 micrometres, and 352.8 · 72/254 = 100, so one unit becomes
    // 100.
    t.scale(0, 0, 72.0 / 254.0, 72.0 / 254.0, ObjTrfm::Applied::After);
    return t;
}

} // namespace

Type3Parse::Type3Parse(double tolerance, bool normalise)
    : _clip(2), _tolerance(tolerance), _normalise(normalise) {}

Type3Parse::~Type3Parse() {
    releaseOutline();
}

void Type3Parse::releaseOutline() {
    Object::Release(_outline);
    // Cleared because the destructor calls this again and must not release the same reference
    // twice.
    _outline = nullptr;
}

bool Type3Parse::saveState() {
    // Clips are held apart from the base parser's state; without this push and the matching pop, a
    // clip set between q and Q would still cut shapes after Q.
    _clip.push();
    return PDFParse::saveState();
}

bool Type3Parse::restoreState() {
    _clip.pop();
    return PDFParse::restoreState();
}

bool Type3Parse::setCharWidth(const double*) {
    _shapeOnly = false;
    return true;
}

bool Type3Parse::setCacheDevice(const double*) {
    _shapeOnly = true;
    return true;
}

// Only DeviceGray 0 counts; black in any other colour space is refused.
bool Type3Parse::isBlack(bool fill) {
    const PDFColorState& c = state().color;
    const PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    return space.kind() == PDFCSpace::kDeviceGray && (fill ? c.fill[0] : c.stroke[0]) == 0;
}

bool Type3Parse::addToOutline(ObjGraphic* shape) {
    if (!_outline) {
        _outline = shape;
        return true;
    }
    ObjGraphic* united = nullptr;
    const int code = _outline->booleanOp(*shape, ObjGraphic::kUnion, &united);
    // The reference is given up on success and failure alike, so callers must not use the shape
    // after the call. After a failure _outline keeps its earlier content.
    Object::Release(shape);
    if (code != 0 || !united) {
        Object::Release(united);
        return false;
    }
    Object::Release(_outline);
    _outline = united;
    return true;
}

// Outlines of strokes end at 32760 points: a stroke built finer than that would be cut off.
constexpr double kStrokeLimitMicrons = 11000000;

bool Type3Parse::endPath(ASInt32 flags) {
    const ObjTrfm current = matrixOf(state().matrix);
    const bool fill = flags & (kFillNonZero | kFillEvenOdd);
    const bool stroke = flags & kStroke;
    // Paths are built at 100 times their device scale for precision; a stroke of a glyph in a
    // 1000-unit space would pass the stroke's limit at that scale, so it is built coarser. The
    // matrix below undoes whatever scale was chosen.
    double s = 100 * current.getScale();
    if (stroke) {
        double extent = std::fabs(state().line.width);
        for (int i = 0; i < coordinateCount(); ++i)
            extent = std::max(extent, std::fabs(coordinates()[i]) + std::fabs(state().line.width));
        // For example, 1000 units at scale 1 with a thin pen make about 35 million micrometres at
        // s = 100, so s drops to about 31.
        if (extent * s * MICRONS_PER_POINT > kStrokeLimitMicrons)
            s = kStrokeLimitMicrons / (extent * MICRONS_PER_POINT);
    }
    const ObjTrfm scale(s, 0, 0, 0, s, 0);
    const bool clip = flags & (kClipNonZero | kClipEvenOdd);
    const bool nonZero = flags & (kFillNonZero | kClipNonZero);
    ObjTrfm m = glyphUnits(state().matrix);
    m.scale(0, 0, 1 / s, 1 / s, ObjTrfm::Applied::Before);
    bool failed = false;
    if (fill || stroke) {
        bool allClosed = true;
        auto* shape = new ObjGraphic(*this, fill ? PaintSide::Fill : PaintSide::Stroke, &allClosed,
                                     &scale, nullptr, {});
        if (_normalise && shape->normalize({.keepOpen = stroke, .nonzero = nonZero}) != 0)
            failed = true;
        // An empty path is no error: it adds nothing, and the clip and colour steps below still
        // run.
        if (failed || shape->itemCount() == 0) {
            Object::Release(shape);
            shape = nullptr;
        }
        if (shape && stroke) {
            auto* line = new ObjStroke(
                *shape, state().line,
                allClosed ? ObjStroke::PathClosure::Closed : ObjStroke::PathClosure::Open,
                int32_t(_tolerance),
                _normalise ? ObjStroke::Subpaths::ClosedRings : ObjStroke::Subpaths::OpenLines);
            line->scaleStroke(s);
            line->updateBounds();
            ObjGraphic* outline = line->toGraphic(OutlineJoin::Unite);
            Object::Release(line);
            Object::Release(shape);
            shape = outline;
        }
        if (shape) {
            shape->dropBounds();
            shape->transform(m, EmptyItems::Kept);
            shape->updateBounds();
        }
        if (shape && _normalise && _clip.current()) {
            ObjList* set = _clip.current();
            // The cuts are chained, each working on the result of the one before; once nothing is
            // left, shape is null and the loop ends.
            for (int32_t i = 0; i < set->count() && shape; ++i) {
                auto* c = static_cast<ObjMask*>(set->at(i));
                if (!c->isGraphic())
                    continue;
                ObjGraphic* cut = nullptr;
                if (static_cast<ObjGraphic*>(c)->booleanOp(*shape, ObjGraphic::kIntersect, &cut) ==
                    0) {
                    Object::Release(shape);
                    shape = cut && cut->itemCount() > 0 ? cut : nullptr;
                    if (!shape)
                        Object::Release(cut);
                } else {
                    Object::Release(cut);
                }
            }
        }
        if (shape && !addToOutline(shape))
            failed = true;
    }
    // Comes after painting, as PDF requires: the new clip affects later paths, not the fill or
    // stroke of this one.
    if (clip && !failed) {
        auto* area = new ObjGraphic(*this, PaintSide::Fill, nullptr, &scale, nullptr, {});
        if (_normalise && area->normalize({.nonzero = nonZero}) != 0)
            area->clear();
        if (area->itemCount() > 0) {
            area->dropBounds();
            area->transform(m, EmptyItems::Kept);
            area->updateBounds();
            _clip.addClip(area, nullptr);
        }
        Object::Release(area);
    }
    // A path that only clips uses no colour and passes. A glyph that set neither d0 nor d1 is held
    // to black, because _shapeOnly starts false.
    const bool colourOk = _shapeOnly || ((!fill || isBlack(true)) && (!stroke || isBlack(false)));
    if (failed || !colourOk)
        return false;
    return PDFParse::endPath(flags);
}

bool Type3Parse::inlineImage() {
    // Set before the tests, so hasImage() is true even for an image that is refused.
    _hasImage = true;
    const ImageAttrs& a = imageAttrs();
    if (!a.imageMask || a.interpolate || a.width <= 0 || a.height <= 0)
        return false;
    bool ok = false;
    try {
        // Rows are padded to whole bytes: 10 samples take 2 bytes.
        const size_t rowBytes = (size_t(a.width) + 7) / 8;
        if (inlineData().size() < rowBytes * size_t(a.height) ||
            size_t(inlineDataLength()) < rowBytes * size_t(a.height))
            return false;
        // Samples of 0 paint unless Decode turns the mask round.
        const bool zeroPaints = !(a.hasDecode && a.decode[0] >= a.decode[1]);
        bool converted = false;
        ObjRef<Mask_2D> mask = ObjRef<Mask_2D>::adopt(new Mask_2D(
            100, a.width, a.height, inlineData().data(),
            zeroPaints ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits, &converted, 0));
        MemPool pool = scratchPool();
        LC_PathSet* traced =
            converted && pool.buffer
                ? mask->trace(&pool, 20, Mask_2D::TraceStart::BySize, Mask_2D::TraceLimits::Applied)
                : nullptr;
        if (traced && traced->count > 0) {
            ObjTrfm t;
            // The tracing has 100 units per sample. The flip maps y to 100 · height − y; the next
            // scale turns 100 · width units into 352.8 micrometres, one point, so the mask fills
            // the unit square that the current matrix places.
            t.scale(0, 50.0 * a.height, 1, -1, ObjTrfm::Applied::After);
            t.scale(0, 0, 254.0 / 72.0 / a.width, 254.0 / 72.0 / a.height, ObjTrfm::Applied::After);
            t.concat(glyphUnits(state().matrix), ObjTrfm::Applied::After);
            auto* shape = new ObjGraphic(*traced, ObjGraphic::Ranks::None);
            shape->dropBounds();
            shape->transform(t, EmptyItems::Kept);
            shape->updateBounds();
            ok = addToOutline(shape);
        } else {
            // A mask that traces to no paths is blank and succeeds; a failed conversion, a missing
            // scratch buffer or a null trace is a refusal.
            ok = converted && traced;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        return false;
    return _shapeOnly || isBlack(true);
}

bool Type3Parse::runProcedure(CosObj fontDict, CosObj procedure) {
    bool good = setPage(nullptr) && beginForm("/Type3", procedure, FormClip::None);
    if (good) {
        // A glyph procedure finds its resources in the font dictionary.
        levels_[level_].resources = pdfDictGet(fontDict, "Resources");
        good = parseContents(procedure);
    }
    // Runs after a failure too, so the form is closed and the parser reset either way.
    endForm();
    reset();
    return good;
}

ObjChar::ObjChar(CosObj fontDict, CosObj procedure, double pdfWidth, bool* ok, Outline shape)
    : ObjChar(pdfWidth) {
    Type3Parse parser(200, shape == Outline::Normalised);
    const bool good = parser.runProcedure(fontDict, procedure);
    hasImage = parser.hasImage();
    // A procedure that paints nothing leaves ok true and the glyph without an outline; what a
    // failed parse had collected is dropped.
    if (good && parser.outline()) {
        parser.outline()->Retain();
        setOutline(parser.outline());
    }
    parser.releaseOutline();
    if (ok)
        *ok = good;
}
