// The values of an ink that a spot set redefines reach the file as the set gives them. A page
// made by pikepdf paints Gold in a Separation and beside PANTONE 2728 C in a DeviceN that names
// its colorants' Separations in its attributes; the spot run with a set that gives Gold new CMYK
// or Lab values writes them: pikepdf reads Gold's tint transform (C1), its Lab alternate
// (WhitePoint, Range), the DeviceN's attribute entry and the Gold terms of its calculator
// transform. The fixed precision the run writes other numbers with turned 0.2 into .19999695.
// A second run over the output changes nothing.
// A set that prints Gold on PANTONE 2728 C's plate (an alias) over a page painting both in one
// DeviceN beside Black (fills, an image) and in a shading: no DeviceN of the output names a
// colorant twice (pikepdf, every object), and under Ghostscript's tiffsep the PANTONE plate
// carries the stronger of the two inks' tints where the input's PANTONE and Gold plates did,
// Gold's plate is gone and Black's is as it was.
// Values the file gives in a calculator tint transform (read in 16.16) reach the inks' record
// and the Separations made of a DeviceN's colorant as the file wrote them (pikepdf), and a
// second run over an alias set's output changes nothing: "(unchanged)", the same bytes, and
// tiffsep's plates of the two outputs equal. Under a set printing Black on Gold's plate, images
// of black go to Gold's plate inline as image XObjects do (tiffsep), in the page, a form, a
// pattern and an appearance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Gold alone and Gold beside PANTONE 2728 C, the DeviceN's attributes naming both Separations.
const char* const kInkPage = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.new()
def cmyk(c1):
    return Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=c1, N=1)
gold = Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK, cmyk([0, 0.3, 0.7, 0.15])])
pantone = Array([Name.Separation, Name('/PANTONE 2728 C'), Name.DeviceCMYK, cmyk([0.9, 0.7, 0, 0])])
tint = pdf.make_stream(b'{exch dup 0.9 mul exch 0.7 mul 3 -1 roll dup 0.7 mul exch 0.15 mul}',
                       FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1, 0, 1])
both = Array([Name.DeviceN, Array([Name('/PANTONE 2728 C'), Name('/Gold')]), Name.DeviceCMYK,
              tint, Dictionary(Colorants=Dictionary({'/Gold': gold, '/PANTONE 2728 C': pantone}))])
page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 200, 100],
                  Resources=Dictionary(ColorSpace=Dictionary(CS0=pdf.make_indirect(gold),
                                                             CS1=pdf.make_indirect(both))),
                  Contents=pdf.make_stream(b'/CS0 cs 1 scn 10 10 80 80 re f '
                                           b'/CS1 cs 1 0.5 scn 110 10 80 80 re f'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// What the output says of Gold, one line each: "sep C1 ...", "sep alternate ...", "attr C1 ...",
// "calc ..." (the calculator's factors, in its order), numbers as the file writes them.
const char* const kGoldValues = R"(
import sys, re, pikepdf
pdf = pikepdf.open(sys.argv[1])
def text(v):
    return str(v) if not isinstance(v, pikepdf.Array) else ' '.join(text(x) for x in v)
def alternate(a):
    if isinstance(a, pikepdf.Name):
        return str(a)
    d = a[1]
    return 'Lab WhitePoint %s Range %s' % (text(d.WhitePoint), text(d.Range))
for name, cs in pdf.pages[0].Resources.ColorSpace.items():
    if cs[0] == '/Separation' and cs[1] == '/Gold':
        print('sep alternate', alternate(cs[2]))
        print('sep C1', text(cs[3].C1))
    if cs[0] == '/DeviceN':
        if len(cs) > 4 and '/Gold' in cs[4].Colorants:
            gold = cs[4].Colorants['/Gold']
            print('attr alternate', alternate(gold[2]))
            print('attr C1', text(gold[3].C1))
        code = cs[3].read_bytes().decode()
        print('calc', ' '.join(re.findall(r'([0-9.]+) mul', code)))
)";

// fphost's batch command over one file, with the user folder and parameter file given.
fptest::RunResult runBatch(const fs::path& user, const char* command, const fs::path& params,
                           const fs::path& in, const fs::path& out) {
    return fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                               (fptest::binaryDir() / "bin" / "fphost").string(), "batch", command,
                               "--params", params.string(), "-o", out.string(), in.string()});
}

// Ghostscript's PDF of a PostScript page.
int pdfOfPostScript(const fs::path& ps, const fs::path& pdf) {
    return fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                               "-o", pdf.string(), ps.string()})
        .exitCode;
}

// Gold printed on PANTONE 2728 C's plate; both inks overprint.
const char* const kAliasedSet = "SCT_VERS=1\nSCT_NUM=2\n"
                                "SCT_NAME0=Gold\nSCT_ALIAS0=PANTONE 2728 C\n"
                                "SCT_VAL0=0 0 0 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                                "SCT_NAME1=PANTONE 2728 C\n"
                                "SCT_VAL1=0 0 0 4 -1 0.9 0.7 0 0 0 0 0 0\n";

struct Case {
    const char* what;
    const char* set;  // the file's name in SpotSets
    const char* text; // its contents
    std::vector<std::string> lines;
};

} // namespace

