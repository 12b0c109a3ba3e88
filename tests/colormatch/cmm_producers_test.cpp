// Documents written the way other producers write them (qpdf, mutool, poppler/cairo, cairo,
// Pillow, Ghostscript's pdfwrite and ps2pdf, an appended revision, hand-made page trees), made
// here with the tools Debian ships, converted by the document run as the batch command runs it:
// with the shipped set (no RGB profile: RGB stays; spots kept) and with the same set converting
// spots and, from sRGB, every RGB colour (relative colorimetric with black point compensation).
// Oracles: qpdf --check, mutool draw and Ghostscript (checkAll); mutool trace and pdfimages -list
// for the spaces left; qpdf --json for markers; Ghostscript's tiffsep for the plates; lcms2's
// tificc over Ghostscript's RGB rendering for the colour of RGB art (CIEDE2000 through the press
// profile, tests/colormatch/delta_e.py).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/config_file.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// One page of 144 x 144 points: three RGB fills (bottom band), an RGB axial shading (middle
// band), an RGB image and a Gold spot fill (top band, left and right).
const char* kPage = R"(
1 0 0 setrgbcolor 0 0 48 48 rectfill
0.2 0.6 0.9 setrgbcolor 48 0 48 48 rectfill
0.9 0.8 0.1 setrgbcolor 96 0 48 48 rectfill
gsave 0 48 144 48 rectclip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 144 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.1] /C1 [0.1 0.3 0.8] /N 1 >> >> shfill
grestore
gsave 0 96 translate 72 48 scale
64 32 8 [64 0 0 32 0 0] { samples } false 3 colorimage
grestore
[/Separation /Gold /DeviceCMYK { dup 0 exch 0.6 mul 3 -1 roll 0 } ] setcolorspace 0.8 setcolor
72 96 72 48 rectfill
showpage
)";

// The image's samples: red rising across, blue down, green fixed.
const char* kRamp = R"(
/samples 6144 string def
0 1 2047 { /i exch def samples i 3 mul i 64 mod 4 mul put
           samples i 3 mul 1 add 96 put samples i 3 mul 2 add i 64 idiv 8 mul put } for
)";

// The page's art and a line of process-black text in one form that every page draws: the
// pages of such Ghostscript files reuse one form XObject.
std::string sharedFormProgram(int pages) {
    std::string art = kPage;
    art.replace(art.find("showpage"), 8, "0 0 0 1 setcmykcolor 78 124 moveto (Form) show");
    std::string ps = "%!PS\n<< /PageSize [144 144] >> setpagedevice\n";
    ps += kRamp;
    ps += "/Helvetica findfont 9 scalefont setfont\n/Art << /FormType 1 /BBox [0 0 144 144] "
          "/Matrix [1 0 0 1 0 0] /PaintProc { pop " +
          art + " } >> def\n";
    for (int i = 0; i < pages; ++i)
        ps += "Art execform showpage\n";
    return ps;
}

std::string pageProgram(int pages) {
    std::string ps = "%!PS\n<< /PageSize [144 144] >> setpagedevice\n";
    ps += kRamp;
    for (int i = 0; i < pages; ++i)
        ps += kPage;
    return ps;
}

// An EPS of RGB art (bottom band) and a Separation and a DeviceN fill (top band).
const char* kEps = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 144 144
1 0 0 setrgbcolor 0 0 48 48 rectfill
0.2 0.6 0.9 setrgbcolor 48 0 48 48 rectfill
0.9 0.8 0.1 setrgbcolor 96 0 48 48 rectfill
0.4 0.1 0.7 setrgbcolor 0 48 144 48 rectfill
[/Separation /Gold /DeviceCMYK { dup 0 exch 0.6 mul 3 -1 roll 0 } ] setcolorspace 0.8 setcolor
0 96 72 48 rectfill
[/DeviceN [/Gold /Teal] /DeviceCMYK { exch dup 0.6 mul exch 2 index 0.4 mul add 1 min 0 } ]
setcolorspace 0.5 0.7 setcolor
72 96 72 48 rectfill
showpage
)";

// An appended revision that redefines the page's Separation spaces in place (same object
// numbers): another ink, over RGB.
const char* kRedefine = R"(
var doc = new PDFDocument(scriptArgs[0]);
var spaces = doc.findPage(0).Resources.ColorSpace;
spaces.forEach(function (key, value) {
    if (!value.isArray() || value.get(0).toString() != "/Separation")
        return;
    value.put(1, doc.newName("Leaf"));
    value.put(2, doc.newName("DeviceRGB"));
    value.put(3, doc.addObject({FunctionType: 2, Domain: [0, 1], C0: [1, 1, 1],
                                C1: [0.1, 0.5, 0.2], N: 1}));
});
doc.save(scriptArgs[1], "incremental");
)";

// Runs the program; its output when it fails, else "".
std::string step(const std::vector<std::string>& argv) {
    const auto r = fptest::runProgram(argv);
    return r.exitCode == 0 ? "" : argv[0] + " failed: " + r.out;
}

std::string gsPdf(const fs::path& ps, const fs::path& out, const char* level = "1.7") {
    return step({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                 std::string("-dCompatibilityLevel=") + level, "-o", out.string(), ps.string()});
}

