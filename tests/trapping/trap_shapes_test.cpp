// Trap outlines on real pages: pages of abutting colours are trapped and written, separated by
// Ghostscript's tiffsep at 1200 dpi, and the plates compared with those of the untrapped page:
// where a plate gains ink, how wide the band is, on which side of the edge it lies and which
// inks it holds. The written files pass qpdf --check. Then the width rules of the outline
// (black scale, raised widths, too narrow), the zone, and refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/trap_ink.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/pdf_trap.h"
#include "trapping/support/messages.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

struct Band {
    double added = 0, removed = 0, x0 = -1, y0 = -1, x1 = -1, y1 = -1, row = 0, col = 0;
};

// trap_bands.py's lines by ink.
std::map<std::string, Band> plateBands(const fs::path& before, const fs::path& after,
                                       const fs::path& work) {
    const auto script = fptest::sourceDir() / "tests/trapping/trap_bands.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), before.string(),
                                       after.string(), work.string(), "1200"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, Band> out;
    std::istringstream in(r.out);
    std::string ink;
    Band b;
    while (in >> ink >> b.added >> b.removed >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> b.row >> b.col)
        out[ink] = b;
    return out;
}

// What a page's resources hold besides /CS0 and /F1.
enum class Extras { None, DeepAndOverprint };

// A one-page document of the content (200 x 100 points; /CS0 a Separation "Gold"; with
// DeepAndOverprint also /CS1 a Separation "Deep" and /OP a graphics state that overprints both
// ways in mode 1), saved to `source`; then opened and written back without traps to `plain` (the
// writer may move an edge by a pixel; part of what the page tests check) and trapped with the
// set to `trapped`. With an edited width, every trap is then given that width as the trap
// editor gives it (its outline made again, on its own), and the page written to `edited`.
struct TrapRun {
    fptest::TempDir work;
    fs::path source = work / "source.pdf", plain = work / "plain.pdf",
             trapped = work / "trapped.pdf", edited = work / "edited.pdf";
    AnyInfo info;
    bool written = false;
    int editedTraps = 0;

    TrapRun(const std::string& content, TrapColor& table, TrapParams& params,
            Extras extras = Extras::None, double editedWidth = 0) {
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
            CosObj spaces = dict(cos);
            pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
            CosObj helvetica = dict(cos);
            pdfDictPut(helvetica, "Type", name(cos, "Font"));
            pdfDictPut(helvetica, "Subtype", name(cos, "Type1"));
            pdfDictPut(helvetica, "BaseFont", name(cos, "Helvetica"));
            CosObj fonts = dict(cos);
            pdfDictPut(fonts, "F1", helvetica);
            CosObj resources = dict(cos);
            if (extras == Extras::DeepAndOverprint) {
                pdfDictPut(spaces, "CS1", separationSpace(cos, "Deep", {0.5, 0.5, 0, 0.9}));
                CosObj overprint = dict(cos);
                pdfDictPut(overprint, "OP", CosNewBoolean(cos, false, true));
                pdfDictPut(overprint, "op", CosNewBoolean(cos, false, true));
                pdfDictPut(overprint, "OPM", integer(cos, 1));
                CosObj states = dict(cos);
                pdfDictPut(states, "OP", overprint);
                pdfDictPut(resources, "ExtGState", states);
            }
            pdfDictPut(resources, "ColorSpace", spaces);
            pdfDictPut(resources, "Font", fonts);
            pdfDictPut(doc.page(0), "Resources", resources);
            pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
            doc.save(source);
        }
        bindHost();
        {
            TestDoc doc(source);
            Page::TrapOptions o;
            o.version = 400;
            ObjRef<Page> page = ObjRef<Page>::adopt(
                new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
            EXPECT_TRUE(page->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                       Page::TrapOutput::LeftOut))
                << messagesOf(info);
            doc.save(plain);
        }
        TestDoc doc(source);
        Page::TrapOptions o;
        o.version = 400;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        EXPECT_TRUE(page->autoTrapSets(tables, sets, 1, &written, PageViews::Kept))
            << messagesOf(info);
        doc.save(trapped);
        if (editedWidth <= 0)
            return;
        TrapParams wider = params;
        wider.WidthX = wider.WidthY = editedWidth;
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            if (l->trapInfo() && l->trapInfo()->traps)
                for (ContMod* e : itemsOf<ContMod>(&l->trapInfo()->traps->traps()))
                    editedTraps +=
                        e->refresh(&table, nullptr, wider, nullptr, &info, work.path().c_str());
        EXPECT_TRUE(page->writePDF(table, Page::placementOf(params), PageViews::Kept,
                                   Page::TrapOutput::Included))
            << messagesOf(info);
        doc.save(edited);
    }
};

TrapColor cmykTable() { return TrapColor(); }

TrapInk ink(const char* name, double nd) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    return e;
}

} // namespace

