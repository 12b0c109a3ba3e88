/*
 * Renders pages built here through SepRaster and checks the pixels, the channel lists and the
 * state the page is left in. One page with four process inks and six spots feeds the ink table
 * tests, and the table's order sets the order in which channels are expected. Ghostscript's plates
 * of the same file serve as the independent reference for the ink amounts. Around renders that
 * succeed and renders that a byte cap makes fail, a text snapshot of the page is compared, so a
 * snapshot has to be taken after the page's last deliberate edit and before the render.
 */
#include "pdf/doc/sep_raster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// A spot ink: the CMYK values handed to its Separation space, and the tint its rectangle is
// painted with. The channel should show the tint, not the CMYK values.
struct Spot {
    const char* name;
    double cmyk[4];
    double tint;
};
// The tints differ from one another, so two swapped spot channels show up as wrong maxima. Gold at
// 0.5 is the lightest, about 128 of 255.
const Spot kSpots[6] = {{"Orange", {0, 0.5, 1, 0}, 1.0}, {"Green", {1, 0, 1, 0}, 0.8},
                        {"Violet", {0.6, 1, 0, 0}, 0.6}, {"Gold", {0, 0.2, 0.8, 0.3}, 0.5},
                        {"Silver", {0, 0, 0, 0.4}, 0.7}, {"Varnish", {0.1, 0, 0, 0}, 0.9}};

// A page of the four process inks and six spots, each in a rectangle of its own.
void makeInkPage(const fs::path& file) {
    TestDoc doc(1);
    // Edges lie on multiples of 20 points, which are whole pixels at the resolutions used with
    // this page: 20 points are 10 pixels at 36 dpi and 5 at 18 dpi. No edge pixel is partly
    // covered, so plates can be compared tightly.
    std::string content = "1 0 0 0 k 20 20 60 60 re f\n0 1 0 0 k 100 20 60 60 re f\n"
                          "0 0 1 0 k 180 20 60 60 re f\n0 0 0 1 k 260 20 60 60 re f\n"
                          "0.3 0.2 0.1 0.5 k 340 20 60 60 re f\n";
    for (int i = 0; i < 6; ++i) {
        const std::string key = "CS" + std::to_string(i);
        addSeparationSpace(doc, 0, key.c_str(), kSpots[i].name, kSpots[i].cmyk);
        // The longest line is under 40 characters, well inside the buffer. The last spot starts at
        // x = 20 + 80 * 5 = 420 and ends at 480, still on a 612 point page.
        char line[96];
        std::snprintf(line, sizeof line, "/%s cs %.2f scn %d 200 60 60 re f\n", key.c_str(),
                      kSpots[i].tint, 20 + 80 * i);
        content += line;
    }
    setContents(doc, 0, content);
    doc.save(file);
}

// With process inks the table has ten entries, the four process names first; without them it has
// the six spots. The tests rely on this order for channel numbers and names.
SColTable inkTable(bool process) {
    SColTable table;
    if (process)
        for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"})
            table.add(std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.0));
    for (const Spot& s : kSpots)
        table.add(std::make_unique<SColor>(s.name, kColorNormal, 4, s.cmyk, 0.0));
    return table;
}

// Names, numbers and the containers of an object, with page references as "page".
void describe(std::ostringstream& out, CosObj obj, int depth) {
    switch (CosObjGetType(obj)) {
    case CosName:
        out << "/" << atomText(obj);
        break;
    case CosInteger:
    case CosReal:
        out << pdfGetNumber(obj);
        break;
    case CosArray:
        out << "[";
        for (int i = 0; i < CosArrayLength(obj); ++i) {
            describe(out, CosArrayGet(obj, i), depth - 1);
            out << " ";
        }
        out << "]";
        break;
    case CosDict:
        // Stopping at a page breaks the cycle page, SeparationInfo, Pages, page, which would
        // otherwise be followed round again. A dictionary reached at depth 0 prints the same word.
        if (pdfNameIs(pdfDictGet(obj, "Type"), "Page") || depth == 0) {
            out << "page";
            break;
        }
        out << "<<";
        for (const PDFEntry& e : pdfEntries(obj)) {
            out << "/" << atomText(e.key) << " ";
            describe(out, e.value, depth - 1);
            out << " ";
        }
        out << ">>";
        break;
    default:
        out << "?";
    }
}

