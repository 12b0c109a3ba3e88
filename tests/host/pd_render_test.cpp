// Drawing pages into memory: colour spaces, row padding, update rectangles, the overprint
// preview, agreement with mutool's rendering, and keyed images under an inverted Decode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pdf/pd_render.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

struct Drawing : PdfFixture {
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    void makePage(const std::string& ops, double w = 100, double h = 100) {
        doc = PDDocCreate();
        page = PDDocCreatePage(doc, -1, fixedRect(0, 0, w, h));
        setContents(page, ops);
    }
    void TearDown() override {
        if (page)
            PDPageRelease(page);
        if (doc)
            PDDocClose(doc);
    }
    // Draws the whole page at 1 pixel per point; returns the result code.
    ASInt32 draw(const char* space, int w, int h, std::vector<unsigned char>& buf, bool overprint,
                 int bufferSize = -1, const ASRealRect* update = nullptr) {
        ASCab options = ASCabNew();
        ASCabPutBool(options, "SmoothText", true);
        ASCabPutBool(options, "DisplayOverPrintPreview", overprint);
        ASRealMatrix m{1, 0, 0, 1, 0, 0};
        ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
        ASInt32 rc = PDPageDrawContentsToMemory(
            page, CosNewNull(), atom(space), 0, 0, 8, options, 4, nullptr, &m, &dest,
            update ? update : &dest, reinterpret_cast<char*>(buf.data()),
            bufferSize < 0 ? static_cast<ASInt32>(buf.size()) : bufferSize, nullptr);
        ASCabDestroy(options);
        return rc;
    }
};

const unsigned char* pixel(const std::vector<unsigned char>& buf, int stride, int n, int x, int y) {
    return buf.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * n;
}

const char kOverprint[] = "/GS1 gs 1 0 0 0 k 10 10 80 80 re f\n"
                          "/GS2 gs 0 1 0 0 k 30 30 40 40 re f\n";

void addOverprintStates(PDPage page) {
    CosDoc cd = PDDocGetCosDoc(PDPageGetDoc(page));
    CosObj res = PDPageGetCosResources(page);
    CosObj states = CosNewDict(cd, false, 2);
    CosObj knock = CosNewDict(cd, false, 1);
    CosDictPutKeyString(knock, "OP", CosNewBoolean(cd, false, false));
    CosObj over = CosNewDict(cd, false, 3);
    CosDictPutKeyString(over, "OP", CosNewBoolean(cd, false, true));
    CosDictPutKeyString(over, "op", CosNewBoolean(cd, false, true));
    CosDictPutKeyString(over, "OPM", CosNewInteger(cd, false, 1));
    CosDictPutKeyString(states, "GS1", knock);
    CosDictPutKeyString(states, "GS2", over);
    CosDictPutKeyString(res, "ExtGState", states);
}

} // namespace

TEST_F(Drawing, OverprintedMagentaOverCyanIsBlueOnlyInThePreview) {
    makePage(kOverprint);
    addOverprintStates(page);
    const int w = 100, h = 100, stride = 300;
    std::vector<unsigned char> plain(stride * h, 255), preview(stride * h, 255);
    ASSERT_EQ(draw("DeviceRGB", w, h, plain, false), stride * h);
    ASSERT_EQ(draw("DeviceRGB", w, h, preview, true), stride * h);
    const unsigned char* m = pixel(plain, stride, 3, 50, 50);
    EXPECT_GT(m[0], 180) << "magenta knocks out without the preview";
    EXPECT_LT(m[1], 100);
    const unsigned char* b = pixel(preview, stride, 3, 50, 50);
    EXPECT_LT(b[0], 110) << "cyan and magenta mix to blue";
    EXPECT_LT(b[1], 110);
    EXPECT_GT(b[2], 120);
    const unsigned char* c = pixel(preview, stride, 3, 15, 85);
    EXPECT_LT(c[0], 100) << "cyan alone stays cyan";
    EXPECT_GT(c[2], 180);

    // The caller's paper stays where nothing paints, in the preview as without it.
    std::vector<unsigned char> tinted(stride * h);
    for (size_t i = 0; i < tinted.size(); i += 3)
        tinted[i] = 252, tinted[i + 1] = 242, tinted[i + 2] = 247;
    ASSERT_EQ(draw("DeviceRGB", w, h, tinted, true), stride * h);
    const unsigned char* paper = pixel(tinted, stride, 3, 95, 5);
    EXPECT_EQ(std::vector<int>(paper, paper + 3), (std::vector<int>{252, 242, 247}));
    const unsigned char* mixed = pixel(tinted, stride, 3, 50, 50);
    EXPECT_EQ(std::vector<int>(mixed, mixed + 3), std::vector<int>(b, b + 3));

    std::vector<unsigned char> cmyk(400 * h, 0);
    ASSERT_EQ(draw("DeviceCMYK", w, h, cmyk, true), 400 * h);
    const unsigned char* k = pixel(cmyk, 400, 4, 50, 50);
    EXPECT_GT(k[0], 240);
    EXPECT_GT(k[1], 240);
    EXPECT_LT(k[2], 15);
}