// Cyan beside magenta, magenta beside yellow, and cyan beside yellow, each pair sharing a
// vertical edge; then a magenta square over a cyan one, sharing a horizontal edge. The lighter
// colour's inks reach into the darker area by the set width (100 µm = 4.72 px at 1200 dpi,
// WidthY 200 µm across the horizontal edge), along the whole shared edge; nothing else moves.
TEST(TrapShapes, FlatsWithoutCommonInkSpreadTheLighterColourOnTheirPlates) {
    struct Case {
        const char* name;
        const char* content;
        const char* ink;             // the plate that gains the band
        double edge;                 // the shared edge's x (vertical) or y (horizontal)
        bool vertical;
        double side;                 // +1: the band lies beyond the edge, -1 before it
        double from, to;             // the edge's extent
    };
    const Case cases[] = {
        {"cyan|magenta", "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n", "Cyan",
         100, true, +1, 20, 80},
        {"magenta|cyan", "0 1 0 0 k 20 20 80 60 re f 0.5 0 0 0 k 100 20 80 60 re f\n", "Cyan",
         100, true, -1, 20, 80},
        {"yellow|magenta", "0 0 1 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n", "Yellow",
         100, true, +1, 20, 80},
        {"magenta over cyan", "1 0 0 0 k 40 10 120 40 re f 0 1 0 0 k 40 50 120 40 re f\n",
         "Cyan", 50, false, +1, 40, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrapColor table = cmykTable();
        TrapParams params;
        params.WidthX = 100;
        params.WidthY = 200;
        TrapRun run(c.content, table, params);
        ASSERT_TRUE(run.written) << messagesOf(run.info);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const auto bands = plateBands(run.plain, run.trapped, run.work / "plates");
        ASSERT_TRUE(bands.count(c.ink));
        const Band& b = bands.at(c.ink);
        const double want = (c.vertical ? params.WidthX : params.WidthY) * 1200 / 25400;
        const double across = c.vertical ? b.row : b.col;
        EXPECT_NEAR(across, want, 1.0);
        EXPECT_EQ(b.removed, 0);
        const double px = 72.0 / 1200;
        const double near0 = c.vertical ? b.x0 : b.y0, far0 = c.vertical ? b.x1 : b.y1;
        if (c.side > 0) {
            EXPECT_NEAR(near0, c.edge, 1.5 * px);
            EXPECT_NEAR(far0, c.edge + want * px, 1.5 * px);
        } else {
            EXPECT_NEAR(far0, c.edge, 1.5 * px);
            EXPECT_NEAR(near0, c.edge - want * px, 1.5 * px);
        }
        // The band runs the whole shared edge.
        const double a0 = c.vertical ? b.y0 : b.x0, a1 = c.vertical ? b.y1 : b.x1;
        EXPECT_NEAR(a0, c.from, 2 * px);
        EXPECT_NEAR(a1, c.to, 2 * px);
        // Every other plate is as before.
        for (const auto& [ink, other] : bands)
            if (ink != c.ink) {
                EXPECT_EQ(other.added, 0) << ink;
                EXPECT_EQ(other.removed, 0) << ink;
            }
    }
}

// A spot beside magenta, rich black on a cyan tint, black text below and above the black font
// size on a magenta tint, and a cyan stroke across yellow, with a table of the process inks and
// the spot "Gold" (ND 0.9). Widths 100 µm: 4.72 px at 1200 dpi, so a band is 4 to 6 px.
TEST(TrapShapes, SpotsRichBlackTextAndStrokes) {
    const TrapInk inks[] = {ink("Cyan", 0.61), ink("Magenta", 0.76), ink("Yellow", 0.16),
                            ink("Black", 1.7), ink("Gold", 0.9)};
    const double px = 72.0 / 1200;
    {
        SCOPED_TRACE("magenta reaches into the darker spot");
        TrapColor table(5, inks);
        TrapParams params;
        TrapRun run("/CS0 cs 1 scn 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n", table,
                    params);
        ASSERT_TRUE(run.written);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const auto b = plateBands(run.plain, run.trapped, run.work / "plates");
        EXPECT_NEAR(b.at("Magenta").row, 4.72, 1.0);
        EXPECT_NEAR(b.at("Magenta").x1, 100, 1.5 * px);
        EXPECT_NEAR(b.at("Magenta").y0, 20, 2 * px);
        EXPECT_NEAR(b.at("Magenta").y1, 80, 2 * px);
        for (const char* other : {"Gold", "Cyan", "Yellow", "Black"})
            EXPECT_EQ(b.at(other).added + b.at(other).removed, 0) << other;
    }
    {
        SCOPED_TRACE("rich black keeps its support inks away from the edge");
        TrapColor table(5, inks);
        TrapParams params;
        TrapRun run("0.3 0 0 0 k 20 20 160 60 re f 0.6 0.4 0.4 1 k 60 30 80 40 re f\n", table,
                    params);
        ASSERT_TRUE(run.written);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const auto b = plateBands(run.plain, run.trapped, run.work / "plates");
        // Magenta and yellow leave a frame of the width inside the black; cyan drops to the
        // tint's own there; black is untouched.
        for (const char* support : {"Cyan", "Magenta", "Yellow"}) {
            SCOPED_TRACE(support);
            const Band& s = b.at(support);
            EXPECT_EQ(s.added, 0);
            const double frame = 2 * (80 + 40) / px * 4.72;
            EXPECT_NEAR(s.removed, frame, frame * 0.1);
        }
        EXPECT_EQ(b.at("Black").added + b.at("Black").removed, 0);
    }
    {
        SCOPED_TRACE("small black text overprints, the tint runs under large black text");
        TrapColor table(5, inks);
        TrapParams params;
        // The large text off the whole points: an edge of its traps' clips on a pixel's
        // centre at 1200 dpi is drawn by neither side of it.
        TrapRun run("0 0.2 0 0 k 20 20 160 60 re f BT /F1 8 Tf 0 0 0 1 k 30 40 Td (Small) Tj ET "
                    "BT /F1 24 Tf 90.013 40 Td (Big) Tj ET\n",
                    table, params);
        ASSERT_TRUE(run.written);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const auto b = plateBands(run.source, run.trapped, run.work / "plates");
        // Against the source: the magenta tint comes back under the small text, and under the
        // large text only where its trap runs under the glyphs' edges (the text leaves its
        // trap's area to the trap, which paints the glyphs within it).
        const Band& m = b.at("Magenta");
        EXPECT_GT(m.added, 0);
        EXPECT_EQ(m.removed, 0);
        EXPECT_GE(m.x0, 29.5);
        const auto script = fptest::sourceDir() / "tests/trapping/gain_under.py";
        const auto under = fptest::runProgram(
            {fptest::python3(), script.string(), run.source.string(), run.trapped.string(),
             (run.work / "under").string(), "1200", "Magenta", "Black", "60"});
        ASSERT_EQ(under.exitCode, 0) << under.out;
        std::istringstream counts(under.out);
        long uncovered = -1, right = -1;
        counts >> uncovered >> right;
        EXPECT_EQ(uncovered, 0) << "magenta right of the small text lies under black only";
        // The large text's black stays on its glyphs: its trap, a choke, puts the magenta under
        // their edges, and none of it reaches out over the tint (which printed the text bolder
        // by the width all round).
        const Band& k = b.at("Black");
        EXPECT_EQ(k.added, 0);
        EXPECT_EQ(k.removed, 0);
        EXPECT_GT(m.x1, 90);
        // Helvetica's "g" descends 0.22 em below the baseline: the tint runs under it there.
        EXPECT_NEAR(m.y0, 40 - 0.22 * 24, 0.3);
    }
    {
        SCOPED_TRACE("yellow reaches into the darker cyan stroke");
        TrapColor table(5, inks);
        TrapParams params;
        TrapRun run("0 0 1 0 k 20 20 160 60 re f 1 0 0 0 K 4 w 40 30 m 160 30 l S\n", table,
                    params);
        ASSERT_TRUE(run.written);
        EXPECT_EQ(qpdfCheck(run.trapped), "");
        const auto b = plateBands(run.plain, run.trapped, run.work / "plates");
        // Along the stroke's long edges: bands of the width inside the 4 pt stroke.
        const Band& y = b.at("Yellow");
        EXPECT_NEAR(y.col, 4.72, 1.0);
        EXPECT_NEAR(y.y0, 28, 1.5 * px);
        EXPECT_NEAR(y.y1, 32, 1.5 * px);
        EXPECT_EQ(y.removed, 0);
        EXPECT_LT(b.at("Cyan").added, 0.01 * y.added);
    }
}

namespace {

// Cyan beside magenta (the magenta layer holds one entry against the cyan), read and trapped.
struct PairPage {
    TestDoc doc{1};
    AnyInfo info;
    ObjRef<Page> page;
    TrapColor table;
    TrapParams params;

    PairPage() {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Resources", dict(cos));
        pdfDictPut(doc.page(0), "Contents",
                   stream(cos, "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n",
                          CosNewNull()));
        page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, &info, nullptr, nullptr,
                                            Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                                            Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
    }
    ContMod* trap() {
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            if (l->trapInfo() && l->trapInfo()->traps && l->trapInfo()->traps->count() > 0)
                return l->trapInfo()->traps->at(0);
        return nullptr;
    }
};

ObjRect boxOf(ContMod& t) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(t.getBBox());
    return b ? *b : ObjRect(-1, -1, -1, -1);
}

} // namespace

