// Forms without resources shared by several pages: the colour spaces their converted content
// names (a partial DeviceN of kept spots, the companion of a DeviceN with None colorants, a
// DeviceN reduced to its painting colorants, a Pattern space over the target) must resolve on
// every page that paints them, and a page outside the range that shares the form keeps what it
// had. Oracles: the pages' resources, qpdf/mutool/Ghostscript checks and Ghostscript's tiffsep
// plates of each page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_test_support.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

bool runWith(Engine& e, int first, int last, SColTable* inks) {
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(4 * 8, 0);
    return page.convertPages(&e.para, &e.images, first, last, inks, CMMPage::InkDefinitions::Table,
                             e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                             CMMPage::GrayObjects::PerSet, nullptr, nullptr);
}

CosObj formStream(CosDoc d, const std::string& content) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 100}));
    return stream(d, content, attrs);
}

// An uncoloured tiling pattern whose cells cover the whole area.
CosObj coveringPattern(CosDoc d) {
    CosObj cellAttrs = dict(d);
    CosDictPutKeyString(cellAttrs, "PatternType", integer(d, 1));
    CosDictPutKeyString(cellAttrs, "PaintType", integer(d, 2));
    CosDictPutKeyString(cellAttrs, "TilingType", integer(d, 1));
    CosDictPutKeyString(cellAttrs, "BBox", numbers(d, {0, 0, 10, 10}));
    CosDictPutKeyString(cellAttrs, "XStep", integer(d, 10));
    CosDictPutKeyString(cellAttrs, "YStep", integer(d, 10));
    CosDictPutKeyString(cellAttrs, "Resources", dict(d));
    return stream(d, "0 0 10 10 re f\n", cellAttrs);
}

// The ink of a tiffsep plate under the form's fill on pages 1 to 3, one value a line.
std::string plateInks(const fs::path& file, const fs::path& dir, const char* plate) {
    fs::create_directories(dir);
    auto gs =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                            "-r36", "-sOutputFile=" + (dir / "p%d.tif").string(), file.string()});
    if (gs.exitCode != 0)
        return "gs: " + gs.out;
    const auto py = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom PIL import Image\n"
         "for n in (1, 2, 3):\n"
         "  im = Image.open(sys.argv[1] + ('/p%d(' + sys.argv[2] + ').tif') % n)\n"
         "  print((255 - im.getpixel((25, 371))) / 255)\n",
         dir.string(), plate});
    return py.out;
}

} // namespace

