// The overprint pair (and text render mode) the rewritten content puts in force before each
// painting: converted forms drawn again after lines of ours, document ExtGStates that leave
// overprint alone, and the overprint states found among (and added to) the resources.
// Oracles: Ghostscript's tiffsep for the plates, mutool trace for what is painted, qpdf/mutool/gs
// for the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmm_test_support.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;
using namespace std::string_literals;

namespace {

using cmmtest::goldSpace;
using cmmtest::resourcesWith;

// Ink at a pixel within one 8-bit step of the rendering.
constexpr double kInk = 2.5 / 255;

// An axial DeviceRGB shading from red to blue, extended both ways (it fills any clip).
CosObj redBlueShading(CosDoc d) {
    CosObj sh = dict(d, true);
    CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(d, "DeviceRGB"));
    CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 600, 0}));
    CosDictPutKeyString(sh, "Function", exponentialFunction(d, {1, 0, 0}, {0, 0, 1}));
    CosObj extend = CosNewArray(d, false, 2);
    CosArrayPut(extend, 0, CosNewBoolean(d, false, true));
    CosArrayPut(extend, 1, CosNewBoolean(d, false, true));
    CosDictPutKeyString(sh, "Extend", extend);
    return sh;
}

} // namespace

// A form is converted once, where it is first drawn. Whatever paints first in it (an image, a
// shading, an inline image) sets its own overprint pair, so that a second drawing after an
// overprinting black of the page still knocks out the spot below.
TEST(CMMOverprintPair, FormsWhoseFirstPaintingIsAnImageOrShadingSetTheirPair) {
    struct Case {
        const char* label;
        std::string content; // the form's content, painting over 36..180 x 36..180
        bool own;            // the form holds its resources (else the page's serve)
        // The page's own start: a state that switches overprint off (more than a pair, so the
        // rewrite does not take it for its own lines).
        const char* before = "";
    };
    const Case cases[] = {
        {"image, page resources", "q 144 0 0 144 36 36 cm /Im Do Q\n", false},
        {"image, own resources", "q 144 0 0 144 36 36 cm /Im Do Q\n", true},
        {"shading, page resources", "q 36 36 144 144 re W n /Sh sh Q\n", false},
        {"shading, own resources", "q 36 36 144 144 re W n /Sh sh Q\n", true},
        {"inline image", "q 144 0 0 144 36 36 cm BI /W 1 /H 1 /BPC 8 /CS /RGB ID \xff\x00\x00 EI Q\n"s,
         false},
        {"image, the page sets overprint off first", "q 144 0 0 144 36 36 cm /Im Do Q\n", false,
         "/Off gs\n"},
        {"colour, the page sets overprint off first", "1 0 0 rg 36 36 144 144 re f\n", false,
         "/Off gs\n"},
        {"colour after the form's own state", "/Off gs 1 0 0 rg 36 36 144 144 re f\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 1; // filled paths: the initial black stroke knocks out
        resourcesWith(e.doc, 0, "ColorSpace", "Gd",
                      cmmtest::goldSpace(d));
        const CosObj image =
            cmmtest::imageStream(d, 2, 2, "DeviceRGB", "\xff\0\0\xff\0\0\xff\0\0\xff\0\0"s);
        const CosObj shading = redBlueShading(d);
        CosObj formResources = CosNewNull();
        if (c.own) {
            formResources = dict(d);
            CosObj xs = dict(d);
            CosDictPutKeyString(xs, "Im", image);
            CosDictPutKeyString(formResources, "XObject", xs);
            CosObj shs = dict(d);
            CosDictPutKeyString(shs, "Sh", shading);
            CosDictPutKeyString(formResources, "Shading", shs);
        } else {
            resourcesWith(e.doc, 0, "XObject", "Im", image);
            resourcesWith(e.doc, 0, "Shading", "Sh", shading);
        }
        CosObj off = dict(d);
        CosDictPutKeyString(off, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(off, "OP", CosNewBoolean(d, false, false));
        CosDictPutKeyString(off, "LW", integer(d, 1));
        resourcesWith(e.doc, 0, "ExtGState", "Off", off);
        addForm(e.doc, 0, "Fm", c.content, formResources);
        setContents(e.doc, 0,
                    std::string(c.before) + "/Gd cs 1 scn 0 0 612 400 re f\n/Fm Do\n0 0 0 1 k 500 300 20 20 re f\n"
                    "q 1 0 0 1 250 0 cm /Fm Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const fs::path file = e.dir / "form-image-pair.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Inside the first and the second copy, and beside them.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {179, 342}, {120, 300}});
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], 0, kInk) << out;
        EXPECT_NEAR(p.at("Gold")[1], 0, kInk) << out;
        EXPECT_NEAR(p.at("Gold")[2], 1, kInk) << out;
        // The red reached the plates in both copies.
        ASSERT_EQ(p.count("Magenta"), 1u) << out;
        EXPECT_GT(p.at("Magenta")[0], 0.5) << out;
        EXPECT_GT(p.at("Magenta")[1], 0.5) << out;
        // The black overprints the Gold.
        const auto b = cmmtest::platesAt(file, e.dir.path(), {{255, 241}});
        EXPECT_NEAR(b.at("Gold")[0], 1, kInk) << out;
        EXPECT_NEAR(b.at("Black")[0], 1, kInk) << out;
    }
}

