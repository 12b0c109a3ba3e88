// The run as a whole: its closing messages and counts, its progress, what an abort or a failed
// step skips, and the run-local markers, which no exit leaves behind and no stale copy in a file
// can steer. Oracles: the document's own make-up (operators, shadings, images written by the
// test), qpdf --json of the saved file, qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

std::string jsonOf(costest::TestDoc& doc, const fs::path& file) {
    doc.save(file);
    return std::regex_replace(qpdfJson(file), std::regex("\"/Size\": [0-9]+"), "");
}

CosObj axialShading(CosDoc d, std::initializer_list<double> c0, std::initializer_list<double> c1) {
    CosObj fn = dict(d);
    CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
    CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(d, c0));
    CosDictPutKeyString(fn, "C1", numbers(d, c1));
    CosDictPutKeyString(fn, "N", integer(d, 1));
    CosObj shading = dict(d);
    CosDictPutKeyString(shading, "ShadingType", integer(d, 2));
    CosDictPutKeyString(shading, "ColorSpace",
                        name(d, c0.size() == 4 ? "DeviceCMYK" : "DeviceRGB"));
    CosDictPutKeyString(shading, "Coords", numbers(d, {0, 0, 100, 0}));
    CosDictPutKeyString(shading, "Function", fn);
    return shading;
}

// Five RGB colour operators, two RGB shadings, four RGB images and three Indexed colour-space
// resources over RGB on one page; prefix opens the content.
void countedPage(Engine& e, int page, const std::string& prefix = "") {
    CosDoc d = e.doc.cos();
    for (int i = 0; i < 4; ++i) {
        const std::string key = "Im" + std::to_string(i);
        resourcesWith(e.doc, page, "XObject", key.c_str(),
                      imageStream(d, 1, 1, "DeviceRGB",
                                  std::string{char(40 * i), char(200 - 30 * i), char(90)}));
    }
    for (int i = 0; i < 3; ++i) {
        CosObj indexed = CosNewArray(d, false, 4);
        CosArrayPut(indexed, 0, name(d, "Indexed"));
        CosArrayPut(indexed, 1, name(d, "DeviceRGB"));
        CosArrayPut(indexed, 2, integer(d, 1));
        const std::string lookup{char(255), char(30 * i), 0, 0, char(80), char(255)};
        CosArrayPut(indexed, 3, CosNewString(d, false, lookup.data(), lookup.size()));
        resourcesWith(e.doc, page, "ColorSpace", ("CS" + std::to_string(i)).c_str(), indexed);
    }
    resourcesWith(e.doc, page, "Shading", "Sh0", axialShading(d, {1, 0, 0}, {0, 0, 1}));
    resourcesWith(e.doc, page, "Shading", "Sh1", axialShading(d, {0, 1, 0}, {1, 1, 0}));
    setContents(e.doc, page,
                prefix + "1 0 0 rg 0 0 10 10 re f 0 1 0 rg 10 0 10 10 re f 0 0 1 RG 0 0 m 9 9 l S "
                         "0.5 0.5 0.2 rg 20 0 10 10 re f 0.1 0.2 0.3 RG 0 0 m 19 9 l S "
                         "q 0 20 100 20 re W n /Sh0 sh Q q 0 40 100 20 re W n /Sh1 sh Q "
                         "q 10 0 0 10 0 60 cm /Im0 Do Q q 10 0 0 10 10 60 cm /Im1 Do Q "
                         "q 10 0 0 10 20 60 cm /Im2 Do Q q 10 0 0 10 30 60 cm /Im3 Do Q\n");
}

} // namespace

