#include "pdf/doc/jpeg_converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <jpeglib.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// A JPEG of w x h pixels made with libjpeg: components 1, 3 or 4 (CMYK stored inverted with
// the Adobe marker, as CMYK JPEGs are); every sample of the left half is `left`, of the right
// half `right` (per component); density in dots per inch, 0 for none.
std::string makeJpeg(int w, int h, int components, const unsigned char* left,
                     const unsigned char* right, int density) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (components == 4)
        c.write_Adobe_marker = TRUE;
    c.density_unit = density > 0 ? 1 : 0;
    c.X_density = c.Y_density = density > 0 ? density : 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * components);
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < components; ++k) {
            const unsigned char v = (x < w / 2 ? left : right)[k];
            row[size_t(x) * components + k] = components == 4 ? 255 - v : v;
        }
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    free(out);
    return bytes;
}

// Pixel values of page 1 at 72 dpi through Ghostscript (gray).
Gray renderGs(const fs::path& file, const fs::path& dir) {
    Gray g;
    const fs::path out = dir / "gs.pgm";
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r72",
                        "-o", out.string(), file.string()});
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> std::ws;
    while (in.peek() == '#') { // Ghostscript names itself in a comment
        std::string comment;
        std::getline(in, comment);
    }
    in >> g.width >> g.height >> maxval;
    in.get();
    g.pixels.resize(size_t(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()), std::streamsize(g.pixels.size()));
    return in ? g : Gray{};
}

} // namespace

TEST(JPEGConverter, GrayRGBAndCMYKFilesRenderAsTheirSamples) {
    fptest::TempDir dir;
    bindHost();
    struct Case {
        const char* name;
        int components;
        unsigned char left[4], right[4];
        int leftGray, rightGray; // expected rendered gray
        int tolerance;           // K alone renders a dark gray, not black, in both
        const char* space;
    } cases[] = {
        {"gray", 1, {30}, {220}, 30, 220, 12, "DeviceGray"},
        {"rgb", 3, {0, 0, 0}, {255, 255, 255}, 0, 255, 12, "DeviceRGB"},
        {"cmyk", 4, {0, 0, 0, 255}, {0, 0, 0, 0}, 0, 255, 50, "DeviceCMYK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 x 150 pixels at 300 dpi: 72 x 36 points (libjpeg writes no JFIF density into a
        // CMYK file: the caller's 300 dpi hold there).
        const fs::path file = dir / (std::string(c.name) + ".jpg");
        fptest::writeFile(file, makeJpeg(300, 150, c.components, c.left, c.right, 300));
        AnyInfo info;
        PDFTool tool(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        JPEGConverter converter;
        double w = 0, h = 0;
        std::unique_ptr<PDFXImage> image =
            converter.loadImage(FilePath(file.c_str()), tool, 300, w, h);
        ASSERT_TRUE(image) << messages(info);
        EXPECT_DOUBLE_EQ(w, 72);
        EXPECT_DOUBLE_EQ(h, 36);
        CosObj dict = CosStreamDict(image->object());
        EXPECT_EQ(pdfGetInt(pdfDictGet(dict, "Width")), 300);
        EXPECT_TRUE(pdfNameIs(pdfDictGet(dict, "ColorSpace"), c.space));
        EXPECT_TRUE(pdfNameIs(pdfDictGet(dict, "Filter"), "DCTDecode"));
        EXPECT_EQ(pdfDictKnown(dict, "Decode"), c.components == 4);
        std::unique_ptr<PDFXObject> form = converter.makeForm(*image, tool, w, h);
        ASSERT_TRUE(form);
        EXPECT_EQ(streamData(form->object()), "72.000 0 0 36.000 0 0 cm\n/Jp1 Do\n");
        // The picture on a page of its own size, rendered by mutool and Ghostscript.
        const double box[4] = {0, 0, 72, 36};
        ASSERT_EQ(tool.createPageFromForm(*form, -1), 0) << messages(info);
        const fs::path pdf = dir / (std::string(c.name) + ".pdf");
        saveCopy(tool, pdf);
        EXPECT_EQ(checkAll(pdf), "");
        (void)box;
        for (const Gray& g : std::vector<Gray>{renderGray(pdf, 1, 72), renderGs(pdf, dir.path())}) {
            ASSERT_EQ(g.width, 72);
            EXPECT_NEAR(g.at(10, 18), c.leftGray, c.tolerance);
            EXPECT_NEAR(g.at(60, 18), c.rightGray, c.tolerance);
        }
    }
}

TEST(JPEGConverter, DefaultResolutionMissingFilesBadHeadersAndTheCache) {
    fptest::TempDir dir;
    bindHost();
    AnyInfo info;
    PDFTool tool(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    JPEGConverter converter;
    const unsigned char gray[1] = {128};
    const fs::path plain = dir / "plain.jpg";
    fptest::writeFile(plain, makeJpeg(144, 72, 1, gray, gray, 0));
    double w = 0, h = 0;
    ASSERT_TRUE(converter.loadImage(FilePath(plain.c_str()), tool, 144, w, h));
    EXPECT_DOUBLE_EQ(w, 72); // no resolution in the file: the caller's 144 dpi
    EXPECT_DOUBLE_EQ(h, 36);

    const fs::path missing = dir / "missing.jpg";
    EXPECT_FALSE(converter.loadImage(FilePath(missing.c_str()), tool, 72, w, h));
    ASSERT_EQ(codes(info), (std::vector<int>{53}));
    EXPECT_NE(messages(info).find("missing.jpg"), std::string::npos);

    AnyInfo badInfo;
    PDFTool other(nullptr, FilePath(), &badInfo, nullptr, nullptr, FilePath());
    const std::string broken = "\xFF\xD8\xFF\xE0 not a jpeg at all";
    EXPECT_FALSE(converter.convert(reinterpret_cast<const unsigned char*>(broken.data()),
                                   broken.size(), other, 72, w, h));
    EXPECT_TRUE(badInfo.hasErrors());

    // With the cache on, the second use does not open the file: it is gone by then.
    JPEGConverter cached;
    cached.enableCache();
    const fs::path once = dir / "once.jpg";
    fptest::writeFile(once, makeJpeg(72, 72, 1, gray, gray, 72));
    AnyInfo cacheInfo;
    PDFTool first(nullptr, FilePath(), &cacheInfo, nullptr, nullptr, FilePath());
    ASSERT_TRUE(cached.placeJPEG(FilePath(once.c_str()), first, 72));
    fs::remove(once);
    PDFTool second(nullptr, FilePath(), &cacheInfo, nullptr, nullptr, FilePath());
    std::unique_ptr<PDFXObject> form = cached.placeJPEG(FilePath(once.c_str()), second, 72);
    ASSERT_TRUE(form) << messages(cacheInfo);
    EXPECT_EQ(streamData(form->object()), "72.000 0 0 72.000 0 0 cm\n/Jp1 Do\n");
    EXPECT_EQ(CosObjGetDoc(form->object()), second.getCosDoc());
    EXPECT_FALSE(cacheInfo.hasErrors()) << messages(cacheInfo);
}