TEST_F(Drawing, DeviceSpaceHasYUpAndRowsStartAtTheTop) {
    makePage("0 0 1 rg 10 10 50 50 re f\n", 200, 100);
    const int w = 200, h = 100, stride = 600;
    std::vector<unsigned char> rgb(stride * h, 255);
    ASSERT_GT(draw("DeviceRGB", w, h, rgb, false), 0);
    const unsigned char* inside = pixel(rgb, stride, 3, 35, 100 - 35);
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(inside[2], 255);
    const unsigned char* above = pixel(rgb, stride, 3, 35, 20);
    EXPECT_EQ(above[2], 255);
    EXPECT_EQ(above[0], 255);
    std::vector<unsigned char> gray(200 * h, 255);
    ASSERT_EQ(draw("DeviceGray", w, h, gray, false), 200 * h);
    EXPECT_LT(gray[static_cast<size_t>(65) * 200 + 35], 60);
}

TEST_F(Drawing, RowsArePaddedAndSmallBuffersRefusedUntouched) {
    makePage("");
    const int w = 5, h = 3;
    std::vector<unsigned char> buf(16 * h, 255);
    EXPECT_EQ(draw("DeviceRGB", w, h, buf, false), 16 * h) << "rows of 15 bytes padded to 16";
    for (unsigned char v : buf)
        EXPECT_EQ(v, 255) << "a page that draws nothing leaves the background";
    std::vector<unsigned char> small(16 * h, 7);
    EXPECT_EQ(draw("DeviceRGB", w, h, small, false, 16 * h - 1), kPDDrawNoMemory);
    for (unsigned char v : small)
        ASSERT_EQ(v, 7);
    EXPECT_EQ(PDPageDrawContentsToMemory(page, CosNewNull(), atom("Lab"), 0, 0, 8, nullptr, 4,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              kPDDrawUnsupported);
}

TEST_F(Drawing, OnlyTheUpdateRectangleIsDrawn) {
    makePage("1 0 0 rg 0 0 100 100 re f\n");
    std::vector<unsigned char> rgb(300 * 100, 255);
    ASRealRect update{0, 100, 50, 0}; // left half
    ASSERT_GT(draw("DeviceRGB", 100, 100, rgb, false, -1, &update), 0);
    EXPECT_EQ(pixel(rgb, 300, 3, 25, 50)[1], 0);
    EXPECT_EQ(pixel(rgb, 300, 3, 75, 50)[1], 255);
}

TEST_F(Drawing, TheLiveEditedDocumentIsDrawn) {
    makePage("1 0 0 rg 0 0 100 100 re f\n");
    std::vector<unsigned char> rgb(300 * 100, 255);
    draw("DeviceRGB", 100, 100, rgb, false);
    EXPECT_EQ(pixel(rgb, 300, 3, 50, 50)[0], 255);
    EXPECT_EQ(pixel(rgb, 300, 3, 50, 50)[2], 0);
    setContents(page, "0 0 1 rg 0 0 100 100 re f\n");
    draw("DeviceRGB", 100, 100, rgb, false);
    EXPECT_EQ(pixel(rgb, 300, 3, 50, 50)[0], 0);
    EXPECT_EQ(pixel(rgb, 300, 3, 50, 50)[2], 255);
}

TEST_F(Drawing, AgreesWithMutoolOnAGhostscriptPage) {
    fptest::TempDir t;
    std::string path = (t / "gs.pdf").string();
    ASSERT_TRUE(ghostscriptPdf("<< /PageSize [200 150] >> setpagedevice\n"
                               "0.2 0.6 0.9 setrgbcolor 20 20 moveto 180 40 lineto 100 130 lineto "
                               "closepath fill\n/Helvetica findfont 30 scalefont setfont "
                               "0 setgray 30 60 moveto (Fp) show showpage\n",
                               path));
    auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o",
                                 (t / "ref.pnm").string(), path, "1"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int rw = 0, rh = 0, rn = 0;
    std::string ref;
    ASSERT_TRUE(readPnm((t / "ref.pnm").string(), rw, rh, rn, ref));
    ASSERT_EQ(rw, 200);
    ASSERT_EQ(rh, 150);
    doc = open(path);
    page = PDDocAcquirePage(doc, 0);
    PageRenderRequest req;
    req.width = rw;
    req.height = rh;
    req.stride = rw * 3;
    req.matrix[3] = -1;
    req.matrix[5] = rh;
    std::vector<unsigned char> ours(static_cast<size_t>(rw) * rh * 3, 255);
    ASSERT_EQ(renderPage(page, req, ours.data()), 0);
    double diff = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        diff += std::abs(int(ours[i]) - int(static_cast<unsigned char>(ref[i])));
    EXPECT_LT(diff / static_cast<double>(ours.size()), 1.0);
}

namespace {

// A Black separation image of 200 x 150 pixels drawn at 100 x 75 points from (50, 50) over cyan:
// a disc of radius 60 pixels, full tint on its left half and half tint on its right, keyed out
// around it. Inverted, the samples are read through Decode [1 0] and keyed by [252 255];
// otherwise they are the tints themselves, keyed by [0 3].
void addKeyedSeparationImage(PDPage page, bool inverted) {
    CosDoc cd = PDDocGetCosDoc(PDPageGetDoc(page));
    std::string samples;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 3600;
            const int tint = !inside ? 0 : x < 100 ? 255 : 127;
            samples += static_cast<char>(inverted ? 255 - tint : tint);
        }
    auto numbers = [&](std::initializer_list<double> values) {
        CosObj a = CosNewArray(cd, false, static_cast<ASTArraySize>(values.size()));
        ASTArraySize i = 0;
        for (double v : values)
            CosArrayPut(a, i++, CosNewFixed(cd, false, static_cast<ASFixed>(v * 65536)));
        return a;
    };
    CosObj function = CosNewDict(cd, true, 5);
    CosDictPutKeyString(function, "FunctionType", CosNewInteger(cd, false, 2));
    CosDictPutKeyString(function, "Domain", numbers({0, 1}));
    CosDictPutKeyString(function, "C0", numbers({0, 0, 0, 0}));
    CosDictPutKeyString(function, "C1", numbers({0, 0, 0, 1}));
    CosDictPutKeyString(function, "N", CosNewInteger(cd, false, 1));
    CosObj space = CosNewArray(cd, false, 4);
    CosArrayPut(space, 0, CosNewName(cd, false, atom("Separation")));
    CosArrayPut(space, 1, CosNewName(cd, false, atom("Black")));
    CosArrayPut(space, 2, CosNewName(cd, false, atom("DeviceCMYK")));
    CosArrayPut(space, 3, function);
    CosObj attrs = CosNewDict(cd, false, 8);
    CosDictPutKeyString(attrs, "Subtype", CosNewName(cd, false, atom("Image")));
    CosDictPutKeyString(attrs, "Width", CosNewInteger(cd, false, 200));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(cd, false, 150));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(cd, false, 8));
    CosDictPutKeyString(attrs, "ColorSpace", space);
    CosObj key = CosNewArray(cd, false, 2);
    CosArrayPut(key, 0, CosNewInteger(cd, false, inverted ? 252 : 0));
    CosArrayPut(key, 1, CosNewInteger(cd, false, inverted ? 255 : 3));
    CosDictPutKeyString(attrs, "Mask", key);
    if (inverted)
        CosDictPutKeyString(attrs, "Decode", numbers({1, 0}));
    CosObj xobjects = CosNewDict(cd, false, 1);
    CosDictPutKeyString(xobjects, "Im1", newStream(cd, samples, attrs));
    CosDictPutKeyString(PDPageGetCosResources(page), "XObject", xobjects);
}

} // namespace

