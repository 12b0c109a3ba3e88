// The form of one trap that the trap editor shows: a magenta image mask (60..140 x 20..80 pt)
// over yellow is choked by 2 points, with a cyan square (120..160 x 50..90 pt) painted over
// the mask's top right corner. The form is drawn on a page of its own and separated by
// tiffsep: the highlight colour lies in the band inside the mask's edge, the mask's own
// magenta within the band; a trap against the page (as the engine makes it) leaves out what the
// cyan square covers, one against the yellow below shows there too.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/form_layer.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// The plates of page 1 of the file at the points (points), by "x,y" and ink.
std::map<std::string, std::map<std::string, int>> trapFormPlates(const fs::path& file,
                                                                 const fs::path& work,
                                                                 const std::vector<double>& xy) {
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/trapping/plate_values.py").string(),
                                     file.string(), work.string(), "144"};
    for (double v : xy)
        argv.push_back(std::to_string(v));
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::map<std::string, int>> out;
    std::istringstream in(r.out);
    double x, y;
    std::string ink;
    int amount;
    while (in >> x >> y >> ink >> amount)
        out[std::to_string(int(x)) + "," + std::to_string(int(y))][ink] = amount;
    return out;
}

} // namespace

TEST(TrapForm, ABitmapTrapShowsItsBandAndLeavesWhatLiesAboveIt) {
    bindHost();
    fptest::TempDir work;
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
               stream(cos,
                      "0 0 1 0 k 0 0 200 100 re f 0 1 0 0 k q 80 0 0 60 60 20 cm /Mk0 Do Q "
                      "1 0 0 0 k 120 50 40 40 re f\n",
                      CosNewNull()));
    AnyInfo info;
    TrapColor table;
    TrapParams params;
    params.WidthX = params.WidthY = 2 * 25400 / 72.0;
    params.BitmapGra = false;
    Page::TrapOptions o;
    ObjRef<Page> page =
        ObjRef<Page>::adopt(new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&params};
    page->autoTrap(tables, sets, 1);
    ContMod* trap = nullptr;
    for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->isImageMask() && l->trapInfo() && l->trapInfo()->traps)
            for (int32_t i = 0; i < l->trapInfo()->traps->count(); ++i)
                if (l->trapInfo()->traps->at(i)->flags & ContMod::kBitmap)
                    trap = l->trapInfo()->traps->at(i);
    ASSERT_NE(trap, nullptr);
    ASSERT_EQ(trap->decision.direction, 0) << "the yellow reaches into the magenta mask";
    ASSERT_EQ(trap->lower, nullptr) << "a trap against the page";
    // The same trap against the yellow below.
    Layer* yellow = page->root()->firstLeaf();
    ObjRef<ContMod> paired = ObjRef<ContMod>::adopt(new ContMod(*trap, table.count()));
    paired->lower = yellow;

    LayerColor green(0, 1, 0, ASAtomNull);
    struct Case {
        const char* what;
        ContMod* trap;
        bool cornerShown;
    };
    const Case cases[] = {{"against the yellow", paired.get(), true}, {"against the page", trap, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CosObj form = c.trap->makeForm(*page, green, table);
        ASSERT_EQ(CosObjGetType(form), CosStream);
        // The form alone on a page of its own.
        TestDoc shown(1);
        CosDoc sc = shown.cos();
        pdfDictPut(shown.page(0), "MediaBox", numbers(sc, {0, 0, 200, 100}));
        CosObj forms = dict(sc);
        pdfDictPut(forms, "Fm0", pdfCopyObject(sc, form));
        CosObj res = dict(sc);
        pdfDictPut(res, "XObject", forms);
        pdfDictPut(shown.page(0), "Resources", res);
        pdfDictPut(shown.page(0), "Contents", stream(sc, "/Fm0 Do\n", CosNewNull()));
        const fs::path file = work / (std::string(c.what).substr(8) + ".pdf");
        shown.save(file);
        EXPECT_EQ(qpdfCheck(file), "");
        auto plates = trapFormPlates(file, work / "plates", {61, 50, 100, 50, 100, 79, 130, 79});
        auto isGreen = [&](const char* at) {
            return plates[at]["Yellow"] > 5000 && plates[at]["Cyan"] > 3000 &&
                   plates[at]["Magenta"] < 1000;
        };
        // The band inside the left and the top edge.
        EXPECT_TRUE(isGreen("61,50"));
        EXPECT_TRUE(isGreen("100,79"));
        // Within the band the mask keeps its own magenta.
        EXPECT_GT(plates["100,50"]["Magenta"], 9000);
        EXPECT_LT(plates["100,50"]["Yellow"], 1000);
        // Under the cyan square's corner the trap against the page shows nothing.
        EXPECT_EQ(isGreen("130,79"), c.cornerShown);
        if (!c.cornerShown)
            for (const auto& [ink, amount] : plates["130,79"])
                EXPECT_LT(amount, 300) << ink;
    }
}

