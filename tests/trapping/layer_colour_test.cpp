// The colour a layer shows where it lies, on real pages: translucent, overprinting and blended
// layers over others are composited with what lies below them, and each answer is checked
// against Ghostscript's tiffsep plates of the same page at the same place. Then the test of
// layers that paint only a Transparent ink, and the admission of a single ink left over the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/trap_ink.h"
#include "support/test_support.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/cont_mod.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// A 200 x 100 point page of the content, with graphics states /Half (alpha 0.5), /Op (overprint
// in mode 1), /Mul (Multiply), /Lum (Luminosity), /Left (a soft mask showing x < 100 only), /CS0
// a Separation "Varnish" and /Im0 an image
// of 60 % cyan, trapped with
// the table so that every layer has its trap information; saved to `file`.
struct ColourAtPage {
    TestDoc doc{1};
    AnyInfo info;
    fptest::TempDir work;
    fs::path file = work / "page.pdf";
    ObjRef<Page> page;
    TrapParams params;
    std::vector<Layer*> layers;

    ColourAtPage(const std::string& content, TrapColor& table, double width = 100) {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        auto state = [&](const char* key, CosObj value) {
            CosObj d = dict(cos);
            pdfDictPut(d, "Type", name(cos, "ExtGState"));
            pdfDictPut(d, key, value);
            return d;
        };
        CosObj states = dict(cos);
        pdfDictPut(states, "Half", state("ca", real(cos, 0.5)));
        CosObj op = state("op", CosNewBoolean(cos, false, true));
        pdfDictPut(op, "OP", CosNewBoolean(cos, false, true));
        pdfDictPut(op, "OPM", integer(cos, 1));
        pdfDictPut(states, "Op", op);
        pdfDictPut(states, "Mul", state("BM", name(cos, "Multiply")));
        pdfDictPut(states, "Lum", state("BM", name(cos, "Luminosity")));
        // A luminosity soft mask that lets through the left half of the page only.
        CosObj group = dict(cos);
        pdfDictPut(group, "S", name(cos, "Transparency"));
        pdfDictPut(group, "CS", name(cos, "DeviceGray"));
        CosObj formAttrs = dict(cos);
        pdfDictPut(formAttrs, "Type", name(cos, "XObject"));
        pdfDictPut(formAttrs, "Subtype", name(cos, "Form"));
        pdfDictPut(formAttrs, "BBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(formAttrs, "Group", group);
        CosObj mask = dict(cos);
        pdfDictPut(mask, "Type", name(cos, "Mask"));
        pdfDictPut(mask, "S", name(cos, "Luminosity"));
        pdfDictPut(mask, "G", stream(cos, "0 g 0 0 200 100 re f 1 g 0 0 100 100 re f", formAttrs));
        pdfDictPut(states, "Left", state("SMask", mask));
        CosObj spaces = dict(cos);
        pdfDictPut(spaces, "CS0", separationSpace(cos, "Varnish", {0, 0, 0.2, 0}));
        // A 2 x 2 DeviceCMYK image of 60 % cyan.
        CosObj image = dict(cos);
        pdfDictPut(image, "Type", name(cos, "XObject"));
        pdfDictPut(image, "Subtype", name(cos, "Image"));
        pdfDictPut(image, "Width", integer(cos, 2));
        pdfDictPut(image, "Height", integer(cos, 2));
        pdfDictPut(image, "BitsPerComponent", integer(cos, 8));
        pdfDictPut(image, "ColorSpace", name(cos, "DeviceCMYK"));
        std::string samples;
        for (int i = 0; i < 4; ++i)
            samples += std::string("\x99\0\0\0", 4);
        CosObj images = dict(cos);
        pdfDictPut(images, "Im0", stream(cos, samples, image));
        CosObj resources = dict(cos);
        pdfDictPut(resources, "XObject", images);
        pdfDictPut(resources, "ExtGState", states);
        pdfDictPut(resources, "ColorSpace", spaces);
        pdfDictPut(doc.page(0), "Resources", resources);
        pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
        doc.save(file);
        Page::TrapOptions o;
        o.transparency = true;
        page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        params.WidthX = params.WidthY = width;
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            if (l->trapInfo())
                layers.push_back(l);
    }

    // The plates' ink amounts (1/10000) at the point (points), by ink.
    std::map<std::string, int> plateAt(double x, double y) {
        const auto script = fptest::sourceDir() / "tests/trapping/plate_values.py";
        const auto r = fptest::runProgram({fptest::python3(), script.string(), file.string(),
                                           (work / "plates").string(), "72", std::to_string(x),
                                           std::to_string(y)});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::map<std::string, int> out;
        std::istringstream in(r.out);
        double px, py;
        std::string ink;
        int amount;
        while (in >> px >> py >> ink >> amount)
            out[ink] = amount;
        return out;
    }
};

TrapInk colourAtInk(const char* name, double nd, int32_t type) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    e.type = type;
    return e;
}

} // namespace