// The same keyed image with its samples inverted under Decode [1 0], drawn reduced and smoothed
// (as the plug-in's page drawings ask): pixel for pixel what the image of the tints themselves
// draws (the engine applied the Decode to the keyed-out pixels too and then read past its tint
// table at the disc's edge, and crashed), and at the disc's middle, its two halves and a
// keyed-out corner what Ghostscript draws there.
TEST_F(Drawing, AKeyedColorantImageUnderAnInvertedDecodeDrawsAsItsTints) {
    const char* const ops = "0 1 1 rg 0 0 300 200 re f q 100 0 0 75 50 50 cm /Im1 Do Q\n";
    const int w = 300, h = 200, stride = 900;
    // Smoothed as the plug-in's page drawings ask: the reduced image's edge pixels mix keyed-out
    // and painted ones.
    auto smoothed = [&](std::vector<unsigned char>& buf) {
        ASCab options = ASCabNew();
        ASCabPutBool(options, "SmoothImage", true);
        ASRealMatrix m{1, 0, 0, 1, 0, 0};
        ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
        const ASInt32 rc = PDPageDrawContentsToMemory(
            page, CosNewNull(), atom("DeviceRGB"), 0, 0, 8, options, 4, nullptr, &m, &dest, &dest,
            reinterpret_cast<char*>(buf.data()), static_cast<ASInt32>(buf.size()), nullptr);
        ASCabDestroy(options);
        return rc;
    };
    std::vector<unsigned char> plain(stride * h, 255), inverted(stride * h, 255);
    makePage(ops, w, h);
    addKeyedSeparationImage(page, false);
    ASSERT_EQ(smoothed(plain), stride * h);
    PDPageRelease(page);
    PDDocClose(doc);
    makePage(ops, w, h);
    addKeyedSeparationImage(page, true);
    ASSERT_EQ(smoothed(inverted), stride * h);
    int largest = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        largest = std::max(largest, std::abs(int(plain[i]) - int(inverted[i])));
    EXPECT_LE(largest, 2);

    fptest::TempDir t;
    const std::string path = (t / "keyed.pdf").string();
    saveAs(doc, path);
    // Ghostscript's plain CMYK to RGB, as the engine converts without colour management.
    auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dUseFastColor",
                                 "-sDEVICE=ppmraw", "-r72",
                                 "-sOutputFile=" + (t / "gs.ppm").string(), path});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int gw = 0, gh = 0, gn = 0;
    std::string ref;
    ASSERT_TRUE(readPnm((t / "gs.ppm").string(), gw, gh, gn, ref));
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    // Row 112 is y = 87.5: the page, a keyed-out corner, the full and the half tint.
    for (int x : {20, 55, 80, 120}) {
        SCOPED_TRACE(x);
        const unsigned char* ours = pixel(inverted, stride, 3, x, 112);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ours[c], static_cast<unsigned char>(ref[(112 * w + x) * 3 + c]), 8);
    }
}

