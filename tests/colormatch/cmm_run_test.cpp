// What a run leaves behind: no marker after an abort in the middle of the work, and pages
// outside the range exactly as they were, objects they share with the range included.
// Oracles: qpdf --json (objects and stream data), qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <cmath>

#include "base/any_abort.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

// Builds small documents in memory, runs the colour conversion over them and checks the saved
// results. The abort test calls convertPages directly because it needs its own abort callback,
// while the other two go through the engine's run. The run works on the open document itself, so
// the page-range test saves its baseline before converting. The saved result is passed through
// checkAll before its objects are compared or searched, so a damaged file stops the test early.
TEST(CMMRun, AnAbortInTheMiddleLeavesNoMarker) {
    Engine e(2);
    CosDoc c = e.doc.cos();
    // The explicit length is needed: the pixel holds zero bytes, and a plain C string would end
    // after the first byte.
    CosObj image = imageStream(c, 1, 1, "DeviceRGB", std::string("\xff\x00\x00", 3));
    for (int p = 0; p < 2; ++p) {
        resourcesWith(e.doc, p, "XObject", "Im0", image);
        setContents(e.doc, p, "/Perceptual ri q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    }
    // The abort comes as soon as the contents step has marked the image with the intent it is
    // painted with: the image step, which would remove the mark, never runs.
    struct Watch {
        // Handle to the very object both pages list as Im0, so the callback sees a mark as soon as
        // the run sets one.
        CosObj image;
        bool markedWhenAborted = false;
    } watch{image, false};
    AnyAbort abort(
        [](void* data) -> uint16_t {
            auto* w = static_cast<Watch*>(data);
            // The flag is rewritten at every poll, so it ends true only if the last poll saw the
            // mark. A further poll after the mark is removed would reset it and fail the check
            // below.
            w->markedWhenAborted = CosDictKnown(w->image, ASAtomFromString("KRVS_RI"));
            return w->markedWhenAborted ? 1 : 0;
        },
        &watch);
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, &abort, nullptr);
    int32_t images = 0;
    // Page indexes count from zero and include the last, so 0 and 1 cover both pages. If no poll
    // ever saw the mark, the callback would keep answering 0 and this expectation would catch the
    // completed run.
    EXPECT_FALSE(page.convertPages(&e.para, &images, 0, 1, nullptr, CMMPage::InkDefinitions::Table,
                                   nullptr, CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                   CMMPage::GrayObjects::PerSet, nullptr, nullptr));
    EXPECT_TRUE(hasMessage(e.info, 1002)) << messages(e.info);
    EXPECT_FALSE(hasMessage(e.info, 1005)) << messages(e.info);
    EXPECT_TRUE(watch.markedWhenAborted);
    EXPECT_EQ(images, 0);
    const fs::path file = e.dir / "aborted.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const std::string json = qpdfJson(file);
    // An empty dump would contain no marker either, so it has to be ruled out before the search.
    ASSERT_FALSE(json.empty());
    // Searching for the prefix in the dump of the whole file catches KRVS_RI and other names that
    // start the same way, on whichever object they sit.
    EXPECT_EQ(json.find("KRVS"), std::string::npos) << json;
}

// Puts the same object handles into the resources of three pages and converts the middle one.
// Converting a shared object in place would therefore show up in the trees of pages 0 and 2.
TEST(CMMRun, PagesOutsideTheRangeStayAsTheyWere) {
    Engine e(3);
    CosDoc c = e.doc.cos();
    // Page 1 is converted; pages 0 and 2 share its image, its form and its colour space.
    CosObj image = imageStream(c, 1, 1, "DeviceRGB", std::string("\x20\x80\xc0", 3));
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosObj form = stream(c, "0 0.5 1 rg 0 0 50 50 re f\n", attrs);
    CosObj gold = spotSpace(c, {"Gold"}, {{0, 0.3, 1, 0}});
    CosObj cal = CosNewArray(c, false, 2);
    CosArrayPut(cal, 0, name(c, "CalRGB"));
    CosObj calDict = dict(c);
    CosDictPutKeyString(calDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosArrayPut(cal, 1, calDict);
    for (int p = 0; p < 3; ++p) {
        resourcesWith(e.doc, p, "XObject", "Im0", image);
        resourcesWith(e.doc, p, "XObject", "Fm0", form);
        resourcesWith(e.doc, p, "ColorSpace", "CS0", gold);
        resourcesWith(e.doc, p, "ColorSpace", "CS1", cal);
        setContents(e.doc, p,
                    "1 0 0 rg 0 0 10 10 re f /CS0 cs 0.5 scn 20 0 10 10 re f /CS1 cs 0.2 0.4 0.6 "
                    "scn 40 0 10 10 re f q 100 0 0 100 0 100 cm /Im0 Do Q /Fm0 Do\n");
    }
    // The baseline goes through the same save as the result, so the two page trees differ only by
    // what the run did.
    const fs::path before = e.dir / "before.pdf";
    e.doc.save(before);
    ASSERT_TRUE(e.run(1, 1)) << messages(e.info);
    const fs::path after = e.dir / "after.pdf";
    e.doc.save(after);
    ASSERT_EQ(checkAll(after), "");
    for (int p : {0, 2}) {
        SCOPED_TRACE(p);
        const std::string was = pageTree(before, p);
        // A tree that could not be read might give the same text for both files and compare equal;
        // requiring an opening brace rules that out.
        ASSERT_EQ(was.rfind("{", 0), 0u) << was;
        EXPECT_EQ(pageTree(after, p), was);
    }
    // The page in the range did change: its content paints no RGB any more.
    const std::string inside = pageTree(after, 1);
    // Guards against a run that did nothing, which would pass the comparisons above.
    EXPECT_NE(inside, pageTree(before, 1));
    EXPECT_EQ(contentText(e.doc.page(1)).find(" rg"), std::string::npos)
        << contentText(e.doc.page(1));
}

// A form drawn under a blend mode blends what it paints: its images and shading patterns keep
// their CMYK unless the set converts blended CMYK; an isolated group does not blend.
TEST(CMMRun, BlendedFormsKeepCMYKUnlessTheSetConvertsIt) {
    const std::string press = gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        bool blendMode;
        bool isolated;
        bool blendCMM;
        // Expected outcome, applied to both the form's image and its shading pattern.
        bool converts;
    };
    // The second row is the reference for the two after it: the third changes only blendCMM, the
    // fourth only the isolated group, and either change alone turns conversion on.
    const Case cases[] = {{"normal", false, false, false, true},
                          {"multiply", true, false, false, false},
                          {"multiply, blended CMYK converted", true, false, true, true},
                          {"multiply, isolated group", true, true, false, true}};
    const std::string pixel("\x20\x40\x60\x10", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        // The source profile is fixed for images and graphics alike, so the expected image values
        // can be computed independently from the same profile.
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        e.para.blendCMM = c.blendCMM;
        CosDoc d = e.doc.cos();
        CosObj image = imageStream(d, 1, 1, "DeviceCMYK", pixel);
        CosObj fn = dict(d);
        CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
        CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
        // C0 equals C1, so the function gives the same colour at every point, and one entry or
        // sample is enough to judge the whole shading.
        CosDictPutKeyString(fn, "C0", numbers(d, {0.2, 0.4, 0.6, 0.1}));
        CosDictPutKeyString(fn, "C1", numbers(d, {0.2, 0.4, 0.6, 0.1}));
        CosDictPutKeyString(fn, "N", integer(d, 1));
        CosObj shading = dict(d);
        CosDictPutKeyString(shading, "ShadingType", integer(d, 2));
        CosDictPutKeyString(shading, "ColorSpace", name(d, "DeviceCMYK"));
        CosDictPutKeyString(shading, "Coords", numbers(d, {0, 0, 100, 0}));
        CosDictPutKeyString(shading, "Function", fn);
        CosObj pattern = dict(d);
        CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
        CosDictPutKeyString(pattern, "Shading", shading);
        CosObj formRes = dict(d);
        CosObj xo = dict(d), pats = dict(d);
        CosDictPutKeyString(xo, "Im0", image);
        CosDictPutKeyString(pats, "P0", pattern);
        CosDictPutKeyString(formRes, "XObject", xo);
        CosDictPutKeyString(formRes, "Pattern", pats);
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
        CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 200, 200}));
        CosDictPutKeyString(attrs, "Resources", formRes);
        if (c.isolated) {
            CosObj group = dict(d);
            CosDictPutKeyString(group, "S", name(d, "Transparency"));
            CosDictPutKeyString(group, "I", CosNewBoolean(d, false, true));
            CosDictPutKeyString(attrs, "Group", group);
        }
        CosObj form = stream(d,
                             "q 100 0 0 100 0 0 cm /Im0 Do Q /Pattern cs /P0 scn 0 100 100 100 "
                             "re f\n",
                             attrs);
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
        // The graphics state is present in every case and only its mode changes, so the normal
        // case follows the same path through the page.
        CosDictPutKeyString(gs, "BM", name(d, c.blendMode ? "Multiply" : "Normal"));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        resourcesWith(e.doc, 0, "XObject", "Fm0", form);
        setContents(e.doc, 0, "/GS0 gs /Fm0 Do\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const fs::path file = e.dir / "blend.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
        // Reopening the file makes the checks read what was written, not the objects still held in
        // memory.
        TestDoc saved(file);
        CosObj res = CosDictGetKeyString(saved.page(0), "Resources");
        CosObj fm = CosDictGetKeyString(CosDictGetKeyString(res, "XObject"), "Fm0");
        CosObj fres = CosDictGetKeyString(fm, "Resources");
        CosObj im = CosDictGetKeyString(CosDictGetKeyString(fres, "XObject"), "Im0");
        CosObj pat = CosDictGetKeyString(CosDictGetKeyString(fres, "Pattern"), "P0");
        const std::string samples = streamData(im);
        // One pixel of four components: the image must still be CMYK whether or not its values
        // were converted.
        ASSERT_EQ(samples.size(), 4u);
        const auto imageWant = transicc(
            press, fogra(), 1, {0x20 / 255.0, 0x40 / 255.0, 0x60 / 255.0, 0x10 / 255.0}, true);
        ASSERT_EQ(imageWant.size(), 4u);
        CosObj sh = CosDictGetKeyString(pat, "Shading");
        CosObj c0 = CosDictGetKeyString(CosDictGetKeyString(sh, "Function"), "C0");
        for (int k = 0; k < 4; ++k) {
            // Plain char may be signed, and a converted byte of 0x80 or more would then turn
            // negative.
            const double got = static_cast<unsigned char>(samples[k]) / 255.0;
            const double source = static_cast<unsigned char>(pixel[k]) / 255.0;
            // The tolerance allows one 8-bit step either way: for the kept 0x20, bytes 31 to 33
            // pass.
            EXPECT_NEAR(got, c.converts ? imageWant[k] : source, 1.5 / 255) << k;
        }
        // The shading's colour, read from a sample of its function (or its first C0 entry).
        const double kept[4] = {0.2, 0.4, 0.6, 0.1};
        bool differs = false;
        if (CosObjGetType(c0) == CosArray) {
            // The threshold lies above 8-bit rounding and below one full step of about 0.0039. An
            // entry of 0.1 stored as 26/255, about 0.102, still counts as kept.
            for (int k = 0; k < 4; ++k)
                differs = differs || std::fabs(pdfGetNumber(CosArrayGet(c0, k)) - kept[k]) > 0.003;
        } else {
            differs = true; // the function was resampled
        }
        // Checked in both directions: a kept shading must not have moved, and a converted one must
        // have.
        EXPECT_EQ(differs, c.converts) << streamData(fm);
    }
}
