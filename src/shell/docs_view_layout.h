// The documents view's thumbnail scale: how large the page thumbnails of the window tools'
// documents panel are drawn for the panel's visible width. View units are inches.
#pragma once

#include <vector>

struct ThumbBox {
    double x = 0, y = 0, width = 0, height = 0;
};

struct ThumbLayoutInput {
    double clientWidthPx = 0;         // the view's client width in pixels
    double visibleWidth = 0;          // visible part of the view, view units
    double visibleHeight = 0;         //
    double extraWidthPt = 0;          // width the caller adds, in points
    std::vector<ThumbBox> firstPages; // page box of every document's first page node, tree order
    int pageNodeCount = 0;            // all page nodes of the tree
    ThumbBox lastPage;                // box of the last page node
};

// The scale of the thumbnails: each first page fits the available width after its left
// position and a 0.33 margin, the one that sets the scale no wider than 250 points; a narrow
// view with pages beyond its bottom leaves room for a scroll bar. 1.0 when there is no first
// page.
double ThumbnailScale(const ThumbLayoutInput& in);
