// Functions written by our builders and read back are evaluated against Ghostscript: each
// function becomes the tint transform of an image whose samples run over the input domain, and
// Ghostscript's gray rendering gives the function's value at every sample.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_func3.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// Renders a page of w x h points at 72 dpi to 8-bit gray pixels with Ghostscript.
std::vector<int> renderGray(const std::filesystem::path& pdf, int w, int h) {
    const auto out = pdf.parent_path() / (pdf.stem().string() + ".pgm");
    const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                       "-sDEVICE=pgmraw", "-r72", "-dInterpolateControl=0",
                                       "-sOutputFile=" + out.string(), pdf.string()});
    if (r.exitCode != 0)
        return {};
    const std::string data = fptest::readFile(out);
    // The image is the last w x h bytes: the header may hold a comment line.
    const size_t need = static_cast<size_t>(w) * h;
    if (data.size() < need)
        return {};
    const size_t pos = data.size() - need;
    std::vector<int> px;
    for (size_t i = pos; i < data.size() && px.size() < static_cast<size_t>(w * h); ++i)
        px.push_back(static_cast<unsigned char>(data[i]));
    return px;
}

// One page showing an image of `comps` 8-bit components whose colour space turns the samples
// into gray through the function.
void writeImagePage(TestDoc& d, CosObj function, int comps, int w, int h,
                    const std::string& samples) {
    CosDoc c = d.cos();
    CosObj page = d.page(0);
    CosDictPutKeyString(page, "MediaBox",
                        numbers(c, {0, 0, static_cast<double>(w), static_cast<double>(h)}));
    CosObj cs = CosNewArray(c, false, 4);
    if (comps == 1) {
        CosArrayPut(cs, 0, name(c, "Separation"));
        CosArrayPut(cs, 1, name(c, "Tint"));
    } else {
        CosArrayPut(cs, 0, name(c, "DeviceN"));
        CosObj names = CosNewArray(c, false, comps);
        for (int i = 0; i < comps; ++i)
            CosArrayPut(names, i, name(c, i == 0 ? "InkA" : "InkB"));
        CosArrayPut(cs, 1, names);
    }
    CosArrayPut(cs, 2, name(c, "DeviceGray"));
    CosArrayPut(cs, 3, function);
    CosObj attrs = CosNewDict(c, false, 6);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, w));
    CosDictPutKeyString(attrs, "Height", integer(c, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", cs);
    CosObj image = stream(c, samples, attrs);
    CosObj xobjects = CosNewDict(c, false, 1);
    CosDictPutKeyString(xobjects, "Im", image);
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "XObject", xobjects);
    CosDictPutKeyString(page, "Resources", res);
    const std::string content =
        "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im Do Q";
    CosDictPutKeyString(page, "Contents", stream(c, content, CosNewDict(c, false, 1)));
}

struct Built {
    const char* what;
    std::function<PDFFunc*(CosDoc)> make;
};

} // namespace

TEST(PDFFuncGhostscript, OneInputFunctionsMatchGhostscript) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    const Built cases[] = {
        {"exponential N 2.2",
         [](CosDoc c) {
             const double c0[1] = {0.1}, c1[1] = {0.9};
             return new PDFFunc2(c, nullptr, nullptr, c0, c1, 1, 2.2);
         }},
        {"exponential falling",
         [](CosDoc c) {
             const double c0[1] = {1}, c1[1] = {0}, range[2] = {0, 1};
             return new PDFFunc2(c, nullptr, range, c0, c1, 1, 0.5);
         }},
        {"sampled 9 points",
         [](CosDoc c) {
             const ASInt16 size[1] = {9};
             const ASUns8 s[9] = {0, 200, 30, 255, 128, 64, 10, 90, 255};
             return new PDFFunc0(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 1, s, 9);
         }},
        {"sampled with encode and decode",
         [](CosDoc c) {
             const ASInt16 size[1] = {5};
             const ASUns8 s[5] = {0, 255, 0, 255, 100};
             const double encode[2] = {4, 0}, decode[2] = {0.2, 0.8}, range[2] = {0, 1};
             return new PDFFunc0(c, nullptr, range, 1, 1, encode, decode, size, 1, s, 5);
         }},
        {"stitching of four stops",
         [](CosDoc c) {
             PDFColorStop rows[4] = {{0, 0}, {0.25, 1}, {0.6, 0.3}, {1, 0.7}};
             return PDFFunc::createFromStops(c, 1, 4, rows);
         }},
    };
    fptest::TempDir dir;
    std::string ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(static_cast<char>(i));
    int n = 0;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        const auto file = dir / ("f" + std::to_string(n++) + ".pdf");
        {
            TestDoc d;
            std::unique_ptr<PDFFunc> f(cs.make(d.cos()));
            ASSERT_TRUE(f && f->isValid());
            writeImagePage(d, f->object(), 1, 256, 1, ramp);
            d.save(file);
        }
        ASSERT_EQ(qpdfCheck(file), "");
        const auto px = renderGray(file, 256, 1);
        ASSERT_EQ(px.size(), 256u);
        // Our reading of the saved function, evaluated at every sample.
        TestDoc back(file);
        CosObj image = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(back.page(0), "Resources"), "XObject"), "Im");
        CosObj fn = CosArrayGet(CosDictGetKeyString(image, "ColorSpace"), 3);
        std::unique_ptr<PDFFunc> f(PDFFunc::create(fn));
        ASSERT_TRUE(f && f->isValid());
        int worst = 0;
        for (int i = 0; i < 256; ++i) {
            double x = i / 255.0, y[32] = {};
            ASSERT_TRUE(f->evaluate(&x, y));
            const int ours = static_cast<int>(std::lround(y[0] * 255));
            worst = std::max(worst, std::abs(ours - px[i]));
            EXPECT_LE(std::abs(ours - px[i]), 1)
                << "sample " << i << " ours " << ours << " gs " << px[i];
        }
        RecordProperty(cs.what, worst);
    }
}

TEST(PDFFuncGhostscript, TwoInputSampledFunctionMatchesGhostscript) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs gs";
    fptest::TempDir dir;
    // An affine table over a 3 x 3 grid: simplex and multilinear interpolation agree on it.
    const ASInt16 size[2] = {3, 3};
    ASUns8 s[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s[j * 3 + i] = static_cast<ASUns8>(20 + 60 * i + 45 * j);
    std::string samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            samples.push_back(static_cast<char>(x * 17));
            samples.push_back(static_cast<char>(y * 17));
        }
    const auto file = dir / "two.pdf";
    {
        TestDoc d;
        PDFFunc0 f(d.cos(), nullptr, nullptr, 2, 1, nullptr, nullptr, size, 1, s, 9);
        writeImagePage(d, f.object(), 2, 16, 16, samples);
        d.save(file);
    }
    const auto px = renderGray(file, 16, 16);
    ASSERT_EQ(px.size(), 256u);
    TestDoc back(file);
    CosObj image = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(back.page(0), "Resources"), "XObject"), "Im");
    std::unique_ptr<PDFFunc> f(
        PDFFunc::create(CosArrayGet(CosDictGetKeyString(image, "ColorSpace"), 3)));
    ASSERT_TRUE(f && f->isValid());
    // Image rows run top down; the page's pixel rows too.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double in[2] = {x * 17 / 255.0, y * 17 / 255.0};
            double out[32] = {};
            ASSERT_TRUE(f->evaluate(in, out));
            const int ours = static_cast<int>(std::lround(out[0] * 255));
            EXPECT_LE(std::abs(ours - px[y * 16 + x]), 1) << x << "," << y;
        }
}