// Contents, resources and the page entries a spot rename rewrites.
std::string pageState(PDFTool& tool) {
    PageHolder page(tool.getPDDoc(), 0);
    std::ostringstream out;
    // Resources are recorded by object number, so an equal dictionary put there under another
    // number still counts as a change. The dirty bit catches a render that restores the content
    // but leaves the document marked as modified.
    out << contentText(page.obj()) << "|" << pdfDictKnown(page.obj(), "KRVSCR") << "|"
        << CosObjGetID(pdfDictGet(page.obj(), "Resources")) << "|dirty "
        << (PDDocGetFlags(tool.getPDDoc()) & PDDocNeedsSave);
    for (const char* key : {"SeparationInfo", "PlateColor", "PieceInfo", "KRVS_Tools"}) {
        out << "|" << key << " ";
        describe(out, pdfDictGet(page.obj(), key), 8);
    }
    return out.str();
}

// Gives the page the entries that name the spot Gold: a separation page's colorant, the
// colorant data and the trap inks.
void nameGoldInPageEntries(PDFTool& tool) {
    CosDoc cos = PDDocGetCosDoc(tool.getPDDoc());
    PageHolder page(tool.getPDDoc(), 0);
    auto name = [&](const char* n) { return CosNewName(cos, false, ASAtomFromString(n)); };
    auto names = [&](std::initializer_list<const char*> list) {
        CosObj a = CosNewArray(cos, false, 4);
        int i = 0;
        for (const char* n : list)
            CosArrayPut(a, i++, name(n));
        return a;
    };
    CosObj sep = CosNewDict(cos, true, 4);
    CosObj pages = CosNewArray(cos, false, 1);
    // This reference back to the page is what makes the entries cyclic for describe.
    CosArrayPut(pages, 0, page.obj());
    CosDictPutKeyString(sep, "Pages", pages);
    CosDictPutKeyString(sep, "DeviceColorant", name("Gold"));
    CosDictPutKeyString(sep, "ColorSpace", names({"Separation", "Gold", "DeviceCMYK"}));
    CosDictPutKeyString(page.obj(), "SeparationInfo", sep);
    CosObj priv = CosNewDict(cos, false, 2);
    // The two arrays hold the same names in opposite order. Array order is kept in the snapshot,
    // so names restored to the wrong places are noticed.
    CosDictPutKeyString(priv, "KRVS_ColorantNames", names({"Orange", "Gold"}));
    CosDictPutKeyString(priv, "KRVS_ColorantOrder", names({"Gold", "Orange"}));
    CosObj colorant = CosNewDict(cos, false, 1);
    CosDictPutKeyString(colorant, "Private", priv);
    CosObj piece = CosNewDict(cos, true, 1);
    CosDictPutKeyString(piece, "KRVS_COLORANT", colorant);
    CosDictPutKeyString(page.obj(), "PieceInfo", piece);
    CosObj tools = CosNewDict(cos, false, 2);
    CosDictPutKeyString(tools, "TO", names({"Gold"}));
    CosObj cd = CosNewDict(cos, false, 1);
    CosObj gold = CosNewDict(cos, false, 1);
    CosDictPutKeyString(gold, "CT", CosNewInteger(cos, false, 1));
    CosDictPutKeyString(cd, "Gold", gold);
    // Here the ink's name is a dictionary key, while the entries above hold it as a value; a
    // rename has to undo both forms.
    CosDictPutKeyString(tools, "CD", cd);
    CosDictPutKeyString(page.obj(), "KRVS_Tools", tools);
    // Cleared last, after the edits above, so that the snapshot starts from an unmodified document
    // and a flag left set by a render shows as a difference.
    PDDocClearFlags(tool.getPDDoc(), PDDocNeedsSave);
}

} // namespace

