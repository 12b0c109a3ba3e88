// Accuracy of the conversion: the colours written into content against transicc, and rendered
// accuracy on every page kind, for each rendering intent with black-point compensation on and off,
// into FOGRA39 and Ghostscript's own CMYK profile (a second Debian CMYK target), gray converted
// through its profile and no black rule. Two oracles see the same profiles, intent and compensation
// (tests/colormatch/delta_e_runs.py):
// - lcms2's tificc applied to Ghostscript's RGB or gray rendering of the source (CMYK passed
//   through; a CalRGB page other than D50 its own numbers through the profile our generator
//   writes), against Ghostscript's CMYK rendering of ours: mean CIEDE2000 <= 1, p99 <= 3;
// - Ghostscript's own conversion (pdfwrite, ColorConversionStrategy=CMYK), both separated by
//   tiffsep: process plates mean <= 2, p99 <= 6, the kept spot's plate within 2/255.
// Ghostscript compensates the black point unless given -dBlackPtComp=0 and maps gray to black
// alone unless given -dDeviceGrayToK=false: both are passed as the run has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/status.h"
#include "color/gen_icc_profile.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// One page per kind, 144 x 144 points; large flat areas keep most pixels away from edges.
const char* kPageKinds = R"(%!PS
<< /PageSize [144 144] >> setpagedevice
1 0 0 setrgbcolor 0 0 72 72 rectfill
0.2 0.6 0.9 setrgbcolor 72 0 72 72 rectfill
0.9 0.8 0.6 setrgbcolor 0 72 72 72 rectfill
0.04 0.12 0.04 setrgbcolor 72 72 72 72 rectfill
showpage
0.95 0.95 0.85 setrgbcolor 0 0 144 144 rectfill
/Helvetica-Bold findfont 90 scalefont setfont
0.8 0.1 0.5 setrgbcolor 4 76 moveto (M) show
0.1 0.5 0.3 setrgbcolor 4 4 moveto (W) show
showpage
gsave 144 144 scale
4 4 8 [4 0 0 4 0 0] <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 402010 e0c0a0 204080
  a0ff40 ff8020 103050 c0c0ff 600000 f0f0f0> false 3 colorimage
grestore
showpage
gsave 0 0 144 72 rectclip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 144 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.1] /C1 [0.1 0.3 0.8] /N 1 >> >> shfill
grestore
gsave 0 72 144 72 rectclip
<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 108 0 72 108 90] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.2] /C1 [0.2 0.8 0.4] /N 1 >> >> shfill
grestore
showpage
/F << /FormType 1 /BBox [0 0 144 144] /Matrix [1 0 0 1 0 0]
  /PaintProc { pop 0.7 0.2 0.9 setrgbcolor 0 0 72 144 rectfill
               0.3 0.9 0.8 setrgbcolor 72 0 72 144 rectfill } >> def
F execform
showpage
<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 48 48] /XStep 48 /YStep 48
   /PaintProc { pop 1 0.5 0 setrgbcolor 0 0 48 24 rectfill
                0 0.4 0.7 setrgbcolor 0 24 48 24 rectfill } >>
matrix makepattern setpattern 0 0 144 144 rectfill
showpage
% free-form (4) and lattice (5) meshes
gsave 0 0 144 72 rectclip
<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [
   0 0 0 1 0.2 0.2  0 144 0 0.2 0.9 0.3  0 72 72 0.2 0.3 0.9
   0 144 0 0.2 0.9 0.3  0 144 72 0.9 0.8 0.1  0 72 72 0.2 0.3 0.9
   0 0 0 1 0.2 0.2  0 0 72 0.6 0.2 0.7  0 72 72 0.2 0.3 0.9 ] >> shfill
