// Transparency groups and soft masks after a conversion: the spaces they blend in, the backdrop
// of soft masks, and how a masked fill looks (Ghostscript's tiffsep of the saved file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// An entry of a dictionary or stream; null for anything else.
CosObj at(CosObj obj, const char* key) {
    const CosType t = CosObjGetType(obj);
    return t == CosDict || t == CosStream ? CosDictGetKeyString(obj, key) : CosNewNull();
}

// The name of a device space, or the family of a space array.
std::string spaceText(CosObj cs) {
    if (CosObjGetType(cs) == CosArray)
        return "[" + atomText(CosArrayGet(cs, 0)) + "]";
    return CosObjGetType(cs) == CosName ? atomText(cs) : "none";
}

std::vector<double> numbersOf(CosObj array) {
    std::vector<double> out;
    for (int i = 0; CosObjGetType(array) == CosArray && i < CosArrayLength(array); ++i)
        out.push_back(pdfGetNumber(CosArrayGet(array, i)));
    return out;
}

CosObj calGray(CosDoc d) {
    CosObj params = dict(d);
    CosDictPutKeyString(params, "WhitePoint", numbers(d, {0.9505, 1, 1.089}));
    CosDictPutKeyString(params, "Gamma", real(d, 2.2));
    CosObj a = CosNewArray(d, false, 2);
    CosArrayPut(a, 0, name(d, "CalGray"));
    CosArrayPut(a, 1, params);
    return a;
}

CosObj iccGray(CosDoc d) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, 1));
    std::ifstream in(gsProfile("default_gray.icc"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CosObj a = CosNewArray(d, false, 2);
    CosArrayPut(a, 0, name(d, "ICCBased"));
    CosArrayPut(a, 1, stream(d, bytes, attrs));
    return a;
}

// A luminosity soft mask whose group paints `content` in a group of the space (none: no CS).
CosObj softMask(CosDoc d, CosObj space, const std::vector<double>& backdrop,
                const char* content = "1 1 1 rg 0 0 300 300 re f\n") {
    CosObj group = dict(d);
    CosDictPutKeyString(group, "S", name(d, "Transparency"));
    if (CosObjGetType(space) != CosNull)
        CosDictPutKeyString(group, "CS", space);
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 612, 792}));
    CosDictPutKeyString(attrs, "Group", group);
    CosObj mask = dict(d);
    CosDictPutKeyString(mask, "S", name(d, "Luminosity"));
    CosDictPutKeyString(mask, "G", stream(d, content, attrs));
    if (!backdrop.empty()) {
        CosObj bc = CosNewArray(d, false, static_cast<ASInt32>(backdrop.size()));
        for (size_t i = 0; i < backdrop.size(); ++i)
            CosArrayPut(bc, static_cast<ASInt32>(i), real(d, backdrop[i]));
        CosDictPutKeyString(mask, "BC", bc);
    }
    CosObj gs = dict(d);
    CosDictPutKeyString(gs, "SMask", mask);
    return gs;
}

CosObj maskOf(CosObj page, const char* state = "GS1") {
    CosObj res = at(page, "Resources");
    return at(at(at(res, "ExtGState"), state), "SMask");
}

CosObj maskSpace(CosObj mask) {
    return at(at(at(mask, "G"), "Group"), "CS");
}

} // namespace

