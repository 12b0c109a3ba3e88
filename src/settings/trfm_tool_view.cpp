// TrfmTool in the host's page view: the box outlines as guide lines across the shown page's
// MediaBox, their hit test, and the mouse drag of an edge, a corner or the whole box with
// inverted feedback. Page points reach the host as 16.16 fixed values (DoubleToFixed).
#include <algorithm>
#include <cstdlib>

#include "base/fixed_point.h"
#include "settings/trfm_tool.h"

namespace {

constexpr int kTrfmNearPixels = 5;

// The line rectangle with left <= right and top <= bottom, at least one pixel each way, for
// the host's fills and inversions.
AVDevRect trfmPixelRect(const AVDevRect& r) {
    AVDevRect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    if (n.right == n.left)
        n.right = n.left + 1;
    if (n.bottom == n.top)
        n.bottom = n.top + 1;
    return n;
}

void trfmInvertLine(AVPageView pageView, const AVDevRect& r) {
    const AVDevRect n = trfmPixelRect(r);
    DURING
    AVPageViewInvertRect(pageView, &n, false);
    HANDLER
    END_HANDLER
}

bool trfmNear(int a, int b) {
    return std::abs(a - b) <= kTrfmNearPixels;
}

bool trfmBetween(int v, int a, int b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// One pixel of thickness on the side the rotation gives (rows: line; columns: 0, 90, 180,
// other rotations).
void trfmWiden(AVDevRect& r, int line, int rotation) {
    const int column = rotation == 0 ? 0 : rotation == 90 ? 1 : rotation == 180 ? 2 : 3;
    enum Side { kRightPlus, kTopMinus, kLeftMinus, kBottomPlus };
    static const Side table[4][4] = {
        {kRightPlus, kTopMinus, kLeftMinus, kBottomPlus},  // x0
        {kLeftMinus, kBottomPlus, kRightPlus, kTopMinus},  // x1
        {kTopMinus, kRightPlus, kBottomPlus, kLeftMinus},  // y0
        {kBottomPlus, kLeftMinus, kTopMinus, kRightPlus}}; // y1
    switch (table[line][column]) {
    case kRightPlus:
        r.right += 1;
        break;
    case kTopMinus:
        r.top -= 1;
        break;
    case kLeftMinus:
        r.left -= 1;
        break;
    case kBottomPlus:
        r.bottom += 1;
        break;
    }
}

} // namespace

void TrfmTool::pointToDevice(AVPageView pageView, double x, double y, AVDevCoord* dx,
                             AVDevCoord* dy) const {
    ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
    AVPageViewPointToDevice(pageView, &p, dx, dy);
}

void TrfmTool::deviceToPoint(AVPageView pageView, AVDevCoord x, AVDevCoord y, double* px,
                             double* py) const {
    ASFixedPoint p{0, 0};
    AVPageViewDevicePointToPage(pageView, x, y, &p);
    *px = p.h / 65536.0;
    *py = p.v / 65536.0;
}

int TrfmTool::buildEdgeLines(AVPageView pageView, const double box[4], int unit, EdgeLines lines) {
    double b[4];
    rectToPoints(box, unit, b);
    const double* R = reference_;
    bool made[4] = {false, false, false, false};
    auto vertical = [&](int line, double x) {
        AVDevRect& r = lines_[line];
        pointToDevice(pageView, x, R[1], &r.left, &r.bottom);
        pointToDevice(pageView, x, R[3], &r.right, &r.top);
        made[line] = true;
    };
    auto horizontal = [&](int line, double y) {
        AVDevRect& r = lines_[line];
        pointToDevice(pageView, R[0], y, &r.left, &r.bottom);
        pointToDevice(pageView, R[2], y, &r.right, &r.top);
        made[line] = true;
    };
    DURING
    if (b[1] != b[3]) {
        vertical(0, b[0]);
        if (b[0] != b[2])
            vertical(1, b[2]);
    }
    if (b[0] != b[2]) {
        horizontal(2, b[1]);
        if (b[1] != b[3])
            horizontal(3, b[3]);
    }
    HANDLER
    return 0;
    END_HANDLER
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (!made[i]) {
            lines_[i] = AVDevRect{0, 0, 0, 0};
            continue;
        }
        ++count;
        if (lines == EdgeLines::Widened)
            trfmWiden(lines_[i], i, rotation_);
    }
    return count;
}

