/*
 * Switches pages of a document to wire-frame view and back through PDFTool, and checks the marks,
 * the messages and the rendered pixels. The first test carries one document through three files:
 * the original, a copy saved with all five pages switched, and a copy restored from that one, so
 * the state needed for the way back has to survive a save. The second covers a page that cannot be
 * parsed and a page without contents.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Two images without pixels count as different, so a pair of empty renders cannot pass as a match.
bool samePixels(const Gray& a, const Gray& b) {
    return !a.pixels.empty() && a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(WireFrameView, DocumentOnAndOffRendersAsBefore) {
    fptest::TempDir dir;
    const fs::path original = dir / "original.pdf";
    makePdf(original, 5);
    const fs::path wired = dir / "wired.pdf";
    {
        ToolOnFile t(original);
        for (int32_t n = 0; n < 5; ++n)
            ASSERT_TRUE(t.tool->makeWireFrame(n, PageViews::Kept)) << messages(t.info);
        EXPECT_TRUE(t.tool->isWireFrame());
        for (int32_t n = 0; n < 5; ++n)
            EXPECT_TRUE(t.tool->isWireFramePage(n)) << n;
        // A second switch of a wire-frame page changes nothing.
        CosObj page0 = CosDictGetKeyString(PDPageGetCosObj(PDDocAcquirePage(t.tool->getPDDoc(), 0)),
                                           "Contents");
        ASSERT_TRUE(t.tool->makeWireFrame(0, PageViews::Kept));
        EXPECT_TRUE(CosObjEqual(
            page0, CosDictGetKeyString(PDPageGetCosObj(PDDocAcquirePage(t.tool->getPDDoc(), 0)),
                                       "Contents")));
        saveCopy(*t.tool, wired);
    }
    EXPECT_EQ(checkAll(wired), "");
    // The wire frame draws hairlines, not the filled rectangle.
    const Gray before = renderGray(original, 2, 36), shown = renderGray(wired, 2, 36);
    EXPECT_FALSE(samePixels(before, shown));

    // Saved in between: the kept page comes back from the file.
    const fs::path restored = dir / "restored.pdf";
    {
        ToolOnFile t(wired);
        EXPECT_TRUE(t.tool->isWireFrame());
        // Both ends of the range are included: this restores pages 1 and 2, and 0, 3 and 4 keep
        // the document in wire frame.
        ASSERT_TRUE(t.tool->removeWireFrame(1, 2, PageViews::Kept));
        EXPECT_TRUE(t.tool->isWireFrame());
        EXPECT_FALSE(t.tool->isWireFramePage(1));
        EXPECT_TRUE(t.tool->isWireFramePage(3));
        // The range takes in pages 1 and 2 again, so already restored pages must not make the call
        // fail.
        ASSERT_TRUE(t.tool->removeWireFrame(0, 4, PageViews::Kept));
        EXPECT_FALSE(t.tool->isWireFrame());
        for (int32_t n = 0; n < 5; ++n) {
            CosObj page = PDPageGetCosObj(PDDocAcquirePage(t.tool->getPDDoc(), n));
            EXPECT_FALSE(CosDictKnownKeyString(page, "KRVS_Wire")) << n;
            EXPECT_FALSE(CosDictKnownKeyString(page, "KRVS_WireDoc")) << n;
        }
        saveCopy(*t.tool, restored);
    }
    EXPECT_EQ(checkAll(restored), "");
    // renderGray counts pages from 1, the tool from 0.
    for (int page = 1; page <= 5; ++page)
        EXPECT_TRUE(samePixels(renderGray(original, page, 36), renderGray(restored, page, 36)))
            << page;
}

TEST(WireFrameView, UnparsablePageIsPutBackWithoutTheMark) {
    AnyInfo info;
    TestDoc doc(2);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    // The inline image declares 100 x 100 samples of 8 bits, 10000 bytes, but only two characters
    // stand before EI.
    const std::string broken = "0 g 100 100 50 50 re f\nBI /W 100 /H 100 /BPC 8 /CS /G ID ab EI\n";
    setContents(doc, 1, broken);
    EXPECT_FALSE(tool.makeWireFrame(1, PageViews::Kept));
    EXPECT_FALSE(tool.isWireFrame());
    EXPECT_FALSE(tool.isWireFramePage(1));
    EXPECT_EQ(contentText(doc.page(1)), broken);
    EXPECT_EQ(codes(info), std::vector<int>{200});
    // A page without contents switches trivially and marks the document.
    CosDictRemoveKeyString(doc.page(0), "Contents");
    EXPECT_TRUE(tool.makeWireFrame(0, PageViews::Kept));
    EXPECT_TRUE(tool.isWireFrame());
    // The document's state and the page's are separate answers: the first is now on, the second
    // still off.
    EXPECT_FALSE(tool.isWireFramePage(0));
}

} // namespace
