// The trapping batch command in the real plug-in under `fphost batch`: set names, the shipped
// default set and the user's own sets, retrapping, pages already trapped, spot colours kept
// without mapping, spot names of any text, and the processing log.
#include "tools/trapping/pdf_batch_trap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/trap_ink.h"
#include "support/test_support.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}

// Cyan beside magenta, or the spot "Gold" beside magenta.
fs::path makeInput(const fs::path& dir, bool spot) {
    const fs::path file = dir / (spot ? "gold.pdf" : "art.pdf");
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
    CosObj spaces = dict(cos);
    pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "ColorSpace", spaces);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents",
               stream(cos,
                      spot ? "/CS0 cs 1 scn 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n"
                           : "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n",
                      CosNewNull()));
    doc.save(file);
    return file;
}

struct BatchResult {
    int exitCode;
    std::string out;
};

BatchResult batch(const fs::path& dir, const fs::path& input, const char* params,
                  const fs::path& user, const char* outName = "out",
                  const char* command = "KRVS_BATCH_Trap_21") {
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(), fphostPath(),
                                     "batch", command};
    if (params) {
        const fs::path p = dir / "params.txt";
        std::ofstream(p) << params << "\n";
        argv.push_back("--params");
        argv.push_back(p.string());
    }
    argv.push_back("-o");
    argv.push_back((dir / outName).string());
    argv.push_back(input.string());
    auto r = fptest::runProgram(argv);
    return {r.exitCode, r.out};
}

std::string pageContents(const fs::path& file) {
    TestDoc doc(file);
    CosObj c = pdfDictGet(doc.page(0), "Contents");
    std::string all;
    if (CosObjGetType(c) == CosStream)
        return streamData(c);
    for (int i = 0; CosObjGetType(c) == CosArray && i < CosArrayLength(c); ++i)
        all += streamData(CosArrayGet(c, i));
    return all;
}

// The inks tiffsep separates the page into.
std::vector<std::string> platesOf(const fs::path& pdf, const fs::path& folder) {
    fs::create_directories(folder);
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r36",
                        "-sOutputFile=" + (folder / "p.tif").string(), pdf.string()});
    std::vector<std::string> inks;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 6 && n.rfind("p(", 0) == 0)
            inks.push_back(n.substr(2, n.size() - 7));
    }
    std::sort(inks.begin(), inks.end());
    return inks;
}

// The lines of plate_values.py: "x y ink amount", the ink's name may hold blanks, x as the
// command line gave it.
struct PlateLine {
    double x;
    std::string ink;
    int amount;
};

std::vector<PlateLine> plateLines(const std::string& out) {
    std::vector<PlateLine> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find(' '), second = line.find(' ', first + 1);
        const size_t last = line.rfind(' ');
        if (first == std::string::npos || second == std::string::npos || last <= second)
            continue;
        result.push_back({std::atof(line.substr(0, first).c_str()),
                          line.substr(second + 1, last - second - 1),
                          std::atoi(line.c_str() + last + 1)});
    }
    return result;
}

// Ink amounts (1/10000) tiffsep finds at a point of page 1, by plate name.
std::map<std::string, int> platesAt(const fs::path& pdf, const fs::path& folder, double x,
                                    double y) {
    const auto r = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/trapping/plate_values.py").string(),
         pdf.string(), folder.string(), "600", std::to_string(x), std::to_string(y)});
    std::map<std::string, int> amounts;
    for (const PlateLine& p : plateLines(r.out))
        amounts[p.ink] = p.amount;
    return amounts;
}

// The same for several points of one row y, in their order, from one separation of the page.
std::vector<std::map<std::string, int>> platesAtPoints(const fs::path& pdf, const fs::path& folder,
                                                       const std::vector<double>& xs, double y) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/trapping/plate_values.py").string(),
        pdf.string(), folder.string(), "600"};
    for (double x : xs) {
        argv.push_back(std::to_string(x));
        argv.push_back(std::to_string(y));
    }
    const auto r = fptest::runProgram(argv);
    std::vector<std::map<std::string, int>> amounts(xs.size());
    for (const PlateLine& p : plateLines(r.out))
        for (size_t i = 0; i < xs.size(); ++i)
            if (std::fabs(xs[i] - p.x) < 1e-3)
                amounts[i][p.ink] = p.amount;
    return amounts;
}

// What mutool says drawing the file beyond its page line and the build's missing colour
// management.
std::string mutoolComplaints(const fs::path& pdf) {
    const auto r = fptest::runProgram({"mutool", "draw", "-o", "/dev/null", pdf.string()});
    std::istringstream lines(r.out);
    std::string line, complaints;
    while (std::getline(lines, line))
        if (line.rfind("page ", 0) != 0 &&
            line.find("ICC support is not available") == std::string::npos)
            complaints += line + "\n";
    return complaints;
}

// The ink summary the separation tool shows for page 1 ("CY+1"), with the program's own
// interpreter reading the page.
std::string inkSummary(const fs::path& pdf, const fs::path& temp) {
    TestDoc doc(pdf);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(temp.c_str()), &info, nullptr, nullptr, FilePath());
    SColTable inks(20);
    tool.getUsedColors(&inks, 0, 0);
    std::string text = inks.getInkSummary();
    for (int i = 0; i < inks.getCount(); ++i)
        if (inks.at(i) && !inks.at(i)->IsProcessColor() && inks.at(i)->getName())
            text += std::string(" - ") + inks.at(i)->getName();
    return info.hasErrors() ? "error: " + text : text;
}

// A user-data folder under dir whose trap set "Wide" traps 400 µm wide.
fs::path userWithWideSet(const fs::path& dir) {
    const fs::path user = dir / "user";
    fs::create_directories(user / "TrappingSets");
    TrapColor table;
    TrapParams wide;
    wide.WidthX = wide.WidthY = 400;
    EXPECT_TRUE(saveTrapSet((user / "TrappingSets" / "Wide").c_str(), table, wide));
    return user;
}

} // namespace

// Spot names of any text as ReportLab and Ghostscript write them (blanks, delimiters, "#",
// UTF-8): the trapped page draws in mutool without a complaint, the trap prints on the spot's
// and cyan's tiffsep plates where the input has one ink, and the page's inks read as before.
TEST(PDFBatchTrap, SpotNamesOfAnyTextTrapOnTheirPlates) {
    struct Case {
        const char* producer;
        const char* name;
    };
    const Case cases[] = {
        {"reportlab", "PANTONE 151 C"},        {"reportlab", "HKS 43 K"},
        {"reportlab", "Gr\xc3\xbcn \xc3\x9c"}, {"ghostscript", "PANTONE 151 C"},
        {"ghostscript", "Spot#1/(a) [b]"},     {"ghostscript", "Gr\xc3\xbcn \xc3\x9c 100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.producer) + ": " + c.name);
        fptest::TempDir dir;
        const fs::path input = dir / "spot.pdf";
        const auto made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/tools/trapping/spot_pages.py").string(), c.producer,
             c.name, input.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const BatchResult r = batch(dir.path(), input, "SpotMap = 0", dir / "user");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("1 object trapped"), std::string::npos) << r.out;
        const fs::path out = dir / "out" / "spot.pdf";
        EXPECT_EQ(qpdfCheck(out), "");
        EXPECT_EQ(mutoolComplaints(out), "");
        // Just inside the cyan edge: cyan alone before, cyan and the spreading spot after.
        const auto before = platesAt(input, dir / "before", 159.85, 80);
        const auto after = platesAt(out, dir / "after", 159.85, 80);
        auto spotOf = [](const std::map<std::string, int>& plates) {
            int spot = 0;
            for (const auto& [ink, amount] : plates)
                if (ink != "Cyan" && ink != "Magenta" && ink != "Yellow" && ink != "Black")
                    spot += amount;
            return spot;
        };
        EXPECT_EQ(before.at("Cyan"), 10000);
        EXPECT_EQ(spotOf(before), 0);
        EXPECT_EQ(after.at("Cyan"), 10000);
        EXPECT_EQ(spotOf(after), 10000);
        EXPECT_EQ(platesOf(out, dir / "plates_out"), platesOf(input, dir / "plates_in"));
        EXPECT_EQ(inkSummary(out, dir.path()), inkSummary(input, dir.path()));
        EXPECT_EQ(inkSummary(out, dir.path()).rfind("CY+1 - ", 0), 0u)
            << inkSummary(out, dir.path());
    }
}

namespace {

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page is made once per build folder for the script and its arguments (the cases asking
// for the same page share it); `args` end with the file the script writes.
bool makeWith(const char* script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping" / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgramOnce(argv, args.back()).exitCode == 0;
}

// One ink of boxes of page 1 of two files, drawn by mutool in CMYK at the resolution
// (box_ink.py): how many pixels differ, then each box's measure before and after, 0 none to 1
// solid: its mean ink, or drawn aliased the share of its pixels with the ink. A box is x0 y0 x1
// y1 in points from the lower left corner.
struct BoxInk {
    bool ok = false;
    long differing = -1;
    std::vector<std::pair<double, double>> boxes;
    std::string out;
};

struct InkDrawing {
    char plate = 'K';
    bool aliased = false;
};

BoxInk boxInk(const fs::path& before, const fs::path& after, const fs::path& folder, int resolution,
              const std::vector<std::array<double, 4>>& boxes, InkDrawing drawing = {}) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping/box_ink.py").string(),
        "--plate", std::string(1, drawing.plate)};
    if (drawing.aliased)
        argv.push_back("--aliased");
    for (const std::string& a :
         {before.string(), after.string(), folder.string(), std::to_string(resolution)})
        argv.push_back(a);
    for (const auto& box : boxes)
        for (double v : box)
            argv.push_back(std::to_string(v));
    BoxInk ink;
    const auto drawn = fptest::runProgram(argv);
    ink.out = drawn.out;
    std::istringstream in(drawn.out);
    std::string word;
    if (drawn.exitCode != 0 || !(in >> word >> ink.differing))
        return ink;
    int index = -1;
    double a = 0, b = 0;
    while (in >> index >> a >> b)
        ink.boxes.emplace_back(a, b);
    ink.ok = ink.boxes.size() == boxes.size();
    return ink;
}

} // namespace

// A run that changes nothing writes the file as it read it: a page without traps (the parser's
// merge of form resources and embedded fonts put back), a page whose conversion converts
// nothing (its RGB page group stays), and a second run over the command's own output, over
// files of cairo, ReportLab, Ghostscript and pdfTeX.
TEST(PDFBatchTrap, ARunThatChangesNothingWritesTheFileAsItReadIt) {
    fptest::TempDir dir;
    const fs::path cairoPage = dir / "blend.pdf";
    ASSERT_TRUE(makeWith("blend_page.py", {"cairo", cairoPage.string()}));
    // Without mapping nothing converts and RGB art gets no traps.
    const BatchResult plain = batch(dir.path(), cairoPage, "SpotMap = 0", dir / "user", "plain");
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_NE(plain.out.find("(unchanged)"), std::string::npos) << plain.out;
    EXPECT_EQ(fileBytes(dir / "plain" / "blend.pdf"), fileBytes(cairoPage));

    // The spot pages keep their spot (their tint transforms are for the plates only).
    std::vector<std::pair<fs::path, const char*>> inputs = {{cairoPage, nullptr}};
    const fs::path rl = dir / "rl.pdf", gs = dir / "gs.pdf";
    ASSERT_TRUE(makeWith("spot_pages.py", {"reportlab", "PANTONE 151 C", rl.string()}));
    ASSERT_TRUE(makeWith("spot_pages.py", {"ghostscript", "HKS 43 K", gs.string()}));
    inputs.push_back({rl, "SpotMap = 0"});
    inputs.push_back({gs, "SpotMap = 0"});
    if (fptest::runProgram({"pdftex", "--version"}).exitCode == 0) {
        const fs::path tex = dir / "tex.tex";
        std::ofstream(tex) << "\\pdfpagewidth=300bp \\pdfpageheight=300bp \\nopagenumbers\n"
                              "\\pdfliteral direct{1 0 0 0 k 10 10 150 150 re f 0 1 0 0 k 160 10 "
                              "120 150 re f}\nTrap\n\\bye\n";
        fptest::runProgram({"pdftex", "-interaction=batchmode",
                            "-output-directory=" + dir.path().string(), tex.string()});
        if (fs::exists(dir / "tex.pdf"))
            inputs.push_back({dir / "tex.pdf", nullptr});
    }
    for (const auto& [input, params] : inputs) {
        SCOPED_TRACE(input.filename().string());
        const std::string name = input.filename().string();
        const BatchResult first = batch(dir.path(), input, params, dir / "user", "first");
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const fs::path once = dir / "first" / name;
        const BatchResult second = batch(dir.path(), once, params, dir / "user", "second");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        EXPECT_EQ(fileBytes(dir / "second" / name), fileBytes(once));
    }

    // The converted cairo page under an RGB page group again: nothing converts, the group stays.
    const fs::path regrouped = dir / "regrouped.pdf";
    ASSERT_TRUE(makeWith("blend_page.py", {"rgb-group", (dir / "first" / "blend.pdf").string(),
                                           regrouped.string()}));
    const BatchResult kept = batch(dir.path(), regrouped, nullptr, dir / "user", "kept");
    ASSERT_EQ(kept.exitCode, 0) << kept.out;
    EXPECT_NE(kept.out.find("No objects converted."), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("(unchanged)"), std::string::npos) << kept.out;
    EXPECT_EQ(fileBytes(dir / "kept" / "regrouped.pdf"), fileBytes(regrouped));
}