TEST(CMMForms, SharedFormsFindTheSpacesOfKeptSpotsOnEveryPage) {
    // How the pages reach the form.
    enum Layout {
        kOwnSpaces,    // each page its own ColorSpace dictionary, one XObject dictionary
        kNested,       // the same, the form drawn through another form without resources
        kOutsidePage,  // page 1 is outside the range and shares the XObject dictionary
        kOutsideNested // the same, drawn through another form
    };
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<std::array<double, 4>> defs;
        const char* colour;               // the form's fill
        std::vector<std::string> written; // colorants of the space the converted form names
        const char* plate;                // the plate looked at under the fill, rendered
        double ink;
        // The form's space is a Pattern over DeviceRGB painting an uncoloured pattern; the
        // result, a Pattern over the target, has no name of its own.
        bool pattern = false;
        // An ink table in which Gold overprints: a DeviceN colour whose other colorants are 0
        // loses them.
        bool goldOverprints = false;
        Layout layout = kOwnSpaces;
    };
    const std::vector<const char*> goldSilver = {"Gold", "Silver"};
    const std::vector<std::array<double, 4>> goldSilverDefs = {{0, 0.3, 0.9, 0.1}, {0, 0, 0, 0.3}};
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
        {"reduced DeviceN",
         goldSilver,
         goldSilverDefs,
         "0.7 0 scn",
         {"Gold"},
         "Gold",
         0.7,
         false,
         true},
        {"reduced DeviceN in a nested form",
         goldSilver,
         goldSilverDefs,
         "0.7 0 scn",
         {"Gold"},
         "Gold",
         0.7,
         false,
         true,
         kNested},
        {"reduced DeviceN, page outside the range",
         goldSilver,
         goldSilverDefs,
         "0.7 0 scn",
         {"Gold"},
         "Gold",
         0.7,
         false,
         true,
         kOutsidePage},
        {"reduced DeviceN in a nested form, page outside the range",
         goldSilver,
         goldSilverDefs,
         "0.7 0 scn",
         {"Gold"},
         "Gold",
         0.7,
         false,
         true,
         kOutsideNested},
        {"partial DeviceN, page outside the range",
         {"Orange", "Gold"},
         {{0, 0.6, 1, 0}, {0, 0.3, 0.9, 0.1}},
         "0.5 0.8 scn",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         "Gold",
         0.8,
         false,
         false,
         kOutsidePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        [&] {
            const bool outside = c.layout == kOutsidePage || c.layout == kOutsideNested;
            const bool nested = c.layout == kNested || c.layout == kOutsideNested;
            const int first = outside ? 1 : 0;
            Engine e(3);
            CosDoc d = e.doc.cos();
            e.para.spotMap = true;
            e.para.spotNames = {"Gold"};
            CosObj xobjects = dict(d, true);
            const std::string body = std::string("/CS1 cs ") + c.colour + " 0 0 100 100 re f\n";
            const char* painted = nested ? "Fm1" : "Fm0";
            CosObj form = formStream(d, body);
            CosDictPutKeyString(xobjects, painted, form);
            if (nested)
                CosDictPutKeyString(xobjects, "Fm0", formStream(d, "/Fm1 Do\n"));
            CosObj space;
            if (c.pattern) {
                space = CosNewArray(d, false, 2);
                CosArrayPut(space, 0, name(d, "Pattern"));
                CosArrayPut(space, 1, name(d, "DeviceRGB"));
            } else {
                space = spotSpace(d, c.colorants, c.defs);
            }
            CosObj patterns = dict(d, true);
            CosDictPutKeyString(patterns, "P1", coveringPattern(d));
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
            const std::string outsideContent = contentText(e.doc.page(0));
            SColTable inks;
            if (c.goldOverprints) {
                auto gold = goldInk(0.0);
                gold->setOverprint(0);
                inks.add(std::move(gold));
            }
            ASSERT_TRUE(runWith(e, first, 2, c.goldOverprints ? &inks : nullptr))
                << messages(e.info);
            const fs::path file = e.dir / "shared.pdf";
            e.doc.save(file);
            ASSERT_EQ(checkAll(file), "");
            // The form the pages of the range paint.
            CosObj converted = CosDictGetKeyString(
                CosDictGetKeyString(CosDictGetKeyString(e.doc.page(2), "Resources"), "XObject"),
                painted);
            const std::string formText = streamData(converted);
            std::smatch named;
            ASSERT_TRUE(std::regex_search(formText, named, std::regex("/([A-Za-z0-9_]+) cs")))
                << formText;
            EXPECT_NE(named[1].str(), "CS1") << formText;
            if (c.pattern) {
                EXPECT_EQ(named[1].str().rfind("csp", 0), 0u) << formText;
            }
            for (int p = first; p < 3; ++p) {
                SCOPED_TRACE(p);
                CosObj spaces = pdfDictGet(pdfDictGet(e.doc.page(p), "Resources"), "ColorSpace");
                ASSERT_EQ(CosObjGetType(spaces), CosDict);
                CosObj used = CosDictGetKeyString(spaces, named[1].str().c_str());
                ASSERT_EQ(CosObjGetType(used), CosArray);
                EXPECT_EQ(colorantNames(used), c.written);
            }
            if (outside) {
                // The page outside the range paints the document's form through its own space.
                CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
                EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(res, "XObject"), xobjects));
                EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, painted), form));
                EXPECT_EQ(streamData(form), body);
                EXPECT_TRUE(CosObjEqual(
                    CosDictGetKeyString(CosDictGetKeyString(res, "ColorSpace"), "CS1"), space));
                EXPECT_EQ(contentText(e.doc.page(0)), outsideContent);
            }
            // Every page prints the spot on its own plate (the form's colour through the set,
            // for the page outside the range its own).
            std::istringstream values(plateInks(file, e.dir / "sep", c.plate));
            // The pattern's red through the RGB profile into the press.
            const double want = c.ink >= 0 ? c.ink : transicc(kSRGB, fogra(), 1, {1, 0, 0})[1];
            for (int p = 0; p < 3; ++p) {
                double v = -1;
                values >> v;
                EXPECT_NEAR(v, want, 2.5 / 255) << "page " << p;
            }
        }();
    }
}

