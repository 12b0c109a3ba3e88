// Calculator functions against Ghostscript: each program becomes the tint transform of an image
// whose samples run over the input domain, and Ghostscript's gray rendering gives the program's
// value at every sample. Colour spaces with calculator tint transforms written by Ghostscript
// itself convert to CMYK exactly.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func4.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/gray_probe.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// Wraps the program in a type 4 function stream with every input over [0 1]. Range has one pair,
// so the program has to leave exactly one value; programs with more outputs go through pickOutput
// first.
CosObj calculator(CosDoc c, const std::string& program, int m) {
    CosObj d = CosNewDict(c, false, 4);
    CosDictPutKeyString(d, "FunctionType", integer(c, 4));
    CosDictPutKeyString(d, "Domain", m == 1 ? numbers(c, {0, 1}) : numbers(c, {0, 1, 0, 1}));
    CosDictPutKeyString(d, "Range", numbers(c, {0, 1}));
    return stream(c, program, d);
}

// Keeps output j of a program of n outputs, so that one gray rendering shows it.
std::string pickOutput(const std::string& program, int n, int j) {
    // Cutting at the last closing brace removes the program's own brace and keeps those of inner
    // blocks.
    std::string body = program.substr(0, program.rfind('}'));
    // Copies output j to the top, rolls it beneath all n outputs and pops those. For n = 3 and j =
    // 0 this appends "2 index 4 1 roll pop pop pop": a b c becomes a b c a, then a a b c, then a.
    body += std::to_string(n - 1 - j) + " index " + std::to_string(n + 1) + " 1 roll ";
    for (int i = 0; i < n; ++i)
        body += "pop ";
    return body + "}";
}

} // namespace

TEST(PDFFunc4Ghostscript, OneInputProgramsMatchGhostscript) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    struct Program {
        const char* text;
        int outputs;
    };
    // Multipliers such as 9.7 keep every sample off the steps of floor, round and the rest. ln
    // and cvr are checked against known values only: Ghostscript 10.0 answers nothing for ln and
    // 0 for cvr of a real.
    const Program programs[] = {
        {"{ 2 mul }", 1},
        {"{ dup mul }", 1},
        {"{ 0.5 sub abs 2 mul }", 1},
        {"{ 1 exch sub neg 1 add }", 1},
        {"{ 360 mul sin 1 add 2 div }", 1},
        {"{ 180 mul cos 1 add 2 div }", 1},
        {"{ dup 0.5 lt { 2 mul } { 1 exch sub 2 mul } ifelse }", 1},
        {"{ 1 add log 2 log div }", 1},
        {"{ 0.45 exp }", 1},
        {"{ sqrt }", 1},
        {"{ 9.7 mul floor 9.7 div }", 1},
        {"{ 9.7 mul ceiling 10 div }", 1},
        {"{ 9.7 mul round 10 div }", 1},
        {"{ 9.7 mul truncate 9.7 div }", 1},
        {"{ 9.7 mul cvi 9.7 div }", 1},
        {"{ 255 mul 0.5 add cvi 7 and 7 div }", 1},
        {"{ 255 mul 0.5 add cvi 2 bitshift 255 and 255 div }", 1},
        {"{ 255 mul 0.5 add cvi -3 bitshift 31 div }", 1},
        {"{ 255 mul 0.5 add cvi 3 idiv 85 div }", 1},
        {"{ 255 mul 0.5 add cvi 17 mod 16 div }", 1},
        {"{ 255 mul 0.5 add cvi dup 85 xor exch 170 or and 255 div }", 1},
        {"{ 255 mul 0.5 add cvi not 255 and 255 div }", 1},
        {"{ 1 exch sub 1 atan 45 div }", 1},
        {"{ dup 0.3 gt exch dup 0.7 lt 3 -1 roll and { pop 1 } { 0.5 mul } ifelse }", 1},
        {"{ dup 0.5 ge exch dup 0.81 le 3 -1 roll and { 1 } { 0.2 } ifelse exch pop }", 1},
        {"{ 0.25 2 copy lt { exch } if pop }", 1},
        {"{ dup 0.6 ne { 0.5 mul } if }", 1},
        {"{ 1 true { 2 div } if mul }", 1},
        {"{ dup 0.5 lt { dup 0.25 lt { pop 0 } { pop 0.33 } ifelse } "
         "{ dup 0.75 lt { pop 0.66 } { pop 1 } ifelse } ifelse }",
         1},
        {"{ dup 0.5 mul exch dup mul 1 index 1 index add 3 1 roll }", 3},
        {"{ dup 1 exch sub 2 copy mul 3 1 roll exch 0 index pop }", 3},
    };
    fptest::TempDir dir;
    int file = 0;
    for (const Program& p : programs)
        for (int j = 0; j < p.outputs; ++j) {
            // A program with several outputs is rendered once per output, each time in a file of
            // its own, because a gray page can show one value per sample.
            const std::string text = p.outputs == 1 ? p.text : pickOutput(p.text, p.outputs, j);
            SCOPED_TRACE(text);
            const auto path = dir / ("c" + std::to_string(file++) + ".pdf");
            {
                // The block ends the writing document before qpdf and Ghostscript open the saved
                // file.
                TestDoc d;
                writeProbePage(d, calculator(d.cos(), text, 1), 1);
                d.save(path);
            }
            // An empty report from qpdf is required first, so that a malformed file is not
            // mistaken for a wrong function value.
            ASSERT_EQ(qpdfCheck(path), "");
            const auto px = renderProbe(path, 1);
            ASSERT_EQ(px.size(), 256u);
            TestDoc back(path);
            // The function under test comes from the saved file, not from the object in memory, so
            // both sides evaluate the same stored program.
            std::unique_ptr<PDFFunc> f(PDFFunc::create(probeFunction(back)));
            ASSERT_TRUE(f && f->validFlag());
            ASSERT_EQ(f->getFunctionType(), 4);
            expectMatchesProbe(*f, 1, px);
        }
}