namespace {

// A page of Helvetica text whose font is only named (a standard font, not embedded) and an 8-bit
// DeviceGray image, apart from each other so that nothing traps; with `spot` also a fill of the
// spot "Gold" apart from both, which the default mapping converts into the process inks.
fs::path makeGrayImagePage(const fs::path& dir, bool spot) {
    const fs::path file = dir / (spot ? "gray_gold.pdf" : "gray.pdf");
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    CosObj page = doc.page(0);
    pdfDictPut(page, "MediaBox", numbers(cos, {0, 0, 200, 100}));
    CosObj font = dict(cos, true);
    pdfDictPut(font, "Type", name(cos, "Font"));
    pdfDictPut(font, "Subtype", name(cos, "Type1"));
    pdfDictPut(font, "BaseFont", name(cos, "Helvetica"));
    CosObj fonts = dict(cos);
    pdfDictPut(fonts, "F1", font);
    std::string samples;
    for (int i = 0; i < 64; ++i)
        samples += static_cast<char>(i * 4);
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Image"));
    pdfDictPut(attrs, "Width", integer(cos, 8));
    pdfDictPut(attrs, "Height", integer(cos, 8));
    pdfDictPut(attrs, "ColorSpace", name(cos, "DeviceGray"));
    pdfDictPut(attrs, "BitsPerComponent", integer(cos, 8));
    CosObj images = dict(cos);
    pdfDictPut(images, "Im1", stream(cos, samples, attrs));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "Font", fonts);
    pdfDictPut(resources, "XObject", images);
    std::string content = "BT /F1 12 Tf 10 80 Td (Trap) Tj ET q 60 0 0 60 130 20 cm /Im1 Do Q\n";
    if (spot) {
        CosObj spaces = dict(cos);
        pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
        pdfDictPut(resources, "ColorSpace", spaces);
        content += "/CS0 cs 1 scn 10 10 60 40 re f\n";
    }
    pdfDictPut(page, "Resources", resources);
    pdfDictPut(page, "Contents", stream(cos, content, CosNewNull()));
    doc.save(file);
    return file;
}

// pdfimages' colour column ("gray", "sep", "cmyk"...) per image, in its order.
std::vector<std::string> imageColours(const fs::path& pdf) {
    const auto r = fptest::runProgram({"pdfimages", "-list", pdf.string()});
    std::vector<std::string> colours;
    std::istringstream lines(r.out);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        std::istringstream words(line);
        const std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                         std::istream_iterator<std::string>()};
        if (n >= 2 && w.size() >= 6)
            colours.push_back(w[5]);
    }
    return colours;
}

// The first line where qpdf's QDF forms of two files differ (and its number), empty when they
// agree.
std::string qdfDifference(const fs::path& a, const fs::path& b) {
    std::istringstream left(
        fptest::runProgram({"qpdf", "--qdf", "--static-id", a.string(), "-"}).out);
    std::istringstream right(
        fptest::runProgram({"qpdf", "--qdf", "--static-id", b.string(), "-"}).out);
    std::string l, r;
    for (int n = 1;; ++n) {
        const bool moreLeft = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return "";
        if (moreLeft != moreRight || l != r)
            return "line " + std::to_string(n) + ": " + (moreLeft ? l : "(end)") + " | " +
                   (moreRight ? r : "(end)");
    }
}

} // namespace

// Under the default spot mapping a gray image is left gray, so that a second run over the
// command's own output finds nothing to do: beside a text of a standard font that is not
// embedded (noted for every run, embedded by none, as pdffonts reads it), alone on a page that
// nothing changes, and beside a spot fill that the first run maps into the process inks. The
// second run writes the file as it read it, and qpdf's QDF forms of the two files agree.
TEST(PDFBatchTrap, AGrayImageBesideAFontNotEmbeddedIsLeftForTheNextRun) {
    struct Case {
        const char* name;
        bool spot;
    };
    const Case cases[] = {{"nothing to map", false}, {"beside a mapped spot", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        const fs::path input = makeGrayImagePage(dir.path(), c.spot);
        const std::string file = input.filename().string();
        ASSERT_EQ(fptest::pdffontsEmbedded(input),
                  (std::map<std::string, std::string>{{"Helvetica", "no"}}));
        ASSERT_EQ(imageColours(input), (std::vector<std::string>{"gray"}));
        const BatchResult first = batch(dir.path(), input, nullptr, dir / "user", "first");
        ASSERT_EQ(first.exitCode, 0) << first.out;
        EXPECT_NE(first.out.find("Fonts not embedded in the file were taken from the installed "
                                 "fonts: /F1 Helvetica"),
                  std::string::npos)
            << first.out;
        EXPECT_NE(first.out.find("No objects trapped"), std::string::npos) << first.out;
        const fs::path once = dir / "first" / file;
        EXPECT_EQ(qpdfCheck(once), "");
        if (!c.spot) {
            EXPECT_NE(first.out.find("(unchanged)"), std::string::npos) << first.out;
            EXPECT_EQ(qdfDifference(once, input), "");
            EXPECT_TRUE(fileBytes(once) == fileBytes(input));
        } else {
            EXPECT_EQ(platesOf(once, dir / "plates"),
                      (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"}));
        }
        EXPECT_EQ(fptest::pdffontsEmbedded(once), fptest::pdffontsEmbedded(input));
        EXPECT_EQ(imageColours(once), (std::vector<std::string>{"gray"}));

        const BatchResult second = batch(dir.path(), once, nullptr, dir / "user", "second");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("Fonts not embedded in the file were taken from the installed "
                                  "fonts: /F1 Helvetica"),
                  std::string::npos)
            << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        const fs::path twice = dir / "second" / file;
        EXPECT_EQ(qdfDifference(twice, once), "");
        EXPECT_TRUE(fileBytes(twice) == fileBytes(once));
        EXPECT_EQ(fptest::pdffontsEmbedded(twice), fptest::pdffontsEmbedded(input));
        EXPECT_EQ(imageColours(twice), (std::vector<std::string>{"gray"}));
    }
}

namespace {

// A cyan page under a gray image of 200 x 150 pixels drawn at 100 x 75 points from (50, 50),
// on the page or in a form: a disc of radius 60 pixels about the image's middle, black on its
// left half and gray 128 on its right, white around it, and the white keyed out by the colour
// key [252 255], so the cyan shows there.
fs::path makeKeyedGrayImage(const fs::path& dir, bool inForm) {
    const fs::path file = dir / (inForm ? "keyed_form.pdf" : "keyed_page.pdf");
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 300, 200}));
    const int w = 200, h = 150;
    std::string samples;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 3600;
            samples += static_cast<char>(!inside ? 255 : x < 100 ? 0 : 128);
        }
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Image"));
    pdfDictPut(attrs, "Width", integer(cos, w));
    pdfDictPut(attrs, "Height", integer(cos, h));
    pdfDictPut(attrs, "BitsPerComponent", integer(cos, 8));
    pdfDictPut(attrs, "ColorSpace", name(cos, "DeviceGray"));
    CosObj key = CosNewArray(cos, false, 2);
    CosArrayPut(key, 0, integer(cos, 252));
    CosArrayPut(key, 1, integer(cos, 255));
    pdfDictPut(attrs, "Mask", key);
    CosObj image = stream(cos, samples, attrs);
    auto imageResources = [&] {
        CosObj xobjects = dict(cos);
        pdfDictPut(xobjects, "Im1", image);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "XObject", xobjects);
        return resources;
    };
    std::string contents = "1 0 0 0 k 0 0 300 200 re f\n";
    if (inForm) {
        CosObj formAttrs = dict(cos);
        pdfDictPut(formAttrs, "Type", name(cos, "XObject"));
        pdfDictPut(formAttrs, "Subtype", name(cos, "Form"));
        pdfDictPut(formAttrs, "BBox", numbers(cos, {0, 0, 100, 75}));
        pdfDictPut(formAttrs, "Resources", imageResources());
        CosObj form = stream(cos, "q 100 0 0 75 0 0 cm /Im1 Do Q\n", formAttrs);
        CosObj xobjects = dict(cos);
        pdfDictPut(xobjects, "Fm1", form);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "XObject", xobjects);
        pdfDictPut(doc.page(0), "Resources", resources);
        contents += "q 1 0 0 1 50 50 cm /Fm1 Do Q\n";
    } else {
        pdfDictPut(doc.page(0), "Resources", imageResources());
        contents += "q 100 0 0 75 50 50 cm /Im1 Do Q\n";
    }
    pdfDictPut(doc.page(0), "Contents", stream(cos, contents, CosNewNull()));
    doc.save(file);
    return file;
}

} // namespace

// Under a mapping colour set that paints gray as black ("GRAY2CMYK" on, no gray profile) the
// colour pass before trapping makes a gray image a Black separation; one with a colour key keeps
// its keyed-out pixels transparent, in a form and on the page. mutool draws the result at 72 and
// 36 dpi, the image reduced (where it crashed on a key beside the inverted Decode); on tiffsep's
// plates the disc is the gray's black on the Black plate alone and the keyed-out corner and the
// page around show the cyan, as in the input; a second run over the output changes nothing.
TEST(PDFBatchTrap, AGrayImageWithAColourKeyIsPaintedAsBlackWithItsKey) {
    ConfigFile written;
    CmmPara().writeConfig(written);
    fptest::TempDir sets;
    ASSERT_EQ(written.Write((sets / "written").c_str()), ConfigFile::kOk);
    const std::string grayAsBlack =
        fptest::withKeyValue(fptest::readFile(sets / "written"), "GRAY2CMYK", "1");
    for (const bool inForm : {true, false}) {
        SCOPED_TRACE(inForm ? "form" : "page");
        fptest::TempDir dir;
        const fs::path user = dir / "user";
        fs::create_directories(user / "Config");
        fptest::writeFile(user / "Config" / "TrapColSet", grayAsBlack);
        const fs::path input = makeKeyedGrayImage(dir.path(), inForm);
        ASSERT_EQ(qpdfCheck(input), "");
        const BatchResult r = batch(dir.path(), input, "SpotMap = 1", user);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("1 of them an image"), std::string::npos) << r.out;
        const fs::path out = dir / "out" / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        for (const char* dpi : {"72", "36"}) {
            const auto drawn =
                fptest::runProgram({"mutool", "draw", "-r", dpi, "-o", "/dev/null", out.string()});
            EXPECT_EQ(drawn.exitCode, 0) << dpi << " dpi: " << drawn.out;
        }
        EXPECT_EQ(mutoolComplaints(out), "");

        // Row y = 87.5 through the disc's middle: the page, the keyed-out corner, the black
        // half, the gray half.
        const std::vector<double> xs = {20, 55, 80, 120};
        const auto before = platesAtPoints(input, dir / "before", xs, 87.5);
        const auto after = platesAtPoints(out, dir / "after", xs, 87.5);
        EXPECT_EQ(after, before);
        const std::map<std::string, int> cyan = {
            {"Black", 0}, {"Cyan", 10000}, {"Magenta", 0}, {"Yellow", 0}};
        EXPECT_EQ(after[0], cyan);
        EXPECT_EQ(after[1], cyan);
        EXPECT_EQ(after[2].at("Black"), 10000);
        EXPECT_EQ(after[2].at("Cyan"), 0);
        EXPECT_NEAR(after[3].at("Black"), 4980, 60);
        EXPECT_EQ(after[3].at("Cyan"), 0);

        const BatchResult second = batch(dir.path(), out, "SpotMap = 1", user, "second");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        EXPECT_EQ(fileBytes(dir / "second" / input.filename()), fileBytes(out));
    }
}