// The page as Ghostscript's pdfwrite writes it (in.pdf) and a two-page one (two.pdf).
std::string basePdf(const fs::path& dir) {
    fptest::writeFile(dir / "page.ps", pageProgram(1));
    fptest::writeFile(dir / "two.ps", pageProgram(2));
    std::string e = gsPdf(dir / "page.ps", dir / "in.pdf");
    return e.empty() ? gsPdf(dir / "two.ps", dir / "two.pdf") : e;
}

std::string producer(const char* kind, const fs::path& out) {
    return step({fptest::python3(),
                 (fptest::sourceDir() / "tests/colormatch/producers.py").string(), kind,
                 out.string()});
}

struct Producer {
    const char* name;
    // Makes dir/source.pdf; "" on success, else what went wrong.
    std::string (*make)(const fs::path& dir);
    // Pixel boxes (72 dpi, "x0:y0:x1:y1") of the first page that hold no RGB art.
    std::vector<std::string> notRGB;
    int pages;
};

// Names the row in test listings instead of its bytes.
void PrintTo(const Producer& p, std::ostream* os) {
    *os << p.name;
}

std::string viaQpdf(const fs::path& dir, std::vector<std::string> options) {
    const std::string e = basePdf(dir);
    if (!e.empty())
        return e;
    std::vector<std::string> argv = {"qpdf"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / "in.pdf").string());
    argv.push_back((dir / "source.pdf").string());
    return step(argv);
}

std::string viaMutoolClean(const fs::path& dir, std::vector<std::string> options) {
    const std::string e = basePdf(dir);
    if (!e.empty())
        return e;
    std::vector<std::string> argv = {"mutool", "clean"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / "in.pdf").string());
    argv.push_back((dir / "source.pdf").string());
    return step(argv);
}

const char* const kSpotBox = "72:0:144:48";

const Producer kProducers[] = {
    {"QpdfObjectStreams",
     [](const fs::path& d) { return viaQpdf(d, {"--object-streams=generate"}); },
     {kSpotBox},
     1},
    {"QpdfLinearized",
     [](const fs::path& d) { return viaQpdf(d, {"--linearize"}); },
     {kSpotBox},
     1},
    {"QpdfUncompressed",
     [](const fs::path& d) { return viaQpdf(d, {"--stream-data=uncompress"}); },
     {kSpotBox},
     1},
    {"QpdfQdf", [](const fs::path& d) { return viaQpdf(d, {"--qdf"}); }, {kSpotBox}, 1},
    {"MutoolGarbageCompressed",
     [](const fs::path& d) {
         return viaMutoolClean(d, {"-gggg", "-z"});
     },
     {kSpotBox},
     1},
    {"MutoolDecompressed",
     [](const fs::path& d) { return viaMutoolClean(d, {"-d"}); },
     {kSpotBox},
     1},
    {"MutoolMerged",
     [](const fs::path& d) {
         const std::string e = basePdf(d);
         return e.empty() ? step({"mutool", "merge", "-o", (d / "source.pdf").string(),
                                  (d / "in.pdf").string(), (d / "two.pdf").string()})
                          : e;
     },
     {kSpotBox},
     3},
    {"PopplerCairo",
     [](const fs::path& d) {
         const std::string e = basePdf(d);
         return e.empty() ? step({"pdftocairo", "-pdf", (d / "in.pdf").string(),
                                  (d / "source.pdf").string()})
                          : e;
     },
     {kSpotBox},
     1},
    // The group at half opacity and the soft-masked fill blend: their colour is not the
    // converted colour of one source colour.
    {"CairoGroupsAndSoftMasks",
     [](const fs::path& d) { return producer("cairo", d / "source.pdf"); },
     {"0:0:144:48"},
     1},
    {"PillowJpeg", [](const fs::path& d) { return producer("pil", d / "source.pdf"); }, {}, 1},
    {"PdfwriteLevel13",
     [](const fs::path& d) {
         fptest::writeFile(d / "page.ps", pageProgram(1));
         return gsPdf(d / "page.ps", d / "source.pdf", "1.3");
     },
     {kSpotBox},
     1},
    {"PdfwriteLevel17",
     [](const fs::path& d) {
         fptest::writeFile(d / "page.ps", pageProgram(1));
         return gsPdf(d / "page.ps", d / "source.pdf", "1.7");
     },
     {kSpotBox},
     1},
    {"PdfwriteOneFormOnEveryPage",
     [](const fs::path& d) {
         fptest::writeFile(d / "form.ps", sharedFormProgram(3));
         return gsPdf(d / "form.ps", d / "source.pdf");
     },
     {kSpotBox},
     3},
    {"Ps2pdfEpsWithSpots",
     [](const fs::path& d) {
         fptest::writeFile(d / "art.eps", kEps);
         return step(
             {"ps2pdf", "-dEPSCrop", (d / "art.eps").string(), (d / "source.pdf").string()});
     },
     {"0:0:144:48"},
     1},
    {"AppendedRevisionRedefinesASpace",
     [](const fs::path& d) {
         std::string e = basePdf(d);
         if (!e.empty())
             return e;
         fs::copy_file(d / "in.pdf", d / "source.pdf");
         fptest::writeFile(d / "redefine.js", kRedefine);
         return step({"mutool", "run", (d / "redefine.js").string(), (d / "source.pdf").string(),
                      (d / "source.pdf").string()});
     },
     {kSpotBox},
     1},
    {"ResourcesOnThePagesNode",
     [](const fs::path& d) { return producer("inherited", d / "source.pdf"); },
     {kSpotBox},
     2},
    {"ContentsSplitBetweenTokens",
     [](const fs::path& d) { return producer("split", d / "source.pdf"); },
     {},
     1},
    {"Type3GlyphsSetTheirColour",
     [](const fs::path& d) { return producer("type3", d / "source.pdf"); },
     {"0:0:72:48"},
     1},
};