// The closing messages carry the counts: 1005 with everything but images (three spaces, two
// shadings, five operators: 10), then 1004 with the images (4). Without a target nothing is counted
// or reported; a run that finds nothing says 1006. One engine run twice keeps counting.
TEST(CMMRun, TheClosingMessagesCountWhatTheRunConverted) {
    {
        Engine e;
        countedPage(e, 0);
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(messageTexts(e.info, 1005), std::vector<std::string>{"10"}) << messages(e.info);
        EXPECT_EQ(messageTexts(e.info, 1004), std::vector<std::string>{"4"}) << messages(e.info);
        EXPECT_EQ(e.images, 4);
        EXPECT_EQ(e.shadings, 2);
        // 1005 comes before 1004.
        const auto order = codes(e.info);
        EXPECT_LT(std::find(order.begin(), order.end(), 1005) - order.begin(),
                  std::find(order.begin(), order.end(), 1004) - order.begin());
        const fs::path file = e.dir / "counted.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
    {
        // No output profile and no spot folder: no target, no count, no report; the page stays.
        Engine e;
        e.para.setProfile(nullptr, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        countedPage(e, 0);
        const std::string before = jsonOf(e.doc, e.dir / "before.pdf");
        EXPECT_TRUE(e.run()) << messages(e.info);
        for (int code : {1000, 1004, 1005, 1006})
            EXPECT_FALSE(hasMessage(e.info, code)) << code << " " << messages(e.info);
        EXPECT_EQ(jsonOf(e.doc, e.dir / "after.pdf"), before);
    }
    {
        // One engine, two runs: the second run's counts go on from the first's.
        Engine e(2);
        countedPage(e, 0);
        countedPage(e, 1);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, 0, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr));
        EXPECT_EQ(messageTexts(e.info, 1005), std::vector<std::string>{"10"});
        EXPECT_EQ(images, 4);
        e.info.clear();
        ASSERT_TRUE(page.convertPages(&e.para, &images, 1, 1, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr));
        EXPECT_EQ(messageTexts(e.info, 1005), std::vector<std::string>{"20"}) << messages(e.info);
        EXPECT_EQ(messageTexts(e.info, 1004), std::vector<std::string>{"8"}) << messages(e.info);
        EXPECT_EQ(images, 8);
    }
}

// The span is cut at a quarter (truncated): colour spaces, contents and shadings report within
// the first part, images within the rest, which stays the span after the run.
TEST(CMMRun, ProgressGivesTheFirstQuarterToAllButImages) {
    struct Case {
        int32_t begin, end, quarter;
    };
    for (const Case& c : {Case{0, 100, 25}, Case{10, 21, 12}}) {
        SCOPED_TRACE(c.end);
        Engine e(3);
        for (int p = 0; p < 3; ++p)
            countedPage(e, p);
        std::vector<int32_t> values;
        AnyProgress progress(
            nullptr, nullptr, nullptr,
            [](int32_t v, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(v); },
            &values, c.end);
        progress.spanBegin = c.begin;
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, &progress);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, 2, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr));
        ASSERT_EQ(images, 12);
        ASSERT_FALSE(values.empty());
        // The first part ends with the quarter reported; everything after lies above it.
        const auto split = std::find(values.begin(), values.end(), c.quarter);
        ASSERT_NE(split, values.end());
        for (auto it = values.begin(); it != values.end(); ++it) {
            EXPECT_GE(*it, c.begin);
            EXPECT_LE(*it, c.end);
            if (it < split)
                EXPECT_LE(*it, c.quarter);
            else
                EXPECT_GE(*it, c.quarter);
        }
        EXPECT_EQ(values.back(), c.end);
        EXPECT_EQ(progress.spanBegin, c.quarter);
        EXPECT_EQ(progress.spanEnd, c.end);
    }
}