void TrfmTool::drawBoxes(AVPageView pageView, const double box[4], int unit, double red,
                         double green, double blue) {
    if (buildEdgeLines(pageView, box, unit, EdgeLines::Widened) == 0)
        return;
    PDColorValueRec colour{};
    colour.space = 1; // RGB
    colour.value[0] = DoubleToFixed(red);
    colour.value[1] = DoubleToFixed(green);
    colour.value[2] = DoubleToFixed(blue);
    DURING
    AVPageViewSetColor(pageView, &colour);
    for (const AVDevRect& line : lines_) {
        if (line.left == 0 && line.top == 0 && line.right == 0 && line.bottom == 0)
            continue;
        const AVDevRect r = trfmPixelRect(line);
        AVPageViewDrawRect(pageView, &r);
    }
    HANDLER
    // A view without a window draws nothing.
    END_HANDLER
}

void TrfmTool::invalidateBoxes(AVPageView pageView, const double box[4], int unit,
                               ViewRedraw redraw) {
    if (buildEdgeLines(pageView, box, unit, EdgeLines::Widened) == 0)
        return;
    DURING
    for (const AVDevRect& line : lines_) {
        if (line.left == 0 && line.top == 0 && line.right == 0 && line.bottom == 0)
            continue;
        const AVDevRect r = trfmPixelRect(line);
        AVPageViewInvalidateRect(pageView, &r);
    }
    if (redraw == ViewRedraw::Now)
        AVPageViewDrawNow(pageView);
    HANDLER
    END_HANDLER
}

int TrfmTool::hitTest(AVPageView pageView, int x, int y, const double box[4], int unit) {
    double b[4];
    rectToPoints(box, unit, b);
    AVDevCoord d0x = 0, d0y = 0, d1x = 0, d1y = 0;
    DURING
    pointToDevice(pageView, b[0], b[1], &d0x, &d0y);
    pointToDevice(pageView, b[2], b[3], &d1x, &d1y);
    HANDLER
    return 0;
    END_HANDLER
    int hit = 0;
    if (!isTurned()) {
        hit |= trfmNear(x, d0x) ? 1 : 0;
        hit |= trfmNear(y, d0y) ? 4 : 0;
        hit |= trfmNear(x, d1x) ? 2 : 0;
        hit |= trfmNear(y, d1y) ? 8 : 0;
    } else {
        hit |= trfmNear(x, d0x) ? 4 : 0;
        hit |= trfmNear(y, d0y) ? 1 : 0;
        hit |= trfmNear(x, d1x) ? 8 : 0;
        hit |= trfmNear(y, d1y) ? 2 : 0;
    }
    if (hit)
        return hit;
    return trfmBetween(x, d0x, d1x) && trfmBetween(y, d0y, d1y) ? 15 : 0;
}

int TrfmTool::cursorForEdges(int edges) const {
    const bool turned = isTurned();
    switch (edges) {
    case 1:
    case 2:
        return turned ? 3 : 2;
    case 4:
    case 8:
        return turned ? 2 : 3;
    case 5:
    case 10:
        return turned ? 4 : 5;
    case 6:
    case 9:
        return turned ? 5 : 4;
    case 15:
        return 1;
    default:
        return 0;
    }
}

namespace {

// A click that moves a pixel at most is no drag: waits until the mouse moves further or the button
// comes up, and answers whether it is still down (mx, my: where the mouse went).
bool trfmDragStarted(AVPageView pageView, int x, int y, AVDevCoord* mx, AVDevCoord* my) {
    while (AVSysMouseIsStillDown()) {
        AVPageViewGetMousePosition(pageView, mx, my);
        if (std::abs(*mx - x) > 1 || std::abs(*my - y) > 1)
            break;
    }
    return AVSysMouseIsStillDown();
}

} // namespace