// Spot colours made in PostScript, whose tint transforms Ghostscript writes as calculator
// functions (a Separation over CMYK, Lab or ICC-based CMYK, a DeviceN of two spots), beside a
// process colour: with the spots kept, and mapped into the process inks, every page is trapped.
// On tiffsep's plates the lighter colour spreads into the darker one: just inside the darker
// side every plate carries the larger amount of the two sides (yellow into a dark spot, a light
// spot's own plates into dark blue), just inside the lighter side nothing changes; the file
// checks with qpdf, and a second run over it changes nothing.
TEST(PDFBatchTrap, CalculatorTintTransformsOfGhostscriptPagesTrap) {
    struct Case {
        const char* kind;
        const char* params;
        bool spotIsDarker;
        // Plates of the spot side away from the edge, by name.
        std::map<std::string, int> spot;
    };
    const Case cases[] = {
        {"separation", "SpotMap = 0", true, {{"PANTONE 123 C", 10000}}},
        {"devicen", "SpotMap = 0", true, {{"PANTONE 123 C", 10000}, {"Gold", 4980}}},
        {"lab", "SpotMap = 0", true, {{"Spot Lab", 10000}}},
        {"icc", "SpotMap = 0", true, {{"Spot ICC", 10000}}},
        {"light-separation", "SpotMap = 0", false, {{"Light Spot", 10000}}},
        {"light-devicen", "SpotMap = 0", false, {{"Light Spot", 10000}, {"Gold", 10000}}},
        // Mapped through the tint transform: 1, 0.8, 0, 0 and 0.55, 0.55, 0, 0.
        {"separation", nullptr, true, {{"Cyan", 10000}, {"Magenta", 8000}}},
        {"devicen", nullptr, true, {{"Cyan", 5490}, {"Magenta", 5490}}},
        // Mapped from Lab or the ICC-based alternate into the press profile: a red.
        {"lab", nullptr, true, {}},
        {"icc", nullptr, true, {}},
        // 0, 0, 0.3, 0.1 beside the blue (mapped, the light DeviceN has no ink the blue lacks
        // more of, and needs no trap).
        {"light-separation", nullptr, false, {{"Yellow", 3000}, {"Magenta", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + (c.params ? c.params : "mapped"));
        fptest::TempDir dir;
        const fs::path input = dir / (std::string(c.kind) + ".pdf");
        ASSERT_TRUE(makeWith("calculator_pages.py", {c.kind, input.string()}));
        // What the case is about: Ghostscript wrote the transform as a calculator.
        const std::string objects =
            fptest::runProgram({"mutool", "show", input.string(), "grep"}).out;
        ASSERT_NE(objects.find("/FunctionType 4"), std::string::npos) << objects;
        const BatchResult r = batch(dir.path(), input, c.params, dir / "user");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("1 object trapped"), std::string::npos) << r.out;
        const fs::path out = dir / "out" / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        EXPECT_EQ(mutoolComplaints(out), "");

        // The edge is at x = 160, the process colour to its left, the spot to its right.
        const double darkEdge = c.spotIsDarker ? 160.15 : 159.85;
        const double lightEdge = c.spotIsDarker ? 159.85 : 160.15;
        const double darkFar = c.spotIsDarker ? 165 : 155, lightFar = c.spotIsDarker ? 155 : 165;
        const auto after =
            platesAtPoints(out, dir / "after", {darkFar, lightFar, darkEdge, lightEdge}, 80);
        const auto& dark = after[0];
        const auto& light = after[1];
        const auto& trap = after[2];
        const auto& lightSide = after[3];
        const auto before = platesAtPoints(input, dir / "before", {darkEdge, darkFar}, 80);
        EXPECT_EQ(before[0], before[1]);
        EXPECT_EQ(lightSide, light);
        ASSERT_EQ(trap.size(), dark.size());
        bool spreads = false;
        for (const auto& [ink, amount] : trap) {
            EXPECT_EQ(amount, std::max(dark.at(ink), light.at(ink))) << ink;
            spreads = spreads || light.at(ink) > dark.at(ink);
        }
        EXPECT_TRUE(spreads);
        const auto& spotSide = c.spotIsDarker ? dark : light;
        for (const auto& [ink, amount] : c.spot)
            EXPECT_NEAR(spotSide.count(ink) ? spotSide.at(ink) : -1, amount, 60) << ink;
        if (!c.params) {
            // Mapped: no spot plate is left.
            EXPECT_EQ(platesOf(out, dir / "plates"),
                      (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"}));
        } else {
            EXPECT_EQ(platesOf(out, dir / "plates_out"), platesOf(input, dir / "plates_in"));
        }

        const BatchResult second = batch(dir.path(), out, c.params, dir / "user", "second");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
        EXPECT_EQ(fileBytes(dir / "second" / input.filename()), fileBytes(out));
    }
}

// A calculator program that cannot run (three results where its Range wants four, or a
// PostScript procedure's leftover input below its four) cannot give the spot's process values:
// the mapping before trapping refuses the page with "A function of the page is not supported.",
// the run fails and nothing is written.
TEST(PDFBatchTrap, ACalculatorThatCannotRunRefusesTheMappedPage) {
    for (const char* kind : {"malformed", "extra-value"}) {
        SCOPED_TRACE(kind);
        fptest::TempDir dir;
        const fs::path input = dir / (std::string(kind) + ".pdf");
        ASSERT_TRUE(makeWith("calculator_pages.py", {kind, input.string()}));
        ASSERT_EQ(qpdfCheck(input), "");
        const std::string before = fileBytes(input);
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user");
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("A function of the page is not supported."), std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir / "out" / input.filename())) << r.out;
        EXPECT_EQ(fileBytes(input), before);
    }
}

TEST(PDFBatchTrap, SetNamesAnswerAsTheCommandSays) {
    struct Case {
        const char* params; // null: the command's own "defaultSet"
        int exitCode;
        const char* says;
        bool written;
    };
    const Case cases[] = {
        {nullptr, 0, "done ->", true},
        {"TrapSet = defaultSet", 0, "1 object trapped", true},
        {"TrapSet = \"defaultSet\"", 0, "done ->", true},
        {"TrapSet = Missing", 2, "The trap settings could not be read: Missing", false},
        // A name that reaches out of the set folder opens no file.
        {"TrapSet = ../TrappingSets/defaultSet", 2, "could not be read: ../", false},
        {"TrapSet = sub/defaultSet", 2, "could not be read: sub/", false},
        {"TrapSet = /etc/passwd", 2, "could not be read: /etc/passwd", false},
        {"TrapSet = 5", 2, "could not be read: 5", false},
        {"TrapSett = defaultSet", 2, "\"TrapSett\" is not a parameter", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params ? c.params : "(none)");
        fptest::TempDir dir;
        const fs::path input = makeInput(dir.path(), false);
        const BatchResult r = batch(dir.path(), input, c.params, dir / "user");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        const fs::path out = dir / "out" / "art.pdf";
        EXPECT_EQ(fs::exists(out), c.written) << r.out;
        if (c.written) {
            EXPECT_EQ(qpdfCheck(out), "");
            EXPECT_NE(pageContents(out).find("/KRVS_Trap"), std::string::npos);
        }
    }
}

// A user's trap set whose value does not fit its key, or that was cut short, is refused before
// the run with the set and the key named, nothing written; the installation's set of that name
// does not stand in for it.
TEST(PDFBatchTrap, SetsWithValuesTheirFieldsCannotHoldAreRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    const fs::path written = dir / "written";
    ASSERT_TRUE(saveTrapSet(written.c_str(), TrapColor(), TrapParams()));
    const std::string set = "\n" + fptest::readFile(written);
    auto changed = [&](const std::string& key, const std::string& value) {
        std::string text = set;
        const size_t at = text.find("\n" + key + "=");
        EXPECT_NE(at, std::string::npos) << key;
        const size_t end = text.find('\n', at + 1);
        return text.replace(at, end - at, "\n" + key + "=" + value).substr(1);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* key; // named in the refusal; null: the set runs
    };
    const Case cases[] = {
        {"a width beyond any number", changed("TP_WX", "1e300"), "TP_WX"},
        {"a width that is no number", changed("TP_WX", "nan"), "TP_WX"},
        {"a negative limit", changed("TP_MON", "-1"), "TP_MON"},
        {"an ink's values cut", changed("TC_IDV0", "0.610 0.000"), "TC_IDV0"},
        {"cut short", set.substr(1, set.size() - 4), "TP_MTT"},
        {"a width the set takes", changed("TP_WX", "400"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir run;
        const fs::path user = run / "user";
        fs::create_directories(user / "TrappingSets");
        fptest::writeFile(user / "TrappingSets" / "defaultSet", c.text);
        const BatchResult r = batch(run.path(), input, "TrapSet = defaultSet", user);
        if (!c.key) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_TRUE(fs::exists(run / "out" / "art.pdf")) << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(
            r.out.find("The parameter set was refused before the run: \"defaultSet\", key \"" +
                       std::string(c.key) + "\""),
            std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(run / "out")) << r.out;
    }
}

// The spot mapping's colour set ("TrapColSet" of the user's configuration folder) has its values
// checked like the colour tool's sets, its output profile optional (the mapping then goes into
// the installation's CMYK profile): a value its field cannot hold, a set cut short or of another
// version refuse the run before anything is written, naming the set and the key.
TEST(PDFBatchTrap, ASpotMappingColourSetThatDoesNotFitIsRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), true);
    ConfigFile written;
    CmmPara().writeConfig(written);
    ASSERT_EQ(written.Write((dir / "written").c_str()), ConfigFile::kOk);
    const std::string set = fptest::readFile(dir / "written");
    using fptest::withKeyValue;
    struct Case {
        const char* what;
        std::string text;
        const char* key; // named in the refusal; null: the set runs and maps the spot
    };
    const Case cases[] = {
        {"a black limit beyond any number", withKeyValue(set, "BLACKLM", "99999999999999999999"),
         "BLACKLM"},
        {"an intent no field holds", withKeyValue(set, "RI_DEFAULT", "77"), "RI_DEFAULT"},
        {"a negative black type", withKeyValue(set, "BLACKType", "-1"), "BLACKType"},
        {"an intent that is no number", withKeyValue(set, "RI_RGB_IMAGE", "nan"), "RI_RGB_IMAGE"},
        {"a switch that is no flag", withKeyValue(set, "IGN_RGB", "2"), "IGN_RGB"},
        {"a quality below its range", set + "JPEGQ=0\n", "JPEGQ"},
        {"cut short", set.substr(0, set.size() - 1), "TRGCS"},
        {"of another version", withKeyValue(set, "CMM_VERS", "2"), "CMM_VERS"},
        {"without an output profile", set, nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path user = dir / ("user" + std::to_string(++run));
        fs::create_directories(user / "Config");
        fptest::writeFile(user / "Config" / "TrapColSet", c.text);
        const std::string out = "out" + std::to_string(run);
        const BatchResult r = batch(dir.path(), input, "SpotMap = 1", user, out.c_str());
        if (!c.key) {
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const fs::path mapped = dir / out / "gold.pdf";
            EXPECT_EQ(qpdfCheck(mapped), "");
            EXPECT_EQ(platesOf(mapped, dir / (out + "plates")),
                      (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"}));
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(
            r.out.find("The parameter set was refused before the run: \"TrapColSet\", key \"" +
                       std::string(c.key) + "\""),
            std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir / out)) << r.out;
        EXPECT_EQ(fptest::readFile(user / "Config" / "TrapColSet"), c.text);
    }
}

// A trap set in the JSON form is refused as its key file would be: without inks, or with a
// value its field cannot hold, named by its member; nothing is written.
TEST(PDFBatchTrap, JSONSetsThatDoNotFitAreRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    const std::string inks = R"("Inks":[{"Name":"Cyan","ND":0.61,"CMYK":[1,0,0,0]},)"
                             R"({"Name":"Magenta","ND":0.76,"CMYK":[0,1,0,0]}])";
    struct Case {
        const char* what;
        std::string text;
        const char* key; // named in the refusal; null: the set runs
    };
    const Case cases[] = {
        {"no rules", R"({"Trap":{}})", "Rules/Inks"},
        {"a width beyond any number",
         R"({"Trap":{"Rules":{)" + inks + R"(},"Para":{"Width":1e999}}})", "Para/Width"},
        {"a negative limit", R"({"Trap":{"Rules":{)" + inks + R"(},"Para":{"MaxTrapTime":-1}}})",
         "Para/MaxTrapTime"},
        {"a wide set", R"({"Trap":{"Rules":{)" + inks + R"(},"Para":{"Width":400}}})", nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path user = dir / ("user" + std::to_string(++run));
        fs::create_directories(user / "TrappingSets");
        fptest::writeFile(user / "TrappingSets" / "Set.json", c.text);
        const std::string out = "out" + std::to_string(run);
        const BatchResult r = batch(dir.path(), input, "TrapSet = Set.json", user, out.c_str());
        if (!c.key) {
            ASSERT_EQ(r.exitCode, 0) << r.out;
            // 400 µm = 1.134 pt: the mark says so.
            EXPECT_NE(pageContents(dir / out / "art.pdf").find("/W 1.134"), std::string::npos);
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("The parameter set was refused before the run: \"Set.json\", key \"" +
                             std::string(c.key) + "\""),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir / out)) << r.out;
    }
}

TEST(PDFBatchTrap, TheUsersSetRetrappingAndTrappedPages) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    const fs::path user = userWithWideSet(dir.path());
    const BatchResult r = batch(dir.path(), input, "TrapSet = Wide", user);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path trapped = dir / "out" / "art.pdf";
    const std::string first = pageContents(trapped);
    // 400 µm = 1.134 pt: the mark says so.
    EXPECT_NE(first.find("/W 1.134"), std::string::npos) << first;

    // A trapped page without retrapping is left alone.
    const BatchResult again = batch(dir.path(), trapped, "TrapSet = defaultSet", user, "again");
    ASSERT_EQ(again.exitCode, 0) << again.out;
    EXPECT_NE(again.out.find("(unchanged)"), std::string::npos) << again.out;

    // Retrapping with the same set gives the same page.
    const BatchResult retrap =
        batch(dir.path(), trapped, "TrapSet = Wide\nRetrap = true", user, "retrap");
    ASSERT_EQ(retrap.exitCode, 0) << retrap.out;
    EXPECT_EQ(pageContents(dir / "retrap" / "art.pdf"), first);
    // With another set the page takes that set's width.
    const BatchResult other = batch(dir.path(), trapped, "Retrap = true", user, "other");
    ASSERT_EQ(other.exitCode, 0) << other.out;
    const std::string narrow = pageContents(dir / "other" / "art.pdf");
    EXPECT_EQ(narrow.find("/W 1.134"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("/W 0.25"), std::string::npos) << narrow;
    EXPECT_EQ(qpdfCheck(dir / "other" / "art.pdf"), "");
}

// SheetFlat: a page that carries an imposition's records (its sheet in KRVS_Tools, the
// imposition's PieceInfo) is trapped by that imposition, which this page does not match: the file
// fails and nothing is written. With SheetFlat = 1 the records are taken off first and the page
// traps as a flat page: qpdf finds neither record in the result, and the page holds its trap.
TEST(PDFBatchTrap, SheetFlatTrapsAnImposedSheetAsAFlatPage) {
    fptest::TempDir dir;
    const fs::path plain = makeInput(dir.path(), false);
    const fs::path input = dir / "sheet.pdf";
    {
        TestDoc doc(plain);
        CosDoc cos = doc.cos();
        CosObj sheet = dict(cos);
        pdfDictPut(sheet, "Marks", numbers(cos, {1}));
        CosObj tools = dict(cos);
        pdfDictPut(tools, "Sheet", sheet);
        pdfDictPut(doc.page(0), "KRVS_Tools", tools);
        CosObj piece = dict(cos);
        pdfDictPut(piece, "KRVS_Vendra", dict(cos));
        pdfDictPut(doc.page(0), "PieceInfo", piece);
        doc.save(input);
    }
    auto records = [](const fs::path& file) {
        const fptest::RunResult r =
            fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable", file.string(), "-"});
        return std::make_pair(r.out.find("/Sheet") != std::string::npos,
                              r.out.find("/KRVS_Vendra") != std::string::npos);
    };
    ASSERT_EQ(records(input), std::make_pair(true, true));
    const fs::path user = dir / "user";
    const BatchResult asSheet = batch(dir.path(), input, "SheetFlat = 0", user, "sheet");
    EXPECT_EQ(asSheet.exitCode, 1) << asSheet.out;
    EXPECT_NE(asSheet.out.find("does not match the imposition"), std::string::npos) << asSheet.out;
    EXPECT_FALSE(fs::exists(dir / "sheet" / "sheet.pdf"));
    const BatchResult flat = batch(dir.path(), input, "SheetFlat = 1", user, "flat");
    ASSERT_EQ(flat.exitCode, 0) << flat.out;
    const fs::path out = dir / "flat" / "sheet.pdf";
    EXPECT_EQ(records(out), std::make_pair(false, false));
    EXPECT_NE(pageContents(out).find("/W 0.25"), std::string::npos) << pageContents(out);
    EXPECT_EQ(qpdfCheck(out), "");
}

// An imposed document of three sheets (imposed_sheets.py: two placed pages on each, the second
// sheet's resources inherited from the page tree, an outline leading to the third sheet) is
// trapped sheet by sheet through each sheet's own placed pages: tiffsep's plates of every sheet
// equal those of that sheet trapped as a document of its own, and differ from the untrapped
// sheet's; pikepdf finds the three sheets, each placing its own two forms, each form with its
// trap record and none of them another sheet's, the inherited font still reached, the outline
// still leading to its sheet; qpdf finds the file sound. (Rebuilding every sheet for each one's
// run lost the inherited resources, and the second sheet's run then failed the file.) A second
// run passes over the trapped sheets and gives the file back byte for byte; with "Retrap" it
// traps them anew.
TEST(PDFBatchTrap, EachImposedSheetIsTrappedThroughItsOwnPlacedPages) {
    fptest::TempDir dir;
    const fs::path in = dir / "in";
    ASSERT_EQ(fptest::runProgram({fptest::python3(),
                                  (fptest::sourceDir() / "tests/tools/trapping/imposed_sheets.py")
                                      .string(),
                                  "write", in.string()})
                  .exitCode,
              0);
    const fs::path user = dir / "user";
    for (const char* name : {"imposed.pdf", "sheet1.pdf", "sheet2.pdf", "sheet3.pdf"}) {
        const BatchResult r = batch(dir.path(), in / name, nullptr, user, "out");
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.out;
    }
    const fs::path trapped = dir / "out" / "imposed.pdf";
    EXPECT_EQ(qpdfCheck(trapped), "");
    const fptest::RunResult check = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping/imposed_sheets.py").string(),
         "check", (in / "imposed.pdf").string(), trapped.string(), (dir / "out").string(),
         (dir / "work").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, "");
    // A second run passes over the trapped sheets and writes the file as it read it; with
    // "Retrap" every placed page is trapped anew.
    const BatchResult second = batch(dir.path(), trapped, nullptr, user, "second");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_EQ(fileBytes(dir / "second" / "imposed.pdf"), fileBytes(trapped));
    const BatchResult again = batch(dir.path(), trapped, "Retrap = 1", user, "again");
    ASSERT_EQ(again.exitCode, 0) << again.out;
    EXPECT_NE(again.out.find("The page is already trapped."), std::string::npos) << again.out;
    EXPECT_EQ(qpdfCheck(dir / "again" / "imposed.pdf"), "");
}

// Each value is read in its key's type: a boolean takes 1, 0, true and false, an integer a
// whole number; anything else, and a parameters path that is no file, is refused naming the
// key or the path, before anything is written.
TEST(PDFBatchTrap, ValuesTheirKeysCannotTakeAreRefused) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    const fs::path user = userWithWideSet(dir.path());
    ASSERT_EQ(batch(dir.path(), input, "TrapSet = Wide", user, "wide").exitCode, 0);
    const fs::path trapped = dir / "wide" / "art.pdf";
    struct Case {
        const char* params;
        int exitCode;
        const char* says;
        bool retrapped = false;
    } cases[] = {
        {"Retrap = 1", 0, "done ->", true},
        {"Retrap = true", 0, "done ->", true},
        {"Retrap = 0", 0, "(unchanged)"},
        {"Retrap = false", 0, "(unchanged)"},
        {"Retrap = yes", 2, "\"Retrap\" takes a boolean (1, 0, true or false), not yes"},
        {"Retrap = banana", 2, "\"Retrap\" takes a boolean"},
        {"SheetFlat = 2", 2, "\"SheetFlat\" takes a boolean"},
        {"SpotMap = all", 2, "\"SpotMap\" takes a whole number"},
        {"SpotMap = 99999999999", 2, "\"SpotMap\" takes a whole number"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const std::string outName = "run" + std::to_string(run++);
        const BatchResult r = batch(dir.path(), trapped, c.params, user, outName.c_str());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        const fs::path out = dir / outName / "art.pdf";
        EXPECT_EQ(fs::exists(out), c.exitCode == 0) << r.out;
        EXPECT_EQ(fs::exists(dir / outName), c.exitCode == 0) << r.out;
        if (c.retrapped) {
            // Retrapped with the command's own set: its narrower traps replace the wide ones.
            const std::string page = pageContents(out);
            EXPECT_EQ(page.find("/W 1.134"), std::string::npos) << page;
            EXPECT_NE(page.find("/W 0.25"), std::string::npos) << page;
            EXPECT_EQ(qpdfCheck(out), "");
        }
    }
    // A folder given as the parameters file.
    fs::create_directories(dir / "folder");
    auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(), fphostPath(), "batch",
                                 "KRVS_BATCH_Trap_21", "--params", (dir / "folder").string(), "-o",
                                 (dir / "fromfolder").string(), trapped.string()});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find((dir / "folder").string() + ": it is a folder"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "fromfolder"));
}

