// Page resources of a run: which pages are plates, the names the run's own colour spaces get,
// the default spaces that stand for device colours, and no splits without a colorant map.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

// Table-driven tests put small documents through CMMPage and check what it reads from or writes
// into page dictionaries. The plate test queries a page dictionary directly, the naming test makes
// a full conversion and reads back content and resources, and the default-space test prepares a
// run and then queries the page object without converting. Each test calls bindHost before it
// creates any document, and each case builds its own document, so nothing a case writes reaches
// the next.
TEST(CMMResources, PageSeparationReadsThePlateOfAPage) {
    bindHost();
    struct Case {
        const char* label;
        std::function<void(CosDoc, CosObj)> set;
        // Expected result: -1 when no plate is read, 0, 1 and 2 for Cyan, Magenta and Yellow, 4
        // for the spot name, and 1003 for a list of three separations.
        int want;
    };
    // PlateColor is tried both as a name and as a text string; this builds the string form, with
    // the length passed explicitly so the terminating zero stays out.
    auto text = [](CosDoc c, const char* s) {
        return CosNewString(c, false, s, static_cast<ASTArraySize>(std::strlen(s)));
    };
    const Case cases[] = {
        {"composite", [](CosDoc, CosObj) {}, -1},
        {"SeparationInfo names Magenta",
         [](CosDoc c, CosObj page) {
             CosObj info = dict(c);
             CosDictPutKeyString(info, "DeviceColorant", name(c, "Magenta"));
             CosDictPutKeyString(page, "SeparationInfo", info);
         },
         1},
        {"SeparationInfo before PlateColor",
         [](CosDoc c, CosObj page) {
             // The two keys name different colorants, so the result tells which one was read: 0 is
             // the Cyan of SeparationInfo.
             CosObj info = dict(c);
             CosDictPutKeyString(info, "DeviceColorant", name(c, "Cyan"));
             CosDictPutKeyString(page, "SeparationInfo", info);
             CosDictPutKeyString(page, "PlateColor", name(c, "Black"));
         },
         0},
        {"PlateColor text of a spot",
         [&](CosDoc c, CosObj page) { CosDictPutKeyString(page, "PlateColor", text(c, "Spot 1")); },
         4},
        {"PlateColor text Yellow",
         [&](CosDoc c, CosObj page) { CosDictPutKeyString(page, "PlateColor", text(c, "Yellow")); },
         2},
        {"three listed separations",
         [](CosDoc c, CosObj page) {
             CosObj tools = dict(c);
             CosObj list = CosNewArray(c, false, 3);
             // All three entries carry the same name, so 1003 shows that entries are counted, not
             // distinct colorants.
             for (int i = 0; i < 3; ++i)
                 CosArrayPut(list, i, name(c, "Cyan"));
             CosDictPutKeyString(tools, "Separations", list);
             CosDictPutKeyString(page, "KRVS_Tools", tools);
         },
         1003},
        {"SeparationInfo without colorant",
         [](CosDoc c, CosObj page) {
             // An empty SeparationInfo still takes precedence: the result is -1, with no fallback
             // to the Black in PlateColor.
             CosDictPutKeyString(page, "SeparationInfo", dict(c));
             CosDictPutKeyString(page, "PlateColor", name(c, "Black"));
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDoc doc(1);
        c.set(doc.cos(), doc.page(0));
        EXPECT_EQ(CMMPage::pageSeparation(doc.page(0)), c.want);
    }
}

// The run's Black separation takes the first free name: cM1 on a one-page run, c<first>_1 on
// a longer range, cM2 when a form's resources hold cM1 already.
TEST(CMMResources, RunSpacesGetFreeNames) {
    bindHost();
    struct Case {
        const char* label;
        // first and last are zero-based and inclusive, so 1 and 2 mean pages 2 to 3 and the
        // expected name c1_1 carries the zero-based first page.
        int pages, first, last;
        bool formHoldsCM1;
        const char* want;
    };
    const Case cases[] = {{"one page", 1, 0, 0, false, "cM1"},
                          {"pages 2 to 3", 3, 1, 2, false, "c1_1"},
                          {"taken in a form", 1, 0, 0, true, "cM2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(c.pages);
        CosDoc d = e.doc.cos();
        // This switch makes the run write the plain 0 0 0 1 k fill through a Black separation,
        // which is what needs a name.
        e.para.blackOvp = true;
        for (int p = c.first; p <= c.last; ++p) {
            std::string content = "0 0 0 1 k 0 0 10 10 re f\n";
            if (c.formHoldsCM1) {
                CosObj attrs = dict(d);
                CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
                CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
                CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 10, 10}));
                CosObj res = dict(d), spaces = dict(d);
                // The clash sits in the form's own resources, not the page's, so a search of the
                // page's ColorSpace entries alone would still hand out cM1.
                CosDictPutKeyString(spaces, "cM1", spotSpace(d, {"Gold"}, {{0, 0.3, 1, 0}}));
                CosDictPutKeyString(res, "ColorSpace", spaces);
                CosDictPutKeyString(attrs, "Resources", res);
                resourcesWith(e.doc, p, "XObject", "Fm0",
                              stream(d, "/cM1 cs 1 scn 0 0 5 5 re f\n", attrs));
                content += "/Fm0 Do\n";
            }
            setContents(e.doc, p, content);
        }
        ASSERT_TRUE(e.run(c.first, c.last)) << messages(e.info);
        for (int p = c.first; p <= c.last; ++p) {
            const std::string out = contentText(e.doc.page(p));
            // The slash before and the cs operator after the name make this match the whole name,
            // so a longer one such as cM10 would not pass for cM1.
            EXPECT_NE(out.find(std::string("/") + c.want + " cs"), std::string::npos) << out;
            CosObj black = resourceOf(e.doc, p, "ColorSpace", c.want);
            ASSERT_EQ(CosObjGetType(black), CosArray) << p;
            EXPECT_EQ(colorantNames(black), std::vector<std::string>{"Black"});
        }
        const fs::path file = e.dir / "names.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A default space stands for its device space only with the right component count, when it
// is no device space itself and the set does not ignore it.
TEST(CMMResources, DefaultSpacesStandForTheirDeviceSpaces) {
    bindHost();
    struct Case {
        const char* label;
        std::function<CosObj(CosDoc)> value;
        bool ignoreRGB;
        bool stands;
    };
    auto calRGB = [](CosDoc c) {
        CosObj params = dict(c);
        CosDictPutKeyString(params, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
        CosObj a = CosNewArray(c, false, 2);
        CosArrayPut(a, 0, name(c, "CalRGB"));
        CosArrayPut(a, 1, params);
        return a;
    };
    // The space has four components but is stored under DefaultRGB, which needs three. Its stream
    // is a single byte and no real profile, so N is what the case turns on.
    auto icc4 = [](CosDoc c) {
        CosObj params = dict(c);
        CosDictPutKeyString(params, "N", integer(c, 4));
        CosObj a = CosNewArray(c, false, 2);
        CosArrayPut(a, 0, name(c, "ICCBased"));
        CosArrayPut(a, 1, stream(c, "x", params));
        return a;
    };
    const Case cases[] = {
        {"calibrated RGB", calRGB, false, true},
        {"ignored by the set", calRGB, true, false},
        {"DeviceRGB itself", [](CosDoc c) { return name(c, "DeviceRGB"); }, false, false},
        {"four components", icc4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.ignoreRGB = c.ignoreRGB;
        CosObj res = resourcesWith(e.doc, 0, "ColorSpace", "DefaultRGB", c.value(e.doc.cos()));
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        // The settings, ignoreRGB among them, reach the page here, before the default spaces are
        // read from the resources and queried.
        ASSERT_TRUE(page.prepareRun(&e.para, 0, 0, nullptr)) << messages(e.info);
        page.readDefaultColorSpaces(res);
        PDFCSpace rgb(PDFCSpace::kDeviceRGB), cmyk(PDFCSpace::kDeviceCMYK);
        PDFCSpace* stand = page.getDefaultSpace(rgb);
        EXPECT_EQ(stand != nullptr, c.stands);
        // EXPECT_EQ does not stop the test, so the pointer is checked again before use; it is null
        // in the cases where nothing stands for DeviceRGB.
        if (stand) {
            EXPECT_EQ(stand->kind(), PDFCSpace::kCalRGB);
        }
        EXPECT_EQ(page.getDefaultSpace(cmyk), nullptr);
        // Without a colorant map, repeated colorants or ink blocks there is nothing to split.
        page.prepareSplitColorSpaces(0, 0);
        EXPECT_EQ(page.splitCount(), 0);
    }
}
