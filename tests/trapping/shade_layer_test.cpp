// One colorant of a shading, as a page split into one colorant and the coating's transfer of a
// separation ask for it: a Ghostscript page painting an axial CMYK shading with "sh" gives, for a
// colorant it carries, a shading of that colorant alone entered beside it (reused when asked
// again), whose plate Ghostscript's tiffsep draws as the source's plate of that ink (inverted
// when asked); for a colorant it lacks, a flat layer of 0 (1 inverted) over its area.
#include "trapping/shade_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// An axial shading from no ink to 100 % cyan and 50 % magenta across x 20..180 points, clipped
// to 20 20 160 60, by Ghostscript's pdfwrite.
fs::path gsShadingPage(const fs::path& dir) {
    const fs::path ps = dir / "sh.ps", pdf = dir / "sh.pdf";
    fptest::writeFile(ps, "%!PS\n<< /PageSize [200 100] >> setpagedevice\n"
                          "newpath 20 20 moveto 180 20 lineto 180 80 lineto 20 80 lineto closepath "
                          "clip\n"
                          "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [20 0 180 0] "
                          "/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
                          "/C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >> >> shfill\nshowpage\n");
    const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                       "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf.string(),
                                       ps.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return pdf;
}

// The mean ink (0..255) of the plate along the page's middle row at x points.
int plateAt(const fs::path& pdf, const fs::path& dir, const std::string& ink, double x) {
    const std::string script =
        "import subprocess, sys, os\n"
        "import numpy as np\nfrom PIL import Image\n"
        "pdf, d, ink, x = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])\n"
        "os.makedirs(d, exist_ok=True)\n"
        "subprocess.run(['gs','-q','-dNOPAUSE','-dBATCH','-dSAFER','-sDEVICE=tiffsep','-r72',"
        "'-sOutputFile='+os.path.join(d,'p.tif'),pdf],check=True)\n"
        "a = 255 - np.asarray(Image.open(os.path.join(d,'p('+ink+').tif')).convert('L'))"
        ".astype(int)\n"
        "print(int(round(a[a.shape[0]//2, int(x)])))\n";
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c", script, pdf.string(), dir.string(), ink, std::to_string(x)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

// The first shading layer at the top of the page, or null.
Layer* firstShadeLayer(Page& page) {
    Layer* l = page.root()->first();
    while (l && !l->isShadeLayer())
        l = l->next();
    return l;
}

} // namespace

