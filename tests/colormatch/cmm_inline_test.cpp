// Inline images in page content: stencil masks painted with a converted fill, Indexed images
// with a lookup of their own, DeviceN images with None colorants, images that paint no ink.
// Oracles: lcms2 (transicc) for converted colours, Ghostscript's tiffsep plates, poppler's
// pdfimages -list for the spaces the images end in, qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <string>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// The image XObjects the page paints (inline images written out): name and object.
std::vector<std::pair<std::string, CosObj>> pageImages(TestDoc& doc) {
    std::vector<std::pair<std::string, CosObj>> out;
    CosObj xobjects = CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "XObject");
    for (const PDFEntry& e : pdfEntries(xobjects))
        out.emplace_back(atomText(e.key), e.value);
    return out;
}

} // namespace

TEST(CMMInline, StencilMaskPaintsWithTheConvertedFill) {
    Engine e;
    // Eight rows of eight pixels, all painting (0 under the default Decode of a mask).
    setContents(e.doc, 0,
                "1 0 0 rg q 200 0 0 100 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " +
                    std::string(8, '\0') + " EI Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = contentText(e.doc.page(0));
    const auto fills = colours(out, "k");
    ASSERT_EQ(fills.size(), 1u) << out;
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(fills[0][i], red[i], 0.006) << i;
    EXPECT_LT(out.find(" k"), out.find("BI")) << out;
    const fs::path file = e.dir / "mask.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto plates = platesAt(file, e.dir.path(), {{50, 371}});
    ASSERT_EQ(plates.count("Magenta"), 1u);
    EXPECT_NEAR(plates.at("Magenta")[0], red[1], 2.5 / 255);
    EXPECT_NEAR(plates.at("Yellow")[0], red[2], 2.5 / 255);
}

TEST(CMMInline, IndexedImagesAndNoneColorantsEndInTheTargetOrTheirSpots) {
    struct Case {
        const char* label;
        std::string image;                  // BI ... EI, drawn over 200 x 100 at the origin
        bool namesSpace;                    // the page holds CSN, a DeviceN over CMYK
        std::vector<const char*> colorants; // of CSN
        std::vector<std::array<double, 4>> defs;
        const char* listed;               // pdfimages' colour column, "" for no image
        std::vector<std::string> written; // colorants of the written image's space
        // Plate ink at the left and right half.
        std::map<std::string, std::array<double, 2>> plates;
        // Left inline, as the content had it: nothing of it changes.
        bool asRead = false;
    };
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    const auto blue = transicc(kSRGB, fogra(), 1, {0, 0, 1});
    const std::string rgbIndexed = std::string("BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <ff0000 0000ff>]"
                                               " ID ") +
                                   std::string("\x00\x01", 2) + " EI";
    const std::string twoChannels = std::string("BI /W 2 /H 1 /BPC 8 /CS /CSN ID ") +
                                    std::string("\xff\x99\x00\x4c", 4) + " EI";
    const Case cases[] = {
        {"Indexed over RGB",
         rgbIndexed,
         false,
         {},
         {},
         "index",
         {"Indexed", "DeviceCMYK"},
         {{"Magenta", {red[1], blue[1]}}, {"Cyan", {red[0], blue[0]}}}},
        {"Indexed over CMYK, left as it is (inline, as read)",
         std::string("BI /W 2 /H 1 /BPC 8 /CS [/I /CMYK 1 <00990000 66000000>] ID ") +
             std::string("\x00\x01", 2) + " EI",
         false,
         {},
         {},
         "index",
         {"Indexed", "DeviceCMYK"},
         {{"Magenta", {0.6, 0}}, {"Cyan", {0, 0.4}}},
         true},
        {"Indexed over a named Separation",
         std::string("BI /W 2 /H 1 /BPC 8 /CS [/I /CSN 1 <ff4c>] ID ") +
             std::string("\x00\x01", 2) + " EI",
         true,
         {"Gold"},
         {{0, 0.3, 0.9, 0.1}},
         "index",
         {"Indexed", "Gold"},
         {{"Gold", {1, 0.298}}}},
        {"None and a kept spot",
         twoChannels,
         true,
         {"None", "Gold"},
         {{0, 0, 0, 0}, {0, 0.3, 0.9, 0.1}},
         "sep",
         {"Gold"},
         {{"Gold", {0.6, 0.3}}}},
        {"a kept spot and None",
         std::string("BI /W 2 /H 1 /BPC 8 /CS /CSN ID ") + std::string("\x99\xff\x4c\x00", 4) +
             " EI",
         true,
         {"Gold", "None"},
         {{0, 0.3, 0.9, 0.1}, {0, 0, 0, 0}},
         "sep",
         {"Gold"},
         {{"Gold", {0.6, 0.3}}}},
        {"None between two kept spots",
         std::string("BI /W 2 /H 1 /BPC 8 /CS /CSN ID ") +
             std::string("\x99\x10\x33\x4c\x20\x00", 6) + " EI",
         true,
         {"Gold", "None", "Silver"},
         {{0, 0.3, 0.9, 0.1}, {0, 0, 0, 0}, {0, 0, 0, 0.3}},
         "devn",
         {"Gold", "Silver"},
         {{"Gold", {0.6, 0.3}}, {"Silver", {0.2, 0}}}},
        {"all None", twoChannels, true, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        [&] {
            Engine e;
            CosDoc d = e.doc.cos();
            e.para.spotMap = true;
            e.para.spotNames = {"Gold", "Silver"};
            if (c.namesSpace)
                resourcesWith(e.doc, 0, "ColorSpace", "CSN", spotSpace(d, c.colorants, c.defs));
            setContents(e.doc, 0, "q 200 0 0 100 0 0 cm " + c.image + " Q\n");
            ASSERT_TRUE(e.run()) << messages(e.info);
            const std::string out = contentText(e.doc.page(0));
            const auto images = pageImages(e.doc);
            const fs::path file = e.dir / "inline.pdf";
            e.doc.save(file);
            ASSERT_EQ(checkAll(file), "");
            const auto listed = listedSpaces(file);
            if (c.asRead) {
                EXPECT_NE(out.find(c.image), std::string::npos) << out;
                EXPECT_TRUE(images.empty());
                EXPECT_EQ(listed, std::vector<std::string>{c.listed});
            } else {
                EXPECT_EQ(out.find("BI"), std::string::npos) << out;
            }
            if (!*c.listed) {
                EXPECT_TRUE(images.empty());
                EXPECT_TRUE(listed.empty());
                EXPECT_EQ(out.find(" Do"), std::string::npos) << out;
                return;
            }
            CosObj space = CosNewNull();
            if (!c.asRead) {
                ASSERT_EQ(images.size(), 1u);
                EXPECT_NE(out.find("/" + images[0].first + " Do"), std::string::npos) << out;
                EXPECT_EQ(listed, std::vector<std::string>{c.listed});
                space = pdfDictGet(images[0].second, "ColorSpace");
            }
            if (c.asRead) {
                // The plates below tell what it paints.
            } else if (c.written[0] == "Indexed") {
                // The base a device space or the named space itself.
                ASSERT_EQ(CosObjGetType(space), CosArray);
                EXPECT_TRUE(pdfNameIs(CosArrayGet(space, 0), "Indexed"));
                EXPECT_EQ(colorantNames(CosArrayGet(space, 1)),
                          std::vector<std::string>{c.written[1]});
            } else {
                EXPECT_EQ(colorantNames(space), c.written);
            }
            const auto plates = platesAt(file, e.dir.path(), {{25, 371}, {75, 371}});
            for (const auto& [plate, want] : c.plates) {
                SCOPED_TRACE(plate);
                ASSERT_EQ(plates.count(plate), 1u);
                EXPECT_NEAR(plates.at(plate)[0], want[0], 2.5 / 255);
                EXPECT_NEAR(plates.at(plate)[1], want[1], 2.5 / 255);
            }
        }();
    }
}
