// The per-layer trap decision over a whole page: the entries each layer of a page of abutting
// process and spot colours, a stroke and text around the black font size gets from a trap run,
// against a Python transcription of the walk, the outline trap of text and the pair decision fed
// with mutool trace's colours and outlines; the decision's edge cases; the black overprint rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/support/table_json.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

TrapInk processOrSpotInk(const char* name, double nd) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    return e;
}

// Each leaf's entries as "partner mode side black tints...", joined by ", "; "-" for none.
std::vector<std::string> entryLines(Page& page) {
    std::vector<std::string> out;
    for (Layer* l = page.root()->firstLeaf(); l; l = l->nextLeaf()) {
        std::string line;
        TrapInfo* t = l->trapInfo();
        if (t && t->traps)
            for (ContMod* e : itemsOf<ContMod>(&t->traps->traps())) {
                line += line.empty() ? "" : ", ";
                line += std::to_string(e->lower ? trapNumberOf(e->lower) : -1) + " " +
                        std::to_string(e->decision.mode) + " " +
                        std::to_string(e->decision.direction) + " " +
                        std::to_string(int(e->decision.blackTrap));
                for (int16_t v : e->decision.tints)
                    line += " " + std::to_string(v);
            }
        out.push_back(line.empty() ? "-" : line);
    }
    return out;
}

} // namespace