// A document ExtGState changes the overprint in force only for the entries it holds: after one
// that sets only a line width (or only "op" for a stroke), an overprint line of ours is still in
// force, so a red that knocks out writes its pair again; "OP" (and "op") put their own values in
// force.
TEST(CMMOverprintPair, DocumentStatesLeaveTheOverprintTheyDoNotSet) {
    const char* const fillBlack = "0 0 0 1 k 500 300 20 20 re f\n";
    const char* const strokeBlack = "0 0 0 1 K 10 w 500 310 m 520 310 l S\n";
    const char* const fillRed = "1 0 0 rg 36 36 144 144 re f\n";
    const char* const strokeRed = "1 0 0 RG 144 w 36 108 m 180 108 l S\n";
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, bool>> entries; // boolean entries besides LW
        const char* black;                                 // an overprinting black (a line of ours)
        const char* red;                                   // over the Gold, after the state
        const char* before;                                // the document's own start
        double goldUnderRed;
        int blackType = 1; // the black rule's objects: 1 filled paths, 4 strokes
    };
    const Case cases[] = {
        {"line width only", {}, fillBlack, fillRed, "", 0},
        {"OP false", {{"OP", false}}, fillBlack, fillRed, "", 0},
        {"op false only", {{"op", false}}, fillBlack, fillRed, "", 0},
        {"OP true, op false", {{"OP", true}, {"op", false}}, fillBlack, fillRed, "", 0},
        {"line width only, strokes", {}, strokeBlack, strokeRed, "", 0, 4},
        {"op false only, strokes", {{"op", false}}, strokeBlack, strokeRed, "", 0, 4},
        {"OP false, strokes", {{"OP", false}}, strokeBlack, strokeRed, "", 0, 4},
        // The document overprints the red: it stays overprinting after the line width.
        {"line width only, red overprinting", {}, fillBlack, fillRed, "/On gs\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = static_cast<uint16_t>(c.blackType);
        resourcesWith(e.doc, 0, "ColorSpace", "Gd",
                      cmmtest::goldSpace(d));
        CosObj state = dict(d);
        CosDictPutKeyString(state, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(state, "LW", integer(d, 2));
        for (const auto& [key, value] : c.entries)
            CosDictPutKeyString(state, key, CosNewBoolean(d, false, value));
        resourcesWith(e.doc, 0, "ExtGState", "St", state);
        CosObj on = dict(d);
        CosDictPutKeyString(on, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(on, "OP", CosNewBoolean(d, false, true));
        CosDictPutKeyString(on, "LW", integer(d, 1));
        resourcesWith(e.doc, 0, "ExtGState", "On", on);
        setContents(e.doc, 0,
                    std::string(c.before) + "/Gd cs 1 scn 0 0 612 400 re f\n" + c.black +
                        "/St gs\n" + c.red);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const fs::path file = e.dir / "state-pair.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Under the red, beside it, under the black.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {120, 300}, {255, 241}});
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], c.goldUnderRed, kInk) << out;
        EXPECT_NEAR(p.at("Gold")[1], 1, kInk) << out;
        EXPECT_NEAR(p.at("Gold")[2], 1, kInk) << out;
        ASSERT_EQ(p.count("Magenta"), 1u) << out;
        EXPECT_GT(p.at("Magenta")[0], 0.5) << out;
        EXPECT_NEAR(p.at("Black")[2], 1, kInk) << out;
    }
}

