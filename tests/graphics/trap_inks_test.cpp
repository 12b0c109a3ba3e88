// Traps written for tables of ink values, separated by Ghostscript's tiffsep: under each shape
// every ink of non-negative value carries that value and every other ink keeps what the page
// had below. Filled graphics and text (its own glyphs) on one page of four process inks and a
// spot ink, all at 20 % underneath.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_text.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

const char* const kNimbus = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
// The index in this table is the ink number used throughout: the position in Case::inks and the
// bit in the flags of processSpace. Gold has to stay last, because inkSpaceName picks it out as
// index 4.
const char* const kInks[] = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};

// Cyan, magenta, yellow, black and the spot ink Gold: the process subsets as DeviceN spaces
// P1..P15, Gold as a Separation, overprint states go0/go1 and overprint modes go2/go3.
class InkContext : public ObjOutputContext {
public:
    ObjOutputState st;
    PDFLineState line;
    InkContext() { line.reset(); }
    ObjOutputState& state() override { return st; }
    PDFLineState& lineState() override { return line; }
    // Reports success without writing q or stacking anything, and restoreState undoes nothing, so
    // st and line keep their values across such a pair.
    bool saveState() override { return true; }
    void restoreState() override {}
    int32_t inkCount() const override { return 5; }
    const char* inkName(int32_t i) const override { return kInks[i]; }
    const char* inkSpaceName(int32_t i) const override { return i == 4 ? "csGold" : nullptr; }
    void processPositions(int32_t p[4]) const override { p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 3; }
    bool processOnly() const override { return false; }
    bool overprintStates(ExtGStatePairs) override { return true; }
    const char* overprintName(bool on) const override { return on ? "go1" : "go0"; }
    const char* overprintModeName(bool m1) const override { return m1 ? "go3" : "go2"; }
    const char* colourSpaceFor(const int16_t*, double*, int32_t*, bool, bool, bool,
                               bool*) override {
        return nullptr;
    }
    const char* processSpace(int32_t flags) override {
        // One slot per subset, so a name already returned stays intact when another is asked for.
        // The flags must lie in 0 to 15: 5, cyan and yellow, gives P5. resources() defines P1 to
        // P15, so P0 names no space.
        static char names[16][8];
        std::snprintf(names[flags], sizeof names[flags], "P%d", flags);
        return names[flags];
    }
};

// A type 4 function from the DeviceN inputs of the process subset to CMYK.
CosObj processTint(CosDoc c, int flags) {
    // Ink numbers of the subset in rising order, the order in which resources() lists the colorant
    // names, so input j belongs to name j. Flags 10 give {1, 3}, magenta and black.
    std::vector<int> inputs;
    for (int i = 0; i < 4; ++i)
        if (flags & (1 << i))
            inputs.push_back(i);
    const int n = int(inputs.size());
    std::string code = "{";
    // Each value pushed buries the inputs one deeper, so the operand of index grows with it. For
    // flags 5 the inputs are {0, 2}: cyan is fetched with "1 index", magenta is 0, yellow needs 2
    // - 1 - 1 + 2, "2 index", black is 0.
    int pushed = 0;
    for (int ink = 0; ink < 4; ++ink) {
        int at = -1;
        for (int j = 0; j < n; ++j)
            if (inputs[size_t(j)] == ink)
                at = j;
        code += at < 0 ? " 0" : " " + std::to_string(n - 1 - at + pushed) + " index";
        ++pushed;
    }
    // The inputs still lie under the four results. Rolling n + 4 items by 4 brings them to the
    // top, where the pops remove them; flags 5 end as { 1 index 0 2 index 0 6 4 roll pop pop }.
    code += " " + std::to_string(n + 4) + " 4 roll";
    for (int j = 0; j < n; ++j)
        code += " pop";
    code += " }";
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosObj d = CosNewArray(c, false, 8);
    // One pair 0 1 per input, j % 2 giving the lower and upper bound in turn. Domain fixes the
    // number of inputs, Range the four outputs.
    for (int j = 0; j < 2 * n; ++j)
        CosArrayPut(d, ASTArraySize(j), integer(c, j % 2));
    CosDictPutKeyString(attrs, "Domain", d);
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    return stream(c, code, attrs);
}

