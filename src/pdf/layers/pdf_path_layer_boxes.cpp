// The path layer against boxes of the page: covered areas and sizes per shape, cutting
// rectangles to a box or clip, clips that cut nothing, and the margin test at a box edge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "base/obj_trfm.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_shade_layer.h"
#include "pdf/layers/rectangle_set.h"

namespace {

// 0.01 and 0.03 points in 16.16.
constexpr ASFixed kHundredth = 655;
constexpr ASFixed kThreeHundredths = 1965;

// Fixed (left, top, right, bottom) to points (x0, y0, x1, y1).
void toPoints(const ASFixed f[4], double out[4]) {
    // Fixed boxes keep top at index 1 and bottom at index 3, so the two swap places here: {65536,
    // 131072, 196608, 0} becomes {1, 0, 3, 2}.
    out[0] = f[0] / 65536.0;
    out[1] = f[3] / 65536.0;
    out[2] = f[2] / 65536.0;
    out[3] = f[1] / 65536.0;
}

} // namespace

// ---- Path layers ----

std::vector<std::array<ASFixed, 4>> PDFPathLayer::subpathBoxes(const PDFLineState* line) const {
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    std::vector<std::array<ASFixed, 4>> boxes;
    const int n = static_cast<int>(path_.kinds().size());
    size_t c = 0;
    for (int i = 0; i < n;) {
        int ops = 0, coords = 0;
        getSubpathLength(path_.kinds().data(), n, i, &ops, &coords);
        // A zero operator count would keep the loop at the same i for good, and too few
        // coordinates would read past the array, so the walk ends with the boxes found so far.
        if (ops <= 0 || c + static_cast<size_t>(coords) > path_.coords().size())
            break;
        std::array<ASFixed, 4> box{};
        // Without a line state, bit 2 is cleared from the flags and the width ignored, which gives
        // the bare geometry. With one, the box includes the line width.
        getPathFixedBBox(m, line, path_.kinds().data() + i, ops, path_.coords().data() + c, coords,
                         line ? flags_ : (flags_ & ~2), box.data(),
                         line ? LineWidth::Included : LineWidth::Ignored);
        // Empty boxes are left out, so an index in the result need not match the subpath's index
        // in the path.
        if (!isEmptyFixedRect(box.data()))
            boxes.push_back(box);
        i += ops;
        c += static_cast<size_t>(coords);
    }
    return boxes;
}

// No matrix counts as axis-aligned. A rectangle under a slanting matrix fails, since its box would
// cover more than the shape does.
bool PDFPathLayer::isPlainRectangle() {
    const double* m = findMatrix();
    return (!m || isAxisAligned(m)) &&
           isRectanglePath(path_.kinds().data(), static_cast<int>(path_.kinds().size()),
                           path_.coords().data(), static_cast<int>(path_.coords().size()));
}

// True means the box stands for exactly the area painted or clipped. A stroke or an inexact clip
// would break that, so either one fails.
bool PDFPathLayer::isRectangular() {
    return clipExact_ && !isStroked() && (isFilled() || isClip()) && isPlainRectangle();
}

// Takes page coordinates and maps box in place to the path's own space. If the matrix can't be
// inverted, the path stays as it was. For a clip, setPath also renews the clip boxes of the layers
// it governs.
bool PDFPathLayer::setRectangleFromPage(double box[4]) {
    if (!InverseMapBBox(findMatrix(), box))
        return false;
    const ASInt32 kind = PDFParse::kRectangle;
    const double rect[4] = {box[0], box[1], box[2] - box[0], box[3] - box[1]};
    setPath(&kind, 1, rect, 4);
    return true;
}

void PDFPathLayer::addBBoxTo(RectangleSet& set) {
    if (!isFilled() && !isStroked())
        return;
    const PDFLineState* line = findLineState();
    PDFLineState plain;
    // Separate shapes of one path cover only their own boxes (within the clip box).
    for (auto& b : subpathBoxes(line ? line : &plain)) {
        // The clip comes off before the box is added, so the set holds no area that the clip
        // hides. A shape wholly outside the clip becomes empty and is skipped.
        if (clipBox())
            intersectFixedRect(b.data(), clipBox());
        if (isEmptyFixedRect(b.data()))
            continue;
        double box[4];
        toPoints(b.data(), box);
        set.add(box, 0.01);
    }
}