TEST(BatchInkValues, ARedefinedInkIsWrittenWithTheValuesTheSetGives) {
    const Case cases[] = {
        {"CMYK values",
         "Redefined",
         "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Gold\nSCT_VAL0=0 0 0 4 -1 0 0.2 0.8 0.1234 0 0 0 0\n",
         {"sep alternate /DeviceCMYK", "sep C1 0 0.2 0.8 0.1234", "attr alternate /DeviceCMYK",
          "attr C1 0 0.2 0.8 0.1234", "calc 0.900 0.700 0.200 0.800 0.1234"}},
        {"Lab values",
         "Lab.json",
         R"({"ColorTable":{"Colors":[{"Name":"Gold","Lab":[62.5,8.25,60.125]}]}})",
         {"sep alternate Lab WhitePoint 0.9642 1 0.8249 Range -128 127 -128 127",
          "sep C1 62.5 8.25 60.125",
          "attr alternate Lab WhitePoint 0.9642 1 0.8249 Range -128 127 -128 127",
          "attr C1 62.5 8.25 60.125"}},
    };
    fptest::TempDir dir;
    const fs::path input = dir / "inks.pdf";
    ASSERT_EQ(fptest::runPythonScript(kInkPage, {input.string()}).exitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path user = dir / c.set / "user";
        fs::create_directories(user / "SpotSets");
        fptest::writeFile(user / "SpotSets" / c.set, c.text);
        const fs::path params = dir / c.set / "params.txt";
        fptest::writeFile(params, std::string("SpotSet = ") + c.set + "\n");
        auto run = [&](const fs::path& in, const fs::path& out) {
            return runBatch(user, "KRVS_BATCH_Spot_21", params, in, out);
        };
        const fs::path once = dir / c.set / "once", twice = dir / c.set / "twice";
        const auto first = run(input, once);
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const fs::path output = once / "inks.pdf";
        const auto read = fptest::runPythonScript(kGoldValues, {output.string()});
        ASSERT_EQ(read.exitCode, 0) << read.out;
        std::string wanted;
        for (const std::string& line : c.lines)
            wanted += line + "\n";
        if (c.lines.size() == 4) // the Lab ink's CMYK in the calculator is a conversion
            EXPECT_EQ(read.out.substr(0, read.out.rfind("calc ")), wanted);
        else
            EXPECT_EQ(read.out, wanted);
        EXPECT_TRUE(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode == 0);
        const auto second = run(output, twice);
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        EXPECT_EQ(fptest::readFile(twice / "inks.pdf"), fptest::readFile(output));
    }
}

namespace {

// Fills in DeviceN [PANTONE 2728 C, Gold, Black], one where Gold is the stronger, an image in
// it, and an axial shading in DeviceN [PANTONE 2728 C, Gold].
const char* const kAliasPage = R"(%!PS
<< /PageSize [200 200] >> setpagedevice
[/DeviceN [(PANTONE 2728 C) /Gold /Black] /DeviceCMYK
 {3 -1 roll dup 0.9 mul exch 0.7 mul 4 -1 roll dup 0.2 mul 3 -1 roll add exch 0.8 mul 4 -1 roll}]
setcolorspace
0.6 0.5 0.2 setcolor 10 10 80 80 rectfill
0.3 0.9 0 setcolor 10 110 80 80 rectfill
gsave 110 110 translate 80 80 scale
<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]
   /ImageMatrix [2 0 0 1 0 0] /DataSource <994D33 4DE600> >> image
grestore
gsave 110 10 80 80 rectclip
<< /ShadingType 2 /ColorSpace [/DeviceN [(PANTONE 2728 C) /Gold] /DeviceCMYK
   {exch dup 0.9 mul exch 0.7 mul 3 -1 roll dup 0.2 mul exch 0.8 mul}]
   /Coords [110 0 190 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.2 1] /C1 [1 0.1] /N 1 >>
>> shfill
grestore
showpage
)";

// The DeviceN spaces of the file that name a colorant (not None) twice, one line each.
const char* const kRepeatedColorants = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for o in pdf.objects:
    if isinstance(o, pikepdf.Array) and len(o) > 1 and o[0] == '/DeviceN':
        names = [str(n) for n in o[1] if str(n) != '/None']
        if len(set(names)) != len(names):
            print(o.objgen, names)
)";

// tiffsep's plates of the input (folder a) and the output (folder b), 8-bit ink: the output's
// PANTONE plate against the stronger of the input's PANTONE and Gold, Black against Black (1:
// within two levels everywhere); and the output's inked plate names.
const char* const kAliasPlates = R"(
import sys, glob, os
import numpy as np
from PIL import Image
def plates(d):
    out = {}
    for f in glob.glob(os.path.join(d, 'p(*).tif')):
        out[os.path.basename(f)[2:-5]] = 255 - np.array(Image.open(f)).astype(int)
    return out
a, b = plates(sys.argv[1]), plates(sys.argv[2])
p = 'PANTONE 2728 C'
# Within one 8-bit level either side of a tint's rounding.
print('pantone', int(np.abs(b[p] - np.maximum(a[p], a['Gold'])).max() <= 2))
print('black', int(np.abs(b['Black'] - a['Black']).max() <= 2))
print('inked', int((b[p] > 0).sum() > 0), int((b['Black'] > 0).sum() > 0))
print('plates', ' '.join(sorted(k for k, v in b.items() if v.max() > 0)))
)";

// A fresh folder with the page Ghostscript makes of postScript (alias.pdf) and the Aliased set
// in its user folder; run() is the spot run with that set.
struct AliasedPage {
    explicit AliasedPage(const char* postScript) {
        fptest::writeFile(dir / "alias.ps", postScript);
        input = dir / "alias.pdf";
        made = pdfOfPostScript(dir / "alias.ps", input) == 0;
        fs::create_directories(dir / "user" / "SpotSets");
        fptest::writeFile(dir / "user" / "SpotSets" / "Aliased", kAliasedSet);
        fptest::writeFile(dir / "params.txt", "SpotSet = Aliased\n");
    }
    fptest::RunResult run(const fs::path& in, const fs::path& out) const {
        return runBatch(dir / "user", "KRVS_BATCH_Spot_21", dir / "params.txt", in, out);
    }
    fptest::TempDir dir;
    fs::path input;
    bool made = false;
};