TEST(PDFBatchTrap, WithoutSpotMappingTheSpotKeepsItsPlate) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), true);
    const BatchResult r = batch(dir.path(), input, "SpotMap = 0", dir / "user");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path out = dir / "out" / "gold.pdf";
    EXPECT_EQ(qpdfCheck(out), "");
    EXPECT_EQ(platesOf(out, dir / "plates"),
              (std::vector<std::string>{"Black", "Cyan", "Gold", "Magenta", "Yellow"}));
    // Magenta, the lighter, reaches into the spot.
    EXPECT_NE(pageContents(out).find("/KRVS_Trap"), std::string::npos);
}

// The colour set of the trapping tool ("TrapColSet") names profiles the user's folder holds and
// the installation does not: the run finds them there and converts the page's RGB before it
// traps (mutool trace: no DeviceRGB left); the same set without those profiles refuses the run,
// naming the missing profile.
TEST(PDFBatchTrap, TheColourSetsProfilesAreFoundInTheUsersFolderFirst) {
    fptest::TempDir dir;
    const fs::path input = dir / "rgb.pdf";
    {
        TestDoc doc(1);
        pdfDictPut(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Contents",
                   stream(doc.cos(), "0 0 1 rg 20 20 80 60 re f 0 0 1 0 k 100 20 80 60 re f\n",
                          CosNewNull()));
        doc.save(input);
    }
    const fs::path shipped = fptest::binaryDir() / "plug_ins" / "profiles";
    // The page's own content: the note a run leaves draws in RGB.
    auto families = [](const fs::path& file) { return fptest::pageColourFamilies(file); };
    ASSERT_EQ(families(input), "DeviceRGB DeviceCMYK ");
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "the user's profiles" : "no such profiles");
        const fs::path user = dir / (present ? "user" : "bare");
        const fs::path icc = user / "ICCProfiles";
        fs::create_directories(icc);
        fs::create_directories(user / "Config");
        if (present) {
            fs::copy_file(shipped / "sRGB.icc", icc / "OwnScreen.icc");
            fs::copy_file(shipped / "FOGRA39_coated.icc", icc / "OwnPress.icc");
        }
        CmmPara set(icc.c_str(), "OwnScreen.icc", "OwnPress.icc", 2, 2, false, 0, nullptr);
        set.profileUse[CmmPara::kOutput] = true;
        ConfigFile file;
        set.writeConfig(file);
        ASSERT_EQ(file.Write((user / "Config" / "TrapColSet").c_str()), ConfigFile::kOk);
        const char* outName = present ? "out" : "refused";
        const BatchResult r = batch(dir.path(), input, "SpotMap = 0", user, outName);
        if (!present) {
            EXPECT_NE(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find("OwnScreen.icc"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(dir / outName / input.filename()));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / outName / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        EXPECT_EQ(families(out), "DeviceCMYK ");
        EXPECT_NE(pageContents(out).find("/KRVS_Trap"), std::string::npos);
    }
}

