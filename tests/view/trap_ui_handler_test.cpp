// The trap editor's handler on a trapped page: a cyan tint (layer 0) with a magenta square
// (1), a second magenta square (2) and a yellow square (3) on it, each trapped against the
// tint. Selection, the current pair, walking from trap to trap (wrapping round), picking by
// pointing, area selection, the scopes and what the panel shows; the proposal for thin text
// and lines, judged on tiffsep plates.
#include "view/trap_ui_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/obj_rect.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/trap_ink.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/lay_gstate.h"
#include "trapping/page.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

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

namespace {

bool hasMessage(const AnyInfo& info, uint16_t code, const char* text) {
    for (int i = 0; i < info.count(); ++i) {
        int severity = -1;
        uint16_t c = 0;
        const char* t = info.getMessage(i, &severity, &c);
        if (c == code && (!text || (t && std::string(t) == text)))
            return true;
    }
    return false;
}

} // namespace

// Applying widths and a direction to the current trap, deleting a scope, computing anew and
// overprint: each can be undone and redone, and a second change after an undo drops the redo.
TEST(TrapUIHandler, ChangesUndoAndRedo) {
    EditorPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 4);
    Layer *tint = h.layer(0), *magenta = h.layer(1), *small = h.layer(2), *yellow = h.layer(3);
    h.SelectAll();
    ASSERT_NE(h.descr().trap, nullptr);
    EXPECT_FALSE(h.CanUndo());

    // Scope 0 without wanted tints: the current trap takes the new widths.
    EXPECT_EQ(h.ApplyTrap({.widthX = 300, .widthY = 200, .direction = 2, .mode = 0}, 0), 1);
    ContMod* t = h.FindTrap(magenta, tint);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(h.descr().trap, t);
    EXPECT_FLOAT_EQ(t->widthX, 300);
    EXPECT_FLOAT_EQ(t->widthY, 200);
    // The changed area is the trap's box, in points, around the magenta square's edge.
    EXPECT_NEAR(h.changedArea().x1, 70, 1);
    EXPECT_LT(h.changedArea().x0, h.changedArea().x1);
    EXPECT_TRUE(h.CanUndo());
    ASSERT_TRUE(h.Undo());
    EXPECT_TRUE(h.CanRedo());
    EXPECT_FALSE(h.Undo());
    EXPECT_FLOAT_EQ(h.FindTrap(magenta, tint)->widthX, 100);
    EXPECT_EQ(h.descr().trap, h.FindTrap(magenta, tint)) << "the pair is found again";
    ASSERT_TRUE(h.Redo());
    EXPECT_FLOAT_EQ(h.FindTrap(magenta, tint)->widthX, 300);

    // Wanted tints on a flat pair: mode 1 with the tints as they are, the direction as given.
    const int16_t wanted[] = {3000, 10000, -1, -1};
    EXPECT_EQ(
        h.ApplyTrap({.widthX = 100, .widthY = 100, .direction = 1, .mode = 2, .tints = wanted}, 0),
        1);
    t = h.FindTrap(magenta, tint);
    EXPECT_EQ(t->decision.mode, 1);
    EXPECT_EQ(t->decision.direction, 1);
    EXPECT_EQ(t->decision.tints, (std::vector<int16_t>{3000, 10000, -1, -1}));
    // Seen from the tint, direction 0 is the magenta trap's direction 1.
    h.descr().SetCurrent(tint);
    h.descr().SetNeighbour(magenta);
    EXPECT_EQ(
        h.ApplyTrap({.widthX = 100, .widthY = 100, .direction = 0, .mode = 2, .tints = wanted}, 0),
        1);
    EXPECT_EQ(h.FindTrap(magenta, tint)->decision.direction, 1);
    // Layer 0 as the current layer without a neighbour: nothing changes.
    h.descr().SetCurrent(tint);
    EXPECT_EQ(
        h.ApplyTrap({.widthX = 300, .widthY = 300, .direction = 2, .mode = 0, .tints = wanted}, 0),
        0);
    EXPECT_FALSE(h.CanUndo());

    // Scope 1: both magenta squares against the tint.
    h.ClearSelection();
    h.SelectAll();
    ASSERT_EQ(h.descr().current, magenta);
    ASSERT_EQ(h.descr().neighbour, tint);
    EXPECT_EQ(h.DeleteTraps(1), 2);
    EXPECT_EQ(h.FindTrap(magenta, tint), nullptr);
    EXPECT_EQ(h.FindTrap(small, tint), nullptr);
    EXPECT_EQ(h.CountTraps(2), 1);
    // A new current trap is picked: the one left.
    ASSERT_NE(h.descr().trap, nullptr);
    EXPECT_EQ(h.descr().trap->upper, yellow);
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(h.CountTraps(2), 3);
    EXPECT_NE(h.FindTrap(small, tint), nullptr);
    // A change after the undo: no redo any more.
    EXPECT_EQ(h.DeleteTraps(2), 3);
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.descr().trap, nullptr);
    EXPECT_FALSE(h.PageHasTraps());

    // Overprint on layers without traps; undo takes it back.
    EXPECT_FALSE(yellow->gstate()->overprint(PaintSide::Fill));
    EXPECT_TRUE(h.SetOverprint(true));
    EXPECT_TRUE(yellow->gstate()->overprint(PaintSide::Fill));
    ASSERT_TRUE(h.CanUndo());
    ASSERT_TRUE(h.Undo());
    EXPECT_FALSE(yellow->gstate()->overprint(PaintSide::Fill));
    EXPECT_EQ(h.CountTraps(2), 0) << "only the last change is undone";
    // With traps on a selected layer the walk stops.
    AnyInfo info;
    h.Retrap(p.table, p.params, info, nullptr, nullptr);
    ASSERT_EQ(h.CountTraps(2), 3);
    EXPECT_FALSE(h.SetOverprint(true));
}