fptest::RunResult tiffsep(const fs::path& pdf, const fs::path& folder) {
    fs::create_directories(folder);
    return fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                               "-r36", "-sOutputFile=" + (folder / "p.tif").string(),
                               pdf.string()});
}

} // namespace

TEST(BatchInkValues, InksAliasedOntoOnePlateNameItOnceAndPrintTheStrongerTint) {
    const AliasedPage page(kAliasPage);
    ASSERT_TRUE(page.made);
    const fs::path& dir = page.dir.path();
    const fs::path& input = page.input;
    const auto first = page.run(input, dir / "once");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("Spot colour renamed: Gold is now PANTONE 2728 C"), std::string::npos)
        << first.out;
    const fs::path output = dir / "once" / "alias.pdf";
    const auto repeated = fptest::runPythonScript(kRepeatedColorants, {output.string()});
    ASSERT_EQ(repeated.exitCode, 0) << repeated.out;
    EXPECT_EQ(repeated.out, "");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode, 0);
    ASSERT_EQ(tiffsep(input, dir / "in").exitCode, 0);
    ASSERT_EQ(tiffsep(output, dir / "out").exitCode, 0);
    const auto plates =
        fptest::runPythonScript(kAliasPlates, {(dir / "in").string(), (dir / "out").string()});
    ASSERT_EQ(plates.exitCode, 0) << plates.out;
    EXPECT_EQ(plates.out, "pantone 1\nblack 1\ninked 1 1\nplates Black PANTONE 2728 C\n");
}

namespace {

// Document inks whose tint transforms are calculators, as Ghostscript and ReportLab write them
// (the engine runs those in 16.16, where 0.3 comes out .30000306): Silver and Teal alone, Gold
// (which the set prints in process), and Teal beside None, which the run makes a Separation.
const char* const kCalculatorInks = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.new()
def calc(code, n=1):
    return pdf.make_stream(code.encode(), FunctionType=4, Domain=[0, 1] * n, Range=[0, 1] * 4)
def sep(name, code):
    return Array([Name.Separation, Name('/' + name), Name.DeviceCMYK, calc(code)])
silver = sep('Silver', '{dup 0 mul exch dup 0 mul exch dup 0 mul exch 0.3 mul}')
teal = sep('Teal', '{dup 0.1234 mul exch dup 0 mul exch dup 0.45 mul exch 0 mul}')
gold = sep('Gold', '{dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}')
teal_none = Array([Name.DeviceN, Array([Name('/Teal'), Name('/None')]), Name.DeviceCMYK,
                   calc('{pop dup 0.1234 mul exch dup 0 mul exch dup 0.45 mul exch 0 mul}', 2)])
spaces = Dictionary(CS0=silver, CS1=teal, CS2=gold, CS3=teal_none)
page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 300, 100], Resources=Dictionary(ColorSpace=spaces),
                  Contents=pdf.make_stream(b'/CS0 cs 1 scn 10 10 60 80 re f /CS1 cs 1 scn 80 10 60 80 re f '
                                           b'/CS2 cs 1 scn 150 10 60 80 re f '
                                           b'/CS3 cs 0.5 1 scn 220 10 60 80 re f'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// The inks' CMYK in the page's ink record ("CD ...") and the C1 of each Separation whose tint
// transform is an exponential ("sep ..."), numbers as the file writes them.
const char* const kReadValues = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
tools = page.obj.get('/KRVS_Tools')
if tools is not None and '/CD' in tools:
    for name, ink in sorted(tools.CD.items()):
        print('CD', name[1:], ink.CMYK.unparse().decode())
for key, cs in sorted(page.Resources.ColorSpace.items()):
    if cs[0] == '/Separation' and isinstance(cs[3], pikepdf.Dictionary):
        print('sep', str(cs[1])[1:], cs[3].C1.unparse().decode())
)";

} // namespace

TEST(BatchInkValues, ValuesReadOffTheFilesCalculatorsAreWrittenAsTheFileGivesThem) {
    struct Run {
        const char* what;
        const char* command;
        const char* params;
        const char* lines;
    };
    const Run runs[] = {
        {"spot run", "KRVS_BATCH_Spot_21", "SpotSet = ToProcess\n",
         "CD Silver [ 0 0 0 .3 ]\nCD Teal [ .1234 0 .45 0 ]\nsep Teal [ .1234 0 .45 0 ]\n"},
        {"colour conversion", "KRVS_BATCH_CMM_21", "ColMSet = Standard EURO\n",
         "sep Teal [ .1234 0 .45 0 ]\nsep Black [ 0 0 0 1 ]\n"},
    };
    fptest::TempDir dir;
    const fs::path input = dir / "inks.pdf";
    ASSERT_EQ(fptest::runPythonScript(kCalculatorInks, {input.string()}).exitCode, 0);
    const fs::path user = dir / "user";
    fs::create_directories(user / "SpotSets");
    fptest::writeFile(user / "SpotSets" / "ToProcess",
                      "SCT_VERS=1\nSCT_NUM=1\n"
                      "SCT_NAME0=Gold\nSCT_VAL0=0 0 1 4 -1 0 0.2 0.8 0.1 0 0 0 0\n");
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const fs::path folder = dir / r.command;
        fs::create_directories(folder);
        fptest::writeFile(folder / "params.txt", r.params);
        auto run = [&](const fs::path& in, const fs::path& out) {
            return runBatch(user, r.command, folder / "params.txt", in, out);
        };
        const auto first = run(input, folder / "once");
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const fs::path output = folder / "once" / "inks.pdf";
        const auto read = fptest::runPythonScript(kReadValues, {output.string()});
        ASSERT_EQ(read.exitCode, 0) << read.out;
        EXPECT_EQ(read.out, r.lines);
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode, 0);
        const auto second = run(output, folder / "twice");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        EXPECT_TRUE(fptest::readFile(folder / "twice" / "inks.pdf") == fptest::readFile(output))
            << "the second run rewrote it";
    }
}