// The colour-space families mutool trace reports for what the pages paint. What soft masks
// paint only gives them their values and stays in its source spaces.
std::set<std::string> tracedSpaces(const fs::path& file) {
    std::set<std::string> out;
    const auto r = fptest::runProgram({"mutool", "trace", file.string()});
    static const std::regex re("colorspace=\"([^\"(]*)");
    std::istringstream lines(r.out);
    std::string line;
    int inMask = 0;
    while (std::getline(lines, line)) {
        if (line.find("<clip_mask") != std::string::npos)
            ++inMask;
        else if (line.find("</clip_mask>") != std::string::npos)
            --inMask;
        std::smatch m;
        if (inMask == 0 && std::regex_search(line, m, re))
            out.insert(m[1].str());
    }
    if (r.exitCode != 0)
        out.insert("(mutool trace failed)");
    return out;
}

// What mutool trace says the first page paints.
std::string painted(const fs::path& file) {
    const auto r = fptest::runProgram({"mutool", "trace", file.string(), "1"});
    const size_t page = r.out.find("<page ");
    return page == std::string::npos ? "(no page) " + r.out : r.out.substr(page);
}

// The colour operators the glyph descriptions of the file's Type 3 fonts use (mutool trace
// does not look into them).
std::set<std::string> glyphColourOperators(const fs::path& file) {
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import base64,json,re,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json=2','--json-stream-data=inline',"
         "'--decode-level=generalized',sys.argv[1]],capture_output=True,check=True).stdout)\n"
         "objs=j['qpdf'][1]\n"
         "ops=set()\n"
         "def get(v):\n"
         "  return objs.get('obj:'+v,{}).get('value',objs.get('obj:'+v)) "
         "if isinstance(v,str) and v.endswith(' R') else v\n"
         "for o in objs.values():\n"
         "  d=o.get('value') if isinstance(o,dict) else None\n"
         "  if not isinstance(d,dict) or d.get('/Subtype')!='/Type3': continue\n"
         "  procs=get(d.get('/CharProcs',{}))\n"
         "  for ref in procs.values():\n"
         "    data=base64.b64decode(objs['obj:'+ref]['stream']['data']).decode('latin-1')\n"
         "    ops.update(re.findall(r'(?<![^\\s])(rg|RG|k|K|g|G|sc|SC|scn|SCN)(?![^\\s])',data))\n"
         "print(' '.join(sorted(ops)))\n",
         file.string()});
    std::set<std::string> out;
    std::istringstream words(r.out);
    for (std::string w; words >> w;)
        out.insert(w);
    if (r.exitCode != 0)
        out.insert("(qpdf failed)");
    return out;
}

// pdfimages -list's colour column.
std::set<std::string> listedImageSpaces(const fs::path& file) {
    std::set<std::string> out;
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::istringstream lines(r.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (++row <= 2)
            continue;
        std::istringstream cols(line);
        std::string c[6];
        for (auto& s : c)
            cols >> s;
        if (c[2] == "image" || c[2] == "smask" || c[2] == "stencil")
            out.insert(c[2] == "image" ? c[5] : c[2]);
    }
    if (r.exitCode != 0)
        out.insert("(pdfimages failed)");
    return out;
}

// Plate names Ghostscript's tiffsep makes for the file.
std::set<std::string> plateNames(const fs::path& file, const fs::path& dir) {
    std::set<std::string> out;
    for (const SepPlates& page : readTiffsepPlates(file, dir))
        for (const auto& [ink, plate] : page)
            if (!blank(plate))
                out.insert(ink);
    return out;
}

const std::set<std::string> kProcess = {"Cyan", "Magenta", "Yellow", "Black"};

struct Converted {
    bool ok = false;
    std::string messages;
    AnyInfo info;
};

// The document run over the file as the batch command runs it, saved to target.
void convert(const fs::path& source, const fs::path& target, CmmPara& set, const fs::path& temp,
             Converted& out) {
    bindHost();
    PDFColMatch tool(FilePath(source.c_str()), FilePath(target.c_str()), FilePath(temp.c_str()),
                     &out.info, nullptr, nullptr, FilePath());
    const int32_t pages = tool.numPages();
    int32_t used = 0;
    out.ok = pages > 0 && tool.run(&set, &used, 0, pages - 1, kColourMatchSwitches, "", 0);
    out.ok = tool.save(PDFTool::Save::Full) && out.ok;
    out.messages = messages(out.info);
}

enum class SetKind { Shipped, SpotsAndRGB };