// Smoothing options: with a kind of smoothing off, its edges are hard (only the two colours);
// with it on, edge pixels take values between them.
TEST_F(Drawing, SmoothingOptionsTurnAntiAliasingOnAndOff) {
    makePage("0 g 10 10 m 90 20 l 30 90 l f\n"
             "BT /F1 30 Tf 5 40 Td (Ag) Tj ET\n");
    CosDoc cd = PDDocGetCosDoc(doc);
    CosObj font = CosNewDict(cd, true, 3);
    CosDictPutKeyString(font, "Type", CosNewName(cd, false, atom("Font")));
    CosDictPutKeyString(font, "Subtype", CosNewName(cd, false, atom("Type1")));
    CosDictPutKeyString(font, "BaseFont", CosNewName(cd, false, atom("Helvetica")));
    CosObj fonts = CosNewDict(cd, false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(PDPageGetCosResources(page), "Font", fonts);
    struct Case {
        bool text, lineArt;
        bool midTones;
    } cases[] = {{true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midTones ? "smooth" : "hard");
        ASCab options = ASCabNew();
        ASCabPutBool(options, "SmoothText", c.text);
        ASCabPutBool(options, "SmoothLineArt", c.lineArt);
        ASRealMatrix m{1, 0, 0, 1, 0, 0};
        ASRealRect dest{0, 100, 100, 0};
        std::vector<unsigned char> gray(100 * 100, 255);
        ASSERT_EQ(PDPageDrawContentsToMemory(page, CosNewNull(), atom("DeviceGray"), 0, 0, 8,
                                             options, 4, nullptr, &m, &dest, &dest,
                                             reinterpret_cast<char*>(gray.data()),
                                             static_cast<ASInt32>(gray.size()), nullptr),
                  100 * 100);
        ASCabDestroy(options);
        int mid = 0, dark = 0;
        for (unsigned char v : gray) {
            mid += v > 0 && v < 255;
            dark += v == 0;
        }
        EXPECT_GT(dark, 1000);
        if (c.midTones) {
            EXPECT_GT(mid, 50);
        } else {
            EXPECT_EQ(mid, 0);
        }
    }
}

namespace {

using InkPlanes = PdfFixture;

// One plane per ink of a Ghostscript page (process inks, two spot colours, overprinting
// objects), equal to Ghostscript's tiffsep plates at the same resolution within 2/255.
TEST_F(InkPlanes, EachInksPlaneMatchesGhostscriptsSeparation) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs ghostscript";
    fptest::TempDir dir;
    std::string ps = R"(%!PS
<< /PageSize [200 100] >> setpagedevice
/DeviceCMYK setcolorspace
0.8 0.1 0 0 setcolor 10 10 100 50 rectfill
[/Separation (Gold) /DeviceCMYK {dup 0.1 mul exch dup 0.3 mul exch dup 0.9 mul exch 0.05 mul}]
setcolorspace 0.7 setcolor 60 30 80 50 rectfill
true setoverprint
[/Separation (Silver) /DeviceCMYK {dup 0.2 mul exch dup 0.2 mul exch dup 0.2 mul exch 0.3 mul}]
setcolorspace 1 setcolor 90 5 60 40 rectfill
/DeviceCMYK setcolorspace 0 0.6 0.2 0 setcolor 20 40 40 40 rectfill
false setoverprint
0 0 0 1 setcolor 150 60 30 30 rectfill
[/Separation (Silver) /DeviceCMYK {dup 0.2 mul exch dup 0.2 mul exch dup 0.2 mul exch 0.3 mul}]
setcolorspace 0.5 setcolor 160 10 30 20 rectfill
showpage
)";
    fptest::writeFile(dir / "inks.ps", ps);
    std::string pdf = (dir / "inks.pdf").string();
    auto made = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                    "-sDEVICE=pdfwrite", "-o", pdf, (dir / "inks.ps").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    auto sep =
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                            "-r72", "-o", (dir / "plate.tif").string(), pdf});
    ASSERT_EQ(sep.exitCode, 0) << sep.out;
    // Each plate as raw ink amounts (tiffsep writes 255 for no ink).
    std::string script = R"(
