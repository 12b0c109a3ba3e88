// The coating engine on pages Ghostscript, ReportLab, cairo and pikepdf made: what a coating
// writes into the page (labelled streams after the bracketed content, the ink's Separation
// resource, the KRVS_Tools record) read back by pikepdf and by qpdf --json, the coating's paths
// mutool traces and the coating plate Ghostscript's tiffsep separates against the area shapely
// computes for the coated objects, removal, the page loops and the editing operations.
#include "coating/varnish_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 300;

std::string coatingScript() {
    return (fptest::sourceDir() / "tests/coating/coating_pages.py").string();
}

std::string runScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(), coatingScript()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

struct Plate {
    long inked = 0;
    std::string digest;
};
// "page ink" -> plate.
std::map<std::string, Plate> plates(const fs::path& pdf, const fs::path& dir) {
    std::map<std::string, Plate> out;
    std::istringstream in(runScript({"plates", pdf.string(), dir.string(), std::to_string(kDpi)}));
    std::string page, ink;
    Plate p;
    while (in >> page >> ink >> p.inked >> p.digest)
        out[page + " " + ink] = p;
    return out;
}

// The coating plate Ghostscript separates for the shape grown by the width (see the script).
double expectedPlate(const char* shape, double width, const char* join, const fs::path& dir) {
    return std::stod(runScript({"expect", shape, std::to_string(width), join,
                                std::to_string(kDpi), dir.string()}));
}

std::unique_ptr<SColor> varnishInk(const char* name = "Varnish", int type = kColorTransparent) {
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    return std::make_unique<SColor>(name, type, 4, cmyk, -1);
}

// A copy of a made page in the test folder, opened by a tool.
struct CoatingDoc {
    fptest::TempDir dir;
    fs::path source;
    std::unique_ptr<doctest::ToolOnFile> file;
    explicit CoatingDoc(const char* name) {
        runScript({"make", dir.path().string()});
        source = dir / name;
        file = std::make_unique<doctest::ToolOnFile>(source);
    }
    PDFTool& tool() { return *file->tool; }
    AnyInfo& info() { return file->info; }
    fs::path save(const char* name) {
        const fs::path out = dir / name;
        doctest::saveCopy(tool(), out);
        return out;
    }
    // The storage as pikepdf reads it; qpdf --json must read the same.
    std::string structure(const fs::path& pdf) {
        const std::string s = runScript({"structure", pdf.string()});
        EXPECT_EQ(runScript({"qstructure", pdf.string()}), s) << "qpdf --json and pikepdf differ";
        return s;
    }
};

VarnishHandler::CoatingParams fullPage(SColor* ink) {
    VarnishHandler::CoatingParams p;
    p.ink = ink;
    p.boxName = "TrimBox";
    p.kinds = VarnishHandler::kKindFullPage;
    return p;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(VarnishStorage, FullPageCoatingIsStoredAfterTheBracketedContentWithItsRecord) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    EXPECT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Removed, nullptr), 1)
        << doctest::messages(doc.info());
    const fs::path out = doc.save("full.pdf");
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const std::string s = doc.structure(out);
    // [q, own content, Q, coating]
    EXPECT_NE(s.find(R"("contents": [{"label": null, "text": "q"})"), std::string::npos) << s;
    EXPECT_NE(s.find(R"({"label": null, "text": "Q"}, {"label": "/Varnish")"), std::string::npos)
        << s;
    EXPECT_NE(s.find(R"("/hv1": "/Varnish")"), std::string::npos) << s;
    EXPECT_NE(s.find(R"("/Varnish": {"/Inks": ["/Varnish"], "/Version": "21.00.018"})"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find(R"("/CD": {"/Varnish": {"/CMYK": [0.1000061, 0.0, 0.5, 0.0], )"
                     R"("/CT": "/Transparent", "/ND": 0.0584)"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.find("/PP"), std::string::npos) << s;
    EXPECT_EQ(s.find("/K\""), std::string::npos);

    // The plate covers the TrimBox, the other plates are the source's.
    const auto before = plates(doc.source, doc.dir.path());
    const auto after = plates(out, doc.dir.path());
    ASSERT_TRUE(after.count("1 Varnish"));
    const double trim = std::pow(280 * kDpi / 72.0, 2);
    EXPECT_NEAR(after.at("1 Varnish").inked, trim, trim * 0.005);
    for (const char* plate : {"1 Cyan", "1 Magenta", "1 Yellow", "1 Black", "1 Gold"})
        EXPECT_EQ(after.at(plate).digest, before.at(plate).digest) << plate;
}

// A coating written over each made page leaves nothing it made and then dropped in the object
// table: the numbers past the source's /Size that a copy saved with the document's own numbers
// lists as free (qpdf's reading through pikepdf). The page writer gives each page the four
// process separations and the overprint states before anything is written; those its content
// does not name leave with the unused resources.
TEST(VarnishStorage, ACoatingLeavesNoObjectsItMadeAndDropped) {
    for (const char* name : {"shapes.pdf", "spots.pdf"}) {
        SCOPED_TRACE(name);
        CoatingDoc doc(name);
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        EXPECT_EQ(
            h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Removed, nullptr), 1)
            << doctest::messages(doc.info());
        const fs::path out = doc.save("coated.pdf");
        EXPECT_EQ(costest::qpdfCheck(out), "");
        const auto r = fptest::runProgram({fptest::python3(), "-c", R"(
import sys
import pikepdf
with pikepdf.open(sys.argv[1]) as a, pikepdf.open(sys.argv[2]) as b:
    first, size = int(a.trailer.Size), int(b.trailer.Size)
    live = {o.objgen[0] for o in b.objects if hasattr(o, 'objgen')}
    print(' '.join(str(n) for n in range(first, size) if n not in live))
)",
                                           doc.source.string(), out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, "\n");
    }
}

