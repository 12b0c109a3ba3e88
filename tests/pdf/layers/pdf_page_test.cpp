#include "pdf/layers/pdf_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include "pdf/content/support/abbreviated_images.h"
#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

TEST(PDFPage, GeneratedContentRoundTripsUnchanged) {
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"paths and colours",
         "q 1 0 0 1 50 50 cm 0.2 0.4 0.6 0.1 k 0 0 100 80 re f 1 0 0 RG 3 w 1 J 2 j [6 3] 0 d "
         "0 0 m 100 80 l 50 0 50 80 100 0 c S Q 0 1 0 rg 200 200 m 300 300 l 300 200 250 150 v h "
         "b*"},
        {"clips", "q 10 10 200 200 re W n 0 0 1 rg 0 0 612 792 re f Q 0.5 g 300 300 50 50 re f"},
        {"unbalanced Q", "Q Q 0 0 1 rg 10 10 100 100 re f"},
        {"numbers beyond 32767", "q 0.01 0 0 0.01 0 0 cm 0 0 1 rg 0 0 50000 40000 re f Q"},
        {"marked content and BX/EX",
         "/Tag BMC /P <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC EMC /P MP BX 0.5 g EX "
         "20 20 30 30 re f"},
        {"text", "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -14 Td 2 Tc 1 Tw [(A) 120 (B C) -50 "
                 "<4445>] TJ T* (next) ' 3 1 (quote) \" 1 Tr 0 0 1 RG (outline) Tj 7 Tr (clip) Tj "
                 "ET 0 0 1 rg 0 0 612 792 re f"},
        {"inline images",
         "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xff\x01\x01\x01\xff\x01\x01\x01"
         "\xff\xff\xff\x01 EI Q q 100 0 0 100 200 50 cm BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID "
         "00408 0C0FF> EI Q"},
        {"reused and nested forms",
         "/Fm0 Do q 1 0 0 1 100 100 cm /Fm0 Do Q q 2 0 0 2 200 200 cm /Fm1 Do Q"},
        {"forms and images inside a text object",
         "BT /F1 12 Tf 72 700 Td /Fm0 Do (Before) Tj q 100 0 0 100 50 50 cm BI /W 2 /H 1 /BPC 8 "
         "/CS /G /F /AHx ID 0080> EI Q (After) Tj ET"},
        {"painting with no path", "BT /F1 12 Tf 72 700 Td (a) Tj f h n (b) Tj ET 10 10 l h S "
                                  "0 0 1 rg 10 10 50 50 re f"},
        {"coloured tiling pattern",
         "/Pattern cs /P1 scn 50 50 200 200 re f q 0.5 0 0 0.5 300 300 cm 0 0 200 200 re f Q"},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name).substr(0, 5) + ".pdf");
        {
            ContentPage page(c.content);
            CosObj fm0 = page.addForm("Fm0", "0 0 1 rg 0 0 10 10 re f");
            page.addHelvetica("F1");
            // A form drawing Fm0 twice, and a coloured tiling pattern.
            CosObj inner = CosNewDict(page.cos(), false, 1);
            CosObj innerX = CosNewDict(page.cos(), false, 1);
            CosDictPutKeyString(innerX, "Fm0", fm0);
            CosDictPutKeyString(inner, "XObject", innerX);
            page.addForm("Fm1", "/Fm0 Do q 1 0 0 1 20 0 cm /Fm0 Do Q", inner);
            CosObj tile = CosNewDict(page.cos(), false, 7);
            CosDictPutKeyString(tile, "PatternType", costest::integer(page.cos(), 1));
            CosDictPutKeyString(tile, "PaintType", costest::integer(page.cos(), 1));
            CosDictPutKeyString(tile, "TilingType", costest::integer(page.cos(), 1));
            CosDictPutKeyString(tile, "BBox", page.numbers("0 0 20 20"));
            CosDictPutKeyString(tile, "XStep", costest::integer(page.cos(), 20));
            CosDictPutKeyString(tile, "YStep", costest::integer(page.cos(), 20));
            CosDictPutKeyString(tile, "Resources", CosNewDict(page.cos(), false, 0));
            CosDictPutKeyString(page.category("Pattern"), "P1",
                                costest::stream(page.cos(),
                                                "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f",
                                                tile));
            // Save through a fresh document object of the page.
            PDDocSaveParams params{};
            params.size = sizeof params;
            params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
            ASFileSys fs = ASGetDefaultFileSys();
            params.newPath =
                ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
            params.fileSys = fs;
            PDDocSaveWithParams(page.pd(), &params);
            ASFileSysReleasePath(fs, params.newPath);
        }
        const std::vector<std::string> refused = layerstest::checkRoundTrip(file, dir, true);
        for (const std::string& r : refused)
            ADD_FAILURE() << r;
    }
}