TEST(ShadeLayer, OneColorantOfAShadingIsAShadingOfThatColorant) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "gs missing";
    bindHost();
    fptest::TempDir work;
    const fs::path source = gsShadingPage(work.path());
    struct Case {
        const char* ink;
        int mask; // the one-colorant process space of the ink
        bool invert;
        int atStart, atEnd; // the plate's ink at x 30 and 170 (of 255), the source's ramp
    };
    const Case cases[] = {
        {"Cyan", 1, false, 16, 239},
        {"Magenta", 2, false, 8, 120},
        {"Cyan", 1, true, 239, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ink) + (c.invert ? " inverted" : ""));
        TestDoc doc(source);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        Layer* l = firstShadeLayer(*page);
        ASSERT_TRUE(l) << "no shading layer";
        CosObj res = pdfDictGet(doc.page(0), "Resources");
        PDFCSpace one;
        one.makeProcess(doc.cos(), ASAtomNull, c.mask, nullptr, CosStorage::Indirect);
        ObjRef<Layer> e = ObjRef<Layer>::adopt(l->extractColorant(
            one, ASAtomFromString(c.ink), res,
            c.invert ? Layer::TintSense::Inverted : Layer::TintSense::AsInk, nullptr));
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->isShadeLayer());
        auto* made = static_cast<ShadeLayer*>(e.get());
        ASSERT_TRUE(made->shade());
        EXPECT_EQ(made->shade()->components(), 1);
        // pdfwrite paints the shading as a pattern fill: the entry is a pattern then.
        auto keyOf = [](ShadeLayer* s) {
            return pdfNameString(s->pattern() ? s->pattern()->name() : s->shade()->name());
        };
        const std::string key = keyOf(made) ? keyOf(made) : "";
        ASSERT_FALSE(key.empty());
        // Asked again, the same entry.
        ObjRef<Layer> again = ObjRef<Layer>::adopt(l->extractColorant(
            one, ASAtomFromString(c.ink), res,
            c.invert ? Layer::TintSense::Inverted : Layer::TintSense::AsInk, nullptr));
        ASSERT_TRUE(again && again->isShadeLayer());
        EXPECT_EQ(keyOf(static_cast<ShadeLayer*>(again.get())), key);
        // Painted alone, the entry gives the plate of the ink.
        const std::string paint =
            made->pattern() ? "q /Pattern cs /" + key + " scn 20 20 160 60 re f Q\n"
                            : "q 20 20 160 60 re W n /" + key + " sh Q\n";
        pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), paint, CosNewNull()));
        const fs::path out = work / "one.pdf";
        doc.save(out);
        EXPECT_EQ(qpdfCheck(out), "");
        EXPECT_NEAR(plateAt(out, work / "plates", c.ink, 30), c.atStart, 12);
        EXPECT_NEAR(plateAt(out, work / "plates", c.ink, 170), c.atEnd, 12);
    }
    {
        SCOPED_TRACE("an ink the shading lacks");
        TestDoc doc(source);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        Layer* l = firstShadeLayer(*page);
        ASSERT_TRUE(l);
        PDFCSpace gold;
        const double c0[1] = {0}, m0[1] = {0.2}, y0[1] = {0.8}, k0[1] = {0.1};
        const ASAtom names[1] = {ASAtomFromString("Gold")};
        gold.makeDeviceN(doc.cos(), ASAtomNull, 1, names, c0, m0, y0, k0);
        for (const bool invert : {false, true}) {
            ObjRef<Layer> e = ObjRef<Layer>::adopt(l->extractColorant(
                gold, ASAtomFromString("Gold"), pdfDictGet(doc.page(0), "Resources"),
                invert ? Layer::TintSense::Inverted : Layer::TintSense::AsInk, nullptr));
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->isColorLayer());
            ASSERT_TRUE(e->getLayerColor());
            EXPECT_EQ(e->getLayerColor()->component(0), invert ? 10000 : 0);
            ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(e->getBBox());
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->x0, 20 * 25400 / 72.0, 400);
            EXPECT_NEAR(box->x1, 180 * 25400 / 72.0, 400);
        }
    }
}