// Computing anew: the layers whose traps were deleted get them again, with the count and time
// reported; a layer whose first trap is one against the page is left alone.
TEST(TrapUIHandler, RetrapReportsWhatItAddedAndCanBeUndone) {
    EditorPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 4);
    h.SelectAll();
    EXPECT_EQ(h.DeleteTraps(2), 3);
    AnyInfo info;
    h.Retrap(p.table, p.params, info, nullptr, nullptr);
    EXPECT_TRUE(hasMessage(info, 1100, "3")) << info.count();
    EXPECT_TRUE(hasMessage(info, 1102, nullptr));
    EXPECT_EQ(h.CountTraps(2), 3);
    ASSERT_NE(h.descr().trap, nullptr);
    // Nothing new the second time.
    AnyInfo again;
    h.Retrap(p.table, p.params, again, nullptr, nullptr);
    EXPECT_TRUE(hasMessage(again, 1101, nullptr));
    EXPECT_EQ(h.CountTraps(2), 3);
    // Undo of the first run only is gone; the second run's undo gives the same three back.
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(h.CountTraps(2), 3);

    // Traps against the page for every selected layer (scope 2 with wanted tints acts as scope
    // 1, here without a neighbour: the layers of A's colour).
    h.DeleteTraps(2);
    h.SelectAll();
    h.descr().SetCurrent(h.layer(1));
    const int16_t wanted[] = {-1, 10000, -1, -1};
    EXPECT_EQ(
        h.ApplyTrap({.widthX = 100, .widthY = 100, .direction = 1, .mode = 0, .tints = wanted}, 2),
        2);
    EXPECT_NE(h.FindTrap(h.layer(1), nullptr), nullptr);
    EXPECT_NE(h.FindTrap(h.layer(2), nullptr), nullptr);
    EXPECT_EQ(h.FindTrap(h.layer(3), nullptr), nullptr);
    AnyInfo third;
    h.Retrap(p.table, p.params, third, nullptr, nullptr);
    EXPECT_TRUE(hasMessage(third, 1100, "1")) << "only the yellow square is computed";
    EXPECT_EQ(h.FindTrap(h.layer(1), h.layer(0)), nullptr);
    EXPECT_NE(h.FindTrap(h.layer(3), h.layer(0)), nullptr);
    // An aborted run says so.
    AnyAbort abort([](void*) -> uint16_t { return 1; }, nullptr);
    AnyInfo aborted;
    h.Retrap(p.table, p.params, aborted, &abort, nullptr);
    EXPECT_TRUE(hasMessage(aborted, 5, nullptr));
}

namespace {

// A magenta square over a flat 8-bit CMYK inline image: the pair of a flat upper and a sampled lower
// that the upper accepts as neighbour (pair kind 2), whose tints the cases set by hand.
struct ImagePairPage {
    TestDoc doc{1};
    AnyInfo info;
    fptest::TempDir work;
    ObjRef<Page> page;
    TrapColor table;
    TrapParams params;