// The top layer (the last one) over the middle of the page, composited over what lies below;
// the same place on the plates. Half-opaque 60 % cyan alone gives 3000; over magenta 3000 and
// 5000. An opaque layer answers its own colour (its knockout zeros too); an overprinting one
// keeps the inks it leaves. Multiply adds ink by ink; Luminosity keeps the backdrop's hue with
// the source's lightness (cyan 60 % over magenta: magenta near 3050, no cyan). An image is
// composited like a fill. A translucent dot
// covering far less than 1 % of the area is left out.
TEST(LayerColourAt, TranslucentOverprintingAndBlendedLayersShowWhatLiesBelow) {
    struct Case {
        const char* what;
        const char* content;
        int tints[4];
        int ownCyan;
    };
    const Case cases[] = {
        {"half-opaque cyan alone", "/Half gs 0.6 0 0 0 k 20 20 160 60 re f", {3000, 0, 0, 0}, 6000},
        {"half-opaque cyan over magenta",
         "0 1 0 0 k 10 10 180 80 re f /Half gs 0.6 0 0 0 k 20 20 160 60 re f",
         {3000, 5000, 0, 0}, 6000},
        {"opaque cyan over magenta", "0 1 0 0 k 10 10 180 80 re f 0.6 0 0 0 k 20 20 160 60 re f",
         {6000, 0, 0, 0}, 6000},
        {"overprinting cyan over magenta",
         "0 1 0 0 k 10 10 180 80 re f /Op gs 1 0 0 0 k 20 20 160 60 re f",
         {10000, 10000, 0, 0}, 10000},
        {"multiplied cyan over cyan and magenta",
         "0.5 1 0 0 k 10 10 180 80 re f /Mul gs 0.6 0 0 0 k 20 20 160 60 re f",
         {8000, 10000, 0, 0}, 6000},
        {"luminosity of cyan over magenta",
         "0 1 0 0 k 10 10 180 80 re f /Lum gs 0.6 0 0 0 k 20 20 160 60 re f",
         {0, 3051, 0, 0}, 6000},
        {"a half-opaque image over magenta",
         "0 1 0 0 k 10 10 180 80 re f /Half gs q 160 0 0 60 20 20 cm /Im0 Do Q",
         {3000, 5000, 0, 0}, 6000},
        {"a translucent dot under half-opaque cyan",
         "q /Half gs 0 0 1 0 k 100 50 0.5 0.5 re f Q /Half gs 0.6 0 0 0 k 20 20 160 60 re f",
         {3000, 0, 0, 0}, 6000},
        // Stacks under an overprinting layer: each ink shows the topmost layer that paints it
        // over the whole area, and what a knockout covers whole is gone.
        {"overprinting cyan over a knockout magenta box over a yellow disc",
         "0 0 1 0 k 100 40 m 130 40 l 130 70 100 70 70 70 c 70 10 100 10 100 40 c h f "
         "0 0.5 0 0 k 10 10 180 80 re f /Op gs 1 0 0 0 k 20 20 160 60 re f",
         {10000, 5000, 0, 0}, 10000},
        {"overprinting cyan and magenta over a yellow box",
         "0 0 0.4 0 k 10 10 180 80 re f /Op gs 0 0.7 0 0 k 15 15 170 70 re f "
         "1 0 0 0 k 20 20 160 60 re f",
         {10000, 7000, 4000, 0}, 10000},
        {"overprinting cyan over boxes that overprint one another",
         "0 0 0 0.3 k 0 0 200 100 re f /Op gs 0 0 0.2 0 k 5 5 190 90 re f "
         "0 0 0.6 0 k 10 10 180 80 re f 0 0.8 0 0 k 12 12 176 76 re f "
         "0 0.3 0 0 k 14 14 172 72 re f 1 0 0 0 k 20 20 160 60 re f",
         {10000, 3000, 6000, 3000}, 10000},
    };
    const char* const inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrapColor table;
        ColourAtPage p(c.content, table);
        ASSERT_FALSE(p.layers.empty());
        Layer* top = p.layers.back();
        // 95..105 x 35..45 points.
        const ObjRect area(95 * kMicronsPerPointTrap, 35 * kMicronsPerPointTrap,
                           105 * kMicronsPerPointTrap, 45 * kMicronsPerPointTrap);
        LayerTrapColor seen;
        top->colorAt(table, seen, area, Layer::SeenColour::Composed);
        ASSERT_EQ(seen.tints.size(), 4u);
        const std::map<std::string, int> plates = p.plateAt(100, 40);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(inks[i]);
            // Image samples come back within a few 1/10000.
            EXPECT_NEAR(seen.tints[size_t(i)], c.tints[i], 10);
            ASSERT_TRUE(plates.count(inks[i]));
            // tiffsep's plates hold 256 levels.
            EXPECT_NEAR(seen.tints[size_t(i)], plates.at(inks[i]), 60);
        }
        // Asked for its own colour, the layer answers it without what lies below.
        LayerTrapColor own;
        top->colorAt(table, own, area, Layer::SeenColour::OwnOnly);
        EXPECT_EQ(own.tints[0], c.ownCyan);
    }
}