grestore
gsave 0 72 144 72 rectclip
<< /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 /DataSource [
   0 72 0.9 0.1 0.1   72 72 0.9 0.9 0.1   144 72 0.1 0.9 0.1
   0 144 0.1 0.1 0.9  72 144 0.9 0.1 0.9  144 144 0.1 0.9 0.9 ] >> shfill
grestore
showpage
% Coons (6) and tensor (7) patches
gsave 0 0 144 72 rectclip
<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [ 0
   0 0  0 24  0 48  0 72  48 72  96 72  144 72  144 48  144 24  144 0  96 0  48 0
   1 0.2 0.2  0.2 0.9 0.3  0.2 0.3 0.9  0.9 0.8 0.1 ] >> shfill
grestore
gsave 0 72 144 72 rectclip
<< /ShadingType 7 /ColorSpace /DeviceRGB /DataSource [ 0
   0 72  0 96  0 120  0 144  48 144  96 144  144 144  144 120  144 96  144 72  96 72  48 72
   48 96  48 120  96 120  96 96
   0.9 0.3 0.6  0.3 0.8 0.8  0.8 0.9 0.2  0.4 0.2 0.8 ] >> shfill
grestore
showpage
% function-based (1) shadings over sampled functions of 2 x 2 and 3 x 3 points
gsave 0 0 144 72 rectclip
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [144 0 0 72 0 0]
   /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2]
      /BitsPerSample 8 /DataSource <e02020 20c040 3040e0 f0d020> >> >> shfill
grestore
gsave 0 72 144 72 rectclip
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 2 0 1] /Matrix [72 0 0 72 0 72]
   /Function << /FunctionType 0 /Domain [0 2 0 1] /Range [0 1 0 1 0 1] /Size [3 3]
      /BitsPerSample 8 /DataSource <f0f0a0 e08030 c02060 80e0f0 60a0d0 2040a0 30c030 a0e040
      f0f0f0> >> >> shfill
grestore
showpage
% RGB images of 1, 2, 4 and 16 bits and an Indexed one (written inline, the deep one at 8 bits)
/img { % x y w h bits components data space
  setcolorspace
  /d exch def /n exch def /b exch def /h exch def /w exch def
  gsave translate 72 72 scale
  << /ImageType 1 /Width w /Height h /BitsPerComponent b /Decode [ n { 0 1 } repeat ]
     /ImageMatrix [w 0 0 h 0 0] /DataSource d >> image grestore } def
0 0 2 2 1 3 <e0 a0> /DeviceRGB img
72 0 2 2 2 3 <e4 1b 9c 60> /DeviceRGB img
0 72 2 2 4 3 <f0 0f 80 8f 48 c2> /DeviceRGB img
gsave 72 72 translate 72 72 scale [/Indexed /DeviceRGB 3 <ff3030 30c040 3050e0 e0d020>]
setcolorspace << /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 2 /Decode [0 3]
   /ImageMatrix [2 0 0 2 0 0] /DataSource <1b 60> >> image grestore
showpage
0 0 2 1 16 3 <ffff 2000 1000 3000 c000 f000> /DeviceRGB img
72 0 2 2 4 3 <30 9c 5a e7 81 2f> /DeviceRGB img
0 72 2 2 8 3 <ff8020 2080ff 80ff20 c040a0 > /DeviceRGB img
72 72 2 2 8 3 <e0e0e0 404040 a0a0a0 101010> /DeviceRGB img
showpage
% gray art and gray images of 1, 4 and 8 bits
0.8 setgray 0 0 72 72 rectfill 0.25 setgray 72 0 72 72 rectfill
0 72 2 2 1 1 <80 40> /DeviceGray img
72 72 2 2 4 1 <2c 8f> /DeviceGray img
showpage
0.5 setgray 0 0 72 72 rectfill 0.1 setgray 72 0 72 72 rectfill
0 72 2 2 8 1 <20 60 a0 e0> /DeviceGray img
72 72 2 2 8 1 <f0 c8 38 08> /DeviceGray img
showpage
% a Separation and a DeviceN of process inks and the spot
[/Separation /Orange /DeviceCMYK { dup 0.5 mul exch 0 3 1 roll 0 }] setcolorspace
1 setcolor 0 0 72 72 rectfill 0.5 setcolor 72 0 72 72 rectfill
[/DeviceN [/Cyan /Magenta /Orange] /DeviceCMYK { dup 0.5 mul 3 -1 roll add exch 0 }] setcolorspace
0.6 0.1 0 setcolor 0 72 72 72 rectfill 0.2 0.3 0.7 setcolor 72 72 72 72 rectfill
showpage
)";