// Spot mapping on the plates: mapping 1 maps every spot into the process inks (the Gold plate
// is gone, its area printed in CMYK and trapped there); mapping 2 respects the set's inks: a set
// of the process inks alone maps the spot, a set that lists Gold keeps its plate.
TEST(PDFBatchTrap, SpotMappingModesOnThePlates) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), true);
    const fs::path user = dir / "user";
    fs::create_directories(user / "TrappingSets");
    TrapInk inks[5];
    const char* names[5] = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};
    const double densities[5] = {0.61, 0.76, 0.16, 1.7, 0.9};
    for (int i = 0; i < 5; ++i) {
        inks[i].name = names[i];
        inks[i].neutralDensity = densities[i];
    }
    TrapColor withGold(5, inks);
    TrapParams params;
    ASSERT_TRUE(saveTrapSet((user / "TrappingSets" / "WithGold").c_str(), withGold, params));
    const std::vector<std::string> process = {"Black", "Cyan", "Magenta", "Yellow"};
    const std::vector<std::string> kept = {"Black", "Cyan", "Gold", "Magenta", "Yellow"};
    struct Case {
        const char* name;
        const char* params;
        const std::vector<std::string>* plates;
    };
    const Case cases[] = {
        {"all spots", "SpotMap = 1", &process},
        {"the process set", "SpotMap = 2", &process},
        {"a set with Gold", "SpotMap = 2\nTrapSet = WithGold", &kept},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = "out" + std::to_string(++run);
        const BatchResult r = batch(dir.path(), input, c.params, user, out.c_str());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path written = dir / out / "gold.pdf";
        EXPECT_EQ(qpdfCheck(written), "");
        EXPECT_EQ(platesOf(written, dir / (out + "plates")), *c.plates) << r.out;
        EXPECT_NE(pageContents(written).find("/KRVS_Trap"), std::string::npos);
    }
}

TEST(PDFBatchTrap, RunsWriteTheProcessingLogWhenTheSettingsAskForIt) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    const fs::path user = dir / "user";
    const fs::path logs = dir / "logs";
    fs::create_directories(user);
    fs::create_directories(logs);
    std::ofstream(user / "Folioprep21.prefs")
        << "TRAP_WRITELOG=1\nTRAP_DAYS=30\nTRAP_LOGDIR=" << logs.string() << "\n";
    const BatchResult r = batch(dir.path(), input, nullptr, user);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(logs))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(qpdfCheck(files[0]), "");
    const std::string text =
        fptest::runProgram({"pdftotext", "-layout", files[0].string(), "-"}).out;
    EXPECT_NE(text.find("Setting: defaultSet"), std::string::npos) << text;
    EXPECT_NE(text.find("1 object trapped"), std::string::npos) << text;
    // The marks of its lines are the images of the installation's "Icons.pdf", which a new
    // user's configuration folder starts with; without it the log draws none.
    const std::string images = fptest::runProgram({"pdfimages", "-list", files[0].string()}).out;
    EXPECT_NE(images.find(" image "), std::string::npos) << images;
}

// Layers of a PDF 1.5 document are flattened as they print before trapping (warning 226).
TEST(PDFBatchTrap, LayersAreFlattenedBeforeTrapping) {
    fptest::TempDir dir;
    const fs::path input = dir / "layers.pdf";
    const auto made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping/layered_page.py").string(),
         input.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const BatchResult r = batch(dir.path(), input, nullptr, dir / "user");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("The document uses layers."), std::string::npos) << r.out;
    const fs::path out = dir / "out" / "layers.pdf";
    EXPECT_EQ(qpdfCheck(out), "");
    TestDoc doc(out);
    EXPECT_EQ(CosObjGetType(pdfDictGet(CosDocGetRoot(doc.cos()), "OCProperties")), CosNull);
    EXPECT_NE(pageContents(out).find("/KRVS_Trap"), std::string::npos);
}

// A page whose old traps cannot be taken off (changed since trapping, its record broken) fails
// the document: error 311 is reported for it, the run ends with exit code 1 and nothing is
// written, since a file that kept its old traps would read as trapped again.
TEST(PDFBatchTrap, APageThatKeepsItsOldTrapsFailsTheDocument) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir.path(), false);
    ASSERT_EQ(batch(dir.path(), input, nullptr, dir / "user").exitCode, 0);
    const fs::path broken = dir / "broken.pdf";
    {
        TestDoc doc(dir / "out" / "art.pdf");
        CosObj tools = pdfDictGet(doc.page(0), "KRVS_Tools");
        pdfDictPut(pdfDictGet(tools, "TrapInfo"), "TO", integer(doc.cos(), 7));
        CosObj both = CosNewArray(doc.cos(), false, 2);
        CosArrayPut(both, 0, pdfDictGet(doc.page(0), "Contents"));
        CosArrayPut(both, 1, stream(doc.cos(), "0 0 1 0 k 150 85 20 10 re f\n", CosNewNull()));
        pdfDictPut(doc.page(0), "Contents", both);
        doc.save(broken);
    }
    const BatchResult r = batch(dir.path(), broken, "Retrap = true", dir / "user", "retrap");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("Page 1: The traps could not be removed."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("failed: the command reported an error; nothing was written for it"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("done ->"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "retrap" / "broken.pdf")) << r.out;
}

namespace {

size_t countOfText(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Two abutting pairs, cyan | magenta at x = 100 and at x = 240, and a job ticket whose one
// region (the left part, up to x = 190) traps 1 point wide; tss: what the ticket traps.
fs::path makeTicketInput(const fs::path& dir, const char* tss) {
    const fs::path file = dir / "ticket.pdf";
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 300, 100}));
    pdfDictPut(doc.page(0), "Resources", dict(cos));
    pdfDictPut(doc.page(0), "Contents",
               stream(cos,
                      "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f "
                      "0.5 0 0 0 k 200 20 40 60 re f 0 1 0 0 k 240 20 40 60 re f\n",
                      CosNewNull()));
    CosObj rule = dict(cos);
    pdfDictPut(rule, "TW", integer(cos, 1));
    CosObj rules = dict(cos);
    pdfDictPut(rules, "R", rule);
    CosObj zone = CosNewArray(cos, false, 1);
    CosArrayPut(zone, 0, numbers(cos, {0, 0, 190, 0, 190, 100, 0, 100}));
    CosObj region = dict(cos);
    pdfDictPut(region, "TP", name(cos, "R"));
    pdfDictPut(region, "TZ", zone);
    CosObj regions = CosNewArray(cos, false, 1);
    CosArrayPut(regions, 0, region);
    CosObj content = dict(cos);
    pdfDictPut(content, "TSS", name(cos, tss));
    pdfDictPut(content, "TP", rules);
    pdfDictPut(content, "TR", regions);
    CosObj list = CosNewArray(cos, false, 1);
    CosArrayPut(list, 0, content);
    CosObj ticket = dict(cos);
    pdfDictPut(ticket, "Cn", list);
    pdfDictPut(CosDocGetRoot(cos), "JT", ticket);
    doc.save(file);
    return file;
}

} // namespace

// With the embedded ticket in use, a page is trapped with the ticket's rule inside its zone
// only (message 324); a ticket that asks for no trapping, or the option off, leaves the page to
// the command's own set, which traps both pairs.
TEST(PDFBatchTrap, TheEmbeddedTicketTrapsInsideItsZones) {
    struct Case {
        const char* tss;
        const char* params;
        bool ticket;
    };
    const Case cases[] = {
        {"Contents", "UseEmbJT = true", true},
        {"None", "UseEmbJT = true", false},
        {"Contents", "UseEmbJT = false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tss) + ", " + c.params);
        fptest::TempDir dir;
        const fs::path input = makeTicketInput(dir.path(), c.tss);
        const BatchResult r = batch(dir.path(), input, c.params, dir / "user");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("The trap settings of the job ticket are used.") != std::string::npos,
                  c.ticket)
            << r.out;
        const fs::path out = dir / "out" / "ticket.pdf";
        ASSERT_TRUE(fs::exists(out)) << r.out;
        EXPECT_EQ(qpdfCheck(out), "");
        const std::string text = pageContents(out);
        EXPECT_EQ(countOfText(text, "/KRVS_Trap"), c.ticket ? 1u : 2u) << text;
        EXPECT_EQ(text.find("/W 1.000") != std::string::npos, c.ticket) << text;
    }
}

// Magenta text of 4 to 24 pt on cyan (an embedded TrueType font and the standard Helvetica), and
// magenta strokes of 0.1 to 2 pt on yellow, alone, crossed by a 2 pt stroke of their ink and
// meeting one end to end (drawn before it and after it; near enough to be taken for one shape
// of their colour), trapped with the shipped set (88.19 µm) and with a user's set of 254 µm: on
// Ghostscript's tiffsep plates at 1200 dpi no object is flooded by its trap (a choke that would
// leave half or less of it in its own colour spreads it instead; the other ink covers less than
// half of a thin stroke however far from the other stroke), every object has its trap, and the
// trap lies on one side of the object's outline only. A thin stroke united with the other
// stroke was choked as the thick union and came out in the trap colour (yellow over all of a
// 0.5 pt stroke).
TEST(PDFBatchTrap, TextAndStrokesKeepTheirColourUnderEitherSetWidth) {
    fptest::TempDir dir;
    struct Cell {
        std::string kind;
        double size, x0, y0, x1, y1;
    };
    struct Page {
        const char* kind;
        const char* ink;
        size_t cells;
    };
    const Page pages[] = {{"text", "Magenta", 14}, {"lines", "Magenta", 25}};
    const fs::path user = dir / "user";
    fs::create_directories(user / "TrappingSets");
    TrapColor table;
    TrapParams wide;
    wide.WidthX = wide.WidthY = 254;
    ASSERT_TRUE(saveTrapSet((user / "TrappingSets" / "Wide").c_str(), table, wide));
    struct Set {
        const char* params;
        const char* name;
    };
    const Set sets[] = {{nullptr, "88.19"}, {"TrapSet = Wide", "254"}};
    std::ostringstream report;
    report << "object        size   set   inside outside\n";
    for (const Page& page : pages) {
        SCOPED_TRACE(page.kind);
        const fs::path input = dir / (std::string(page.kind) + ".pdf");
        const auto made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/tools/trapping/thin_objects.py").string(), page.kind,
             input.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        std::vector<Cell> cells;
        {
            std::istringstream in(made.out);
            Cell c;
            while (in >> c.kind >> c.size >> c.x0 >> c.y0 >> c.x1 >> c.y1)
                cells.push_back(c);
        }
        ASSERT_EQ(cells.size(), page.cells) << made.out;
        for (const Set& s : sets) {
            SCOPED_TRACE(s.name);
            const std::string outName = std::string(page.kind) + s.name;
            const BatchResult r = batch(dir.path(), input, s.params, user, outName.c_str());
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const fs::path out = dir / outName / input.filename();
            EXPECT_EQ(qpdfCheck(out), "");
            std::vector<std::string> argv = {
                fptest::python3(),
                (fptest::sourceDir() / "tests/trapping/object_cover.py").string(),
                input.string(),
                out.string(),
                (dir / ("plates" + outName)).string(),
                "1200",
                page.ink};
            for (const Cell& c : cells)
                for (double v : {c.x0, c.y0, c.x1, c.y1})
                    argv.push_back(std::to_string(v));
            const auto measured = fptest::runProgram(argv);
            ASSERT_EQ(measured.exitCode, 0) << measured.out;
            std::istringstream in(measured.out);
            int index = 0;
            double inside = 0, outside = 0;
            long pixels = 0;
            while (in >> index >> inside >> outside >> pixels) {
                ASSERT_LT(size_t(index), cells.size());
                const Cell& c = cells[size_t(index)];
                SCOPED_TRACE(c.kind + " " + std::to_string(c.size));
                char line[96];
                std::snprintf(line, sizeof line, "%-13s %5.2f %6s %6.3f %7.3f\n", c.kind.c_str(),
                              c.size, s.name, inside, outside);
                report << line;
                EXPECT_GT(pixels, 500);
                EXPECT_LT(inside, 0.5) << "the trap floods the object";
                EXPECT_GT(inside + outside, 0.1) << "the object has no trap";
                EXPECT_LT(std::min(inside, outside), 0.1) << "the object is trapped both ways";
            }
            EXPECT_EQ(index, int(cells.size()) - 1) << measured.out;
        }
    }
    std::cout << report.str();
}