// The shipped set; or the same with spots converted, RGB from sRGB at relative colorimetric
// with black point compensation and no gray rule, so that lcms2 defines every RGB colour.
std::unique_ptr<CmmPara> loadSet(SetKind kind, const fs::path& dir) {
    std::string text =
        fptest::readFile(fptest::sourceDir() / "resources/ColorManagement/Standard EURO");
    if (kind == SetKind::SpotsAndRGB) {
        for (const auto& [from, to] :
             std::vector<std::pair<std::string, std::string>>{{"SPOT_MAP=0", "SPOT_MAP=1"},
                                                              {"RI_RGB_IMAGE=2", "RI_RGB_IMAGE=1"},
                                                              {"RGB2GRAY=1", "RGB2GRAY=0"}}) {
            const size_t at = text.find(from);
            if (at == std::string::npos)
                return nullptr;
            text.replace(at, from.size(), to);
        }
    }
    const fs::path file = dir / "set.txt";
    fptest::writeFile(file, text);
    ConfigFile config;
    if (config.Read(file.c_str()) != ConfigFile::kOk)
        return nullptr;
    bool ok = false;
    const std::string profiles = (fptest::binaryDir() / "resources/profiles").string() + "/";
    auto set = std::make_unique<CmmPara>(config, &ok, profiles.c_str());
    if (!ok)
        return nullptr;
    if (kind == SetKind::SpotsAndRGB) {
        set->setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        set->setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
    }
    return set;
}

const char* const kMarkers[] = {"/KRVSCMM\"", "/KRVSCMYK\"", "/KRVSCMMDone\"",
                                "/KRVS_RI\"", "/KRVS_BM\"",  "/KRVS_OP\""};

class Producers : public ::testing::TestWithParam<Producer> {};

} // namespace

TEST_P(Producers, ConvertIntoProcessAndKeptSpotsOnly) {
    const Producer& p = GetParam();
    fptest::TempDir dir;
    const fs::path source = dir / "source.pdf";
    ASSERT_EQ(p.make(dir.path()), "");
    // The producer's file itself is sound and paints RGB.
    ASSERT_EQ(qpdfCheck(source), "");
    ASSERT_TRUE(tracedSpaces(source).count("DeviceRGB") || listedImageSpaces(source).count("rgb"));
    const std::set<std::string> glyphOps = glyphColourOperators(source);
    EXPECT_EQ(glyphOps.count("rg"), std::string(p.name).rfind("Type3", 0) == 0 ? 1u : 0u);
    const std::set<std::string> sourcePlates = plateNames(source, dir / "source-plates");
    ASSERT_FALSE(sourcePlates.empty());

    for (SetKind kind : {SetKind::Shipped, SetKind::SpotsAndRGB}) {
        const bool spots = kind == SetKind::SpotsAndRGB;
        SCOPED_TRACE(spots ? "spots and RGB converted" : "shipped set");
        const std::string tag = spots ? "spots" : "shipped";
        auto set = loadSet(kind, dir.path());
        ASSERT_TRUE(set);
        const fs::path out = dir / (tag + ".pdf");
        Converted run;
        convert(source, out, *set, dir.path(), run);
        std::printf("%s, %s: %s", p.name, tag.c_str(), run.messages.c_str());
        EXPECT_TRUE(run.ok) << run.messages;
        EXPECT_FALSE(run.info.hasErrors()) << run.messages;
        // The report counts the objects and images converted; the shipped set has no RGB
        // profile and may find nothing to convert.
        const auto objects = messageTexts(run.info, 1005);
        const auto images = messageTexts(run.info, 1004);
        if (spots || !hasMessage(run.info, 1006)) {
            ASSERT_EQ(objects.size(), 1u) << run.messages;
            ASSERT_EQ(images.size(), 1u) << run.messages;
            EXPECT_GT(std::stoi(objects[0]) + std::stoi(images[0]), 0) << run.messages;
        }
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(fptest::runProgram({"qpdf", "--show-npages", out.string()}).out,
                  std::to_string(p.pages) + "\n");
        const std::string json = qpdfJson(out);
        ASSERT_FALSE(json.empty());
        for (const char* marker : kMarkers)
            EXPECT_EQ(json.find(marker), std::string::npos) << marker;

        // A second run over the result finds nothing to convert (also in the glyphs of a Type 3
        // font that set their own colours, under the overprint state the first run wrote).
        {
            Converted again;
            convert(out, dir / (tag + "-again.pdf"), *set, dir.path(), again);
            EXPECT_TRUE(again.ok) << again.messages;
            EXPECT_TRUE(hasMessage(again.info, 1006)) << again.messages;
            const auto convertedAgain = messageTexts(again.info, 1005);
            EXPECT_TRUE(convertedAgain.empty() || std::stoi(convertedAgain[0]) == 0)
                << again.messages;
        }

        // The shipped set keeps the source's spots; the other leaves process plates alone.
        const std::set<std::string> plates = plateNames(out, dir / (tag + "-plates"));
        std::set<std::string> want = kProcess;
        if (!spots)
            for (const std::string& ink : sourcePlates)
                if (!kProcess.count(ink))
                    want.insert(ink);
        for (const std::string& ink : plates)
            EXPECT_TRUE(want.count(ink)) << ink;
        for (const std::string& ink : want) {
            if (!kProcess.count(ink)) {
                EXPECT_TRUE(plates.count(ink)) << ink;
            }
        }
        if (!spots)
            continue;

        // With every RGB slot set only CMYK, gray and separations are painted.
        for (const std::string& space : tracedSpaces(out))
            EXPECT_TRUE(space == "DeviceCMYK" || space == "DeviceGray" || space == "Separation" ||
                        space == "DeviceN")
                << space;
        for (const std::string& op : glyphColourOperators(out))
            EXPECT_TRUE(op != "rg" && op != "RG") << op;
        for (const std::string& space : listedImageSpaces(out))
            EXPECT_TRUE(space == "cmyk" || space == "gray" || space == "sep" || space == "devn" ||
                        space == "smask" || space == "stencil")
                << space;

        // RGB art against lcms2's conversion of Ghostscript's RGB rendering of the first page.
        const fs::path rgb = dir / "rgb.tif", ref = dir / "ref.tif", ours = dir / "ours.tif";
        ASSERT_EQ(step({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72", "-dLastPage=1",
                        "-sDEVICE=tiff24nc", "-o", rgb.string(), source.string()}),
                  "");
        ASSERT_EQ(step({"tificc", "-n", "-i", kSRGB, "-o", fogra(), "-t", "1", "-b", rgb.string(),
                        ref.string()}),
                  "");
        ASSERT_EQ(step({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72", "-dLastPage=1",
                        "-sDEVICE=tiff32nc", "-o", ours.string(), out.string()}),
                  "");
        const Stats s = deltaE(fogra(), ref, ours, rgb, p.notRGB);
        std::printf("%s: against tificc mean %.3f p99 %.3f\n", p.name, s.mean, s.p99);
        EXPECT_LE(s.mean, 1.0);
        EXPECT_LE(s.p99, 3.0);
    }
}