struct Kind {
    const char* name;
    const char* reference; // what tificc converts: "rgb", "gray", or "cmyk" passed through
    const char* gsExcluded = nullptr;
    const char* tificcExcluded = nullptr;
    bool spot = false;      // holds the kept spot Orange
    bool gsRenders = false; // Ghostscript's renderer converts it, not its pdfwrite
    // tificc converts the page's own numbers through the profile our generator writes for its
    // CalRGB space (the first page of the spaces document), not Ghostscript's rendering.
    bool ownProfile = false;
};

// The pages in the order of the kinds document: Ghostscript's (kPageKinds), then the written
// ones (Ghostscript's pdfwrite writes calibrated and Lab spaces as ICC-based, so those are
// written directly), then cairo's. Boxes are pixels at 36 dpi.
const Kind kKinds[] = {
    {"RGB art", "rgb"},
    {"text", "rgb"},
    {"8-bit image", "rgb"},
    {"axial and radial shadings", "rgb"},
    {"form", "rgb"},
    {"tiling pattern", "rgb"},
    {"free-form and lattice meshes", "rgb"},
    {"Coons and tensor patches", "rgb"},
    // Ghostscript's pdfwrite writes function-based shadings as CMYK images of its rendering.
    {"function-based shadings", "rgb"},
    {"1, 2, 4-bit and Indexed images", "rgb"},
    {"16, 4 and 8-bit images", "rgb"},
    // Ghostscript's pdfwrite keeps DeviceGray as gray under ColorConversionStrategy=CMYK (a
    // 0.8 g fill stays 0.8 g whatever -dDeviceGrayToK says): its renderer converts gray pages.
    {"gray art, 1 and 4-bit gray images", "gray", nullptr, nullptr, false, true},
    {"gray art, 8-bit gray images", "gray", nullptr, nullptr, false, true},
    {"Separation and DeviceN", "cmyk", nullptr, nullptr, true},
    // A CalRGB white other than D50 reaches its profile through our profile writer's own
    // adaptation, a close kin of von Kries' (GenICCProfile's test: the white lands on D50, each
    // primary within CIEDE2000 0.9 of von Kries for D65); Ghostscript and lcms2 adapt by
    // Bradford, which lies up to 6 from von Kries on blue. So tificc converts this page's
    // numbers through the same profile as ours, and tificc of Ghostscript's (Bradford) rendering
    // is printed beside it as a control, further off; Ghostscript's own conversion (Bradford
    // too) stays within its common limits.
    {"CalRGB, D65 white", "rgb", nullptr, nullptr, false, false, true},
    {"Lab", "rgb"},
    {"ICC-based sRGB", "rgb"},
    {"written Separation and DeviceN", "cmyk", nullptr, nullptr, true},
    {"Indexed, 16-bit and JPEG images", "rgb"},
    // Ghostscript's pdfwrite converts mesh corners and joins them linearly, while ours splits
    // the triangles (tificc judges those).
    {"radial shading and a mesh", "rgb", "30:16:270:196"},
    {"CalRGB, D50 white", "rgb"},
    // The transparency group and the soft mask blend in CMYK in ours, in RGB in tificc's
    // reference and in Ghostscript's conversion, which keeps the page's RGB group: that area is
    // checked pixel by pixel in CMMPageRendered.DeltaE2000OfMorePageKinds.
    {"cairo: RGB art, gradients, transparency group, soft mask", "rgb", "28:298:282:378",
     "28:298:282:378"},
};