TEST(PDFFunc4Ghostscript, TwoInputProgramsMatchGhostscript) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs gs";
    // The last program computes |x - y| + (x + y) / 4, which passes 1 for some samples: at (1, 0)
    // it gives 1.25, and both sides have to clip that to Range. The fourth keeps the smaller
    // input, swapping only when the first is greater.
    const char* const programs[] = {
        "{ add 2 div }",
        "{ mul }",
        "{ exch pop }",
        "{ 2 copy gt { exch } if pop }",
        "{ 2 copy sub abs 3 1 roll add 4 div add }",
    };
    fptest::TempDir dir;
    int file = 0;
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const auto path = dir / ("t" + std::to_string(file++) + ".pdf");
        {
            TestDoc d;
            writeProbePage(d, calculator(d.cos(), program, 2), 2);
            d.save(path);
        }
        const auto px = renderProbe(path, 2);
        ASSERT_EQ(px.size(), 256u);
        TestDoc back(path);
        std::unique_ptr<PDFFunc> f(PDFFunc::create(probeFunction(back)));
        ASSERT_TRUE(f && f->validFlag());
        expectMatchesProbe(*f, 2, px);
    }
}

namespace {

// Spot colours whose tint transforms are PostScript procedures; Ghostscript writes them as
// calculator functions.
const char* const kSpotPostScript = R"(%!PS
[/Separation /Gold /DeviceCMYK {dup 0.1 mul exch dup 0.3 mul exch dup 0.9 mul exch 0.05 mul}]
setcolorspace 0.7 setcolor 10 10 100 100 rectfill
[/DeviceN [/Gold /Silver] /DeviceCMYK
 {2 copy 0.5 mul add 2 index 0.2 mul 2 index 0.6 mul 4 index 4 index mul 6 4 roll pop pop}]
setcolorspace 0.4 0.8 setcolor 120 10 100 100 rectfill
[/Separation /Copper /DeviceCMYK
 {dup 0.5 gt {1 exch sub} {2 mul} ifelse dup 0.7 mul exch dup sqrt exch 0.25 mul 0 4 1 roll}]
setcolorspace 0.3 setcolor 10 120 100 100 rectfill
showpage
)";