    ImagePairPage() {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Resources", dict(cos));
        std::string samples;
        for (int i = 0; i < 16; ++i)
            samples += std::string{char(128), 0, 0, 0};
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos,
                          "q 120 0 0 80 10 10 cm BI /W 4 /H 4 /BPC 8 /CS /CMYK ID " + samples +
                              "\nEI Q 0 1 0 0 k 60 30 40 40 re f\n",
                          CosNewNull()));
        Page::TrapOptions o;
        page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        page->createTrapInfo(table, params);
    }
};

void setTints(Layer* l, const std::vector<int16_t>& t) {
    l->trapInfo()->tints.tints = t;
}

} // namespace

// The decision the panel's settings make: the mode from the indicators of the wanted tints,
// selection codes, blend positions and the codes of equal tints.
TEST(TrapUIHandler, DecisionsFromThePanel) {
    ImagePairPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 2);
    Layer *image = h.layer(0), *square = h.layer(1);
    ASSERT_TRUE(image->trapInfo() && square->trapInfo());
    ASSERT_EQ(h.PairKind(square, image), 2);
    EXPECT_EQ(h.PairKind(nullptr, image), 5);

    struct Case {
        const char* what;
        int32_t panelMode;
        std::vector<int16_t> wanted, upper, lower;
        int32_t mode;
        std::vector<int16_t> tints;
    };
    const Case cases[] = {
        // Ink 1 lies between its sides (Y): blend positions; ink 0's wanted tint far above
        // both sides gives 10000, equal sides give 10000, an unwanted ink stays -1.
        {"positions", 0, {8000, 4000, 0, -1}, {5000, 6000, 3000, 0}, {4999, 2000, 3000, 0}, 2,
         {10000, 5000, 10000, -1}},
        // No indicator: selection codes; equal sides give 10001, the nearer side wins.
        {"selection", 2, {0, 1500, -1, -1}, {3000, 8000, 0, 0}, {3000, 2000, 0, 0}, 0,
         {10001, 0, -1, -1}},
        // A wanted ink the lower lacks (X): the upper's own mix, the tint kept.
        {"own mix", 0, {5000, -1, -1, -1}, {5000, 0, 0, 0}, {0, 0, 0, 0}, 3,
         {5000, -1, -1, -1}},
        // Both indicators: mode 4, the partial ink as a position, the other kept.
        {"both", 0, {5000, 4000, -1, -1}, {5000, 6000, 0, 0}, {0, 2000, 0, 0}, 4,
         {5000, 5000, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setTints(square, c.upper);
        setTints(image, c.lower);
        TrapEditSettings s;
        s.mode = c.panelMode;
        s.direction = 0;
        s.tints = c.wanted.data();
        TrapDecision d;
        h.BuildDecision(d, square, image, s);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.tints, c.tints);
        EXPECT_EQ(d.direction, 0);
        EXPECT_FALSE(d.blackTrap);
        // Seen from the lower layer the direction turns round.
        h.BuildDecision(d, image, square, s);
        EXPECT_EQ(d.direction, 1);
    }
}

// What the panel proposes and whether it can apply: for a flat pair the engine's own decision
// (the trap the run made), for a layer alone the density estimate against half the black
// density limit; a neighbour with other layers selected cannot take scope 2.
TEST(TrapUIHandler, ProposedTrapsAndWhatCanBeApplied) {
    EditorPage p;
    TrapUIHandler h(p.page.get(), p.table);
    ASSERT_EQ(h.layerCount(), 4);
    Layer *tint = h.layer(0), *magenta = h.layer(1), *yellow = h.layer(3);
    EXPECT_FALSE(h.CanApply(0)) << "no current layer";
    h.SelectAll();
    ContMod* made = h.FindTrap(magenta, tint);
    ASSERT_NE(made, nullptr);
    h.descr().SetCurrent(magenta);
    h.descr().SetNeighbour(tint);
    int32_t direction = -1;
    std::vector<int16_t> tints(4);
    std::vector<uint8_t> flags(4, 9);
    EXPECT_EQ(h.descr().ProposeTrap(direction, tints.data(), flags.data(), p.params), made->decision.mode);
    EXPECT_EQ(direction, made->decision.direction);
    EXPECT_EQ(tints, made->decision.tints);
    EXPECT_EQ(flags, (std::vector<uint8_t>(4, 0))) << "mode 1 flags nothing";
    EXPECT_TRUE(h.CanApply(0));
    EXPECT_TRUE(h.CanApply(1));
    EXPECT_FALSE(h.CanApply(2)) << "other layers are selected";

    // The magenta square alone: magenta (0.76) is lighter than half the black limit (0.8), so
    // it spreads; the process zeros are left out.
    h.descr().SetCurrent(magenta);
    EXPECT_EQ(h.descr().ProposeTrap(direction, tints.data(), nullptr, p.params), 1);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(tints, (std::vector<int16_t>{-1, 10000, -1, -1}));
    // Scope 2 without a neighbour: the other selected layers must be free of traps and alike.
    EXPECT_FALSE(h.CanApply(2));
    h.ClearSelection();
    h.SelectAt(150, 50, nullptr);
    ASSERT_EQ(h.descr().current, yellow);
    h.descr().SetTrap(nullptr);
    EXPECT_TRUE(h.CanApply(2));
}

