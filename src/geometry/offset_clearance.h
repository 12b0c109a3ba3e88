// How near the pieces traced from a raw offset come to the contour that was offset. The raw
// offset of a dense contour loops over itself, and tracing its crossings gives, beside the
// pieces of the true offset, pieces that lie partly within the offset distance of some other
// part of the contour; their nesting says nothing reliable about which are which (pieces of a
// shrunk star of 10,000 spikes nest twenty deep). The true offset keeps the distance all along.
#pragma once

#include <cstdint>
#include <vector>

class LC_Path;

class OffsetClearance {
public:
    // The contour's outline as straight pieces (curves and arcs flattened to within a quarter
    // unit) in a grid of cells sized for questions about `distance`.
    OffsetClearance(const LC_Path& contour, double distance);

    // Every point of the piece's outline (flattened like the contour's) lies at least the
    // distance from the contour's outline, and the piece does not enclose the contour; false
    // as soon as one point does not.
    bool keepsClear(LC_Path& piece) const;

private:
    struct Edge {
        double x0, y0, x1, y1;
    };
    // Cells the edge, grown by `grow` on every side, may reach, as indices into cells_.
    template <typename F>
    void forCells(const Edge& e, double grow, F f) const;
    bool clearOf(const Edge& e) const;

    double distance_;
    int32_t startX_ = 0, startY_ = 0;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<Edge> edges_;
    std::vector<std::vector<int32_t>> cells_;
    // Marks of the edges tested for one question (an edge is listed in every cell it crosses).
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t question_ = 0;
};

// The outline of a contour as straight pieces: Bezier curves and arcs flattened so that no
// point of the true outline lies farther than `tolerance` from them. Each piece is x0, y0, x1,
// y1 in turn.
void flattenOutline(const LC_Path& contour, double tolerance, std::vector<double>& out);