namespace {

// Over a cyan ground, the alias page's DeviceN [PANTONE 2728 C, Gold, Black] fills (one of Gold
// alone) and an image in DeviceN [PANTONE 2728 C, Gold]: the set's inks overprint, so the
// run writes them overprinting.
const char* const kAliasOverGround = R"(%!PS
<< /PageSize [200 200] >> setpagedevice
/DeviceCMYK setcolorspace 1 0 0 0 setcolor 0 0 200 200 rectfill
[/DeviceN [(PANTONE 2728 C) /Gold /Black] /DeviceCMYK
 {3 -1 roll dup 0.9 mul exch 0.7 mul 4 -1 roll dup 0.2 mul 3 -1 roll add exch 0.8 mul 4 -1 roll}]
setcolorspace
0.6 0.5 0.2 setcolor 10 10 80 80 rectfill
0.3 0.9 0 setcolor 10 110 80 80 rectfill
[/DeviceN [(PANTONE 2728 C) /Gold] /DeviceCMYK
 {exch dup 0.9 mul exch 0.7 mul 3 -1 roll dup 0.2 mul exch 0.8 mul}]
setcolorspace
gsave 110 110 translate 80 80 scale
<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /Decode [0 1 0 1]
   /ImageMatrix [2 0 0 1 0 0] /DataSource <994D 33E6> >> image
grestore
showpage
)";

// tiffsep's plates in folders a and b: one line per plate of either, "NAME same" or "NAME
// differs in N pixels".
const char* const kSamePlates = R"(
import sys, glob, os
import numpy as np
from PIL import Image
def plates(d):
    return {os.path.basename(f)[2:-5]: np.array(Image.open(f)).astype(int)
            for f in glob.glob(os.path.join(d, 'p(*).tif'))}
a, b = plates(sys.argv[1]), plates(sys.argv[2])
for name in sorted(set(a) | set(b)):
    if name not in a or name not in b:
        print(name, 'only in one')
    else:
        n = int((a[name] != b[name]).sum())
        print(name, 'same' if n == 0 else 'differs in %d pixels' % n)
)";

} // namespace

// The alias set's output is what the set makes of it: a second run changes nothing. The first
// run used to write the mapped DeviceN with its zero process colorants (which knock out under
// overprint: the cyan ground went where the second run, dropping them, let it show), the image
// of the two inks on one plate without the overprint that plate's ink has, and the Separation
// made of Gold alone at the fixed precision (.8999939 where the set says 0.9).
TEST(BatchInkValues, ASecondRunOfAnAliasSetOverItsOutputChangesNothing) {
    const AliasedPage page(kAliasOverGround);
    ASSERT_TRUE(page.made);
    const fs::path once = page.dir / "once" / "alias.pdf", twice = page.dir / "twice" / "alias.pdf";
    const auto first = page.run(page.input, once.parent_path());
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto second = page.run(once, twice.parent_path());
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_TRUE(fptest::readFile(twice) == fptest::readFile(once)) << "the second run rewrote it";
    for (const fs::path& f : {once, twice})
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", f.string()}).exitCode, 0) << f;
    ASSERT_EQ(tiffsep(once, page.dir / "a").exitCode, 0);
    ASSERT_EQ(tiffsep(twice, page.dir / "b").exitCode, 0);
    const auto plates = fptest::runPythonScript(
        kSamePlates, {(page.dir / "a").string(), (page.dir / "b").string()});
    ASSERT_EQ(plates.exitCode, 0) << plates.out;
    EXPECT_EQ(plates.out,
              "Black same\nCyan same\nMagenta same\nPANTONE 2728 C same\nYellow same\n");
}

namespace {

// Black printed on Gold's plate.
const char* const kBlackOnGoldSet = "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\nSCT_ALIAS0=Gold\n"
                                    "SCT_VAL0=0 0 0 4 -1 0 0 0 1 0 0 0 0\n";

// The spot run with that set, from a user folder and parameters made in the folder.
struct BlackOnGoldRun {
    explicit BlackOnGoldRun(const fs::path& folder) : dir(folder) {
        fs::create_directories(dir / "user" / "SpotSets");
        fptest::writeFile(dir / "user" / "SpotSets" / "BlackOnGold", kBlackOnGoldSet);
        fptest::writeFile(dir / "params.txt", "SpotSet = BlackOnGold\n");
    }
    fptest::RunResult operator()(const fs::path& in, const fs::path& out) const {
        return runBatch(dir / "user", "KRVS_BATCH_Spot_21", dir / "params.txt", in, out);
    }
    fs::path dir;
};

// Black at the page's level beside a form whose own resources hold the Gold Separation: the
// page's resources name no Gold, so a set printing Black on Gold's plate finds Gold's space in
// the form only.
const char* const kFormGoldPage = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.new()
gold = Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK,
              Dictionary(FunctionType=2, Domain=[0, 1], N=1, C0=[0, 0, 0, 0], C1=[0, 0.2, 0.8, 0.1])])
