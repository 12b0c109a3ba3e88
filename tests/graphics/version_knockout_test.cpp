// Version pages whose version-ink objects are knocked out of the layers under them, with the
// object model's page graphics: the holes render white in mutool draw where the removed
// objects lay, the rest as before; every file written passes qpdf --check, mutool and gs.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_page_graphics.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

const double kBlue[4] = {1, 0.6, 0, 0};

// A 20 x 20 image in DeviceN Magenta + "Text DE" (a base and a version ink) at half strength,
// entered as /Im1.
void addMixedImage(TestDoc& doc, int page) {
    CosDoc c = doc.cos();
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 4));
    auto numbers = [&](std::vector<int> values) {
        CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(values.size()));
        for (int v : values)
            CosArrayInsert(a, CosArrayLength(a), integer(c, v));
        return a;
    };
    CosDictPutKeyString(fn, "Domain", numbers({0, 1, 0, 1}));
    CosDictPutKeyString(fn, "Range", numbers({0, 1, 0, 1, 0, 1, 0, 1}));
    // m t -> 0 m 0 t: the version ink prints as black.
    CosObj function = stream(c, "{ 0 3 1 roll 0 exch }", fn);
    CosObj names = CosNewArray(c, false, 2);
    CosArrayInsert(names, 0, name(c, "Magenta"));
    CosArrayInsert(names, 1, name(c, "Text DE"));
    CosObj space = CosNewArray(c, false, 4);
    CosArrayInsert(space, 0, name(c, "DeviceN"));
    CosArrayInsert(space, 1, names);
    CosArrayInsert(space, 2, name(c, "DeviceCMYK"));
    CosArrayInsert(space, 3, function);
    CosObj d = dict(c);
    CosDictPutKeyString(d, "Type", name(c, "XObject"));
    CosDictPutKeyString(d, "Subtype", name(c, "Image"));
    CosDictPutKeyString(d, "Width", integer(c, 20));
    CosDictPutKeyString(d, "Height", integer(c, 20));
    CosDictPutKeyString(d, "ColorSpace", space);
    CosDictPutKeyString(d, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(pageCategory(doc, page, "XObject"), "Im1",
                        stream(c, std::string(20 * 20 * 2, '\x80'), d));
}

void addHalfAlpha(TestDoc& doc, int page) {
    CosDoc c = doc.cos();
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "ca", CosNewDouble(c, false, 0.5));
    CosDictPutKeyString(pageCategory(doc, page, "ExtGState"), "GS1", gs);
}

// The one-page input: a version-ink box over a cyan square, or a mixed-ink image over a magenta
// one; with transparency a half-transparent black square apart from them.
void makeInput(const fs::path& file, bool mixedImage, bool transparency) {
    TestDoc doc(1);
    std::string content;
    if (mixedImage) {
        addMixedImage(doc, 0);
        content = "0 1 0 0 k 100 100 200 200 re f\nq 100 0 0 100 200 200 cm /Im1 Do Q\n";
    } else {
        addSeparationSpace(doc, 0, "CS0", "Text DE", kBlue);
        content = "1 0 0 0 k 100 100 200 200 re f\n/CS0 cs 1 scn 200 200 100 100 re f\n";
    }
    if (transparency) {
        addHalfAlpha(doc, 0);
        content += "q /GS1 gs 0 0 0 1 k 450 600 50 50 re f Q\n";
    }
    setContents(doc, 0, content);
    doc.save(file);
}

// The process inks as base inks and "Text DE" as the version ink.
void addVersionInks(SColTable& table) {
    table.addProcessColors();
    auto de = std::make_unique<SColor>("Text DE", 0, 0, nullptr, -1.0);
    de->setLayer(1);
    table.add(std::move(de));
}

struct Case {
    const char* name;
    int mode;
    int option4;
    int option5;
    int option7;
    bool mixedImage;   // over a magenta square; else a version-ink box over a cyan one
    bool transparency; // a half-transparent square apart from the rest
    bool knockedOut;
};

// Names the row in test listings instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class VersionKnockOut : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        bindHost();
        installPageGraphics();
    }
    static void TearDownTestSuite() { registerPageGraphics(nullptr); }
};

// 612 x 792 page at 72 dpi: pixel row = 792 - y.
int grayAt(const Gray& g, int x, int y) {
    return g.at(x, 792 - y);
}

TEST_P(VersionKnockOut, HolesWhereTheVersionObjectsLay) {
    const Case k = GetParam();
    fptest::TempDir dir;
    makeInput(dir / "in.pdf", k.mixedImage, k.transparency);
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    SColTable table;
    addVersionInks(table);
    VersionOptions options(k.mode, 0, 1.0, k.option4, k.option5, 0, 0);
    options.option7 = k.option7;
    ASSERT_TRUE(tool.makeVersion(0, 0, options, table, PDFToolX::VersionRole::Version, "DE", -1,
                                 nullptr, nullptr))
        << messages(open.info);
    saveCopy(tool, dir / "out.pdf");
    ASSERT_EQ(checkAll(dir / "out.pdf"), "");
    const Gray before = renderGray(dir / "in.pdf", 1, 72);
    const Gray after = renderGray(dir / "out.pdf", 1, 72);
    ASSERT_FALSE(after.pixels.empty());
    // The square under the removed object keeps its colour outside the object.
    EXPECT_NEAR(grayAt(after, 150, 150), grayAt(before, 150, 150), 2);
    EXPECT_LT(grayAt(after, 150, 150), 240);
    if (k.knockedOut) {
        EXPECT_GT(grayAt(after, 250, 250), 250) << "a hole where the object lay";
        EXPECT_GT(grayAt(after, 210, 290), 250);
        EXPECT_NEAR(grayAt(after, 195, 250), grayAt(before, 195, 250), 2) << "just beside it";
    } else {
        EXPECT_LT(grayAt(after, 250, 250), 250) << "the image stays";
    }
}

const Case kCases[] = {
    {"spot text before the transform", 1, 1, 1, 1, false, false, true},
    {"spot text after the transform", 1, 0, 1, 1, false, false, true},
    {"mixed-ink image in mode 2", 2, 0, 0, 1, true, false, true},
    {"mixed-ink image on a page with transparency", 2, 0, 0, 1, true, true, false},
    {"mixed-ink image, transparency not analysed", 2, 0, 0, 0, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Table, VersionKnockOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Without the object model's geometry the page fails instead of keeping the objects.
TEST(VersionKnockOutWithoutGraphics, FailsWithAMessage) {
    bindHost();
    registerPageGraphics(nullptr);
    fptest::TempDir dir;
    makeInput(dir / "in.pdf", false, false);
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    SColTable table;
    addVersionInks(table);
    VersionOptions options(1, 0, 1.0, 1, 1, 0, 0);
    EXPECT_FALSE(tool.makeVersion(0, 0, options, table, PDFToolX::VersionRole::Version, "DE", -1,
                                  nullptr, nullptr));
    EXPECT_EQ(codes(open.info), std::vector<int>{3});
}

} // namespace
