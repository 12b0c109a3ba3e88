// What the page and image steps do around the conversion itself: the image step's progress
// (images of the composite pages, then pages of one plate), a host error in it (message 204 with
// the error's code), the pages' Photoshop editing data after converted images, the page group's
// knockout entry and the trap check number after a rewritten page. Oracles: the progress values
// and messages, qpdf --json (no run marker) and qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

const char* messageText(const AnyInfo& info, int code) {
    for (int i = 0; i < info.count(); ++i) {
        int s = 0;
        uint16_t c = 0;
        const char* t = info.getMessage(i, &s, &c);
        if (c == code)
            return t ? t : "";
    }
    return nullptr;
}

// n RGB images Im0.. painted on the page.
void imagesOn(Engine& e, int page, int n) {
    std::string content;
    for (int i = 0; i < n; ++i) {
        const std::string key = "Im" + std::to_string(i);
        const std::string pixel = {char(40 * i), char(200 - 30 * i), char(90)};
        resourcesWith(e.doc, page, "XObject", key.c_str(),
                      imageStream(e.doc.cos(), 1, 1, "DeviceRGB", pixel));
        content += "q 10 0 0 10 " + std::to_string(20 * i) + " 0 cm /" + key + " Do Q\n";
    }
    setContents(e.doc, page, content);
}

} // namespace

// The span left after the first quarter goes to the images: each image of a composite page is
// one step, each page of one process plate another.
TEST(CMMImageStep, ProgressRunsOverTheImagesThenThePlatePages) {
    struct Case {
        const char* label;
        int images;               // on the composite page
        int platePages;           // cyan plate pages, one image each
        std::vector<int32_t> tail; // the values after the quarter, the run's last one included
    };
    const Case cases[] = {
        {"three images", 3, 0, {50, 75, 100, 100}},
        {"one image, one plate page", 1, 1, {62, 100, 100}},
        {"one image, two plate pages", 1, 2, {50, 75, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(1 + c.platePages);
        imagesOn(e, 0, c.images);
        for (int p = 1; p <= c.platePages; ++p) {
            CosDictPutKeyString(e.doc.page(p), "PlateColor", name(e.doc.cos(), "Cyan"));
            imagesOn(e, p, 1);
        }
        std::vector<int32_t> values;
        AnyProgress progress(
            nullptr, nullptr, nullptr,
            [](int32_t v, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(v); },
            &values, 100);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, &progress);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, c.platePages, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        EXPECT_EQ(images, c.images + c.platePages);
        const auto quarter = std::find(values.rbegin(), values.rend(), 25);
        ASSERT_NE(quarter, values.rend());
        EXPECT_EQ(std::vector<int32_t>(quarter.base(), values.end()), c.tail);
    }
}

// A host error met while the images convert ends the step with 204 and the error's code,
// severity and system; the run answers false and leaves no marker behind.
TEST(CMMImageStep, AHostErrorIsReportedWithItsCode) {
    Engine e;
    imagesOn(e, 0, 2);
    // The error comes once, at the first look at the abort flag after Im0 was replaced.
    struct Watch {
        CosObj page;
        CosObj first;
        bool thrown = false;
    } watch{e.doc.page(0), resourceOf(e.doc, 0, "XObject", "Im0")};
    AnyAbort abort(
        [](void* data) -> uint16_t {
            auto* w = static_cast<Watch*>(data);
            CosObj now = CosDictGetKeyString(
                CosDictGetKeyString(CosDictGetKeyString(w->page, "Resources"), "XObject"), "Im0");
            if (!w->thrown && !CosObjEqual(now, w->first)) {
                w->thrown = true;
                throw ASHostError(genErrBadParm);
            }
            return 0;
        },
        &watch);
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, &abort, nullptr);
    int32_t images = 0;
    EXPECT_FALSE(page.convertPages(&e.para, &images, 0, 0, nullptr, CMMPage::InkDefinitions::Table,
                                   nullptr, CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                   CMMPage::GrayObjects::PerSet, nullptr, nullptr));
    const char* text = messageText(e.info, 204);
    ASSERT_NE(text, nullptr) << messages(e.info);
    const uint32_t code = static_cast<uint32_t>(genErrBadParm);
    const std::string head = "Cod: " + std::to_string(code & 0xFFFF) +
                             "  Sev: " + std::to_string(code >> 28) +
                             "  Sys: " + std::to_string((code >> 16) & 0xFF);
    EXPECT_EQ(std::string(text).rfind(head, 0), 0u) << text;
    EXPECT_TRUE(watch.thrown);
    EXPECT_EQ(messageText(e.info, 3), nullptr) << messages(e.info);
    const fs::path file = e.dir / "failed.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    EXPECT_EQ(qpdfJson(file).find("KRVS"), std::string::npos);
}