form = pikepdf.Stream(pdf, b'/CS0 cs 0.8 scn 20 20 160 160 re f')
form.Type = Name.XObject
form.Subtype = Name.Form
form.BBox = [0, 0, 200, 200]
form.Resources = Dictionary(ColorSpace=Dictionary(CS0=gold))
pdf.pages.append(pikepdf.Page(Dictionary(
    Type=Name.Page, MediaBox=[0, 0, 200, 200], Resources=Dictionary(XObject=Dictionary(G0=form)),
    Contents=pdf.make_stream(b'0 g 0 0 10 10 re f q /G0 Do Q'))))
pdf.save(sys.argv[1])
)";

// A space the page's content names (cs, CS) that its resources do not hold.
const char* const kUnheldSpaces = R"(
import sys, pikepdf
devices = ('/DeviceGray', '/DeviceRGB', '/DeviceCMYK', '/Pattern')
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    held = page.obj.Resources.get('/ColorSpace', pikepdf.Dictionary())
    for operands, op in pikepdf.parse_content_stream(page):
        if str(op) in ('cs', 'CS') and str(operands[0]) not in devices and str(operands[0]) not in held:
            print('unheld', operands[0], op)
)";

// tiffsep's plates of the input (folder a) and the output (folder b): the output's Gold plate
// carries the input's Gold and Black (within two 8-bit levels), its Black plate nothing.
const char* const kGoldTakesBlack = R"(
import sys, glob, os
import numpy as np
from PIL import Image
def plates(d):
    return {os.path.basename(f)[2:-5]: 255 - np.array(Image.open(f)).astype(int)
            for f in glob.glob(os.path.join(d, 'p(*).tif'))}
a, b = plates(sys.argv[1]), plates(sys.argv[2])
print('gold', int(np.abs(b['Gold'] - np.maximum(a['Gold'], a['Black'])).max() <= 2))
print('black', int(b['Black'].max() == 0), int(a['Black'].max() > 0))
)";

} // namespace

// The run writes the page's black as Gold; the Gold space it found was named in the form's
// resources, and the page's content named it so where the page has no such entry: the check
// after the run refused the file ("ColorSpace Resource /CS0 missing"), nothing written.
TEST(BatchInkValues, BlackPrintedOnAPlateOnlyAFormNamesIsNamedInThePagesOwnResources) {
    fptest::TempDir dir;
    const fs::path input = dir / "form_gold.pdf";
    ASSERT_EQ(fptest::runPythonScript(kFormGoldPage, {input.string()}).exitCode, 0);
    const BlackOnGoldRun run(dir.path());
    const auto first = run(input, dir / "once");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const fs::path output = dir / "once" / "form_gold.pdf";
    const auto unheld = fptest::runPythonScript(kUnheldSpaces, {output.string()});
    ASSERT_EQ(unheld.exitCode, 0) << unheld.out;
    EXPECT_EQ(unheld.out, "");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode, 0);
    ASSERT_EQ(tiffsep(input, dir / "in").exitCode, 0);
    ASSERT_EQ(tiffsep(output, dir / "out").exitCode, 0);
    const auto plates =
        fptest::runPythonScript(kGoldTakesBlack, {(dir / "in").string(), (dir / "out").string()});
    ASSERT_EQ(plates.exitCode, 0) << plates.out;
    EXPECT_EQ(plates.out, "gold 1\nblack 1 1\n");
    const auto second = run(output, dir / "twice");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_EQ(fptest::readFile(dir / "twice" / "form_gold.pdf"), fptest::readFile(output));
}

namespace {

// Pages of three producers that paint Gold beside black, written into the folder argv[1]:
// Ghostscript's fills, stroke and text, its form drawn twice and its inline gray image (one
// page without Gold, where the set's black overprints on the Black plate); ReportLab's Gold
// and CMYK black rectangles and text; cairo's text, line and fill in RGB black beside a Gold
// fill added to the page.
const char* const kBlackBesideGoldPages = R"(
import os, subprocess, sys
import cairo, pikepdf
from pikepdf import Array, Dictionary, Name
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
d = sys.argv[1]
gold = '[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]'
def gs(name, body):
    ps = os.path.join(d, name + '.ps')
    open(ps, 'w').write('%!PS\n<< /PageSize [200 200] >> setpagedevice\n' + body + '\nshowpage\n')
    subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
                    '-o', os.path.join(d, name + '.pdf'), ps], check=True)
    os.remove(ps)
image = '4 4 8 [4 0 0 4 0 0] {<00408010ff20c030a0b0d0e0f0102030>} image'
gs('gs_fills', gold + """ setcolorspace 0.8 setcolor 10 10 80 80 rectfill
0 0 0 1 setcmykcolor 110 10 80 80 rectfill 4 setlinewidth 10 150 moveto 190 190 lineto stroke
/Helvetica findfont 20 scalefont setfont 10 110 moveto (Black) show""")
gs('gs_form', """/F << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0] /PaintProc { pop
""" + gold + """ setcolorspace 0.6 setcolor 0 0 50 50 rectfill 0 setgray 2 setlinewidth
0 0 moveto 100 100 lineto stroke } >> def F execform 100 100 translate F execform""")
gs('gs_image', gold + """ setcolorspace 1 setcolor 10 10 30 30 rectfill
gsave 60 60 translate 120 120 scale """ + image + ' grestore')
gs('gs_gray_image', 'gsave 40 40 translate 120 120 scale ' + image + ' grestore')
c = canvas.Canvas(os.path.join(d, 'reportlab.pdf'), pagesize=(200, 200))
c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
c.rect(10, 10, 80, 80, fill=1, stroke=0)
c.setFillColor(CMYKColor(0, 0, 0, 1))
c.rect(110, 10, 80, 80, fill=1, stroke=0)
c.setFont('Helvetica', 18)
c.drawString(10, 150, 'Black text')
c.save()
raw = os.path.join(d, 'cairo_raw.pdf')
s = cairo.PDFSurface(raw, 200, 200)
x = cairo.Context(s)
x.set_source_rgb(0, 0, 0)
x.set_font_size(18)
x.move_to(10, 40)
x.show_text('Black text')
x.set_line_width(3)
x.move_to(10, 60)
x.line_to(190, 60)
x.stroke()
x.rectangle(10, 120, 60, 60)
x.fill()
s.finish()
pdf = pikepdf.open(raw)
page = pdf.pages[0]
res = page.obj.Resources
if '/ColorSpace' not in res:
    res.ColorSpace = Dictionary()