// The widths of 13 cases of parameters and decision, and what the outline spans: the band lies
// inside the magenta (x from 100 pt = 3527.8 µm on), as wide as the trap, as high as the edge.
TEST(TrapShapes, WidthsFlagsAndMitre) {
    const double edge = 100 * 25400.0 / 72;
    struct Case {
        const char* what;
        double widthX, blackScale, miter, fontSize;
        bool black, cangle;
        float widthScale;
        float wantWidth;  // 0: no trap
        uint16_t wantMitre;
    } cases[] = {
        {"the set width", 100, 1, 1, 0, false, true, 1, 100, 1000},
        {"a narrow width is raised to 16", 10, 1, 1, 0, false, true, 1, 16, 1000},
        {"a width of 2 makes no trap", 2, 1, 1, 0, false, true, 1, 0, 1000},
        {"black scale on a black trap", 100, 1.5, 1, 0, true, true, 1, 150, 1000},
        {"black scale without a black trap", 100, 1.5, 1, 0, false, true, 1, 100, 1000},
        {"the decision's width scale", 100, 1, 1, 0, false, true, 0.5f, 50, 1000},
        {"mitre 4 is recorded as 4000", 100, 1, 4, 0, false, false, 1, 100, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PairPage p;
        ContMod* t = p.trap();
        ASSERT_TRUE(t);
        TrapParams P;
        P.WidthX = P.WidthY = c.widthX;
        P.BlackScale = c.blackScale;
        P.Miter = c.miter;
        P.Cangle = c.cangle;
        t->decision.blackTrap = c.black;
        t->decision.widthScale = c.widthScale;
        t->flags = ContMod::kExists;
        t->setShape(nullptr);
        TrapDecision scratch;
        AnyInfo info;
        t->computeShape(&p.table, P, scratch, c.fontSize, 0, nullptr, &info, nullptr);
        EXPECT_FALSE(info.hasErrors());
        EXPECT_EQ(t->miterLimit, c.wantMitre);
        EXPECT_EQ((t->flags & ContMod::kNoCentreAngle) != 0, !c.cangle);
        if (c.wantWidth == 0) {
            EXPECT_EQ(t->flags, 0);
            EXPECT_FALSE(t->shape);
            continue;
        }
        EXPECT_FLOAT_EQ(t->widthX, c.wantWidth);
        ASSERT_TRUE(t->shape);
        const ObjRect b = boxOf(*t);
        EXPECT_NEAR(b.x0, edge - (t->decision.direction == 0 ? 0 : c.wantWidth), 2);
        EXPECT_NEAR(b.x1 - b.x0, c.wantWidth, 2);
        EXPECT_NEAR(b.y0, 20 * 25400.0 / 72, 2);
        EXPECT_NEAR(b.y1, 80 * 25400.0 / 72, 2);
    }
}

// Small text widths, the zone, and refresh.
TEST(TrapShapes, TextScaleZoneAndRefresh) {
    {
        SCOPED_TRACE("5-point text with FontSize 6 and FontScale 0.75 on a black trap");
        PairPage p;
        ContMod* t = p.trap();
        ASSERT_TRUE(t);
        TrapParams P;
        P.BlackScale = 1.5;
        t->decision.blackTrap = true;
        TrapDecision scratch;
        t->computeShape(&p.table, P, scratch, 5, 0, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(t->widthX, 112.5f);
    }
    {
        SCOPED_TRACE("a zone far from the edge leaves no trap");
        PairPage p;
        ContMod* t = p.trap();
        ASSERT_TRUE(t);
        TrapParams P;
        ObjRef<ObjGraphic> zone = ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(0, 0, 1000, 1000)));
        zone->updateBounds();
        P.setZone(zone.get());
        TrapDecision scratch;
        t->flags = ContMod::kExists;
        t->computeShape(&p.table, P, scratch, 0, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(t->flags, 0);
    }
    {
        SCOPED_TRACE("a zone over the lower half of the edge keeps that half");
        PairPage p;
        ContMod* t = p.trap();
        ASSERT_TRUE(t);
        TrapParams P;
        const double k = 25400.0 / 72;
        ObjRef<ObjGraphic> zone =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(0, 0, 200 * k, 50 * k)));
        zone->updateBounds();
        P.setZone(zone.get());
        TrapDecision scratch;
        t->flags = ContMod::kExists;
        t->computeShape(&p.table, P, scratch, 0, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(t->flags, 0);
        const ObjRect b = boxOf(*t);
        EXPECT_NEAR(b.y0, 20 * k, 2);
        EXPECT_NEAR(b.y1, 50 * k, 2);
    }
    {
        SCOPED_TRACE("refresh: a width changed by 8 keeps the outline, by 12 recomputes");
        PairPage p;
        ContMod* t = p.trap();
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->shape);
        ObjMask* before = t->shape;
        TrapParams P;
        P.WidthX = P.WidthY = 108;
        EXPECT_FALSE(t->refresh(&p.table, nullptr, P, nullptr, nullptr, nullptr));
        EXPECT_EQ(t->shape, before);
        P.WidthX = P.WidthY = 112;
        EXPECT_TRUE(t->refresh(&p.table, nullptr, P, nullptr, nullptr, nullptr));
        EXPECT_FLOAT_EQ(t->widthX, 112);
        ASSERT_TRUE(t->shape);
        EXPECT_NEAR(boxOf(*t).x1 - boxOf(*t).x0, 112, 2);
    }
}