TEST(TrapLayerDecision, AbuttingColoursMatchATranscriptionOfTheWalk) {
    bindHost();
    fptest::TempDir work;
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    CosObj page0 = doc.page(0);
    pdfDictPut(page0, "MediaBox", numbers(cos, {0, 0, 400, 500}));
    pdfDictPut(page0, "TrimBox", numbers(cos, {0, 0, 400, 500}));
    CosObj spaces = dict(cos);
    pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
    CosObj helvetica = dict(cos);
    pdfDictPut(helvetica, "Type", name(cos, "Font"));
    pdfDictPut(helvetica, "Subtype", name(cos, "Type1"));
    pdfDictPut(helvetica, "BaseFont", name(cos, "Helvetica"));
    CosObj fonts = dict(cos);
    pdfDictPut(fonts, "F1", helvetica);
    CosObj resources = dict(cos);
    pdfDictPut(resources, "ColorSpace", spaces);
    pdfDictPut(resources, "Font", fonts);
    pdfDictPut(page0, "Resources", resources);
    // Layers by number: 0 the white ground; 1 cyan beside 2 magenta (no common ink); 3 a cyan
    // tint under 4 rich black; 5 white beside the tint; 6 yellow under 7, a magenta frame
    // stroked across its edge; 8 the spot beside cyan and white; 9 and 10 a quarter point apart
    // (related, but farther than the decision's reach); 11 of 10's colour beside it; 12 a
    // magenta square too small to trap, beside 13; 14 hidden under 15; 16 rich black under 17,
    // a spot tint over its corner; 18 a yellow band under text: 19 magenta, 20 black at 8
    // points and 21 at 12.4 (both overprint), 22 black at 24 points (knockout).
    const std::string content =
        "0 0 0 0 k 0 0 400 300 re f\n"
        "1 0 0 0 k 20 20 60 60 re f\n"
        "0 1 0 0 k 80 20 60 60 re f\n"
        "0.3 0 0 0 k 160 20 80 80 re f\n"
        "0.6 0.4 0.4 1 k 180 40 30 30 re f\n"
        "0 0 0 0 k 240 20 40 40 re f\n"
        "0 0 1 0 k 300 20 60 100 re f\n"
        "0 1 0 0 K 4 w 290 60 80 40 re S\n"
        "/CS0 cs 0.8 scn 20 80 60 60 re f\n"
        "0 0.5 0.5 0 k 100 200 50 50 re f\n"
        "0.5 0 0.5 0 k 150.25 200 50 50 re f\n"
        "0.5 0 0.5 0 k 200.25 200 50 50 re f\n"
        "0 0.6 0 0 k 300 200 0.5 0.5 re f\n"
        "0.2 0.7 0 0.1 k 300.5 200 30 30 re f\n"
        "0 1 1 0 k 340 240 10 10 re f\n"
        "0.2 0.2 0.2 0 k 335 235 30 30 re f\n"
        "0.7 0.5 0.5 1 k 20 160 60 60 re f\n"
        "/CS0 cs 0.4 scn 70 210 40 40 re f\n"
        "0 0 1 0 k 20 300 360 180 re f\n"
        "0 1 0 0 k BT /F1 20 Tf 40 430 Td (Magenta) Tj ET\n"
        "0 0 0 1 k BT /F1 8 Tf 40 390 Td (Small black) Tj ET\n"
        "0 0 0 1 k BT /F1 12.4 Tf 200 390 Td (At the limit) Tj ET\n"
        "0 0 0 1 k BT /F1 24 Tf 40 330 Td (Large black) Tj ET\n";
    pdfDictPut(page0, "Contents", stream(cos, content, CosNewNull()));
    const auto file = work.path() / "abutting.pdf";
    doc.save(file);

    const TrapInk inks[] = {processOrSpotInk("Cyan", 0.61), processOrSpotInk("Magenta", 0.76),
                            processOrSpotInk("Yellow", 0.16), processOrSpotInk("Black", 1.7),
                            processOrSpotInk("Gold", 0.9)};
    TrapColor table(5, inks);
    TrapParams params;

    TestDoc saved(file);
    AnyInfo info;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(saved.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                 ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&params};
    page->autoTrap(tables, sets, 1);
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    const std::vector<std::string> mine = entryLines(*page);
    ASSERT_EQ(mine.size(), 23u);

    std::ostringstream settings;
    settings.precision(17);
    settings << "{\"wx\": " << params.WidthX << ", \"wy\": " << params.WidthY
             << ", \"BlackFontSize\": " << params.BlackFontSize
             << ", \"inks\": [\"Cyan\", \"Magenta\", \"Yellow\", \"Black\", \"Gold\"], \"table\": "
             << trapTableJSON(table, false) << "}";
    const auto settingsFile = work.path() / "settings.json";
    std::ofstream(settingsFile) << settings.str();
    const auto script = fptest::sourceDir() / "tests/trapping/layer_traps.py";
    const auto run = fptest::runProgram(
        {fptest::python3(), script.string(), file.string(), settingsFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    std::vector<std::string> theirs;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        theirs.push_back(line);
    ASSERT_EQ(theirs.size(), mine.size()) << run.out;
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(mine[i], theirs[i]) << "layer " << i;
    // The pairs the page is built for, so that the comparison is not one of empty lists.
    auto partners = [&](size_t layer) {
        std::vector<int> found;
        std::istringstream s(mine[layer]);
        for (std::string entry; std::getline(s, entry, ',');)
            if (entry != "-")
                found.push_back(std::stoi(entry));
        return found;
    };
    const struct {
        const char* what;
        size_t layer;
        std::vector<int> partners;
    } expected[] = {
        {"cyan on white: paper is not trapped", 1, {}},
        {"magenta beside cyan, no common ink", 2, {1}},
        {"rich black on a cyan tint", 4, {3}},
        {"white beside the tint", 5, {}},
        {"a stroke across yellow", 7, {6}},
        {"the spot beside cyan and at magenta's corner", 8, {1, 2}},
        {"a quarter point apart: related, beyond the reach", 10, {}},
        {"the same colour", 11, {}},
        {"too small to trap", 12, {}},
        {"a small partner gets no entry", 13, {}},
        {"hidden", 14, {}},
        {"rich black on white", 16, {0}},
        {"a spot tint over the corners of rich black and a red", 17, {9, 16}},
        {"magenta text on yellow: one trap around its outline", 19, {-1}},
        {"black text at 8 points overprints", 20, {}},
        {"black text at 12.4 points overprints", 21, {}},
        {"black text at 24 points: one trap around its outline", 22, {-1}},
    };
    for (const auto& c : expected)
        EXPECT_EQ(partners(c.layer), c.partners) << c.what;
}

namespace {

// A one-page document of the content (separations of Gold, Varnish and Deep as /CS0 to /CS2,
// an overprinting graphics state as /OP, Helvetica as /F1), read and trapped with the table;
// with relationsOnly, the relation table is built and nothing trapped.
struct TrappedPage {
    TestDoc doc{1};
    AnyInfo info;
    ObjRef<Page> page;
    TrapParams params;

    TrappedPage(const std::string& content, TrapColor& table, bool relationsOnly = false,
                bool withImage = false) {
        bindHost();
        CosDoc cos = doc.cos();
        CosObj p = doc.page(0);
        pdfDictPut(p, "MediaBox", numbers(cos, {0, 0, 400, 300}));
        CosObj spaces = dict(cos);
        pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
        pdfDictPut(spaces, "CS1", separationSpace(cos, "Varnish", {0, 0, 0, 0.05}));
        pdfDictPut(spaces, "CS2", separationSpace(cos, "Deep", {0.5, 0.5, 0, 0.9}));
        CosObj helvetica = dict(cos);
        pdfDictPut(helvetica, "Type", name(cos, "Font"));
        pdfDictPut(helvetica, "Subtype", name(cos, "Type1"));
        pdfDictPut(helvetica, "BaseFont", name(cos, "Helvetica"));
        CosObj fonts = dict(cos);
        pdfDictPut(fonts, "F1", helvetica);
        CosObj overprint = dict(cos);
        pdfDictPut(overprint, "OP", CosNewBoolean(cos, false, true));
        pdfDictPut(overprint, "op", CosNewBoolean(cos, false, true));
        pdfDictPut(overprint, "OPM", integer(cos, 1));
        CosObj states = dict(cos);
        pdfDictPut(states, "OP", overprint);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "ColorSpace", spaces);
        pdfDictPut(resources, "ExtGState", states);
        pdfDictPut(resources, "Font", fonts);
        if (withImage) {
            // /Im1: 8 x 8 CMYK samples of a mid brown.
            std::string samples;
            for (int i = 0; i < 64; ++i)
                samples += std::string("\x20\x80\xc0\x30", 4);
            CosObj xobjects = dict(cos);
            pdfDictPut(xobjects, "Im1",
                       imageStream(cos, name(cos, "DeviceCMYK"), 8, 8, 8, samples));
            pdfDictPut(resources, "XObject", xobjects);
        }
        pdfDictPut(p, "Resources", resources);
        pdfDictPut(p, "Contents", stream(cos, content, CosNewNull()));
        page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, &info, nullptr, nullptr,
                                            Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                                            Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        if (relationsOnly) {
            page->createTrapInfo(table, params);
            page->buildTrapRelations(table, params);
            return;
        }
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
    }

    Layer* leaf(int n) const {
        Layer* l = page->root()->firstLeaf();
        for (int i = 0; l && i < n; ++i)
            l = l->nextLeaf();
        return l;
    }
    int entries(int n) const {
        Layer* l = leaf(n);
        return l && l->trapInfo() && l->trapInfo()->traps ? l->trapInfo()->traps->count() : -1;
    }
};

LayerTrapColor flatTints(std::vector<int16_t> tints) {
    LayerTrapColor c;
    c.kind = 0;
    c.tints = std::move(tints);
    return c;
}

} // namespace

TEST(TrapLayerDecision, EdgeCases) {
    const TrapInk spotInks[] = {
        processOrSpotInk("Cyan", 0.61), processOrSpotInk("Magenta", 0.76),
        processOrSpotInk("Yellow", 0.16), processOrSpotInk("Black", 1.7),
        processOrSpotInk("Gold", 0.9)};
    {
        // Mixing between the neighbour's and the layer's colour: a fraction of 2500 of the
        // layer's 0 against the neighbour's 8000 is 6000; of 9999 against 0 it is 2500.
        TrapColor table;
        TrappedPage p("1 0 0 0 k 0 0 100 100 re f 0 1 0 0 k 100 0 100 100 re f\n", table);
        TrapInfo* x = p.leaf(1)->trapInfo();
        ASSERT_TRUE(x);
        x->tints = flatTints({0, 9999, 0, 0});
        TrapDecision d;
        d.mode = 0;
        d.tints = {2500, 2500, -1, -1};
        x->mixTrapTints(table, d, flatTints({0, 9999, 0, 0}), flatTints({8000, 0, 0, 0}),
                        flatTints({8000, 0, 0, 0}));
        EXPECT_EQ(d.tints, (std::vector<int16_t>{6000, 2500, -1, -1}));
        EXPECT_EQ(d.mode, 1) << "every ink mixed plainly";
        // An image's partial ink: left out where what is seen of it differs from its own value
        // (nothing mixed, the mode is plain); kept at 0 (the neighbour's side), the mode then
        // says the trap mixes.
        x->tints.kind = 1;
        x->tints.tints = {5000, 0, 0, 0};
        d.mode = 1;
        d.tints = {10000, -1, -1, -1};
        x->mixTrapTints(table, d, flatTints({4000, 0, 0, 0}), flatTints({0, 0, 0, 0}),
                        flatTints({0, 0, 0, 0}));
        EXPECT_EQ(d.tints, (std::vector<int16_t>{-1, -1, -1, -1}));
        EXPECT_EQ(d.mode, 1);
        d.mode = 1;
        d.tints = {0, -1, -1, -1};
        x->mixTrapTints(table, d, flatTints({5000, 0, 0, 0}), flatTints({0, 0, 0, 0}),
                        flatTints({0, 0, 0, 0}));
        EXPECT_EQ(d.tints, (std::vector<int16_t>{0, -1, -1, -1}));
        EXPECT_EQ(d.mode, 4);
    }
    {
        const double e = 50;
        const struct {
            const char* what;
            ObjRect a, b;
            bool abut;
        } cases[] = {
            {"a shared vertical edge over 3e", {0, 0, 1000, 1000}, {1000, 850, 2000, 2000}, true},
            {"a vertical edge within e", {0, 0, 1000, 1000}, {1040, 0, 2000, 1000}, true},
            {"only a corner", {0, 0, 1000, 1000}, {1000, 1000, 2000, 2000}, false},
            {"a shared horizontal edge", {0, 0, 1000, 1000}, {200, 1000, 800, 2000}, true},
            {"a horizontal edge, overlapping less than e in x", {0, 0, 1000, 1000},
             {970, 1000, 2000, 2000}, false},
            {"apart by more than e", {0, 0, 1000, 1000}, {1100, 0, 2000, 1000}, false},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(edgesAbut(c.a, c.b, e), c.abut) << c.what;
            EXPECT_EQ(edgesAbut(c.b, c.a, e), c.abut) << c.what << ", swapped";
        }
    }
    {
        // A varnish of an OpaqueIgnore ink at full strength makes no pair entries; the same ink
        // of type Normal does, against the cyan it lies across.
        const char* content = "1 0 0 0 k 0 0 100 100 re f /CS1 cs 1 scn 50 50 100 100 re f\n";
        for (int32_t type : {TRAP_INK_OPAQUE_IGNORE, TRAP_INK_NORMAL}) {
            TrapInk inks[] = {processOrSpotInk("Cyan", 0.61), processOrSpotInk("Magenta", 0.76),
                              processOrSpotInk("Yellow", 0.16), processOrSpotInk("Black", 1.7),
                              processOrSpotInk("Varnish", 0.8)};
            inks[4].type = type;
            inks[4].opacity = 0.95;
            TrapColor table(5, inks);
            TrappedPage p(content, table);
            EXPECT_EQ(p.entries(1) > 0, type == TRAP_INK_NORMAL) << "ink type " << type;
        }
    }
    {
        // An overprinting spot across two process colours: no see-through partner (it meets
        // both only in part), one ink set, no entries. The same spot in knockout traps.
        for (bool overprint : {true, false}) {
            TrapColor table(5, spotInks);
            TrappedPage p(std::string("1 0 0 0 k 0 0 100 200 re f 0 1 0 0 k 100 0 100 200 re f\n") +
                              (overprint ? "/OP gs " : "") + "/CS0 cs 1 scn 50 50 100 100 re f\n",
                          table);
            TrapInfo* x = p.leaf(2)->trapInfo();
            ASSERT_TRUE(x);
            EXPECT_EQ(x->seeThrough, nullptr);
            EXPECT_EQ(x->countInks(5, 0), overprint ? 1 : 5);
            EXPECT_EQ(p.entries(2) > 0, !overprint) << (overprint ? "overprint" : "knockout");
        }
    }
    // An image over neighbours of other colours, small squares across its left and right
    // edges: twenty give it entries; reaching fifty entries, it keeps none.
    for (int squares : {20, 120}) {
        SCOPED_TRACE(squares);
        TrapColor table;
        std::string content;
        char line[160];
        for (int i = 0; i < squares; ++i) {
            std::snprintf(line, sizeof line, "%.2f %.2f %.2f 0 k %d %d 4 4 re f\n",
                          (i % 5) / 4.0, (i % 7) / 6.0, (i % 3) / 2.0, i % 2 ? 228 : 28,
                          32 + 4 * (i / 2));
            content += line;
        }
        content += "q 200 0 0 260 30 30 cm /Im1 Do Q\n";
        TrappedPage p(content, table, false, true);
        Layer* image = p.leaf(squares);
        ASSERT_TRUE(image && image->isImageLayer() && image->trapInfo());
        if (squares < 50) {
            EXPECT_EQ(image->trapInfo()->below.count(), squares);
            EXPECT_GT(p.entries(squares), 0);
        } else {
            EXPECT_GT(image->trapInfo()->below.count(), 50);
            EXPECT_EQ(p.entries(squares), 0);
        }
    }
    {
        // Two neighbours of one colour never trap against each other; a neighbour of another
        // colour does.
        TrapColor table;
        TrappedPage same("0.2 1 0 0 k 0 0 100 100 re f 0.2 1 0 0 k 100 0 100 100 re f\n", table);
        EXPECT_EQ(same.entries(1), 0);
        TrappedPage other("0.2 1 0 0 k 0 0 100 100 re f 0 0 1 0 k 100 0 100 100 re f\n", table);
        EXPECT_GT(other.entries(1), 0);
    }
}

TEST(TrapBlackOverprint, SmallBlackAndBlackTextAroundTheFontSizeLimit) {
    // Which black layers the trap colours turn into overprint (C, M, Y and the spot unset):
    // text up to the font size limit and black too small to trap, unless a later dark ink of
    // the table meets it, painted before or after it.
    const TrapInk inks[] = {processOrSpotInk("Cyan", 0.61), processOrSpotInk("Magenta", 0.76),
                            processOrSpotInk("Yellow", 0.16), processOrSpotInk("Black", 1.7),
                            processOrSpotInk("Deep", 1.8)};
    const std::vector<int16_t> overprint = {-1, -1, -1, 10000, -1};
    const std::vector<int16_t> knockout = {0, 0, 0, 10000, 0};
    const char* const cyan = "1 0 0 0 k 50 50 200 100 re f\n";
    const struct {
        const char* what;
        std::string content;
        int black; // the black layer's number
        std::vector<int16_t> tints;
    } cases[] = {
        {"text at 8 points", std::string(cyan) + "0 0 0 1 k BT /F1 8 Tf 60 80 Td (Trap) Tj ET\n", 1,
         overprint},
        {"text at the limit and a half", std::string(cyan) +
                                             "0 0 0 1 k BT /F1 12.5 Tf 60 80 Td (Trap) Tj ET\n",
         1, overprint},
        {"text just beyond", std::string(cyan) + "0 0 0 1 k BT /F1 12.6 Tf 60 80 Td (Trap) Tj ET\n",
         1, knockout},
        {"text at 20 points", std::string(cyan) + "0 0 0 1 k BT /F1 20 Tf 60 80 Td (Trap) Tj ET\n",
         1, knockout},
        {"a large black fill", std::string(cyan) + "0 0 0 1 k 60 60 50 50 re f\n", 1, knockout},
        {"a small black fill", std::string(cyan) + "0 0 0 1 k 100 100 0.5 0.5 re f\n", 1,
         overprint},
        {"a small black fill under a dark ink painted after it",
         std::string(cyan) + "0 0 0 1 k 100 100 0.5 0.5 re f /CS2 cs 1 scn 100.25 100.25 3 3 re f\n",
         1, knockout},
        {"a small black fill over a dark ink painted before it",
         std::string(cyan) + "/CS2 cs 1 scn 100.25 100.25 3 3 re f 0 0 0 1 k 100 100 0.5 0.5 re f\n",
         2, knockout},
        {"a dark ink related but apart",
         std::string(cyan) + "0 0 0 1 k 100 100 0.5 0.5 re f /CS2 cs 1 scn 100.7 100 3 3 re f\n", 1,
         overprint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrapColor table(5, inks);
        TrappedPage p(c.content, table, true);
        Layer* black = p.leaf(c.black);
        ASSERT_TRUE(black && black->trapInfo());
        LayerTrapColor tints;
        black->setTrapColors(table, &p.params, tints);
        EXPECT_EQ(tints.tints, c.tints);
    }
}