// One subpath that meets the set is enough for true; the others need not meet it. Unlike
// addBBoxTo, the boxes are not cut to the clip first.
bool PDFPathLayer::isCoveredBy(RectangleSet& set) {
    if (!isFilled() && !isStroked())
        return false;
    const PDFLineState* line = findLineState();
    PDFLineState plain;
    for (const auto& b : subpathBoxes(line ? line : &plain)) {
        double box[4];
        toPoints(b.data(), box);
        if (set.intersects(box, 0.5))
            return true;
    }
    return false;
}

// Each subpath must fit by itself, with 0.05 points to spare: for w = 2, a width of 2.04 passes
// and 2.06 fails. A path with no boxes passes, and flags other than exactly 4 or 8 fail.
bool PDFPathLayer::isSmallerThan(double w, double h) {
    if (flags_ != 4 && flags_ != 8)
        return false;
    for (const auto& b : subpathBoxes(nullptr)) {
        double box[4];
        toPoints(b.data(), box);
        if (box[2] - box[0] > w + 0.05 || box[3] - box[1] > h + 0.05)
            return false;
    }
    return true;
}

bool PDFPathLayer::intersectsBox(const ASFixed box[4], BoxTest test) {
    const bool meets = PDFLayer::intersectsBox(box, test);
    // The base test sees one box around the whole path. Its "no" is final; its "yes" is refined
    // per subpath, because the gap between two distant shapes may be all that lies in the box.
    if (!meets || test == BoxTest::Bounds || path_.kinds().size() < 2 || isClip())
        return meets;
    PDFLineState line;
    if (const PDFLineState* l = findLineState())
        line = *l;
    // Miter spikes of a thin shape would reach far beyond what it paints.
    if (line.join == 0)
        line.miterLimit = std::min<ASFixed>(line.miterLimit, 2 << 16);
    for (auto& b : subpathBoxes(&line)) {
        // Strict comparisons: boxes that merely share an edge do not meet. Top is the larger
        // value, hence the swapped order for indices 1 and 3.
        if (!(b[0] < box[2] && box[0] < b[2] && b[3] < box[1] && box[3] < b[1]))
            continue;
        // A shape can meet the box and the clip in different places, so what counts is an area
        // common to all three.
        if (clipBox()) {
            intersectFixedRect(b.data(), box);
            intersectFixedRect(b.data(), clipBox());
            if (isEmptyFixedRect(b.data()))
                continue;
        }
        return true;
    }
    return false;
}

// True only when the path was replaced. A rectangle already inside the box, or one with nothing
// left after the cut, returns false and keeps its path.
bool PDFPathLayer::cropToBox(const double box[4]) {
    if (isStroked() || !(isFilled() || isClip()) || !isPlainRectangle())
        return false;
    double b[4];
    const double* m = findMatrix();
    getPathBBox(m ? m : kIdentityMatrix, nullptr, path_.kinds().data(),
                static_cast<int>(path_.kinds().size()), path_.coords().data(),
                static_cast<int>(path_.coords().size()), flags_, b, LineWidth::Ignored);
    if (b[0] >= box[0] && b[1] >= box[1] && b[2] <= box[2] && b[3] <= box[3])
        return false; // nothing sticks out
    b[0] = std::max(b[0], box[0]), b[1] = std::max(b[1], box[1]);
    b[2] = std::min(b[2], box[2]), b[3] = std::min(b[3], box[3]);
    if (b[0] >= b[2] || b[1] >= b[3])
        return false;
    return setRectangleFromPage(b);
}