TEST(VarnishStorage, InkRecordsFollowTheTypeAndTheTrappingRecord) {
    struct Case {
        const char* name;
        int type;
        double density;
        const char* expected;
    };
    const Case cases[] = {
        {"ProofColor", kColorNormal, 0.5,
         R"("/ProofColor": {"/CMYK": [0.0, 0.0, 0.0, 1.0], "/CT": "/Dieline", "/ND": 0.5})"},
        {"Lack", kColorNormal, -1,
         R"("/Lack": {"/CMYK": [0.0, 0.0, 0.0, 1.0], "/CT": "/Normal", "/ND": 1.7033)"},
        {"Blackish", kColorOpaque, -1, R"("/CT": "/Opaque", "/ND": 1.7033997, "/PP": "/Background")"},
    };
    for (const Case& c : cases) {
        CoatingDoc doc("shapes.pdf");
        const double black[4] = {0, 0, 0, 1};
        SColor ink(c.name, c.type, 4, black, c.density);
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        ASSERT_EQ(h->createCoating(fullPage(&ink), VarnishHandler::Existing::Kept, nullptr), 1);
        const std::string s = doc.structure(doc.save("ink.pdf"));
        EXPECT_NE(s.find(c.expected), std::string::npos) << c.name << ": " << s;
    }
    // A trapping record's CD takes the descriptions.
    CoatingDoc doc("shapes.pdf");
    {
        CosDoc cos = doc.tool().getCosDoc();
        PDPage page = PDDocAcquirePage(doc.tool().getPDDoc(), 0);
        CosObj tools = CosNewDict(cos, true, 1);
        CosObj trap = CosNewDict(cos, false, 1);
        CosDictPutKeyString(trap, "CD", CosNewDict(cos, false, 1));
        CosDictPutKeyString(tools, "TrapInfo", trap);
        CosDictPutKeyString(PDPageGetCosObj(page), "KRVS_Tools", tools);
        PDPageRelease(page);
    }
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    ASSERT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1);
    const std::string s = doc.structure(doc.save("trap.pdf"));
    EXPECT_NE(s.find(R"("tools": {"/TrapInfo": {"/CD": {"/Varnish": {"/CMYK")"), std::string::npos)
        << s;
    EXPECT_EQ(countOf(s, R"("/CD")"), 1u) << s;
}

TEST(VarnishStorage, TheCoatingInkTakesThePageNamesOfItsColorant) {
    CoatingDoc doc("spots.pdf");
    auto ink = varnishInk();
    for (int page : {0, 1}) {
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), page, nullptr));
        ASSERT_TRUE(h->registerColorSpace(ink.get()));
        ink->validate();
    }
    const fs::path out = doc.save("spaces.pdf");
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const std::string s = doc.structure(out);
    EXPECT_NE(s.find(R"({"/CS0": "/Varnish", "/CS1": "/Varnish"})"), std::string::npos) << s;
    EXPECT_NE(s.find(R"({"/hv1": "/Other", "/hv2": "/Other", "/hv3": "/Varnish"})"),
              std::string::npos)
        << s;
}

TEST(VarnishStorage, WritingTheSameInkTwiceAddsAStreamAndKeepsTheRecord) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    ASSERT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1);
    ASSERT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1);
    const std::string s = doc.structure(doc.save("twice.pdf"));
    EXPECT_EQ(countOf(s, R"("label": "/Varnish")"), 2u) << s;
    EXPECT_EQ(countOf(s, R"("/Inks": ["/Varnish"])"), 1u) << s;
    // Remove-first replaces it.
    ASSERT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Removed, nullptr), 1);
    EXPECT_EQ(countOf(doc.structure(doc.save("again.pdf")), R"("label": "/Varnish")"), 1u);
}

namespace {

// The shapes page's objects of the kinds coated with the edge width and join, saved.
fs::path coatObjects(CoatingDoc& doc, int32_t kinds, double width, bool round) {
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    VarnishHandler::CoatingParams p = fullPage(ink.get());
    p.kinds = kinds;
    p.width = width;
    p.roundJoin = round;
    p.filter = "All";
    EXPECT_GT(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 0)
        << doctest::messages(doc.info());
    const fs::path out = doc.save("objects.pdf");
    EXPECT_EQ(costest::qpdfCheck(out), "");
    return out;
}

struct EdgeCase {
    double width;
    bool round;
    const char* join;
};
const EdgeCase kEdgeCases[] = {{0, true, "round"}, {5, true, "round"}, {5, false, "mitre"}};

} // namespace

TEST(VarnishForms, ObjectCoatingsCoverTheObjectsGrownByTheEdge) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(std::string(c.join) + " " + std::to_string(c.width));
        CoatingDoc doc("shapes.pdf");
        const fs::path out = coatObjects(doc, 1 | 4 | 2, c.width, c.round);
        const auto before = plates(doc.source, doc.dir.path());
        const auto after = plates(out, doc.dir.path());
        ASSERT_TRUE(after.count("1 Varnish"));
        const double expected = expectedPlate("shapes", c.width, c.join, doc.dir.path());
        EXPECT_NEAR(after.at("1 Varnish").inked, expected, expected * 0.005);
        for (const char* plate : {"1 Cyan", "1 Magenta", "1 Yellow", "1 Black", "1 Gold"})
            EXPECT_EQ(after.at(plate).digest, before.at(plate).digest) << plate;
    }
}

// The coating stream's own paths (mutool trace) against the objects' outlines grown by the
// edge width (shapely buffer, round or mitre joins): symmetric difference under 0.5 %.
TEST(VarnishForms, TracedCoatingPathsAreTheObjectsGrownByTheEdge) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(std::string(c.join) + " " + std::to_string(c.width));
        CoatingDoc doc("shapes.pdf");
        const fs::path out = coatObjects(doc, 1 | 4, c.width, c.round);
        const std::string apart =
            runScript({"trace", out.string(), std::to_string(c.width), c.join});
        ASSERT_FALSE(apart.empty());
        EXPECT_LT(std::stod(apart), 0.005) << apart;
    }
}

TEST(VarnishForms, ColourFilterSelectsTheSpotObjectAndKnocksOutTheOthers) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    VarnishHandler::CoatingParams p = fullPage(ink.get());
    p.kinds = 1 | 4;
    p.filter = "Gold";
    p.lower = 0.003;
    p.upper = 1;
    EXPECT_GT(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 0)
        << doctest::messages(doc.info());
    const auto before = plates(doc.source, doc.dir.path());
    const auto after = plates(doc.save("gold.pdf"), doc.dir.path());
    const double gold = before.at("1 Gold").inked;
    EXPECT_NEAR(after.at("1 Varnish").inked, gold, gold * 0.005);
}