TEST(PDFPage, AStoredPageThatSpillsEqualsOneWrittenInMemory) {
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += std::to_string(i % 600) + " " + std::to_string(i % 700) + " m " +
                   std::to_string(i % 600 + 5) + " 20 l S\n";
    fptest::TempDir dir;
    std::string stored[2];
    for (int pass = 0; pass < 2; ++pass) {
        ContentPage page(content);
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        model.reset();
        PDFContentBuf buffer(dir.path().c_str(), pass == 0 ? (4 << 20) : 4096);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
        EXPECT_EQ(buffer.hasSpillFile(), pass == 1);
        stored[pass] = costest::streamData(page.contents());
    }
    EXPECT_GT(stored[1].size(), 4096u * 10);
    EXPECT_EQ(stored[0], stored[1]);
}

// Forms are parsed at every use, so nesting multiplies the layers: past the page model's limit
// the walk stops with a code and text, and the page is not stored.
TEST(PDFPage, LayersBeyondTheLimitStopTheWalk) {
    std::string content;
    for (int i = 0; i < 40; ++i)
        content += "0 0 m 10 10 l S /Fm0 Do\n";
    ContentPage page(content);
    page.addForm("Fm0", "0 0 5 5 re f 5 5 5 5 re f");
    const std::string before = costest::streamData(page.contents());
    for (long limit : {1000L, 50L}) {
        SCOPED_TRACE(limit);
        PDFPage model(nullptr, 1, 1);
        model.maxLayers = limit;
        ASSERT_TRUE(model.setPage(page.page()));
        const bool ok = model.parseContents(page.contents());
        if (limit == 1000) {
            EXPECT_TRUE(ok) << model.errorText();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(model.errorCode(), 10);
        const std::string text = model.errorText();
        EXPECT_NE(text.find("(limit reached)"), std::string::npos) << text;
        EXPECT_LE(model.layerCount(), limit);
    }
    EXPECT_EQ(costest::streamData(page.contents()), before);
}

// The page model (which writes forms back) copies a page ExtGState that a form uses into the
// form's own resources; a walker that only reads leaves them (pdf_parse_bounds_test).
TEST(PDFPage, APageExtGStateAFormUsesIsCopiedIntoTheForm) {
    ContentPage page("/Fm0 Do");
    CosObj gs = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(gs, "LW", costest::integer(page.cos(), 4));
    CosDictPutKeyString(page.category("ExtGState"), "GS1", gs);
    CosObj formResources = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(formResources, "ProcSet", CosNewArray(page.cos(), false, 0));
    page.addForm("Fm0", "/GS1 gs 0 0 m 10 10 l S", formResources);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    CosObj formGS = CosDictGetKeyString(formResources, "ExtGState");
    ASSERT_EQ(CosObjGetType(formGS), CosDict);
    CosObj copy = CosDictGetKeyString(formGS, "GS1");
    ASSERT_EQ(CosObjGetType(copy), CosDict);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(copy, "LW")), 4);
}

namespace {

using contenttest::ascii85Encoded;
using contenttest::flateEncoded;
using contenttest::hexEncoded;
using contenttest::lzwEncoded;
using contenttest::runLengthEncoded;

std::string jpegEncoded(const std::string& gray, int width, int height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(gray.data() + y * width));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

} // namespace

// Inline images in every filter come back from a round trip with their data unchanged.
TEST(PDFPage, InlineImagesInEveryFilterRoundTrip) {
    std::string ramp;
    for (int i = 0; i < 64; ++i)
        ramp += static_cast<char>(i * 4);
    struct Image {
        const char* filter; // the /F entry and decode parameters
        std::string data;
    };
    const Image images[] = {
        {"", ramp},
        {"/F /AHx", hexEncoded(ramp)},
        {"/F /A85", ascii85Encoded(ramp)},
        {"/F /RL", runLengthEncoded(ramp)},
        {"/F /LZW", lzwEncoded(ramp)},
        {"/F /Fl", flateEncoded(ramp)},
        {"/F [/A85 /Fl]", ascii85Encoded(flateEncoded(ramp))},
        {"/F /DCT", jpegEncoded(ramp, 8, 8)},
        // CCITT group 4: each row is one vertical-mode code of an all-white row (shown black),
        // then the end-of-block codes.
        {"/BPC 1 /F /CCF /DP << /K -1 /Columns 8 /Rows 8 /BlackIs1 true >>",
         std::string("\xff\x00\x10\x01", 4)},
    };
    std::string content;
    int x = 30;
    for (const Image& im : images) {
        const bool mono = std::string(im.filter).find("/BPC 1") != std::string::npos;
        content += "q 50 0 0 50 " + std::to_string(x) + " 600 cm BI /W 8 /H 8 /CS /G " +
                   (mono ? "" : "/BPC 8 ") + im.filter + " ID " + im.data + "\nEI Q\n";
        x += 60;
    }
    fptest::TempDir dir;
    const auto file = dir / "filters.pdf";
    {
        ContentPage page(content);
        page.save(file);
    }
    const std::vector<std::string> refused = layerstest::checkRoundTrip(file, dir, true);
    for (const std::string& r : refused)
        ADD_FAILURE() << r;
    // Every image was drawn: the page is no blank.
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 9) << r.out;
}