// Pages 1 and 2 share their resources with page 1, which the run (pages 2 and 3) leaves alone:
// what the run replaces, enters or removes reaches only the pages it converts, and a run that
// changes nothing leaves the sharing as it was.
TEST(CMMForms, PagesOutsideTheRangeKeepTheResourcesTheyShare) {
    struct Case {
        const char* label;
        const char* content;
        bool inherited; // the resources sit on the page tree node, not on the pages
        bool converts;
    };
    const Case cases[] = {
        {"RGB image and form in shared resources", "/Im0 Do /Fm0 Do\n", false, true},
        {"inherited resources", "/Im0 Do /Fm0 Do\n", true, true},
        {"nothing to convert", "0 0 0 1 k 0 0 10 10 re f\n", false, false},
        {"nothing to convert, inherited", "0 0 0 1 k 0 0 10 10 re f\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        [&] {
            Engine e(3);
            CosDoc d = e.doc.cos();
            CosObj res = dict(d, true);
            CosObj xobjects = dict(d, true);
            const std::string formBody = "/CS1 cs 0.6 scn 0 0 50 50 re f 0 1 0 rg 60 60 5 5 re f\n";
            CosObj form = formStream(d, formBody);
            // An image in the resources converts whether drawn or not.
            CosObj image = c.converts ? imageStream(d, 2, 1, "DeviceRGB", std::string(6, '\x80'))
                                      : imageStream(d, 2, 1, "DeviceCMYK", std::string(8, '\x80'));
            CosDictPutKeyString(xobjects, "Fm0", form);
            CosDictPutKeyString(xobjects, "Im0", image);
            CosDictPutKeyString(res, "XObject", xobjects);
            CosObj spaces = dict(d, true);
            CosObj orange = spotSpace(d, {"Orange"}, {{0, 0.6, 1, 0}});
            CosDictPutKeyString(spaces, "CS1", orange);
            CosDictPutKeyString(res, "ColorSpace", spaces);
            CosObj tree = CosDictGetKeyString(e.doc.page(0), "Parent");
            ASSERT_EQ(CosObjGetType(tree), CosDict);
            if (c.inherited)
                CosDictPutKeyString(tree, "Resources", res);
            for (int p = 0; p < 3; ++p) {
                if (c.inherited)
                    CosDictRemoveKeyString(e.doc.page(p), "Resources");
                else
                    CosDictPutKeyString(e.doc.page(p), "Resources", res);
                setContents(e.doc, p, c.content);
            }
            const std::string before = contentText(e.doc.page(0));
            ASSERT_TRUE(runWith(e, 1, 2, nullptr)) << messages(e.info);
            EXPECT_EQ(hasMessage(e.info, 1006), !c.converts) << messages(e.info);
            const fs::path file = e.dir / "outside.pdf";
            e.doc.save(file);
            ASSERT_EQ(checkAll(file), "");
            // Page 1 holds what it held.
            EXPECT_EQ(contentText(e.doc.page(0)), before);
            EXPECT_EQ(CosObjGetType(CosDictGetKeyString(e.doc.page(0), "Resources")),
                      c.inherited ? CosNull : CosDict);
            CosObj first = pdfPageResources(d, e.doc.page(0));
            EXPECT_TRUE(CosObjEqual(first, res));
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(res, "XObject"), xobjects));
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Fm0"), form));
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Im0"), image));
            EXPECT_EQ(streamData(form), formBody);
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(spaces, "CS1"), orange));
            EXPECT_EQ(pdfDictSize(spaces), 1);
            // Pages 2 and 3 share one converted set; without a change they share page 1's.
            CosObj second = pdfPageResources(d, e.doc.page(1));
            EXPECT_TRUE(CosObjEqual(second, pdfPageResources(d, e.doc.page(2))));
            EXPECT_EQ(CosObjEqual(second, res), !c.converts);
            if (c.inherited && !c.converts) {
                EXPECT_EQ(CosObjGetType(CosDictGetKeyString(e.doc.page(1), "Resources")), CosNull);
            }
            if (!c.converts)
                return;
            CosObj converted = CosDictGetKeyString(second, "XObject");
            EXPECT_TRUE(pdfNameIs(pdfDictGet(CosDictGetKeyString(converted, "Im0"), "ColorSpace"),
                                  "DeviceCMYK"));
            const std::string formText = streamData(CosDictGetKeyString(converted, "Fm0"));
            EXPECT_EQ(formText.find("rg"), std::string::npos) << formText;
            EXPECT_NE(formText.find(" k"), std::string::npos) << formText;
        }();
    }
}