// mutool trace of the trapped pages: every painting call of the untrapped page comes back in
// order with its colour and box; the added calls are the traps' fills, one per mark, in the
// process or spot spaces; every trap path lies within the trap width of a painted outline.
TEST(TrapShapes, TheTraceKeepsEveryCallAndAddsOnlyTrapFills) {
    const char* contents[] = {
        "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n",
        "1 0 0 0 k 40 10 120 40 re f 0 1 0 0 k 40 50 120 40 re f 0 0 1 0 k 90 30 20 40 re f\n",
        "/CS0 cs 1 scn 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n",
        "0.3 0 0 0 k 20 20 160 60 re f 0.6 0.4 0.4 1 k 60 30 80 40 re f\n",
    };
    const TrapInk inks[] = {ink("Cyan", 0.61), ink("Magenta", 0.76), ink("Yellow", 0.16),
                            ink("Black", 1.7), ink("Gold", 0.9)};
    // (Strokes: the trace boxes them with their caps, so their traps are judged on the plates
    // above.)
    for (const char* c : contents) {
        SCOPED_TRACE(c);
        TrapColor table(5, inks);
        TrapParams params;
        TrapRun run(c, table, params);
        ASSERT_TRUE(run.written);
        const auto script = fptest::sourceDir() / "tests/trapping/trap_trace.py";
        const auto r = fptest::runProgram({fptest::python3(), script.string(),
                                           run.source.string(), run.trapped.string(),
                                           std::to_string(params.WidthX * 72 / 25400)});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream in(r.out);
        std::map<std::string, std::string> v;
        for (std::string line; std::getline(in, line);) {
            const auto sp = line.find(' ');
            v[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
        }
        EXPECT_EQ(v["missing"], "0") << r.out;
        EXPECT_EQ(v["outside"], "0") << r.out;
        EXPECT_NE(v["marks"], "0") << r.out;
        EXPECT_EQ(v["extra"], v["marks"]) << r.out;
        std::istringstream kinds(v["extrakinds"]);
        for (std::string k; kinds >> k;)
            EXPECT_TRUE(k == "fill/DeviceCMYK" || k == "fill/Separation" || k == "fill/DeviceN")
                << k;
    }
}

namespace {

// A magenta image mask (an XObject of 400 x 300 pixels, every pixel painted, 0.2 point each)
// over yellow, placed at 60 20 80 60 on a 200 x 100 page.
fs::path makeMaskPage(const fs::path& dir) {
    const fs::path file = dir / "mask.pdf";
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Image"));
    pdfDictPut(attrs, "Width", integer(cos, 400));
    pdfDictPut(attrs, "Height", integer(cos, 300));
    pdfDictPut(attrs, "BitsPerComponent", integer(cos, 1));
    pdfDictPut(attrs, "ImageMask", CosNewBoolean(cos, false, true));
    CosObj xobjects = dict(cos);
    pdfDictPut(xobjects, "Mk0", stream(cos, std::string(50 * 300, '\0'), attrs));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "XObject", xobjects);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents",
               stream(cos, "0 0 1 0 k 0 0 200 100 re f 0 1 0 0 k q 80 0 0 60 60 20 cm /Mk0 Do Q\n",
                      CosNewNull()));
    doc.save(file);
    return file;
}

} // namespace