// A CalRGB page with a D50 white, Adobe RGB's primaries and a gamma per component; its
// colours lie inside sRGB, through which tificc's reference passes.
void writeCalRGBD50Page(const fs::path& file) {
    TestDoc doc(1);
    CosDoc c = doc.cos();
    CosObj cal = dict(c);
    CosDictPutKeyString(cal, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(cal, "Gamma", numbers(c, {1.8, 2.2, 2.0}));
    CosDictPutKeyString(
        cal, "Matrix",
        numbers(c, {0.6097, 0.3111, 0.0195, 0.2053, 0.6257, 0.0609, 0.1492, 0.0632, 0.7446}));
    CosObj space = CosNewArray(c, false, 2);
    CosArrayPut(space, 0, name(c, "CalRGB"));
    CosArrayPut(space, 1, cal);
    resourcesWith(doc, 0, "ColorSpace", "CS0", space);
    setContents(doc, 0,
                "/CS0 cs 0.6 0.4 0.3 sc 40 40 160 160 re f 0.3 0.5 0.6 sc 220 40 160 160 re f\n"
                "0.7 0.7 0.4 sc 400 40 160 160 re f 0.5 0.3 0.6 sc 40 300 160 160 re f\n"
                "0.4 0.6 0.3 sc 220 300 160 160 re f 0.8 0.6 0.5 sc 400 300 160 160 re f\n");
    doc.save(file);
}

// The parameters of a CalRGB dictionary, as the colour handle takes them.
CalRGBParams calRGBParams(CosObj cal) {
    CalRGBParams p{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    auto read = [&](const char* key, double* out, int n) {
        CosObj a = CosDictGetKeyString(cal, key);
        if (CosObjGetType(a) == CosArray && CosArrayLength(a) == n)
            for (int i = 0; i < n; ++i)
                out[i] = CosFloatValue(CosArrayGet(a, i));
    };
    read("WhitePoint", p.white, 3);
    read("BlackPoint", p.black, 3);
    read("Gamma", p.gamma, 3);
    read("Matrix", p.matrix, 9);
    return p;
}

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s)
        out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

std::string jsonBoxes(const char* box) {
    return box ? "[" + jsonText(box) + "]" : "[]";
}

} // namespace

namespace cmmtest {
void writeSpacesDocument(const fs::path& file);
const char* cairoPageScript();
} // namespace cmmtest

