/*
 * Checks that pre-separated pages, one gray page per ink, are merged into composite pages. The
 * first test makes a full circle: it draws a page, has Ghostscript separate it, puts the resulting
 * plates on pages as images, merges those with SepsToComp and separates the result again for
 * comparison. The other two skip rendering and work on small marked pages, looking at which pages
 * remain, how forms are named and how unknown ink colours are asked for. In all three,
 * setPagesSeparations has to declare a set before SepsToComp, because the merge is called with
 * PlateSet::Declared.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// One plate's raster, one byte per pixel. A default-made plate has no pixels, which meanDifference
// treats as a mismatch.
struct Plate {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // tiffsep: 0 full ink, 255 none
};

// Ghostscript's tiffsep plates of page 1 at 36 dpi, by ink name.
std::map<std::string, Plate> tiffsep(const fs::path& pdf, const fs::path& dir) {
    std::map<std::string, Plate> out;
    // The folder has to exist before Ghostscript runs, since it does not create the directory of
    // its output file.
    fs::create_directories(dir);
    auto gs = fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                                  "-r36", "-dFirstPage=1", "-dLastPage=1",
                                  "-sOutputFile=" + (dir / "sep.tif").string(), pdf.string()});
    EXPECT_EQ(gs.exitCode, 0) << gs.out;
    // tiffsep writes a file named like sep(Cyan).tif for an ink. The script takes the ink name
    // from between the brackets, saves the plate as an 8-bit PGM and prints the name, so its
    // output is the list of files to load below.
    const std::string script = "import sys,glob,re\nfrom PIL import Image\n"
                               "for f in sorted(glob.glob(sys.argv[1]+'/sep(*).tif')):\n"
                               "  n=re.search(r'sep\\((.*)\\)\\.tif',f).group(1)\n"
                               "  Image.open(f).convert('L').save(sys.argv[1]+'/'+n+'.pgm')\n"
                               "  print(n)\n";
    auto py = fptest::runProgram({fptest::python3(), "-c", script, dir.string()});
    EXPECT_EQ(py.exitCode, 0) << py.out;
    std::istringstream names(py.out);
    std::string name;
    while (std::getline(names, name)) {
        std::ifstream in(dir / (name + ".pgm"), std::ios::binary);
        std::string magic;
        int maxval = 0;
        Plate p;
        in >> magic >> p.width >> p.height >> maxval;
        // Exactly one whitespace byte separates the PGM header from the pixels. Left unread, it
        // would become the first pixel and shift the rest by one.
        in.get();
        p.pixels.resize(static_cast<size_t>(p.width) * p.height);
        in.read(reinterpret_cast<char*>(p.pixels.data()),
                static_cast<std::streamsize>(p.pixels.size()));
        out[name] = p;
    }
    return out;
}

double meanDifference(const Plate& a, const Plate& b) {
    // Rasters of different size, or empty ones, get a value far above the test's limit. This also
    // keeps the loop inside both vectors and the division away from zero.
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}

// A page that shows a plate as a gray image over its whole media box.
void platePage(TestDoc& doc, int page, const Plate& plate) {
    CosDoc c = doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, plate.width));
    CosDictPutKeyString(attrs, "Height", integer(c, plate.height));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceGray"));
    // The bytes go in unchanged: 0 is full ink on a tiffsep plate and black in 8-bit DeviceGray.
    CosObj image = stream(c, std::string(plate.pixels.begin(), plate.pixels.end()), attrs);
    CosObj xobjects = dict(c);
    CosDictPutKeyString(xobjects, "Im0", image);
    CosObj resources = dict(c);
    CosDictPutKeyString(resources, "XObject", xobjects);
    CosObj p = doc.page(page);
    CosDictPutKeyString(p, "Resources", resources);
    // At 36 dpi a 288 by 216 point box renders to 144 by 108 pixels, so an image pixel covers 2 by
    // 2 points and the plate falls on the same pixel grid when it is rendered again.
    CosDictPutKeyString(p, "MediaBox", numbers(c, {0, 0, 288, 216}));
    setContents(doc, page, "q 288 0 0 216 0 0 cm /Im0 Do Q\n");
}

// Pages marked "% page i" so that they can be told apart after deletions.
void markPages(TestDoc& doc, int count) {
    for (int i = 0; i < count; ++i)
        setContents(doc, i, "% page " + std::to_string(i) + "\n0 g 10 10 20 20 re f\n");
}

// Lists the XObject names recorded in the page's Separations array, in array order. A page without
// that array gives an empty list, by which the set test tells a plain page from a composite.
std::vector<std::string> formNames(CosObj page) {
    std::vector<std::string> out;
    CosObj seps = dictGet(dictGet(page, "KRVS_Tools"), "Separations");
    for (int i = 0; CosObjGetType(seps) == CosArray && i < CosArrayLength(seps); ++i)
        out.push_back(atomText(CosDictGetKeyString(CosArrayGet(seps, i), "XObject")));
    return out;
}

} // namespace

TEST(PDFToolSepsToComp, TiffsepPlatesSurviveTheRoundTrip) {
    fptest::TempDir dir;
    const fs::path composite = dir / "composite.pdf";
    {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosDictPutKeyString(doc.page(0), "MediaBox", numbers(c, {0, 0, 288, 216}));
        const double gold[4] = {0, 0.3, 0.9, 0.1};
        addSeparationSpace(doc, 0, "CS0", "Gold", gold);
        // The rectangles put some of each of the five inks on the page, so no plate is blank. Some
        // overlap, which makes the plates depend on knockout as well.
        setContents(doc, 0,
                    "1 0 0 0 k 20 20 100 80 re f\n0 0.5 0 0 k 80 60 120 100 re f\n"
                    "0 0 1 0 k 150 10 60 60 re f\n0 0 0 0.8 k 10 150 260 40 re f\n"
                    "/CS0 cs 0.7 scn 220 90 50 100 re f\n");
        doc.save(composite);
    }
    const std::map<std::string, Plate> before = tiffsep(composite, dir / "before");
    // This order is also the page order of the separated file, and must match names and cmyks
    // further down.
    const std::vector<std::string> inks = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};
    for (const std::string& ink : inks)
        ASSERT_TRUE(before.count(ink)) << ink;
    // The plates as pre-separated pages.
    const fs::path separated = dir / "separated.pdf";
    {
        TestDoc doc(5);
        for (int i = 0; i < 5; ++i)
            platePage(doc, i, before.at(inks[i]));
        PDFTool tool(doc.pd(), FilePath(), nullptr, nullptr, nullptr, FilePath());
        const int32_t pages[5] = {0, 1, 2, 3, 4};
        const char* names[5] = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};
        // Four values per page, in page order; the last four repeat the Gold colour of the
        // composite.
        const double cmyks[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.3, 0.9, 0.1};
        ASSERT_TRUE(tool.setPagesSeparations(5, pages, names, cmyks));
        CosObj root = CosDocGetRoot(doc.cos());
        // Planted in the catalog so that the end of the test can see the merge remove it.
        CosDictPutKeyString(root, "JT", dict(doc.cos()));
        doc.save(separated);
    }
    ToolOnFile t(separated);
    int32_t count = 0;
    ASSERT_TRUE(t.tool->SepsToComp(&count, nullptr, PDFTool::PlateSet::Declared))
        << messages(t.info);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t.tool->numPages(), 1);
    EXPECT_EQ(t.info.count(), 0) << messages(t.info);
    const fs::path out = dir / "out.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
    TestDoc back(out);
    CosObj page = back.page(0);
    // The number in a form name is the index of the page that the plate came from.
    EXPECT_EQ(formNames(page), (std::vector<std::string>{"Fm0", "Fm1", "Fm2", "Fm3", "Fm4"}));
    EXPECT_EQ(contentText(page), "/Fm0 Do\n/Fm1 Do\n/Fm2 Do\n/Fm3 Do\n/Fm4 Do\n");
    CosObj seps = dictGet(dictGet(page, "KRVS_Tools"), "Separations");
    // Only the first entry of the array carries the Version key.
    EXPECT_EQ(stringValue(CosDictGetKeyString(CosArrayGet(seps, 0), "Version")), "21.00.018");
    EXPECT_FALSE(CosDictKnownKeyString(CosArrayGet(seps, 1), "Version"));
    CosObj gold = CosDictGetKeyString(CosArrayGet(seps, 4), "ColorSpace");
    EXPECT_EQ(atomText(CosArrayGet(gold, 1)), "Gold");
    EXPECT_FALSE(CosDictKnownKeyString(page, "SeparationInfo"));
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(page, "Thumb")), CosStream);
    EXPECT_FALSE(CosDictKnownKeyString(CosDocGetRoot(back.cos()), "JT"));
    // The composite page separates into the plates it was made of.
    const std::map<std::string, Plate> after = tiffsep(out, dir / "after");
    for (const std::string& ink : inks) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(after.count(ink));
        // The limit is a mean of 2 levels out of 255. Over 144 by 108 pixels that is a total below
        // 31104, so about 121 wholly wrong pixels would still pass, but a missing rectangle would
        // not.
        EXPECT_LT(meanDifference(before.at(ink), after.at(ink)), 2.0);
    }
}

TEST(PDFToolSepsToComp, SetsAreFoundAndTheirPagesDeleted) {
    struct Case {
        const char* what;
        int pages;
        std::vector<std::vector<int32_t>> sets;
        int composites;
        // Per remaining page: its "% page" marker or, for a composite, its form names.
        std::vector<std::string> result;
    };
    // A composite takes the place of its set's first page and the other pages of the set go. Sets
    // are merged front to back, and form names use the page numbers of that moment: in "two sets",
    // merging 0 and 1 moves pages 2 and 3 to 1 and 2, hence "Fm1 Fm2".
    const Case cases[] = {
        {"none", 3, {}, 0, {"0", "1", "2"}},
        {"scattered", 5, {{0, 2, 4}}, 1, {"Fm0 Fm2 Fm4", "1", "3"}},
        {"two sets", 5, {{0, 1}, {2, 3}}, 2, {"Fm0 Fm1", "Fm1 Fm2", "4"}},
        {"runs", 6, {{1, 2, 4, 5}}, 1, {"0", "Fm1 Fm2 Fm4 Fm5", "3"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDoc doc(k.pages);
        markPages(doc, k.pages);
        CosObj root = CosDocGetRoot(doc.cos());
        CosDictPutKeyString(root, "JT", dict(doc.cos()));
        AnyInfo info;
        PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        for (const auto& set : k.sets) {
            std::vector<const char*> names;
            std::vector<double> cmyks;
            for (size_t i = 0; i < set.size(); ++i) {
                // Name and colour both follow the position in the set: i = 2 gives Yellow and 0 0
                // 1 0. This holds for up to four plates; at a fifth the name would stay Black
                // while i % 4 returned to cyan.
                names.push_back(i == 0 ? "Cyan" : i == 1 ? "Magenta" : i == 2 ? "Yellow" : "Black");
                for (int j = 0; j < 4; ++j)
                    cmyks.push_back(j == static_cast<int>(i % 4) ? 1 : 0);
            }
            ASSERT_TRUE(tool.setPagesSeparations(static_cast<int>(set.size()), set.data(),
                                                 names.data(), cmyks.data()));
        }
        // Starting from -1 shows that the call writes the count even when it finds no set and the
        // result is 0.
        int32_t count = -1;
        ASSERT_TRUE(tool.SepsToComp(&count, nullptr, PDFTool::PlateSet::Declared))
            << messages(info);
        EXPECT_EQ(count, k.composites);
        ASSERT_EQ(tool.numPages(), static_cast<int32_t>(k.result.size()));
        for (size_t p = 0; p < k.result.size(); ++p) {
            CosObj page = doc.page(static_cast<int>(p));
            std::string got;
            const std::vector<std::string> forms = formNames(page);
            if (forms.empty()) {
                const std::string text = contentText(page);
                // The marker "% page " is 7 characters long, so the text from there to the line
                // end is the page number: "% page 3" gives "3".
                got = text.substr(7, text.find('\n') - 7);
            }
            for (const std::string& f : forms)
                got += (got.empty() ? "" : " ") + f;
            EXPECT_EQ(got, k.result[p]) << p;
        }
        // The catalog entry goes only when something was merged; in the "none" case it must stay.
        EXPECT_EQ(CosDictKnownKeyString(root, "JT"), k.composites == 0);
    }
}

TEST(PDFToolSepsToComp, UnknownColoursAskTheLookup) {
    TestDoc doc(2);
    markPages(doc, 2);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    // Names without colour spaces: the pages do not tell the colours.
    const int32_t pages[2] = {0, 1};
    const char* names[2] = {"Orange", "Violet"};
    ASSERT_TRUE(tool.setPagesSeparations(2, pages, names, nullptr));
    std::vector<std::string> asked;
    const double cmykogb[7] = {0, 0.5, 1, 0, 1, 0, 0};
    int32_t count = 0;
    ASSERT_TRUE(tool.SepsToComp(
        &count,
        [&](const char* name) -> std::unique_ptr<SColor> {
            asked.push_back(name);
            // A null result means the ink is unknown here. The merge still succeeds and reports
            // that ink in a message.
            if (std::string(name) != "Orange")
                return nullptr;
            return std::make_unique<SColor>(name, 0, 7, cmykogb, -1.0);
        },
        PDFTool::PlateSet::Declared))
        << messages(info);
    // The lookup is asked once per ink, in page order.
    EXPECT_EQ(asked, (std::vector<std::string>{"Orange", "Violet"}));
    // Only the ink the lookup did not know is reported.
    EXPECT_EQ(messages(info), "1 221 Violet\n");
    CosObj seps = dictGet(dictGet(doc.page(0), "KRVS_Tools"), "Separations");
    // Violet keeps its entry although its colour was not found.
    ASSERT_EQ(CosArrayLength(seps), 2);
    EXPECT_EQ(atomText(CosArrayGet(CosDictGetKeyString(CosArrayGet(seps, 0), "ColorSpace"), 1)),
              "Orange");
    // Element 1 of a Separation array is the ink name and element 2 the alternate space. That
    // space is DeviceCMYK even though the lookup gave a colour of seven components.
    EXPECT_EQ(atomText(CosArrayGet(CosDictGetKeyString(CosArrayGet(seps, 0), "ColorSpace"), 2)),
              "DeviceCMYK");
}