// An abort raised during the contents step: shadings and images are not converted, 1002 and no
// count, the run answers false, and the saved file holds no marker.
TEST(CMMRun, AnAbortDuringTheContentsSkipsShadingsAndImages) {
    Engine e;
    countedPage(e, 0, "/Perceptual ri ");
    // The contents step marks the painted images with the intent they are painted with; the
    // abort comes then. An image with an intent of its own gets no mark.
    CosDictPutKeyString(resourceOf(e.doc, 0, "XObject", "Im0"), "Intent",
                        name(e.doc.cos(), "Saturation"));
    struct Watch {
        CosObj images[4];
        bool contentsRan = false;
    } watch;
    for (int i = 0; i < 4; ++i)
        watch.images[i] = resourceOf(e.doc, 0, "XObject", ("Im" + std::to_string(i)).c_str());
    AnyAbort abort(
        [](void* data) -> uint16_t {
            auto* w = static_cast<Watch*>(data);
            w->contentsRan =
                w->contentsRan || CosDictKnown(w->images[1], ASAtomFromString("KRVS_RI"));
            return w->contentsRan ? 1 : 0;
        },
        &watch);
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, &abort, nullptr);
    int32_t images = -1;
    EXPECT_FALSE(page.convertPages(&e.para, &images, 0, 0, nullptr, CMMPage::InkDefinitions::Table,
                                   nullptr, CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                   CMMPage::GrayObjects::PerSet, nullptr, nullptr));
    ASSERT_TRUE(watch.contentsRan);
    EXPECT_FALSE(CosDictKnown(watch.images[0], ASAtomFromString("KRVS_RI")));
    EXPECT_EQ(images, 0);
    EXPECT_EQ(page.shadingCount(), 0);
    EXPECT_TRUE(hasMessage(e.info, 1002));
    EXPECT_FALSE(hasMessage(e.info, 1005));
    EXPECT_FALSE(hasMessage(e.info, 1004));
    for (const char* key : {"Sh0", "Sh1"})
        EXPECT_EQ(atomText(CosDictGetKeyString(resourceOf(e.doc, 0, "Shading", key), "ColorSpace")),
                  "DeviceRGB");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(atomText(CosDictGetKeyString(watch.images[i], "ColorSpace")), "DeviceRGB");
    const fs::path file = e.dir / "aborted.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
    EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
}

// Markers that a file brings along (a run of an older build saved mid-way, another tool) steer
// nothing: the run removes them before it converts, so the result is the clean file's.
TEST(CMMRun, StaleMarkersInTheFileSteerNothing) {
    struct Case {
        const char* where; // "image", "shading", "pattern", "form"
        const char* key;
    };
    const Case cases[] = {
        {"image", "KRVSCMMDone"}, {"image", "KRVS_RI"},       {"image", "KRVS_BM"},
        {"image", "KRVS_OP"},     {"shading", "KRVS_BM"},     {"shading", "KRVS_OP"},
        {"shading", "KRVS_RI"},   {"shading", "KRVSCMMDone"}, {"pattern", "KRVS_BM"},
        {"pattern", "KRVS_OP"},   {"form", "KRVSCMM"},        {"form", "KRVSCMYK"},
        {"form", "KRVSCMMDone"},
    };
    const std::string press = gsProfile("ps_cmyk.icc");
    // A CMYK image, a CMYK shading pattern, a Separation image and a form of RGB art, with the
    // set converting CMYK; the marker goes on one of them before the run.
    auto convert = [&](const Case* c, const fs::path& file) {
        Engine e;
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        e.para.setProfile(press.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        e.para.partCMM = true;
        CosDoc d = e.doc.cos();
        CosObj image =
            imageStream(d, 2, 1, "DeviceCMYK", std::string("\x20\x40\x60\x10\xc0\x10\x20\x00", 8));
        CosObj spotImage = imageStream(d, 2, 1, spotSpace(d, {"Gold"}, {{0, 0.3, 1, 0}}),
                                       std::string("\x40\xc0", 2));
        CosObj shading = axialShading(d, {0.2, 0.4, 0.6, 0.1}, {0.9, 0.1, 0.1, 0});
        CosObj pattern = dict(d);
        CosDictPutKeyString(pattern, "PatternType", integer(d, 2));
        CosDictPutKeyString(pattern, "Shading", shading);
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
        CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 100}));
        CosObj form = stream(d, "0 0.5 1 rg 0 0 50 50 re f\n", attrs);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        resourcesWith(e.doc, 0, "XObject", "Im1", spotImage);
        resourcesWith(e.doc, 0, "XObject", "Fm0", form);
        resourcesWith(e.doc, 0, "Pattern", "P0", pattern);
        setContents(e.doc, 0,
                    "q 100 0 0 100 0 0 cm /Im0 Do Q q 100 0 0 100 100 0 cm /Im1 Do Q "
                    "/Pattern cs /P0 scn 0 100 100 100 re f /Fm0 Do\n");
        if (c) {
            const CosObj on = !std::strcmp(c->where, "image")     ? image
                              : !std::strcmp(c->where, "shading") ? shading
                              : !std::strcmp(c->where, "pattern") ? pattern
                                                                  : form;
            CosObj value = CosNewBoolean(d, false, true);
            if (!std::strcmp(c->key, "KRVS_RI"))
                value = name(d, "Saturation");
            else if (!std::strcmp(c->key, "KRVSCMM"))
                value = image; // a "converted copy" that is not one
            else if (!std::strcmp(c->key, "KRVSCMYK"))
                value = numbers(d, {1, 1, 1, 1});
            CosDictPutKeyString(on, c->key, value);
        }
        EXPECT_TRUE(e.run()) << messages(e.info);
        EXPECT_TRUE(e.info.count() > 0);
        const std::string json = jsonOf(e.doc, file);
        EXPECT_EQ(json.find("KRVS"), std::string::npos);
        return json;
    };
    fptest::TempDir dir;
    const std::string clean = convert(nullptr, dir / "clean.pdf");
    ASSERT_FALSE(clean.empty());
    EXPECT_EQ(checkAll(dir / "clean.pdf"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + c.key);
        EXPECT_EQ(convert(&c, dir / "stale.pdf"), clean);
    }
}

