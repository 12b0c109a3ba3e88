// Forms without resources shared by several pages: the colour spaces their converted content
// names (a partial DeviceN of kept spots, the companion of a DeviceN with None colorants) must
// resolve on every page that paints them. Oracles: the pages' resources, qpdf/mutool/Ghostscript
// checks and Ghostscript's tiffsep plates of each page.
#include <gtest/gtest.h>

#include <regex>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

TEST(CMMForms, SharedFormsFindTheSpacesOfKeptSpotsOnEveryPage) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<std::array<double, 4>> defs;
        const char* colour; // the form's fill
        std::vector<std::string> written; // colorants of the space the converted form names
        const char* plate;                // the plate looked at under the fill, rendered
        double ink;
        // The form's space is a Pattern over DeviceRGB painting an uncoloured pattern; the
        // result, a Pattern over the target, has no name of its own.
        bool pattern = false;
    };
    const Case cases[] = {
        {"partial DeviceN",
         {"Orange", "Gold"},
         {{0, 0.6, 1, 0}, {0, 0.3, 0.9, 0.1}},
         "0.5 0.8 scn",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         "Gold",
         0.8},
        {"companion of None",
         {"None", "Gold"},
         {{0, 0, 0, 0}, {0, 0.3, 0.9, 0.1}},
         "0.4 0.6 scn",
         {"Gold"},
         "Gold",
         0.6},
        {"unnamed pattern space over the target",
         {},
         {},
         "1 0 0 /P1 scn",
         {"DeviceCMYK"},
         "Magenta",
         -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
        CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 100}));
        CosObj xobjects = dict(d, true);
        CosDictPutKeyString(
            xobjects, "Fm0",
            stream(d, std::string("/CS1 cs ") + c.colour + " 0 0 100 100 re f\n", attrs));
        CosObj space;
        if (c.pattern) {
            space = CosNewArray(d, false, 2);
            CosArrayPut(space, 0, name(d, "Pattern"));
            CosArrayPut(space, 1, name(d, "DeviceRGB"));
        } else {
            space = spotSpace(d, c.colorants, c.defs);
        }
        // An uncoloured tiling pattern whose cells cover the whole area.
        CosObj patterns = dict(d, true);
        CosObj cellAttrs = dict(d);
        CosDictPutKeyString(cellAttrs, "PatternType", integer(d, 1));
        CosDictPutKeyString(cellAttrs, "PaintType", integer(d, 2));
        CosDictPutKeyString(cellAttrs, "TilingType", integer(d, 1));
        CosDictPutKeyString(cellAttrs, "BBox", numbers(d, {0, 0, 10, 10}));
        CosDictPutKeyString(cellAttrs, "XStep", integer(d, 10));
        CosDictPutKeyString(cellAttrs, "YStep", integer(d, 10));
        CosDictPutKeyString(cellAttrs, "Resources", dict(d));
        CosDictPutKeyString(patterns, "P1", stream(d, "0 0 10 10 re f\n", cellAttrs));
        // Each page names the form's space in a ColorSpace dictionary of its own.
        for (int p = 0; p < 3; ++p) {
            CosObj res = dict(d);
            CosDictPutKeyString(res, "XObject", xobjects);
            CosDictPutKeyString(res, "Pattern", patterns);
            CosObj spaces = dict(d);
            CosDictPutKeyString(spaces, "CS1", space);
            CosDictPutKeyString(res, "ColorSpace", spaces);
            CosDictPutKeyString(e.doc.page(p), "Resources", res);
            setContents(e.doc, p, "1 0 0 rg 0 0 1 1 re f /Fm0 Do\n");
        }
        ASSERT_TRUE(e.run(0, 2)) << messages(e.info);
        const std::string formText = streamData(CosDictGetKeyString(xobjects, "Fm0"));
        std::smatch named;
        ASSERT_TRUE(std::regex_search(formText, named, std::regex("/([A-Za-z0-9_]+) cs")))
            << formText;
        EXPECT_NE(named[1].str(), "CS1") << formText;
        if (c.pattern)
            EXPECT_EQ(named[1].str().rfind("csp", 0), 0u) << formText;
        const fs::path file = e.dir / "shared.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            CosObj spaces = pdfDictGet(pdfDictGet(e.doc.page(p), "Resources"), "ColorSpace");
            ASSERT_EQ(CosObjGetType(spaces), CosDict);
            CosObj used = CosDictGetKeyString(spaces, named[1].str().c_str());
            ASSERT_EQ(CosObjGetType(used), CosArray);
            EXPECT_EQ(colorantNames(used), c.written);
        }
        // Every page prints the kept spot on its own plate.
        const fs::path dir = e.dir / "sep";
        fs::create_directories(dir);
        auto gs = fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                      "-sDEVICE=tiffsep", "-r36",
                                      "-sOutputFile=" + (dir / "p%d.tif").string(),
                                      file.string()});
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        const auto py = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nfrom PIL import Image\n"
             "for n in (1, 2, 3):\n"
             "  im = Image.open(sys.argv[1] + ('/p%d(' + sys.argv[2] + ').tif') % n)\n"
             "  print((255 - im.getpixel((25, 371))) / 255)\n",
             dir.string(), c.plate});
        ASSERT_EQ(py.exitCode, 0) << py.out;
        // The pattern's red through the RGB profile into the press.
        const double want = c.ink >= 0 ? c.ink : transicc(kSRGB, fogra(), 1, {1, 0, 0})[1];
        std::istringstream values(py.out);
        for (int p = 0; p < 3; ++p) {
            double v = -1;
            values >> v;
            EXPECT_NEAR(v, want, 2.5 / 255) << "page " << p;
        }
    }
}