// Pages whose images were converted lose the Photoshop editing data of their PieceInfo (a copy:
// the page outside the range keeps the shared dictionary); a run converting no image keeps it.
TEST(CMMImageStep, ConvertedImagesDropThePhotoshopData) {
    for (const bool converts : {true, false}) {
        SCOPED_TRACE(converts);
        Engine e(2);
        CosDoc d = e.doc.cos();
        CosObj pieces = dict(d, true);
        CosObj photoshop = dict(d);
        CosDictPutKeyString(photoshop, "LastModified", CosNewString(d, false, "D:2020", 6));
        CosDictPutKeyString(pieces, "AdobePhotoshop", photoshop);
        CosDictPutKeyString(pieces, "Other", dict(d));
        for (int p = 0; p < 2; ++p) {
            CosDictPutKeyString(e.doc.page(p), "PieceInfo", pieces);
            resourcesWith(e.doc, p, "XObject", "Im0",
                          imageStream(d, 1, 1, converts ? "DeviceRGB" : "DeviceCMYK",
                                      converts ? std::string("\x20\x80\xc0", 3)
                                               : std::string("\x20\x80\xc0\x10", 4)));
            setContents(e.doc, p, "q 10 0 0 10 0 0 cm /Im0 Do Q\n");
        }
        ASSERT_TRUE(e.run(0, 0)) << messages(e.info);
        CosObj now = CosDictGetKeyString(e.doc.page(0), "PieceInfo");
        ASSERT_EQ(CosObjGetType(now), CosDict);
        EXPECT_EQ(pdfDictKnown(now, "AdobePhotoshop"), !converts);
        EXPECT_TRUE(pdfDictKnown(now, "Other"));
        EXPECT_EQ(CosObjEqual(now, pieces), !converts);
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(e.doc.page(1), "PieceInfo"), pieces));
        EXPECT_TRUE(pdfDictKnown(pieces, "AdobePhotoshop"));
        const fs::path file = e.dir / "pieces.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A converted page's group loses its knockout entry (a copy: the page outside the range keeps
// the shared group) and its trap check number goes when its content was rewritten.
TEST(CMMContentStep, PageGroupAndTrapCheckNumber) {
    struct Case {
        const char* label;
        const char* content;
        bool rewritten;
    };
    const Case cases[] = {
        {"RGB content", "1 0 0 rg 0 0 10 10 re f\n", true},
        {"CMYK content", "0 0 0 1 k 0 0 10 10 re f\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(2);
        CosDoc d = e.doc.cos();
        CosObj group = dict(d, true);
        CosDictPutKeyString(group, "S", name(d, "Transparency"));
        CosDictPutKeyString(group, "CS", name(d, "DeviceCMYK"));
        CosDictPutKeyString(group, "K", CosNewBoolean(d, false, true));
        for (int p = 0; p < 2; ++p) {
            CosDictPutKeyString(e.doc.page(p), "Group", group);
            CosObj tools = dict(d);
            CosDictPutKeyString(tools, "TrapMagicNumber", integer(d, 1234));
            CosDictPutKeyString(tools, "Keep", integer(d, 1));
            CosDictPutKeyString(e.doc.page(p), "KRVS_Tools", tools);
            setContents(e.doc, p, c.content);
        }
        CosObj contents = CosDictGetKeyString(e.doc.page(0), "Contents");
        ASSERT_TRUE(e.run(0, 0)) << messages(e.info);
        EXPECT_EQ(!CosObjEqual(CosDictGetKeyString(e.doc.page(0), "Contents"), contents),
                  c.rewritten);
        CosObj now = CosDictGetKeyString(e.doc.page(0), "Group");
        ASSERT_EQ(CosObjGetType(now), CosDict);
        // A run that converts nothing leaves the group as it is, its knockout too.
        EXPECT_EQ(pdfDictKnown(now, "K"), !c.rewritten);
        EXPECT_EQ(CosObjEqual(now, group), !c.rewritten);
        EXPECT_TRUE(pdfNameIs(CosDictGetKeyString(now, "S"), "Transparency"));
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(e.doc.page(1), "Group"), group));
        EXPECT_TRUE(pdfDictKnown(group, "K"));
        CosObj tools = CosDictGetKeyString(e.doc.page(0), "KRVS_Tools");
        EXPECT_EQ(pdfDictKnown(tools, "TrapMagicNumber"), !c.rewritten);
        EXPECT_TRUE(pdfDictKnown(tools, "Keep"));
        EXPECT_TRUE(pdfDictKnown(CosDictGetKeyString(e.doc.page(1), "KRVS_Tools"),
                                 "TrapMagicNumber"));
        const fs::path file = e.dir / "group.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}