// An image mask has no outline: its pixels are choked into a new image mask beside it. The
// lighter yellow below reaches into the magenta mask by the trap width (whole mask pixels) along
// every edge, magenta keeps every pixel; reopened, the trap is read back with the choked mask as
// its outline.
TEST(TrapShapes, AnImageMaskIsTrappedWithAChokedMask) {
    bindHost();
    fptest::TempDir work;
    const fs::path source = makeMaskPage(work.path());
    const fs::path trapped = work / "trapped.pdf";
    TrapColor table;
    TrapParams params;
    // Two mask pixels: 0.4 point.
    params.WidthX = params.WidthY = 0.4 * 25400 / 72;
    params.BitmapGra = false;
    {
        TestDoc doc(source);
        AnyInfo info;
        PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
        ASSERT_TRUE(tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked,
                                    PageViews::Kept, nullptr))
            << messagesOf(info);
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        doc.save(trapped);
    }
    EXPECT_EQ(qpdfCheck(trapped), "");
    {
        TestDoc doc(trapped);
        CosObj xobjects = pdfDictGet(pdfDictGet(doc.page(0), "Resources"), "XObject");
        int choked = 0;
        CosObjEnum(
            xobjects,
            [](CosObj, CosObj value, void* data) -> ASBool {
                CosObj tools = CosObjGetType(value) == CosStream
                                   ? pdfDictGet(CosStreamDict(value), "KRVS_Tools")
                                   : CosNewNull();
                if (CosObjGetType(tools) == CosDict &&
                    CosObjGetType(pdfDictGet(tools, "TrapInfo")) == CosDict)
                    ++*static_cast<int*>(data);
                return true;
            },
            &choked);
        EXPECT_EQ(choked, 1) << "one choked mask beside the page's own";
    }
    std::map<std::string, Band> bands = plateBands(source, trapped, work / "plates");
    ASSERT_TRUE(bands.count("Yellow")) << bands.size();
    const Band& y = bands["Yellow"];
    // 0.4 point at 1200 dpi: 6.7 pixels inside each edge of the mask.
    EXPECT_NEAR(y.row, 0.4 * 1200 / 72, 1.01);
    EXPECT_NEAR(y.col, 0.4 * 1200 / 72, 1.01);
    EXPECT_NEAR(y.x0, 60, 0.1);
    EXPECT_NEAR(y.x1, 140, 0.1);
    EXPECT_NEAR(y.y0, 20, 0.1);
    EXPECT_NEAR(y.y1, 80, 0.1);
    EXPECT_EQ(y.removed, 0);
    for (const char* ink : {"Magenta", "Cyan", "Black"})
        if (bands.count(ink)) {
            EXPECT_EQ(bands[ink].added, 0) << ink;
            EXPECT_EQ(bands[ink].removed, 0) << ink;
        }
    // Read back from its mark and the choked mask.
    TestDoc doc(trapped);
    AnyInfo info;
    PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
    ASSERT_TRUE(tool.beginTrapEdit(nullptr, &table, &params, 0, PDFTrap::FontCheck::Skipped))
        << messagesOf(info);
    ASSERT_NE(tool.pageModel(), nullptr);
    EXPECT_EQ(tool.pageModel()->countTraps(), 1);
    bool bitmap = false;
    for (Layer* l = tool.pageModel()->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            for (int32_t i = 0; i < l->trapInfo()->traps->count(); ++i) {
                ContMod* t = l->trapInfo()->traps->at(i);
                bitmap = bitmap || ((t->flags & ContMod::kBitmap) && t->shape && t->shape->isBitmap());
            }
    EXPECT_TRUE(bitmap);
    tool.endTrapEdit();
}

namespace {

struct RectGain {
    int gained = 0, lost = 0, pixels = 0;
};

// plate_gain.py's counts by ink and rectangle index ("rest": outside every rectangle).
std::map<std::string, std::map<std::string, RectGain>> plateGainIn(
    const fs::path& before, const fs::path& after, const fs::path& work,
    const std::vector<std::vector<double>>& rects) {
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/trapping/plate_gain.py").string(),
                                     before.string(), after.string(), work.string(), "1200"};
    for (const auto& r : rects)
        for (double v : r)
            argv.push_back(std::to_string(v));
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::map<std::string, RectGain>> out;
    std::istringstream in(r.out);
    std::string ink, index;
    RectGain g;
    while (in >> ink >> index >> g.gained >> g.lost >> g.pixels)
        out[ink][index] = g;
    return out;
}

} // namespace