// A page's state that switches both overprints off under mode 0 serves as the knockout state;
// under mode 1 it does not (it would change how zero components paint). The overprint-mode
// option runs first: under option 1 a plain knockout state gets mode 1 and is no longer taken,
// one with its own mode 0 keeps it and is.
TEST(CMMOverprintPair, KnockoutStatesOfThePageServeUnderModeZero) {
    struct Case {
        const char* label;
        int opm; // the state's own "OPM", -1 none
        int option;
        bool reused;
        int opmAfter; // -1 none
    };
    const Case cases[] = {
        {"no mode", -1, 0, true, -1},       {"mode 0", 0, 0, true, 0},
        {"mode 1", 1, 0, false, 1},         {"no mode, option 1", -1, 1, false, 1},
        {"mode 0, option 1", 0, 1, true, 0}, {"mode 1, option 1", 1, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 1;
        e.para.cmykOPM = static_cast<int16_t>(c.option);
        CosObj state = dict(d);
        CosDictPutKeyString(state, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(state, "op", CosNewBoolean(d, false, false));
        CosDictPutKeyString(state, "OP", CosNewBoolean(d, false, false));
        if (c.opm >= 0)
            CosDictPutKeyString(state, "OPM", integer(d, c.opm));
        const CosObj resources = resourcesWith(e.doc, 0, "ExtGState", "Z", state);
        // An overprinting black, then a red that knocks out.
        setContents(e.doc, 0, "0 0 0 1 k 0 0 10 10 re f\n1 0 0 rg 20 20 10 10 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        EXPECT_EQ(out.find("/Z gs") != std::string::npos, c.reused) << out;
        const CosObj states = CosDictGetKeyString(resources, "ExtGState");
        // go1 for the black; a second one only when the page's state did not serve.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(states, "go1")), CosDict) << out;
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(states, "go2")) == CosDict, !c.reused) << out;
        // The red is painted after a state that switches the fill overprint off.
        const size_t line = out.rfind(" gs\n");
        ASSERT_NE(line, std::string::npos) << out;
        const size_t slash = out.rfind('/', line);
        const std::string last = out.substr(slash + 1, line - slash - 1);
        EXPECT_EQ(last == "Z", c.reused) << out;
        const CosObj lastState = CosDictGetKeyString(states, last.c_str());
        EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(lastState, "op"))) << out;
        EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(lastState, "OP"))) << out;
        const CosObj opm = CosDictGetKeyString(state, "OPM");
        EXPECT_EQ(CosObjGetType(opm) == CosInteger ? CosIntegerValue(opm) : -1, c.opmAfter);
        const fs::path file = e.dir / "knockout-state.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A converted form's text is painted with the mode the form itself writes: a page that
// suppressed a text of its own (mode 3 written before it) and then draws the form again must
// not hide the form's text, whether or not anything else in the form changed.
TEST(CMMOverprintPair, FormsWriteTheTextModeOfTheirFirstText) {
    struct Case {
        const char* label;
        bool blackOvp;       // the form's black text gets an overprint line
        const char* between; // what the page paints between the two drawings
        int ignored;         // texts mutool trace reports as not painted
        // The form's text sets its colour (else it paints in the one it is drawn with).
        bool colour = true;
    };
    const Case cases[] = {
        {"form unchanged, suppressed text between", false,
         "/Nn cs 1 scn BT /F1 40 Tf 100 600 Td (NONE) Tj ET\n", 1},
        {"form with an overprint line, suppressed text between", true,
         "/Nn cs 1 scn BT /F1 40 Tf 100 600 Td (NONE) Tj ET\n", 1},
        {"form text in the colour it is drawn with, suppressed text between", false,
         "/Nn cs 1 scn BT /F1 40 Tf 100 600 Td (NONE) Tj ET 0 g\n", 1, false},
        {"control: visible text between", false, "0 g BT /F1 40 Tf 100 600 Td (PAGE) Tj ET\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = c.blackOvp;
        e.para.blackLimit = 9500;
        e.para.blackType = 4095;
        cmmtest::addBoldFont(e.doc, 0, "F1");
        resourcesWith(e.doc, 0, "ColorSpace", "Nn",
                      cmmtest::spotSpace(d, {"None"}, {{0, 0, 0, 0}}));
        addForm(e.doc, 0, "Fm",
                std::string(c.colour ? "0 0 0 1 k " : "") +
                    "BT /F1 40 Tf 100 500 Td (FORM) Tj ET\n",
                CosNewNull());
        setContents(e.doc, 0,
                    std::string("0 g BT /F1 40 Tf 100 700 Td (PAGE) Tj ET\n/Fm Do\n") + c.between +
                        "q 1 0 0 1 0 -300 cm /Fm Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const fs::path file = e.dir / "form-text.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const std::string trace = fptest::runProgram({"mutool", "trace", file.string()}).out;
        auto count = [&](const std::string& tag) {
            size_t n = 0;
            for (size_t at = trace.find(tag); at != std::string::npos; at = trace.find(tag, at + 1))
                ++n;
            return n;
        };
        // The page's text, both drawings of the form, and the text between when it shows.
        EXPECT_EQ(count("<fill_text"), 4u - c.ignored) << out << trace;
        EXPECT_EQ(count("<ignore_text"), static_cast<size_t>(c.ignored)) << out;
    }
}