TEST(VarnishForms, RemovalLeavesNoLabelledStreamAndNoPlate) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    ASSERT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1);
    EXPECT_EQ(h->removeCoatingPages(0, 0, ink.get(), nullptr, nullptr, 1, nullptr), 1);
    const fs::path out = doc.save("removed.pdf");
    EXPECT_EQ(costest::qpdfCheck(out), "");
    EXPECT_EQ(doc.structure(out).find(R"("label": "/Varnish")"), std::string::npos);
    const auto before = plates(doc.source, doc.dir.path());
    const auto after = plates(out, doc.dir.path());
    EXPECT_TRUE(!after.count("1 Varnish") || after.at("1 Varnish").inked == 0);
    for (const char* plate : {"1 Cyan", "1 Magenta", "1 Yellow", "1 Black", "1 Gold"})
        EXPECT_EQ(after.at(plate).digest, before.at(plate).digest) << plate;
    EXPECT_EQ(h->inks()->getCount(), 0);
}

TEST(VarnishForms, RemovingOneOfTwoInksKeepsTheOtherLabel) {
    CoatingDoc doc("shapes.pdf");
    auto a = varnishInk("Varnish");
    auto b = varnishInk("Gloss");
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    ASSERT_TRUE(h->addRectCoating(20, 20, 100, 100, a.get(), 1, 0, VarnishHandler::EdgeJoin::Round,
                                  nullptr));
    ASSERT_TRUE(h->addRectCoating(120, 120, 200, 200, b.get(), 1, 0,
                                  VarnishHandler::EdgeJoin::Round, nullptr));
    std::string s = doc.structure(doc.save("two.pdf"));
    EXPECT_NE(s.find(R"("label": ["/Varnish", "/Gloss"])"), std::string::npos) << s;
    h->removeCoating(a.get(), VarnishHandler::CoatingInk::Kept, nullptr);
    const fs::path out = doc.save("one.pdf");
    EXPECT_EQ(doctest::checkAll(out), "");
    s = doc.structure(out);
    EXPECT_NE(s.find(R"({"label": "/Gloss")"), std::string::npos) << s;
    EXPECT_EQ(s.find(R"("label": "/Varnish")"), std::string::npos) << s;
    const auto after = plates(out, doc.dir.path());
    EXPECT_TRUE(!after.count("1 Varnish") || after.at("1 Varnish").inked == 0);
    EXPECT_GT(after.at("1 Gloss").inked, 0);
}

TEST(VarnishLoops, PageModesAndSpansPickThePages) {
    struct Case {
        int32_t first, last, mode, handlerPage;
        const char* pages; // coated page numbers
    };
    const Case cases[] = {
        {0, 4, 2, 0, "2 4"},  {0, 4, 3, 0, "1 3 5"}, {0, 4, 0, 2, "3"},
        {-3, 99, 1, 0, "1 2 3 4 5"}, {3, 1, 1, 0, ""},
    };
    for (const Case& c : cases) {
        CoatingDoc doc("five.pdf");
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h = ObjRef<VarnishHandler>::adopt(
            new VarnishHandler(&doc.tool(), c.handlerPage, nullptr));
        const int32_t n =
            h->createCoatingPages(c.first, c.last, c.mode, fullPage(ink.get()), nullptr, nullptr,
                                  VarnishHandler::Existing::Removed, nullptr);
        const auto after = plates(doc.save("loop.pdf"), doc.dir.path());
        std::string coated;
        for (int page = 1; page <= 5; ++page) {
            const std::string key = std::to_string(page) + " Varnish";
            if (after.count(key) && after.at(key).inked > 0)
                coated += (coated.empty() ? "" : " ") + std::to_string(page);
        }
        EXPECT_EQ(coated, c.pages) << c.first << ".." << c.last << " mode " << c.mode;
        EXPECT_EQ(n, int32_t(countOf(coated, " ") + (coated.empty() ? 0 : 1)));
    }
    // Page lists run interval by interval.
    CoatingDoc doc("five.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    PageRange range(5, 0);
    ASSERT_TRUE(range.parse("1,4-5"));
    EXPECT_EQ(h->createCoatingRange(range, fullPage(ink.get()), nullptr, nullptr,
                                    VarnishHandler::Existing::Removed, nullptr),
              3);
}

TEST(VarnishEditing, RectanglesObjectsAndDeletion) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
    double redraw[4];
    ASSERT_TRUE(h->addRectCoating(20, 20, 60, 60, ink.get(), 1, 0, VarnishHandler::EdgeJoin::Round,
                                  redraw));
    ASSERT_TRUE(h->addRectCoating(20, 20, 60, 60, ink.get(), 1, 0, VarnishHandler::EdgeJoin::Round,
                                  redraw));
    EXPECT_EQ(h->coatingLayerCount(), 1);
    // A click outside every object adds nothing.
    EXPECT_FALSE(h->addObjectCoating(5, 295, ink.get(), 1, "TrimBox", 0,
                                     VarnishHandler::EdgeJoin::Round, redraw, nullptr, 0.003,
                                     9.999));
    // A click on the disc coats it.
    EXPECT_TRUE(h->addObjectCoating(200, 200, ink.get(), 1, "TrimBox", 0,
                                    VarnishHandler::EdgeJoin::Round, redraw, nullptr, 0.003,
                                    9.999));
    EXPECT_NEAR(redraw[0], 160, 0.5);
    EXPECT_NEAR(redraw[3], 240, 0.5);
    EXPECT_EQ(h->coatingLayerCount(), 2);
    // The region around the Gold rectangle holds it whole.
    EXPECT_EQ(h->addRegionCoating(170, 30, 270, 110, ink.get(), 1, "TrimBox", 0,
                                  VarnishHandler::EdgeJoin::Round, nullptr, 0.003, 9.999, redraw),
              1);
    EXPECT_EQ(h->addRegionCoating(0, 0, 20, 20, ink.get(), 1, "TrimBox", 0,
                                  VarnishHandler::EdgeJoin::Round, nullptr, 0.003, 9.999, redraw),
              0);
    // A negative tint without a filter coats nothing.
    EXPECT_EQ(h->addRegionCoating(170, 30, 270, 110, ink.get(), -1, "TrimBox", 0,
                                  VarnishHandler::EdgeJoin::Round, nullptr, 0.003, 9.999, redraw),
              0);
    const fs::path out = doc.save("edited.pdf");
    EXPECT_EQ(costest::qpdfCheck(out), "");
    EXPECT_EQ(countOf(doc.structure(out), R"("label": "/Varnish")"), 1u);
    const auto before = plates(doc.source, doc.dir.path());
    const auto after = plates(out, doc.dir.path());
    const double expected = expectedPlate("20,20,60,60", 0, "round", doc.dir.path()) +
                            before.at("1 Magenta").inked + before.at("1 Gold").inked;
    EXPECT_NEAR(after.at("1 Varnish").inked, expected, expected * 0.005);

    EXPECT_EQ(h->deleteCoatingInRect(10, 10, 70, 70, redraw), 1);
    EXPECT_TRUE(h->deleteCoatingAt(200, 200, redraw));
    EXPECT_TRUE(h->deleteCoatingAt(220, 70, redraw));
    EXPECT_EQ(h->coatingPage(), nullptr);
    EXPECT_EQ(doc.structure(doc.save("none.pdf")).find("\"label\": \"/Varnish\""),
              std::string::npos);
}

