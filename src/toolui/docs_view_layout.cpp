/*
 * Turns plain numbers and lists into the panel's decisions, keeping nothing between calls. The
 * scale is found in two passes: first over the first pages, then once more if a scroll bar needs
 * room. The click code works on a flat list in tree order and keeps its memory in the caller's
 * anchor.
 */
#include "toolui/docs_view_layout.h"

#include <algorithm>

namespace {

constexpr double kMaxThumbWidth = 250.0 / 72.0;

// Candidate scale of one first page for the available width; boxes without width give none.
bool candidate(const ThumbBox& box, double available, double& out) {
    if (box.width <= 0)
        return false;
    // Page nodes placed at -0.25 are laid out from 0.65 on.
    double x = box.x == -0.25 ? 0.65 : box.x;
    // With 5.0 available, a box at x 1 and 8.5 wide gives (5 - 1 - 0.33) / 8.5, about 0.43; the
    // 250 point limit then lowers it to about 0.41.
    out = (available - x - 0.33) / box.width;
    return true;
}

double limited(const ThumbBox& box, double scale) {
    return std::min(scale, kMaxThumbWidth / box.width);
}

} // namespace

double ThumbnailScale(const ThumbLayoutInput& in) {
    bool narrow = in.clientWidthPx - in.visibleWidth * 72.0 < 5.0;
    double available = in.visibleWidth + in.extraWidthPt / 72.0;
    double scale = 1.0;
    const ThumbBox* lastFirst = nullptr;
    for (const ThumbBox& box : in.firstPages) {
        double c = 0;
        if (!candidate(box, available, c))
            continue;
        lastFirst = &box;
        if (scale == 1.0 || scale > c)
            scale = limited(box, c);
    }
    if (in.pageNodeCount > 1 && narrow && lastFirst) {
        const ThumbBox& last = in.lastPage;
        if (last.y == 0 || (last.height + last.y) * scale + 0.18 > in.visibleHeight) {
            double c = 0;
            if (candidate(*lastFirst, available - 0.18, c) && limited(*lastFirst, c) < scale)
                scale = limited(*lastFirst, c);
        }
    }
    return scale;
}

void ApplyDocsClick(std::vector<DocsSelItem>& items, int hit, int& anchor, ControlKey control,
                    ShiftKey shift) {
    const bool toggle = control == ControlKey::Held;
    const bool extend = shift == ShiftKey::Held;
    const int n = static_cast<int>(items.size());
    auto deselectAll = [&] {
        for (DocsSelItem& item : items)
            item.selected = false;
    };
    if (anchor >= n)
        anchor = -1;
    if (!toggle && !extend) {
        deselectAll();
        anchor = -1;
    }
    if (hit < 0 || hit >= n) {
        anchor = -1;
        return;
    }
    DocsSelItem& node = items[hit];
    // A plain press has already cleared the anchor, so this return concerns modified presses only;
    // the old anchor stays.
    if (anchor >= 0 && items[anchor].kind != node.kind)
        return;
    if (extend && !toggle) {
        deselectAll();
        if (anchor < 0) {
            node.selected = node.selectable;
        } else {
            // The anchor may lie on either side: anchor 5 and hit 2 select 2 to 5, skipping other
            // kinds.
            int from = std::min(anchor, hit), to = std::max(anchor, hit);
            for (int i = from; i <= to; ++i)
                if (items[i].kind == node.kind && items[i].selectable)
                    items[i].selected = true;
        }
    } else if (toggle) {
        if (node.selectable)
            node.selected = !node.selected;
    } else if (node.selectable) {
        node.selected = true;
    }
    // The anchor moves even to a node that cannot be selected, and the next Shift range starts
    // there.
    anchor = hit;
}
