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

#include <array>
#include <cmath>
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

namespace {

// The Lab (D50) of a deep violet ink's tints: the paper at 0, the solid at 1, bending on the way.
std::array<double, 3> violetInk(double t) {
    return {94 - 58 * t + 6 * t * t, 2 + 60 * std::sin(1.4 * t), -3 - 52 * t + 14 * t * t};
}

} // namespace

// A Separation over Lab whose tint transform is a table of 16 bits per sample read through a
// Decode wider than its Range (a byte of it would be up to 0.6 Lab units): fills convert to
// lcms2's separation of the table's own Lab within one 8-bit step, and the page (fills and an
// axial shading) lies where Ghostscript puts it, both rendering the source into the press and
// through its own conversion (pdfwrite). The spot converts to process plates alone.
TEST(CMMRendered, DeepLabSeparationsConvertAsTheirTableSays) {
    for (const char* p : {"gs", "transicc", "qpdf"})
        if (!fptest::haveProgram(p))
            GTEST_SKIP() << p << " missing";
    fptest::TempDir dir;
    const fs::path src = dir / "src.pdf", ours = dir / "ours.pdf";
    Engine e;
    CosDoc c = e.doc.cos();
    // 17 samples of the ink, each quantised to 16 bits; `lab` keeps what the table decodes to.
    const double range[6] = {0, 100, -128, 127, -128, 127};
    const double decode[6] = {-20, 120, -160, 160, -160, 160};
    std::vector<std::array<double, 3>> lab;
    std::string samples;
    for (int k = 0; k <= 16; ++k) {
        const auto want = violetInk(k / 16.0);
        std::array<double, 3> got{};
        for (int j = 0; j < 3; ++j) {
            const double lo = decode[2 * j], hi = decode[2 * j + 1];
            const long v = std::lround((want[j] - lo) / (hi - lo) * 65535);
            samples.push_back(static_cast<char>(v >> 8));
            samples.push_back(static_cast<char>(v & 0xff));
            got[j] = lo + (hi - lo) * v / 65535.0;
        }
        lab.push_back(got);
    }
    CosObj function = dict(c);
    CosDictPutKeyString(function, "FunctionType", integer(c, 0));
    CosDictPutKeyString(function, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(function, "Range",
                        numbers(c, {range[0], range[1], range[2], range[3], range[4], range[5]}));
    CosDictPutKeyString(
        function, "Decode",
        numbers(c, {decode[0], decode[1], decode[2], decode[3], decode[4], decode[5]}));
    CosDictPutKeyString(function, "Size", numbers(c, {17}));
    CosDictPutKeyString(function, "BitsPerSample", integer(c, 16));
    CosObj labSpace = CosNewArray(c, false, 2);
    CosArrayPut(labSpace, 0, name(c, "Lab"));
    CosObj labDict = dict(c);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(labDict, "Range", numbers(c, {-128, 127, -128, 127}));
    CosArrayPut(labSpace, 1, labDict);
    CosObj space = CosNewArray(c, true, 4);
    CosArrayPut(space, 0, name(c, "Separation"));
    CosArrayPut(space, 1, name(c, "DeepViolet"));
    CosArrayPut(space, 2, labSpace);
    CosArrayPut(space, 3, stream(c, samples, function));
    // Eight fills between the samples over the top half, the axial shading over the bottom half.
    const double tints[8] = {0.05, 0.18, 0.31, 0.47, 0.58, 0.72, 0.86, 0.97};
    std::string content;
    for (int k = 0; k < 8; ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "/CS0 cs %.2f scn %d %d 108 108 re f\n", tints[k],
                      108 * (k % 4), 216 + 108 * (k / 4));
        content += line;
    }
    content += "q 0 0 432 216 re W n /Sh0 sh Q\n";
    CosObj axial = dict(c);
    CosDictPutKeyString(axial, "ShadingType", integer(c, 2));
    CosDictPutKeyString(axial, "ColorSpace", space);
    CosDictPutKeyString(axial, "Coords", numbers(c, {0, 0, 432, 0}));
    CosObj ramp = dict(c);
    CosDictPutKeyString(ramp, "FunctionType", integer(c, 2));
    CosDictPutKeyString(ramp, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(ramp, "C0", numbers(c, {0}));
    CosDictPutKeyString(ramp, "C1", numbers(c, {1}));
    CosDictPutKeyString(ramp, "N", integer(c, 1));
    CosDictPutKeyString(axial, "Function", ramp);
    CosDictPutKeyString(e.doc.page(0), "MediaBox", numbers(c, {0, 0, 432, 432}));
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", space);
    resourcesWith(e.doc, 0, "Shading", "Sh0", axial);
    setContents(e.doc, 0, content);
    e.doc.save(src);

    e.para.spotMap = true;
    ASSERT_TRUE(e.run()) << messages(e.info);
    e.doc.save(ours);
    ASSERT_EQ(checkAll(ours), "");

    // The fills: lcms2's separation of the table's Lab, interpolated between the samples.
    const std::string written = contentText(e.doc.page(0));
    const auto fills = colours(written, "k");
    ASSERT_EQ(fills.size(), 8u) << written;
    std::vector<std::vector<double>> rows;
    for (double t : tints) {
        const int k = std::min(15, static_cast<int>(t * 16));
        const double f = t * 16 - k;
        rows.push_back({});
        for (int j = 0; j < 3; ++j)
            rows.back().push_back((1 - f) * lab[k][j] + f * lab[k + 1][j]);
    }
    const auto expected = transiccRows("*Lab", IccForm::Lab, fogra(), IccForm::Percent, 1, rows);
    ASSERT_EQ(expected.size(), 8u);
    double worst = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE("tint " + std::to_string(tints[k]));
        ASSERT_EQ(fills[k].size(), 4u);
        for (int j = 0; j < 4; ++j) {
            worst = std::max(worst, std::fabs(fills[k][j] - expected[k][j]));
            EXPECT_NEAR(fills[k][j], expected[k][j], 1.0 / 255) << "component " << j;
        }
    }
    std::printf("16-bit Lab spot fills against transicc: largest difference %.2f/255\n",
                worst * 255);

    const std::string press = fogra();
    const std::string at = dir.path().string() + "/";
    const fs::path icc = gsProfileFolder(dir / "icc", press);
    ASSERT_EQ(gs({"-sICCProfilesDir=" + icc.string() + "/", "-sDEVICE=pdfwrite",
                  "-sColorConversionStrategy=CMYK", "-dRenderIntent=1", "-dBlackPtComp=0", "-o",
                  at + "gs.pdf", src.string()})
                  .exitCode,
              0);
    ASSERT_EQ(gs({"--permit-file-read=" + fs::path(press).parent_path().string() + "/",
                  "-sOutputICCProfile=" + press, "-dRenderIntent=1", "-dBlackPtComp=0",
                  "-sDEVICE=tiff32nc", "-o", at + "gsref.tif", src.string()})
                  .exitCode,
              0);
    ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", at + "mask.tif", src.string()}).exitCode, 0);
    ASSERT_EQ(gs({"-sDEVICE=tiffsep", "-o", at + "gssep.tif", at + "gs.pdf"}).exitCode, 0);
    ASSERT_EQ(gs({"-sDEVICE=tiffsep", "-o", at + "oursep.tif", ours.string()}).exitCode, 0);
    ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", at + "ours.tif", ours.string()}).exitCode, 0);
    EXPECT_FALSE(fs::exists(at + "oursep(DeepViolet).tif"));
    EXPECT_TRUE(fs::exists(at + "oursep(Cyan).tif"));

    // Ghostscript's rendering of the source into the press evaluates the table at every tint.
    const Stats rendered = deltaE(press, at + "gsref.tif", at + "ours.tif", at + "mask.tif");
    std::printf("16-bit Lab spot page against Ghostscript's rendering: mean %.3f p99 %.3f\n",
                rendered.mean, rendered.p99);
    EXPECT_LE(rendered.mean, 1.0);
    EXPECT_LE(rendered.p99, 3.0);
    // Ghostscript's pdfwrite keeps the spot, its alternate made a line from the paper to the
    // solid in CMYK: its fills leave the process plates (the top half, rows 0 to 108 at 36 dpi,
    // is left out); it renders the shading into a CMYK image.
    const Stats converted =
        deltaE(press, at + "gssep", at + "oursep", at + "mask.tif", {"0:0:216:108"});
    std::printf("16-bit Lab spot shading against Ghostscript's pdfwrite: mean %.3f p99 %.3f\n",
                converted.mean, converted.p99);
    EXPECT_LE(converted.mean, 2.0);
    EXPECT_LE(converted.p99, 6.0);
}
