/*
 * Builds small layered PDFs, runs the layer calls of PDFTool on them and checks the outcome by
 * reading objects back, running checkAll on the saved file and sampling rendered pixels. For most
 * tests makeLayered writes the input from a Layers description, ToolOnFile opens it, and saveCopy
 * writes the changed document, which must happen before a renderer can see the change. Images from
 * Ghostscript and from renderGray are judged with shows and meanDiff. Groups and document pages
 * count from 0, renderer pages from 1. The last two tests build their documents in memory, as they
 * deal with forms and images.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// A layered document: group k paints a 100 pt square at (50 + 150 k, 600) in a marked section
// of the page; a form carrying group 1 paints one at (200, 400); page i paints a base square at
// (50 + 30 i, 100) outside any layer.
struct Layers {
    // Not explicit, so a nested list in a case table can build it: {3, {1}} means three groups
    // with index 1, named "Layer 2", in the OFF list. Indices are not checked; one that is not
    // below groups matches nothing and has no effect.
    Layers(int groups, std::vector<int> off = {}, std::vector<int> printOn = {},
           std::vector<int> notOrdered = {}, bool radio = false, bool membershipOff = false)
        : groups(groups), off(std::move(off)), printOn(std::move(printOn)),
          notOrdered(std::move(notOrdered)), radio(radio), membershipOff(membershipOff) {}
    int groups;
    std::vector<int> off;        // groups hidden in the default configuration
    std::vector<int> printOn;    // groups whose usage prints them (PrintState /ON)
    std::vector<int> notOrdered; // groups missing from the Order array
    bool radio;                  // a radio-button group over groups 0 and 1
    bool membershipOff;          // page 0 also paints through an /AllOff membership dictionary
};

// Each group object is made once and then entered wherever the description asks for it (OCGs,
// Order, OFF, RBGroups, page Properties), so these lists name the same layer. The catalog gets
// OCProperties even with no groups, which lets a test watch that entry go on its own.
void makeLayered(const fs::path& file, int pages, const Layers& l) {
    TestDoc doc(pages);
    CosDoc c = doc.cos();
    std::vector<CosObj> groups;
    CosObj ocgs = CosNewArray(c, false, 4);
    CosObj order = CosNewArray(c, false, 4);
    CosObj off = CosNewArray(c, false, 4);
    for (int k = 0; k < l.groups; ++k) {
        CosObj g = dict(c, true);
        CosDictPutKeyString(g, "Type", name(c, "OCG"));
        const std::string label = "Layer " + std::to_string(k + 1);
        CosDictPutKeyString(g, "Name", CosNewString(c, false, label.c_str(), label.size()));
        for (int p : l.printOn)
            if (p == k) {
                CosObj print = dict(c);
                CosDictPutKeyString(print, "PrintState", name(c, "ON"));
                CosObj usage = dict(c);
                CosDictPutKeyString(usage, "Print", print);
                CosDictPutKeyString(g, "Usage", usage);
            }
        CosArrayInsert(ocgs, CosArrayLength(ocgs), g);
        bool ordered = true;
        for (int n : l.notOrdered)
            ordered = ordered && n != k;
        if (ordered) {
            // Nested arrays count as well.
            if (k == 2) {
                // With three groups Order becomes [g0 g1 [(Group) g2]]: the string labels the
                // subarray and g2 stands one level down, so a reader of Order has to descend to
                // find it.
                CosObj nested = CosNewArray(c, false, 2);
                CosArrayInsert(nested, 0, CosNewString(c, false, "Group", 5));
                CosArrayInsert(nested, 1, g);
                CosArrayInsert(order, CosArrayLength(order), nested);
            } else {
                CosArrayInsert(order, CosArrayLength(order), g);
            }
        }
        for (int o : l.off)
            if (o == k)
                CosArrayInsert(off, CosArrayLength(off), g);
        groups.push_back(g);
    }
    CosObj config = dict(c);
    CosDictPutKeyString(config, "Order", order);
    CosDictPutKeyString(config, "OFF", off);
    // Needs at least two groups, as groups[0] and groups[1] are read without a check.
    if (l.radio) {
        CosObj rb = CosNewArray(c, false, 1);
        CosObj pair = CosNewArray(c, false, 2);
        CosArrayInsert(pair, 0, groups[0]);
        CosArrayInsert(pair, 1, groups[1]);
        CosArrayInsert(rb, 0, pair);
        CosDictPutKeyString(config, "RBGroups", rb);
    }
    CosObj props = dict(c);
    CosDictPutKeyString(props, "OCGs", ocgs);
    CosDictPutKeyString(props, "D", config);
    CosDictPutKeyString(CosDocGetRoot(c), "OCProperties", props);

    CosObj formAttrs = dict(c);
    CosDictPutKeyString(formAttrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 612, 792}));
    if (l.groups > 1)
        CosDictPutKeyString(formAttrs, "OC", groups[1]);
    CosObj form = stream(c, "0 g 200 400 100 100 re f\n", formAttrs);
    for (int i = 0; i < pages; ++i) {
        CosObj res = pdfPageResources(c, doc.page(i));
        CosObj properties = dict(c);
        std::string content = "q\n";
        for (int k = 0; k < l.groups; ++k) {
            const std::string key = "oc" + std::to_string(k);
            CosDictPutKeyString(properties, key.c_str(), groups[k]);
            // The squares start at x 50, 200 and 350 for k 0, 1 and 2. They do not overlap, so one
            // pixel in the middle of each tells whether its layer was painted.
            char section[128];
            std::snprintf(section, sizeof section, "/OC /%s BDC 0 g %d 600 100 100 re f EMC\n",
                          key.c_str(), 50 + 150 * k);
            content += section;
        }
        // Needs one group. AllOff holds while that group is off: with off = {0} this 60 pt square
        // is painted, and with group 0 on it is hidden, the reverse of the group's own section.
        // Later pages do without it, so one file offers a page with a membership and one without.
        if (i == 0 && l.membershipOff) {
            CosObj md = dict(c);
            CosDictPutKeyString(md, "Type", name(c, "OCMD"));
            CosDictPutKeyString(md, "OCGs", groups[0]);
            CosDictPutKeyString(md, "P", name(c, "AllOff"));
            CosDictPutKeyString(properties, "md", md);
            content += "/OC /md BDC 0 g 500 400 60 60 re f EMC\n";
        }
        // BDC looks up oc0, oc1 and md by name in this dictionary, so its keys must match the
        // names written into content above.
        CosDictPutKeyString(res, "Properties", properties);
        CosObj xobjects = dict(c);
        // One form object serves all pages, so a change made to the form itself for one page would
        // show on the others.
        CosDictPutKeyString(xobjects, "Fx", form);
        CosDictPutKeyString(res, "XObject", xobjects);
        char base[96];
        std::snprintf(base, sizeof base, "/Fx Do\n0 g %d 100 20 20 re f\nQ\n", 50 + 30 * i);
        content += base;
        setContents(doc, i, content);
    }
    doc.save(file);
}

// Gray pixels through Ghostscript, as printed or as viewed.
Gray renderGs(const fs::path& file, int page, int dpi, bool printed) {
    // A failed run, a wrong magic or a short read gives back an image without pixels, which the
    // callers assert on or meanDiff turns into 255.
    Gray g;
    fptest::TempDir dir;
    const fs::path out = dir / "page.pgm";
    std::vector<std::string> argv = {"gs",
                                     "-q",
                                     "-dNOPAUSE",
                                     "-dBATCH",
                                     "-dSAFER",
                                     "-sDEVICE=pgmraw",
                                     "-r" + std::to_string(dpi),
                                     "-dFirstPage=" + std::to_string(page),
                                     "-dLastPage=" + std::to_string(page),
                                     "-sOutputFile=" + out.string()};
    if (printed)
        argv.push_back("-dPrinted");
    argv.push_back(file.string());
    if (fptest::runProgram(argv).exitCode != 0)
        return g;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    in >> std::ws;
    // Header comments may stand between the magic and the sizes. The whitespace before them is
    // already skipped, so peek sees the # itself, and getline stops at the start of the next line.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    in >> g.width >> g.height >> maxval;
    // Exactly one whitespace byte parts maxval from the raster. Skipping with std::ws instead
    // could swallow leading pixels whose value is that of a blank or a newline, 32 or 10.
    in.get();
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()),
            static_cast<std::streamsize>(g.pixels.size()));
    if (magic != "P5" || !in)
        g = Gray{};
    return g;
}

// Whether the 100 pt square of layer k (or the form's, k = -1) shows at 18 dpi.
bool shows(const Gray& g, int k) {
    // The middle of the square. PDF measures y from the bottom and the image from the top, so for
    // k = 0 the point (100, 650) becomes column 100 * 18 / 72 = 25 and row (792 - 650) * 18 / 72 =
    // 35, fraction cut. An image rendered at another resolution would be sampled in the wrong
    // place.
    const int x = k < 0 ? 250 : 100 + 150 * k;
    const int y = k < 0 ? 450 : 650;
    return g.at(x * 18 / 72, (792 - y) * 18 / 72) < 128;
}

// Average difference per pixel, 0 to 255. Images of different size, or a pair without pixels, give
// the largest value, so two failed renders do not pass for equal ones.
double meanDiff(const Gray& a, const Gray& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / a.pixels.size();
}

// A missing key comes back as an object of type CosNull, which is how the tests tell that the
// layer list is gone.
CosObj catalogEntry(PDFTool& tool, const char* key) {
    return CosDictGetKeyString(CosDocGetRoot(tool.getCosDoc()), key);
}

std::string pageContent(PDFTool& tool, int n) {
    PageHolder page(tool.getPDDoc(), n);
    return contentText(page.obj());
}

// A nonzero answer asks the running operation to cancel, so the first poll stops it.
uint16_t stopAtOnce(void*) {
    return 1;
}

} // namespace

TEST(PDFToolOptionalContent, FlattensAsTheLayersPrint) {
    struct Case {
        const char* name;
        Layers layers;
        std::vector<bool> visible; // layers 1..3, then the form (layer 2)
    };
    // Rows three and four differ only in the radio group: group 1 is in OFF but prints on, so it
    // shows, until RBGroups is present and the print state no longer applies. In row five group 1
    // is in OFF too, yet shows because Order lists none of the groups. In row six group 0 is on,
    // so the AllOff section is hidden; the flags cover only the layer squares and the form.
    const Case cases[] = {
        {"layer 2 hidden", {3, {1}}, {true, false, true, false}},
        {"all visible: the markings go", {3, {}}, {true, true, true, true}},
        {"a hidden layer printing on", {3, {1}, {1}}, {true, true, true, true}},
        {"print states not applied with radio groups",
         {3, {1}, {1}, {}, true},
         {true, false, true, false}},
        {"groups outside the order count as visible",
         {3, {1}, {}, {0, 1, 2}},
         {true, true, true, true}},
        {"an off-policy membership goes to the host",
         {3, {}, {}, {}, false, true},
         {true, true, true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fptest::TempDir dir;
        makeLayered(dir / "in.pdf", 2, k.layers);
        ToolOnFile t(dir / "in.pdf");
        int32_t count = 0;
        ASSERT_TRUE(t.tool->flattenOptionalContent(PDFTool::LayerPages::AsPrinted, &count, nullptr,
                                                   nullptr))
            << messages(t.info);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(CosObjGetType(catalogEntry(*t.tool, "OCProperties")), CosNull);
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(pageContent(*t.tool, page).find("/OC"), std::string::npos)
                << "no marking is left to read otherwise once the list is gone";
        saveCopy(*t.tool, dir / "out.pdf");
        EXPECT_EQ(checkAll(dir / "out.pdf"), "");
        for (int page = 1; page <= 2; ++page) {
            const Gray g = renderGs(dir / "out.pdf", page, 18, true);
            ASSERT_FALSE(g.pixels.empty());
            for (int layer = 0; layer < 3; ++layer)
                EXPECT_EQ(shows(g, layer), k.visible[layer]) << "layer " << layer + 1;
            EXPECT_EQ(shows(g, -1), k.visible[3]) << "form";
            // One wrong 100 pt square covers 25 by 25 of the 153 by 198 pixels and moves the mean
            // by 625 * 255 / 30294, about 5.3, well over the limit of 2, which leaves room for
            // differences at the edges.
            const Gray m = renderGray(dir / "out.pdf", page, 18);
            EXPECT_LT(meanDiff(g, m), 2.0) << "mutool and Ghostscript agree";
        }
    }
}

TEST(PDFToolOptionalContent, FlattenedPagesRenderLikeTheOriginalPrinted) {
    fptest::TempDir dir;
    // With group 0 off the AllOff membership on the first page is satisfied, so its square has to
    // survive the flattening, the opposite of the membership case in the test above.
    Layers layers{3, {0, 2}};
    layers.membershipOff = true;
    makeLayered(dir / "in.pdf", 3, layers);
    ToolOnFile t(dir / "in.pdf");
    ASSERT_TRUE(
        t.tool->flattenOptionalContent(PDFTool::LayerPages::AsPrinted, nullptr, nullptr, nullptr))
        << messages(t.info);
    saveCopy(*t.tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The same program renders both sides, so the limit can be tighter. At 36 dpi the
        // membership square is 30 by 30 of 306 by 396 pixels; losing it would give 900 * 255 /
        // 121176, about 1.9.
        const Gray before = renderGs(dir / "in.pdf", page, 36, true);
        const Gray after = renderGs(dir / "out.pdf", page, 36, true);
        EXPECT_LT(meanDiff(before, after), 0.5);
    }
}

TEST(PDFToolOptionalContent, SplitsIntoOnePagePerLayer) {
    fptest::TempDir dir;
    makeLayered(dir / "in.pdf", 2, Layers{3, {1}});
    ToolOnFile t(dir / "in.pdf");
    int32_t count = 0;
    ASSERT_TRUE(
        t.tool->flattenOptionalContent(PDFTool::LayerPages::OnePerLayer, &count, nullptr, nullptr))
        << messages(t.info);
    // Two pages times three layers. Group 1 is hidden by default but still gets a page that shows
    // it, so the split does not go by the OFF list.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(CosObjGetType(catalogEntry(*t.tool, "OCProperties")), CosNull);
    saveCopy(*t.tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        const Gray g = renderGray(dir / "out.pdf", page + 1, 18);
        ASSERT_FALSE(g.pixels.empty());
        // Copies of one source page follow each other in layer order: page 4 is source page 4 / 3
        // = 1 with layer index 4 % 3 = 1, the one that also carries the form.
        const int layer = page % 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shows(g, k), k == layer) << "layer " << k + 1;
        EXPECT_EQ(shows(g, -1), layer == 1) << "the form belongs to layer 2";
        // The base square of the source page stays on each of its copies.
        const int source = page / 3;
        // The middle of the base square is column 15 for source page 0 and column 22 for page 1,
        // both in row 170, so this also tells the source pages apart.
        EXPECT_LT(g.at((60 + 30 * source) * 18 / 72, (792 - 110) * 18 / 72), 128);
        EXPECT_LT(meanDiff(g, renderGs(dir / "out.pdf", page + 1, 18, true)), 2.0);
    }
}

TEST(PDFToolOptionalContent, WithoutGroupsOnlyTheListGoes) {
    fptest::TempDir dir;
    makeLayered(dir / "in.pdf", 2, Layers{0});
    ToolOnFile t(dir / "in.pdf");
    const std::string before = pageContent(*t.tool, 0);
    int32_t count = 0;
    ASSERT_TRUE(
        t.tool->flattenOptionalContent(PDFTool::LayerPages::OnePerLayer, &count, nullptr, nullptr));
    // Without layers the split keeps each page once; a plain product of pages and layers would
    // give 0.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CosObjGetType(catalogEntry(*t.tool, "OCProperties")), CosNull);
    EXPECT_EQ(pageContent(*t.tool, 0), before);
}

TEST(PDFToolOptionalContent, AnAbortKeepsTheLayerList) {
    for (PDFTool::LayerPages split :
         {PDFTool::LayerPages::AsPrinted, PDFTool::LayerPages::OnePerLayer}) {
        SCOPED_TRACE(split == PDFTool::LayerPages::OnePerLayer);
        fptest::TempDir dir;
        makeLayered(dir / "in.pdf", 3, Layers{3, {1}});
        ToolOnFile t(dir / "in.pdf");
        AnyAbort abort(stopAtOnce, nullptr);
        EXPECT_FALSE(t.tool->flattenOptionalContent(split, nullptr, nullptr, &abort));
        // The list holds which layers are hidden. If it went while pages still had marked
        // sections, their hidden content would start to show, so a stopped run has to leave it in
        // place.
        EXPECT_EQ(CosObjGetType(catalogEntry(*t.tool, "OCProperties")), CosDict);
        saveCopy(*t.tool, dir / "out.pdf");
        EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    }
}

// A page that does not parse fails the run (error 200): the layer list stays with the document,
// and that page's content as it was.
TEST(PDFToolOptionalContent, AFailedPageKeepsTheLayerList) {
    fptest::TempDir dir;
    makeLayered(dir / "in.pdf", 2, Layers{2, {}});
    ToolOnFile t(dir / "in.pdf");
    // The inline image announces 100 by 100 samples of 8 bits, 10000 bytes, but has two before EI,
    // so the parse fails after a valid first line.
    const std::string broken = "0 g 100 100 50 50 re f\nBI /W 100 /H 100 /BPC 8 /CS /G ID ab EI\n";
    {
        PageHolder page(t.tool->getPDDoc(), 1);
        CosDictPutKeyString(page.obj(), "Contents",
                            pdfNewTextStream(t.tool->getCosDoc(), broken, StreamPacking::Plain));
    }
    EXPECT_FALSE(
        t.tool->flattenOptionalContent(PDFTool::LayerPages::AsPrinted, nullptr, nullptr, nullptr));
    EXPECT_EQ(CosObjGetType(catalogEntry(*t.tool, "OCProperties")), CosDict);
    const std::vector<int> got = codes(t.info);
    EXPECT_NE(std::find(got.begin(), got.end(), 200), got.end()) << messages(t.info);
    EXPECT_EQ(pageContent(*t.tool, 1), broken);
}

TEST(PDFToolOptionalContent, MembershipAndFlatteningOfOnePage) {
    fptest::TempDir dir;
    Layers layers{3, {1}};
    layers.membershipOff = true;
    makeLayered(dir / "in.pdf", 2, layers);
    ToolOnFile t(dir / "in.pdf");
    // The membership on page 0 is AllOff, so asking for the off kinds finds it and asking for the
    // on kinds does not. Page 1 has marked sections but no membership, so even both flags find
    // nothing there.
    EXPECT_TRUE(t.tool->usesOCMembership(0, {.off = true}));
    EXPECT_FALSE(t.tool->usesOCMembership(0, {.on = true}));
    EXPECT_FALSE(t.tool->usesOCMembership(1, {.on = true, .off = true}));
    EXPECT_TRUE(t.tool->flattenPageOC(1));
    EXPECT_FALSE(t.tool->flattenPageOC(1)) << "nothing left to do";
    // Flattening one page leaves the document's list alone: all three groups are still found, the
    // nested third included. The returned array belongs to the caller, hence the ASfree.
    int count = 0;
    PDOCG* groups = pdfGetOrderedOCGs(t.tool->getPDDoc(), &count);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(count, 3);
    ASfree(groups);
}

TEST(PDFToolOptionalContent, UnwrapsOnlyAPageThatJustCallsItsForm) {
    struct Case {
        const char* name;
        const char* content;
        const char* matrix; // null: none
        bool secondXObject;
        bool unwrapped;
    };
    // Unwrapping makes the form stream itself the page's Contents, which would lose whatever the
    // call did to the drawing: the matrix 1 0 0 1 50 0 would no longer move it 50 pt to the right,
    // nor the cm scale it by half. In the last row Fm2 is not drawn, yet its entry alone keeps the
    // page as it is.
    const Case cases[] = {
        {"only the call", " /Fm1 Do\n", nullptr, false, true},
        {"identity matrix", "/Fm1 Do", "1 0 0 1 0 0", false, true},
        {"a moving matrix", "/Fm1 Do\n", "1 0 0 1 50 0", false, false},
        {"more content", "q 0.5 0 0 0.5 0 0 cm /Fm1 Do Q\n", nullptr, false, false},
        {"two XObjects", "/Fm1 Do\n", nullptr, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDoc doc(1);
        CosDoc c = doc.cos();
        AnyInfo info;
        PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        CosObj res = dict(c);
        CosDictPutKeyString(res, "ProcSet", name(c, "PDF"));
        CosObj form = addForm(doc, 0, "Fm1", "0 g 10 10 50 50 re f\n", res);
        if (k.matrix) {
            double m[6];
            std::sscanf(k.matrix, "%lf %lf %lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3], &m[4],
                        &m[5]);
            CosDictPutKeyString(form, "Matrix", numbers(c, {m[0], m[1], m[2], m[3], m[4], m[5]}));
        }
        if (k.secondXObject)
            addForm(doc, 0, "Fm2", "0 g 0 0 5 5 re f\n", dict(c));
        setContents(doc, 0, k.content);
        CosObj before = CosDictGetKeyString(doc.page(0), "Contents");
        // True for the rows left as they are, too: the result does not tell whether the page
        // changed. That shows in Contents, compared by object identity below.
        EXPECT_TRUE(tool.unwrapSingleFormPage(0));
        CosObj after = CosDictGetKeyString(doc.page(0), "Contents");
        EXPECT_EQ(CosObjEqual(after, form), k.unwrapped);
        EXPECT_EQ(CosObjEqual(after, before), !k.unwrapped);
        if (k.unwrapped) {
            EXPECT_EQ(CosObjGetType(CosDictGetKeyString(form, "Resources")), CosNull);
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(doc.page(0), "Resources"), res));
            fptest::TempDir dir;
            doc.save(dir / "out.pdf");
            EXPECT_EQ(checkAll(dir / "out.pdf"), "");
            // The point (35, 35) is the middle of the form's square, which spans 10 to 60 both
            // ways.
            EXPECT_LT(renderGray(dir / "out.pdf", 1, 18).at(35 * 18 / 72, (792 - 35) * 18 / 72),
                      128);
        }
    }
}

TEST(PDFToolOptionalContent, UnsharesFormsImagesAndLayerXObjects) {
    TestDoc doc(2);
    CosDoc c = doc.cos();
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    // One form (with a nested form) and one indexed image shared by both pages.
    CosObj innerRes = dict(c);
    // addForm also enters In among the XObjects of page 0, which is why the count below includes
    // it there.
    CosObj inner = addForm(doc, 0, "In", "0 g 0 0 5 5 re f\n", dict(c));
    CosObj nested = dict(c);
    CosDictPutKeyString(nested, "In", inner);
    CosDictPutKeyString(innerRes, "XObject", nested);
    CosObj form = addForm(doc, 0, "Fm1", "/In Do\n", innerRes);
    CosObj imgAttrs = dict(c);
    CosDictPutKeyString(imgAttrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(imgAttrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(imgAttrs, "Width", integer(c, 1));
    CosDictPutKeyString(imgAttrs, "Height", integer(c, 1));
    CosDictPutKeyString(imgAttrs, "BitsPerComponent", integer(c, 8));
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayInsert(indexed, 0, name(c, "Indexed"));
    CosArrayInsert(indexed, 1, name(c, "DeviceGray"));
    // A highest index of 0 means a palette of one entry, the single byte that follows, and the
    // one-byte image picks that entry.
    CosArrayInsert(indexed, 2, integer(c, 0));
    CosArrayInsert(indexed, 3, CosNewString(c, false, "\x80", 1));
    CosDictPutKeyString(imgAttrs, "ColorSpace", indexed);
    // The length is given because a literal "\0" would convert to an empty string.
    CosObj image = stream(c, std::string(1, '\0'), imgAttrs);
    CosDictPutKeyString(CosDictGetKeyString(pdfPageResources(c, doc.page(0)), "XObject"), "Im1",
                        image);
    // A separate dictionary with the same stream objects: the pages share the form and the image
    // but not the dictionary, so replacing an entry on page 1 leaves page 0 alone.
    CosObj page1 = dict(c);
    for (const char* key : {"Fm1", "Im1"})
        CosDictPutKeyString(
            page1, key,
            CosDictGetKeyString(CosDictGetKeyString(pdfPageResources(c, doc.page(0)), "XObject"),
                                key));
    CosDictPutKeyString(pdfPageResources(c, doc.page(1)), "XObject", page1);
    auto xobject = [&](int page, const char* key) {
        return CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(doc.page(page), "Resources"), "XObject"), key);
    };
    EXPECT_EQ(tool.countPageXObjects(), 3) << "Fm1 on both pages and In on page 0";
    // Counts Fm1 alone, although the form nested in it is copied too.
    EXPECT_EQ(tool.unshareForms(1, 1), 1);
    EXPECT_FALSE(CosObjEqual(xobject(1, "Fm1"), xobject(0, "Fm1")));
    const CosObj nested0 = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(xobject(0, "Fm1"), "Resources"), "XObject"), "In");
    const CosObj nested1 = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(xobject(1, "Fm1"), "Resources"), "XObject"), "In");
    EXPECT_FALSE(CosObjEqual(nested0, nested1)) << "the nested form is copied as well";
    EXPECT_EQ(tool.unshareIndexedImages(1, 1), 1);
    EXPECT_FALSE(CosObjEqual(xobject(1, "Im1"), xobject(0, "Im1")));
    // The image of page 0 is counted as well, though page 1 has one of its own by now.
    EXPECT_EQ(tool.unshareIndexedImages(0, 0), 1);

    // A form with an OC entry gets a copy of its own; others stay shared.
    CosDictPutKeyString(form, "OC", dict(c, true));
    // Both pages get the original form back, so it is shared again after unshareForms had split
    // it.
    CosDictPutKeyString(page1, "Fm1", form);
    CosDictPutKeyString(CosDictGetKeyString(pdfPageResources(c, doc.page(0)), "XObject"), "Fm1",
                        form);
    EXPECT_TRUE(tool.separateOCXObjects(1, 1));
    EXPECT_FALSE(CosObjEqual(xobject(1, "Fm1"), xobject(0, "Fm1")));
    EXPECT_TRUE(CosObjEqual(xobject(0, "Fm1"), form));
    EXPECT_EQ(info.count(), 0) << messages(info);
    fptest::TempDir dir;
    doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}