// One drag of the box: the grabbed edges, the box at the press and as it follows the mouse (page
// points), the inverted feedback lines, the constraint Shift chose and the point it starts from.
struct TrfmTool::BoxDrag {
    enum Constraint { kNone, kHorizontal, kVertical, kDiagonal, kAntiDiagonal, kAspect };

    int hit = 0;
    double start[4] = {};
    double cur[4] = {};
    bool selected[4] = {};
    AVDevRect feedback[4] = {};
    double sx = 0, sy = 0; // page units per device pixel
    Constraint constraint = kNone;
    int startX = 0, startY = 0;
    bool changed = false;
    // Where the box goes at each step (in the caller's unit).
    double* box = nullptr;
    int unit = 0;
    StepProc step = nullptr;
    void* data = nullptr;

    void invertSelected(AVPageView pageView) const {
        for (int i = 0; i < 4; ++i)
            if (selected[i])
                trfmInvertLine(pageView, feedback[i]);
    }
    // Puts the dependent value exactly on the starting box's diagonal.
    void snapToDiagonal() {
        const double* o = start;
        if (hit == 5 && o[2] != o[0])
            cur[1] = (cur[0] - o[0]) * (o[3] - o[1]) / (o[2] - o[0]) + o[1];
        else if (hit == 6 && o[0] != o[2])
            cur[1] = (cur[2] - o[2]) * (o[3] - o[1]) / (o[0] - o[2]) + o[1];
        else if (hit == 10 && o[0] != o[2])
            cur[3] = (cur[2] - o[2]) * (o[1] - o[3]) / (o[0] - o[2]) + o[3];
        else if (hit == 9 && o[2] != o[0])
            cur[3] = (cur[0] - o[0]) * (o[1] - o[3]) / (o[2] - o[0]) + o[3];
    }
};

bool TrfmTool::dragBox(AVPageView pageView, int x, int y, int hit, double box[4], int unit,
                       StepProc step, void* data, bool constrain) {
    if (!pageView || !box || hit <= 0 || hit > 15)
        return false;
    buildEdgeLines(pageView, box, unit, EdgeLines::Exact);
    BoxDrag d;
    d.hit = hit;
    rectToPoints(box, unit, d.cur);
    std::copy(d.cur, d.cur + 4, d.start);
    for (int i = 0; i < 4; ++i) {
        d.selected[i] = (hit & (1 << i)) != 0;
        d.feedback[i] = lines_[i];
    }
    d.box = box;
    d.unit = unit;
    d.step = step;
    d.data = data;
    DURING
    AVDevCoord mx = x, my = y;
    if (trfmDragStarted(pageView, x, y, &mx, &my)) {
        // Page units per device pixel, measured once.
        double ax, ay, bx, by;
        deviceToPoint(pageView, x, y, &ax, &ay);
        deviceToPoint(pageView, x + 1, y + 1, &bx, &by);
        d.sx = bx - ax;
        d.sy = by - ay;
        d.startX = x;
        d.startY = y;
        if (constrain)
            chooseDragConstraint(pageView, d, mx - x, my - y);
        followDrag(pageView, d);
        if (d.constraint == BoxDrag::kAspect && d.changed) {
            d.snapToDiagonal();
            reportDragStep(d);
        }
    }
    HANDLER
    END_HANDLER
    return d.changed;
}

void TrfmTool::chooseDragConstraint(AVPageView pageView, BoxDrag& d, int dx, int dy) const {
    const int hit = d.hit;
    const bool corner = hit == 5 || hit == 6 || hit == 9 || hit == 10;
    if (hit == 15) {
        if (std::abs(dx) > std::abs(dy))
            d.constraint = BoxDrag::kHorizontal;
        else if (std::abs(dy) > std::abs(dx))
            d.constraint = BoxDrag::kVertical;
        else
            d.constraint = (dx > 0) == (dy > 0) ? BoxDrag::kDiagonal : BoxDrag::kAntiDiagonal;
    } else if (corner) {
        // A corner keeps the box's aspect from the opposite corner on.
        d.constraint = BoxDrag::kAspect;
        const double cx = (hit == 5 || hit == 9) ? d.start[0] : d.start[2];
        const double cy = (hit == 5 || hit == 6) ? d.start[1] : d.start[3];
        pointToDevice(pageView, cx, cy, &d.startX, &d.startY);
    }
}