import sys, os
from PIL import Image
d = sys.argv[1]
for f in sorted(os.listdir(d)):
    if f.startswith("plate(") and f.endswith(").tif"):
        name = f[6:-5]
        im = Image.open(os.path.join(d, f)).convert("L")
        open(os.path.join(d, name + ".raw"), "wb").write(bytes(255 - v for v in im.tobytes()))
        print(name, im.size[0], im.size[1])
)";
    fptest::writeFile(dir / "plates.py", script);
    auto plates =
        fptest::runProgram({fptest::python3(), (dir / "plates.py").string(), dir.path().string()});
    ASSERT_EQ(plates.exitCode, 0) << plates.out;
    EXPECT_NE(plates.out.find("Gold 200 100"), std::string::npos) << plates.out;
    EXPECT_NE(plates.out.find("Silver 200 100"), std::string::npos) << plates.out;

    PDDoc doc = open(pdf);
    PDPage page = PDDocAcquirePage(doc, 0);
    PDPageInkRec inks[16];
    ASInt32 n = PDPageGetInks(page, inks, 16);
    ASSERT_EQ(n, 6);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(std::string(inks[i].name) + (inks[i].isProcess ? " process" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Cyan process", "Magenta process", "Yellow process",
                                               "Black process", "Gold", "Silver"}));
    const int w = 200, h = 100;
    std::vector<ASUns8> planes(static_cast<size_t>(n) * w * h, 7);
    ASRealMatrix m{1, 0, 0, -1, 0, static_cast<float>(h)};
    ASSERT_EQ(
        PDPageDrawInksToMemory(page, &m, w, h, planes.data(), planes.size(), nullptr, nullptr), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(inks[i].name);
        std::string ref = fptest::readFile(dir / (std::string(inks[i].name) + ".raw"));
        ASSERT_EQ(ref.size(), static_cast<size_t>(w) * h);
        int worst = 0, inked = 0;
        for (size_t p = 0; p < ref.size(); ++p) {
            int ours = planes[static_cast<size_t>(i) * w * h + p];
            worst = std::max(worst, std::abs(ours - static_cast<unsigned char>(ref[p])));
            inked += ours > 0;
        }
        EXPECT_LE(worst, 2);
        EXPECT_GT(inked, 100); // every ink is on the page
    }
    // Too small a buffer and a cancelled drawing leave with their results.
    EXPECT_EQ(
        PDPageDrawInksToMemory(page, &m, w, h, planes.data(), planes.size() - 1, nullptr, nullptr),
        kPDDrawNoMemory);
    EXPECT_EQ(PDPageDrawInksToMemory(
                  page, &m, w, h, planes.data(), planes.size(),
                  [](void*) -> ASBool { return true; }, nullptr),
              kPDDrawCancelled);
    PDPageRelease(page);
    PDDocClose(doc);
}

} // namespace