// A form with resources of its own whose content the run rewrote loses the colour-space
// entries that content no longer names (its RGB spaces, now written as CMYK); the spot it still
// names stays. A page outside the range that shares the form keeps the form and its entries as
// they were; a form whose content the run left as it was keeps every entry.
TEST(CMMForms, AConvertedFormLosesTheSpacesItsContentNoLongerNames) {
    struct Case {
        const char* label;
        const char* content;
        int last; // of the run's range; page 2 (index 1) outside when 0
        std::vector<std::string> keys;
    };
    const char* mixed = "/CS0 cs 1 0 0 scn 0 0 50 50 re f /CS1 cs 0.6 scn 60 60 5 5 re f\n";
    const Case cases[] = {
        {"form shared with a page outside the range", mixed, 0, {"CS1"}},
        {"form of every page of the range", mixed, 1, {"CS1"}},
        {"form painting nothing", "q 1 0 0 1 5 5 cm Q\n", 1, {"CS0", "CS1", "CS2"}},
    };
    auto keysOf = [](CosObj resources) {
        std::vector<std::string> out;
        for (const PDFEntry& e : pdfEntries(CosDictGetKeyString(resources, "ColorSpace")))
            out.push_back(atomText(e.key));
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(2);
        CosDoc d = e.doc.cos();
        auto sRGB = [&] {
            CosObj attrs = dict(d);
            CosDictPutKeyString(attrs, "N", integer(d, 3));
            CosObj icc = CosNewArray(d, false, 2);
            CosArrayPut(icc, 0, name(d, "ICCBased"));
            CosArrayPut(icc, 1, stream(d, fptest::readFile(kSRGB), attrs));
            return icc;
        };
        CosObj spaces = dict(d, true);
        CosObj orange = spotSpace(d, {"Orange"}, {{0, 0.6, 1, 0}});
        CosDictPutKeyString(spaces, "CS0", sRGB());
        CosDictPutKeyString(spaces, "CS1", orange);
        CosDictPutKeyString(spaces, "CS2", sRGB());
        CosObj own = dict(d, true);
        CosDictPutKeyString(own, "ColorSpace", spaces);
        CosObj form = formStream(d, c.content);
        CosDictPutKeyString(form, "Resources", own);
        for (int p = 0; p < 2; ++p) {
            resourcesWith(e.doc, p, "XObject", "Fm0", form);
            setContents(e.doc, p, "/Fm0 Do\n");
        }
        ASSERT_TRUE(runWith(e, 0, c.last, nullptr)) << messages(e.info);
        const bool rewritten = c.keys.size() == 1;
        for (int p = 0; p <= c.last; ++p) {
            SCOPED_TRACE(p);
            CosObj now = resourceOf(e.doc, p, "XObject", "Fm0");
            EXPECT_EQ(CosObjEqual(now, form), !rewritten);
            EXPECT_EQ(keysOf(CosDictGetKeyString(now, "Resources")), c.keys);
            EXPECT_EQ(streamData(now).find("/CS0"), std::string::npos) << streamData(now);
            if (rewritten) {
                EXPECT_NE(streamData(now).find("/CS1 cs"), std::string::npos) << streamData(now);
            }
        }
        if (c.last == 0) {
            // The page outside the range: the very form, its resources and entries.
            EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 1, "XObject", "Fm0"), form));
            EXPECT_EQ(streamData(form), c.content);
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(form, "Resources"), own));
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(own, "ColorSpace"), spaces));
            EXPECT_EQ(keysOf(own), (std::vector<std::string>{"CS0", "CS1", "CS2"}));
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(spaces, "CS1"), orange));
        }
        const fs::path file = e.dir / "formspaces.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // As qpdf reads the first page: an RGB space is left only where the content needed nothing.
        EXPECT_EQ(pageTree(file, 0).find("/ICCBased") == std::string::npos, rewritten);
        // The spot still prints on its plate through the converted form.
        const auto plates = platesAt(file, e.dir.path(), {{31, 364}}, 1);
        if (rewritten) {
            ASSERT_EQ(plates.count("Orange"), 1u);
            EXPECT_NEAR(plates.at("Orange")[0], 0.6, 2.5 / 255);
        }
    }
}

