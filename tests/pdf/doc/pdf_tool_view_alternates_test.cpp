/*
 * Checks how the PDF tool swaps images for their small view alternates and brings the full images
 * back. The fixtures hang a reduced image on a full one under a private key; setLowResView puts
 * the small one in the resources, links the full one through Alternates and marks the pages with
 * KRVS_LowRes, and restoreHighResImages undoes this, even after saving and reopening. Other tests
 * cover permanent replacement, removal of alternates, images parked under a prefixed name, and
 * page ranges repeated over the records of a document part tree. Since each image has a telling
 * size, pdfimages can show from outside which one a page draws.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    // Initialised in declaration order: info and doc exist before the tool that is given both.
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// An RGB image of size x size pixels of one colour.
CosObj image(CosDoc c, int size, unsigned char level) {
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, size));
    CosDictPutKeyString(attrs, "Height", integer(c, size));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
    // Three bytes a pixel, all of the same level, so the colour is a gray. The first factor is
    // widened before multiplying, so the product is computed as size_t.
    return stream(c, std::string(static_cast<size_t>(size) * size * 3, static_cast<char>(level)),
                  attrs);
}

// A full image with a view alternate.
CosObj imageWithAlternate(CosDoc c, int size, const char* key = "KRVS_ViewAlternate") {
    CosObj full = image(c, size, 200);
    // The alternate has an eighth of the edge length: 64 gives 8, 48 gives 6 and 16 gives 2. The
    // size alone then tells which of the two images is in use.
    CosDictPutKeyString(CosStreamDict(full), key, image(c, size / 8, 100));
    return full;
}

CosObj xobjects(TestDoc& doc, int page) {
    return pageCategory(doc, page, "XObject");
}

// Page p shows Im0 (with alternate), Im1 (without) and a form whose own image has one.
void imagePage(TestDoc& doc, int p) {
    CosDoc c = doc.cos();
    CosObj x = xobjects(doc, p);
    CosDictPutKeyString(x, "Im0", imageWithAlternate(c, 64));
    CosDictPutKeyString(x, "Im1", image(c, 32, 50));
    CosObj formRes = dict(c);
    CosObj formX = dict(c);
    // This image sits in the form's own resources and uses the other key, so the tool has to
    // descend into forms and accept both keys.
    CosDictPutKeyString(formX, "Im2", imageWithAlternate(c, 48, "DIRA_ViewAlternate"));
    CosDictPutKeyString(formRes, "XObject", formX);
    CosObj formAttrs = dict(c);
    CosDictPutKeyString(formAttrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosDictPutKeyString(formAttrs, "Resources", formRes);
    // Im2 is not named in the page's resources, so it is reached through the form alone.
    CosDictPutKeyString(x, "Fm0", stream(c, "q 100 0 0 100 0 0 cm /Im2 Do Q\n", formAttrs));
    setContents(doc, p,
                "q 100 0 0 100 50 50 cm /Im0 Do Q q 100 0 0 100 200 50 cm /Im1 Do Q\n"
                "q 1 0 0 1 350 50 cm /Fm0 Do Q\n");
}

// pdfimages -list rows of page 1 as "widthxheight".
std::vector<std::string> imageList(const fs::path& file) {
    auto r = fptest::runProgram({"pdfimages", "-list", "-f", "1", "-l", "1", file.string()});
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The columns begin with page, number, type, width and height. The heading has the word
        // "type" in the third place and the dashed line has no third field, so the test for
        // "image" drops both.
        std::istringstream fields(line);
        std::string page, num, type, width, height;
        fields >> page >> num >> type >> width >> height;
        if (type == "image")
            out.push_back(width + "x" + height);
    }
    return out;
}

} // namespace

TEST(PDFToolViewAlternates, LowResolutionViewAndBackKeepTheImages) {
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf";
    {
        // The inner block closes this document before the tool opens the saved file.
        TestDoc doc(2);
        imagePage(doc, 0);
        imagePage(doc, 1);
        doc.save(source);
    }
    const std::vector<std::string> full = imageList(source);
    ASSERT_EQ(full, (std::vector<std::string>{"64x64", "32x32", "48x48"}));
    const fs::path low = dir / "low.pdf";
    {
        ToolOnFile t(source);
        EXPECT_FALSE(t.tool->hasLowResView());
        int32_t count = 0;
        ASSERT_TRUE(t.tool->setLowResView(0, 1, &count, PDFTool::AlternateUse::LowResView,
                                          PageViews::Redrawn))
            << messages(t.info);
        // Im0 and the form's Im2 on each of two pages make 4; Im1 has no alternate and is not
        // counted.
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(t.tool->hasLowResView());
        // Applying again finds the pages marked and adds nothing.
        ASSERT_TRUE(t.tool->setLowResView(0, 1, &count, PDFTool::AlternateUse::LowResView,
                                          PageViews::Redrawn));
        // The variable still held 4 from the first call, so 0 shows that the count is set anew and
        // not added up.
        EXPECT_EQ(count, 0);
        saveCopy(*t.tool, low);
    }
    EXPECT_EQ(checkAll(low), "");
    // 64 became 8 and 48 became 6, while Im1 keeps its 32 because there is nothing to put in its
    // place.
    EXPECT_EQ(imageList(low), (std::vector<std::string>{"8x8", "32x32", "6x6"}));
    {
        TestDoc back(low);
        // Im0 now names the small image, and the full one hangs on it as the alternate for
        // printing. This link is what carries the full image through saving, so it can be restored
        // from the reopened file; the width of 64 proves that it is the full one.
        CosObj alt = CosDictGetKeyString(xobjects(back, 0), "Im0");
        CosObj alternates = CosDictGetKeyString(CosStreamDict(alt), "Alternates");
        ASSERT_EQ(CosArrayLength(alternates), 1);
        CosObj entry = CosArrayGet(alternates, 0);
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(entry, "DefaultForPrinting")));
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(entry, "KRVSHighRes")));
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(
                      CosStreamDict(CosDictGetKeyString(entry, "Image")), "Width")),
                  64);
        // The second page is checked as well, since the mark is set page by page.
        EXPECT_TRUE(CosDictKnownKeyString(back.page(1), "KRVS_LowRes"));
    }
    // Reopened: the full images come back through Alternates; the document stays clean.
    ToolOnFile t(low);
    int32_t count = 0;
    ASSERT_TRUE(t.tool->restoreHighResImages(0, 1, &count, PageViews::Redrawn)) << messages(t.info);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(PDDocGetFlags(t.tool->getPDDoc()) & PDDocNeedsSave, 0);
    EXPECT_FALSE(t.tool->hasLowResView());
    const fs::path restored = dir / "restored.pdf";
    saveCopy(*t.tool, restored);
    EXPECT_EQ(checkAll(restored), "");
    EXPECT_EQ(imageList(restored), full);
    TestDoc back(restored);
    // Im0 is the full image again and still has its view alternate, so the low resolution view can
    // be applied once more. With Alternates left on the small image the two would refer to each
    // other.
    CosObj im0 = CosDictGetKeyString(xobjects(back, 0), "Im0");
    CosObj alt = CosDictGetKeyString(CosStreamDict(im0), "KRVS_ViewAlternate");
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(alt), "Alternates"));
    EXPECT_FALSE(CosDictKnownKeyString(back.page(0), "KRVS_LowRes"));
}

TEST(PDFToolViewAlternates, PagesWithoutAlternatesStayUnmarked) {
    Fixture f(2);
    CosDictPutKeyString(xobjects(f.doc, 0), "Im1", image(f.doc.cos(), 16, 10));
    CosDictPutKeyString(xobjects(f.doc, 1), "Im1", image(f.doc.cos(), 16, 10));
    // Starts at -1 so that the expected 0 must have been written by the call.
    int32_t count = -1;
    ASSERT_TRUE(
        f.tool.setLowResView(0, 1, &count, PDFTool::AlternateUse::LowResView, PageViews::Kept));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "KRVS_LowRes"));
    // One alternate in the range marks every page of it.
    CosDictPutKeyString(xobjects(f.doc, 1), "Im0", imageWithAlternate(f.doc.cos(), 16));
    ASSERT_TRUE(
        f.tool.setLowResView(0, 1, &count, PDFTool::AlternateUse::LowResView, PageViews::Kept));
    // A single image was exchanged, on page 1, yet page 0 is marked too: the mark follows the
    // range and not the page's own images.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(CosDictKnownKeyString(f.doc.page(0), "KRVS_LowRes"));
    EXPECT_TRUE(CosDictKnownKeyString(f.doc.page(1), "KRVS_LowRes"));
}

TEST(PDFToolViewAlternates, ReplacingAndRemovingAlternates) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj x = xobjects(f.doc, 0);
    CosObj full = imageWithAlternate(c, 64);
    CosDictPutKeyString(x, "Im0", full);
    // Taken before the call, because afterwards Im0 no longer names the full image.
    CosObj alt = CosDictGetKeyString(CosStreamDict(full), "KRVS_ViewAlternate");
    int32_t count = 0;
    ASSERT_TRUE(f.tool.replaceByViewAlternates(0, 0, &count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(x, "Im0"), alt));
    // Unlike the low resolution view, this replacement leaves no link to the full image and no
    // mark on the page.
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(alt), "Alternates"));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "KRVS_LowRes"));

    // Removing: alternates go; Alternates without printing default go; a printing default
    // takes the image's place.
    Fixture g(1);
    CosDoc d = g.doc.cos();
    CosObj gx = xobjects(g.doc, 0);
    CosObj a = imageWithAlternate(d, 64);
    // A second alternate under the other key on the same image; both keys have to go.
    CosDictPutKeyString(CosStreamDict(a), "DIRA_ViewAlternate", image(d, 4, 1));
    CosDictPutKeyString(gx, "Im0", a);
    CosObj b = image(d, 16, 2);
    // No DefaultForPrinting in this entry, so the list is dropped and the image itself stays.
    CosObj entry = dict(d);
    CosDictPutKeyString(entry, "Image", image(d, 8, 3));
    CosObj list = CosNewArray(d, false, 1);
    CosArrayPut(list, 0, entry);
    CosDictPutKeyString(CosStreamDict(b), "Alternates", list);
    CosDictPutKeyString(gx, "Im1", b);
    CosObj printing = image(d, 32, 4);
    CosObj e = dict(d);
    CosDictPutKeyString(e, "Image", printing);
    // This flag decides that the listed image survives and im2 is the one given up.
    CosDictPutKeyString(e, "DefaultForPrinting", CosNewBoolean(d, false, true));
    CosObj list2 = CosNewArray(d, false, 1);
    CosArrayPut(list2, 0, e);
    CosObj im2 = image(d, 16, 5);
    CosDictPutKeyString(CosStreamDict(im2), "Alternates", list2);
    CosDictPutKeyString(gx, "Im2", im2);
    ASSERT_TRUE(g.tool.removeViewAlternates(0, 0, &count));
    // Counted by image and not by entry: Im0 is 1 although it loses two keys, Im1 loses its list
    // and Im2 is replaced.
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(a), "KRVS_ViewAlternate"));
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(a), "DIRA_ViewAlternate"));
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(b), "Alternates"));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(gx, "Im2"), printing));
}

TEST(PDFToolViewAlternates, ParkedNamesComeBack) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj x = xobjects(f.doc, 0);
    CosObj full = image(c, 64, 9);
    CosObj substitute = image(c, 8, 9);
    CosObj other = image(c, 8, 7);
    // A parked image is stored under the prefix KRVSSav followed by its former name, so this one
    // belongs back under Im0, where the substitute now sits.
    CosDictPutKeyString(x, "KRVSSavIm0", full);
    CosDictPutKeyString(x, "Im0", substitute);
    // The prefix with no name after it gives no name to restore to, so this entry must be left as
    // an ordinary image.
    CosDictPutKeyString(x, "KRVSSav", other);
    // Stands in for the mark that applying the low resolution view leaves on a page.
    CosDictPutKeyString(f.doc.page(0), "KRVS_LowRes", CosNewBoolean(c, false, true));
    int32_t count = 0;
    ASSERT_TRUE(f.tool.restoreHighResImages(0, 0, &count, PageViews::Kept));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(x, "Im0"), full));
    EXPECT_FALSE(CosDictKnownKeyString(x, "KRVSSavIm0"));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(x, "KRVSSav"), other));
}

TEST(PDFToolViewAlternates, RecordsFollowTheFirstRecordsRange) {
    Fixture f(30);
    for (int p = 0; p < 30; ++p)
        CosDictPutKeyString(xobjects(f.doc, p), "Im0", imageWithAlternate(f.doc.cos(), 16));
    ASSERT_TRUE(f.tool.createDPartRoot());
    // Three records of ten pages each: 0 to 9, 10 to 19 and 20 to 29.
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(f.tool.addDPartRange(10 * r, 10 * r + 9));
    std::unique_ptr<DPartNode> tree = f.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    int32_t count = 0;
    // Pages 2 and 3 are given for the first record and repeated at the same offset in the others.
    // With 10 pages a record this reaches 2, 3, 12, 13, 22 and 23.
    ASSERT_TRUE(f.tool.applyViewAlternates(tree.get(), 2, 3, &count,
                                           PDFTool::AlternateUse::LowResView, PageViews::Kept));
    // Each page has one image with an alternate, so six pages give 6.
    EXPECT_EQ(count, 6);
    std::vector<int> marked;
    for (int p = 0; p < 30; ++p)
        if (CosDictKnownKeyString(f.doc.page(p), "KRVS_LowRes"))
            marked.push_back(p);
    // Here the mark stays within the chosen pages of each record; the pages between them get none.
    EXPECT_EQ(marked, (std::vector<int>{2, 3, 12, 13, 22, 23}));
}