// A yellow bar (90..110 x 40..60 pt) painted between a 50 % cyan tint and the magenta square
// (100..180 x 20..80 pt) over them, across the square's left edge. The square's band against
// the tint (cyan into the magenta, 200 µm) runs along the edge below and above the bar and
// stops where the bar lies between the two: there the square's band against the bar holds the
// bar's yellow and no cyan. The bar's own visible part keeps its inks; magenta never changes.
TEST(TrapShapes, ALayerBetweenThePairInterruptsItsBand) {
    TrapColor table = cmykTable();
    TrapParams params;
    params.WidthX = params.WidthY = 200;
    TrapRun run("0.5 0 0 0 k 10 10 180 80 re f 0 0 1 0 k 90 40 20 20 re f "
                "0 1 0 0 k 100 20 80 60 re f\n",
                table, params);
    ASSERT_TRUE(run.written) << messagesOf(run.info);
    EXPECT_EQ(qpdfCheck(run.trapped), "");
    const double w = 200 * 72 / 25400.0, px = 72.0 / 1200;
    // 0: the edge across the bar; 1 and 2: the edge below and above it; 3: the bar's own part.
    const auto gain = plateGainIn(run.plain, run.trapped, run.work / "plates",
                                  {{100 + px, 41, 100 + w - px, 59},
                                   {100 + px, 22, 100 + w - px, 38},
                                   {100 + px, 62, 100 + w - px, 78},
                                   {91, 41, 99, 59}});
    ASSERT_TRUE(gain.count("Cyan") && gain.count("Yellow") && gain.count("Magenta"));
    const auto& cyan = gain.at("Cyan");
    const auto& yellow = gain.at("Yellow");
    EXPECT_EQ(cyan.at("0").gained, 0);
    EXPECT_GE(yellow.at("0").gained, 0.9 * yellow.at("0").pixels);
    for (const char* along : {"1", "2"}) {
        SCOPED_TRACE(along);
        EXPECT_GE(cyan.at(along).gained, 0.9 * cyan.at(along).pixels);
        EXPECT_EQ(yellow.at(along).gained, 0);
    }
    EXPECT_EQ(cyan.at("3").gained + cyan.at("3").lost, 0);
    EXPECT_EQ(yellow.at("3").lost, 0);
    for (const auto& [where, g] : gain.at("Magenta")) {
        SCOPED_TRACE(where);
        EXPECT_EQ(g.gained + g.lost, 0);
    }
}

namespace {

// The trap fills of the trapped page over each point (trap_fills_at.py: mutool trace's fills in
// the trap marks), as "<count> <colorants>...".
std::vector<std::string> trapFillsAt(const fs::path& pdf, const std::vector<double>& points) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_fills_at.py").string(),
        pdf.string()};
    for (double v : points)
        argv.push_back(std::to_string(v));
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // "x y count colorants...": what follows the point.
        const size_t first = line.find(' '), second = line.find(' ', first + 1);
        out.push_back(second == std::string::npos ? line : line.substr(second + 1));
    }
    return out;
}

// `fphost batch` of the trapping command with the user folder's set "OneInk" over the file,
// into the folder.
fptest::RunResult trapBatch(const fs::path& user, const fs::path& file, const fs::path& out) {
    const fs::path params = out.string() + ".params";
    fptest::writeFile(params, "TrapSet = OneInk\n");
    return fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                               (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                               "KRVS_BATCH_Trap_21", "--params", params.string(), "-o",
                               out.string(), file.string()});
}

} // namespace