// A separated page (one plate of a separated file) is skipped with 216: its content stays, and so
// do the colour spaces it names, also where it shares its resources with a page that converts.
TEST(CMMRun, SeparatedPagesKeepTheSpacesTheirContentNames) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared resources" : "own resources");
        Engine e(2);
        CosDoc d = e.doc.cos();
        CosObj cal = CosNewArray(d, false, 2);
        CosArrayPut(cal, 0, name(d, "CalRGB"));
        CosObj calDict = dict(d);
        CosDictPutKeyString(calDict, "WhitePoint", numbers(d, {0.9505, 1, 1.089}));
        CosArrayPut(cal, 1, calDict);
        const std::string content =
            "/CS0 cs 0.2 0.4 0.6 sc 0 0 10 10 re f 1 0 0 rg 20 0 10 10 re f\n";
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", cal);
        if (shared)
            CosDictPutKeyString(e.doc.page(1), "Resources",
                                CosDictGetKeyString(e.doc.page(0), "Resources"));
        else
            resourcesWith(e.doc, 1, "ColorSpace", "CS0", cal);
        for (int p = 0; p < 2; ++p)
            setContents(e.doc, p, content);
        CosDictPutKeyString(e.doc.page(0), "PlateColor", name(d, "Cyan"));
        ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
        EXPECT_EQ(messageTexts(e.info, 216), std::vector<std::string>{"1"}) << messages(e.info);
        EXPECT_EQ(contentText(e.doc.page(0)), content);
        EXPECT_EQ(CosObjGetType(resourceOf(e.doc, 0, "ColorSpace", "CS0")), CosArray);
        // The other page converted.
        const std::string converted = contentText(e.doc.page(1));
        EXPECT_EQ(converted.find("/CS0 cs"), std::string::npos) << converted;
        EXPECT_EQ(converted.find(" rg"), std::string::npos) << converted;
        const fs::path file = e.dir / "separated.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
        // Ghostscript finds the separated page's space: its fill still paints.
        const auto plates = readTiffsepPlates(file, e.dir / "plates");
        ASSERT_EQ(plates.size(), 2u);
        EXPECT_FALSE(blank(plates[0].at("Cyan")));
    }
}

