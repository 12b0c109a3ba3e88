// Trap outlines on real pages: pages of abutting colours are trapped and written, separated by
// Ghostscript's tiffsep at 1200 dpi, and the plates compared with those of the untrapped page:
// where a plate gains ink, how wide the band is, on which side of the edge it lies and which
// inks it holds. The written files pass qpdf --check. Then the width rules of the outline
// (black scale, raised widths, too narrow), the zone, and refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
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

// A one-page document of the content (200 x 100 points; /CS0 a Separation "Gold"), saved to
// `source`; then opened and written back without traps to `plain` (the writer may move an edge
// by a pixel; part of what the page tests check) and trapped with the set to `trapped`.
struct TrapRun {
    fptest::TempDir work;
    fs::path source = work / "source.pdf", plain = work / "plain.pdf",
             trapped = work / "trapped.pdf";
    AnyInfo info;
    bool written = false;
    std::vector<std::string> marks;

    TrapRun(const std::string& content, TrapColor& table, TrapParams& params) {
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
            CosObj spaces = dict(cos);
            pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
            CosObj resources = dict(cos);
            pdfDictPut(resources, "ColorSpace", spaces);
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
            EXPECT_TRUE(page->writePDF(table, false, false, true)) << messagesOf(info);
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
        EXPECT_TRUE(page->autoTrapSets(tables, sets, 1, &written, false)) << messagesOf(info);
        doc.save(trapped);
        if (const char* keep = std::getenv("TRAP_KEEP")) {
            static int kept = 0;
            ++kept;
            fs::copy_file(plain, fs::path(keep) / ("plain" + std::to_string(kept) + ".pdf"), fs::copy_options::overwrite_existing);
            fs::copy_file(trapped, fs::path(keep) / ("trapped" + std::to_string(kept) + ".pdf"), fs::copy_options::overwrite_existing);
        }
    }
};

TrapColor cmykTable() { return TrapColor(); }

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
