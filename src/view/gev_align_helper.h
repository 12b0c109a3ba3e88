// The alignment request that the move and scale handlers fill and the object list answers:
// which lines of the dragged rectangle to test, the tolerance, what matched, and the guide
// lines that show it.
#pragma once

#include <memory>

#include "view/gev_types.h"

class GEVDeviceContext;
class GOLine;

// No base of anything: a virtual destructor would make every module that reads a request (the
// headless part's snapping among them) need the type information of the windows' part, where
// its code is.
class GEVAlignHelper final {
public:
    GEVAlignHelper();
    ~GEVAlignHelper();
    GEVAlignHelper(const GEVAlignHelper&) = delete;
    GEVAlignHelper& operator=(const GEVAlignHelper&) = delete;

    // Both found flags false, both tolerances = tolerance.
    void Reset(double tolerance);
    void DrawGuides(GEVDeviceContext& dc, const GEVRect& r);

    // Per axis: centre line, minimum edge, maximum edge.
    int xEnable[3] = {0, 0, 0};
    int yEnable[3] = {0, 0, 0};
    // 2 centre, 1 minimum edge, 3 maximum edge.
    int xKind = 0;
    int yKind = 0;
    double xSnapped = 0;
    double ySnapped = 0;
    GEVRect dragged;
    double xTolerance = 0;
    double yTolerance = 0;
    // Extent of the matched target across the axis: horizontal guide (x), vertical guide (y).
    double hFrom = 0, hTo = 0;
    double vFrom = 0, vTo = 0;
    bool xFound = false;
    bool yFound = false;

    // What one axis of the request asks and what a snap on it writes.
    struct Axis {
        const int* enable;
        int& kind;
        bool& found;
        double& snapped;
        double& tolerance;
        // The matched target's extent across the axis.
        double& spanFrom;
        double& spanTo;
    };
    // x goes with the vertical guide's extent, y with the horizontal one's.
    Axis AxisX() { return {xEnable, xKind, xFound, xSnapped, xTolerance, vFrom, vTo}; }
    Axis AxisY() { return {yEnable, yKind, yFound, ySnapped, yTolerance, hFrom, hTo}; }

private:
    std::unique_ptr<GOLine> vertical_;
    std::unique_ptr<GOLine> horizontal_;
};