// A barcode mark form (its replacer text "Sheet $[SheetNo] of $[Count]") drawn on a page: the
// form layer finds a placeholder in the replacer text, a "$[...]" field without its closing
// bracket; one that is not there, or another form's replacer ("12345"), finds nothing. Given
// another object and name, the layer paints that form.
TEST(TrapForm, ABarcodeFormFindsThePlaceholdersOfItsReplacer) {
    bindHost();
    TestDoc doc(1);
    CosDoc c = doc.cos();
    auto form = [&](const char* replacer) {
        CosObj a = CosNewDict(c, false, 4);
        pdfDictPut(a, "Type", name(c, "XObject"));
        pdfDictPut(a, "Subtype", name(c, "Form"));
        pdfDictPut(a, "BBox", numbers(c, {0, 0, 100, 50}));
        if (replacer) {
            CosObj tools = CosNewDict(c, false, 1);
            CosObj b = CosNewDict(c, false, 2);
            pdfDictPut(b, "Type", integer(c, 1));
            pdfDictPut(b, "Replacer", CosNewString(c, false, replacer, std::strlen(replacer)));
            pdfDictPut(tools, "Barcode", b);
            pdfDictPut(a, "KRVS_Tools", tools);
        }
        return stream(c, "0 0 0 1 k 0 0 100 50 re f\n", a);
    };
    CosObj xobjects = dict(c);
    pdfDictPut(xobjects, "Bc", form("Sheet $[SheetNo] of $[Count]"));
    pdfDictPut(xobjects, "Plain", form("12345"));
    CosObj res = dict(c);
    pdfDictPut(res, "XObject", xobjects);
    pdfDictPut(doc.page(0), "Resources", res);
    pdfDictPut(doc.page(0), "Contents",
               stream(c, "q 1 0 0 1 20 20 cm /Bc Do Q q 1 0 0 1 300 20 cm /Plain Do Q\n",
                      CosNewNull()));
    AnyInfo info;
    Page::TrapOptions o;
    o.version = 400;
    ObjRef<Page> page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, nullptr, &info, nullptr, nullptr, o));
    std::vector<FormLayer*> forms;
    for (Layer* l = page->root()->first(); l; l = l->next())
        if (l->isFormLayer())
            forms.push_back(static_cast<FormLayer*>(l));
    ASSERT_EQ(forms.size(), 2u);
    struct Case {
        const char16_t* text;
        bool barcode, plain;
    };
    const Case cases[] = {
        {u"$[SheetNo]", true, false}, // looked up as "$[SheetNo"
        {u"$[Count]", true, false},
        {u"$[Sheet]", true, false},   // "$[Sheet" begins "$[SheetNo]"
        {u"$[Sheets]", false, false},
        {u"$[Page]", false, false},
        {u"of", true, false},         // three characters or fewer: whole
        {u"$]", false, false},
    };
    for (const Case& k : cases) {
        const std::u16string t(k.text);
        SCOPED_TRACE(std::string(t.begin(), t.end()));
        EXPECT_EQ(forms[0]->containsPlaceholder(t.data(), int32_t(t.size())), k.barcode);
        EXPECT_EQ(forms[1]->containsPlaceholder(t.data(), int32_t(t.size())), k.plain);
    }
    EXPECT_TRUE(forms[0]->hasReplacer());
    EXPECT_TRUE(forms[1]->hasReplacer());
    // The second form's layer made to paint the first form under its name.
    forms[1]->setCosObject(forms[0]->getCosObject());
    forms[1]->setResourceName(ASAtomFromString("Bc"));
    EXPECT_TRUE(CosObjEqual(forms[1]->getCosObject(), forms[0]->getCosObject()));
    EXPECT_EQ(forms[1]->getResourceName(), ASAtomFromString("Bc"));
    const std::u16string count = u"$[Count]";
    EXPECT_TRUE(forms[1]->containsPlaceholder(count.data(), int32_t(count.size())));
}