// A layer that paints only a Transparent ink (a varnish printed over the rest) is found by the test for the inks up
// to the varnish; the inks before it, or a layer of process inks, are not.
TEST(LayerColourAt, OnlyTransparentInksAreFoundBelowTheCount) {
    const TrapInk inks[] = {colourAtInk("Cyan", 0.61, TRAP_INK_NORMAL),
                            colourAtInk("Magenta", 0.76, TRAP_INK_NORMAL),
                            colourAtInk("Yellow", 0.16, TRAP_INK_NORMAL),
                            colourAtInk("Black", 1.7, TRAP_INK_NORMAL),
                            colourAtInk("Varnish", 0, TRAP_INK_TRANSPARENT)};
    TrapColor table(5, inks);
    ColourAtPage p("0 1 0 0 k 10 10 180 80 re f /Op gs /CS0 cs 1 scn 20 20 160 60 re f", table);
    ASSERT_EQ(p.layers.size(), 2u);
    Layer* process = p.layers[0];
    Layer* varnish = p.layers[1];
    EXPECT_EQ(varnish->trapInfo()->tints.inkClass, 1);
    EXPECT_TRUE(varnish->hasTransparentInkBelow(5, table));
    EXPECT_FALSE(varnish->hasTransparentInkBelow(4, table));
    EXPECT_FALSE(process->hasTransparentInkBelow(5, table));
}