TEST(SepRasterRender, PageAreasSnapToThePixelGrid) {
    fptest::TempDir dir;
    const fs::path file = dir / "page.pdf";
    makePdf(file, 1); // a black rectangle from 100, 100 of 50 x 60
    ToolOnFile tool(file);
    const double edges[4] = {10.3, 20, 100.7, 200};
    // At 72 dpi a point is a pixel: the left edge 10.3 goes down to 10 and the right edge 100.7 up
    // to 101, giving 91 columns.
    SepRaster snapped(*tool.tool, 0, 1, edges, 72, 0);
    ASSERT_FALSE(snapped.empty()) << messages(tool.info);
    EXPECT_EQ(snapped.width(), 91);
    EXPECT_EQ(snapped.box()[0], 10);
    EXPECT_EQ(snapped.box()[2], 101);
    EXPECT_EQ(snapped.channelCount(), 1);
    // Asked for by component count instead of an ink table, the raster has no channel list to
    // return.
    EXPECT_EQ(snapped.channels(), nullptr);
    // Row 0 is the top of the area (y 200), column 0 its left edge: the rectangle's inside is
    // black, the paper white.
    const double box[4] = {90.3, 90, 160.7, 200};
    SepRaster gray(*tool.tool, 0, 1, box, 72, 0);
    ASSERT_FALSE(gray.empty());
    EXPECT_EQ(gray.width(), 71);
    // Samples are interleaved by pixel, with row 0 at the top.
    const auto at = [&](const SepRaster& r, int x, int y, int c) {
        return r.data()[(size_t(y) * r.width() + x) * r.channelsPerPixel() + c];
    };
    // The area starts at x = 90, so column 30 is x = 120 and row 70 is y = 200 - 70 = 130, inside
    // the rectangle. Column 5 is x = 95, left of it, and row 20 is y = 180, above its top at 160.
    EXPECT_EQ(at(gray, 30, 70, 0), 0);
    EXPECT_EQ(at(gray, 5, 70, 0), 255);
    EXPECT_EQ(at(gray, 30, 20, 0), 255);
    SepRaster cmyk(*tool.tool, 0, 4, box, 36, SepRaster::kRenderSmooth);
    ASSERT_FALSE(cmyk.empty());
    EXPECT_EQ(cmyk.channelCount(), 4);
    // At 36 dpi a pixel is 2 points, so column 15 and row 35 hit the same spot as above. Values
    // now count ink: black is 255 in channel 3, where gray gave 0.
    EXPECT_EQ(at(cmyk, 15, 35, 3), 255);
    EXPECT_EQ(at(cmyk, 2, 35, 3), 0);
    // Two components is not an accepted count and gives an empty raster.
    SepRaster none(*tool.tool, 0, 2, box, 72, 0);
    EXPECT_TRUE(none.empty());
    // Zero width: both x edges are 10. Three components are used so that the area alone is the
    // reason for the empty result.
    const double flat[4] = {10, 10, 10, 50};
    EXPECT_TRUE(SepRaster(*tool.tool, 0, 3, flat, 72, 0).empty());
}

TEST(SepRasterRender, SeparationsMatchGhostscriptsPlates) {
    fptest::TempDir dir;
    const fs::path file = dir / "inks.pdf";
    makeInkPage(file);
    ToolOnFile tool(file);
    const std::string before = pageState(*tool.tool);
    const double box[4] = {0, 0, 612, 792};
    SepRaster raster(*tool.tool, 0, inkTable(true), box, 36, 0);
    ASSERT_FALSE(raster.empty()) << messages(tool.info);
    ASSERT_EQ(raster.channelCount(), 10);
    EXPECT_EQ(pageState(*tool.tool), before);
    // Our channels beside Ghostscript's tiffsep plates of the same page.
    std::ostringstream names;
    for (int i = 0; i < raster.channelCount(); ++i)
        names << raster.channels()->at(i)->getName() << "\n";
    // The names pick the plate files p(Name).tif in the script, and their positions pick the
    // channel, so a wrong order would compare the wrong pairs.
    EXPECT_EQ(names.str(),
              "Cyan\nMagenta\nYellow\nBlack\nOrange\nGreen\nViolet\nGold\nSilver\nVarnish\n");
    fptest::writeFile(dir / "names.txt", names.str());
    fptest::writeFile(dir / "raster.raw",
                      std::string(reinterpret_cast<const char*>(raster.data()),
                                  size_t(raster.width()) * raster.height() * 10));
    // Plates hold 255 where there is no ink, hence 255 - plate. The subtraction runs in 32-bit
    // integers because 8-bit values would wrap below zero. Ghostscript's -r36 has to match the
    // resolution given to SepRaster above.
    const char* script = R"(import os, subprocess, sys
import numpy as np
from PIL import Image
d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
subprocess.run(['gs', '-q', '-dBATCH', '-dNOPAUSE', '-dSAFER', '-r36', '-sDEVICE=tiffsep',
                '-o', os.path.join(d, 'p.tif'), os.path.join(d, 'inks.pdf')], check=True)
names = open(os.path.join(d, 'names.txt')).read().split('\n')[:-1]
ours = np.fromfile(os.path.join(d, 'raster.raw'), dtype=np.uint8).reshape(h, w, len(names))
for i, n in enumerate(names):
    plate = 255 - np.asarray(Image.open(os.path.join(d, 'p(%s).tif' % n)).convert('L'), dtype=np.int32)
    diff = np.abs(plate[:h, :w] - ours[:, :, i].astype(np.int32))
    print(n, '%.3f' % diff.mean(), int((diff > 8).sum()), int(plate.max()), int(ours[:, :, i].max()))
)";
    const auto r =
        fptest::runProgram({fptest::python3(), "-c", script, dir.path().string(),
                            std::to_string(raster.width()), std::to_string(raster.height())});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    int rows = 0;
    for (std::string name; lines >> name;) {
        double mean;
        int over, plateMax, ourMax;
        lines >> mean >> over >> plateMax >> ourMax;
        SCOPED_TRACE(name);
        ++rows;
        // The rectangles sit on the pixel grid: a mean below half a level, no pixel off by more
        // than 8 levels, the full tints within 1 (the tint transforms round differently).
        EXPECT_LT(mean, 0.5);
        EXPECT_EQ(over, 0);
        // A blank channel beside a blank plate would pass the difference checks; the lightest ink,
        // Gold, should reach about 128.
        EXPECT_GT(ourMax, 100);
        EXPECT_NEAR(ourMax, plateMax, 1);
    }
    // Without this count, a script that printed nothing would skip the loop and pass.
    EXPECT_EQ(rows, 10) << r.out;
}

