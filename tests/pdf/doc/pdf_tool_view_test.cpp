/*
 * Checks the view images and thumbnails that the PDF tool renders into a page's KRVS_Tools
 * dictionary, their removal, the replacement of a page by its image, and the rendering of a page
 * area into a caller's buffer. The size tests compute the expected pixels from box, resolution and
 * maximum, and the picture tests compare with pdftoppm by the mean difference of the bytes. Small
 * helpers read the private dictionary back from the page, so the checks do not depend on the
 * tool's own reading methods. Failures are followed through the message list, where drawing errors
 * appear as warning 223.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    // The tool receives the document and the address of info, so it is declared after both and
    // destroyed before them.
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// Red and blue areas, a gray quarter and a diagonal line: any turn, shift or scale shows.
const std::string kScene = "1 0 0 rg 50 100 200 150 re f\n"
                           "0 0 1 rg 200 200 m 300 350 l 400 200 l f\n"
                           "0.5 g 36 72 100 100 re f\n"
                           "0 G 3 w 40 80 m 420 360 l S\n";

// An empty Pixmap means that rendering or reading failed. No exception is thrown; the size checks
// or meanDifference make the test fail.
struct Pixmap {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<unsigned char> pixels;
};

// A PPM or PGM file as pdftoppm writes it.
Pixmap readPnm(const fs::path& file) {
    Pixmap p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // Extraction stops right after the maximum value. The single white space byte behind it has to
    // be skipped, or all samples would be shifted by one byte.
    in.get();
    p.components = magic == "P6" ? 3 : 1;
    // The buffer follows the header, for example 400 x 300 x 3 = 360000 bytes for a colour page.
    p.pixels.resize(static_cast<size_t>(p.width) * p.height * p.components);
    in.read(reinterpret_cast<char*>(p.pixels.data()),
            static_cast<std::streamsize>(p.pixels.size()));
    // Tested after the read, so a wrong file type, a file that cannot be opened and one that is
    // too short all end here.
    if ((magic != "P6" && magic != "P5") || !in)
        return Pixmap{};
    return p;
}

// pdftoppm of page 1 at dpi; extra arguments before the file.
Pixmap pdftoppm(const fs::path& file, int dpi, std::vector<std::string> extra = {}) {
    // The directory lasts until the function returns; by then the pixels have been read into
    // memory.
    fptest::TempDir dir;
    // With -singlefile the output is named "out" without a page number, which the path at the end
    // relies on. With -cropbox the picture covers the crop box, as the view images do.
    std::vector<std::string> argv = {"pdftoppm", "-r", std::to_string(dpi), "-f",      "1",
                                     "-l",       "1",  "-singlefile",       "-cropbox"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Gray output is written as PGM, so the option also decides the file extension.
    const bool gray = std::find(extra.begin(), extra.end(), "-gray") != extra.end();
    argv.push_back(file.string());
    argv.push_back((dir / "out").string());
    if (fptest::runProgram(argv).exitCode != 0)
        return Pixmap{};
    return readPnm(dir / (gray ? "out.pgm" : "out.ppm"));
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // A huge difference for unequal or empty data makes an upper limit fail, so a failed rendering
    // can never pass as a match.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    // For example {10, 20} against {13, 20} gives 3 / 2 = 1.5, on a scale from 0 to 255.
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size());
}

CosObj tools(CosObj page) {
    return CosDictGetKeyString(page, "KRVS_Tools");
}

// Gives the null object when the page has no such image, which several tests expect; the key
// ViewThumb selects the thumbnail instead.
CosObj viewImage(CosObj page, const char* key = "ViewImage") {
    return dictGet(tools(page), key);
}

int intAt(CosObj dict, const char* key) {
    return CosIntegerValue(CosDictGetKeyString(dict, key));
}

std::vector<int> ints(CosObj array) {
    std::vector<int> out;
    // Something other than an array gives an empty list, so a missing entry shows up as an
    // ordinary mismatch.
    if (CosObjGetType(array) == CosArray)
        for (int i = 0; i < CosArrayLength(array); ++i)
            out.push_back(CosIntegerValue(CosArrayGet(array, i)));
    return out;
}

void setCropBox(TestDoc& doc, int page, double x0, double y0, double x1, double y1) {
    CosDictPutKeyString(doc.page(page), "CropBox", numbers(doc.cos(), {x0, y0, x1, y1}));
}

} // namespace

TEST(PDFToolView, ViewImageSizeFollowsResolutionAndMaximum) {
    struct Case {
        double width, height, dpi;
        int maxPix, w, h;
    };
    // At 720 dpi the page of 200 x 100 points would need 2000 x 1000 pixels; the longer side is
    // cut to 512 and the other follows in proportion to 256. In the last case 99.6 and 50.2 are
    // rounded to 100 and 50.
    const Case cases[] = {
        {200, 100, 72, 512, 200, 100},  {200, 100, 720, 512, 512, 256},
        {100, 512, 72, 512, 100, 512}, // portrait, height equal to the maximum
        {512, 100, 72, 512, 512, 100}, // landscape, width equal to the maximum
        {200, 100, 72, 50, 100, 50},   // a maximum below 100 counts as 100
        {99.6, 50.2, 72, 512, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " @" << c.dpi);
        Fixture f(1);
        // The box does not start at the origin, so a size taken from its upper right corner alone
        // would be wrong.
        setCropBox(f.doc, 0, 10, 20, 10 + c.width, 20 + c.height);
        setContents(f.doc, 0, "0 g 10 20 20 20 re f\n");
        int32_t count = -1;
        ASSERT_TRUE(f.tool.makeViewImages(0, 0, &count, c.dpi, c.maxPix, nullptr, nullptr, nullptr))
            << messages(f.info);
        EXPECT_EQ(count, 1);
        CosObj image = viewImage(f.doc.page(0));
        ASSERT_EQ(CosObjGetType(image), CosStream);
        CosObj attrs = CosStreamDict(image);
        EXPECT_EQ(intAt(attrs, "Width"), c.w);
        EXPECT_EQ(intAt(attrs, "Height"), c.h);
        EXPECT_EQ(intAt(attrs, "BitsPerComponent"), 8);
        EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "ColorSpace")), "DeviceRGB");
        EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "Filter")), "FlateDecode");
        EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "Subtype")), "Image");
        EXPECT_FALSE(CosDictKnownKeyString(attrs, "Name"));
        EXPECT_EQ(ints(CosDictGetKeyString(attrs, "Background")),
                  (std::vector<int>{255, 255, 255}));
        // Mask holds a lowest and a highest value for each component. With 255 twice for all
        // three, exactly pure white is keyed out, in line with the Background above.
        EXPECT_EQ(ints(CosDictGetKeyString(attrs, "Mask")),
                  (std::vector<int>{255, 255, 255, 255, 255, 255}));
        // Three bytes a pixel without padding at the row ends: 200 x 100 gives 60000 bytes.
        EXPECT_EQ(streamData(image).size(), static_cast<size_t>(c.w) * c.h * 3);
        EXPECT_TRUE(CosObjIsIndirect(tools(f.doc.page(0))));
    }
}

TEST(PDFToolView, ViewImagesMatchPdftoppm) {
    fptest::TempDir dir;
    const fs::path source = dir / "scene.pdf";
    {
        TestDoc doc(1);
        // The crop box is 400 x 300 points away from the origin, so the three resolutions give 200
        // x 150, 400 x 300 and 800 x 600 pixels, well below the maximum of 2000.
        setCropBox(doc, 0, 36, 72, 436, 372);
        setContents(doc, 0, kScene);
        doc.save(source);
    }
    for (int dpi : {36, 72, 144}) {
        SCOPED_TRACE(dpi);
        // Opened anew for each resolution, so no view image from the round before is present.
        ToolOnFile t(source);
        int32_t count = 0;
        ASSERT_TRUE(t.tool->makeViewImages(0, 0, &count, dpi, 2000, nullptr, nullptr, nullptr))
            << messages(t.info);
        const fs::path out = dir / ("view" + std::to_string(dpi) + ".pdf");
        saveCopy(*t.tool, out);
        EXPECT_EQ(checkAll(out), "");
        TestDoc back(out);
        CosObj image = viewImage(back.page(0));
        ASSERT_EQ(CosObjGetType(image), CosStream);
        // Rendered from the source and not from the saved copy, so the reference is independent of
        // what the tool wrote.
        const Pixmap expected = pdftoppm(source, dpi);
        // Equal sizes are required first; otherwise the comparison below would just report its
        // huge value and hide the reason.
        ASSERT_EQ(intAt(CosStreamDict(image), "Width"), expected.width);
        ASSERT_EQ(intAt(CosStreamDict(image), "Height"), expected.height);
        const std::string data = streamData(image);
        const double diff =
            meanDifference(std::vector<unsigned char>(data.begin(), data.end()), expected.pixels);
        // A mean of 3 out of 255 leaves room for small differences between two renderers along the
        // edges of the shapes.
        EXPECT_LT(diff, 3.0);
    }
}

TEST(PDFToolView, ViewImageKeepsGivenBackgroundAndFailedPagesWarn) {
    Fixture f(3);
    // Page 1 has nothing to render: it fails, the pages around it are still rendered.
    setCropBox(f.doc, 1, 100, 100, 100, 100);
    const uint8_t colour[3] = {242, 217, 230};
    int32_t count = 0;
    // One failed page makes the result false although the other two were rendered, so the count is
    // needed to learn how much was done.
    EXPECT_FALSE(f.tool.makeViewImages(0, 2, &count, 36, 512, colour, nullptr, nullptr));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(codes(f.info), std::vector<int>{223});
    EXPECT_NE(messages(f.info).find("not supported on this platform"), std::string::npos);
    EXPECT_EQ(CosObjGetType(viewImage(f.doc.page(1))), CosNull);
    CosObj attrs = CosStreamDict(viewImage(f.doc.page(2)));
    EXPECT_EQ(ints(CosDictGetKeyString(attrs, "Background")), (std::vector<int>{242, 217, 230}));
    // The colour given as background is also the one keyed out, each component as a range of a
    // single value.
    EXPECT_EQ(ints(CosDictGetKeyString(attrs, "Mask")),
              (std::vector<int>{242, 242, 217, 217, 230, 230}));
}

TEST(PDFToolView, DrawResultsBecomeWarnings) {
    struct Case {
        int result;
        bool ok;
        const char* text;
    };
    // A positive result means success. Zero and the negative values each have their own text, and
    // -4 shows what a value without one gets.
    const Case cases[] = {
        {12, true, nullptr},
        {0, false, "PageDrawContentsToBuffer not supported on this platform"},
        {-1, false, "PageDrawContentsToBuffer insufficient memory error"},
        {-2, false, "PageDrawContentsToBuffer PDFLib drawing error"},
        {-3, false, "PageDrawContentsToBuffer platform device error"},
        {-4, false, "PageDrawContentsToBuffer unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        AnyInfo info;
        EXPECT_EQ(pdfReportDrawResult(&info, c.result), c.ok);
        // The message list may be null; the result must be the same, just without a message.
        EXPECT_EQ(pdfReportDrawResult(nullptr, c.result), c.ok);
        if (c.text) {
            // The expected text starts with "1 223", as messages writes the entry before its
            // wording.
            EXPECT_EQ(messages(info), std::string("1 223 ") + c.text + "\n");
        } else {
            EXPECT_EQ(info.count(), 0);
        }
    }
}

TEST(PDFToolView, SharedToolsDictionaryIsSplitBeforeRendering) {
    Fixture f(3);
    CosDoc c = f.doc.cos();
    // One indirect dictionary entered in two pages. Without a split, the view image of page 1
    // would overwrite that of page 0.
    CosObj shared = dict(c, true);
    CosDictPutKeyString(shared, "Other", integer(c, 7));
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", shared);
    CosDictPutKeyString(f.doc.page(1), "KRVS_Tools", shared);
    int32_t count = 0;
    ASSERT_TRUE(f.tool.makeViewImages(0, 1, &count, 18, 512, nullptr, nullptr, nullptr));
    EXPECT_EQ(count, 2);
    CosObj t0 = tools(f.doc.page(0)), t1 = tools(f.doc.page(1));
    // Each page now has a dictionary of its own, and the entry "Other" must be found in both
    // copies.
    EXPECT_FALSE(CosObjEqual(t0, t1));
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(t0, "ViewImage")), CosStream);
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(t1, "ViewImage")), CosStream);
    EXPECT_FALSE(
        CosObjEqual(CosDictGetKeyString(t0, "ViewImage"), CosDictGetKeyString(t1, "ViewImage")));
    EXPECT_EQ(intAt(t0, "Other"), 7);
    EXPECT_EQ(intAt(t1, "Other"), 7);
    // Page 2 lies outside the range and must not be given a dictionary.
    EXPECT_EQ(CosObjGetType(tools(f.doc.page(2))), CosNull);
}

TEST(PDFToolView, ProgressMovesAndAbortStops) {
    Fixture f(4);
    std::vector<int32_t> seen;
    AnyProgress progress(
        nullptr, nullptr, nullptr,
        [](int32_t value, void* data) {
            static_cast<std::vector<int32_t>*>(data)->push_back(value);
        },
        &seen, 100);
    // The span from 20 to 60 is shared by four pages, so each finished page moves the progress by
    // 10: 30, 40, 50, 60.
    progress.spanBegin = 20;
    progress.spanEnd = 60;
    int32_t count = 0;
    ASSERT_TRUE(f.tool.makeViewImages(0, 3, &count, 9, 512, nullptr, &progress, nullptr));
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 40, 50, 60}));
    int asked = 0;
    // Says no to the first question and yes from the second on.
    AnyAbort abort([](void* data) -> uint16_t { return ++*static_cast<int*>(data) >= 2; }, &asked);
    // The first run left images on all four pages; without this step page 2 would still have one,
    // and the last check could not show that the run stopped.
    f.tool.removeViewImages(0, 3, {.images = true, .thumbnails = true});
    ASSERT_TRUE(f.tool.makeViewImages(0, 3, &count, 9, 512, nullptr, nullptr, &abort));
    // Two pages done with the second answer being yes means that the question comes after each
    // page. Stopping this way still counts as success, so the count tells the caller how far it
    // got.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CosObjGetType(viewImage(f.doc.page(2))), CosNull);
}

TEST(PDFToolView, ThumbnailsReplaceTheThumbnailAndKeepTheViewImage) {
    Fixture f(3);
    CosDoc c = f.doc.cos();
    // Pages 0 and 1 share one dictionary holding a view image and an old thumbnail.
    CosObj shared = dict(c, true);
    CosObj view = stream(c, "view", dict(c));
    CosObj oldThumb = stream(c, "thumb", dict(c));
    CosDictPutKeyString(shared, "ViewImage", view);
    CosDictPutKeyString(shared, "ViewThumb", oldThumb);
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", shared);
    CosDictPutKeyString(f.doc.page(1), "KRVS_Tools", shared);
    int32_t count = 0;
    ASSERT_TRUE(
        f.tool.makeThumbnails(0, 2, &count, 72, PDFTool::ThumbBackground::Tinted, nullptr, nullptr))
        << messages(f.info);
    EXPECT_EQ(count, 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        CosObj page = f.doc.page(p);
        CosObj thumb = viewImage(page, "ViewThumb");
        ASSERT_EQ(CosObjGetType(thumb), CosStream);
        // A new stream has to take the place of the old thumbnail.
        EXPECT_FALSE(CosObjEqual(thumb, oldThumb));
        // 612 x 792 at 72 dpi, bounded to 512 pixels.
        EXPECT_EQ(intAt(CosStreamDict(thumb), "Width"), 396);
        EXPECT_EQ(intAt(CosStreamDict(thumb), "Height"), 512);
        EXPECT_EQ(ints(CosDictGetKeyString(CosStreamDict(thumb), "Background")),
                  (std::vector<int>{252, 242, 247}));
        // No helper key may be left in the dictionary once the thumbnail is stored.
        EXPECT_FALSE(CosDictKnownKeyString(tools(page), "ViewSave"));
        // Pages 0 and 1 must keep the very view image they had, while page 2 started without one
        // and gets just a thumbnail.
        if (p < 2) {
            EXPECT_TRUE(CosObjEqual(viewImage(page), view));
        } else {
            EXPECT_EQ(CosObjGetType(viewImage(page)), CosNull);
        }
    }
    // Without the background flag white is keyed out, as on every view image.
    ASSERT_TRUE(f.tool.makeThumbnails(2, 2, &count, 72, PDFTool::ThumbBackground::White,
                                      PDFTool::ThumbSwitch::On, nullptr, nullptr));
    // The call for page 2 alone replaces the tinted thumbnail made above, so the background read
    // here is the new one.
    CosObj plain = CosStreamDict(viewImage(f.doc.page(2), "ViewThumb"));
    EXPECT_EQ(ints(CosDictGetKeyString(plain, "Background")), (std::vector<int>{255, 255, 255}));
}

TEST(PDFToolView, RemovingViewImagesFollowsTheFlags) {
    struct Case {
        bool images, thumbnails;
        bool toolsLeft, imageLeft, thumbLeft, sepsLeft, pageThumbLeft;
    };
    // The images flag takes ViewImage and ViewSeps, the thumbnails flag takes ViewThumb and the
    // page's own Thumb. The private dictionary goes just in the first case, where nothing is left
    // in it.
    const Case cases[] = {
        {true, true, false, false, false, false, false},
        {true, false, true, false, true, false, true},
        {false, true, true, true, false, true, false},
        {false, false, true, true, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.images << k.thumbnails);
        Fixture f(1);
        CosDoc c = f.doc.cos();
        CosObj t = dict(c, true);
        CosDictPutKeyString(t, "ViewImage", stream(c, "a", dict(c)));
        CosDictPutKeyString(t, "ViewThumb", stream(c, "b", dict(c)));
        CosDictPutKeyString(t, "ViewSeps", integer(c, 1));
        CosObj page = f.doc.page(0);
        CosDictPutKeyString(page, "KRVS_Tools", t);
        CosDictPutKeyString(page, "Thumb", stream(c, "c", dict(c)));
        ASSERT_TRUE(
            f.tool.removeViewImages(0, 0, {.images = k.images, .thumbnails = k.thumbnails}));
        EXPECT_EQ(CosDictKnownKeyString(page, "KRVS_Tools"), k.toolsLeft);
        // The dictionary is examined through the handle t, which works even in the case where the
        // page has lost its entry for it.
        EXPECT_EQ(CosDictKnownKeyString(t, "ViewImage"), k.imageLeft);
        EXPECT_EQ(CosDictKnownKeyString(t, "ViewThumb"), k.thumbLeft);
        EXPECT_EQ(CosDictKnownKeyString(t, "ViewSeps"), k.sepsLeft);
        EXPECT_EQ(CosDictKnownKeyString(page, "Thumb"), k.pageThumbLeft);
    }
    // Other private data keeps the dictionary.
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj t = dict(c, true);
    CosDictPutKeyString(t, "ViewImage", stream(c, "a", dict(c)));
    CosDictPutKeyString(t, "Other", integer(c, 1));
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", t);
    ASSERT_TRUE(f.tool.removeViewImagesEx(0, 0, {.images = true, .thumbnails = true},
                                          PDFTool::SeparationImages::Kept));
    // "Other" is still in the dictionary, so it must not be dropped although both kinds of image
    // were asked to go.
    EXPECT_TRUE(CosDictKnownKeyString(f.doc.page(0), "KRVS_Tools"));
    EXPECT_FALSE(CosDictKnownKeyString(t, "ViewImage"));
}

TEST(PDFToolView, RasterisedPageShowsItsViewImage) {
    fptest::TempDir dir;
    const fs::path source = dir / "scene.pdf";
    {
        TestDoc doc(2);
        setCropBox(doc, 0, 36, 72, 436, 372);
        setContents(doc, 0, kScene);
        setContents(doc, 1, kScene);
        doc.save(source);
    }
    ToolOnFile t(source);
    // Without any image nothing changes.
    const std::string before = contentText(PageHolder(t.tool->getPDDoc(), 1).obj());
    // Page 1 has neither a view image nor a thumbnail, so the call fails and must leave the
    // contents as they are.
    EXPECT_FALSE(t.tool->rasterisePage(1));
    EXPECT_EQ(contentText(PageHolder(t.tool->getPDDoc(), 1).obj()), before);
    int32_t count = 0;
    // At 144 dpi the crop box of 400 x 300 points gives an image of 800 x 600 pixels.
    ASSERT_TRUE(t.tool->makeViewImages(0, 0, &count, 144, 2000, nullptr, nullptr, nullptr));
    ASSERT_TRUE(t.tool->rasterisePage(0));
    const fs::path out = dir / "raster.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
    TestDoc back(out);
    CosObj page = back.page(0);
    // An image fills the unit square, so the matrix scales it to the 400 x 300 points of the crop
    // box and moves it to the box's corner at 36, 72.
    EXPECT_EQ(contentText(page), "400.000 0 0 300.000 36.000 72.000 cm\n/Im0 Do\n");
    // The view image is now the page's content, and its private dictionary is gone.
    EXPECT_FALSE(CosDictKnownKeyString(page, "KRVS_Tools"));
    CosObj resources = CosDictGetKeyString(page, "Resources");
    // The new page draws a single colour image, so no text or font procedure set remains.
    EXPECT_EQ(nameList(CosDictGetKeyString(resources, "ProcSet")),
              (std::vector<std::string>{"PDF", "ImageC"}));
    // The page as image renders like the page did.
    const Pixmap was = pdftoppm(source, 72);
    const Pixmap now = pdftoppm(out, 72);
    // Slightly more tolerance than for a view image, because the picture was rendered at 144 dpi
    // and is scaled down to 72 here.
    EXPECT_LT(meanDifference(was.pixels, now.pixels), 4.0);
}

TEST(PDFToolView, RasterisingFallsBackToThumbnails) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    // A standard thumbnail without Type and Subtype: 2 x 1 RGB pixels.
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Width", integer(c, 2));
    CosDictPutKeyString(attrs, "Height", integer(c, 1));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
    // A red and a blue pixel. The length of 6 is given because the literal contains zero bytes.
    CosObj thumb = stream(c, std::string("\xff\0\0\0\0\xff", 6), attrs);
    CosDictPutKeyString(f.doc.page(0), "Thumb", thumb);
    ASSERT_TRUE(f.tool.rasterisePage(0));
    CosObj xobjects =
        CosDictGetKeyString(CosDictGetKeyString(f.doc.page(0), "Resources"), "XObject");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Im0"), thumb));
    // An image XObject needs its Subtype to be drawn with Do, and a page thumbnail may lack it, so
    // it has to be added to the stream's dictionary.
    EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "Subtype")), "Image");
    // The page has no crop box of its own, so the image covers the full 612 x 792 points from the
    // origin.
    EXPECT_EQ(contentText(f.doc.page(0)), "612.000 0 0 792.000 0.000 0.000 cm\n/Im0 Do\n");
    // The thumbnail comes after a view thumbnail.
    CosObj t = dict(c, true);
    // The content "x" is no picture; the test is about which stream is chosen, and the data is not
    // looked at.
    CosObj viewThumb = stream(c, "x", dict(c));
    CosDictPutKeyString(t, "ViewThumb", viewThumb);
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", t);
    ASSERT_TRUE(f.tool.rasterisePage(0));
    xobjects = CosDictGetKeyString(CosDictGetKeyString(f.doc.page(0), "Resources"), "XObject");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Im0"), viewThumb));
}

TEST(PDFToolView, PageAreasMatchPdftoppm) {
    fptest::TempDir dir;
    const fs::path source = dir / "scene.pdf";
    {
        TestDoc doc(1);
        setContents(doc, 0, kScene);
        doc.save(source);
    }
    ToolOnFile t(source);
    // 144 dpi over the area x 100..300, y 150..350 of the page (792 high): 400 x 400 pixels
    // whose top left corner lies at pixel (200, 884) of the whole page.
    const double area[4] = {100, 150, 300, 350};
    struct Case {
        int components;
        std::vector<std::string> extra;
    };
    // The offset from the top follows from the upper edge of the area: (792 - 350) x 2 = 884
    // pixels, and from the left 100 x 2 = 200.
    const Case cases[] = {
        {3, {"-x", "200", "-y", "884", "-W", "400", "-H", "400"}},
        {1, {"-gray", "-x", "200", "-y", "884", "-W", "400", "-H", "400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        // Rows are packed without padding, so the size is the number of pixels times the
        // components.
        std::vector<unsigned char> buffer(400 * 400 * c.components);
        ASSERT_TRUE(t.tool->renderPageArea(0, area, 400, 400, c.components, buffer.data(),
                                           buffer.size(), {.smooth = true}))
            << messages(t.info);
        const Pixmap expected = pdftoppm(source, 144, c.extra);
        ASSERT_EQ(expected.width, 400);
        EXPECT_LT(meanDifference(buffer, expected.pixels), 3.0);
    }
    // CMYK: white paper is no ink; the gray quarter in the area carries only black.
    std::vector<unsigned char> cmyk(400 * 400 * 4, 7);
    ASSERT_TRUE(t.tool->renderPageArea(0, area, 400, 400, 4, cmyk.data(), cmyk.size(),
                                       {.overprintPreview = true}));
    // Row 10, column 390, four bytes a pixel, two pixels a point, with rows counted from the top.
    // At y 345 the left side of the blue triangle is at x 296.7, so the point lies just outside
    // it.
    const size_t paper = (10 * 400 + 390) * 4;  // x 295, y 345: outside every shape
    const size_t grayAt = (390 * 400 + 10) * 4; // x 105, y 152: the gray quarter
    // The sum is computed as int and cannot wrap around, so 0 means that all four inks are 0.
    EXPECT_EQ(cmyk[paper] + cmyk[paper + 1] + cmyk[paper + 2] + cmyk[paper + 3], 0);
    // The fourth byte of a pixel is black.
    EXPECT_GT(cmyk[grayAt + 3], 60);
}

TEST(PDFToolView, PageAreaFailuresReportOnce) {
    Fixture f(1);
    const double area[4] = {0, 0, 612, 792};
    std::vector<unsigned char> buffer(100 * 100 * 3);
    // Two components: the renderer cannot.
    EXPECT_FALSE(f.tool.renderPageArea(0, area, 100, 100, 2, buffer.data(), buffer.size(),
                                       {.smooth = true}));
    EXPECT_NE(messages(f.info).find("1 223 PageDrawContentsToBuffer not supported"),
              std::string::npos);
    // Too small a buffer.
    AnyInfo small;
    // A list and a tool of their own, so that the message can be compared exactly and the failure
    // above does not play a part.
    PDFTool tool(f.doc.pd(), FilePath(), &small, nullptr, nullptr, FilePath());
    // One byte less than the 30000 needed for 100 x 100 pixels of three components.
    EXPECT_FALSE(tool.renderPageArea(0, area, 100, 100, 3, buffer.data(), buffer.size() - 1,
                                     {.smooth = true}));
    EXPECT_EQ(messages(small), "1 223 PageDrawContentsToBuffer insufficient memory error\n");
    // A host error (no such page) is message 204 alone.
    AnyInfo hostError;
    PDFTool other(f.doc.pd(), FilePath(), &hostError, nullptr, nullptr, FilePath());
    // The document has one page, so page 5 does not exist and the failure comes before any
    // drawing.
    EXPECT_FALSE(
        other.renderPageArea(5, area, 100, 100, 3, buffer.data(), buffer.size(), {.smooth = true}));
    EXPECT_EQ(codes(hostError), std::vector<int>{204});
    // With an error already in the list the failure adds nothing.
    EXPECT_FALSE(
        other.renderPageArea(0, area, 100, 100, 2, buffer.data(), buffer.size(), {.smooth = true}));
    // The second failure is known from the return value alone, so a caller must not judge success
    // by new messages.
    EXPECT_EQ(codes(hostError), std::vector<int>{204});
}