// A form that holds a screened raster (its PieceInfo says so) or PostScript (Subtype2 PS) is
// drawn as it is: its content is neither converted nor read as page content. An ordinary form
// beside them converts.
TEST(CMMForms, RasterAndPostScriptFormsAreDrawnAsTheyAre) {
    Engine e;
    CosDoc d = e.doc.cos();
    const std::string plain = "1 0 0 rg 0 0 50 50 re f\n";
    CosObj ordinary = formStream(d, plain);
    CosObj raster = formStream(d, plain);
    CosObj pieceInfo = dict(d);
    CosObj rasterInfo = dict(d);
    CosDictPutKeyString(rasterInfo, "LastModified", CosNewString(d, false, "D:20240101", 10));
    CosDictPutKeyString(pieceInfo, "DIRA_RasterImage", rasterInfo);
    CosDictPutKeyString(raster, "PieceInfo", pieceInfo);
    // PostScript that would read as colour operators.
    const std::string postScript =
        "%!PS\n/rg { setrgbcolor } def /re { rectfill } def /f { } def\n1 0 0 rg 0 0 50 50 re f\n";
    CosObj ps = formStream(d, postScript);
    CosDictPutKeyString(ps, "Subtype2", name(d, "PS"));
    resourcesWith(e.doc, 0, "XObject", "Fm0", ordinary);
    resourcesWith(e.doc, 0, "XObject", "Fm1", raster);
    resourcesWith(e.doc, 0, "XObject", "Fm2", ps);
    setContents(e.doc, 0, "/Fm0 Do /Fm1 Do /Fm2 Do\n");
    ASSERT_TRUE(runWith(e, 0, 0, nullptr)) << messages(e.info);
    EXPECT_FALSE(hasMessage(e.info, 1007)) << messages(e.info);
    EXPECT_FALSE(hasMessage(e.info, 200)) << messages(e.info);
    // The ordinary form paints its converted copy.
    const CosObj painted = resourceOf(e.doc, 0, "XObject", "Fm0");
    EXPECT_FALSE(CosObjEqual(painted, ordinary));
    EXPECT_EQ(streamData(painted).find(" rg"), std::string::npos) << streamData(painted);
    // The other two stay the objects they were, with their content.
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Fm1"), raster));
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 0, "XObject", "Fm2"), ps));
    EXPECT_EQ(streamData(raster), plain);
    EXPECT_EQ(streamData(ps), postScript);
    const fs::path file = e.dir / "kept.pdf";
    e.doc.save(file);
    const std::string json = qpdfJson(file);
    EXPECT_EQ(json.find("KRVS"), std::string::npos) << json;
}