// A page whose content streams end inside tokens ("r" + "g", "0." + "9") is damaged: PDF lets
// streams end between tokens only, and readers disagree on it. The run fails with the content's
// message and the page paints what it painted (mutool trace), the source file untouched.
TEST(CMMProducers, ContentsSplitInsideTokensAreReportedAndLeftAsTheyWere) {
    fptest::TempDir dir;
    const fs::path source = dir / "source.pdf";
    ASSERT_EQ(producer("splittoken", source), "");
    const std::string before = fptest::readFile(source);
    for (SetKind kind : {SetKind::Shipped, SetKind::SpotsAndRGB}) {
        auto set = loadSet(kind, dir.path());
        ASSERT_TRUE(set);
        const fs::path out = dir / "out.pdf";
        Converted run;
        convert(source, out, *set, dir.path(), run);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(hasMessage(run.info, 200)) << run.messages;
        EXPECT_FALSE(hasMessage(run.info, 1007, "Contents")) << run.messages;
        EXPECT_FALSE(hasMessage(run.info, 1005)) << run.messages;
        EXPECT_EQ(fptest::readFile(source), before);
        if (fs::exists(out)) {
            EXPECT_EQ(painted(out), painted(source));
        }
    }
}

// A Type 3 font shared by a page of the run and a page outside it: the page of the run draws
// a copy whose d0 glyph paints CMYK; the d1 glyph (painted in the text's colour) is the font's
// own; the page outside keeps the font, glyphs and all.
TEST(CMMProducers, Type3GlyphsConvertInACopyOfTheFont) {
    Engine e(2);
    CosDoc c = e.doc.cos();
    CosObj procs = dict(c, true);
    CosObj own = stream(c, "1000 0 d0 0.2 0.6 0.9 rg 0 0 1000 1000 re f\n", dict(c));
    CosObj plain = stream(c, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f\n", dict(c));
    CosDictPutKeyString(procs, "own", own);
    CosDictPutKeyString(procs, "plain", plain);
    CosObj font = dict(c, true);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", name(c, "Type3"));
    CosDictPutKeyString(font, "FontBBox", numbers(c, {0, 0, 1000, 1000}));
    CosDictPutKeyString(font, "FontMatrix", numbers(c, {0.001, 0, 0, 0.001, 0, 0}));
    CosDictPutKeyString(font, "CharProcs", procs);
    CosObj encoding = dict(c);
    CosObj differences = CosNewArray(c, false, 3);
    CosArrayPut(differences, 0, integer(c, 97));
    CosArrayPut(differences, 1, name(c, "own"));
    CosArrayPut(differences, 2, name(c, "plain"));
    CosDictPutKeyString(encoding, "Differences", differences);
    CosDictPutKeyString(font, "Encoding", encoding);
    CosDictPutKeyString(font, "FirstChar", integer(c, 97));
    CosDictPutKeyString(font, "LastChar", integer(c, 98));
    CosDictPutKeyString(font, "Widths", numbers(c, {1000, 1000}));
    for (int p = 0; p < 2; ++p) {
        resourcesWith(e.doc, p, "Font", "F1", font);
        setContents(e.doc, p, "0 1 0 rg BT /F1 48 Tf 10 10 Td (ab) Tj ET BT /F1 24 Tf (a) Tj ET\n");
    }
    const fs::path before = e.dir / "before.pdf";
    e.doc.save(before);
    ASSERT_TRUE(e.run(0, 0)) << messages(e.info);
    const fs::path after = e.dir / "after.pdf";
    e.doc.save(after);
    EXPECT_EQ(checkAll(after), "");
    const std::string json = qpdfJson(after);
    for (const char* marker : kMarkers)
        EXPECT_EQ(json.find(marker), std::string::npos) << marker;
    EXPECT_EQ(pageTree(after, 1), pageTree(before, 1));

    CosObj drawn = resourceOf(e.doc, 0, "Font", "F1");
    ASSERT_EQ(CosObjGetType(drawn), CosDict);
    EXPECT_FALSE(CosObjEqual(drawn, font));
    EXPECT_TRUE(CosObjEqual(resourceOf(e.doc, 1, "Font", "F1"), font));
    CosObj drawnProcs = CosDictGetKeyString(drawn, "CharProcs");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(drawnProcs, "plain"), plain));
    const std::string glyph = streamData(CosDictGetKeyString(drawnProcs, "own"));
    EXPECT_EQ(glyph.find(" rg"), std::string::npos) << glyph;
    const auto k = colours(glyph, "k");
    ASSERT_EQ(k.size(), 1u) << glyph;
    const auto want = transicc(kSRGB, fogra(), 1, {0.2, 0.6, 0.9});
    ASSERT_EQ(want.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(k[0][i], want[i], 1.0 / 255) << glyph;
    // The font's own glyph stays as it was.
    EXPECT_EQ(streamData(own), "1000 0 d0 0.2 0.6 0.9 rg 0 0 1000 1000 re f\n");
}

