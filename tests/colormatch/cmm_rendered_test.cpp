// Rendered accuracy of the conversion on every page kind (vector, text, image, shading, form,
// pattern), for each rendering intent with black-point compensation on and off, into FOGRA39
// and Ghostscript's own CMYK profile (a second Debian CMYK target). The reference is lcms2's
// tificc applied to Ghostscript's RGB rendering of the source with the same profiles, intent
// and compensation; ours is Ghostscript's CMYK rendering of the converted document.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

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
0.1 0.3 0.1 setrgbcolor 72 72 72 72 rectfill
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
)";

const char* const kKinds[] = {"vector", "text", "image", "shading", "form", "pattern"};

fptest::RunResult gs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72"};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

std::string page(const fs::path& dir, const std::string& stem, int n) {
    return (dir / (stem + std::to_string(n) + ".tif")).string();
}

} // namespace

TEST(CMMRendered, DeltaE2000PerIntentAndBlackPointOnEveryPageKind) {
    for (const char* p : {"gs", "tificc", "qpdf", "mutool"})
        if (!fptest::haveProgram(p))
            GTEST_SKIP() << p << " missing";
    fptest::TempDir dir;
    const fs::path ps = dir / "kinds.ps", src = dir / "kinds.pdf";
    { std::ofstream(ps) << kPageKinds; }
    ASSERT_EQ(gs({"-sDEVICE=pdfwrite", "-o", src.string(), ps.string()}).exitCode, 0);
    // Every kind is in the source as that kind: a form XObject, a tiling pattern, shadings and
    // an image.
    const std::string qdf = qpdfJson(src);
    for (const char* key : {"/Form", "\"/PatternType\": 1", "\"/ShadingType\": 2",
                            "\"/ShadingType\": 3"})
        EXPECT_NE(qdf.find(key), std::string::npos) << key;
    ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", (dir / "src%d.tif").string(), src.string()}).exitCode,
              0);

    const std::string presses[] = {fogra(), gsProfile("default_cmyk.icc")};
    // Our intents: 0 absolute, 1 relative, 2 perceptual, 3 saturation; tificc's -t counts
    // perceptual 0, relative 1, saturation 2, absolute 3.
    const int tificcIntent[4] = {3, 1, 0, 2};
    int run = 0;
    for (const std::string& press : presses)
        for (int intent = 0; intent < 4; ++intent)
            for (bool bpc : {false, true}) {
                const std::string label = fs::path(press).filename().string() + " intent " +
                                          std::to_string(intent) + (bpc ? " bpc" : "");
                SCOPED_TRACE(label);
                const std::string tag = std::to_string(++run) + "_";
                Engine e;
                TestDoc doc(src);
                PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr,
                                 nullptr, FilePath());
                e.para.defaultIntent = static_cast<int16_t>(intent);
                e.para.setProfile(press.c_str(), nullptr, CmmPara::kOutput, false);
                e.para.bpc.fill(bpc);
                CMMPage engine(&tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
                int32_t images = 0;
                ASSERT_TRUE(engine.convertPages(&e.para, &images, 0, 5, nullptr, true, nullptr,
                                                true, false, false, nullptr, nullptr))
                    << messages(e.info);
                const fs::path ours = dir / (tag + "ours.pdf");
                doc.save(ours);
                ASSERT_EQ(checkAll(ours), "");
                ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", (dir / (tag + "ours%d.tif")).string(),
                              ours.string()})
                              .exitCode,
                          0);
                std::vector<std::string> argv = {
                    fptest::python3(),
                    (fptest::sourceDir() / "tests/colormatch/delta_e_pages.py").string(), press};
                for (int n = 1; n <= 6; ++n) {
                    std::vector<std::string> tificc = {"tificc", "-i", kSRGB, "-o", press, "-t",
                                                       std::to_string(tificcIntent[intent])};
                    if (bpc)
                        tificc.push_back("-b");
                    tificc.push_back(page(dir.path(), "src", n));
                    tificc.push_back(page(dir.path(), tag + "ref", n));
                    ASSERT_EQ(fptest::runProgram(tificc).exitCode, 0);
                    argv.push_back(page(dir.path(), "src", n));
                    argv.push_back(page(dir.path(), tag + "ref", n));
                    argv.push_back(page(dir.path(), tag + "ours", n));
                }
                // Controls on the vector page: the references of the other intent (absolute
                // for the others, relative for absolute) and of the other compensation setting
                // lie further from ours, so the setting reached the conversion.
                const std::vector<std::pair<int, bool>> controls = {
                    {intent == 0 ? 1 : 0, bpc}, {intent, !bpc}};
                for (size_t k = 0; k < controls.size(); ++k) {
                    std::vector<std::string> tificc = {
                        "tificc", "-i", kSRGB, "-o", press, "-t",
                        std::to_string(tificcIntent[controls[k].first])};
                    if (controls[k].second)
                        tificc.push_back("-b");
                    const std::string other = page(dir.path(), tag + "other" + std::to_string(k), 1);
                    tificc.push_back(page(dir.path(), "src", 1));
                    tificc.push_back(other);
                    ASSERT_EQ(fptest::runProgram(tificc).exitCode, 0);
                    argv.push_back(page(dir.path(), "src", 1));
                    argv.push_back(other);
                    argv.push_back(page(dir.path(), tag + "ours", 1));
                }
                const auto r = fptest::runProgram(argv);
                ASSERT_EQ(r.exitCode, 0) << r.out;
                std::istringstream lines(r.out);
                double vectorMean = 0;
                for (const char* kind : kKinds) {
                    double mean = 99, p99 = 99;
                    long count = 0;
                    lines >> mean >> p99 >> count;
                    std::printf("%s, %s: mean %.3f p99 %.3f (%ld pixels)\n", label.c_str(), kind,
                                mean, p99, count);
                    EXPECT_GT(count, 1000) << kind;
                    EXPECT_LE(mean, 1.0) << kind;
                    EXPECT_LE(p99, 3.0) << kind;
                    if (std::string(kind) == "vector")
                        vectorMean = mean;
                }
                double otherIntent = 0, otherBPC = 0, p99 = 0;
                long count = 0;
                lines >> otherIntent >> p99 >> count >> otherBPC >> p99 >> count;
                std::printf("%s, vector against the other intent %.3f, other compensation %.3f\n",
                            label.c_str(), otherIntent, otherBPC);
                EXPECT_GT(otherIntent, vectorMean + 1.0);
                // Absolute colorimetry keeps the paper's black: compensation changes nothing.
                if (intent != 0)
                    EXPECT_GT(otherBPC, vectorMean + 0.5);
            }
}