res.ColorSpace.GoldCS = Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK,
                               Dictionary(FunctionType=2, Domain=[0, 1], N=1, C0=[0, 0, 0, 0],
                                          C1=[0, 0.2, 0.8, 0.1])])
page.contents_add(pdf.make_stream(b'q /GoldCS cs 0.7 scn 120 10 60 60 re f Q'))
pdf.save(os.path.join(d, 'cairo.pdf'))
os.remove(raw)
)";

} // namespace

// A set printing Black on Gold's plate: a second run over its output changes nothing. The
// first run writes CMYK colours in the space the colorant map makes of CMYK (DeviceN [Cyan,
// Magenta, Yellow, Gold], or of the plates an overprinting colour paints), which the second run
// took for a DeviceN to map again (into the four process inks and Gold, then Black onto Gold:
// the same space, counted as converted, and the page's records written anew); and an inline
// gray image it put on the Black plate, as a Black separation, which the second run converted
// to CMYK.
TEST(BatchInkValues, ASecondRunOfASetPrintingBlackOnAPlateOverItsOutputChangesNothing) {
    fptest::TempDir dir;
    const fs::path pages = dir / "pages";
    fs::create_directories(pages);
    const auto made = fptest::runPythonScript(kBlackBesideGoldPages, {pages.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir / "user";
    fs::create_directories(user / "SpotSets");
    fptest::writeFile(user / "SpotSets" / "BlackOnGold", kBlackOnGoldSet);
    fptest::writeFile(dir / "params.txt", "SpotSet = BlackOnGold\n");
    const char* const names[] = {"cairo.pdf",     "gs_fills.pdf",      "gs_form.pdf",
                                 "gs_image.pdf",  "gs_gray_image.pdf", "reportlab.pdf"};
    auto run = [&](const fs::path& from, const fs::path& to) {
        std::vector<std::string> argv = {"env",
                                         "KV_STD_USERDATA=" + user.string(),
                                         (fptest::binaryDir() / "bin" / "fphost").string(),
                                         "batch",
                                         "KRVS_BATCH_Spot_21",
                                         "--params",
                                         (dir / "params.txt").string(),
                                         "-o",
                                         to.string()};
        for (const char* name : names)
            argv.push_back((from / name).string());
        return fptest::runProgram(argv);
    };
    const auto first = run(pages, dir / "once");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto second = run(dir / "once", dir / "twice");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path once = dir / "once" / name, twice = dir / "twice" / name;
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", once.string()}).exitCode, 0);
        EXPECT_NE(second.out.find(twice.string() + " (unchanged)"), std::string::npos)
            << second.out;
        EXPECT_TRUE(fptest::readFile(twice) == fptest::readFile(once)) << "the second run rewrote it";
    }
}

namespace {

// One page for each image of black beside a Gold fill (pikepdf): gray of 8, 1 and 4 bits (the
// last with a Decode), CMYK of 8 and 1 bits, Indexed over gray and over CMYK, and stencil masks
// filled in gray and in CMYK black; each as an image XObject, and inline on the page, in a form,
// in a tiling pattern's cell and in an annotation's appearance (those with resources of their
// own, empty). The pages' names, in order, go to stdout.
const char* const kBlackImagePages = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
gold = Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK,
              Dictionary(FunctionType=2, Domain=[0, 1], N=1, C0=[0, 0, 0, 0], C1=[0, 0.2, 0.8, 0.1])])
