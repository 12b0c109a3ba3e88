// The trap editor's handler on a trapped page: a cyan tint (layer 0) with a magenta square
// (1), a second magenta square (2) and a yellow square (3) on it, each trapped against the
// tint. Selection, the current pair, walking from trap to trap (wrapping round), picking by
// pointing, area selection, the scopes and what the panel shows.
#include "view/trap_ui_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

struct EditorPage {
    TestDoc doc{1};
    AnyInfo info;
    fptest::TempDir work;
    ObjRef<Page> page;
    TrapColor table;
    TrapParams params;

    EditorPage() {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Resources", dict(cos));
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos,
                          "0.3 0 0 0 k 10 10 180 80 re f 0 1 0 0 k 30 30 40 40 re f "
                          "0 1 0 0 k 80 30 20 20 re f 0 0 1 0 k 130 30 40 40 re f\n",
                          CosNewNull()));
        Page::TrapOptions o;
        page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
    }
};

} // namespace

TEST(TrapUIHandler, SelectionAndTheCurrentPair) {
    EditorPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 4);
    Layer *tint = h.layer(0), *magenta = h.layer(1), *small = h.layer(2), *yellow = h.layer(3);
    // A page without an initial selection: nothing selected, no current layer.
    EXPECT_EQ(h.CountSelected(), 0);
    EXPECT_FALSE(h.HasCurrentLayer());
    EXPECT_FALSE(h.AllSelected());
    EXPECT_TRUE(h.PageHasTraps());
    EXPECT_FALSE(h.HasTransparentInks());

    // Select all never takes layer 0; the first selected layer and its first trap are current.
    h.SelectAll();
    EXPECT_FALSE(h.isSelected(0));
    EXPECT_TRUE(h.AllSelected());
    EXPECT_EQ(h.CountSelected(), 3);
    EXPECT_EQ(h.descr().current, magenta);
    ASSERT_NE(h.descr().trap, nullptr);
    EXPECT_EQ(h.descr().neighbour, tint);
    int32_t mode = -1, direction = -1;
    ASSERT_TRUE(h.descr().GetTrapModeAndDirection(mode, direction));
    EXPECT_EQ(mode, 1);
    int32_t kind = -1, sub = -1;
    h.descr().GetNeighbourKind(kind, sub);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(sub, 0);
    // Scope 1 takes the traps of the same colours: both magenta squares against the tint.
    EXPECT_EQ(h.CountTraps(0), 1);
    EXPECT_EQ(h.CountTraps(1), 2);
    EXPECT_EQ(h.CountTraps(2), 3);
    EXPECT_FALSE(h.ScopeMatchesPair(2));

    // Same colour as the current layer, restricted: the two magenta squares stay.
    h.SelectSameColour(true);
    EXPECT_TRUE(h.isSelected(1));
    EXPECT_TRUE(h.isSelected(2));
    EXPECT_FALSE(h.isSelected(3));

    // Pointing at the yellow square: no trap joins it to magenta, so it is the neighbour.
    h.SelectAt(150, 50, nullptr);
    EXPECT_EQ(h.descr().current, magenta);
    EXPECT_EQ(h.descr().neighbour, yellow);
    EXPECT_EQ(h.descr().trap, nullptr);
    EXPECT_EQ(h.FindTrap(magenta, yellow), nullptr);
    EXPECT_NE(h.FindTrap(tint, yellow), nullptr);

    // Toggling the current layer off makes the next selected layer current.
    h.ToggleAt(50, 50, nullptr);
    EXPECT_FALSE(h.isSelected(1));
    EXPECT_EQ(h.descr().current, small);

    // Area selection takes the layers whose boxes lie inside the rectangle.
    h.ClearSelection();
    EXPECT_FALSE(h.HasCurrentLayer());
    h.SelectInRect(120, 20, 180, 80);
    EXPECT_EQ(h.CountSelected(), 1);
    EXPECT_TRUE(h.isSelected(3));
    EXPECT_EQ(h.descr().current, yellow);
    ASSERT_NE(h.descr().trap, nullptr);
    EXPECT_EQ(h.descr().trap->upper, yellow);
    double x1, y1, x2, y2;
    EXPECT_EQ(h.SelectedBounds(x1, y1, x2, y2), 1);
    EXPECT_NEAR(x1, 130, 0.01);
    EXPECT_NEAR(x2, 170, 0.01);
    ASSERT_TRUE(h.descr().GetNeighbourBounds(x1, y1, x2, y2));
    EXPECT_NEAR(x1, 8, 0.01); // the tint's box grown by 2 points
    h.ClearSelection();
    h.descr().GetNeighbourKind(kind, sub);
    EXPECT_EQ(kind, 11);
    EXPECT_EQ(sub, 3);
}

// Walking the traps of the selected layers forwards and backwards; past the last the walk
// starts again at the first.
TEST(TrapUIHandler, NextAndPreviousTrapWrapRound) {
    EditorPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 4);
    h.SelectAll();
    std::vector<Layer*> forward;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(h.NextTrap());
        forward.push_back(h.descr().trap->upper);
    }
    EXPECT_EQ(forward, (std::vector<Layer*>{h.layer(2), h.layer(3), h.layer(1), h.layer(2)}));
    ASSERT_TRUE(h.PreviousTrap());
    EXPECT_EQ(h.descr().trap->upper, h.layer(1));
    ASSERT_TRUE(h.PreviousTrap());
    EXPECT_EQ(h.descr().trap->upper, h.layer(3));
    // Layer by layer.
    EXPECT_TRUE(h.PreviousLayer());
    EXPECT_EQ(h.descr().current, h.layer(2));
    EXPECT_TRUE(h.isSelected(2));
    EXPECT_FALSE(h.isSelected(3));
    EXPECT_TRUE(h.NextLayer());
    EXPECT_FALSE(h.NextLayer()); // the yellow square is the last layer
}