TEST(SepRasterRender, SpotsOnlyAndAFailureLeaveThePageAsItWas) {
    fptest::TempDir dir;
    const fs::path file = dir / "inks.pdf";
    makeInkPage(file);
    ToolOnFile tool(file);
    const std::string before = pageState(*tool.tool);
    const double box[4] = {0, 0, 612, 792};
    SepRaster spots(*tool.tool, 0, inkTable(false), box, 18, 0);
    ASSERT_FALSE(spots.empty()) << messages(tool.info);
    EXPECT_EQ(spots.channelCount(), 6);
    EXPECT_EQ(pageState(*tool.tool), before);
    // The cap lets the process and the first four spot channels in, not the last two.
    const uint64_t cap = SepRaster::maxBytes();
    // 612 x 792 points at 18 dpi are 153 x 198 = 30294 pixels, so the cap is 272646 bytes, below
    // the 302940 that ten channels take.
    SepRaster::setMaxBytes(uint64_t(spots.width()) * spots.height() * 9);
    SepRaster failed(*tool.tool, 0, inkTable(true), box, 18, 0);
    // The cap is shared by all rasters, so it is put back at once, before later renders need it.
    SepRaster::setMaxBytes(cap);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(failed.channelCount(), 0);
    EXPECT_EQ(pageState(*tool.tool), before);
    // A spot aliased to another ink of the table has no channel of its own; the page entries
    // that the renames rewrite (separation colorant, colorant data, trap inks) come back too.
    nameGoldInPageEntries(*tool.tool);
    const std::string named = pageState(*tool.tool);
    // Guards the comparisons below: if Gold were missing from the entries, an unchanged snapshot
    // would prove nothing about undoing renames.
    ASSERT_NE(named.find("/DeviceColorant /Gold"), std::string::npos) << named;
    SColTable aliased = inkTable(true);
    // Ten inks less the aliased one leave the nine channels expected below.
    aliased.find("Gold")->setAlias("Orange");
    SepRaster fewer(*tool.tool, 0, aliased, box, 18, 0);
    ASSERT_FALSE(fewer.empty());
    EXPECT_EQ(fewer.channelCount(), 9);
    EXPECT_EQ(pageState(*tool.tool), named);
    // Seven bytes a pixel is too little for nine channels, so this render fails with the alias and
    // the page entries in play.
    SepRaster::setMaxBytes(uint64_t(spots.width()) * spots.height() * 7);
    SepRaster failedNamed(*tool.tool, 0, aliased, box, 18, 0);
    SepRaster::setMaxBytes(cap);
    EXPECT_TRUE(failedNamed.empty());
    EXPECT_EQ(pageState(*tool.tool), named);
}
