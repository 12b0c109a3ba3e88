/*
 * Places images, forms and PostScript files on pages with PDFTool, looks up paths and side
 * settings, and makes or removes thumbnails. A placement is checked where it leaves traces: in the
 * XObject or ExtGState resources, in the text added to Contents, and in one test in the rendered
 * pixels. Fixture joins a one-page document with a tool and its message list; Reader plays a
 * caller that hands over image samples on request. Messages add up over a test, so an expected
 * code list also holds the codes of earlier failures.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/any_progress.h"
#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Members are set up in the order of their declaration, whatever the constructor's list says: tool
// takes &info and doc.pd(), so it must stay last. It is then also destroyed first, while the
// document still exists.
struct Fixture {
    Fixture() : doc(1), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
    CosObj category(const char* name) {
        CosObj res = CosDictGetKeyString(doc.page(0), "Resources");
        return CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, name) : CosNewNull();
    }
};

struct Reader {
    std::vector<int64_t> asked;
    int64_t deliverAtMost = INT64_MAX;
    // Static, so it fits a plain callback pointer; the instance arrives through context. It notes
    // the size asked for, fills no more than deliverAtMost bytes and returns how many it wrote, so
    // a limit of 0 plays a source that has run dry.
    static int64_t read(int64_t count, uint8_t* dest, void* context) {
        auto* r = static_cast<Reader*>(context);
        r->asked.push_back(count);
        const int64_t n = std::min(count, r->deliverAtMost);
        std::memset(dest, 0x80, static_cast<size_t>(n));
        return n;
    }
};

} // namespace

TEST(PDFToolXObject, ImagesAreNamedInTurnAndLandWhereComputed) {
    fptest::TempDir dir;
    Fixture f;
    const uint8_t black[4] = {0, 0, 0, 0};
    const uint8_t gray[1] = {0x80};
    const double rect1[4] = {0, 0, 612, 792};
    // An image fills the unit square, so the matrix gives size and place: 72 by 72 points with the
    // lower left corner at (72,72), hence 72 to 144 both ways.
    const double m1[6] = {72, 0, 0, 72, 72, 72};
    ASSERT_TRUE(f.tool.addImage(0, rect1, m1, 2, 2, 1, 1, black));
    const double m2[6] = {100, 0, 0, 50, 300, 600};
    ASSERT_TRUE(f.tool.addImage(0, nullptr, m2, 1, 1, 1, 8, gray));
    CosObj xobjects = f.category("XObject");
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(xobjects, "Im1")), CosStream);
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(xobjects, "Im2")), CosStream);
    CosObj contents = CosDictGetKeyString(f.doc.page(0), "Contents");
    // The clip rectangle comes before cm, so it is taken in page coordinates; after cm it would be
    // scaled with the image.
    EXPECT_EQ(streamData(CosArrayGet(contents, 0)),
              "q\n0.0000 0.0000 612.0000 792.0000 re\nW n\n72.0000 0.0000 0.0000 72.0000 72.0000 "
              "72.0000 cm\n/Im1 Do\nQ\n");
    const fs::path out = dir / "images.pdf";
    f.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
    const Gray g = renderGray(out, 1, 72);
    ASSERT_EQ(g.width, 612);
    EXPECT_LT(g.at(100, 792 - 100), 10); // the 1-bit black image, 72..144
    EXPECT_EQ(g.at(150, 792 - 100), 255);
    EXPECT_NEAR(g.at(350, 792 - 625), 128, 2); // the gray one, 300..400 x 600..650
    EXPECT_EQ(g.at(350, 792 - 660), 255);
}

TEST(PDFToolXObject, PlacementTextOnTopAndBeneath) {
    Fixture f;
    setContents(f.doc, 0, "0 g 0 0 5 5 re f\n");
    CosObj old = CosDictGetKeyString(f.doc.page(0), "Contents");
    PDFXObject form(f.doc.cos());
    PDPage page = PDDocAcquirePage(f.doc.pd(), 0);
    CosObj resources = CosNewDict(f.doc.cos(), false, 1);
    const double shift[6] = {1, 0, 0, 1, 0.0001, 0};
    ASSERT_TRUE(PDFTool::placeXObject(f.doc.cos(), page, resources, form, nullptr, shift,
                                      "0 0 m 10 0 l 10 10 l h", "/G gs\n", "PRE\n", "POST\n",
                                      PDFTool::Stacking::Beneath));
    PDPageRelease(page);
    CosObj contents = CosDictGetKeyString(f.doc.page(0), "Contents");
    // Beneath puts the new stream first in Contents, so the old content is painted over it. The
    // single stream had to become an array for that.
    ASSERT_EQ(CosArrayLength(contents), 2);
    EXPECT_TRUE(CosObjEqual(CosArrayGet(contents, 1), old));
    // Here the clip path follows cm and so moves with the form. The path is passed without a
    // clipping operator; W n is added to it.
    EXPECT_EQ(streamData(CosArrayGet(contents, 0)),
              "q\n1.0000 0.0000 0.0000 1.0000 0.0001 0.0000 cm\n0 0 m 10 0 l 10 10 l h\nW n\n"
              "/G gs\nPRE\n/Fm1 Do\nPOST\nQ\n");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(resources, "XObject"), "Fm1"),
                            form.object()));
}

TEST(PDFToolXObject, ReaderImagesOpacityAndInks) {
    struct Case {
        double opacity;
        bool hasCa;
    } cases[] = {{1.0, false}, {0.5, true}, {0.005, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        Fixture f;
        Reader reader;
        ASSERT_TRUE(f.tool.addImageEx(0, nullptr, nullptr, 4, 3, 8, PDFTool::ImageSamples::Direct,
                                      Reader::read, &reader, nullptr, 0, 100,
                                      PDFTool::ImageOverprint::On, c.opacity));
        CosObj gs = CosDictGetKeyString(f.category("ExtGState"), "gs1");
        ASSERT_EQ(CosObjGetType(gs), CosDict);
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(gs, "op")));
        // ca is written for 0.5 but neither for 1.0 nor for 0.005, while op is there in each case
        // because overprint is on.
        EXPECT_EQ(CosDictKnownKeyString(gs, "ca") != 0, c.hasCa);
        if (c.hasCa) {
            EXPECT_NEAR(pdfGetNumber(CosDictGetKeyString(gs, "ca")), 0.5, 1e-4);
        }
        // 4 x 3 pixels with four components of 8 bits are 48 bytes, asked for in one call.
        EXPECT_EQ(reader.asked, std::vector<int64_t>{48});
    }
    // Rows of 40000 bytes come one row per call; an ink set makes a DeviceN image.
    Fixture f;
    Reader reader;
    SColTable inks;
    const double orange[4] = {0, 0.5, 1, 0};
    const double blue[4] = {1, 0.5, 0, 0};
    inks.add(std::make_unique<SColor>("Orange", 0, 4, orange, -1));
    inks.add(std::make_unique<SColor>("Blue", 0, 4, blue, -1));
    // Two inks make two components: 20000 x 2 x 8 bits are the 40000 bytes of a row.
    ASSERT_TRUE(f.tool.addImageEx(0, nullptr, nullptr, 20000, 3, 8, PDFTool::ImageSamples::Direct,
                                  Reader::read, &reader, &inks, 0, 100,
                                  PDFTool::ImageOverprint::Off, 1));
    EXPECT_EQ(reader.asked, (std::vector<int64_t>{40000, 40000, 40000}));
    CosObj image = CosDictGetKeyString(f.category("XObject"), "Im1");
    CosObj space = CosDictGetKeyString(image, "ColorSpace");
    ASSERT_EQ(CosObjGetType(space), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(space, 0)), "DeviceN");
    EXPECT_EQ(nameList(CosArrayGet(space, 1)), (std::vector<std::string>{"Orange", "Blue"}));
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
}

TEST(PDFToolXObject, ShortReadsHugeSizesAndBadPagesFail) {
    Fixture f;
    Reader none;
    none.deliverAtMost = 0;
    EXPECT_FALSE(f.tool.addImageEx(0, nullptr, nullptr, 4, 3, 8, PDFTool::ImageSamples::Direct,
                                   Reader::read, &none, nullptr, 0, 100,
                                   PDFTool::ImageOverprint::Off, 1));
    EXPECT_EQ(codes(f.info), std::vector<int>{1702});
    // The document has one page, so index 3 is refused, and without a new message: the list still
    // holds 1702 alone.
    EXPECT_FALSE(f.tool.addImageEx(3, nullptr, nullptr, 4, 3, 8, PDFTool::ImageSamples::Direct,
                                   Reader::read, &none, nullptr, 0, 100,
                                   PDFTool::ImageOverprint::Off, 1));
    EXPECT_EQ(codes(f.info), std::vector<int>{1702});
    // Width x height x bits x components beyond 63 bits is refused before anything is read.
    Reader big;
    // Each side is nearly 2^31, so there are about 2^62 pixels; times 16 bits and four components
    // that is about 2^68 bits.
    EXPECT_FALSE(f.tool.addImageEx(0, nullptr, nullptr, INT32_MAX, INT32_MAX, 16,
                                   PDFTool::ImageSamples::Direct, Reader::read, &big, nullptr, 0,
                                   100, PDFTool::ImageOverprint::Off, 1));
    EXPECT_TRUE(big.asked.empty());
    EXPECT_EQ(codes(f.info), (std::vector<int>{1702, 4}));
    EXPECT_FALSE(f.tool.addImageEx(0, nullptr, nullptr, 4, 3, 8, PDFTool::ImageSamples::Direct,
                                   nullptr, nullptr, nullptr, 0, 100, PDFTool::ImageOverprint::Off,
                                   1));
}

TEST(PDFToolXObject, PostScriptFilesArePlacedAsForms) {
    fptest::TempDir dir;
    Fixture f;
    const fs::path ps = dir / "mark.ps";
    fptest::writeFile(ps, "%!PS\n0 0 moveto 10 10 lineto stroke\n");
    ASSERT_TRUE(f.tool.placePostScriptFile(0, FilePath(ps.c_str()), nullptr, nullptr, nullptr));
    CosObj x = CosDictGetKeyString(f.category("XObject"), "Fm1");
    ASSERT_EQ(CosObjGetType(x), CosStream);
    EXPECT_EQ(atomText(CosDictGetKeyString(x, "Subtype")), "PS");
    EXPECT_EQ(streamData(x), "%!PS\n0 0 moveto 10 10 lineto stroke\n");
    EXPECT_FALSE(f.tool.placePostScriptFile(0, FilePath((dir / "none.ps").c_str()), nullptr,
                                            nullptr, nullptr));
}

TEST(PDFToolPaths, PathsNamesAndSideSettings) {
    fptest::TempDir dir;
    const fs::path file = dir / "a.pdf";
    makePdf(file, 2);
    // The side file's name is the whole PDF name plus .ptl, and readSideSettings(nullptr) looks
    // there. Another ending picks another file, and when that does not exist the reference comes
    // back empty.
    fptest::writeFile(dir / "a.pdf.ptl", "CMP_Mode=3\nCMP_Name=left\n");
    {
        TestDoc opened(file);
        AnyInfo info;
        PDFTool tool(opened.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        FilePath path;
        ASSERT_TRUE(tool.getPath(path));
        EXPECT_EQ(path.narrow(), file.string());
        std::string name, folder;
        ASSERT_TRUE(tool.getFileName(&name, &folder));
        EXPECT_EQ(name, "a.pdf");
        EXPECT_EQ(folder, dir.path().string() + "/");
        ObjRef<ConfigFile> side = tool.readSideSettings(nullptr);
        ASSERT_TRUE(side);
        int32_t mode = 0;
        EXPECT_EQ(side->GetLong("CMP_Mode", mode), 0);
        EXPECT_EQ(mode, 3);
        EXPECT_FALSE(tool.readSideSettings(".none"));
    }
    bindHost();
    AnyInfo info;
    PDFTool fresh(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    FilePath path;
    EXPECT_TRUE(fresh.getPath(path)); // the target path of a new document
    EXPECT_EQ(path.narrow(), "Dummy.pdf");
    // This document has no file behind it, so there is no path to give, unlike with the tool above
    // that made its document itself. getPathText clears its argument on failure, which is why text
    // starts as "x".
    TestDoc unsaved(1);
    PDFTool over(unsaved.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_FALSE(over.getPath(path));
    std::string text = "x";
    EXPECT_FALSE(over.getPathText(text));
    EXPECT_EQ(text, "");
}

TEST(PDFToolPaths, ThumbnailPaletteAndProgress) {
    uint8_t palette[768];
    pdfThumbnailPalette(ThumbPalette::Colour, palette);
    // Entry n takes bytes 3n to 3n + 2, so this range covers entries 45 and 46, and offset 765
    // below is the last entry, 255.
    EXPECT_EQ(std::vector<int>(palette + 3 * 45, palette + 3 * 47),
              (std::vector<int>{255, 255, 255, 0, 0, 51}));
    EXPECT_EQ(std::vector<int>(palette + 765, palette + 768), (std::vector<int>{255, 255, 204}));
    pdfThumbnailPalette(ThumbPalette::Gray, palette);
    EXPECT_EQ(palette[3 * 77 + 1], 77);

    bindHost();
    AnyInfo info;
    TestDoc doc(20);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    std::vector<int> values;
    AnyProgress progress(
        nullptr, nullptr, nullptr,
        [](int32_t v, void* d) { static_cast<std::vector<int>*>(d)->push_back(v); }, &values, 100);
    ASSERT_TRUE(tool.createThumbnails(10, 19, PDFTool::Thumbnails::Removed, &progress, nullptr))
        << messages(info);
    ASSERT_EQ(values.size(), 10u);
    // Progress counts pages of the range, not of the document: the first of ten pages gives 10 of
    // 100. Both ends belong to the range, hence ten values.
    EXPECT_EQ(values.front(), 10);
    EXPECT_EQ(values.back(), 100);
    ASSERT_TRUE(tool.createThumbnails(0, 1, PDFTool::Thumbnails::Kept, nullptr, nullptr));
    PDPage p = PDDocAcquirePage(doc.pd(), 0);
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(PDPageGetCosObj(p), "Thumb")), CosStream);
    PDPageRelease(p);
}