TEST(VarnishEditing, SpreadRectanglesGrowByTheirJoin) {
    struct Case {
        double width;
        bool round;
        const char* shape; // what Ghostscript paints grown by the width
        double grow;
    };
    const Case cases[] = {
        {15, false, "100,100,200,200", 15},
        {15, true, "100,100,200,200", 15},
        {0.02, true, "100,100,200,200", 0},
        {-20, true, "120,120,180,180", 0},
    };
    for (const Case& c : cases) {
        CoatingDoc doc("shapes.pdf");
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        ASSERT_TRUE(h->addRectCoating(100, 100, 200, 200, ink.get(), 1, c.width,
                                      VarnishHandler::edgeJoinOf(c.round), nullptr));
        const auto after = plates(doc.save("spread.pdf"), doc.dir.path());
        const double expected =
            expectedPlate(c.shape, c.grow, c.round ? "round" : "mitre", doc.dir.path());
        EXPECT_NEAR(after.at("1 Varnish").inked, expected, expected * 0.005)
            << c.width << (c.round ? " round" : " mitre");
    }
}

TEST(VarnishForms, ProtectedDocumentsAreLeftAlone) {
    CoatingDoc made("shapes.pdf");
    const fs::path locked = made.dir / "locked.pdf";
    const auto r = fptest::runProgram({"qpdf", "--encrypt", "", "owner", "256", "--modify=none",
                                       "--", made.source.string(), locked.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    doctest::ToolOnFile file(locked);
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(file.tool.get(), 0, nullptr));
    EXPECT_TRUE(doctest::hasMessage(file.info, 224)) << doctest::messages(file.info);
    VarnishHandler::CoatingParams p = fullPage(ink.get());
    p.kinds = 1 | 4;
    EXPECT_EQ(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 0);
    EXPECT_EQ(h->removeCoating(ink.get(), VarnishHandler::CoatingInk::Removed, nullptr), 0);
}

TEST(VarnishFiles, ExportIsTheCoatingPlateAloneAndMergeAlignsByTrimBox) {
    CoatingDoc doc("shapes.pdf");
    auto ink = varnishInk();
    {
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        ASSERT_TRUE(h->addRectCoating(40, 40, 140, 140, ink.get(), 1, 0,
                                      VarnishHandler::EdgeJoin::Round, nullptr));
        const fs::path form = doc.dir / "form.pdf";
        ASSERT_TRUE(h->exportCoatingSeparation(form.c_str(), 0, 0, 0, ink.get(), nullptr, nullptr))
            << doctest::messages(doc.info());
        EXPECT_EQ(costest::qpdfCheck(form), "");
        const auto p = plates(form, doc.dir.path());
        ASSERT_TRUE(p.count("1 Varnish"));
        EXPECT_GT(p.at("1 Varnish").inked, 0);
        for (const auto& [plate, v] : p) {
            if (plate != "1 Varnish") {
                EXPECT_EQ(v.inked, 0) << plate;
            }
        }
    }
    // The form onto pages 1 to 3 of five whose TrimBox lies 10 points lower left: each placement
    // moves by the difference.
    const fs::path shifted = doc.dir / "shifted.pdf";
    runScript({"trimbox", (doc.dir / "five.pdf").string(), shifted.string(), "0,0,280,280"});
    doctest::ToolOnFile target(shifted);
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(target.tool.get(), 0, nullptr));
    char name[8] = "x";
    ASSERT_TRUE(h->mergeCoatingFile((doc.dir / "form.pdf").c_str(), 0, 2, 1, name, sizeof name,
                                    nullptr, nullptr))
        << doctest::messages(target.info);
    EXPECT_STREQ(name, "Varnish");
    const fs::path merged = doc.dir / "merged.pdf";
    doctest::saveCopy(*target.tool, merged);
    EXPECT_EQ(costest::qpdfCheck(merged), "");
    std::istringstream boxes(runScript({"inkbox", merged.string(), doc.dir.path().string(), "72",
                                        "Varnish"}));
    std::map<int, std::string> byPage;
    for (std::string line; std::getline(boxes, line);)
        byPage[std::stoi(line)] = line.substr(line.find(' ') + 1);
    for (int page : {1, 2, 3})
        EXPECT_EQ(byPage[page], "30.0 30.0 130.0 130.0") << page;
    for (int page : {4, 5})
        EXPECT_EQ(byPage[page], "none") << page;
    const std::string s = doc.structure(merged);
    EXPECT_EQ(countOf(s, R"("/Merged": true)"), 3u) << s;
    EXPECT_EQ(countOf(s, R"("/Inks": ["/Varnish"])"), 3u) << s;
    // A name buffer too small for the ink's name takes none of it cut inside a character.
    char tiny[4] = "x";
    ObjRef<VarnishHandler> again =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(target.tool.get(), 3, nullptr));
    ASSERT_TRUE(again->mergeCoatingFile((doc.dir / "form.pdf").c_str(), 3, 3, 1, tiny,
                                        sizeof tiny, nullptr, nullptr));
    EXPECT_STREQ(tiny, "Var");
    // A file that does not open leaves the document as it was.
    const size_t before = countOf(doc.structure(merged), "/Merged");
    EXPECT_FALSE(again->mergeCoatingFile((doc.dir / "missing.pdf").c_str(), 4, 4, 1, tiny,
                                         sizeof tiny, nullptr, nullptr));
    EXPECT_TRUE(target.info.hasErrors());
    EXPECT_EQ(before, 3u);
}