// Restates the procedures of kSpotPostScript in closed form; a change to one needs the same change
// here. Any name other than Gold and Copper is taken as the two-colorant space, and only then is
// v[1] read.
void expectedCMYK(const std::string& space, const double* v, double cmyk[4]) {
    if (space == "Gold") {
        const double t = v[0];
        cmyk[0] = 0.1 * t, cmyk[1] = 0.3 * t, cmyk[2] = 0.9 * t, cmyk[3] = 0.05 * t;
    } else if (space == "Copper") {
        // The procedure jumps just above 0.5: a tint of 0.5 gives t = 1, but 0.55 gives 0.45. The
        // tints in the test include both.
        const double t = v[0] > 0.5 ? 1 - v[0] : 2 * v[0];
        cmyk[0] = 0, cmyk[1] = 0.7 * t, cmyk[2] = std::sqrt(t), cmyk[3] = 0.25 * t;
    } else {
        const double g = v[0], s = v[1];
        // Only the cyan sum can leave [0 1], reaching 1.5 when both tints are 1, so it alone needs
        // the clamp.
        cmyk[0] = std::min(1.0, g + 0.5 * s), cmyk[1] = 0.2 * g, cmyk[2] = 0.6 * s, cmyk[3] = g * s;
    }
}

} // namespace

TEST(PDFFunc4Ghostscript, GhostscriptTintTransformsConvertExactly) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs gs";
    fptest::TempDir dir;
    const auto ps = dir / "spots.ps";
    fptest::writeFile(ps, kSpotPostScript);
    const auto pdf = dir / "spots.pdf";
    const auto r =
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + pdf.string(), ps.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    TestDoc doc(pdf);
    CosObj spaces =
        CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ColorSpace");
    ASSERT_EQ(CosObjGetType(spaces), CosDict);
    struct Found {
        ASAtom key;
        CosObj value;
    };
    std::vector<Found> found;
    CosObjEnum(
        spaces,
        [](CosObj key, CosObj value, void* data) -> ASBool {
            // Returning true keeps the enumeration going. The pairs are collected first, so the
            // assertions below run in the test body and not inside the callback.
            static_cast<std::vector<Found>*>(data)->push_back({CosNameValue(key), value});
            return true;
        },
        &found);
    int calculators = 0;
    const double tints[] = {0, 0.1, 0.3, 0.5, 0.55, 0.8, 1};
    for (const Found& f : found) {
        PDFCSpace space(f.key, f.value);
        ASAtom names[32];
        PDFCSpace alt;
        PDFFunc* raw = nullptr;
        ASSERT_TRUE(space.getTintTransform(names, alt, &raw));
        // getTintTransform hands over a function the caller has to delete, so it goes straight
        // into a unique_ptr.
        std::unique_ptr<PDFFunc> fn(raw);
        ASSERT_TRUE(fn);
        // Functions of other types are passed over here; the count checked at the end makes sure
        // that the three expected calculators were not among them.
        if (fn->getFunctionType() != 4)
            continue;
        ++calculators;
        const std::string first = ASAtomGetString(names[0]);
        // The two-colorant space also lists Gold first, so the number of components has to decide
        // before the name does.
        const std::string which = space.components() == 2 ? "GoldSilver" : first;
        SCOPED_TRACE(which);
        for (double a : tints)
            for (double b : tints) {
                // A space of one component ignores b, so it runs for b = 0 only: 7 points instead
                // of 49 with repeats.
                if (space.components() == 1 && b != 0)
                    continue;
                const double v[2] = {a, b};
                double ours[4] = {}, want[4] = {};
                space.toCMYK(v, ours);
                expectedCMYK(which, v, want);
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(ours[k], want[k], 1e-3) << a << " " << b << " channel " << k;
            }
        // Each colorant's own Separation reads its contribution off the program, exactly.
        for (int i = 0; i < space.components(); ++i) {
            PDFCSpace sep;
            EXPECT_TRUE(sep.makeSeparation(doc.cos(), ASAtomNull, space, i, CosStorage::Indirect));
            ASSERT_EQ(sep.kind(), PDFCSpace::kSeparation);
            const double one = 1;
            double ours[4] = {}, want[4] = {};
            sep.toCMYK(&one, ours);
            // Full tint of the extracted Separation corresponds to the source space with colorant
            // i at 1 and the other at 0. For Silver that is the point (0, 1), which gives CMYK
            // 0.5, 0, 0.6, 0.
            double v[2] = {0, 0};
            v[i] = 1;
            expectedCMYK(which, v, want);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(ours[k], want[k], 1e-3) << "colorant " << i << " channel " << k;
        }
    }
    // Gold, the Gold and Silver pair, and Copper each have to arrive as a calculator function;
    // otherwise the loop could skip them and still pass.
    EXPECT_EQ(calculators, 3);
}
