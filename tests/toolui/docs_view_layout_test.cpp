#include "toolui/docs_view_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DocsViewLayout, ThumbnailScale) {
    struct Case {
        const char* what;
        ThumbLayoutInput in;
        double scale;
    };
    const Case cases[] = {
        {"no pages", {200, 3, 5, 0, {}, 0, {}}, 1.0},
        {"limited to 250 points",
         {800, 10, 8, 0, {{0.65, 0, 8.5, 11}}, 1, {0.65, 0, 8.5, 11}},
         (250.0 / 72.0) / 8.5},
        {"x of -0.25 counts as 0.65",
         {800, 10, 8, 0, {{-0.25, 0, 8.5, 11}}, 1, {-0.25, 0, 8.5, 11}},
         (250.0 / 72.0) / 8.5},
        {"available width", {300, 3, 20, 0, {{0.65, 0, 8.5, 11}}, 1, {}}, (3 - 0.65 - 0.33) / 8.5},
        {"extra width in points",
         {400, 3, 20, 72, {{0.65, 0, 8.5, 11}}, 1, {}},
         (4 - 0.65 - 0.33) / 8.5},
        {"smallest of the documents",
         {400, 4, 20, 0, {{0.65, 0, 8.5, 11}, {0.65, 2, 17, 11}}, 2, {0.65, 2, 17, 11}},
         (4 - 0.65 - 0.33) / 17},
        // Narrow view (client width = visible width): the last page reaches below the visible
        // height, so a scroll bar's width is kept free.
        {"room for a scroll bar",
         {216, 3, 2, 0, {{0.65, 0, 8.5, 11}}, 3, {0.65, 4, 8.5, 11}},
         (3 - 0.18 - 0.65 - 0.33) / 8.5},
        {"wide view keeps its scale",
         {400, 3, 2, 0, {{0.65, 0, 8.5, 11}}, 3, {0.65, 4, 8.5, 11}},
         (3 - 0.65 - 0.33) / 8.5},
        {"page without width is passed over", {300, 3, 20, 0, {{0.65, 0, 0, 11}}, 1, {}}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ThumbnailScale(c.in), c.scale, 1e-9);
    }
    // The worked example: 10 units available, a first page 8.5 wide at 0.65 would be 9.02 units
    // wide unlimited; the limit gives 0.4085.
    ThumbLayoutInput in{800, 10, 8, 0, {{0.65, 0, 8.5, 11}}, 1, {}};
    EXPECT_NEAR(ThumbnailScale(in), 0.4085, 1e-4);
}

namespace {

// Tree order: document 1 with three pages, document 2 with two pages.
std::vector<DocsSelItem> tree() {
    return {{L"DocNode"}, {L"PageNode"}, {L"PageNode"}, {L"PageNode"},
            {L"DocNode"}, {L"PageNode"}, {L"PageNode"}};
}

std::string selection(const std::vector<DocsSelItem>& items) {
    std::string s;
    for (const DocsSelItem& i : items)
        s += i.selected ? '1' : '0';
    return s;
}

} // namespace

TEST(DocsViewLayout, PressSelection) {
    struct Press {
        int hit;
        bool toggle, extend;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        const char* selected;
        int anchor;
    };
    const Case cases[] = {
        {"plain press selects only the node", {{2, false, false}}, "0010000", 2},
        {"plain press moves the selection", {{2, false, false}, {5, false, false}}, "0000010", 5},
        {"empty space clears everything", {{2, false, false}, {-1, false, false}}, "0000000", -1},
        {"ctrl adds and removes",
         {{1, false, false}, {3, true, false}, {6, true, false}, {3, true, false}},
         "0100001",
         3},
        {"shift selects the pages between in tree order",
         {{2, false, false}, {6, false, true}},
         "0011011",
         6},
        {"shift backwards", {{5, false, false}, {1, false, true}}, "0111010", 1},
        {"shift without anchor selects the node",
         {{-1, false, false}, {3, false, true}},
         "0001000",
         3},
        {"page press with a document anchor and shift changes nothing",
         {{0, false, false}, {2, false, true}},
         "1000000",
         0},
        {"page press with a document anchor and ctrl changes nothing",
         {{0, false, false}, {2, true, false}},
         "1000000",
         0},
        {"page press with a document anchor without modifier selects it",
         {{0, false, false}, {2, false, false}},
         "0010000",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DocsSelItem> items = tree();
        int anchor = -1;
        for (const Press& p : c.presses)
            ApplyDocsClick(items, p.hit, anchor, p.toggle ? ControlKey::Held : ControlKey::Up,
                           p.extend ? ShiftKey::Held : ShiftKey::Up);
        EXPECT_EQ(selection(items), c.selected);
        EXPECT_EQ(anchor, c.anchor);
    }
}

TEST(DocsViewLayout, UnselectableNodesStayUnselected) {
    std::vector<DocsSelItem> items = tree();
    items[2].selectable = false;
    int anchor = -1;
    ApplyDocsClick(items, 2, anchor, ControlKey::Up, ShiftKey::Up);
    EXPECT_EQ(selection(items), "0000000");
    ApplyDocsClick(items, 1, anchor, ControlKey::Up, ShiftKey::Up);
    ApplyDocsClick(items, 3, anchor, ControlKey::Up, ShiftKey::Held);
    EXPECT_EQ(selection(items), "0101000");
}