TEST(VarnishForms, CoatingFromAnInkCopiesItsTintsOrMovesItsObjects) {
    {
        CoatingDoc doc("shapes.pdf");
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        EXPECT_GT(h->createCoatingFromInkPages(0, 0, 1, ink.get(), "TrimBox", "Gold", nullptr,
                                               nullptr, VarnishHandler::InkTints::Copied, nullptr),
                  0)
            << doctest::messages(doc.info());
        const fs::path out = doc.save("copied.pdf");
        EXPECT_EQ(costest::qpdfCheck(out), "");
        const auto before = plates(doc.source, doc.dir.path());
        const auto after = plates(out, doc.dir.path());
        EXPECT_NEAR(after.at("1 Varnish").inked, before.at("1 Gold").inked,
                    before.at("1 Gold").inked * 0.005);
        for (const char* plate : {"1 Cyan", "1 Magenta", "1 Yellow", "1 Black", "1 Gold"})
            EXPECT_EQ(after.at(plate).digest, before.at(plate).digest) << plate;
    }
    {
        // The source ink is the coating ink: its objects move into the labelled coating.
        CoatingDoc doc("shapes.pdf");
        const double cmyk[4] = {0.2, 0.4, 0.9, 0};
        SColor gold("Gold", kColorTransparent, 4, cmyk, -1);
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        EXPECT_GT(h->createCoatingFromInkPages(0, 0, 1, &gold, "TrimBox", "Gold", nullptr, nullptr,
                                               VarnishHandler::InkTints::Copied, nullptr),
                  0)
            << doctest::messages(doc.info());
        const fs::path out = doc.save("moved.pdf");
        // qpdf, mutool and Ghostscript: every resource the content names is there.
        EXPECT_EQ(doctest::checkAll(out), "");
        const std::string s = doc.structure(out);
        EXPECT_NE(s.find(R"("label": "/Gold")"), std::string::npos) << s;
        EXPECT_EQ(s.find("KRVS_VarnishSourceInk"), std::string::npos) << s;
        const auto before = plates(doc.source, doc.dir.path());
        const auto after = plates(out, doc.dir.path());
        EXPECT_NEAR(after.at("1 Gold").inked, before.at("1 Gold").inked,
                    before.at("1 Gold").inked * 0.005);
    }
}

// The ink keeps a space of a document that is closed since (the file before in a run over
// several files): the next document gets a space of its own, no error.
TEST(VarnishStorage, OneInkCoatsADocumentAfterTheOneBeforeWasClosed) {
    fptest::TempDir dir;
    runScript({"make", dir.path().string()});
    auto ink = varnishInk();
    for (const char* name : {"shapes.pdf", "five.pdf"}) {
        SCOPED_TRACE(name);
        doctest::ToolOnFile doc(dir / name);
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        EXPECT_EQ(h->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1)
            << doctest::messages(doc.info);
        EXPECT_EQ(doc.info.count(), 0) << doctest::messages(doc.info);
        const fs::path out = dir / (std::string("coated_") + name);
        doctest::saveCopy(*doc.tool, out);
        EXPECT_EQ(doctest::checkAll(out), "");
    }
}

TEST(VarnishStorage, OneInkCoatsOneDocumentAfterAnother) {
    CoatingDoc first("shapes.pdf");
    auto ink = varnishInk();
    ObjRef<VarnishHandler> a =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(&first.tool(), 0, nullptr));
    ASSERT_EQ(a->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1);
    // The ink now keeps a space of the first document; the second gets one of its own.
    doctest::ToolOnFile second(first.dir / "five.pdf");
    ObjRef<VarnishHandler> b =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(second.tool.get(), 0, nullptr));
    EXPECT_EQ(b->createCoating(fullPage(ink.get()), VarnishHandler::Existing::Kept, nullptr), 1)
        << doctest::messages(second.info);
    const fs::path out = first.dir / "second.pdf";
    doctest::saveCopy(*second.tool, out);
    EXPECT_EQ(doctest::checkAll(out), "");
    EXPECT_NE(first.structure(out).find(R"("label": "/Varnish")"), std::string::npos);
}

// Pages of Ghostscript, ReportLab and cairo with fills, strokes, text, an image, an image mask, a
// shading and forms, in process, RGB and spot colours (see producer_pages.py), coated by every
// object kind: all colours, or the Gold ink alone so that the other objects knock out, above
// the first coated one or over the background.
namespace {

std::string producerScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/coating/producer_pages.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

struct ProducerCase {
    double width;
    bool round;
    const char* filter;
    bool background;
    double upper = 9.999; // the upper tint limit
    std::string name() const {
        return std::to_string(width) + (round ? " round " : " mitre ") + filter +
               (background ? " over the background" : "") +
               (upper < 9 ? " up to " + std::to_string(upper) : "");
    }
    // The filter as the script reads it: "ink" or "ink:upper".
    std::string scriptFilter() const {
        return upper < 9 ? std::string(filter) + ":" + std::to_string(upper) : filter;
    }
};
const ProducerCase kProducerCases[] = {
    {0, true, "All", false},
    {5, true, "All", false},
    {5, false, "All", false},
    {-2, true, "All", false},
    {3, true, "Gold", false},
    {3, true, "Gold", true},
    {4, false, "Gold", true},
    {0, true, "Gold", true},
    // The Gold disc is beyond the limit: it knocks out as well.
    {2, true, "Gold", true, 0.5},
};
const char* const kProducerPages[] = {"gs.pdf", "rl.pdf", "cairo.pdf"};

constexpr int32_t kEveryKind = 1 | 2 | 4 | 8 | 0x10 | 0x20 | 0x40;

// The page coated as the case says; the empty path when the page has nothing to coat (cairo
// paints no Gold).
fs::path coatProducerPage(const fs::path& dir, const char* page, const ProducerCase& c) {
    doctest::ToolOnFile doc(dir / page);
    auto ink = varnishInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
    VarnishHandler::CoatingParams p = fullPage(ink.get());
    p.boxName = "MediaBox";
    p.kinds = kEveryKind | (c.background ? VarnishHandler::kKindBackground : 0);
    p.filter = c.filter;
    p.width = c.width;
    p.roundJoin = c.round;
    p.upper = c.upper;
    const int32_t made = h->createCoating(p, VarnishHandler::Existing::Kept, nullptr);
    EXPECT_EQ(doc.info.count(), 0) << doctest::messages(doc.info);
    if (made == 0)
        return {};
    const fs::path out = dir / (std::string("coated_") + page);
    doctest::saveCopy(*doc.tool, out);
    EXPECT_EQ(doctest::checkAll(out), "");
    return out;
}

} // namespace

