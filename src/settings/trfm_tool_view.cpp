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

int TrfmTool::buildEdgeLines(AVPageView pageView, const double box[4], int unit, bool widen) {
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
        if (widen)
            trfmWiden(lines_[i], i, rotation_);
    }
    return count;
}

void TrfmTool::drawBoxes(AVPageView pageView, const double box[4], int unit, double red,
                         double green, double blue) {
    if (buildEdgeLines(pageView, box, unit, true) == 0)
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

void TrfmTool::invalidateBoxes(AVPageView pageView, const double box[4], int unit, bool drawNow) {
    if (buildEdgeLines(pageView, box, unit, true) == 0)
        return;
    DURING
    for (const AVDevRect& line : lines_) {
        if (line.left == 0 && line.top == 0 && line.right == 0 && line.bottom == 0)
            continue;
        const AVDevRect r = trfmPixelRect(line);
        AVPageViewInvalidateRect(pageView, &r);
    }
    if (drawNow)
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

bool TrfmTool::dragBox(AVPageView pageView, int x, int y, int hit, double box[4], int unit,
                       StepProc step, void* data, bool constrain) {
    if (!pageView || !box || hit <= 0 || hit > 15)
        return false;
    buildEdgeLines(pageView, box, unit, false);
    double cur[4], o[4];
    rectToPoints(box, unit, cur);
    std::copy(cur, cur + 4, o);
    bool selected[4];
    AVDevRect feedback[4];
    for (int i = 0; i < 4; ++i) {
        selected[i] = (hit & (1 << i)) != 0;
        feedback[i] = lines_[i];
    }
    const bool turned = isTurned();
    const bool corner = hit == 5 || hit == 6 || hit == 9 || hit == 10;
    auto report = [&]() {
        if (!step)
            return;
        rectFromPoints(cur, unit, box);
        step(box, data);
    };
    bool changed = false;
    DURING
    AVDevCoord mx = x, my = y;
    // A click that moves a pixel at most is no drag.
    while (AVSysMouseIsStillDown()) {
        AVPageViewGetMousePosition(pageView, &mx, &my);
        if (std::abs(mx - x) > 1 || std::abs(my - y) > 1)
            break;
    }
    if (AVSysMouseIsStillDown()) {
        // Page units per device pixel, measured once.
        double ax, ay, bx, by;
        deviceToPoint(pageView, x, y, &ax, &ay);
        deviceToPoint(pageView, x + 1, y + 1, &bx, &by);
        const double sx = bx - ax, sy = by - ay;
        enum Constraint { kNone, kHorizontal, kVertical, kDiagonal, kAntiDiagonal, kAspect };
        Constraint c = kNone;
        int startX = x, startY = y;
        if (constrain && hit == 15) {
            const int dx = mx - x, dy = my - y;
            if (std::abs(dx) > std::abs(dy))
                c = kHorizontal;
            else if (std::abs(dy) > std::abs(dx))
                c = kVertical;
            else
                c = (dx > 0) == (dy > 0) ? kDiagonal : kAntiDiagonal;
        } else if (constrain && corner) {
            c = kAspect;
            const double cx = (hit == 5 || hit == 9) ? o[0] : o[2];
            const double cy = (hit == 5 || hit == 6) ? o[1] : o[3];
            pointToDevice(pageView, cx, cy, &startX, &startY);
        }
        int lastX = startX, lastY = startY;
        bool away = false; // the last step lies away from the start point
        while (AVSysMouseIsStillDown()) {
            AVPageViewGetMousePosition(pageView, &mx, &my);
            int px = mx, py = my;
            if (c != kNone && (px != lastX || py != lastY)) {
                switch (c) {
                case kHorizontal:
                    py = lastY;
                    break;
                case kVertical:
                    px = lastX;
                    break;
                case kDiagonal:
                    px = lastX + (py - lastY);
                    break;
                case kAntiDiagonal:
                    px = lastX - (py - lastY);
                    break;
                case kAspect: {
                    double qx, qy;
                    deviceToPoint(pageView, px, py, &qx, &qy);
                    double ex = qx;
                    if (hit == 5 && o[3] != o[1])
                        ex = (qy - o[1]) * (o[2] - o[0]) / (o[3] - o[1]) + o[0];
                    else if (hit == 9 && o[1] != o[3])
                        ex = (qy - o[3]) * (o[2] - o[0]) / (o[1] - o[3]) + o[0];
                    else if (hit == 10 && o[1] != o[3])
                        ex = (qy - o[3]) * (o[0] - o[2]) / (o[1] - o[3]) + o[2];
                    else if (hit == 6 && o[3] != o[1])
                        ex = (qy - o[1]) * (o[0] - o[2]) / (o[3] - o[1]) + o[2];
                    pointToDevice(pageView, ex, qy, &px, &py);
                    break;
                }
                case kNone:
                    break;
                }
            }
            if (px == lastX && py == lastY)
                continue;
            if (away)
                for (int i = 0; i < 4; ++i)
                    if (selected[i])
                        trfmInvertLine(pageView, feedback[i]);
            away = px != startX || py != startY;
            if (away) {
                const int dx = px - lastX, dy = py - lastY;
                for (int i = 0; i < 4; ++i) {
                    if (!selected[i])
                        continue;
                    AVDevRect& f = feedback[i];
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
                    // In a turned view a device step along y changes page x and one along x
                    // page y; the factor is that of the page axis the line stands for.
                    cur[index] += (alongX ? dx : dy) * (xLine ? sx : sy);
                    trfmInvertLine(pageView, f);
                }
                report();
                changed = true;
            } else {
                // Back at the start: the feedback lines lie where they began.
                for (int i = 0; i < 4; ++i)
                    feedback[i] = lines_[i];
                std::copy(o, o + 4, cur);
            }
            lastX = px;
            lastY = py;
        }
        if (away)
            for (int i = 0; i < 4; ++i)
                if (selected[i])
                    trfmInvertLine(pageView, feedback[i]);
        if (c == kAspect && changed) {
            // The dependent value exactly on the starting box's diagonal.
            if (hit == 5 && o[2] != o[0])
                cur[1] = (cur[0] - o[0]) * (o[3] - o[1]) / (o[2] - o[0]) + o[1];
            else if (hit == 6 && o[0] != o[2])
                cur[1] = (cur[2] - o[2]) * (o[3] - o[1]) / (o[0] - o[2]) + o[1];
            else if (hit == 10 && o[0] != o[2])
                cur[3] = (cur[2] - o[2]) * (o[1] - o[3]) / (o[0] - o[2]) + o[3];
            else if (hit == 9 && o[2] != o[0])
                cur[3] = (cur[0] - o[0]) * (o[1] - o[3]) / (o[2] - o[0]) + o[3];
            report();
        }
    }
    HANDLER
    END_HANDLER
    return changed;
}