namespace {

// A flat tree of many pages (one Kids array, as qpdf writes it), each 48 x 12 points and marked
// with its own number in twelve bars (bar k black where bit k is set), so that any two pages draw
// apart and mutool's drawing of a page names it.
struct NumberedPages : PdfFixture {
    static constexpr int kPages = 2000;
    static constexpr int kW = 48, kH = 12;
    // The thumbnail's scale: its longer side is 106 pixels.
    static constexpr double kThumbScale = 106.0 / kW;
    fptest::TempDir dir;
    std::string path;
    std::vector<std::string> drawn; // mutool's drawing of each page at 72 dpi, gray
    std::vector<std::string> thumbs; // and at the thumbnail's scale, RGB
    int thumbW = 0, thumbH = 0;

    void SetUp() override {
        PdfFixture::SetUp();
        path = (dir / "numbered.pdf").string();
        auto made = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, pikepdf\n"
             "pdf = pikepdf.new()\n"
             "for i in range(int(sys.argv[2])):\n"
             "    ops = ''.join('%d 0 4 12 re ' % (4 * k) for k in range(12) if i >> k & 1)\n"
             "    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 48, 12],\n"
             "        Resources=pikepdf.Dictionary(),\n"
             "        Contents=pdf.make_stream(('0 g ' + ops + ('f' if ops else '')).encode()))\n"
             "    pdf.pages.append(pikepdf.Page(page))\n"
             "pdf.save(sys.argv[1])\n",
             path, std::to_string(kPages)});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const std::string last = std::to_string(kPages);
        auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o",
                                     (dir / "p%d.pgm").string(), path, "1-" + last});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        r = fptest::runProgram({"mutool", "draw", "-q", "-r", std::to_string(72 * kThumbScale),
                                "-c", "rgb", "-o", (dir / "t%d.pnm").string(), path,
                                "1-" + last});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        for (int i = 1; i <= kPages; ++i) {
            int w = 0, h = 0, n = 0;
            std::string px;
            ASSERT_TRUE(readPnm((dir / ("p" + std::to_string(i) + ".pgm")).string(), w, h, n, px));
            ASSERT_EQ(w * h * n, kW * kH);
            drawn.push_back(px);
            ASSERT_TRUE(readPnm((dir / ("t" + std::to_string(i) + ".pnm")).string(), w, h, n, px));
            thumbW = w;
            thumbH = h;
            thumbs.push_back(px);
        }
    }

    // Our drawing of page `number`, gray at 72 dpi.
    std::string draw(PDDoc doc, int number) {
        PDPage page = PDDocAcquirePage(doc, number);
        PageRenderRequest req;
        req.components = 1;
        req.width = kW;
        req.height = kH;
        req.stride = kW;
        req.matrix[3] = -1;
        req.matrix[5] = kH;
        std::string px(kW * kH, '\xff');
        const int rc = renderPage(page, req, reinterpret_cast<unsigned char*>(&px[0]));
        PDPageRelease(page);
        EXPECT_EQ(rc, 0);
        return px;
    }

    static int maxDiff(const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(static_cast<unsigned char>(a[i])) -
                                             int(static_cast<unsigned char>(b[i]))));
        return worst;
    }

    // Page `number` draws as the file's page `original` (0-based), and its thumbnail too.
    void expectPage(PDDoc doc, int number, int original, bool thumb) {
        SCOPED_TRACE("page " + std::to_string(number) + ", the file's page " +
                     std::to_string(original));
        EXPECT_LE(maxDiff(draw(doc, number), drawn[static_cast<size_t>(original)]), 8);
        if (!thumb)
            return;
        PDDocCreateThumbs(doc, number, number, atom("DeviceRGB"), 8, 0, nullptr, nullptr,
                          nullptr);
        PDPage page = PDDocAcquirePage(doc, number);
        CosObj t = CosDictGet(PDPageGetCosObj(page), atom("Thumb"));
        const std::string px = streamData(t);
        EXPECT_EQ(CosIntegerValue(CosDictGet(t, atom("Width"))), thumbW);
        EXPECT_EQ(CosIntegerValue(CosDictGet(t, atom("Height"))), thumbH);
        // Edges of the bars fall between pixels at this scale; a bar of another page differs
        // by whole columns.
        EXPECT_LE(maxDiff(px, thumbs[static_cast<size_t>(original)]), 100);
        PDPageRelease(page);
    }
};

} // namespace