TEST(VarnishProducers, TracedCoatingPathsAreTheObjectsGrownOrShrunkAndKnockedOut) {
    fptest::TempDir dir;
    producerScript({"make", dir.path().string()});
    for (const char* page : kProducerPages) {
        for (const ProducerCase& c : kProducerCases) {
            SCOPED_TRACE(std::string(page) + " " + c.name());
            const fs::path out = coatProducerPage(dir.path(), page, c);
            if (out.empty()) {
                EXPECT_TRUE(std::string(page) == "cairo.pdf" && !c.background);
                continue;
            }
            std::istringstream got(producerScript(
                {"trace", out.string(), (dir / page).string(), std::to_string(c.width),
                 c.round ? "round" : "mitre", c.scriptFilter(), c.background ? "1" : "0"}));
            double apart = 1, overKnockOuts = 1;
            ASSERT_TRUE(got >> apart >> overKnockOuts);
            EXPECT_LT(apart, 0.005);
            // Slivers only, where both sides flatten a curved edge differently.
            EXPECT_LT(overKnockOuts, 0.001);
        }
    }
}

TEST(VarnishProducers, TheCoatingPlateIsInkedWhereTheCoatedObjectsPaint) {
    fptest::TempDir dir;
    producerScript({"make", dir.path().string()});
    const ProducerCase cases[] = {kProducerCases[0], kProducerCases[1], kProducerCases[3],
                                  kProducerCases[5], kProducerCases[6]};
    for (const char* page : kProducerPages) {
        for (const ProducerCase& c : cases) {
            SCOPED_TRACE(std::string(page) + " " + c.name());
            const fs::path out = coatProducerPage(dir.path(), page, c);
            ASSERT_FALSE(out.empty());
            std::istringstream got(
                producerScript({"plates", out.string(), (dir / page).string(),
                                std::to_string(c.width), c.round ? "round" : "mitre", c.filter,
                                c.background ? "1" : "0", dir.path().string()}));
            double apart = 1, overKnockOuts = 1;
            std::string changed;
            ASSERT_TRUE(got >> apart >> overKnockOuts >> changed);
            EXPECT_LT(apart, 0.005);
            EXPECT_EQ(overKnockOuts, 0);
            EXPECT_EQ(changed, "-") << "plates the coating changed";
        }
    }
}