CosObj resources(CosDoc c, CosObj font) {
    CosObj res = dict(c);
    CosObj fonts = dict(c);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(res, "Font", fonts);
    CosObj states = dict(c);
    auto state = [&](const char* key, const char* flag, const char* flag2, CosObj value) {
        CosObj s = dict(c);
        CosDictPutKeyString(s, flag, value);
        if (flag2)
            CosDictPutKeyString(s, flag2, value);
        CosDictPutKeyString(states, key, s);
    };
    // Overprint on or off and the overprint mode sit in separate states, so selecting one leaves
    // the other as it was. The names have to match overprintName and overprintModeName, or the
    // traps would select undefined states.
    state("go0", "OP", "op", CosNewBoolean(c, false, false));
    state("go1", "OP", "op", CosNewBoolean(c, false, true));
    state("go2", "OPM", nullptr, integer(c, 0));
    state("go3", "OPM", nullptr, integer(c, 1));
    CosDictPutKeyString(res, "ExtGState", states);
    CosObj spaces = dict(c);
    for (int flags = 1; flags < 16; ++flags) {
        CosObj names = CosNewArray(c, false, 4);
        for (int i = 0; i < 4; ++i)
            if (flags & (1 << i))
                CosArrayPut(names, CosArrayLength(names), name(c, kInks[i]));
        CosObj space = CosNewArray(c, false, 4);
        CosArrayPut(space, 0, name(c, "DeviceN"));
        CosArrayPut(space, 1, names);
        CosArrayPut(space, 2, name(c, "DeviceCMYK"));
        CosArrayPut(space, 3, processTint(c, flags));
        CosDictPutKeyString(spaces, ("P" + std::to_string(flags)).c_str(), space);
    }
    CosObj goldAttrs = dict(c);
    CosDictPutKeyString(goldAttrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(goldAttrs, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(goldAttrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    CosObj gold = CosNewArray(c, false, 4);
    CosArrayPut(gold, 0, name(c, "Separation"));
    CosArrayPut(gold, 1, name(c, "Gold"));
    CosArrayPut(gold, 2, name(c, "DeviceCMYK"));
    // For a tint t this leaves 0, t/2, t, 0, so 0.2 becomes 0 0.1 0.2 0. It serves devices without
    // a Gold plate; tiffsep writes one, so the mixture does not enter the measured magenta and
    // yellow.
    CosArrayPut(gold, 3, stream(c, "{ 0 exch dup 0.5 mul exch 0 }", goldAttrs));
    CosDictPutKeyString(spaces, "csGold", gold);
    CosDictPutKeyString(res, "ColorSpace", spaces);
    return res;
}

} // namespace

TEST(TrapInks, SeparationsCarryTheTrapsInkValues) {
    if (!fs::exists(kNimbus) || !fptest::haveProgram("gs"))
        GTEST_SKIP() << "fonts-urw-base35 or ghostscript not installed";
    bindHost();
    fptest::TempDir dir;
    TestDoc d(1);
    CosDoc c = d.cos();
    fonttest::FontDict f(c, "Type1", "EmbedMe");
    graphicstest::describeSimpleFont(c, f);
    PDFFont font(ASAtomFromString("F1"), f.dict);
    ASSERT_TRUE(font.embedFontFile(kNimbus));
    AnyInfo info;
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
    ObjFont* of = set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
    ASSERT_TRUE(of && of->outlinesOk());

    struct Case {
        const char* label;
        std::vector<int16_t> inks; // ten-thousandths; negative: left alone
    };
    const Case cases[] = {
        {"all four process inks and the spot", {3000, 4000, 5000, 6000, 7000}},
        {"cyan full, yellow none, the rest kept", {10000, -1, 0, -1, -1}},
        {"the spot alone", {-1, -1, -1, -1, 5000}},
        {"black, the spot taken out", {-1, -1, -1, 2500, 0}},
        {"everything taken out", {0, 0, 0, 0, 0}},
        {"nothing", {-1, -1, -1, -1, -1}},
    };
    // Every ink at 20 % under the whole page, then the traps, a square and an "H" per case.
    std::string content = "/go1 gs 0.2 0.2 0.2 0.2 k 0 0 612 792 re f /csGold cs 0.2 scn "
                          "0 0 612 792 re f /go0 gs\n";
    InkContext ctx;
    PDFContentBuf buf(nullptr, 1 << 20);
    std::vector<std::string> points;
    // The squares are given in microns and the text matrix in points, so the corners are
    // multiplied and the text position is not.
    const double mm = MICRONS_PER_POINT;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const double x = 20 + 95 * double(k);
        ObjRef<ObjGraphic> square = ObjRef<ObjGraphic>::adopt(
            new ObjGraphic(ObjRect(x * mm, 600 * mm, (x + 60) * mm, 660 * mm)));
        square->updateBounds();
        ASSERT_TRUE(square->writeTrap(buf, ctx, cases[k].inks.data(), {.fill = true})) << k;
        PDFTextState s;
        // At size 100 a glyph unit is a tenth of a point: the left stem covers x + 7.9 to x +
        // 17.1, with its middle at x + 12.5, and y 436 is unit 360 above the baseline at 400.
        s.setFont(100, &font);
        const double m[6] = {1, 0, 0, 1, x, 400};
        s.setMatrix(m);
        ObjRef<ObjText> text = ObjRef<ObjText>::adopt(new ObjText(
            *set, reinterpret_cast<const uint8_t*>("H"), 1, s, ObjText::Glyphs::Loaded));
        ASSERT_TRUE(text->writeTrap(buf, ctx, cases[k].inks.data(), {.fill = true})) << k;
        char at[64];
        std::snprintf(at, sizeof at, "%g,630", x + 30);
        points.push_back(at);
        // The middle of the H's left stem (79 to 171 units wide, 0 to 729 high).
        std::snprintf(at, sizeof at, "%g,436", x + 12.5);
        points.push_back(at);
    }
    points.push_back("300,250"); // the page below
    // The background stands before the traps. Its Gold fill is painted with go1 in force; without
    // overprint it would knock the process inks out to 0. The closing go0 means the traps begin
    // with overprint off and must select what they need.
    content.append(buf.data(), size_t(buf.totalWritten()));
    CosDictPutKeyString(d.page(0), "Resources", resources(c, f.dict));
    CosDictPutKeyString(d.page(0), "Contents", stream(c, content, dict(c)));
    const fs::path pdf = dir / "traps.pdf";
    d.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");

    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/graphics/tiffsep_inks.py").string(),
        pdf.string(), dir.path().string()};
    argv.insert(argv.end(), points.begin(), points.end());
    const fptest::RunResult r = fptest::runProgram(argv);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::vector<double>> ink; // separation → value at each point
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string sep;
        l >> sep;
        double v = 0;
        while (l >> v)
            ink[sep].push_back(v);
    }
    // operator[] makes an empty list for a separation that was not printed, so the size check
    // catches that too, and it stops the test before 2 * k + shape could read past the end.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ink[kInks[i]].size(), points.size()) << kInks[i] << "\n" << r.out;
    // Eight-bit separations: within two steps of the value.
    const double tolerance = 2.5 / 255;
    for (size_t k = 0; k < std::size(cases); ++k) {
        for (int shape = 0; shape < 2; ++shape) {
            SCOPED_TRACE(testing::Message() << cases[k].label << (shape ? ", text" : ", square"));
            for (int i = 0; i < 5; ++i) {
                const int16_t v = cases[k].inks[size_t(i)];
                // Zero and negative differ: 0 removes the ink, so 0.0 is expected, while -1 keeps
                // the 0.2 beneath. 2500 gives 0.25.
                const double want = v >= 0 ? v / 10000.0 : 0.2;
                EXPECT_NEAR(ink[kInks[i]][2 * k + size_t(shape)], want, tolerance) << kInks[i];
            }
        }
    }
    // The last point lies clear of squares and text, so 0.2 there shows that the background itself
    // came out in all five inks, untouched by the traps.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(ink[kInks[i]].back(), 0.2, tolerance) << kInks[i];
}