// Seeded cairo pages of many random overlapping CMYK fills (polygons and curved paths, some
// small and crossing themselves), trapped with the shipped set (88.19 µm, 0.25 pt): on
// Ghostscript's tiffsep plates at 600 dpi every pixel the run changes lies within the trap
// width and its mitre (1.45 widths) of a colour edge of the untrapped page, with a pixel and a
// half for the drawing (a pixel farther away is measured again in a drawing of its
// neighbourhood at 16 times the resolution: seed 8 leaves a magenta tip of 0.1 by 0.07 pt
// visible, which no pixel of 600 dpi shows and whose trap does). A self-crossing curve's
// outline that ran off to the page's corner painted rays across the page; the 16 um band
// along a self-crossing outline, cleaned before its strokes were united, had a curved side cut
// back to its chord and changed pixels 2.3 pt away.
TEST(PDFBatchTrap, TrapsOfDensePagesStayAtTheirEdges) {
    fptest::TempDir dir;
    const double allowance = 88.19 * 72 / 25400 * 1.45 + 1.5 * 72 / 600;
    for (int seed : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string name = "dense" + std::to_string(seed);
        const fs::path input = dir / (name + ".pdf");
        const auto made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/tools/trapping/dense_page.py").string(), input.string(),
             std::to_string(seed), "600"});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", "out");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / "out" / (name + ".pdf");
        EXPECT_EQ(qpdfCheck(out), "");
        const auto reach = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_reach.py").string(),
             input.string(), out.string(), (dir / (name + "-plates")).string(), "600",
             std::to_string(allowance)});
        ASSERT_EQ(reach.exitCode, 0) << reach.out;
        std::istringstream in(reach.out);
        long changed = 0, far = -1;
        double farthest = 0;
        in >> changed >> far >> farthest;
        EXPECT_GT(changed, 10000) << "the page got no traps";
        EXPECT_EQ(far, 0) << "changed pixels farther than " << allowance
                          << " pt from any colour edge (x y distance):\n"
                          << reach.out;
    }
}

// A fill left showing only as a sliver beside an edge another fill ends on exactly: the lower
// fill's visible part is a wedge 0.13 pt (46 µm) wide and 0.46 pt high between the upper
// rectangle's edge and a third fill's slanted one, narrower than the trap width (88 µm). The
// sliver's colour still reaches into its darker neighbour along that edge: the run warns of
// nothing, the page holds the pair's trap beside the other two (pikepdf, each within the width
// of an outline of the untrapped page, mitred corners allowed for), and tiffsep's plate of the
// sliver's ink gains a band the trap width deep there, and nowhere loses ink.
TEST(PDFBatchTrap, ASliverAbuttingAnEdgeKeepsItsTrap) {
    struct Case {
        const char* name;
        const char* content;
        const char* ink;       // the sliver's ink, which spreads
        double x0, y0, x1, y1; // where its plate gains ink, in points
        bool vertical;         // the sliver's edge runs along y
    };
    const char* cyanBar = "1 0 0 0 k 100 60 60 10 re f\n";
    const char* magentaBox = "0 1 0 0 k 80 40 70 40 re f\n";
    const char* yellowWedge =
        "0 0 1 0 k 150 60.46 m 150.13 60 l 150.13 59 l 170 59 l 170 75 l 150 75 l h f\n";
    const std::string lowerFirst = std::string(cyanBar) + magentaBox + yellowWedge;
    const std::string upperLast = std::string(cyanBar) + yellowWedge + magentaBox;
    const Case cases[] = {
        {"the upper fill, then the one beside it", lowerFirst.c_str(), "Cyan", 149.75, 60, 150,
         60.46, true},
        {"the fill beside it, then the upper one", upperLast.c_str(), "Cyan", 149.75, 60, 150,
         60.46, true},
        {"the same turned across the page",
         "1 0 0 0 k 60 100 10 60 re f 0 0 1 0 k 60.46 150 m 60 150.13 l 59 150.13 l 59 170 l "
         "75 170 l 75 150 l h f 0 1 0 0 k 40 80 40 70 re f\n",
         "Cyan", 60, 149.75, 60.46, 150, false},
        // Yellow under cyan and magenta: it spreads into both, each along its own edge.
        {"a lighter sliver between two darker fills",
         "0 0 1 0 k 100 60 60 10 re f 1 0 0 0 k 150 60.46 m 150.13 60 l 150.13 59 l 170 59 l "
         "170 75 l 150 75 l h f 0 1 0 0 k 80 40 70 40 re f\n",
         "Yellow", 149.75, 59.75, 150.37, 60.52, true},
    };
    fptest::TempDir dir;
    const double width = 88.19 * 72 / 25400, px = 72.0 / 1200;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "sliver" + std::to_string(n++);
        const fs::path input = dir / (name + ".pdf");
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 200}));
            pdfDictPut(doc.page(0), "Contents", stream(cos, c.content, CosNewNull()));
            doc.save(input);
        }
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", "out");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("could not be calculated"), std::string::npos) << r.out;
        const fs::path out = dir / "out" / (name + ".pdf");
        EXPECT_EQ(qpdfCheck(out), "");
        const auto trace = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_trace.py").string(),
             input.string(), out.string(), std::to_string(width * 1.45)});
        ASSERT_EQ(trace.exitCode, 0) << trace.out;
        EXPECT_NE(trace.out.find("missing 0\n"), std::string::npos) << trace.out;
        EXPECT_NE(trace.out.find("marks 3\n"), std::string::npos) << trace.out;
        EXPECT_NE(trace.out.find("outside 0\n"), std::string::npos) << trace.out;
        const auto bands = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
             input.string(), out.string(), (dir / (name + "-plates")).string(), "1200"});
        ASSERT_EQ(bands.exitCode, 0) << bands.out;
        std::istringstream in(bands.out);
        std::string ink;
        double added = 0, removed = 0, x0, y0, x1, y1, row, col;
        bool found = false;
        while (in >> ink >> added >> removed >> x0 >> y0 >> x1 >> y1 >> row >> col) {
            EXPECT_EQ(removed, 0) << ink;
            if (ink != c.ink)
                continue;
            found = true;
            EXPECT_GT(added, 0);
            EXPECT_NEAR(x0, c.x0, 2 * px);
            EXPECT_NEAR(y0, c.y0, 2 * px);
            EXPECT_NEAR(x1, c.x1, 2 * px);
            EXPECT_NEAR(y1, c.y1, 2 * px);
            EXPECT_NEAR(c.vertical ? row : col, width / px, 1.0);
        }
        EXPECT_TRUE(found) << bands.out;
    }
}

// A lower fill that shows beside the upper one only at a short contact: a tongue narrower than
// the trap width (88 µm) crossing the upper fill's edge at several angles, or the tip of a fan
// that widens under it, a little of it showing. The band the trap takes into the upper fill is
// then several times the part that shows. The run warns of nothing, the page holds the pair's
// trap within the width of the untrapped page's outlines (pikepdf), qpdf finds nothing wrong,
// and on tiffsep's plates the sliver's ink (process or a spot kept on its own plate) gains a
// band reaching the trap width into the upper fill beside where the sliver shows, while no
// plate loses ink.
TEST(PDFBatchTrap, ASliverShowingAtAShortContactKeepsItsTrap) {
    struct Case {
        const char* name;
        std::string content;
        const char* params;
        const char* ink; // the sliver's ink, which spreads into the upper fill
        double y0, y1;   // where the sliver crosses the upper fill's edge (x = 150), in points
    };
    const std::string upper = "0 1 0 0 k 80 40 70 40 re f\n";
    const std::string tongue0 = "146 59.925 m 150.2 59.925 l 150.2 60.075 l 146 60.075 l h f\n";
    const std::string tongue30 =
        "146.556 57.8788 m 150.17 59.9654 l 150.13 60.0346 l 146.516 57.948 l h f\n";
    const std::string tongue60 =
        "148.035 56.2561 m 150.185 59.98 l 150.115 60.02 l 147.965 56.2961 l h f\n";
    const std::string fan = "146 59 m 150 59.935 l 150.13 60 l 150 60.065 l 146 61 l h f\n";
    const Case cases[] = {
        {"a tongue 0.15 pt wide showing 0.2 pt", "1 0 0 0 k " + tongue0 + upper, nullptr, "Cyan",
         59.925, 60.075},
        {"a tongue 0.08 pt wide at 30 degrees", "1 0 0 0 k " + tongue30 + upper, nullptr, "Cyan",
         59.867, 60.035},
        {"a tongue 0.08 pt wide at 60 degrees", "1 0 0 0 k " + tongue60 + upper, nullptr, "Cyan",
         59.66, 60.02},
        {"the tip of a fan under the upper fill", "1 0 0 0 k " + fan + upper, nullptr, "Cyan",
         59.935, 60.065},
        {"the tip of a spot fan", "/CS0 cs 1 scn " + fan + upper, "SpotMap = 0", "Gold", 59.935,
         60.065},
        {"a process tongue under a spot",
         "0 0 1 0 k " + tongue30 + "/CS0 cs 1 scn 80 40 70 40 re f\n", "SpotMap = 0", "Yellow",
         59.867, 60.035},
    };
    fptest::TempDir dir;
    const double width = 88.19 * 72 / 25400, px = 72.0 / 1200;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "short" + std::to_string(n++);
        const fs::path input = dir / (name + ".pdf");
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 200}));
            CosObj spaces = dict(cos);
            pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
            CosObj resources = dict(cos);
            pdfDictPut(resources, "ColorSpace", spaces);
            pdfDictPut(doc.page(0), "Resources", resources);
            pdfDictPut(doc.page(0), "Contents", stream(cos, c.content.c_str(), CosNewNull()));
            doc.save(input);
        }
        const std::string out = "out" + name;
        const BatchResult r = batch(dir.path(), input, c.params, dir / "user", out.c_str());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("could not be calculated"), std::string::npos) << r.out;
        const fs::path written = dir / out / (name + ".pdf");
        EXPECT_EQ(qpdfCheck(written), "");
        const auto trace = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_trace.py").string(),
             input.string(), written.string(), std::to_string(width * 1.45)});
        ASSERT_EQ(trace.exitCode, 0) << trace.out;
        EXPECT_NE(trace.out.find("marks 1\n"), std::string::npos) << trace.out;
        EXPECT_NE(trace.out.find("outside 0\n"), std::string::npos) << trace.out;
        const auto bands = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
             input.string(), written.string(), (dir / (name + "-plates")).string(), "1200"});
        ASSERT_EQ(bands.exitCode, 0) << bands.out;
        std::istringstream in(bands.out);
        std::string ink;
        double added = 0, removed = 0, x0, y0, x1, y1, row, col;
        bool found = false;
        while (in >> ink >> added >> removed >> x0 >> y0 >> x1 >> y1 >> row >> col) {
            EXPECT_EQ(removed, 0) << ink;
            if (ink != c.ink)
                continue;
            found = true;
            EXPECT_GT(added, 0) << bands.out;
            // The band reaches the trap width into the upper fill and stays beside the sliver.
            EXPECT_NEAR(x0, 150 - width, 2 * px) << bands.out;
            EXPECT_LE(x1, 150 + 2 * px) << bands.out;
            EXPECT_GE(y0, c.y0 - width - 2 * px) << bands.out;
            EXPECT_LE(y1, c.y1 + width + 2 * px) << bands.out;
            EXPECT_LT(y0, c.y0 + 2 * px) << bands.out;
            EXPECT_GT(y1, c.y1 - 2 * px) << bands.out;
        }
        EXPECT_TRUE(found) << bands.out;
    }
}

