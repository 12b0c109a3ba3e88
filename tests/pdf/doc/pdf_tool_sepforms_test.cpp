// Splitting a composite page of separation forms into one gray page per ink, judged by the
// renders of mutool and the checks of qpdf and Ghostscript.
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_progress.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// A separation form of the ink: its Separation space in its resources, a KRVS_Sep marker, and
// a rectangle of the tint at x (or the content given).
CosObj addSeparationForm(TestDoc& doc, const char* key, const char* ink, const double cmyk[4],
                         int x, double tint, const std::string& drawn = "") {
    CosDoc c = doc.cos();
    const ASAtom a = ASAtomFromString(ink);
    PDFCSpace space;
    space.makeDeviceN(c, ASAtomNull, 1, &a, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    CosObj res = dict(c);
    CosObj spaces = dict(c);
    CosDictPutKeyString(spaces, "CS0", space.object());
    CosDictPutKeyString(res, "ColorSpace", spaces);
    const std::string content =
        "/CS0 cs " + std::to_string(tint) + " scn " + std::to_string(x) + " 100 100 100 re f\n";
    CosObj form = addForm(doc, 0, key, drawn.empty() ? content : drawn, res);
    CosDictPutKeyString(CosStreamDict(form), "KRVS_Sep", space.object());
    return form;
}

} // namespace

TEST(PDFToolSeparations, SeparationFormsBecomeGrayPages) {
    fptest::TempDir dir;
    TestDoc doc(2);
    CosDoc c = doc.cos();
    const double cyan[4] = {1, 0, 0, 0};
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    addSeparationForm(doc, "S1", "Cyan", cyan, 100, 1.0);
    addSeparationForm(doc, "S2", "Gold", gold, 300, 0.5);
    // A form that is no separation stays out.
    addForm(doc, 0, "Plain", "0 0 0 1 k 0 0 10 10 re f\n", CosNewNull());
    setContents(doc, 0, "/S1 Do /S2 Do /Plain Do\n");
    CosDictPutKeyString(doc.page(0), "TrimBox", numbers(c, {10, 10, 602, 782}));
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    std::vector<int32_t> values;
    AnyProgress progress(
        nullptr, nullptr, nullptr,
        [](int32_t v, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(v); },
        &values, 100);
    progress.spanBegin = 20;
    progress.spanEnd = 60;

    ASSERT_EQ(tool.splitSeparationForms(0, &progress), 2) << messages(info);
    EXPECT_EQ(info.count(), 0) << messages(info);
    // Three XObjects over the span 20..60: after the first and the second.
    EXPECT_EQ(values, (std::vector<int32_t>{33, 46}));
    ASSERT_EQ(tool.numPages(), 3);
    struct Expect {
        const char* ink;
        double cmyk[4];
        int x;
        int gray;
    };
    const Expect pages[] = {{"Cyan", {1, 0, 0, 0}, 100, 0}, {"Gold", {0, 0.2, 0.8, 0.1}, 300, 128}};
    int32_t set[3] = {};
    EXPECT_EQ(tool.getSeparationPages(0, set, PDFTool::PlateSet::Declared), 2);
    EXPECT_EQ(std::vector<int32_t>(set, set + 2), (std::vector<int32_t>{0, 1}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(pages[i].ink);
        char ink[128];
        double cmyk[4];
        ASSERT_TRUE(tool.getPageSeparation(i, ink, cmyk));
        EXPECT_STREQ(ink, pages[i].ink);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmyk[k], pages[i].cmyk[k], 1e-3);
        double trim[4];
        ASSERT_TRUE(tool.getPageBox(i, "TrimBox", trim));
        EXPECT_EQ(std::vector<double>(trim, trim + 4), (std::vector<double>{10, 10, 602, 782}));
        // The contents are the former form without its form keys.
        CosObj contents = CosDictGetKeyString(doc.page(i), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosStream);
        for (const char* key : {"BBox", "Subtype", "KRVS_Sep", "Resources"})
            EXPECT_FALSE(CosDictKnown(CosStreamDict(contents), ASAtomFromString(key))) << key;
    }
    // The old page 1 follows.
    EXPECT_FALSE(tool.isSeparatedPage(2));

    const fs::path file = dir / "split.pdf";
    doc.save(file);
    EXPECT_EQ(checkAll(file), "");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(pages[i].ink);
        Gray g = renderGray(file, i + 1, 72);
        ASSERT_EQ(g.width, 612);
        // Tint t paints as gray 1 - t inside the rectangle, paper outside.
        EXPECT_NEAR(g.at(pages[i].x + 50, 792 - 150), pages[i].gray, 3);
        EXPECT_EQ(g.at(pages[i].x + 50, 792 - 300), 255);
        EXPECT_EQ(g.at(5, 787), 255); // the plain form is gone with the composite
    }
}

TEST(PDFToolSeparations, PagesWithoutSeparationFormsStay) {
    TestDoc doc(1);
    addForm(doc, 0, "Plain", "0 0 0 1 k 0 0 10 10 re f\n", CosNewNull());
    setContents(doc, 0, "/Plain Do\n");
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.splitSeparationForms(0, nullptr), 0);
    EXPECT_EQ(tool.splitSeparationForms(3, nullptr), 0);
    EXPECT_EQ(tool.numPages(), 1);
    EXPECT_EQ(info.count(), 0);
}

// A separation form the page does not draw is read by the split alone: an inline image in it
// whose space names no resource (MuPDF, poppler and Ghostscript draw no such image) refuses
// the split by the page, the form and the image, and no plate holds an image in that space.
TEST(PDFToolSeparations, AFormsInlineImageInASpaceOfNoResourceRefusesTheSplitByName) {
    fptest::TempDir dir;
    TestDoc doc(1);
    const double cyan[4] = {1, 0, 0, 0};
    addSeparationForm(doc, "S1", "Cyan", cyan, 100, 1.0,
                      "q 100 0 0 100 20 20 cm BI /W 2 /H 2 /BPC 8 /CS /Nope ID abcd EI Q\n");
    setContents(doc, 0, "0 0 0 1 k 0 0 10 10 re f\n");
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.splitSeparationForms(0, nullptr), 0);
    EXPECT_EQ(messageTexts(info, 200),
              std::vector<std::string>{"page 1: /S1 BI (ColorSpace Resource /Nope missing)"})
        << messages(info);
}