// A bar of one ink between a pair whose lower layer overprints: an overprinting black (100..180
// x 20..80 pt), over it an overprinting bar of the dark spot "Deep", then a square beside the
// black (20..100), painted last. Black and bar share no ink, so the square's own inks decide
// whether the pair's trap (800 µm, 2.27 pt) keeps off the bar:
// - a magenta square with 30 % black spreads into the black. In knockout it sets every ink, Deep
//   at 0: its band stops at the bar, 1.7 pt off (101.7..121.7 x 45..55), which keeps its Deep.
//   Overprinting, it leaves Deep alone, and its band, overprinting too, runs over the bar.
// - a square of the opaque spot "Gold" chokes: the black comes inside its edge. It covers the
//   bar's ink where it lies over the bar (90..110), so the black's band runs the whole edge, the
//   band against the bar over that stretch too (on the plates both ways print alike; the trace
//   tells them apart).
// The plates (tiffsep) say what prints across the bar and along the edge beside it, mutool trace
// which trap fills lie across the bar: on the page the engine traps, on the page whose traps the
// editor gave a new width (each outline made again on its own), and in the file the batch
// command writes, which its second run gives back byte for byte ("unchanged").
TEST(TrapShapes, AOneInkLayerBetweenThePairIsKeptOffByTheUpperLayersInks) {
    const double w = 800 * 72 / 25400.0, px = 72.0 / 1200;
    const std::string black = "q /OP gs 0 0 0 1 k 100 20 80 60 re f ";
    using Rect = std::vector<double>;
    const Rect overBar = {101.7 + px, 45 + px, 100 + w - px, 55 - px};
    const Rect beyondEdge = {100 + px, 22, 100 + w - px, 43};
    const struct {
        const char* what;
        std::string content;
        int32_t goldType;
        Rect across, along; // the band across the bar and beside it
        std::vector<std::string> gainAcross, gainAlong;
        double x, y;       // a point of the band across the bar
        std::string fills; // the trap fills there
    } cases[] = {
        {"knockout square spreads",
         black + "/CS1 cs 1 scn 101.7 45 20 10 re f Q "
                 "0 1 0 0.3 k 20 20 80 60 re f\n",
         TRAP_INK_NORMAL,
         overBar,
         beyondEdge,
         {},
         {"Magenta"},
         102,
         50,
         "0"},
        {"overprinting square spreads",
         black + "/CS1 cs 1 scn 101.7 45 20 10 re f 0 1 0 0.3 k 20 20 80 60 re f Q\n",
         TRAP_INK_NORMAL,
         overBar,
         beyondEdge,
         {"Magenta"},
         {"Magenta"},
         102,
         50,
         "1 Magenta+Black"},
        {"opaque square chokes",
         black + "/CS1 cs 1 scn 90 45 20 10 re f Q "
                 "/CS0 cs 1 scn 20 20 80 60 re f\n",
         TRAP_INK_OPAQUE,
         {100 - w + px, 45 + px, 100 - px, 55 - px},
         {100 - w + px, 22, 100 - px, 43},
         {"Black", "Deep"},
         {"Black"},
         99,
         50,
         "2 Black+Gold Black+Deep+Gold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrapInk inks[] = {ink("Cyan", 0.61), ink("Magenta", 0.76), ink("Yellow", 0.16),
                          ink("Black", 1.7), ink("Deep", 1.8),     ink("Gold", 0.9)};
        inks[5].type = c.goldType;
        inks[5].opacity = c.goldType == TRAP_INK_OPAQUE ? 1 : 0;
        TrapColor table(6, inks);
        TrapParams params;
        params.WidthX = params.WidthY = 800;
        TrapRun run(c.content, table, params, Extras::DeepAndOverprint, 820);
        ASSERT_TRUE(run.written) << messagesOf(run.info);
        EXPECT_GT(run.editedTraps, 0);
        // The batch command with the set, and its second run over what it wrote.
        const fs::path user = run.work / "user", once = run.work / "once" / "source.pdf",
                       twice = run.work / "twice" / "source.pdf";
        fs::create_directories(user / "TrappingSets");
        ASSERT_TRUE(saveTrapSet((user / "TrappingSets" / "OneInk").c_str(), table, params));
        const auto first = trapBatch(user, run.source, once.parent_path());
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const auto second = trapBatch(user, once, twice.parent_path());
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find(once.string() + ": done -> " + twice.string() + " (unchanged)"),
                  std::string::npos)
            << second.out;
        EXPECT_TRUE(fptest::readFile(twice) == fptest::readFile(once));
        for (const fs::path* file :
             std::vector<const fs::path*>{&run.trapped, &run.edited, &once}) {
            SCOPED_TRACE(file->filename().string());
            EXPECT_EQ(qpdfCheck(*file), "");
            const auto gain =
                plateGainIn(run.plain, *file, run.work / "plates", {c.across, c.along});
            ASSERT_TRUE(gain.count("Deep") && gain.count("Magenta") && gain.count("Black"));
            for (const auto& [plate, g] : gain) {
                SCOPED_TRACE(plate);
                const struct {
                    const char* index;
                    const std::vector<std::string>& gains;
                } parts[] = {{"0", c.gainAcross}, {"1", c.gainAlong}};
                for (const auto& part : parts) {
                    SCOPED_TRACE(part.index);
                    const bool gains =
                        std::find(part.gains.begin(), part.gains.end(), plate) != part.gains.end();
                    if (gains)
                        EXPECT_GE(g.at(part.index).gained, 0.9 * g.at(part.index).pixels);
                    else
                        EXPECT_EQ(g.at(part.index).gained, 0);
                    EXPECT_EQ(g.at(part.index).lost, 0);
                }
            }
            EXPECT_EQ(trapFillsAt(*file, {c.x, c.y}), std::vector<std::string>{c.fills});
        }
    }
}

// A cyan line of 1,600 points (a sine wave, 2 pt wide) across a magenta square: more points
// than one layer may hold, so the page splits the stroke into strokes over parts of the line
// before it traps. Against the source: the cyan band reaches into the square on both sides of
// the line, and the parts draw the whole line. The trapped line is written as its outline,
// whose edge differs from the stroke's by a pixel here and there (as for any trapped stroke);
// a part left out would lose thousands of pixels.
TEST(TrapShapes, AStrokeOfMorePointsThanALayerHoldsIsSplitAndTrapped) {
    std::string content = "0 1 0 0 k 100 20 80 60 re f 1 0 0 0 K 2 w 0 J 1 j\n";
    const int points = 1600;
    for (int i = 0; i < points; ++i) {
        const double x = 10 + 180.0 * i / (points - 1);
        char step[64];
        std::snprintf(step, sizeof step, "%.4f %.4f %s\n", x, 50 + 25 * std::sin(2 * M_PI * x / 60),
                      i == 0 ? "m" : "l");
        content += step;
    }
    content += "S\n";
    TrapColor table = cmykTable();
    TrapParams params;
    TrapRun run(content, table, params);
    ASSERT_TRUE(run.written) << messagesOf(run.info);
    EXPECT_FALSE(run.info.hasErrors()) << messagesOf(run.info);
    EXPECT_EQ(qpdfCheck(run.trapped), "");
    const double px = 72.0 / 1200, w = 100 * 72 / 25400.0;
    // 0: the square and the band's reach beyond its edges.
    const auto gain = plateGainIn(run.source, run.trapped, run.work / "plates",
                                  {{100 - 2 * w, 20 - 2 * w, 180 + 2 * w, 80 + 2 * w}});
    ASSERT_TRUE(gain.count("Cyan") && gain.count("Magenta"));
    const auto& cyan = gain.at("Cyan");
    // Two bands of the width along the line's 80 pt (at least) inside the square.
    const double band = cyan.at("0").gained;
    EXPECT_GE(band, 0.8 * 2 * (80 / px) * (w / px));
    EXPECT_LT(cyan.at("0").lost + cyan.at("rest").lost, 0.01 * band);
    EXPECT_LT(cyan.at("rest").gained, 0.01 * band);
    for (const auto& [where, g] : gain.at("Magenta")) {
        SCOPED_TRACE(where);
        EXPECT_LT(g.gained + g.lost, 0.01 * band);
    }
}