g4 = bytes([0, 64, 128, 255] * 4)
kinds = {
    'gray': (b'/W 4 /H 4 /BPC 8 /CS /G', g4, dict(ColorSpace=Name.DeviceGray, BitsPerComponent=8), b''),
    'gray1': (b'/W 4 /H 4 /BPC 1 /CS /G', b'\x50\xa0\x50\xa0',
              dict(ColorSpace=Name.DeviceGray, BitsPerComponent=1), b''),
    'gray4': (b'/W 4 /H 4 /BPC 4 /CS /G /D [1 0]', b'\x0f\xf8' * 4,
              dict(ColorSpace=Name.DeviceGray, BitsPerComponent=4, Decode=[1, 0]), b''),
    'cmyk': (b'/W 4 /H 4 /BPC 8 /CS /CMYK', b''.join(bytes([0, 0, 0, v]) for v in (255, 128, 64, 0) * 4),
             dict(ColorSpace=Name.DeviceCMYK, BitsPerComponent=8), b''),
    'cmyk1': (b'/W 8 /H 1 /BPC 1 /CS /CMYK', b'\x11\x10\x11\x01',
              dict(ColorSpace=Name.DeviceCMYK, BitsPerComponent=1), b''),
    'indexed_gray': (b'/W 4 /H 4 /BPC 8 /CS [/I /G 3 <00408dff>]', bytes([0, 1, 2, 3] * 4),
                     dict(ColorSpace=Array([Name.Indexed, Name.DeviceGray, 3, String(bytes([0, 0x40, 0x8d, 0xff]))]),
                          BitsPerComponent=8), b''),
    'indexed_cmyk': (b'/W 4 /H 4 /BPC 8 /CS [/I /CMYK 3 <000000ff000000800000004000000000>]',
                     bytes([0, 1, 2, 3] * 4),
                     dict(ColorSpace=Array([Name.Indexed, Name.DeviceCMYK, 3,
                                            String(bytes([0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 64, 0, 0, 0, 0]))]),
                          BitsPerComponent=8), b''),
    'mask_gray': (b'/W 4 /H 4 /IM true', b'\x50\xa0\x50\xa0', dict(ImageMask=True), b'0 g '),
    'mask_cmyk': (b'/W 4 /H 4 /IM true', b'\x50\xa0\x50\xa0', dict(ImageMask=True), b'0 0 0 1 k '),
}
def inline(kind):
    d, data, _, before = kinds[kind]
    return before + b'q 60 0 0 60 20 20 cm BI ' + d + b' ID ' + data + b' EI Q '
def own(body, **keys):
    return pdf.make_stream(body, BBox=[0, 0, 200, 200], Resources=Dictionary(), **keys)
for kind, (d, data, xobject, before) in kinds.items():
    for where in ('xobject', 'page', 'form', 'pattern', 'annotation'):
        res = Dictionary(ColorSpace=Dictionary(CS0=gold))
        body = b'/CS0 cs 1 scn 120 120 60 60 re f '
        annots = None
        if where == 'xobject':
            res.XObject = Dictionary(Im0=pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image,
                                                         Width=4 if kind != 'cmyk1' else 8,
                                                         Height=4 if kind != 'cmyk1' else 1, **xobject))
            body += before + b'q 60 0 0 60 20 20 cm /Im0 Do Q'
        elif where == 'page':
            body += inline(kind)
        elif where == 'form':
            res.XObject = Dictionary(F0=own(inline(kind), Type=Name.XObject, Subtype=Name.Form))
            body += b'q /F0 Do Q'
        elif where == 'pattern':
            res.Pattern = Dictionary(P0=own(inline(kind), Type=Name.Pattern, PatternType=1, PaintType=1,
                                            TilingType=1, XStep=200, YStep=200))
            body += b'/Pattern cs /P0 scn 20 20 60 60 re f'
        else:
            look = own(inline(kind), Type=Name.XObject, Subtype=Name.Form)
            annots = Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, F=4,
                                                         Rect=[0, 0, 200, 200], AP=Dictionary(N=look)))])
        page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 200, 200], Resources=res,
                          Contents=pdf.make_stream(body))
        if annots is not None:
            page.Annots = annots
        pdf.pages.append(pikepdf.Page(page))
        print(kind, where)
pdf.save(sys.argv[1])
)";

// tiffsep's plates of the input (folder argv[1], pages p01...) and the output (argv[2]) with the
// pages' names (argv[3]): a page is named where the output's Gold plate is not the stronger of
// the input's Gold and Black (within two 8-bit levels), where the output inks Black, where the
// input's image inked no Black, or where an inline image drawn as its XObject in the input is
// drawn otherwise in the output.
const char* const kBlackImagesOnGold = R"(
import sys, glob, os, re
import numpy as np
from PIL import Image
def plates(d):
    out = {}
    for f in glob.glob(os.path.join(d, 'p*(*).tif')):
        m = re.match(r'p(\d+)\((.*)\)\.tif', os.path.basename(f))
        out.setdefault(int(m.group(1)), {})[m.group(2)] = 255 - np.array(Image.open(f)).astype(int)
    return out
a, b = plates(sys.argv[1]), plates(sys.argv[2])
names = open(sys.argv[3]).read().split('\n')
xobject = {}
for page in sorted(a):
    kind, where = names[page - 1].split()
    ia, ib = a[page], b[page]
    if ia['Black'].max() == 0:
        print(kind, where, 'no black in the input')
    if np.abs(ib['Gold'] - np.maximum(ia['Gold'], ia['Black'])).max() > 2:
        print(kind, where, 'gold')
    if ib['Black'].max() != 0:
        print(kind, where, 'black')
    # Where the input draws the image as its XObject draws (a pattern's cell, drawn apart, may
    # round its edges otherwise), the output does too.
    if where == 'xobject':
        xobject[kind] = (ia['Black'], ib['Gold'])
    elif (np.abs(ia['Black'] - xobject[kind][0]).max() <= 2 and
          np.abs(ib['Gold'] - xobject[kind][1]).max() > 2):
        print(kind, where, 'unlike its XObject')
)";

// Each inline image of the output whose colour space name its stream's own resources do not hold
// (pikepdf): the page's contents, forms, patterns and appearances.
const char* const kUnheldInlineSpaces = R"(
import sys, pikepdf
device = {'/G', '/RGB', '/CMYK', '/DeviceGray', '/DeviceRGB', '/DeviceCMYK'}
pdf = pikepdf.open(sys.argv[1])
def check(where, stream, resources):
    spaces = resources.get('/ColorSpace', pikepdf.Dictionary()) if resources is not None else {}
    for operands, op in pikepdf.parse_content_stream(stream):
        if str(op) != 'INLINE IMAGE':
            continue
        cs = operands[0].obj.get('/CS', operands[0].obj.get('/ColorSpace'))
        if isinstance(cs, pikepdf.Name) and str(cs) not in device and str(cs) not in spaces:
            print(where, cs)