namespace {

// The spread of every plate Ghostscript's tiffsep draws of the file, inside x0..x1, y0..y1
// points, as "ink:spread" (0..1) with a blank between.
std::string plateSpreads(const fs::path& pdf, const fs::path& dir, const double box[4]) {
    const std::string script =
        "import subprocess, sys, os, glob\n"
        "import numpy as np\nfrom PIL import Image\n"
        "pdf, d = sys.argv[1], sys.argv[2]\n"
        "x0, y0, x1, y1 = [float(v) for v in sys.argv[3:7]]\n"
        "os.makedirs(d, exist_ok=True)\n"
        "subprocess.run(['gs','-q','-dNOPAUSE','-dBATCH','-dSAFER','-sDEVICE=tiffsep','-r144',"
        "'-sOutputFile='+os.path.join(d,'p.tif'),pdf],check=True)\n"
        "out = []\n"
        "for f in sorted(glob.glob(os.path.join(d, 'p(*).tif'))):\n"
        "    a = 255 - np.asarray(Image.open(f).convert('L')).astype(int)\n"
        "    h = a.shape[0]\n"
        "    # Two pixels (a point) in from the edges, which anti-aliasing blends with paper.\n"
        "    cut = a[int(h - 2 * y1) + 2:int(h - 2 * y0) - 2, int(2 * x0) + 2:int(2 * x1) - 2]\n"
        "    out.append('%s:%.3f' % (f[f.index('(') + 1:f.rindex(')')],\n"
        "                            (cut.max() - cut.min()) / 255.0))\n"
        "print(' '.join(out))\n";
    std::vector<std::string> argv = {fptest::python3(), "-c", script, pdf.string(), dir.string()};
    for (int i = 0; i < 4; ++i)
        argv.push_back(std::to_string(box[i]));
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// The largest spread of the plates as "ink:spread" lists them.
double widestSpread(const std::string& spreads) {
    double most = 0;
    std::istringstream in(spreads);
    for (std::string item; in >> item;)
        most = std::max(most, std::stod(item.substr(item.find(':') + 1)));
    return most;
}

} // namespace

// How far a shading's colours spread: the widest run of one component, as Ghostscript's plates
// of the shading show it for process inks (an axial ramp, a flat ramp, a gray Gouraud
// mesh); for Lab the spread of L over its 100 (a ramp of L from 20 to 80).
TEST(ShadeLayer, TheColourVariationIsTheWidestRunOfOneComponent) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "gs missing";
    bindHost();
    fptest::TempDir work;
    struct Case {
        const char* label;
        std::function<CosObj(CosDoc)> shading;
        double expected; // -1: as the plates show it
    };
    auto axial = [](CosDoc c, const char* space, std::initializer_list<double> c0,
                    std::initializer_list<double> c1) {
        CosObj sh = dict(c, true);
        pdfDictPut(sh, "ShadingType", integer(c, 2));
        pdfDictPut(sh, "ColorSpace", name(c, space));
        pdfDictPut(sh, "Coords", numbers(c, {20, 0, 180, 0}));
        pdfDictPut(sh, "Extend", CosNewArray(c, false, 2));
        CosArrayPut(pdfDictGet(sh, "Extend"), 0, CosNewBoolean(c, false, true));
        CosArrayPut(pdfDictGet(sh, "Extend"), 1, CosNewBoolean(c, false, true));
        pdfDictPut(sh, "Function", exponentialFunction(c, c0, c1));
        return sh;
    };
    const Case cases[] = {
        {"cyan 0 to 1, magenta 0 to 0.5",
         [&](CosDoc c) {
             return axial(c, "DeviceCMYK", {0, 0, 0, 0}, {1, 0.5, 0, 0});
         },
         -1},
        {"cyan 0.2 to 0.5",
         [&](CosDoc c) {
             return axial(c, "DeviceCMYK", {0.2, 0, 0, 0.3}, {0.5, 0, 0, 0.3});
         },
         -1},
        {"one colour",
         [&](CosDoc c) {
             return axial(c, "DeviceCMYK", {0.4, 0.1, 0, 0}, {0.4, 0.1, 0, 0});
         },
         -1},
        {"gray triangles 0.1, 0.5, 0.9, 0.5",
         [](CosDoc c) {
             CosObj attrs = CosNewDict(c, false, 6);
             pdfDictPut(attrs, "ShadingType", integer(c, 4));
             pdfDictPut(attrs, "ColorSpace", name(c, "DeviceGray"));
             pdfDictPut(attrs, "BitsPerCoordinate", integer(c, 8));
             pdfDictPut(attrs, "BitsPerComponent", integer(c, 8));
             pdfDictPut(attrs, "BitsPerFlag", integer(c, 8));
             pdfDictPut(attrs, "Decode", numbers(c, {0, 255, 0, 255, 0, 1}));
             // Two triangles over the clip: the second goes on from the first's last edge.
             const unsigned char v[] = {0, 20, 20,  26,  0, 180, 20,  128,
                                        0, 20, 180, 230, 1, 180, 180, 128};
             return stream(c, std::string(reinterpret_cast<const char*>(v), sizeof v), attrs);
         },
         -1},
        {"Lab L 20 to 80",
         [&](CosDoc c) {
             CosObj lab = CosNewArray(c, false, 2);
             CosArrayPut(lab, 0, name(c, "Lab"));
             CosObj params = CosNewDict(c, false, 2);
             pdfDictPut(params, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
             pdfDictPut(params, "Range", numbers(c, {-100, 100, -100, 100}));
             CosArrayPut(lab, 1, params);
             CosObj sh = axial(c, "DeviceRGB", {20, 0, 0}, {80, 10, 0});
             pdfDictPut(sh, "ColorSpace", lab);
             return sh;
         },
         0.6},
    };
    const double box[4] = {20, 20, 180, 180};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj shadings = dict(c);
        pdfDictPut(shadings, "Sh", k.shading(c));
        CosObj res = dict(c);
        pdfDictPut(res, "Shading", shadings);
        pdfDictPut(doc.page(0), "Resources", res);
        pdfDictPut(doc.page(0), "Contents",
                   stream(c, "q 20 20 160 160 re W n /Sh sh Q\n", CosNewNull()));
        const fs::path file = work / "variation.pdf";
        doc.save(file);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        Layer* l = firstShadeLayer(*page);
        ASSERT_TRUE(l);
        const double variation = l->colorVariation();
        if (k.expected >= 0) {
            EXPECT_NEAR(variation, k.expected, 0.005);
            continue;
        }
        const std::string spreads = plateSpreads(file, work / "plates", box);
        EXPECT_NEAR(variation, widestSpread(spreads), 0.03) << spreads;
    }
}