// Pages drawn and thumbnailed by number in a long flat tree come out as the page of that number,
// before and after pages are deleted, moved, inserted and reordered through the Kids array.
TEST_F(NumberedPages, DrawnAndThumbnailedByNumberThroughEdits) {
    PDDoc doc = open(path);
    std::vector<int> order(kPages);
    for (int i = 0; i < kPages; ++i)
        order[static_cast<size_t>(i)] = i;
    for (int i = 0; i < kPages; ++i)
        expectPage(doc, i, i, i % 97 == 0 || i == kPages - 1);
    // Every thumbnail in one call, as the documents view asks for them.
    PDDocCreateThumbs(doc, 0, kPages - 1, atom("DeviceRGB"), 8, 0, nullptr, nullptr, nullptr);
    for (int i : {0, 1, 777, kPages - 1}) {
        PDPage page = PDDocAcquirePage(doc, i);
        EXPECT_LE(maxDiff(streamData(CosDictGet(PDPageGetCosObj(page), atom("Thumb"))),
                          thumbs[static_cast<size_t>(i)]),
                  100)
            << "page " << i;
        PDPageRelease(page);
    }
    auto check = [&](std::initializer_list<int> numbers) {
        for (int n : numbers)
            expectPage(doc, n, order[static_cast<size_t>(n)], true);
    };

    PDDocDeletePages(doc, 100, 100);
    order.erase(order.begin() + 100);
    check({99, 100, 101, 1500, kPages - 2});

    PDDocMovePage(doc, 1500, 10); // page 10 after page 1500
    const int moved = order[10];
    order.erase(order.begin() + 10);
    order.insert(order.begin() + 1500, moved);
    check({9, 10, 1499, 1500, 1501});

    const std::string copy = (dir / "copy.pdf").string();
    std::filesystem::copy_file(path, copy);
    PDDoc other = open(copy);
    PDDocInsertPages(doc, 700, other, 5, 3, 0);
    order.insert(order.begin() + 701, {5, 6, 7});
    PDDocClose(other);
    check({700, 701, 702, 703, 704, 1800});

    // The Kids array edited through the object layer: two pages change places.
    CosObj kids = CosDictGet(CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), atom("Pages")),
                             atom("Kids"));
    CosObj third = CosArrayGet(kids, 3);
    CosArrayPut(kids, 3, CosArrayGet(kids, 4));
    CosArrayPut(kids, 4, third);
    std::swap(order[3], order[4]);
    check({3, 4, 5, 1000});

    const int last = PDDocGetNumPages(doc);
    PDPage added = PDDocCreatePage(doc, last - 1, fixedRect(0, 0, kW, kH)); // an empty page
    PDPageRelease(added);
    check({last - 1, 20});
    EXPECT_EQ(maxDiff(draw(doc, last), std::string(kW * kH, '\xff')), 0);
    PDDocClose(doc);
}