// Clipped chokes. A yellow fill under a cyan one chokes into it (the lighter colour moves). Where
// the two outlines run together over a short stretch only (a tongue or a corner of the yellow
// fill reaching deep under the cyan one, or the cyan fill's end lying in the yellow one), the
// choke with "ClippedChokes" (TP_CCH) on is held to the yellow fill: on tiffsep's plates the
// yellow ink the run adds lies within the yellow fill's box and the band the trap width deep
// inside the cyan fill's edge; with the flag off it lies there too, as it always did. Where the
// outlines run together along a long edge (the fill abutting the cyan one, or under its end with
// its edges flush) the flag changes no plate. Both sets trap 254 µm wide; every run warns of
// nothing, keeps one trap mark within the width of the untrapped page's outlines (pikepdf) and
// passes qpdf --check.
TEST(PDFBatchTrap, ClippedChokesHoldTheChokeToTheLowerFillAtANarrowContact) {
    struct Case {
        const char* name;
        const char* lower;      // the yellow fill, painted before the cyan one
        double x0, y0, x1, y1;  // its box, in points
        bool narrow;
    };
    const Case cases[] = {
        {"a tongue reaching 10 pt under the cyan fill", "140 56 30 8 re f", 140, 56, 170, 64,
         true},
        {"a corner 5 pt under the cyan fill's corner", "145 75 30 30 re f", 145, 75, 175, 105,
         true},
        {"the cyan fill's end lying in the yellow one", "140 30 50 60 re f", 140, 30, 190, 90,
         true},
        {"a fill abutting the cyan one along its edge", "150 40 40 40 re f", 150, 40, 190, 80,
         false},
        {"a fill under the cyan one's end, edges flush", "140 40 50 40 re f", 140, 40, 190, 80,
         false},
    };
    fptest::TempDir dir;
    const fs::path user = dir / "user";
    fs::create_directories(user / "TrappingSets");
    std::string set = fptest::readFile(fptest::sourceDir() / "resources/TrappingSets/defaultSet");
    auto change = [&set](const std::string& key, const std::string& value) {
        const size_t at = set.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = set.find('\n', at + 1);
        set.replace(at, end - at, "\n" + key + "=" + value);
    };
    change("TP_WX", "254");
    change("TP_WY", "254");
    change("TP_CCH", "0");
    fptest::writeFile(user / "TrappingSets" / "Open", set);
    change("TP_CCH", "1");
    fptest::writeFile(user / "TrappingSets" / "Clipped", set);
    // The cyan fill spans x 80 to 150 and y 40 to 80.
    const double width = 254.0 * 72 / 25400, px = 72.0 / 1200;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "choke" + std::to_string(n++);
        const fs::path input = dir / (name + ".pdf");
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 120}));
            const std::string content =
                std::string("0 0 1 0 k ") + c.lower + "\n1 0 0 0 k 80 40 70 40 re f\n";
            pdfDictPut(doc.page(0), "Contents", stream(cos, content.c_str(), CosNewNull()));
            doc.save(input);
        }
        std::map<std::string, std::string> reports;
        for (const char* setName : {"Open", "Clipped"}) {
            SCOPED_TRACE(setName);
            const std::string out = name + setName;
            const std::string params = std::string("TrapSet = ") + setName;
            const BatchResult r = batch(dir.path(), input, params.c_str(), user, out.c_str());
            ASSERT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(r.out.find("could not be calculated"), std::string::npos) << r.out;
            const fs::path written = dir / out / (name + ".pdf");
            EXPECT_EQ(qpdfCheck(written), "");
            const auto trace = fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/trapping/trap_trace.py").string(), input.string(),
                 written.string(), std::to_string(width * 1.45)});
            ASSERT_EQ(trace.exitCode, 0) << trace.out;
            EXPECT_NE(trace.out.find("marks 1\n"), std::string::npos) << trace.out;
            EXPECT_NE(trace.out.find("outside 0\n"), std::string::npos) << trace.out;
            const auto bands = fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(), input.string(),
                 written.string(), (dir / (out + "-plates")).string(), "1200"});
            ASSERT_EQ(bands.exitCode, 0) << bands.out;
            reports[setName] = bands.out;
            std::istringstream in(bands.out);
            std::string ink;
            double added = 0, removed = 0, x0, y0, x1, y1, row, col;
            bool found = false;
            while (in >> ink >> added >> removed >> x0 >> y0 >> x1 >> y1 >> row >> col) {
                EXPECT_EQ(removed, 0) << ink;
                if (ink != "Yellow") {
                    EXPECT_EQ(added, 0) << ink;
                    continue;
                }
                found = true;
                ASSERT_GT(added, 0) << bands.out;
                // Inside the cyan fill, a band the trap width deep along its edge.
                EXPECT_LE(x0, 150 - width + 2 * px) << bands.out;
                EXPECT_LE(x1, 150 + 2 * px) << bands.out;
                EXPECT_GE(y0, 40 - 2 * px) << bands.out;
                EXPECT_LE(y1, 80 + 2 * px) << bands.out;
                EXPECT_NEAR(row, width / px, 1.5) << bands.out;
                // At a narrow contact, within the yellow fill's box; along an edge, all of it.
                if (c.narrow) {
                    EXPECT_GE(x0, c.x0 - 2 * px) << bands.out;
                    EXPECT_GE(y0, c.y0 - 2 * px) << bands.out;
                    EXPECT_LE(y1, c.y1 + 2 * px) << bands.out;
                } else {
                    EXPECT_NEAR(y0, 40, 2 * px) << bands.out;
                    EXPECT_NEAR(y1, 80, 2 * px) << bands.out;
                }
            }
            EXPECT_TRUE(found) << bands.out;
        }
        if (!c.narrow) {
            EXPECT_EQ(reports["Open"], reports["Clipped"]);
        }
    }
}

// pdfTeX's shading fonts paint a tint as a Type 3 font whose glyphs are image masks of fine dots
// (dot_font_pages.py makes such pages with Ghostscript: three rows of 18 glyphs, text over
// them); the traced dots sit 0.2 pt apart, closer than a trap is wide. Drawn by mutool draw at
// 300 dpi in CMYK, every row carries the black it carried before the run. A page of one ink has
// nothing to trap and is written as it was read: the row before each row, a Type 3 text, cannot
// take part as a partner, and each row spread its own black against it, a band around every dot
// that filled the row. Under a cyan row the black row below it does spread its black, within its
// dots: a band on both sides of them filled that row too.
TEST(PDFBatchTrap, RowsOfDotGlyphsKeepTheirTint) {
    fptest::TempDir dir;
    struct Case {
        const char* kind;
        bool unchanged; // nothing to trap: the file is written as it was read
    };
    const Case cases[] = {{"one-ink", true}, {"over-cyan", false}};
    // The three rows, top to bottom, a little inside their glyphs' boxes.
    const std::vector<std::array<double, 4>> rows = {
        {20.2, 60.2, 163.8, 63.8}, {20.2, 56.2, 163.8, 59.8}, {20.2, 52.2, 163.8, 55.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path input = dir / (std::string(c.kind) + ".pdf");
        ASSERT_TRUE(makeWith("dot_font_pages.py", {c.kind, input.string()}));
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", c.kind);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / c.kind / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        if (c.unchanged) {
            EXPECT_TRUE(fileBytes(out) == fileBytes(input)) << "the file was rewritten\n" << r.out;
        }
        const BoxInk ink = boxInk(input, out, dir / (std::string("drawn-") + c.kind), 300, rows);
        ASSERT_TRUE(ink.ok) << ink.out;
        if (c.unchanged) {
            EXPECT_EQ(ink.differing, 0) << ink.out;
        }
        for (size_t i = 0; i < ink.boxes.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_NEAR(ink.boxes[i].second, ink.boxes[i].first, 0.05) << ink.out;
        }
    }
}

// Black text of Helvetica Bold over a colour is trapped by a choke: the colour runs under the
// glyphs' edges and the black stays on the glyphs, over paper and over the colour alike (the
// band was painted whole, and over the colour the text printed bolder by the trap width), also
// beside a small RGB mark that takes no part in trapping under the first glyph's foot. Drawn
// by mutool at 600 dpi in CMYK by pixel centres: a box over the
// glyphs on paper and one over the glyphs and the colour under them carry the black they
// carried before the run, and the second one more of the colour. The glyphs are written as
// their outlines, which a renderer fills by its own rule: a few pixels along their edges differ.
TEST(PDFBatchTrap, BlackTextKeepsItsGlyphsAndTheColourRunsUnderTheirEdges) {
    fptest::TempDir dir;
    struct Case {
        const char* kind;
        char colour;                 // the plate of the colour under the glyphs
        std::array<double, 4> paper; // over the glyphs on paper
        std::array<double, 4> under; // over the glyphs and the colour under them
    };
    const Case cases[] = {
        {"beside-rgb", 'C', {100, 32, 165, 62}, {29.9, 35.8, 38.1, 42}},
        {"half-on-cyan", 'C', {100, 32, 165, 62}, {25, 35, 90, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path input = dir / (std::string(c.kind) + ".pdf");
        ASSERT_TRUE(makeWith("text_band_pages.py", {c.kind, input.string()}));
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", c.kind);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / c.kind / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        const fs::path drawn = dir / (std::string("drawn-") + c.kind);
        const BoxInk black = boxInk(input, out, drawn, 600, {c.paper, c.under}, {'K', true});
        ASSERT_TRUE(black.ok) << black.out;
        const auto& [paperBefore, paperAfter] = black.boxes[0];
        const auto& [underBefore, underAfter] = black.boxes[1];
        EXPECT_NEAR(paperAfter, paperBefore, 0.01) << "the text on paper\n" << black.out;
        EXPECT_NEAR(underAfter, underBefore, 0.01) << "the text over the colour\n" << black.out;
        const BoxInk colour = boxInk(input, out, drawn, 600, {c.under}, {c.colour, true});
        ASSERT_TRUE(colour.ok) << colour.out;
        EXPECT_GT(colour.boxes[0].second, colour.boxes[0].first + 0.01)
            << "the colour under the glyphs' edges\n"
            << colour.out;
    }
}

// A plot's black frame beside the white plot area that matplotlib paints through a state of
// stroke alpha 0 (the area has no border): that alpha leaves the fill opaque, so the frame
// takes no trap from it. It spread its black 0.3 pt over the white along all four sides, which
// mutool draws at 300 dpi in CMYK as a strip inside the frame that was paper.
TEST(PDFBatchTrap, APlotFrameTakesNoTrapFromItsWhiteArea) {
    fptest::TempDir dir;
    const fs::path input = dir / "figure.pdf";
    ASSERT_TRUE(makeWith("figure_page.py", {input.string()}));
    const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", "out");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path out = dir / "out" / input.filename();
    EXPECT_EQ(qpdfCheck(out), "");
    // Inside the left side of the frame, then the side itself (away from the curve).
    const BoxInk ink =
        boxInk(input, out, dir / "drawn", 300, {{58.0, 60, 59.0, 170}, {57.2, 60, 57.9, 170}});
    ASSERT_TRUE(ink.ok) << ink.out;
    for (size_t i = 0; i < ink.boxes.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "inside the frame" : "the frame");
        EXPECT_NEAR(ink.boxes[i].second, ink.boxes[i].first, 0.01) << ink.out;
    }
}

// Hairlines on paper beside a cyan area they trap with (hairline_pages.py, ReportLab), drawn
// aliased by mutool at 600 dpi: the pixels of their ink in boxes on paper are the pixels they had.
// A stroke keeps the renderer's thinnest line where its filled outline is painted only at the
// pixel centres it covers: hairlines written as outlines, once their traps were computed,
// united with a crossing hairline or a fill of their colour, or made one outline with a run of
// fills of their colour, drew as dots (27 to 100 % of their pixels lost); so did text drawn as
// its outline in hairlines. A run of nested fills
// with 0.5 pt curves lost its inside: its shape was the band along the edges of the run's union.
TEST(PDFBatchTrap, HairlinesKeepTheirPixels) {
    fptest::TempDir dir;
    struct Case {
        const char* kind;
        std::vector<std::array<double, 4>> boxes;
    };
    const Case cases[] = {
        {"apart", {{130, 0, 290, 160}}},
        {"crossing", {{130, 0, 290, 160}}},
        {"on-fill", {{175, 0, 245, 160}}},
        {"nested", {{146.5, 45, 149.5, 115}}},                            // the outer curve
        {"nested-thick", {{146.5, 45, 149.5, 115}, {166, 60, 184, 100}}}, // and the inside
        {"outline-text", {{0, 0, 19.5, 160}, {125, 0, 200, 160}}},        // either side of the cyan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path input = dir / (std::string(c.kind) + ".pdf");
        ASSERT_TRUE(makeWith("hairline_pages.py", {c.kind, input.string()}));
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", c.kind);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / c.kind / input.filename();
        EXPECT_EQ(qpdfCheck(out), "");
        const BoxInk ink =
            boxInk(input, out, dir / (std::string("drawn-") + c.kind), 600, c.boxes, {'M', true});
        ASSERT_TRUE(ink.ok) << ink.out;
        for (size_t i = 0; i < ink.boxes.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i + 1));
            const auto& [before, after] = ink.boxes[i];
            ASSERT_GT(before, 0) << ink.out;
            EXPECT_NEAR(after, before, 0.01 * before) << ink.out;
        }
    }
}