TEST(CMMRendered, DeltaE2000PerIntentAndBlackPointOnEveryPageKind) {
    for (const char* p : {"gs", "tificc", "qpdf", "mutool"})
        if (!fptest::haveProgram(p))
            GTEST_SKIP() << p << " missing";
    fptest::TempDir dir;
    const fs::path ps = dir / "kinds.ps", gsPages = dir / "gs.pdf", spaces = dir / "spaces.pdf",
                   calD50 = dir / "cald50.pdf", cairoPage = dir / "cairo.pdf",
                   src = dir / "kinds.pdf";
    { std::ofstream(ps) << kPageKinds; }
    ASSERT_EQ(fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                  "-sDEVICE=pdfwrite", "-o", gsPages.string(), ps.string()})
                  .exitCode,
              0);
    writeSpacesDocument(spaces);
    // The D65 CalRGB page's numbers as DeviceRGB, and the profile our generator writes for its
    // space.
    const fs::path numbers = dir / "calrgb_numbers.pdf", calProfile = dir / "calrgb_d65.icc";
    {
        TestDoc doc(spaces);
        CosObj spacesRes =
            CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ColorSpace");
        const CalRGBParams cal =
            calRGBParams(CosArrayGet(CosDictGetKeyString(spacesRes, "CS0"), 1));
        ASSERT_GT(std::fabs(cal.white[2] - 0.8249), 0.1); // a white the profile adapts
        Status st;
        auto gen =
            ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), calProfile.c_str()));
        gen->writeRGBProfile(st, cal);
        ASSERT_TRUE(st.empty());
        CosDictPutKeyString(spacesRes, "CS0", name(doc.cos(), "DeviceRGB"));
        doc.save(numbers);
    }
    writeCalRGBD50Page(calD50);
    {
        const fs::path script = dir / "make_cairo_page.py";
        std::ofstream(script) << cairoPageScript();
        const auto r = fptest::runProgram({fptest::python3(), script.string(), cairoPage.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    ASSERT_EQ(fptest::runProgram({"qpdf", "--empty", "--pages", gsPages.string(), spaces.string(),
                                  calD50.string(), cairoPage.string(), "--", src.string()})
                  .exitCode,
              0);
    const int pages = static_cast<int>(std::size(kKinds));
    // Every kind is in the source as that kind.
    const std::string qdf = qpdfJson(src);
    for (const char* key : {"/Form", "\"/PatternType\": 1", "\"/ShadingType\": 1",
                            "\"/ShadingType\": 2", "\"/ShadingType\": 3", "\"/ShadingType\": 4",
                            "\"/ShadingType\": 5", "\"/ShadingType\": 6", "\"/ShadingType\": 7",
                            "/CalRGB", "/Lab", "/ICCBased", "/Separation", "/DeviceN", "/Indexed",
                            "/DCTDecode", "\"/BitsPerComponent\": 16", "/SMask"})
        EXPECT_NE(qdf.find(key), std::string::npos) << key;
    EXPECT_NE(qdf.find(std::string("\"/Count\": ") + std::to_string(pages)), std::string::npos);

    const std::string gray = gsProfile("default_gray.icc");
    const std::string presses[] = {fogra(), gsProfile("default_cmyk.icc")};
    // Our intents: 0 absolute, 1 relative, 2 perceptual, 3 saturation; lcms2 and Ghostscript
    // count perceptual 0, relative 1, saturation 2, absolute 3.
    const int lcmsIntent[4] = {3, 1, 0, 2};
    struct Run {
        std::string tag, label;
        int intent;
        bool bpc;
    };
    std::vector<Run> runs;
    std::ostringstream job;
    job << "{\"dir\": " << jsonText(dir.path().string())
        << ", \"source\": " << jsonText(src.string())
        << ", \"resolution\": 36, \"rgb\": " << jsonText(kSRGB) << ", \"gray\": " << jsonText(gray)
        << ", \"spots\": [\"Orange\"], \"pages\": [";
    for (int n = 0; n < pages; ++n)
        job << (n ? ", " : "") << "{\"kind\": " << jsonText(kKinds[n].name)
            << ", \"reference\": " << jsonText(kKinds[n].reference)
            << ", \"gs\": " << (kKinds[n].gsRenders ? "\"render\"" : "\"pdfwrite\"")
            << ", \"gsExcluded\": " << jsonBoxes(kKinds[n].gsExcluded)
            << ", \"tificcExcluded\": " << jsonBoxes(kKinds[n].tificcExcluded)
            << (kKinds[n].ownProfile
                    ? ", \"profile\": " + jsonText(calProfile.string()) +
                          ", \"numbers\": " + jsonText(numbers.string()) + ", \"numbersPage\": 1"
                    : std::string())
            << "}";
    job << "], \"runs\": [";
    for (const std::string& press : presses)
        for (int intent = 0; intent < 4; ++intent)
            for (bool bpc : {false, true}) {
                Run run{std::to_string(runs.size() + 1),
                        fs::path(press).filename().string() + " intent " + std::to_string(intent) +
                            (bpc ? " bpc" : ""),
                        intent, bpc};
                SCOPED_TRACE(run.label);
                Engine e;
                TestDoc doc(src);
                PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr,
                                 nullptr, FilePath());
                e.para.defaultIntent = static_cast<int16_t>(intent);
                e.para.setProfile(press.c_str(), nullptr, CmmPara::kOutput,
                                  CmmPara::ProfileCheck::None);
                e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayGraphic,
                                  CmmPara::ProfileCheck::None);
                e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayImage,
                                  CmmPara::ProfileCheck::None);
                e.para.bpc.fill(bpc);
                CMMPage engine(&tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
                int32_t images = 0;
                ASSERT_TRUE(engine.convertPages(&e.para, &images, 0, pages - 1, nullptr,
                                                CMMPage::InkDefinitions::Table, nullptr,
                                                CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                                CMMPage::GrayObjects::PerSet, nullptr, nullptr))
                    << messages(e.info);
                const fs::path ours = dir / ("ours" + run.tag + ".pdf");
                doc.save(ours);
                // Every output is sound; the first of each target also renders cleanly in
                // MuPDF and Ghostscript (the others differ from it only in numbers).
                if (intent == 0 && !bpc)
                    ASSERT_EQ(checkAll(ours), "");
                else
                    ASSERT_EQ(qpdfCheck(ours), "");
                // Controls on the first page: the references of the other intent (absolute for
                // the others, relative for absolute) and of the other compensation setting.
                job << (runs.empty() ? "" : ", ") << "{\"tag\": " << jsonText(run.tag)
                    << ", \"ours\": " << jsonText(ours.string())
                    << ", \"press\": " << jsonText(press) << ", \"intent\": " << lcmsIntent[intent]
                    << ", \"bpc\": " << (bpc ? "true" : "false") << ", \"controls\": [["
                    << lcmsIntent[intent == 0 ? 1 : 0] << ", " << (bpc ? "true" : "false") << "], ["
                    << lcmsIntent[intent] << ", " << (bpc ? "false" : "true") << "]]}";
                runs.push_back(run);
            }
    job << "]}";
    const fs::path jobFile = dir / "job.json";
    { std::ofstream(jobFile) << job.str(); }
    const auto r = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/colormatch/delta_e_runs.py").string(),
         jobFile.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;

    // Every run has both comparisons of every page, the controls and the spot plates.
    std::map<std::string, double> firstPage; // tificc mean of the first page per run
    // The D65 CalRGB page's tificc mean through our profile and through Bradford's, per run.
    std::map<std::string, double> ownProfileMean, bradford;
    std::map<std::string, int> seen;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string what, tag;
        in >> what >> tag;
        const Run& run = runs.at(std::stoul(tag) - 1);
        SCOPED_TRACE(run.label);
        ++seen[what];
        if (what == "tificc" || what == "gs") {
            int n = 0;
            double mean = 99, p99 = 99;
            long count = 0;
            in >> n >> mean >> p99 >> count;
            ASSERT_TRUE(n >= 1 && n <= pages) << line;
            const char* kind = kKinds[n - 1].name;
            const char* oracle = what == "tificc"          ? "tificc"
                                 : kKinds[n - 1].gsRenders ? "gs rendering"
                                                           : "gs pdfwrite";
            std::printf("%s, page %d (%s): against %s mean %.3f p99 %.3f (%ld pixels)\n",
                        run.label.c_str(), n, kind, oracle, mean, p99, count);
            EXPECT_GT(count, 1000) << kind;
            EXPECT_LE(mean, what == "gs" ? 2.0 : 1.0) << oracle << " " << kind;
            EXPECT_LE(p99, what == "gs" ? 6.0 : 3.0) << oracle << " " << kind;
            if (what == "tificc" && n == 1)
                firstPage[tag] = mean;
            if (what == "tificc" && kKinds[n - 1].ownProfile)
                ownProfileMean[tag] = mean;
        } else if (what == "bradford") {
            int n = 0;
            double mean = 0, p99 = 0;
            in >> n >> mean >> p99;
            ASSERT_TRUE(n >= 1 && n <= pages) << line;
            EXPECT_TRUE(kKinds[n - 1].ownProfile) << line;
            std::printf("%s, page %d (%s): against tificc through Ghostscript's Bradford rendering "
                        "mean %.3f p99 %.3f\n",
                        run.label.c_str(), n, kKinds[n - 1].name, mean, p99);
            bradford[tag] = mean;
        } else if (what == "spot") {
            int n = 0, diff = 99, ink = 0;
            std::string name;
            in >> n >> name >> diff >> ink;
            ASSERT_TRUE(n >= 1 && n <= pages) << line;
            std::printf("%s, page %d (%s): %s plate differs by at most %d/255\n", run.label.c_str(),
                        n, kKinds[n - 1].name, name.c_str(), diff);
            EXPECT_TRUE(kKinds[n - 1].spot) << line;
            EXPECT_LE(diff, 2) << line;
            EXPECT_GE(ink, 250) << line;
        } else if (what == "control") {
            int k = -1;
            double mean = 0;
            in >> k >> mean;
            std::printf("%s, RGB art against the other %s %.3f\n", run.label.c_str(),
                        k == 0 ? "intent" : "compensation", mean);
            // Absolute colorimetry keeps the paper's black: compensation changes nothing.
            if (k == 0) {
                EXPECT_GT(mean, firstPage[tag] + 1.0);
            } else if (run.intent != 0) {
                EXPECT_GT(mean, firstPage[tag] + 0.5);
            }
        } else {
            ADD_FAILURE() << line;
        }
    }
    const int spotPages = static_cast<int>(
        std::count_if(std::begin(kKinds), std::end(kKinds), [](const Kind& k) { return k.spot; }));
    EXPECT_EQ(seen["tificc"], pages * static_cast<int>(runs.size()));
    EXPECT_EQ(seen["gs"], pages * static_cast<int>(runs.size()));
    EXPECT_EQ(seen["control"], 2 * static_cast<int>(runs.size()));
    EXPECT_EQ(seen["spot"], spotPages * static_cast<int>(runs.size()));
    // The D65 page's distance from Bradford's reference is the adaptation's: through the same
    // profile it is gone.
    EXPECT_EQ(seen["bradford"], static_cast<int>(runs.size()));
    for (const auto& [tag, mean] : bradford) {
        SCOPED_TRACE(runs.at(std::stoul(tag) - 1).label);
        EXPECT_GT(mean, ownProfileMean[tag] + 0.5);
    }
}

