// Decisions of the window tools' documents panel that need no window: the thumbnail scale for
// the panel's visible width (view units are inches) and the selection a mouse press makes.
#pragma once

#include <string>
#include <vector>

#include "toolui/modifier_keys.h"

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

// A node of the documents tree as the selection sees it ("DocNode", "PageNode", ...).
struct DocsSelItem {
    std::wstring kind;
    bool selectable = true;
    bool selected = false;
};

// Applies a press to the nodes in tree order: `hit` is the node under the point (-1: empty
// space), `anchor` the node pressed last (-1: none; updated). Without a modifier the press
// selects only the node; Ctrl flips it; Shift selects the nodes of its kind from the anchor to
// it. A node of another kind than the anchor changes nothing while a modifier is held.
void ApplyDocsClick(std::vector<DocsSelItem>& items, int hit, int& anchor, ControlKey control,
                    ShiftKey shift);