namespace {

// A 30 % cyan tint (layer 0) under a half-opaque 60 % magenta square (1, 30..70 pt), an opaque
// yellow square over its right half (2, 50..90 pt) and an overprinting varnish square (3,
// 120..170 pt), trapped with the table.
struct SeenColourPage {
    TestDoc doc{1};
    AnyInfo info;
    fptest::TempDir work;
    ObjRef<Page> page;
    TrapParams params;

    explicit SeenColourPage(TrapColor& table) {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        CosObj half = dict(cos);
        pdfDictPut(half, "ca", real(cos, 0.5));
        CosObj op = dict(cos);
        pdfDictPut(op, "op", CosNewBoolean(cos, false, true));
        pdfDictPut(op, "OPM", integer(cos, 1));
        CosObj states = dict(cos);
        pdfDictPut(states, "Half", half);
        pdfDictPut(states, "Op", op);
        CosObj spaces = dict(cos);
        pdfDictPut(spaces, "CS0", separationSpace(cos, "Varnish", {0, 0, 0.2, 0}));
        CosObj resources = dict(cos);
        pdfDictPut(resources, "ExtGState", states);
        pdfDictPut(resources, "ColorSpace", spaces);
        pdfDictPut(doc.page(0), "Resources", resources);
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos,
                          "0.3 0 0 0 k 10 10 180 80 re f q /Half gs 0 0.6 0 0 k 30 30 40 40 re f Q "
                          "0 0 1 0 k 50 30 40 40 re f /Op gs /CS0 cs 1 scn 120 30 50 40 re f\n",
                          CosNewNull()));
        Page::TrapOptions o;
        page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
    }
};

TrapInk seenColourInk(const char* name, double nd, int32_t type) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    e.type = type;
    return e;
}

} // namespace

// The panel's current tints are the colours seen where the pair meets, computed afresh (the
// stored colours are spoilt first): the layer above keeps its own colour, the one below is
// seen through. The translucent square under the yellow one shows half its magenta over half
// the tint's cyan, whichever of the two is current. The skip option leaves the layer that
// paints only the varnish out of pointing.
TEST(TrapUIHandler, TheSeenColoursOfThePairAndTheVarnishSkip) {
    const TrapInk inks[] = {seenColourInk("Cyan", 0.61, TRAP_INK_NORMAL),
                            seenColourInk("Magenta", 0.76, TRAP_INK_NORMAL),
                            seenColourInk("Yellow", 0.16, TRAP_INK_NORMAL),
                            seenColourInk("Black", 1.7, TRAP_INK_NORMAL),
                            seenColourInk("Varnish", 0, TRAP_INK_TRANSPARENT)};
    TrapColor table(5, inks);
    SeenColourPage p(table);
    TrapUIHandler h(p.page.get(), table);
    ASSERT_EQ(h.layerCount(), 4);
    Layer *tint = h.layer(0), *square = h.layer(1), *yellow = h.layer(2), *varnish = h.layer(3);
    EXPECT_TRUE(h.HasTransparentInks());

    struct Case {
        Layer* current;
        Layer* neighbour;
        int16_t current4[4], neighbour4[4];
    };
    const Case cases[] = {
        {square, yellow, {1500, 3000, 0, 0}, {0, 0, 10000, 0}},
        {yellow, square, {0, 0, 10000, 0}, {1500, 3000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current == square ? "square current" : "yellow current");
        square->trapInfo()->tints.fill(5, 10001, 0);
        yellow->trapInfo()->tints.fill(5, 10001, 0);
        h.descr().SetCurrent(c.current);
        h.descr().SetNeighbour(c.neighbour);
        int16_t a[5], b[5];
        h.descr().GetCurrentTints(a, nullptr);
        h.descr().GetNeighbourTints(b, nullptr);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(a[i], c.current4[i], 2);
            EXPECT_NEAR(b[i], c.neighbour4[i], 2);
        }
    }

    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        h.skipOption = skip;
        h.ClearSelection();
        h.ToggleAt(145, 50, nullptr);
        EXPECT_EQ(h.descr().current, skip ? tint : varnish);
    }
}

