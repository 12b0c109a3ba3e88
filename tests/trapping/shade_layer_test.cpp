// One colorant of a shading, as a page split into one colorant and the coating's transfer of a
// separation ask for it: a Ghostscript page painting an axial CMYK shading with "sh" gives, for a
// colorant it carries, a shading of that colorant alone entered beside it (reused when asked
// again), whose plate Ghostscript's tiffsep draws as the source's plate of that ink (inverted
// when asked); for a colorant it lacks, a flat layer of 0 (1 inverted) over its area.
#include "trapping/shade_layer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
            new Page(doc.pd(), 0, &info, nullptr, nullptr, true, false, true, false, 2));
        ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
        Layer* l = page->root()->first();
        while (l && !l->isShadeLayer())
            l = l->next();
        ASSERT_TRUE(l) << "no shading layer";
        CosObj res = pdfDictGet(doc.page(0), "Resources");
        PDFCSpace one;
        one.makeProcess(doc.cos(), ASAtomNull, c.mask, nullptr);
        ObjRef<Layer> e = ObjRef<Layer>::adopt(
            l->extractColorant(one, ASAtomFromString(c.ink), res, c.invert, nullptr));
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
        ObjRef<Layer> again = ObjRef<Layer>::adopt(
            l->extractColorant(one, ASAtomFromString(c.ink), res, c.invert, nullptr));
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
            new Page(doc.pd(), 0, &info, nullptr, nullptr, true, false, true, false, 2));
        Layer* l = page->root()->first();
        while (l && !l->isShadeLayer())
            l = l->next();
        ASSERT_TRUE(l);
        PDFCSpace gold;
        const double c0[1] = {0}, m0[1] = {0.2}, y0[1] = {0.8}, k0[1] = {0.1};
        const ASAtom names[1] = {ASAtomFromString("Gold")};
        gold.makeDeviceN(doc.cos(), ASAtomNull, 1, names, c0, m0, y0, k0);
        for (const bool invert : {false, true}) {
            ObjRef<Layer> e = ObjRef<Layer>::adopt(l->extractColorant(
                gold, ASAtomFromString("Gold"), pdfDictGet(doc.page(0), "Resources"), invert,
                nullptr));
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