// A single ink left over the page (overprinting, the other inks unset) with nothing below to
// carry the rest of its colour is not admitted as a trap partner; over a layer that it shows
// through onto, it is.
TEST(LayerColourAt, ASingleInkLeftOverThePageIsNoTrapPartner) {
    struct Case {
        const char* content;
        bool admitted;
    };
    const Case cases[] = {
        {"0 0 1 0 k 150 10 40 80 re f /Op gs 1 0 0 0 k 20 20 100 60 re f", false},
        {"0 0 1 0 k 10 10 180 80 re f /Op gs 1 0 0 0 k 20 20 100 60 re f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TrapColor table;
        ColourAtPage p(c.content, table);
        ASSERT_EQ(p.layers.size(), 2u);
        Layer* cyan = p.layers[1];
        EXPECT_EQ(cyan->trapInfo()->countInks(4, 0), 1);
        EXPECT_EQ(cyan->trapInfo()->seeThrough != nullptr, c.admitted);
        EXPECT_EQ(cyan->canTrapAgainst(table, p.layers[0]), c.admitted);
    }
}

// An overprinting cyan square (one ink set) shows through onto the highest layer under it
// that holds it whole, unless a layer over that one meets the square in part in another
// colour; what lies under the holder does not count.
TEST(LayerColourAt, TheSeeThroughPartnerIsTheHighestLayerHoldingTheShape) {
    struct Case {
        const char* what;
        const char* below;
        int partner; // the layer's index, -1 none
    };
    const char* const top = " /Op gs 1 0 0 0 k 60 30 40 30 re f";
    const Case cases[] = {
        {"one holder", "0 0 1 0 k 10 10 180 80 re f", 0},
        {"the higher of two holders", "0 0 1 0 k 10 10 180 80 re f 0 1 0 0 k 20 20 160 60 re f", 1},
        {"a holder under one meeting it in part in another colour",
         "0 0 1 0 k 10 10 180 80 re f 0 1 0 0 k 90 40 50 40 re f", -1},
        {"the same in the holder's colour", "0 0 1 0 k 10 10 180 80 re f 0 0 1 0 k 90 40 50 40 re f",
         0},
        {"one in another colour beside the square, over the holder",
         "0 0 1 0 k 10 10 180 80 re f 0 1 0 0 k 150 15 30 20 re f", 0},
        {"one in another colour meeting it in part, under the holder",
         "0 1 0 0 k 90 40 105 40 re f 0 0 1 0 k 10 10 180 80 re f", 1},
        {"a curved holder",
         "0 0 1 0 k 100 5 m 160 5 190 25 190 50 c 190 75 160 95 100 95 c 40 95 10 75 10 50 c "
         "10 25 40 5 100 5 c h f",
         0},
        {"a curved holder under a curve meeting it in part in another colour",
         "0 0 1 0 k 10 10 180 80 re f 0 1 0 0 k 90 45 m 130 45 l 130 85 l 110 85 90 70 90 45 c h f",
         -1},
        {"only layers meeting it in part", "0 0 1 0 k 10 10 70 80 re f 0 1 0 0 k 90 40 50 40 re f",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrapColor table;
        ColourAtPage p(std::string(c.below) + top, table);
        ASSERT_GE(p.layers.size(), 2u);
        TrapInfo* cyan = p.layers.back()->trapInfo();
        ASSERT_TRUE(cyan);
        EXPECT_EQ(cyan->countInks(4, 0), 1);
        Layer* expected = c.partner < 0 ? nullptr : p.layers[size_t(c.partner)];
        EXPECT_EQ(cyan->seeThrough, expected);
    }
}

// The mixed trap modes paint from the colours seen on each side, taken afresh when the trap is
// written: the opaque yellow square (upper) over the half-opaque magenta one (lower) on a cyan
// tint. The upper keeps its own colour, the lower shows half its magenta over half the cyan.
// The other modes leave the colours as they are.
TEST(LayerColourAt, TheMixedModesTakeTheColoursSeenOnEachSideWhenWritten) {
    const char* content = "0.3 0 0 0 k 10 10 180 80 re f q /Half gs 0 0.6 0 0 k 30 30 40 40 re f "
                          "Q 0 0 1 0 k 50 30 40 40 re f";
    for (int32_t mode : {3, 4, 0}) {
        SCOPED_TRACE(mode);
        TrapColor table;
        ColourAtPage p(content, table);
        ASSERT_EQ(p.layers.size(), 3u);
        Layer* square = p.layers[1];
        Layer* yellow = p.layers[2];
        ContMod* trap = nullptr;
        if (TrapList* list = yellow->trapInfo()->traps)
            for (int32_t i = 0; i < list->count(); ++i)
                if (list->at(i)->lower == square)
                    trap = list->at(i);
        ASSERT_NE(trap, nullptr);
        ASSERT_NE(trap->shape, nullptr);
        trap->decision.mode = mode;
        square->trapInfo()->tints.fill(4, 10001, 0);
        yellow->trapInfo()->tints.fill(4, 10001, 0);
        ASSERT_TRUE(p.page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                     Page::TrapOutput::Included));
        const std::vector<int16_t>& lower = square->trapInfo()->tints.tints;
        const std::vector<int16_t>& upper = yellow->trapInfo()->tints.tints;
        if (mode == 0) {
            EXPECT_EQ(lower, std::vector<int16_t>(4, 10001));
            EXPECT_EQ(upper, std::vector<int16_t>(4, 10001));
            continue;
        }
        const int16_t seenLower[4] = {1500, 3000, 0, 0}, seenUpper[4] = {0, 0, 10000, 0};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(lower[i], seenLower[i], 2) << i;
            EXPECT_EQ(upper[i], seenUpper[i]) << i;
        }
        const fs::path written = p.work / "written.pdf";
        p.doc.save(written);
        EXPECT_EQ(qpdfCheck(written), "");
    }
}