// The panel's proposal for a pair without a trap decides as the run does. With a 254 µm set the
// cyan tint is lighter than magenta and would choke magenta text of 6 and 14 pt and a 0.5 pt
// magenta line whole, so that they print blue; with the run's traps deleted in the editor and
// the pairs' traps proposed and applied there, each spreads into the tint instead. On Ghostscript's tiffsep plates at 1200 dpi less than half of
// each object is trap ink, and each has its trap.
TEST(TrapUIHandler, AProposedTrapDoesNotFloodTextOrHairlines) {
    fptest::TempDir work;
    const fs::path source = work / "source.pdf", plain = work / "plain.pdf",
                   edited = work / "edited.pdf";
    {
        TestDoc doc(1);
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        CosObj helvetica = dict(cos);
        pdfDictPut(helvetica, "Type", name(cos, "Font"));
        pdfDictPut(helvetica, "Subtype", name(cos, "Type1"));
        pdfDictPut(helvetica, "BaseFont", name(cos, "Helvetica"));
        CosObj fonts = dict(cos);
        pdfDictPut(fonts, "F1", helvetica);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "Font", fonts);
        pdfDictPut(doc.page(0), "Resources", resources);
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos,
                          "1 0 0 0 k 10 10 180 80 re f 0 1 0 0 k "
                          "BT /F1 6 Tf 20 40 Td (Tag) Tj ET BT /F1 14 Tf 60 40 Td (Tag) Tj ET "
                          "0 1 0 0 K 0.5 w 110 50 m 180 50 l S\n",
                          CosNewNull()));
        doc.save(source);
    }
    bindHost();
    TrapColor table;
    AnyInfo info;
    {
        TestDoc doc(source);
        Page::TrapOptions o;
        ObjRef<Page> page =
            ObjRef<Page>::adopt(new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        ASSERT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                   Page::TrapOutput::LeftOut));
        doc.save(plain);
    }
    TestDoc doc(source);
    Page::TrapOptions o;
    ObjRef<Page> page =
        ObjRef<Page>::adopt(new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
    TrapParams wide;
    wide.WidthX = wide.WidthY = 254;
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&wide};
    page->autoTrap(tables, sets, 1);
    TrapUIHandler h(page.get(), table);
    ASSERT_EQ(h.layerCount(), 4);
    Layer* tint = h.layer(0);
    // The run's traps are taken off in the editor, which then proposes the pairs' traps.
    h.SelectAll();
    EXPECT_EQ(h.DeleteTraps(2), 3);
    for (int32_t i = 1; i < h.layerCount(); ++i) {
        SCOPED_TRACE(i);
        h.descr().SetCurrent(h.layer(i));
        h.descr().SetNeighbour(tint);
        ASSERT_EQ(h.FindTrap(h.layer(i), tint), nullptr);
        int32_t direction = -1;
        std::vector<int16_t> tints(4);
        const int32_t mode = h.descr().ProposeTrap(direction, tints.data(), nullptr, wide);
        ASSERT_NE(mode, 5);
        EXPECT_EQ(direction, 1) << "the magenta object spreads into the tint";
        EXPECT_EQ(h.ApplyTrap({.widthX = 254,
                               .widthY = 254,
                               .direction = direction,
                               .mode = mode,
                               .tints = tints.data()},
                              0),
                  1);
    }
    ASSERT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                               Page::TrapOutput::Included));
    doc.save(edited);
    const double cells[][4] = {{17, 37, 42, 50}, {57, 35, 92, 57}, {107, 45, 183, 55}};
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/trapping/object_cover.py").string(),
                                     plain.string(), edited.string(), (work / "plates").string(),
                                     "1200", "Magenta"};
    for (const auto& c : cells)
        for (double v : c)
            argv.push_back(std::to_string(v));
    const auto measured = fptest::runProgram(argv);
    ASSERT_EQ(measured.exitCode, 0) << measured.out;
    std::istringstream in(measured.out);
    int index = -1, seen = 0;
    double inside = 0, outside = 0;
    long pixels = 0;
    while (in >> index >> inside >> outside >> pixels) {
        SCOPED_TRACE(index);
        ++seen;
        EXPECT_GT(pixels, 300);
        EXPECT_LT(inside, 0.5) << "the trap floods the object";
        EXPECT_GT(inside + outside, 0.1) << "the object has no trap";
    }
    EXPECT_EQ(seen, 3) << measured.out;
}
