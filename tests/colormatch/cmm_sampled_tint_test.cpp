// Spots whose DeviceN space has a sampled tint transform of several inputs convert to the colours
// renderers show for the unconverted file. Ghostscript and Poppler interpolate such a table
// multilinearly (Order 1) and Ghostscript by cubic splines (Order 3); the conversion must land on
// those colours, not on other points of the cell. Shadings over Order 3 tables are resampled along
// their splines. Each page is covered by its fills, image or shading, so no paper dilutes the
// figures. Oracles, through the same profiles and intent:
// - Ghostscript's rendering of the source into the press (tiff32nc, sRGB for the alternate);
// - lcms2's tificc applied to Poppler's RGB rendering of the source (Order 1 pages: Poppler reads
//   no Order 3);
// against Ghostscript's tiff32nc of ours: mean CIEDE2000 <= 1, p99 <= 3, colour edges left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// A sampled function of m inputs over [0 1] each, three outputs [0 1] (8-bit samples).
CosObj sampledRGB(CosDoc c, const std::vector<int>& size, int order,
                  const std::vector<int>& samples) {
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 0));
    const int m = static_cast<int>(size.size());
    CosObj domain = CosNewArray(c, false, 2 * m);
    CosObj sizes = CosNewArray(c, false, m);
    for (int i = 0; i < m; ++i) {
        CosArrayPut(domain, 2 * i, integer(c, 0));
        CosArrayPut(domain, 2 * i + 1, integer(c, 1));
        CosArrayPut(sizes, i, integer(c, size[i]));
    }
    CosDictPutKeyString(attrs, "Domain", domain);
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1}));
    CosDictPutKeyString(attrs, "Size", sizes);
    CosDictPutKeyString(attrs, "BitsPerSample", integer(c, 8));
    if (order != 1)
        CosDictPutKeyString(attrs, "Order", integer(c, order));
    std::string bytes;
    for (int v : samples)
        bytes.push_back(static_cast<char>(v));
    return stream(c, bytes, attrs);
}

CosObj deviceNOverRGB(CosDoc c, const std::vector<const char*>& colorants, CosObj function) {
    CosObj space = CosNewArray(c, false, 4);
    CosArrayPut(space, 0, name(c, "DeviceN"));
    CosObj names = CosNewArray(c, false, static_cast<int>(colorants.size()));
    for (size_t i = 0; i < colorants.size(); ++i)
        CosArrayPut(names, static_cast<int>(i), name(c, colorants[i]));
    CosArrayPut(space, 1, names);
    CosArrayPut(space, 2, name(c, "DeviceRGB"));
    CosArrayPut(space, 3, function);
    return space;
}

// Two spots (white paper, an orange, a blue and their dark overprint) and a third that adds a
// yellow cast: the table's colours bend across the cell as real inks do.
const std::vector<int> kTwoInks = {255, 255, 255, 255, 128, 0, 0, 77, 204, 0, 38, 0};
const std::vector<int> kThreeInks = {255, 255, 255, 255, 128, 0, 0, 77, 204, 0, 38, 0,
                                     255, 230, 0,   255, 115, 0, 0, 70, 0,   0, 30, 0};
// 3 x 3 samples of two inks for the Order 3 page: tints 0, 0.5 and 1 of each.
const std::vector<int> kTwoInks3x3 = {255, 255, 255, 250, 190, 120, 240, 110, 10,
                                      150, 190, 235, 120, 130, 140, 110, 60,  20,
                                      10,  90,  200, 20,  60,  110, 15,  20,  10};

// The fills of a 4 x 4 grid of 108-point squares covering a 432-point page, each in `space`
// with tints that fall inside the table's cells.
std::string gridFills(const char* space, int inputs) {
    std::string out;
    for (int k = 0; k < 16; ++k) {
        out += std::string(space) + " cs";
        for (int i = 0; i < inputs; ++i) {
            char t[16];
            std::snprintf(t, sizeof t, " %.3f", ((k * (5 + 4 * i) + 3 * i + 1) % 17 + 0.5) / 18);
            out += t;
        }
        out += " scn " + std::to_string(108 * (k % 4)) + " " + std::to_string(108 * (k / 4)) +
               " 108 108 re f\n";
    }
    return out;
}

// A 6 x 6 image of two inks covering a 432-point page.
std::string imageSamples() {
    std::string s;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            s.push_back(static_cast<char>((x * 47 + y * 19 + 20) % 256));
            s.push_back(static_cast<char>((x * 23 + y * 59 + 60) % 256));
        }
    return s;
}

} // namespace