// A magenta square (20..180 x 20..80 pt) under a soft mask that shows only the page's left half,
// on yellow: its shape ends at x = 100 where the mask does, and the yellow reaches into the
// magenta along that edge (200 µm), as the plates of the written page show; right of it, where
// the mask hides the square, no plate changes.
TEST(LayerColourAt, ASoftMaskCutsTheShapeAndTheTrapFollowsIt) {
    TrapColor table;
    ColourAtPage p("0 0 1 0 k 10 10 180 80 re f q /Left gs 0 1 0 0 k 20 20 160 60 re f Q", table,
                   200);
    ASSERT_EQ(p.layers.size(), 2u);
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(p.layers[1]->getClipShape(ClipCache::Use));
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(boundsOf(shape.get()));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0 / kMicronsPerPointTrap, 20, 0.1);
    EXPECT_NEAR(box->x1 / kMicronsPerPointTrap, 100, 0.1);
    ASSERT_TRUE(p.page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                 Page::TrapOutput::Included))
        << p.info.hasErrors();
    const fs::path written = p.work / "written.pdf";
    p.doc.save(written);
    EXPECT_EQ(qpdfCheck(written), "");
    const double w = 200 * 72 / 25400.0, px = 72.0 / 1200;
    const auto script = fptest::sourceDir() / "tests/trapping/plate_gain.py";
    std::vector<std::string> argv = {fptest::python3(), script.string(), p.file.string(),
                                     written.string(), (p.work / "gain").string(), "1200"};
    for (double v : {100 - w + px, 22.0, 100 - px, 78.0, 101.0, 0.0, 200.0, 100.0})
        argv.push_back(std::to_string(v));
    const auto r = fptest::runProgram(argv);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    std::string ink, index;
    int gained, lost, pixels;
    std::map<std::string, int> bandGain, rightChanges;
    while (in >> ink >> index >> gained >> lost >> pixels) {
        if (index == "0")
            bandGain[ink] = gained * 100 / pixels;
        if (index == "1")
            rightChanges[ink] = gained + lost;
    }
    EXPECT_GE(bandGain["Yellow"], 90);
    for (const auto& [plate, changed] : rightChanges)
        EXPECT_EQ(changed, 0) << plate;
}

// A stroke painted right after a fill along the fill's own outline hides the edge the fill
// would be trapped along when it is at least 0.75 x (WidthX + WidthY) wide (150 µm here): the
// magenta square then keeps no trap of its own; a thinner stroke leaves its traps.
TEST(LayerColourAt, AWideStrokeAlongTheOutlineHidesTheEdge) {
    struct Case {
        double width; // points
        bool trapped;
    };
    const Case cases[] = {{1, false}, {0.5, false}, {0.3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TrapColor table;
        ColourAtPage p("0.5 0 0 0 k 10 10 180 80 re f 0 1 0 0 k 60 30 80 40 re f 0 0 1 0 K " +
                           std::to_string(c.width) + " w 60 30 80 40 re S",
                       table);
        ASSERT_EQ(p.layers.size(), 3u);
        Layer* square = p.layers[1];
        ASSERT_TRUE(p.layers[2]->isStroke());
        const TrapList* traps = square->trapInfo()->traps;
        EXPECT_EQ(traps && traps->count() > 0, c.trapped);
    }
}