// An image and a shading set no colour: they paint with the overprint in force, and the black
// text's trap written before them (in overprint) left it on, so the image and the shading
// overprinted where the input knocks out (a spot plate under them would have shown through).
// Read by mutool trace, the image (DeviceRGB) and the shading (DeviceCMYK) paint with the
// overprint and mode of the input (overprint_pages.py, ReportLab).
TEST(PDFBatchTrap, AnImageAndAShadingKeepTheirOverprintAfterATrap) {
    fptest::TempDir dir;
    const fs::path input = dir / "overprint.pdf";
    ASSERT_TRUE(makeWith("overprint_pages.py", {input.string()}));
    const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", "out");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path out = dir / "out" / input.filename();
    EXPECT_EQ(qpdfCheck(out), "");
    // The overprint and mode mutool gives each image and shading of the space.
    auto states = [](const fs::path& pdf) {
        const auto trace = fptest::runProgram({"mutool", "trace", pdf.string()});
        static const std::regex painted(
            R"re(<(fill_image|fill_shade) [^>]*colorspace="(DeviceRGB|DeviceCMYK)"[^>]*op="([01])" opm="([01])")re");
        std::vector<std::string> found;
        for (std::sregex_iterator m(trace.out.begin(), trace.out.end(), painted), end; m != end;
             ++m)
            found.push_back((*m)[1].str() + " op " + (*m)[3].str() + " opm " + (*m)[4].str());
        return found;
    };
    const std::vector<std::string> before = states(input);
    ASSERT_EQ(before.size(), 2u) << "the fixture paints one image and one shading";
    EXPECT_EQ(states(out), before);
}

namespace {

// An isolated transparency group blending in DeviceRGB.
CosObj rgbGroup(CosDoc cos) {
    CosObj group = dict(cos);
    pdfDictPut(group, "Type", name(cos, "Group"));
    pdfDictPut(group, "S", name(cos, "Transparency"));
    pdfDictPut(group, "CS", name(cos, "DeviceRGB"));
    pdfDictPut(group, "I", CosNewBoolean(cos, false, true));
    return group;
}

// A 200 x 100 form whose resources hold one graphics state of one entry, in group when one is
// given.
CosObj formWithState(CosDoc cos, const char* state, const char* key, CosObj value, CosObj group,
                     const std::string& content) {
    CosObj entry = dict(cos);
    pdfDictPut(entry, "Type", name(cos, "ExtGState"));
    pdfDictPut(entry, key, value);
    CosObj states = dict(cos);
    pdfDictPut(states, state, entry);
    CosObj formResources = dict(cos);
    pdfDictPut(formResources, "ExtGState", states);
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Form"));
    pdfDictPut(attrs, "BBox", numbers(cos, {0, 0, 200, 100}));
    if (CosObjGetType(group) != CosNull)
        pdfDictPut(attrs, "Group", group);
    pdfDictPut(attrs, "Resources", formResources);
    return stream(cos, content, attrs);
}

// Page 1 of doc, 200 x 100, drawing content with the given XObjects, saved as dir/group.pdf.
fs::path saveGroupPage(TestDoc& doc, const fs::path& dir,
                       const std::vector<std::pair<const char*, CosObj>>& xobjects,
                       const std::string& content) {
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
    CosObj named = dict(cos);
    for (const auto& [key, obj] : xobjects)
        pdfDictPut(named, key, obj);
    CosObj resources = dict(cos);
    pdfDictPut(resources, "XObject", named);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
    const fs::path file = dir / "group.pdf";
    doc.save(file);
    return file;
}

// A form in an isolated transparency group blending in DeviceRGB: a blue fill and, at alpha
// 0.5 over part of it, a yellow one (neither neutral, so no rule turns them gray).
fs::path makeRGBGroupForm(const fs::path& dir) {
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    CosObj form = formWithState(cos, "GA", "ca", real(cos, 0.5), rgbGroup(cos),
                                "0.1 0.3 0.9 rg 20 20 100 60 re f\n"
                                "/GA gs 0.9 0.8 0.1 rg 70 20 110 60 re f\n");
    return saveGroupPage(doc, dir, {{"Fm0", form}}, "/Fm0 Do\n");
}

// A page blending in an RGB group: a blue band, half over it an RGB image whose soft mask lets
// the band show through its left half, and a form whose overprint mode the run writes anew (so
// the page's content changes) stroking a blue line.
fs::path makeRGBGroupImage(const fs::path& dir) {
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "Group", rgbGroup(cos));
    auto imageAttrs = [&](const char* space) {
        CosObj attrs = dict(cos);
        pdfDictPut(attrs, "Type", name(cos, "XObject"));
        pdfDictPut(attrs, "Subtype", name(cos, "Image"));
        pdfDictPut(attrs, "Width", integer(cos, 2));
        pdfDictPut(attrs, "Height", integer(cos, 1));
        pdfDictPut(attrs, "BitsPerComponent", integer(cos, 8));
        pdfDictPut(attrs, "ColorSpace", name(cos, space));
        return attrs;
    };
    CosObj mask = stream(cos, std::string("\x80\xff"), imageAttrs("DeviceGray"));
    CosObj attrs = imageAttrs("DeviceRGB");
    pdfDictPut(attrs, "SMask", mask);
    CosObj image = stream(cos, std::string("\xf0\xe0\x20\xf0\xe0\x20"), attrs);
    CosObj form = formWithState(cos, "R7", "OPM", integer(cos, 1), CosNewNull(),
                                "/R7 gs 0 0 1 RG 2 w 10 10 m 190 10 l S\n");
    return saveGroupPage(
        doc, dir, {{"Im0", image}, {"Fm0", form}},
        "0.1 0.3 0.9 rg 20 20 100 60 re f q 110 0 0 60 70 20 cm /Im0 Do Q /Fm0 Do\n");
}

// What form_groups.py reads of page 1: by label ("page" or a form's resource name), the group's
// space and the colour operators after it, in the order it prints them.
std::vector<std::pair<std::string, std::string>> groupsOf(const fs::path& pdf) {
    const auto r = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/tools/trapping/form_groups.py").string(),
         pdf.string()});
    std::vector<std::pair<std::string, std::string>> groups;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        if (r.exitCode == 0 && blank != std::string::npos)
            groups.emplace_back(line.substr(0, blank), line.substr(blank + 1));
        else
            groups.emplace_back("error", line);
    }
    return groups;
}

} // namespace

// A group blends in the target's space only when the colour pass moves the colours in it
// there. The trapping command's pass leaves RGB as it is while it still rewrites the content
// (an overprint state, the trap layers): a form in an isolated RGB group painting blue and,
// half transparent over it, yellow, and cairo's page of an RGB page group, groups, a blend mode
// and a soft mask keep DeviceRGB, and Ghostscript separates the blends as in the input; so
// does cairo's page of tiling patterns whose RGB cells the trapping and spot commands leave
// (the cells are converted after the page's content). The colour command converts the same
// colours to CMYK, and the groups blend in DeviceCMYK.
TEST(PDFBatchTrap, AGroupBlendsInTheTargetOnlyWithItsColours) {
    struct Case {
        const char* fixture; // "form", "image", "cairo" or "tiles"
        const char* command;
        const char* pageGroup;
        std::vector<std::string> forms; // name, group space and colour operators of each
        std::vector<std::pair<double, double>> drawnAsInput;
    };
    const char* trap = "KRVS_BATCH_Trap_21";
    const char* colour = "KRVS_BATCH_CMM_21";
    const Case cases[] = {
        // The blue alone, the blend, the yellow alone.
        {"form", trap, "none", {"Fm0 /DeviceRGB rg"}, {{40, 50}, {95, 50}, {150, 50}}},
        {"form", colour, "none", {"Fm0 /DeviceCMYK k"}, {}},
        // The blue, the group over it, the multiplied circle, the masked band.
        {"cairo",
         trap,
         "/DeviceRGB",
         {"x6 /DeviceRGB rg", "x8 /DeviceRGB rg"},
         {{40, 250}, {100, 190}, {150, 150}, {60, 50}}},
        {"cairo", colour, "/DeviceCMYK", {"x6 /DeviceCMYK k", "x8 /DeviceCMYK k"}, {}},
        // The spot command leaves an RGB image as it is, the colour command converts it. The
        // band alone, the image over it, the image alone, the line.
        {"image",
         "KRVS_BATCH_Spot_21",
         "/DeviceRGB",
         {"Fm0 none RG"},
         {{40, 50}, {95, 50}, {150, 50}, {100, 10}}},
        {"image", colour, "/DeviceCMYK", {"Fm0 none K"}, {}},
        // A red and a blue square of the first pattern, the second one.
        {"tiles", trap, "/DeviceRGB", {}, {{25, 135}, {35, 125}, {200, 250}}},
        {"tiles", "KRVS_BATCH_Spot_21", "/DeviceRGB", {}, {{25, 135}, {35, 125}, {200, 250}}},
        {"tiles", colour, "/DeviceCMYK", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ", " + c.command);
        fptest::TempDir dir;
        fs::path input;
        if (std::string(c.fixture) == "form") {
            input = makeRGBGroupForm(dir.path());
        } else if (std::string(c.fixture) == "image") {
            input = makeRGBGroupImage(dir.path());
        } else {
            input = dir / "group.pdf";
            ASSERT_TRUE(makeWith("blend_page.py", {c.fixture, input.string()}));
        }
        const BatchResult r = batch(dir.path(), input, nullptr, dir / "user", "out", c.command);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / "out" / "group.pdf";
        ASSERT_TRUE(fs::exists(out)) << r.out;
        EXPECT_EQ(qpdfCheck(out), "");
        const auto groups = groupsOf(out);
        ASSERT_EQ(groups.size(), c.forms.size() + 1);
        EXPECT_EQ(groups[0].first, "page");
        EXPECT_EQ(groups[0].second.substr(0, groups[0].second.find(' ')), c.pageGroup);
        for (size_t i = 0; i < c.forms.size(); ++i)
            EXPECT_EQ(groups[i + 1].first + " " + groups[i + 1].second, c.forms[i]);
        if (c.drawnAsInput.empty())
            continue;
        for (const auto& [x, y] : c.drawnAsInput) {
            SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
            const auto before = platesAt(input, dir / "before", x, y);
            const auto after = platesAt(out, dir / "after", x, y);
            ASSERT_FALSE(before.empty());
            for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
                SCOPED_TRACE(ink);
                ASSERT_EQ(before.count(ink), 1u);
                ASSERT_EQ(after.count(ink), 1u);
                EXPECT_NEAR(after.at(ink), before.at(ink), 100);
            }
        }
    }
}