// Colours written into content equal lcms2's own answer (transicc) within one 8-bit step, for
// every intent with black-point compensation off and on, into both presses, gray through its
// profile and no black rule: device RGB and gray, ICC-based sRGB, Lab and a D65 CalRGB (through
// the profile our generator writes for it, the one the conversion uses).
TEST(CMMPage, ContentColoursEqualTransiccForEveryIntentCompensationAndPress) {
    if (!fptest::haveProgram("transicc"))
        GTEST_SKIP() << "transicc missing";
    const std::string gray = gsProfile("default_gray.icc");
    const CalRGBParams cal{
        {0.9505, 1, 1.089},
        {0, 0, 0},
        {2.2, 2.2, 2.2},
        {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505}};
    fptest::TempDir dir;
    const std::string calProfile = (dir / "cal.icc").string();
    {
        Status st;
        auto gen =
            ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), calProfile.c_str()));
        gen->writeRGBProfile(st, cal);
        ASSERT_TRUE(st.empty());
    }
    // The fills in page order: what each is and lcms2's answer for it.
    struct Fill {
        const char* what;
        std::string profile;
        IccForm form;
        std::vector<double> values;
    };
    const Fill fills[] = {
        {"DeviceRGB", kSRGB, IccForm::Bytes, {0.2, 0.6, 0.9}},
        {"DeviceGray", gray, IccForm::Bytes, {0.3}},
        {"ICC-based sRGB", kSRGB, IccForm::Bytes, {0.8, 0.3, 0.1}},
        {"Lab", "*Lab", IccForm::Lab, {50, 60, 40}},
        {"CalRGB D65", calProfile, IccForm::Bytes, {0.4, 0.7, 0.2}},
    };
    const char* content = "0.2 0.6 0.9 rg 0 0 10 10 re f\n0.3 g 10 0 10 10 re f\n"
                          "/CS0 cs 0.8 0.3 0.1 sc 20 0 10 10 re f\n"
                          "/CS1 cs 50 60 40 sc 30 0 10 10 re f\n"
                          "/CS2 cs 0.4 0.7 0.2 sc 40 0 10 10 re f\n";
    for (const std::string& press : {fogra(), gsProfile("default_cmyk.icc")})
        for (int intent = 0; intent < 4; ++intent)
            for (bool bpc : {false, true}) {
                SCOPED_TRACE(fs::path(press).filename().string() + " intent " +
                             std::to_string(intent) + (bpc ? " bpc" : ""));
                Engine e;
                CosDoc c = e.doc.cos();
                CosObj iccAttrs = dict(c);
                CosDictPutKeyString(iccAttrs, "N", integer(c, 3));
                std::ifstream in(kSRGB, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
                CosObj icc = CosNewArray(c, false, 2);
                CosArrayPut(icc, 0, name(c, "ICCBased"));
                CosArrayPut(icc, 1, stream(c, bytes, iccAttrs));
                resourcesWith(e.doc, 0, "ColorSpace", "CS0", icc);
                CosObj labDict = dict(c);
                CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
                CosDictPutKeyString(labDict, "Range", numbers(c, {-128, 127, -128, 127}));
                CosObj lab = CosNewArray(c, false, 2);
                CosArrayPut(lab, 0, name(c, "Lab"));
                CosArrayPut(lab, 1, labDict);
                resourcesWith(e.doc, 0, "ColorSpace", "CS1", lab);
                CosObj calDict = dict(c);
                CosDictPutKeyString(calDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
                CosDictPutKeyString(calDict, "Gamma", numbers(c, {2.2, 2.2, 2.2}));
                CosDictPutKeyString(calDict, "Matrix",
                                    numbers(c, {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192,
                                                0.1805, 0.0722, 0.9505}));
                CosObj calSpace = CosNewArray(c, false, 2);
                CosArrayPut(calSpace, 0, name(c, "CalRGB"));
                CosArrayPut(calSpace, 1, calDict);
                resourcesWith(e.doc, 0, "ColorSpace", "CS2", calSpace);
                setContents(e.doc, 0, content);
                e.para.defaultIntent = static_cast<int16_t>(intent);
                e.para.setProfile(press.c_str(), nullptr, CmmPara::kOutput,
                                  CmmPara::ProfileCheck::None);
                e.para.setProfile(gray.c_str(), nullptr, CmmPara::kGrayGraphic,
                                  CmmPara::ProfileCheck::None);
                e.para.bpc.fill(bpc);
                ASSERT_TRUE(e.run()) << messages(e.info);
                const std::string out = contentText(e.doc.page(0));
                const auto written = colours(out, "k");
                ASSERT_EQ(written.size(), std::size(fills)) << out;
                for (size_t i = 0; i < std::size(fills); ++i) {
                    const Fill& f = fills[i];
                    SCOPED_TRACE(f.what);
                    const auto want = transiccAs(f.profile, f.form, press, IccForm::Percent, intent,
                                                 f.values, bpc);
                    ASSERT_EQ(want.size(), 4u);
                    ASSERT_EQ(written[i].size(), 4u) << out;
                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR(written[i][k], want[k], 1.0 / 255 + 0.0006) << k << ": " << out;
                }
            }
}