// The document's colour run (what the batch command calls) answers false when the engine was
// aborted, whatever the step before the abort answered: the batch command then answers 4.
TEST(CMMRun, TheDocumentRunAnswersFalseOnAnAbort) {
    registerColorMatchEngine();
    for (int abortAt : {0, 1, 3}) {
        SCOPED_TRACE(abortAt);
        Engine e;
        countedPage(e, 0);
        int polls = 0;
        struct Poll {
            int* polls;
            int at;
        } poll{&polls, abortAt};
        AnyAbort abort(
            [](void* data) -> uint16_t {
                auto* p = static_cast<Poll*>(data);
                return (*p->polls)++ >= p->at ? 1 : 0;
            },
            &poll);
        e.tool.setAbort(&abort);
        int32_t used = 0;
        EXPECT_FALSE(e.tool.run(&e.para, &used, 0, 0, kColourMatchSwitches, nullptr, 0))
            << messages(e.info);
        e.tool.setAbort(nullptr);
        EXPECT_TRUE(hasMessage(e.info, 1002)) << messages(e.info);
        EXPECT_FALSE(hasMessage(e.info, 1005)) << messages(e.info);
        const fs::path file = e.dir / "aborted.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
        EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
    }
}

namespace {

// What the step hook throws, and in which step.
struct StepFault {
    const char* step = nullptr;
    int kind = 0; // 0 exhausted memory, 1 a library's exception, 2 a host error
    int entered = 0;
};
StepFault gStepFault;

void throwInStep(const char* step) {
    if (!gStepFault.step || std::strcmp(step, gStepFault.step) != 0)
        return;
    ++gStepFault.entered;
    switch (gStepFault.kind) {
    case 0:
        throw std::bad_alloc();
    case 1:
        throw std::runtime_error("step fault");
    default:
        throw ASHostError(genErrBadParm);
    }
}

} // namespace

// A step that throws reports exhausted memory as 4 and anything else as 3, each with the step's
// name (the preparations before the steps with the run's); the run answers false, the later
// steps do not run, no count is reported and no marker stays. A run that failed before it
// converted anything leaves the document as it was, the preparations' spaces taken out again.
TEST(CMMRun, AStepThatThrowsIsReportedByItsName) {
    struct Case {
        const char* step;
        int kind;
        int code;
        // What stays of the steps before: the Indexed spaces (only on a page whose content
        // converted), the content, the shadings converted.
        bool spaces, content, shadings;
    };
    const Case cases[] = {
        {"CMMPage::checkProfiles", 0, 4, false, false, false},
        {"CMMPage::convertPages", 0, 4, false, false, false},
        {"CMMPage::convertPages", 1, 3, false, false, false},
        {"CMMPage::checkProfiles", 1, 3, false, false, false},
        {"CMMPage::colorSpaces", 0, 4, false, false, false},
        {"CMMPage::colorSpaces", 2, 3, false, false, false},
        {"CMMPage::CMMContents", 0, 4, false, false, false},
        {"CMMPage::CMMContents", 1, 3, false, false, false},
        {"CMMPage::Shadings", 0, 4, true, true, false},
        {"CMMPage::Shadings", 2, 3, true, true, false},
        {"CMMPage::CMMXObjects", 0, 4, true, true, true},
        {"CMMPage::CMMXObjects", 1, 3, true, true, true},
    };
    struct Restore {
        ~Restore() {
            CMMPage::setStepHook(nullptr);
            gStepFault = StepFault();
        }
    } restore;
    ASSERT_EQ(CMMPage::setStepHook(&throwInStep), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.kind));
        gStepFault = StepFault{c.step, c.kind, 0};
        Engine e;
        // The preserved Black separation enters the resources before the steps.
        e.para.blackOvp = true;
        countedPage(e, 0, "/Perceptual ri ");
        const std::string before = jsonOf(e.doc, e.dir / "before.pdf");
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        int32_t images = -1;
        EXPECT_FALSE(page.convertPages(&e.para, &images, 0, 0, nullptr,
                                       CMMPage::InkDefinitions::Table, nullptr,
                                       CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                       CMMPage::GrayObjects::PerSet, nullptr, nullptr));
        EXPECT_EQ(gStepFault.entered, 1);
        EXPECT_EQ(messageTexts(e.info, c.code), std::vector<std::string>{c.step})
            << messages(e.info);
        EXPECT_EQ(e.info.errors(), 1) << messages(e.info);
        for (int code : {1000, 1004, 1005, 1006})
            EXPECT_FALSE(hasMessage(e.info, code)) << code << " " << messages(e.info);
        EXPECT_EQ(images, 0);
        const std::string content = contentText(e.doc.page(0));
        EXPECT_EQ(content.find(" rg") == std::string::npos, c.content) << content;
        const CosObj cs0 = resourceOf(e.doc, 0, "ColorSpace", "CS0");
        EXPECT_EQ(atomText(CosArrayGet(cs0, 1)) != "DeviceRGB", c.spaces);
        for (const char* key : {"Sh0", "Sh1"})
            EXPECT_EQ(atomText(CosDictGetKeyString(resourceOf(e.doc, 0, "Shading", key),
                                                   "ColorSpace")) != "DeviceRGB",
                      c.shadings);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(atomText(CosDictGetKeyString(
                          resourceOf(e.doc, 0, "XObject", ("Im" + std::to_string(i)).c_str()),
                          "ColorSpace")),
                      "DeviceRGB");
        const fs::path file = e.dir / "failed.pdf";
        const std::string after = jsonOf(e.doc, file);
        EXPECT_EQ(checkAll(file), "");
        EXPECT_EQ(after.find("KRVS"), std::string::npos);
        if (!c.spaces) {
            EXPECT_EQ(after, before);
        }
    }
}