TEST(CMMRendered, SampledTintTransformsOfSeveralInputsConvertAsRenderersShowThem) {
    for (const char* p : {"gs", "pdftoppm", "tificc", "qpdf"})
        if (!fptest::haveProgram(p))
            GTEST_SKIP() << p << " missing";
    fptest::TempDir dir;
    const fs::path src = dir / "src.pdf", ours = dir / "ours.pdf";
    struct Page {
        const char* what;
        bool poppler; // Poppler interpolates it as the file says
    };
    const Page pages[] = {
        {"two inks, 2 x 2 table", true},
        {"three inks, 2 x 2 x 2 table", true},
        {"two inks, 3 x 3 table, Order 3", false},
        {"image of two inks, 2 x 2 table", true},
        {"axial shading over 5 RGB samples, Order 3", false},
        {"function-based shading over 3 x 3 RGB samples, Order 3", false},
    };
    const int count = static_cast<int>(std::size(pages));
    Engine e(count);
    CosDoc c = e.doc.cos();
    CosObj two = deviceNOverRGB(c, {"SpotA", "SpotB"}, sampledRGB(c, {2, 2}, 1, kTwoInks));
    CosObj three =
        deviceNOverRGB(c, {"SpotA", "SpotB", "SpotC"}, sampledRGB(c, {2, 2, 2}, 1, kThreeInks));
    CosObj cubic = deviceNOverRGB(c, {"SpotA", "SpotB"}, sampledRGB(c, {3, 3}, 3, kTwoInks3x3));
    for (int n = 0; n < count; ++n)
        CosDictPutKeyString(e.doc.page(n), "MediaBox", numbers(c, {0, 0, 432, 432}));
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", two);
    setContents(e.doc, 0, gridFills("/CS0", 2));
    resourcesWith(e.doc, 1, "ColorSpace", "CS0", three);
    setContents(e.doc, 1, gridFills("/CS0", 3));
    resourcesWith(e.doc, 2, "ColorSpace", "CS0", cubic);
    setContents(e.doc, 2, gridFills("/CS0", 2));
    resourcesWith(e.doc, 3, "XObject", "Im0", imageStream(c, 6, 6, two, imageSamples()));
    setContents(e.doc, 3, "q 432 0 0 432 0 0 cm /Im0 Do Q\n");
    // Shadings over Order 3 tables: the conversion resamples them along their splines.
    CosObj axial = dict(c);
    CosDictPutKeyString(axial, "ShadingType", integer(c, 2));
    CosDictPutKeyString(axial, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(axial, "Coords", numbers(c, {0, 0, 432, 0}));
    CosDictPutKeyString(
        axial, "Function",
        sampledRGB(c, {5}, 3, {250, 240, 60, 200, 30, 40, 40, 150, 230, 240, 200, 30, 20, 60, 40}));
    resourcesWith(e.doc, 4, "Shading", "Sh0", axial);
    setContents(e.doc, 4, "/Sh0 sh\n");
    CosObj functionBased = dict(c);
    CosDictPutKeyString(functionBased, "ShadingType", integer(c, 1));
    CosDictPutKeyString(functionBased, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(functionBased, "Matrix", numbers(c, {432, 0, 0, 432, 0, 0}));
    CosDictPutKeyString(functionBased, "Function", sampledRGB(c, {3, 3}, 3, kTwoInks3x3));
    resourcesWith(e.doc, 5, "Shading", "Sh0", functionBased);
    setContents(e.doc, 5, "/Sh0 sh\n");
    e.doc.save(src);

    e.para.spotMap = true;
    ASSERT_TRUE(e.run(0, count - 1)) << messages(e.info);
    e.doc.save(ours);
    ASSERT_EQ(qpdfCheck(ours), "");
    // Every spot converted: no DeviceN is left on the pages.
    EXPECT_EQ(qpdfJson(ours).find("/DeviceN"), std::string::npos);

    const std::string press = fogra();
    auto gs = [](std::vector<std::string> args) {
        std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r36"};
        argv.insert(argv.end(), args.begin(), args.end());
        return fptest::runProgram(argv).exitCode;
    };
    const std::string at = dir.path().string() + "/";
    ASSERT_EQ(gs({"--permit-file-read=" + fs::path(press).parent_path().string() + "/",
                  "--permit-file-read=" + fs::path(kSRGB).parent_path().string() + "/",
                  "-sOutputICCProfile=" + press, "-sDefaultRGBProfile=" + std::string(kSRGB),
                  "-dRenderIntent=1", "-dBlackPtComp=0", "-sDEVICE=tiff32nc", "-o",
                  at + "gsref-%d.tif", src.string()}),
              0);
    ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", at + "mask-%d.tif", src.string()}), 0);
    ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", at + "ours-%d.tif", ours.string()}), 0);
    ASSERT_EQ(
        fptest::runProgram({"pdftoppm", "-r", "36", "-tiff", src.string(), at + "pp"}).exitCode, 0);
    std::vector<std::string> judge = {
        fptest::python3(), (fptest::sourceDir() / "tests/colormatch/delta_e_pages.py").string(),
        press};
    std::vector<std::string> labels;
    for (int n = 1; n <= count; ++n) {
        const std::string mask = at + "mask-" + std::to_string(n) + ".tif";
        const std::string mine = at + "ours-" + std::to_string(n) + ".tif";
        judge.insert(judge.end(), {mask, at + "gsref-" + std::to_string(n) + ".tif", mine});
        labels.push_back(std::string(pages[n - 1].what) + " against Ghostscript");
        if (!pages[n - 1].poppler)
            continue;
        // -n: the TIFF's own profile, if any, gives way to sRGB.
        const std::string ref = at + "ppref-" + std::to_string(n) + ".tif";
        ASSERT_EQ(fptest::runProgram({"tificc", "-n", "-i", kSRGB, "-o", press, "-t", "1",
                                      at + "pp-" + std::to_string(n) + ".tif", ref})
                      .exitCode,
                  0);
        judge.insert(judge.end(), {mask, ref, mine});
        labels.push_back(std::string(pages[n - 1].what) + " against Poppler through tificc");
    }
    const auto r = fptest::runProgram(judge);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    for (const std::string& label : labels) {
        SCOPED_TRACE(label);
        double mean = 99, p99 = 99;
        long pixels = 0;
        ASSERT_TRUE(lines >> mean >> p99 >> pixels) << r.out;
        std::printf("%s: mean %.3f p99 %.3f (%ld pixels)\n", label.c_str(), mean, p99, pixels);
        EXPECT_GT(pixels, 10000);
        EXPECT_LE(mean, 1.0);
        EXPECT_LE(p99, 3.0);
    }
}