INSTANTIATE_TEST_SUITE_P(CMMProducers, Producers, ::testing::ValuesIn(kProducers),
                         [](const ::testing::TestParamInfo<Producer>& info) {
                             return std::string(info.param.name);
                         });

// Colours written with more decimals than the rewrite writes, as LuaTeX writes them, run through
// the shipped set: an RGB within the gray rule's tolerance of a black, and a Lab black, become
// a black at or above the set's black limit, which overprints the cyan below it; an RGB that no
// profile converts and whose three written decimals are within the tolerance becomes its gray.
// A second run over the result converts nothing and writes the same objects (qpdf --qdf).
// Oracles: qpdf --qdf of the two outputs, Ghostscript's tiffsep plates of the first.
TEST(CMMProducerDecimals, NeutralsAreWrittenAsASecondRunLeavesThem) {
    struct Case {
        const char* label;
        bool rgbStays; // the set converts no RGB graphics
        const char* colour;
        std::array<double, 4> plates; // Cyan, Magenta, Yellow, Black inside the square
    };
    const Case cases[] = {
        {"RGB near a black", false, "0.00299835 0.00262451 0.00217438 rg", {1, 0, 0, 0.997}},
        {"Lab black", false, "/L cs 0 0 0 sc", {1, 0, 0, 1}},
        {"unconverted RGB neutral in three decimals",
         true,
         "0.0534363 0.0516052 0.0534668 rg",
         {0, 0, 0, 0.947}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fptest::TempDir dir;
        const fs::path source = dir / "source.pdf";
        {
            TestDoc doc;
            CosDoc d = doc.cos();
            CosObj white = dict(d);
            CosDictPutKeyString(white, "WhitePoint", numbers(d, {0.9642, 1, 0.8249}));
            CosObj lab = CosNewArray(d, false, 2);
            CosArrayPut(lab, 0, name(d, "Lab"));
            CosArrayPut(lab, 1, white);
            resourcesWith(doc, 0, "ColorSpace", "L", lab);
            setContents(doc, 0,
                        std::string("1 0 0 0 k 0 0 216 216 re f\n") + c.colour +
                            " 36 36 144 144 re f\n");
            doc.save(source);
        }
        auto set = loadSet(SetKind::Shipped, dir.path());
        ASSERT_TRUE(set);
        if (c.rgbStays)
            set->profileUse[CmmPara::kRGBGraphic] = false;
        const fs::path first = dir / "first.pdf";
        const fs::path second = dir / "second.pdf";
        Converted run;
        convert(source, first, *set, dir.path(), run);
        ASSERT_TRUE(run.ok) << run.messages;
        ASSERT_EQ(checkAll(first), "");
        Converted again;
        convert(first, second, *set, dir.path(), again);
        ASSERT_TRUE(again.ok) << again.messages;
        EXPECT_TRUE(hasMessage(again.info, 1006)) << again.messages;
        EXPECT_FALSE(hasMessage(again.info, 1005)) << again.messages;
        auto qdf = [&](const fs::path& file) {
            const fs::path out = dir / (file.stem().string() + "-qdf.pdf");
            const auto r =
                fptest::runProgram({"qpdf", "--qdf", "--static-id", file.string(), out.string()});
            return r.exitCode == 0 ? fptest::readFile(out) : "qpdf failed: " + r.out;
        };
        // The first line where the two differ, else "".
        auto firstDifference = [](const std::string& a, const std::string& b) -> std::string {
            if (a == b)
                return "";
            std::istringstream la(a), lb(b);
            std::string x, y;
            for (int line = 1;; ++line) {
                const bool gotX = static_cast<bool>(std::getline(la, x));
                const bool gotY = static_cast<bool>(std::getline(lb, y));
                if (!gotX || !gotY || x != y)
                    return "line " + std::to_string(line) + ": " + (gotX ? x : "(end)") + " | " +
                           (gotY ? y : "(end)");
            }
        };
        EXPECT_EQ(firstDifference(qdf(first), qdf(second)), "");
        const auto p = platesAt(first, dir.path(), {{54, 342}});
        for (int i = 0; i < 4; ++i) {
            const char* plate = i == 0 ? "Cyan" : i == 1 ? "Magenta" : i == 2 ? "Yellow" : "Black";
            ASSERT_EQ(p.count(plate), 1u) << plate;
            EXPECT_NEAR(p.at(plate)[0], c.plates[static_cast<size_t>(i)], 2.5 / 255) << plate;
        }
    }
}

namespace {

// A 1-bit scan (text and a black block, 600 x 400 at 150 dpi) as img2pdf (a G4 TIFF), Pillow and
// Ghostscript's rewrite of img2pdf's file store it, CCITT fax encoded; and the same pixels as an
// 8-bit gray image (img2pdf of a PNG), which converts as every 8-bit image does.
const char* const kMakeScans = R"(
import subprocess, sys
from PIL import Image, ImageDraw, ImageFont
d = sys.argv[1]
im = Image.new('1', (600, 400), 1)
g = ImageDraw.Draw(im)
font = ImageFont.truetype('/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf', 24)
for y in range(20, 360, 30):
    g.text((20, y), 'the quick brown fox %d jumps' % y, fill=0, font=font)
g.rectangle((380, 150, 560, 330), fill=0)
im.save(d + '/scan.tif', compression='group4', dpi=(150, 150))
def run(*a):
    subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
run('tiffcp', '-c', 'g4', '-r', '10000', d + '/scan.tif', d + '/strip.tif')
run('img2pdf', '-o', d + '/img2pdf.pdf', d + '/strip.tif')
im.save(d + '/pillow.pdf', resolution=150)
run('gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
    '-o', d + '/gs.pdf', d + '/img2pdf.pdf')
im.convert('L').save(d + '/gray.png', dpi=(150, 150))
run('img2pdf', '-o', d + '/gray.pdf', d + '/gray.png')
)";

// Whether the CMYK renders of two files, by mutool draw and by Ghostscript at the images' own
// resolution, are equal pixel for pixel, and paint two colours (white and the black's colour;
// with a fourth argument, images that the renderers smooth, any colours with a dark one);
// "" when so, else what differs.
const char* const kSameRenders = R"(
import subprocess, sys
import numpy as np
from PIL import Image
def mutool(pdf, out):
    subprocess.run(['mutool', 'draw', '-q', '-r', '150', '-c', 'cmyk', '-o', out, pdf], check=True,
                   stderr=subprocess.DEVNULL)
    raw = open(out, 'rb').read()
    end = raw.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in raw[:end].split(b'\n')[1:-2])
    w, h = int(head[b'WIDTH']), int(head[b'HEIGHT'])
    return np.frombuffer(raw[end:end + w * h * 4], np.uint8).reshape(h, w, 4)