// Ink flags ("KRVSCMYK") that a file brings on a form or pattern, whatever their value and
// wherever the form sits (on the page, nested in a form with or without resources of its own,
// in a tiling pattern, under resources the page inherits), are gone before the content is
// read: the run's answer, the file and the pages' plates are the clean file's. A reader that
// met one would take a four-boolean array for a converted form and leave its colours.
TEST(CMMRun, StaleInkFlagsOnFormsReachNoReader) {
    const char* const places[] = {"page",    "nested",         "nested without resources",
                                  "pattern", "pattern itself", "inherited"};
    struct Value {
        const char* label;
        std::vector<double> numbers; // empty: a name
        bool booleans;
    };
    const Value values[] = {{"four booleans", {1, 1, 1, 1}, true},
                            {"three booleans", {1, 1, 1}, true},
                            {"four numbers", {1, 1, 1, 1}, false},
                            {"a name", {}, false}};
    auto convert = [](const char* place, const Value* stale, const fs::path& file,
                      std::vector<uint8_t>& flags) {
        Engine e;
        CosDoc d = e.doc.cos();
        auto form = [&](const std::string& content, CosObj resources) {
            CosObj attrs = dict(d);
            CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
            CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
            CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 100}));
            if (CosObjGetType(resources) == CosDict)
                CosDictPutKeyString(attrs, "Resources", resources);
            return stream(d, content, attrs);
        };
        auto resourcesOf = [&](const char* category, const char* key, CosObj obj) {
            CosObj res = dict(d), cat = dict(d);
            CosDictPutKeyString(cat, key, obj);
            CosDictPutKeyString(res, category, cat);
            return res;
        };
        const std::string art = "0 0.5 1 rg 0 0 50 50 re f\n";
        const std::string p = place;
        CosObj marked = CosNewNull();
        if (p == "page" || p == "inherited") {
            marked = form(art, CosNewNull());
            resourcesWith(e.doc, 0, "XObject", "Fm0", marked);
        } else if (p == "nested") {
            marked = form(art, CosNewNull());
            resourcesWith(e.doc, 0, "XObject", "Fm0",
                          form("/Fm1 Do\n", resourcesOf("XObject", "Fm1", marked)));
        } else if (p == "nested without resources") {
            marked = form(art, CosNewNull());
            resourcesWith(e.doc, 0, "XObject", "Fm0", form("/Fm1 Do\n", CosNewNull()));
            resourcesWith(e.doc, 0, "XObject", "Fm1", marked);
        } else {
            CosObj inner = form(art, CosNewNull());
            CosObj cell = dict(d);
            CosDictPutKeyString(cell, "Type", name(d, "Pattern"));
            CosDictPutKeyString(cell, "PatternType", integer(d, 1));
            CosDictPutKeyString(cell, "PaintType", integer(d, 1));
            CosDictPutKeyString(cell, "TilingType", integer(d, 1));
            CosDictPutKeyString(cell, "BBox", numbers(d, {0, 0, 60, 60}));
            CosDictPutKeyString(cell, "XStep", integer(d, 60));
            CosDictPutKeyString(cell, "YStep", integer(d, 60));
            CosDictPutKeyString(cell, "Resources", resourcesOf("XObject", "Fm1", inner));
            CosObj pattern = stream(d, "/Fm1 Do\n", cell);
            marked = p == "pattern" ? inner : pattern;
            resourcesWith(e.doc, 0, "XObject", "Fm0",
                          form("/Pattern cs /P0 scn 0 0 100 100 re f\n",
                               resourcesOf("Pattern", "P0", pattern)));
        }
        if (p == "inherited") {
            CosObj pageObj = e.doc.page(0);
            CosDictPutKeyString(CosDictGetKeyString(pageObj, "Parent"), "Resources",
                                CosDictGetKeyString(pageObj, "Resources"));
            CosDictRemoveKeyString(pageObj, "Resources");
        }
        setContents(e.doc, 0, "/Fm0 Do\n");
        if (stale) {
            CosObj value = name(d, "Yes");
            if (!stale->numbers.empty()) {
                value = CosNewArray(d, false, static_cast<ASInt32>(stale->numbers.size()));
                for (size_t i = 0; i < stale->numbers.size(); ++i)
                    CosArrayPut(value, static_cast<ASInt32>(i),
                                stale->booleans ? CosNewBoolean(d, false, stale->numbers[i] != 0)
                                                : integer(d, static_cast<int>(stale->numbers[i])));
            }
            CosDictPutKeyString(marked, "KRVSCMYK", value);
        }
        EXPECT_TRUE(e.run()) << messages(e.info);
        flags.assign(e.flags.begin(), e.flags.begin() + 4);
        const auto counted = messageTexts(e.info, 1005);
        e.doc.save(file);
        // Objects with their stream data (decoded), the file's size entry left out.
        const auto r = fptest::runProgram(
            {"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline", file.string()});
        return "converted " + (counted.empty() ? std::string("-") : counted[0]) + "\n" +
               std::regex_replace(r.exitCode == 0 ? r.out : std::string(),
                                  std::regex("\"/Size\": [0-9]+"), "");
    };
    fptest::TempDir dir;
    for (const char* place : places) {
        SCOPED_TRACE(place);
        std::vector<uint8_t> cleanFlags;
        const std::string clean = convert(place, nullptr, dir / "clean.pdf", cleanFlags);
        ASSERT_FALSE(clean.empty());
        EXPECT_EQ(checkAll(dir / "clean.pdf"), "");
        EXPECT_EQ(clean.find("KRVS"), std::string::npos);
        // The art converted.
        EXPECT_EQ(clean.rfind("converted -", 0), std::string::npos) << clean.substr(0, 40);
        for (const Value& v : values) {
            SCOPED_TRACE(v.label);
            std::vector<uint8_t> staleFlags;
            EXPECT_EQ(convert(place, &v, dir / "stale.pdf", staleFlags), clean);
            EXPECT_EQ(staleFlags, cleanFlags);
        }
    }
}