// Whether a choke would take a stroke whole (less than half of it keeping its colour), against
// the rectangle a butt-capped straight stroke is: W x L choked by d on every side keeps
// (W - 2d)(L - 2d). A 600 um stroke choked by 100 um keeps less than half up to 800 um of length:
// short dashes are taken, long lines (told without offsetting their outline) keep their colour.
TEST(TrapShapes, AChokeTakesAStrokeWholeOnlyWhereLessThanHalfKeepsItsColour) {
    const double k = 72 / 25400.0, W = 600, d = 100;
    const double lengths[] = {400, 700, 900, 1600, 5000, 50000};
    std::string content = "0 J ";
    for (size_t i = 0; i < std::size(lengths); ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%.4f w 0 0 0 %.2f K 10 %.1f m %.5f %.1f l S\n", W * k,
                      0.5 + 0.05 * double(i), 10 + 15.0 * double(i), 10 + lengths[i] * k,
                      10 + 15.0 * double(i));
        content += line;
    }
    fptest::TempDir work;
    const fs::path source = work / "strokes.pdf";
    {
        TestDoc doc(1);
        pdfDictPut(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), content, CosNewNull()));
        doc.save(source);
    }
    bindHost();
    TestDoc doc(source);
    AnyInfo info;
    Page::TrapOptions o;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
    ASSERT_TRUE(page->root()) << messagesOf(info);
    std::vector<Layer*> strokes;
    for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->isStroke())
            strokes.push_back(l);
    ASSERT_EQ(strokes.size(), std::size(lengths));
    for (Layer* l : strokes) {
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(l->getBBox());
        ASSERT_TRUE(box);
        const double L = box->x1 - box->x0;
        SCOPED_TRACE(L);
        ASSERT_NEAR(box->y1 - box->y0, W, 2);
        const bool taken = (W - 2 * d) * (L - 2 * d) < W * L / 2;
        EXPECT_EQ(ContMod::chokeTakesWhole(l, 2.0, float(d), float(d)), taken);
    }
}

namespace {

// The page of `content` (595 x 842 points) trapped with the defaults and written; before the
// run, with `ask`, every object is asked whether a choke would flood it, as the trap editor asks
// of the pair it proposes a trap for. mutool trace's account of the written page.
std::string traceOfTrappedPage(const fs::path& source, const fs::path& out, bool ask) {
    bindHost();
    TestDoc doc(source);
    AnyInfo info;
    Page::TrapOptions o;
    o.version = 400;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, out.parent_path().c_str(), &info, nullptr, nullptr, o));
    EXPECT_TRUE(page->root()) << messagesOf(info);
    if (!page->root())
        return "";
    TrapColor table;
    TrapParams params;
    if (ask)
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            ContMod::chokeFloods(l, params, 100, 100);
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&params};
    bool written = false;
    EXPECT_TRUE(page->autoTrapSets(tables, sets, 1, &written, PageViews::Kept))
        << messagesOf(info);
    EXPECT_TRUE(written);
    doc.save(out);
    EXPECT_EQ(qpdfCheck(out), "");
    const auto r = fptest::runProgram({"mutool", "trace", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The first line names the file.
    return r.out.substr(std::min(r.out.size(), r.out.find('\n')));
}

} // namespace

// The choke question measures an object's outline and leaves nothing behind: a stroke or a text
// it outlines is still written as it would have been, and the traps are cut as without it. So a
// page trapped after the question (the trap editor's road) is the page the run alone writes.
TEST(TrapShapes, AskingWhetherAChokeFloodsLeavesTheTrappedPageAsItWas) {
    const struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        // As Ghostscript writes it: tenths of a point.
        {"a black curve beside a green triangle outlined in black",
         "q 0.1 0 0 0.1 0 0 cm 30 w 1 j 0 0 0 1 K 500 500 m 2000 4000 3000 1000 5000 5000 c S\n"
         "0.300049 0 0.900391 0 k 1000 5000 m 2000 6500 l 3000 5000 l f\n"
         "20 w 1000 5000 m 2000 6500 l 3000 5000 l h S Q\n"},
        {"thin lines of two inks across boxes",
         "1 0 0 0 k 40 40 200 200 re f 0 0 1 0 k 300 300 200 200 re f\n"
         "0.5 w 0 1 0 0 K 20 60 m 120 160 220 30 320 400 c S\n"
         "1.5 w 0.4 0 0.4 0 K 30 420 m 250 200 400 500 520 330 c S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir work;
        const fs::path source = work / "source.pdf";
        {
            TestDoc doc(1);
            pdfDictPut(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, 595, 842}));
            pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), c.content, CosNewNull()));
            doc.save(source);
        }
        const std::string alone = traceOfTrappedPage(source, work / "alone.pdf", false);
        const std::string asked = traceOfTrappedPage(source, work / "asked.pdf", true);
        EXPECT_NE(alone.find("<layer name=\"KRVS_Trap\"/>"), std::string::npos)
            << "the run traps the page\n" << alone;
        EXPECT_EQ(asked, alone);
    }
}