for n, page in enumerate(pdf.pages, 1):
    check(n, page, page.obj.Resources)
    res = page.obj.Resources
    for key in ('/XObject', '/Pattern'):
        for name, x in res.get(key, {}).items():
            if x.get('/Subtype') != '/Image':
                check('%d %s' % (n, name), x, x.get('/Resources'))
    for annot in page.obj.get('/Annots', []):
        look = annot.AP.N
        check('%d annotation' % n, look, look.get('/Resources'))
)";

} // namespace

// A set printing Black on Gold's plate put image XObjects of gray and CMYK black on the Gold
// plate, and inline images of the same samples on Black: the inline images never took the
// colorant map's split. Each kind of black image goes where its XObject goes, wherever it is
// inline, naming its space in its own stream's resources; a second run changes nothing.
TEST(BatchInkValues, InlineImagesUnderASetPrintingBlackOnAPlateGoWhereTheirXObjectsGo) {
    fptest::TempDir dir;
    const fs::path input = dir / "images.pdf";
    const auto made = fptest::runPythonScript(kBlackImagePages, {input.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    fptest::writeFile(dir / "names.txt", made.out);
    const BlackOnGoldRun run(dir.path());
    const auto first = run(input, dir / "once");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const fs::path output = dir / "once" / "images.pdf";
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode, 0);
    auto separate = [&](const fs::path& pdf, const fs::path& folder) {
        fs::create_directories(folder);
        return fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                   "-sDEVICE=tiffsep", "-r24",
                                   "-sOutputFile=" + (folder / "p%02d.tif").string(),
                                   pdf.string()});
    };
    ASSERT_EQ(separate(input, dir / "in").exitCode, 0);
    ASSERT_EQ(separate(output, dir / "out").exitCode, 0);
    const auto plates = fptest::runPythonScript(
        kBlackImagesOnGold,
        {(dir / "in").string(), (dir / "out").string(), (dir / "names.txt").string()});
    ASSERT_EQ(plates.exitCode, 0) << plates.out;
    EXPECT_EQ(plates.out, "");
    const auto unheld = fptest::runPythonScript(kUnheldInlineSpaces, {output.string()});
    ASSERT_EQ(unheld.exitCode, 0) << unheld.out;
    EXPECT_EQ(unheld.out, "");
    const auto second = run(output, dir / "twice");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_TRUE(fptest::readFile(dir / "twice" / "images.pdf") == fptest::readFile(output))
        << "the second run rewrote it";
}

namespace {

// Gold and Teal in calculator Separations (as Ghostscript and ReportLab write them), side by
// side over a cyan ground, so that trapping traps the page.
const char* const kTrappedCalculatorInks = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.new()
def sep(name, code):
    f = pdf.make_stream(code.encode(), FunctionType=4, Domain=[0, 1], Range=[0, 1] * 4)
    return Array([Name.Separation, Name('/' + name), Name.DeviceCMYK, f])
gold = sep('Gold', '{dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}')
teal = sep('Teal', '{dup 0.1234 mul exch dup 0 mul exch dup 0.45 mul exch 0 mul}')
page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 200, 100],
                  Resources=Dictionary(ColorSpace=Dictionary(CS0=gold, CS1=teal)),
                  Contents=pdf.make_stream(b'0 0 1 0 k 0 0 200 100 re f /CS0 cs 1 scn 20 20 80 60 re f '
                                           b'/CS1 cs 1 scn 100 20 80 60 re f'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// The spot inks' CMYK in the page's ink record and in the trap record's copy of it, numbers as
// the file writes them: "page NAME [ ... ]", "trap NAME [ ... ]".
const char* const kTrapRecordValues = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
tools = pdf.pages[0].obj.KRVS_Tools
for where, cd in (('page', tools.CD), ('trap', tools.TrapInfo.CD)):
    for name, ink in sorted(cd.items()):
        if name in ('/Gold', '/Teal'):
            print(where, name[1:], ink.CMYK.unparse().decode())
)";

} // namespace

// Trapping writes the inks' record too (the page's, and its own copy): the values it read off
// the file's calculators came out at the fixed precision (.19999695, .12339783) where the colour
// run writes what the file gave.
TEST(BatchInkValues, TheTrapRecordWritesValuesReadOffTheFilesCalculatorsAsTheFileGivesThem) {
    fptest::TempDir dir;
    const fs::path input = dir / "inks.pdf";
    ASSERT_EQ(fptest::runPythonScript(kTrappedCalculatorInks, {input.string()}).exitCode, 0);
    fs::create_directories(dir / "user");
    fptest::writeFile(dir / "params.txt", "SpotMap = 0\n");
    const auto first =
        runBatch(dir / "user", "KRVS_BATCH_Trap_21", dir / "params.txt", input, dir / "once");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const fs::path output = dir / "once" / "inks.pdf";
    const auto read = fptest::runPythonScript(kTrapRecordValues, {output.string()});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    EXPECT_EQ(read.out, "page Gold [ 0 .2 .8 .1 ]\npage Teal [ .1234 0 .45 0 ]\n"
                        "trap Gold [ 0 .2 .8 .1 ]\ntrap Teal [ .1234 0 .45 0 ]\n");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", output.string()}).exitCode, 0);
    const auto second =
        runBatch(dir / "user", "KRVS_BATCH_Trap_21", dir / "params.txt", output, dir / "twice");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_TRUE(fptest::readFile(dir / "twice" / "inks.pdf") == fptest::readFile(output))
        << "the second run rewrote it";
}
