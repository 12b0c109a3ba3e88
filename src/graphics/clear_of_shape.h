// Whether a filled outline stays clear of a rectangle grown by a margin, told without the
// kernel: the cover test of trapping's visible-shape searches asks it of the cells and areas
// that a crowded page's discs, strokes and text leave open within their boxes.
#pragma once

class LC_BPath;
class ObjGraphic;
class ObjRect;

// No edge of the shape enters the rectangle grown by the margin, and the middle lies outside
// its area (even-odd over its items). A curve is halved until its control points' box, which
// holds it, lies clear; a curve still near after kHalvings steps answers false, as does an
// open item.
class ClearOfShape {
public:
    ClearOfShape(const ObjRect& r, double margin);

    bool of(ObjGraphic& shape) const;

private:
    static constexpr int kHalvings = 10;
    const double x0, y0, x1, y1;

    bool boxClear(double ax0, double ay0, double ax1, double ay1) const;
    // The segment's line leaves all four corners strictly on one side.
    bool lineClear(double ax, double ay, double bx, double by) const;
    bool curveClear(const double* px, const double* py, int depth) const;
    bool edgesClear(LC_BPath& p) const;
};