// True means this layer no longer needs the clip: it fits within a hundredth of a point or has
// just been cut to fit. False leaves the path unchanged, and isRedundantClip then has to compare
// boxes instead.
bool PDFPathLayer::cropToClip(const ASFixed box[4]) {
    if (isStroked() || !isPlainRectangle())
        return false;
    ASFixed f[4];
    const double* m = findMatrix();
    getPathFixedBBox(m ? m : kIdentityMatrix, findLineState(), path_.kinds().data(),
                     static_cast<int>(path_.kinds().size()), path_.coords().data(),
                     static_cast<int>(path_.coords().size()), flags_, f, LineWidth::Ignored);
    // Each difference is how far one side sticks out. Smaller overhangs are accepted as they are,
    // which avoids rewriting the path for rounding noise.
    if (box[0] - f[0] > kHundredth || f[1] - box[1] > kHundredth || f[2] - box[2] > kHundredth ||
        box[3] - f[3] > kHundredth) {
        intersectFixedRect(f, box);
        if (isEmptyFixedRect(f) || f[0] == f[2] || f[1] == f[3])
            return false;
        double b[4];
        toPoints(f, b);
        if (!setRectangleFromPage(b))
            return false;
    }
    // f now holds the final box, so the layer's own clip can go too if it contains that box.
    if (clip_ && fixedBoxContains(clip_->data(), f, kThreeHundredths))
        clip_.reset();
    return true;
}

bool PDFPathLayer::isRedundantClip(const ASFixed pageBox[4]) {
    // Exact comparison: a path that paints as well as clips can't be dropped as a mere clip.
    if (flags_ != 16 && flags_ != 32)
        return false;
    ASFixed c[4];
    if (!isRectangular() || !getFixedBBox(c, LineWidth::Ignored))
        return false;
    // As the last layer of the list, the clip has nothing after it to cut.
    if (!next)
        return true;
    // The page lies well inside the clip: it cuts nothing there.
    if (pageBox[0] - c[0] > kThreeHundredths && c[1] - pageBox[1] > kThreeHundredths &&
        c[2] - pageBox[2] > kThreeHundredths && pageBox[3] - c[3] > kThreeHundredths)
        return true;
    // When the next layer is itself a clip and could be cut to this one, it does the work of both.
    if (next->isClip() && next->cropToClip(c))
        return true;
    // A clip acts until the restore that closes its own level. After save, restore, restore the
    // level goes 1, 0, -1, and the walk stops at -1.
    int level = 0;
    for (PDFLayer* l = next; l; l = l->next) {
        const Kind kind = l->getKind();
        if (kind == kSave) {
            ++level;
            continue;
        }
        if (kind == kRestore) {
            if (--level < 0)
                break;
            continue;
        }
        ASFixed b[4];
        // This changes the layer as it goes, and a layer already cut stays cut even if a later one
        // makes the result false.
        if (l->cropToClip(c))
            continue;
        if (kind == kShade) {
            // A shading's box is its clip's: only its unclipped area tells whether the clip
            // cuts it.
            std::memcpy(b, static_cast<PDFShadeLayer*>(l)->area(), sizeof b);
        } else if (!l->getFixedBBox(b, LineWidth::Included)) {
            continue;
        }
        // A single layer reaching past the clip by more than the tolerance is enough to keep it.
        if (!fixedBoxContains(c, b, kThreeHundredths))
            return false;
    }
    return true;
}