// Pages moved one at a time into a booklet's spread order, as the geometry tool's booklet run
// moves them, some to the front: the saved file, drawn by mutool, holds each page where the
// moves put it, and passes qpdf's check.
TEST_F(NumberedPages, MovedOneAtATimeTheSavedFileHoldsThePagesInTheirNewOrder) {
    PDDoc doc = open(path);
    std::vector<int> order(kPages);
    for (int i = 0; i < kPages; ++i)
        order[static_cast<size_t>(i)] = i;
    // Spread order of one section: last, first, second, last but one, ...
    std::vector<int> wanted;
    for (int j = 0; j < kPages / 2; ++j) {
        const int a = kPages - 1 - j, b = j;
        wanted.push_back(j % 2 == 0 ? a : b);
        wanted.push_back(j % 2 == 0 ? b : a);
    }
    for (int i = 0; i < kPages; ++i) {
        const auto at = std::find(order.begin() + i, order.end(), wanted[static_cast<size_t>(i)]);
        const int pos = static_cast<int>(at - order.begin());
        if (pos == i)
            continue;
        PDDocMovePage(doc, i - 1, pos);
        const int moved = *at;
        order.erase(at);
        order.insert(order.begin() + i, moved);
        if (i % 400 == 1) // drawn on the way, from the page map as it now stands
            expectPage(doc, i, moved, false);
    }
    ASSERT_EQ(order, wanted);
    PDDocMovePage(doc, 1500, 1998); // after a later page
    order.insert(order.begin() + 1501, order[1998]);
    order.erase(order.begin() + 1999);
    const std::string out = (dir / "moved.pdf").string();
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o",
                                 (dir / "m%d.pgm").string(), out,
                                 "1-" + std::to_string(kPages)});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int wrong = 0;
    for (int i = 0; i < kPages; ++i) {
        int w = 0, h = 0, n = 0;
        std::string px;
        ASSERT_TRUE(readPnm((dir / ("m" + std::to_string(i + 1) + ".pgm")).string(), w, h, n, px));
        if (maxDiff(px, drawn[static_cast<size_t>(order[static_cast<size_t>(i)])]) > 8 &&
            ++wrong <= 5)
            ADD_FAILURE() << "page " << i << " is not the file's page " << order[i];
    }
    EXPECT_EQ(wrong, 0);
}