def gs(pdf, out):
    subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=tiff32nc', '-r150',
                    '-o', out, pdf], check=True)
    return np.array(Image.open(out))
a, b, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
for name, render, kind in (('mutool', mutool, 'pam'), ('gs', gs, 'tif')):
    x = render(a, tmp + '/a.' + kind)
    y = render(b, tmp + '/b.' + kind)
    if x.shape != y.shape:
        print(name, 'sizes', x.shape, y.shape)
        continue
    differ = int((x != y).any(axis=2).sum())
    colours = np.unique(x.reshape(-1, 4), axis=0)
    smoothed = len(sys.argv) > 4
    if differ or (not smoothed and len(colours) != 2) or colours[:, 3].max() < 128:
        print(name, differ, 'pixels differ; colours', colours.tolist()[:4])
)";

// pdfimages -list's colour, bits and encoding of the file's first image.
std::string listedImage(const fs::path& file) {
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::istringstream lines(r.out);
    std::string line;
    for (int row = 0; std::getline(lines, line);)
        if (++row == 3) {
            std::istringstream cols(line);
            std::string c[9];
            for (auto& s : c)
                cols >> s;
            return c[5] + " " + c[7] + " " + c[8];
        }
    return "(no image) " + r.out;
}

// The fax data of the file's first image and its parameters, as pdfimages -ccitt writes them.
std::string faxData(const fs::path& file, const fs::path& dir) {
    const fs::path prefix = dir / (file.stem().string() + "-fax");
    const auto r = fptest::runProgram({"pdfimages", "-ccitt", file.string(), prefix.string()});
    const fs::path data = prefix.string() + "-000.ccitt";
    const fs::path params = prefix.string() + "-000.params";
    if (r.exitCode != 0 || !fs::exists(data) || !fs::exists(params))
        return "(no fax data) " + r.out;
    return fptest::readFile(params) + fptest::readFile(data);
}