// Full page: the MediaBox cut to the chosen box, grown by the edge; the MediaBox and the
// CropBox mean the whole MediaBox, and so does a box the page does not have.
TEST(VarnishForms, FullPageIsTheMediaBoxCutToTheChosenBox) {
    fptest::TempDir dir;
    producerScript({"make", dir.path().string()});
    producerScript({"boxes", (dir / "gs.pdf").string(), (dir / "boxes.pdf").string()});
    const struct {
        const char* page;
        const char* box;
        double width;
        const char* expected;
    } cases[] = {
        {"gs.pdf", "TrimBox", 0, "10,10,290,290"},  {"gs.pdf", "TrimBox", 5, "5,5,295,295"},
        {"gs.pdf", "MediaBox", 5, "0,0,300,300"},   {"boxes.pdf", "CropBox", 0, "0,0,300,300"},
        {"boxes.pdf", "TrimBox", 0, "0,0,150,150"}, {"boxes.pdf", "BleedBox", 0, "0,0,300,300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.box + " " + std::to_string(c.width));
        doctest::ToolOnFile doc(dir / c.page);
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        VarnishHandler::CoatingParams p = fullPage(ink.get());
        p.boxName = c.box;
        p.width = c.width;
        ASSERT_EQ(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 1)
            << doctest::messages(doc.info);
        const fs::path out = dir / "full.pdf";
        doctest::saveCopy(*doc.tool, out);
        EXPECT_EQ(costest::qpdfCheck(out), "");
        EXPECT_LT(std::stod(producerScript({"fullpage", out.string(), c.expected})), 0.005);
    }
}

// Damaged page content: the parser's message, no coating, and the page as it was.
TEST(VarnishForms, DamagedContentIsReportedAndLeavesThePageAsItWas) {
    fptest::TempDir dir;
    producerScript({"make", dir.path().string()});
    producerScript({"damaged", (dir / "gs.pdf").string(), dir.path().string()});
    for (const char* name : {"damaged_flate.pdf", "damaged_ops.pdf"}) {
        SCOPED_TRACE(name);
        doctest::ToolOnFile doc(dir / name);
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        VarnishHandler::CoatingParams p = fullPage(ink.get());
        p.kinds = kEveryKind;
        p.filter = "All";
        EXPECT_EQ(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 0);
        EXPECT_TRUE(doc.info.hasErrors());
        EXPECT_FALSE(doctest::messages(doc.info).empty());
        EXPECT_EQ(h->coatingPage(), nullptr);
        const fs::path out = dir / "after.pdf";
        doctest::saveCopy(*doc.tool, out);
        EXPECT_EQ(runScript({"structure", out.string()}),
                  runScript({"structure", (dir / name).string()}));
    }
}

// A run over every page of five pages that share their resources as producers share them (one
// Resources for all, shared category dictionaries, a page whose form names the page's own): every
// page is coated on its own plate (tiffsep), no dictionary the coating added to is named by two
// pages afterwards (pikepdf), the other plates are as they were, and a second run over the
// output leaves each page's coating and resources as they are. The run answers each page's question from one reading of the
// pages, which it keeps true as it copies resources page by page.
TEST(VarnishPages, ARunOverSharedResourcesCoatsEachPageOnItsOwn) {
    fptest::TempDir dir;
    runScript({"make", dir.path().string()});
    const double trim = std::pow(280 * kDpi / 72.0, 2);
    // The pages whose resources others name take a copy (direct); the last of a shared one
    // keeps it, as no page names it any more when the run reaches it.
    const struct {
        const char* layout;
        const char* kept;
    } cases[] = {{"one", "0000K"}, {"categories", "0000K"}, {"form", "K0KKK"}};
    for (const auto& c : cases) {
        const char* layout = c.layout;
        SCOPED_TRACE(layout);
        std::string expected;
        for (int page = 1; page <= 5; ++page)
            expected += std::to_string(page) + " 1 1 " +
                        (c.kept[page - 1] == 'K' ? "indirect" : "direct") + "\n";
        const fs::path source = dir / (std::string(layout) + ".pdf");
        runScript({"share", (dir / "five.pdf").string(), source.string(), layout});
        const auto before = plates(source, dir.path());
        const fs::path out = dir / (std::string(layout) + "-coated.pdf");
        const fs::path again = dir / (std::string(layout) + "-again.pdf");
        for (const fs::path& in : {source, out}) {
            doctest::ToolOnFile doc(in);
            auto ink = varnishInk();
            ObjRef<VarnishHandler> h =
                ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
            // The second run, leaving every page as it was, writes no form and counts none.
            EXPECT_EQ(h->createCoatingPages(0, 4, 1, fullPage(ink.get()), nullptr, nullptr,
                                            VarnishHandler::Existing::Removed, nullptr),
                      in == source ? 5 : 0)
                << doctest::messages(doc.info);
            EXPECT_FALSE(doc.info.hasErrors()) << doctest::messages(doc.info);
            doctest::saveCopy(*doc.tool, in == source ? out : again);
        }
        EXPECT_EQ(doctest::checkAll(out), "");
        EXPECT_EQ(runScript({"holders", out.string()}), expected);
        const auto after = plates(out, dir.path());
        for (int page = 1; page <= 5; ++page) {
            const std::string coat = std::to_string(page) + " Varnish";
            ASSERT_TRUE(after.count(coat)) << coat;
            EXPECT_NEAR(after.at(coat).inked, trim, trim * 0.005) << coat;
        }
        for (const auto& [plate, was] : before) {
            ASSERT_TRUE(after.count(plate)) << plate;
            EXPECT_EQ(after.at(plate).digest, was.digest) << plate;
        }
        // The second run finds each page's coating its own and leaves it as it is.
        EXPECT_EQ(runScript({"structure", again.string()}), runScript({"structure", out.string()}));
        EXPECT_EQ(runScript({"holders", again.string()}), runScript({"holders", out.string()}));
    }
}

// Pages that paint their content as forms named in the page tree's Resources and hold none of
// their own (as Scribus writes them): the coated page keeps naming the inherited forms beside
// the coating's resources (mutool draws it without a missing resource), its plates are the
// source's with the coating plate added, and what the coating adds reaches no other page.
TEST(VarnishForms, APageThatInheritsItsResourcesKeepsThemBesideTheCoating) {
    fptest::TempDir dir;
    runScript({"make", dir.path().string()});
    const fs::path source = dir / "inherited.pdf";
    runScript({"inherit", (dir / "five.pdf").string(), source.string()});
    const std::string tree = runScript({"treeresources", source.string()});
    ASSERT_NE(tree.find(R"("own": [false, false, false, false, false])"), std::string::npos)
        << tree;
    const auto before = plates(source, dir.path());
    const double trim = std::pow(280 * kDpi / 72.0, 2);
    const struct {
        const char* name;
        int32_t kinds;
        const char* sourceInk; // a coating copied from that ink's tints instead of the kinds
        double inked;
    } cases[] = {
        {"full page", VarnishHandler::kKindFullPage, nullptr, trim},
        {"objects", kEveryKind, nullptr, expectedPlate("shapes", 0, "round", dir.path())},
        {"from the Gold ink", 0, "Gold", double(before.at("1 Gold").inked)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doctest::ToolOnFile doc(source);
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        VarnishHandler::CoatingParams p = fullPage(ink.get());
        p.kinds = c.kinds;
        p.filter = "All";
        EXPECT_GT(c.sourceInk ? h->createCoatingFromInkPages(
                                    0, 0, 1, ink.get(), "TrimBox", c.sourceInk, nullptr, nullptr,
                                    VarnishHandler::InkTints::Copied, nullptr)
                              : h->createCoating(p, VarnishHandler::Existing::Kept, nullptr),
                  0)
            << doctest::messages(doc.info);
        EXPECT_EQ(doc.info.count(), 0) << doctest::messages(doc.info);
        const fs::path out = dir / "coated.pdf";
        doctest::saveCopy(*doc.tool, out);
        EXPECT_EQ(doctest::checkAll(out), "");
        const auto after = plates(out, dir.path());
        ASSERT_TRUE(after.count("1 Varnish"));
        EXPECT_NEAR(after.at("1 Varnish").inked, c.inked, c.inked * 0.005);
        for (const auto& [plate, was] : before) {
            ASSERT_TRUE(after.count(plate)) << plate;
            EXPECT_EQ(after.at(plate).digest, was.digest) << plate;
        }
        for (const auto& [plate, now] : after) {
            if (!before.count(plate)) {
                EXPECT_TRUE(plate == "1 Varnish" || now.inked == 0) << plate;
            }
        }
        // The page tree keeps its resources as they were; the coated page alone has its own.
        EXPECT_EQ(runScript({"treeresources", out.string()}),
                  std::string(tree).replace(tree.find("false"), 5, "true"));
    }
}

// A three-page coating form cycles over the target pages, each placement aligned by TrimBox; a
// file without coating inks is placed and marked but names no ink; a file that does not open as
// PDF is an error and leaves the document as it was.
TEST(VarnishFiles, MergeCyclesTheFilePagesAndRefusesBrokenFiles) {
    CoatingDoc doc("five.pdf");
    auto ink = varnishInk();
    for (int page = 0; page < 3; ++page) {
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), page, nullptr));
        const double x = 20 + 60 * page;
        ASSERT_TRUE(h->addRectCoating(x, 20, x + 40, 60, ink.get(), 1, 0,
                                      VarnishHandler::EdgeJoin::Round, nullptr));
    }
    const fs::path form = doc.dir / "form3.pdf";
    {
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(&doc.tool(), 0, nullptr));
        ASSERT_TRUE(h->exportCoatingSeparation(form.c_str(), 0, 2, 1, ink.get(), nullptr, nullptr))
            << doctest::messages(doc.info());
    }
    // The targets' TrimBox lies 10 points lower left of the form's.
    const fs::path shifted = doc.dir / "shifted.pdf";
    runScript({"trimbox", doc.source.string(), shifted.string(), "0,0,280,280"});
    auto boxesOf = [&](const fs::path& pdf) {
        std::istringstream in(
            runScript({"inkbox", pdf.string(), doc.dir.path().string(), "72", "Varnish"}));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find(' ') + 1));
        return out;
    };
    const std::string page1 = "10.0 10.0 50.0 50.0", page2 = "70.0 10.0 110.0 50.0",
                      page3 = "130.0 10.0 170.0 50.0";
    const struct {
        int32_t last;
        std::vector<std::string> boxes;
    } cases[] = {
        {4, {page1, page2, page3, page1, page2}},
        {1, {page1, page2, "none", "none", "none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pages 1 to " + std::to_string(c.last + 1));
        doctest::ToolOnFile target(shifted);
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(target.tool.get(), 0, nullptr));
        char name[32] = "x";
        ASSERT_TRUE(
            h->mergeCoatingFile(form.c_str(), 0, c.last, 1, name, sizeof name, nullptr, nullptr))
            << doctest::messages(target.info);
        EXPECT_STREQ(name, "Varnish");
        const fs::path merged = doc.dir / "merged.pdf";
        doctest::saveCopy(*target.tool, merged);
        EXPECT_EQ(costest::qpdfCheck(merged), "");
        EXPECT_EQ(boxesOf(merged), c.boxes);
    }

    doctest::ToolOnFile target(shifted);
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(target.tool.get(), 0, nullptr));
    char name[32] = "x";
    ASSERT_TRUE(h->mergeCoatingFile((doc.dir / "shapes.pdf").c_str(), 0, 0, 1, name, sizeof name,
                                    nullptr, nullptr))
        << doctest::messages(target.info);
    EXPECT_STREQ(name, "");
    const fs::path plain = doc.dir / "plain.pdf";
    doctest::saveCopy(*target.tool, plain);
    const std::string placed = doc.structure(plain);
    EXPECT_EQ(countOf(placed, R"("/Merged": true)"), 1u) << placed;
    EXPECT_EQ(countOf(placed, R"("/Inks")"), 0u) << placed;

    // Not PDF at all, and a PDF whose catalog has no page tree.
    const fs::path garbage = doc.dir / "garbage.pdf", treeless = doc.dir / "treeless.pdf";
    std::ofstream(garbage) << "not a PDF at all\n";
    std::ofstream(treeless) << "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
                               "trailer\n<< /Root 1 0 R /Size 2 >>\n%%EOF\n";
    for (const fs::path& broken : {garbage, treeless}) {
        SCOPED_TRACE(broken.filename().string());
        target.info.clear();
        EXPECT_FALSE(
            h->mergeCoatingFile(broken.c_str(), 1, 4, 1, name, sizeof name, nullptr, nullptr));
        EXPECT_TRUE(target.info.hasErrors());
        const fs::path after = doc.dir / "after.pdf";
        doctest::saveCopy(*target.tool, after);
        EXPECT_EQ(doc.structure(after), placed);
    }
}