void TrfmTool::followDrag(AVPageView pageView, BoxDrag& d) {
    int lastX = d.startX, lastY = d.startY;
    bool away = false; // the last step lies away from the start point
    AVDevCoord mx = 0, my = 0;
    while (AVSysMouseIsStillDown()) {
        AVPageViewGetMousePosition(pageView, &mx, &my);
        int px = mx, py = my;
        if (d.constraint != BoxDrag::kNone && (px != lastX || py != lastY))
            constrainDragPoint(pageView, d, lastX, lastY, &px, &py);
        if (px == lastX && py == lastY)
            continue;
        if (away)
            d.invertSelected(pageView);
        away = px != d.startX || py != d.startY;
        if (away) {
            moveDragOutlines(pageView, d, px - lastX, py - lastY);
            reportDragStep(d);
            d.changed = true;
        } else {
            // Back at the start: the feedback lines lie where they began.
            for (int i = 0; i < 4; ++i)
                d.feedback[i] = lines_[i];
            std::copy(d.start, d.start + 4, d.cur);
        }
        lastX = px;
        lastY = py;
    }
    if (away)
        d.invertSelected(pageView);
}

void TrfmTool::constrainDragPoint(AVPageView pageView, const BoxDrag& d, int lastX, int lastY,
                                  int* px, int* py) const {
    const double* o = d.start;
    switch (d.constraint) {
    case BoxDrag::kHorizontal:
        *py = lastY;
        break;
    case BoxDrag::kVertical:
        *px = lastX;
        break;
    case BoxDrag::kDiagonal:
        *px = lastX + (*py - lastY);
        break;
    case BoxDrag::kAntiDiagonal:
        *px = lastX - (*py - lastY);
        break;
    case BoxDrag::kAspect: {
        double qx, qy;
        deviceToPoint(pageView, *px, *py, &qx, &qy);
        double ex = qx;
        if (d.hit == 5 && o[3] != o[1])
            ex = (qy - o[1]) * (o[2] - o[0]) / (o[3] - o[1]) + o[0];
        else if (d.hit == 9 && o[1] != o[3])
            ex = (qy - o[3]) * (o[2] - o[0]) / (o[1] - o[3]) + o[0];
        else if (d.hit == 10 && o[1] != o[3])
            ex = (qy - o[3]) * (o[0] - o[2]) / (o[1] - o[3]) + o[2];
        else if (d.hit == 6 && o[3] != o[1])
            ex = (qy - o[1]) * (o[0] - o[2]) / (o[3] - o[1]) + o[2];
        pointToDevice(pageView, ex, qy, px, py);
        break;
    }
    case BoxDrag::kNone:
        break;
    }
}

void TrfmTool::moveDragOutlines(AVPageView pageView, BoxDrag& d, int dx, int dy) const {
    const bool turned = isTurned();
    for (int i = 0; i < 4; ++i) {
        if (!d.selected[i])
            continue;
        AVDevRect& f = d.feedback[i];
        const bool xLine = i < 2;
        // An x line follows dx on screen (turned: dy), a y line dy (turned: dx).
        const bool alongX = xLine != turned;
        if (alongX) {
            f.left += dx;
            f.right += dx;
        } else {
            f.top += dy;
            f.bottom += dy;
        }
        const int index = xLine ? (i == 0 ? 0 : 2) : (i == 2 ? 1 : 3);
        // In a turned view a device step along y changes page x and one along x page y; the
        // factor is that of the page axis the line stands for.
        d.cur[index] += (alongX ? dx : dy) * (xLine ? d.sx : d.sy);
        trfmInvertLine(pageView, f);
    }
}

void TrfmTool::reportDragStep(const BoxDrag& d) const {
    if (!d.step)
        return;
    rectFromPoints(d.cur, d.unit, d.box);
    d.step(d.box, d.data);
}