// Runs the script that makes the 1-bit files and their 8-bit gray twin "gray.pdf" in dir, reads
// the shipped set and converts the twin into grayOut.
void makeWithGrayConverted(const char* script, const fs::path& dir, std::unique_ptr<CmmPara>& set,
                           const fs::path& grayOut) {
    const auto made = fptest::runProgram({fptest::python3(), "-c", script, dir.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    set = loadSet(SetKind::Shipped, dir);
    ASSERT_TRUE(set);
    Converted gray;
    convert(dir / "gray.pdf", grayOut, *set, dir, gray);
    ASSERT_TRUE(gray.ok) << gray.messages;
}

} // namespace

// A 1-bit image holds two values: each is converted once and the image keeps its samples and
// their fax encoding, naming the two colours; it paints the pixels the 8-bit road gives the same
// scan, in mutool's and in Ghostscript's rendering.
TEST(CMMProducers, OneBitScansKeepTheirFaxDataAndPaintTheConvertedColours) {
    fptest::TempDir dir;
    std::unique_ptr<CmmPara> set;
    const fs::path grayOut = dir / "gray-converted.pdf";
    ASSERT_NO_FATAL_FAILURE(makeWithGrayConverted(kMakeScans, dir.path(), set, grayOut));
    ASSERT_EQ(listedImage(grayOut), "cmyk 8 image");
    for (const char* producer : {"img2pdf", "pillow", "gs"}) {
        SCOPED_TRACE(producer);
        const fs::path source = dir / (std::string(producer) + ".pdf");
        const fs::path out = dir / (std::string(producer) + "-converted.pdf");
        ASSERT_EQ(listedImage(source), "gray 1 ccitt");
        Converted run;
        convert(source, out, *set, dir.path(), run);
        ASSERT_TRUE(run.ok) << run.messages;
        EXPECT_TRUE(hasMessage(run.info, 1005)) << run.messages;
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(listedImage(out), "index 1 ccitt");
        EXPECT_TRUE(faxData(out, dir.path()) == faxData(source, dir.path()));
        const auto same = fptest::runProgram({fptest::python3(), "-c", kSameRenders, out.string(),
                                              grayOut.string(), dir.path().string()});
        EXPECT_EQ(same.exitCode, 0) << same.out;
        EXPECT_EQ(same.out, "");
    }
}

namespace {

// Letters of scanned text as small 1-bit images drawn inline (as Ghostscript writes images of
// a few hundred bytes): fax encoded, Flate encoded with a predictor, and one with an inverted
// Decode array; and the same pixels as 8-bit gray images (0 and 255), which convert as every
// 8-bit image does.
const char* const kMakeInlineScans = R"(
import subprocess, sys
from PIL import Image, ImageDraw, ImageFont
d = sys.argv[1]
font = ImageFont.truetype('/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf', 40)
def page(depth):
    ps = ['%!PS', '<< /PageSize [288 192] >> setpagedevice', '/DeviceGray setcolorspace']
    for k in range(12):
        im = Image.new('1', (64, 64), 1)
        ImageDraw.Draw(im).text((4, 8), 'abcdefghijkl'[k] + 'ABCDEFGHIJKL'[k], fill=0, font=font)
        inverted = k == 5
        if inverted:
            im = im.point(lambda v: 255 - v)
        data = (im if depth == 1 else im.convert('L')).tobytes().hex()
        decode = '[1 0]' if inverted else '[0 1]'
        ps.append('gsave %d %d translate 40 40 scale << /ImageType 1 /Width 64 /Height 64 '
                  '/BitsPerComponent %d /Decode %s /ImageMatrix [64 0 0 -64 0 64] '
                  '/DataSource <%s> >> image grestore' % (k % 6 * 48 + 10, k // 6 * 48 + 20,
                                                          depth, decode, data))
    ps.append('showpage')
    return '\n'.join(ps) + '\n'
open(d + '/one.ps', 'w').write(page(1))
open(d + '/eight.ps', 'w').write(page(8))
def gs(out, source, *options):
    subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
                    '-dAutoFilterGrayImages=false', '-dGrayImageFilter=/FlateEncode', *options,
                    '-o', d + '/' + out, d + '/' + source], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
gs('fax.pdf', 'one.ps')
gs('flate.pdf', 'one.ps', '-dAutoFilterMonoImages=false', '-dMonoImageFilter=/FlateEncode')
gs('gray.pdf', 'eight.ps')
)";

// The inline images of a file's content, as mutool shows the page's content: how many begin
// and how many of them are 1-bit images in an Indexed space.
std::pair<int, int> inlineImages(const fs::path& file) {
    const auto r = fptest::runProgram({"mutool", "show", "-b", file.string(), "pages/1/Contents"});
    int images = 0, indexed = 0;
    for (size_t at = r.out.find("BI"); at != std::string::npos; at = r.out.find("BI", at + 2)) {
        const size_t id = r.out.find("ID", at);
        if ((at > 0 && !std::isspace(static_cast<unsigned char>(r.out[at - 1]))) ||
            id == std::string::npos)
            continue;
        const std::string head = r.out.substr(at, id - at);
        ++images;
        if (head.find("/BPC 1") != std::string::npos &&
            head.find("/Indexed /DeviceCMYK 1") != std::string::npos)
            ++indexed;
    }
    return {images, indexed};
}

} // namespace

// Small 1-bit inline images convert as 1-bit image XObjects do: each of their two values once,
// the image keeping its samples and naming the two colours, inline; they paint the pixels the
// 8-bit road gives the same letters, in mutool's and in Ghostscript's rendering.
TEST(CMMProducers, OneBitInlineImagesPaintTheConvertedColoursOfTheirTwoValues) {
    fptest::TempDir dir;
    std::unique_ptr<CmmPara> set;
    const fs::path grayOut = dir / "gray-converted.pdf";
    ASSERT_NO_FATAL_FAILURE(makeWithGrayConverted(kMakeInlineScans, dir.path(), set, grayOut));
    for (const char* encoding : {"fax", "flate"}) {
        SCOPED_TRACE(encoding);
        const fs::path source = dir / (std::string(encoding) + ".pdf");
        const fs::path out = dir / (std::string(encoding) + "-converted.pdf");
        ASSERT_EQ(inlineImages(source), std::make_pair(12, 0));
        Converted run;
        convert(source, out, *set, dir.path(), run);
        ASSERT_TRUE(run.ok) << run.messages;
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(inlineImages(out), std::make_pair(12, 12));
        const auto same = fptest::runProgram({fptest::python3(), "-c", kSameRenders, out.string(),
                                              grayOut.string(), dir.path().string(), "smoothed"});
        EXPECT_EQ(same.exitCode, 0) << same.out;
        EXPECT_EQ(same.out, "");
    }
}