// The Gold filter's tint range holds for patterns and shadings on every road that selects
// objects: the page run (the tool's Apply and the batch command), a region drawn round the page
// and a click on each square. The squares are those of coating_pages.py's patterns page; the
// coating plate tiffsep separates is read square by square. A cell that draws a Gold image
// gives tints that cannot be read: it is left, as an object of no layer colour is for one ink,
// and the run says so.
TEST(VarnishForms, PatternsAndShadingsInTheFilterInkAreCoatedByTheirTints) {
    enum class Road { Pages, Region, Clicks };
    for (const Road road : {Road::Pages, Road::Region, Road::Clicks}) {
        SCOPED_TRACE(int(road));
        fptest::TempDir dir;
        runScript({"patterns", dir.path().string()});
        doctest::ToolOnFile doc(dir / "patterns.pdf");
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        const double lower = 0.5, upper = 1;
        double redraw[4];
        if (road == Road::Pages) {
            VarnishHandler::CoatingParams p = fullPage(ink.get());
            p.boxName = "MediaBox";
            p.kinds = 1 | 2 | 4 | 8 | 0x10 | 0x20 | 0x40;
            p.filter = "Gold";
            p.lower = lower;
            p.upper = upper;
            EXPECT_GT(h->createCoating(p, VarnishHandler::Existing::Kept, nullptr), 0);
        } else if (road == Road::Region) {
            EXPECT_EQ(h->addRegionCoating(0, 0, 300, 300, ink.get(), 1, "MediaBox", 0,
                                          VarnishHandler::EdgeJoin::Round, "Gold", lower, upper,
                                          redraw),
                      5);
        } else {
            int coated = 0;
            const int corners[][2] = {{20, 220}, {80, 220}, {140, 220}, {200, 220},
                                      {20, 140}, {80, 140}, {140, 140}, {200, 140},
                                      {20, 60},  {80, 60},  {140, 60}};
            for (const auto& [x, y] : corners)
                coated += h->addObjectCoating(x + 20, y + 20, ink.get(), 1, "MediaBox", 0,
                                              VarnishHandler::EdgeJoin::Round, redraw, "Gold",
                                              lower, upper);
            EXPECT_EQ(coated, 5);
        }
        bool said = false;
        for (int i = 0; i < doc.info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            doc.info.getMessage(i, &severity, &code);
            said = said || (code == 1036 && severity == kInfoWarning);
        }
        EXPECT_TRUE(said) << doctest::messages(doc.info);
        const fs::path out = dir / "coated.pdf";
        doctest::saveCopy(*doc.tool, out);
        EXPECT_EQ(costest::qpdfCheck(out), "");
        std::istringstream got(
            runScript({"squares", out.string(), dir.path().string(), "72", "Varnish"}));
        std::string name;
        double share = 0;
        int squares = 0;
        while (got >> name >> share) {
            ++squares;
            const bool high = name.size() > 5 && name.compare(name.size() - 5, 5, "_high") == 0;
            EXPECT_NEAR(share, high ? 1 : 0, 0.02) << name;
        }
        EXPECT_EQ(squares, 11);
    }
}
