// BorderSpace: where objects meet the four sides of a trim box, in cells of 0.25 point per
// side: 0 nothing, 1 an object ends near the edge (bleed missing), 2 an object crosses the
// edge. Marking only raises levels; after prepare the runs of a level are asked as rectangles
// across a band (the stretches the bleed extension fills) or counted.
#pragma once

#include <array>
#include <vector>

class BorderStrip {
public:
    BorderStrip(double start, double end);

    // Cells between from and to (clamped to the strip) take at least the level.
    void mark(int level, double from, double to);
    // Single-cell deviations disappear.
    void smooth();
    int countChanges() const;
    // Intervals (two doubles each) of the runs of the level within from..to, at most capacity;
    // returns their number.
    int findRuns(int level, double from, double to, int capacity, double* intervals) const;
    int countRunsOf(int level) const;

    int cellCount() const { return static_cast<int>(cells_.size()); }
    int level(int cell) const { return cells_[cell]; }
    double start() const { return start_; }
    double end() const { return end_; }

private:
    double cellSize() const;
    int cellAt(double v) const;

    std::vector<unsigned char> cells_;
    double start_;
    double end_;
};

class BorderSpace {
public:
    // Boxes x0, y0, x1, y1 in points: the observed (trim) box and the box bleed may reach.
    BorderSpace(const double inner[4], const double outer[4]);

    // Sides: 0 left, 1 bottom, 2 right, 3 top; a side above 3 is ignored.
    void mark(int side, int level, double from, double to);
    // Once after marking, before the queries.
    void prepare();
    // Runs of the level as rectangles (x0, y0, x1, y1) across the band of depth around the
    // side; the array stays valid until the next query. On the bottom and top sides the first
    // and last runs may snap out to the outer box when they end close to the inner one.
    enum class RunEnds : bool { AsFound, Snapped };
    const double* getFreeRects(int side, int level, double from, double to, double depth,
                               int* count, RunEnds ends);
    const double* getRectsInBand(int side, int level, double from, double to, double low,
                                 double high, int* count, RunEnds ends);
    int countRuns(int level) const;

    const BorderStrip& strip(int side) const { return strips_[side]; }

private:
    std::array<BorderStrip, 4> strips_;
    double inner_[4];
    double outer_[4];
    std::vector<double> rects_;
    std::vector<double> intervals_;
    int capacity_ = 0;
};