bool PDFPathLayer::touchesBoxEdge(const double x[4], double d) {
    // A plain filled rectangle is fully described by its box, so the base test does. Other shapes
    // are measured subpath by subpath below.
    if (isFilled() && !isStroked() && isRectangular())
        return PDFLayer::touchesBoxEdge(x, d);
    if (!isFilled() && !isStroked())
        return false;
    if (!paintsColorant(ASAtomNull, AllSeparation::Counted, CosNewNull()))
        return false;
    PDFLineState line;
    if (const PDFLineState* l = findLineState())
        line = *l;
    line.join = 1; // round: no miter spikes
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    // The small allowance outside the box edge, a tenth of the margin d.
    const double c = 0.1 * d;
    const int n = static_cast<int>(path_.kinds().size());
    size_t at = 0;
    for (int i = 0; i < n;) {
        int ops = 0, coords = 0;
        getSubpathLength(path_.kinds().data(), n, i, &ops, &coords);
        if (ops <= 0 || at + static_cast<size_t>(coords) > path_.coords().size())
            break;
        const ASInt32* kinds = path_.kinds().data() + i;
        const double* points = path_.coords().data() + at;
        i += ops;
        at += static_cast<size_t>(coords);
        ASFixed f[4];
        getPathFixedBBox(m, &line, kinds, ops, points, coords, flags_, f, LineWidth::Included);
        if (clipBox())
            intersectFixedRect(f, clipBox());
        if (isEmptyFixedRect(f))
            continue;
        double o[4];
        toPoints(f, o);
        const double cx = (o[0] + o[2]) / 2, cy = (o[1] + o[3]) / 2;
        // The centre must lie inside the box by more than c, which rules out shapes that sit
        // mostly beyond an edge.
        if (!(cx > x[0] + c && cx < x[2] - c && cy > x[1] + c && cy < x[3] - c))
            continue;
        if (!(o[2] - o[0] > 1.41732 || o[3] - o[1] > 1.41732))
            continue;
        // For a left edge at 0 and d = 10, c is 1, so a shape whose left side lies between -1 and
        // 10 is near. One that runs further out is not counted for that side.
        const bool near =
            (o[0] < x[0] + d && o[0] > x[0] - c) || (o[2] > x[2] - d && o[2] < x[2] + c) ||
            (o[1] < x[1] + d && o[1] > x[1] - c) || (o[3] > x[3] - d && o[3] < x[3] + c);
        if (!near)
            continue;
        if (isStroked() && isAxisAligned(m) && isRectanglePath(kinds, ops, points, coords)) {
            // A frame drawn on the box edge itself is no object near the edge.
            double b[4];
            // Measured without the line width, because the stroke spreads to both sides of the
            // frame's path and would shift the sides being compared.
            getPathBBox(m, nullptr, kinds, ops, points, coords, flags_, b, LineWidth::Ignored);
            if (std::abs(b[0] - x[0]) <= 0.3 && std::abs(b[1] - x[1]) <= 0.3 &&
                std::abs(b[2] - x[2]) <= 0.3 && std::abs(b[3] - x[3]) <= 0.3)
                continue;
        }
        return true;
    }
    return false;
}

// ---- Base, forms and lists ----

int PDFLayer::dropRedundantClipBox(const ASFixed*) {
    ASFixed b[4];
    // The clip box goes when it contains all that the layer paints, line width included. The
    // result is 0 or 1, so the list can add it up.
    if (!clip_ || isOperatorLayer() || !getFixedBBox(b, LineWidth::Included) ||
        !fixedBoxContains(clip_->data(), b, kThreeHundredths))
        return 0;
    clip_.reset();
    return 1;
}

int PDFShadeLayer::dropRedundantClipBox(const ASFixed*) {
    // The box of a shading is its clip; only an area inside the clip makes the clip idle.
    const ASFixed* clip = clipBox();
    if (!clip || !fixedBoxContains(clip, area_, kThreeHundredths))
        return 0;
    clip_.reset();
    return 1;
}

int PDFFormLayer::dropRedundantClipBox(const ASFixed* pageBox) {
    if (!isOpen() || !pageBox)
        return 0;
    // The form's inner list is cleaned by the same routine, which reaches nested forms through
    // this method. The form is marked modified only if something was dropped.
    const int n = list_.removeRedundantClips(pageBox);
    if (n > 0)
        markModified();
    return n;
}

int PDFLayerList::removeRedundantClips(const ASFixed pageBox[4]) {
    // The result counts dropped clip boxes and removed clip layers together.
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        n += l->dropRedundantClipBox(pageBox);
    // Removing one clip, or the cropping done while testing it, can make another redundant, so the
    // list is walked until a round removes nothing. Each further round needs a removal, so the
    // loop ends.
    for (bool removed = true; removed;) {
        removed = false;
        for (PDFLayer* l = first; l;) {
            if (l->isRedundantClip(pageBox)) {
                l = remove(l);
                removed = true;
                ++n;
            } else {
                l = l->next;
            }
        }
    }
    return n;
}