// The page's group blends in the target's device space unless it is gray; the soft masks of its
// ExtGStates follow what the page's group became (gray with a gray group), their backdrop
// converted to the components of that space; gray masks stay gray; a Lab target leaves all alone.
TEST(CMMPageGroups, SoftMasksFollowTheirHoldersGroup) {
    enum Target { CMYK, Gray, Lab };
    struct Case {
        const char* label;
        Target target;
        std::function<CosObj(CosDoc)> pageSpace; // null: no page group
        std::function<CosObj(CosDoc)> maskSpace;
        std::vector<double> backdrop;
        const char* wantPage;
        const char* wantMask;
        std::vector<double> wantBackdrop;
    };
    auto device = [](const char* n) { return [n](CosDoc d) { return name(d, n); }; };
    const Case cases[] = {
        {"RGB page, RGB mask",
         CMYK,
         device("DeviceRGB"),
         device("DeviceRGB"),
         {1, 1, 1},
         "DeviceCMYK",
         "DeviceCMYK",
         {0, 0, 0, 0}},
        {"no page group, RGB mask",
         CMYK,
         nullptr,
         device("DeviceRGB"),
         {0.2, 0.2, 0.2},
         "none",
         "DeviceCMYK",
         {0, 0, 0, 0.8}},
        {"gray page, RGB mask",
         CMYK,
         device("DeviceGray"),
         device("DeviceRGB"),
         {1, 1, 1},
         "DeviceGray",
         "DeviceGray",
         {1}},
        {"gray page, CMYK mask",
         CMYK,
         device("DeviceGray"),
         device("DeviceCMYK"),
         {0, 0, 0, 0.25},
         "DeviceGray",
         "DeviceGray",
         {0.75}},
        {"CalGray page, RGB mask",
         CMYK,
         calGray,
         device("DeviceRGB"),
         {},
         "DeviceGray",
         "DeviceGray",
         {}},
        {"ICC gray page, RGB mask",
         CMYK,
         iccGray,
         device("DeviceRGB"),
         {1, 1, 1},
         "DeviceGray",
         "DeviceGray",
         {1}},
        {"RGB page, gray mask",
         CMYK,
         device("DeviceRGB"),
         device("DeviceGray"),
         {0.25},
         "DeviceCMYK",
         "DeviceGray",
         {0.25}},
        {"RGB page, CMYK mask",
         CMYK,
         device("DeviceRGB"),
         device("DeviceCMYK"),
         {0, 0, 0, 1},
         "DeviceCMYK",
         "DeviceCMYK",
         {0, 0, 0, 1}},
        {"gray target",
         Gray,
         device("DeviceRGB"),
         device("DeviceRGB"),
         {1, 1, 1},
         "DeviceGray",
         "DeviceGray",
         {1}},
        {"Lab target",
         Lab,
         device("DeviceRGB"),
         device("DeviceRGB"),
         {1, 1, 1},
         "DeviceRGB",
         "DeviceRGB",
         {1, 1, 1}},
        {"Lab target, CalGray page",
         Lab,
         calGray,
         device("DeviceCMYK"),
         {0, 0, 0, 1},
         "[CalGray]",
         "DeviceCMYK",
         {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (c.target == Gray)
            e.para.setProfile(gsProfile("default_gray.icc").c_str(), nullptr, CmmPara::kOutput,
                              CmmPara::ProfileCheck::None);
        if (c.target == Lab)
            e.para.setProfile("/usr/share/color/icc/LCMSLABI.ICM", nullptr, CmmPara::kOutput,
                              CmmPara::ProfileCheck::None);
        CosObj pageGroup = CosNewNull();
        if (c.pageSpace) {
            pageGroup = dict(d, true);
            CosDictPutKeyString(pageGroup, "S", name(d, "Transparency"));
            CosDictPutKeyString(pageGroup, "CS", c.pageSpace(d));
            CosDictPutKeyString(e.doc.page(0), "Group", pageGroup);
        }
        resourcesWith(e.doc, 0, "ExtGState", "GS1", softMask(d, c.maskSpace(d), c.backdrop));
        setContents(e.doc, 0, "/GS1 gs 1 0 0 rg 0 0 300 300 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(spaceText(at(at(e.doc.page(0), "Group"), "CS")), c.wantPage);
        CosObj mask = maskOf(e.doc.page(0));
        EXPECT_EQ(spaceText(maskSpace(mask)), c.wantMask);
        const auto bc = numbersOf(at(mask, "BC"));
        ASSERT_EQ(bc.size(), c.wantBackdrop.size());
        for (size_t i = 0; i < bc.size(); ++i)
            EXPECT_NEAR(bc[i], c.wantBackdrop[i], 1e-4) << i;
        // The page's own group dictionary, which other pages could share, is not changed.
        if (c.pageSpace) {
            EXPECT_EQ(spaceText(at(pageGroup, "CS")), spaceText(c.pageSpace(d)));
        }
        const fs::path file = e.dir / "out.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A form with a gray group keeps it; the soft masks of the form's own ExtGStates blend in gray
// too, while the page's go to CMYK.
TEST(CMMPageGroups, SoftMasksOfAGrayFormBlendInGray) {
    Engine e;
    CosDoc d = e.doc.cos();
    CosObj formGroup = dict(d);
    CosDictPutKeyString(formGroup, "S", name(d, "Transparency"));
    CosDictPutKeyString(formGroup, "CS", name(d, "DeviceGray"));
    CosObj formRes = dict(d);
    CosObj formStates = dict(d);
    CosDictPutKeyString(formStates, "GS1", softMask(d, name(d, "DeviceRGB"), {1, 1, 1}));
    CosDictPutKeyString(formRes, "ExtGState", formStates);
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 612, 792}));
    CosDictPutKeyString(attrs, "Group", formGroup);
    CosDictPutKeyString(attrs, "Resources", formRes);
    CosObj form = stream(d, "/GS1 gs 0.2 0.4 0.8 rg 0 0 100 100 re f\n", attrs);
    resourcesWith(e.doc, 0, "XObject", "Fm0", form);
    resourcesWith(e.doc, 0, "ExtGState", "GS1", softMask(d, name(d, "DeviceRGB"), {1, 1, 1}));
    setContents(e.doc, 0, "/GS1 gs /Fm0 Do\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj res = at(e.doc.page(0), "Resources");
    CosObj converted = at(at(res, "XObject"), "Fm0");
    ASSERT_FALSE(CosObjEqual(converted, form));
    EXPECT_EQ(spaceText(at(at(converted, "Group"), "CS")), "DeviceGray");
    CosObj formMask = at(at(at(at(converted, "Resources"), "ExtGState"), "GS1"), "SMask");
    EXPECT_EQ(spaceText(maskSpace(formMask)), "DeviceGray");
    EXPECT_EQ(numbersOf(at(formMask, "BC")), std::vector<double>{1});
    EXPECT_EQ(spaceText(maskSpace(maskOf(e.doc.page(0)))), "DeviceCMYK");
    const fs::path file = e.dir / "out.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// What a converted soft mask lets through, as Ghostscript separates the saved file: where the
// mask's group paints black nothing shows; elsewhere its white backdrop shows the fill in full.
TEST(CMMPageGroups, SoftMaskBackdropStillLetsTheFillThrough) {
    struct Case {
        const char* label;
        const char* pageSpace; // nullptr: no page group
        std::vector<double> backdrop;
        // A gray page group blends the page in gray: the fill is some gray, not its colour.
        bool gray = false;
    };
    const Case cases[] = {
        {"no page group", nullptr, {1, 1, 1}},
        {"RGB page group", "DeviceRGB", {1, 1, 1}},
        {"gray page group", "DeviceGray", {1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (c.pageSpace) {
            CosObj group = dict(d);
            CosDictPutKeyString(group, "S", name(d, "Transparency"));
            CosDictPutKeyString(group, "CS", name(d, c.pageSpace));
            CosDictPutKeyString(e.doc.page(0), "Group", group);
        }
        resourcesWith(e.doc, 0, "ExtGState", "GS1",
                      softMask(d, name(d, "DeviceRGB"), c.backdrop, "0 0 0 rg 0 0 150 300 re f\n"));
        setContents(e.doc, 0, "/GS1 gs 0 0 1 rg 0 0 300 300 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const fs::path file = e.dir / "out.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // 36 dpi: x 75 and 225 points, y 100 points up the page.
        const auto plates = platesAt(file, e.dir.path(), {{37, 346}, {112, 346}});
        const auto want = transicc(kSRGB, fogra(), 1, {0, 0, 1});
        ASSERT_EQ(want.size(), 4u);
        double right = 0;
        const char* process[] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(process[k]);
            ASSERT_EQ(plates.count(process[k]), 1u);
            EXPECT_NEAR(plates.at(process[k])[0], 0, 2.0 / 255);
            if (!c.gray) {
                EXPECT_NEAR(plates.at(process[k])[1], want[k], 3.0 / 255);
            }
            right += plates.at(process[k])[1];
        }
        EXPECT_GT(right, 1.0);
    }
}

namespace {

// An RGB axial shading across the page and a 2 x 2 RGB image, for soft masks to paint with.
void addMaskArt(CosDoc d, CosObj resources) {
    CosObj shading = dict(d, true);
    CosDictPutKeyString(shading, "ShadingType", integer(d, 2));
    CosDictPutKeyString(shading, "ColorSpace", name(d, "DeviceRGB"));
    CosDictPutKeyString(shading, "Coords", numbers(d, {0, 0, 612, 0}));
    CosDictPutKeyString(shading, "Function",
                        exponentialFunction(d, {0.9, 0.8, 0.1}, {0.1, 0.3, 0.8}));
    CosDictPutKeyString(shading, "Extend", CosNewArray(d, false, 0));
    CosObj shadings = dict(d);
    CosDictPutKeyString(shadings, "Sh0", shading);
    CosDictPutKeyString(resources, "Shading", shadings);
    CosObj xobjects = dict(d);
    CosDictPutKeyString(
        xobjects, "Im0",
        imageStream(d, 2, 2, "DeviceRGB",
                    std::string("\xff\x20\x20\x20\xc0\x40\x30\x50\xe0\xe0\xd0\x20", 12)));
    CosDictPutKeyString(resources, "XObject", xobjects);
}

} // namespace

namespace {

// The 36 dpi CMYK pixels of MuPDF's rendering of the first page, as "C M Y K" bytes per pixel.
std::string mupdfCMYK(const fs::path& pdf, const fs::path& pam) {
    if (fptest::runProgram({"mutool", "draw", "-q", "-r", "36", "-c", "cmyk", "-o", pam.string(),
                            pdf.string(), "1"})
            .exitCode != 0)
        return {};
    std::ifstream in(pam, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t body = data.find("ENDHDR\n");
    return body == std::string::npos ? std::string() : data.substr(body + 7);
}

} // namespace

// The content of a soft mask's group is left as it is: the renderers take its luminosity from
// the colours' own spaces (MuPDF by the device formulas, Ghostscript through its profiles), so
// that content converted into CMYK would change the mask (CIEDE2000 mean 3, p99 5.5 in
// Ghostscript, up to 16 levels of the mask in MuPDF, measured on the fills below), while the
// group's space moved to DeviceCMYK changes nothing in either. A black fill through the mask
// shows the mask alone: ours against the unconverted page, both rendered alike, within the
// issue's bounds, and MuPDF's pixels within 2 levels.
TEST(CMMPageGroups, SoftMaskContentKeepsTheMasksLook) {
    struct Case {
        const char* label;
        const char* kind; // "Luminosity" or "Alpha"
        const char* mask; // the group's content
        bool art = false; // the group's resources hold a shading and an image
    };
    const Case cases[] = {
        {"luminosity, RGB fills", "Luminosity",
         "0.9 0.9 0.2 rg 0 0 306 350 re f 0.2 0.4 0.9 rg 306 0 306 350 re f\n"
         "0.8 0.2 0.6 rg 0 350 306 350 re f 0.6 0.8 0.7 rg 306 350 306 350 re f\n"},
        {"luminosity, RGB shading and image", "Luminosity",
         "q 0 0 612 350 re W n /Sh0 sh Q q 612 0 0 350 0 350 cm /Im0 Do Q\n", true},
        {"alpha, RGB fills", "Alpha", "0.2 0.7 0.3 rg 0 0 306 700 re f\n"},
    };
    fptest::TempDir dir;
    const fs::path icc = gsProfileFolder(dir / "icc", fogra());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(2);
        CosDoc d = e.doc.cos();
        CosObj gs1 = softMask(d, name(d, "DeviceRGB"), {}, c.mask);
        CosObj form = at(at(gs1, "SMask"), "G");
        CosDictPutKeyString(at(gs1, "SMask"), "S", name(d, c.kind));
        if (c.art) {
            CosObj res = dict(d);
            addMaskArt(d, res);
            CosDictPutKeyString(form, "Resources", res);
        }
        resourcesWith(e.doc, 0, "ExtGState", "GS1", gs1);
        // The second page gives the run something to convert, the first shows the mask alone.
        setContents(e.doc, 0, "/GS1 gs 0 0 0 1 k 0 0 612 792 re f\n");
        setContents(e.doc, 1, "0.9 0.8 0.1 rg 0 0 612 792 re f\n");
        const std::string maskContent = streamData(form);
        const fs::path src = e.dir / "src.pdf", ours = e.dir / "ours.pdf";
        e.doc.save(src);
        ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
        e.doc.save(ours);
        ASSERT_EQ(checkAll(ours), "");
        CosObj mask = maskOf(e.doc.page(0));
        EXPECT_EQ(spaceText(maskSpace(mask)), "DeviceCMYK");
        EXPECT_EQ(streamData(at(mask, "G")), maskContent);
        // Both first pages rendered into FOGRA39 alike.
        const fs::path srcTif = e.dir / "src.tif", ourTif = e.dir / "our.tif";
        for (const auto& [pdf, tif] : {std::pair{src, srcTif}, std::pair{ours, ourTif}})
            ASSERT_EQ(gs({"-sICCProfilesDir=" + icc.string() + "/", "-sDEVICE=tiff32nc",
                          "-dLastPage=1", "-o", tif.string(), pdf.string()})
                          .exitCode,
                      0);
        const fs::path edges = e.dir / "edges.tif";
        ASSERT_EQ(
            gs({"-sDEVICE=tiff24nc", "-dLastPage=1", "-o", edges.string(), src.string()}).exitCode,
            0);
        const Stats s = deltaE(fogra(), srcTif, ourTif, edges);
        std::printf("%s: against the unconverted mask mean %.3f p99 %.3f\n", c.label, s.mean,
                    s.p99);
        EXPECT_LE(s.mean, 1.0);
        EXPECT_LE(s.p99, 3.0);
        const std::string before = mupdfCMYK(src, e.dir / "src.pam");
        const std::string after = mupdfCMYK(ours, e.dir / "ours.pam");
        ASSERT_EQ(before.size(), after.size());
        ASSERT_FALSE(before.empty());
        int most = 0;
        for (size_t i = 0; i < before.size(); ++i)
            most = std::max(most, std::abs(int(uint8_t(before[i])) - int(uint8_t(after[i]))));
        EXPECT_LE(most, 2);
    }
}

// A page whose content cannot be rewritten keeps it, and with it the space its group blends in
// and its soft masks' groups and backdrops: its look does not change.
TEST(CMMPageGroups, APageThatKeepsItsContentKeepsItsGroups) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    setContents(e.doc, 0, "0.2 0.4 0.6 rg 0 0 9 9 re f\n");
    CosObj group = dict(d);
    CosDictPutKeyString(group, "S", name(d, "Transparency"));
    CosDictPutKeyString(group, "CS", name(d, "DeviceRGB"));
    CosDictPutKeyString(e.doc.page(1), "Group", group);
    resourcesWith(e.doc, 1, "ExtGState", "GS1", softMask(d, name(d, "DeviceRGB"), {1, 1, 1}));
    // rg with a string among its operands: the content fails.
    setContents(e.doc, 1, "/GS1 gs 1 0 (x) rg 0 0 9 9 re f\n");
    EXPECT_FALSE(e.run(0, 1));
    // Refused by the page's walk, which judges operand kinds as the interpreter does.
    EXPECT_TRUE(hasMessage(e.info, 200, "page 2: 1 0 (x) rg (operand count or type)"))
        << messages(e.info);
    EXPECT_EQ(contentText(e.doc.page(1)), "/GS1 gs 1 0 (x) rg 0 0 9 9 re f\n");
    EXPECT_EQ(spaceText(at(at(e.doc.page(1), "Group"), "CS")), "DeviceRGB");
    CosObj mask = maskOf(e.doc.page(1));
    EXPECT_EQ(spaceText(maskSpace(mask)), "DeviceRGB");
    EXPECT_EQ(numbersOf(at(mask, "BC")), (std::vector<double>{1, 1, 1}));
    const fs::path file = e.dir / "out.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

namespace {

struct OverprintRun {
    std::string content;
    bool fill = false, stroke = false; // the pair of the state the rewrite wrote
    bool made = false;                 // it made a "go" state of its own
};

// Black overprints: the rewrite writes an overprint state before the black it paints, one of
// the page's own when one only switches that pair, else one it makes ("go1").
OverprintRun runOverprint(const char* content, CosObj (*candidate)(CosDoc, bool, bool), bool fill,
                          bool stroke) {
    Engine e;
    CosDoc d = e.doc.cos();
    if (candidate)
        resourcesWith(e.doc, 0, "ExtGState", "Cand", candidate(d, fill, stroke));
    setContents(e.doc, 0, content);
    e.para.blackOvp = true;
    e.para.blackLimit = 10000;
    e.para.blackType = 4095;
    e.para.cmykOPM = 0;
    OverprintRun out;
    EXPECT_TRUE(e.run()) << messages(e.info);
    out.content = contentText(e.doc.page(0));
    CosObj states = at(at(e.doc.page(0), "Resources"), "ExtGState");
    CosObj made = at(states, "go1");
    out.made = CosObjGetType(made) == CosDict;
    CosObj used = out.made ? made : at(states, "Cand");
    out.fill = CosBooleanValue(at(used, "op"));
    out.stroke = CosBooleanValue(at(used, "OP"));
    return out;
}

CosObj pureState(CosDoc d, bool fill, bool stroke) {
    CosObj gs = dict(d);
    CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
    CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, fill));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, stroke));
    return gs;
}

} // namespace

// The page's ExtGStates that only switch overprint ("Type", boolean "OP" and "op", perhaps an
// integer "OPM") serve the rewrite for their pair; anything more, or other types, does not.
TEST(CMMPageOverprintStates, StatesThatOnlySwitchOverprintAreReused) {
    struct Case {
        const char* label;
        CosObj (*candidate)(CosDoc, bool, bool);
        bool reused;
    };
    const Case cases[] = {
        {"pure", pureState, true},
        {"with a line width",
         [](CosDoc d, bool f, bool s) {
             CosObj gs = pureState(d, f, s);
             CosDictPutKeyString(gs, "LW", integer(d, 2));
             return gs;
         },
         false},
        {"with overprint mode 0 for a pair that overprints",
         [](CosDoc d, bool f, bool s) {
             CosObj gs = pureState(d, f, s);
             CosDictPutKeyString(gs, "OPM", integer(d, 0));
             return gs;
         },
         false},
        {"without Type",
         [](CosDoc d, bool f, bool s) {
             CosObj gs = pureState(d, f, s);
             CosDictRemoveKeyString(gs, "Type");
             return gs;
         },
         false},
        {"OP an integer",
         [](CosDoc d, bool f, bool s) {
             CosObj gs = pureState(d, f, s);
             CosDictPutKeyString(gs, "OP", integer(d, s ? 1 : 0));
             return gs;
         },
         false},
        {"the other fill overprint", [](CosDoc d, bool f, bool s) { return pureState(d, !f, s); },
         false},
    };
    for (const char* content : {"0 0 0 1 k 0 0 10 10 re f\n", "0 0 0 1 K 0 0 10 10 re S\n"}) {
        SCOPED_TRACE(content);
        // What the rewrite asks for without a state of the page's own.
        const OverprintRun plain = runOverprint(content, nullptr, false, false);
        ASSERT_TRUE(plain.made) << plain.content;
        ASSERT_TRUE(plain.fill || plain.stroke) << plain.content;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const OverprintRun r = runOverprint(content, c.candidate, plain.fill, plain.stroke);
            EXPECT_EQ(r.content.find("/Cand gs") != std::string::npos, c.reused) << r.content;
            EXPECT_EQ(r.made, !c.reused) << r.content;
            EXPECT_EQ(r.fill, plain.fill);
            EXPECT_EQ(r.stroke, plain.stroke);
        }
    }
}
