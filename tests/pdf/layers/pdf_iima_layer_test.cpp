// Inline images written back: small device-space images stay inline, larger ones and those in
// other spaces become IIma XObjects - with the size, depth and colour space pdfimages reports,
// rendering as before; huge sizes are refused.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "pdf/content/support/abbreviated_images.h"
#include "pdf/content/support/content_page.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

std::string inlineImage(int width, int height, const char* space, int components) {
    std::string data;
    for (int i = 0; i < width * height * components; ++i)
        data += static_cast<char>((i * 37) % 251);
    return "q 100 0 0 100 50 50 cm BI /W " + std::to_string(width) + " /H " +
           std::to_string(height) + " /BPC 8 /CS " + space + " ID " + data + " EI Q ";
}

// pdfimages -list rows: width, height, colour, bits.
std::vector<std::vector<std::string>> listImages(const std::filesystem::path& pdf) {
    const auto r = fptest::runProgram({"pdfimages", "-list", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.out);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (n++ < 2)
            continue;
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        if (f.size() > 8)
            rows.push_back({f[3], f[4], f[5], f[7]});
    }
    return rows;
}

} // namespace

TEST(PDFIImaLayer, SmallImagesStayInlineOthersBecomeXObjects) {
    struct Case {
        const char* name;
        std::string content;
        bool indexed;
        const char* expected; // in the stored content
        const char* color;    // pdfimages colour
    };
    const Case cases[] = {
        {"2048 gray bytes stay inline", inlineImage(64, 32, "/G", 1), false, "BI", "gray"},
        {"2049 gray bytes", inlineImage(2049, 1, "/G", 1), false, "/IIma1 Do", "gray"},
        {"small Indexed", inlineImage(5, 2, "/CS0", 1), true, "/IIma1 Do", "index"},
        {"small RGB stays inline", inlineImage(4, 4, "/RGB", 3), false, "BI", "rgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDoc doc = page.cos();
        if (c.indexed) {
            std::string table;
            for (int i = 0; i < 256; ++i)
                table += {static_cast<char>(i), static_cast<char>(255 - i), 0};
            CosObj a = CosNewArray(doc, false, 4);
            CosArrayInsert(a, 0, costest::name(doc, "Indexed"));
            CosArrayInsert(a, 1, costest::name(doc, "DeviceRGB"));
            CosArrayInsert(a, 2, costest::integer(doc, 255));
            CosArrayInsert(a, 3, CosNewString(doc, false, table.data(), 768));
            CosDictPutKeyString(page.category("ColorSpace"), "CS0", a);
        }
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        const auto before = listImages(dir / "before.pdf");
        ASSERT_TRUE(layerstest::runPass(page, [](PDFPage&) { return true; }));
        const std::string text = costest::streamData(page.contents());
        EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 200);
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        const auto after = listImages(dir / "after.pdf");
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after, before);
        EXPECT_EQ(after[0][2], c.color);
        EXPECT_LE(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 1);
    }
}

TEST(PDFIImaLayer, EachWriteMakesAFreshXObjectName) {
    ContentPage page(inlineImage(3000, 1, "/G", 1));
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents()));
    model.reset();
    for (const char* name : {"/IIma1 Do", "/IIma2 Do"}) {
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
        EXPECT_NE(costest::streamData(page.contents()).find(name), std::string::npos) << name;
    }
}

TEST(PDFIImaLayer, HugeInlineSizesAreRefused) {
    for (const char* size : {"/W 100000 /H 100000", "/W -5 /H 2", "/W 2 /H 99999999999"}) {
        SCOPED_TRACE(size);
        ContentPage page(std::string("BI ") + size + " /BPC 8 /CS /G ID \x01\x02\x03 EI");
        // Refused with the page, as every run refuses it.
        PDFPage model(nullptr, 1, 1);
        EXPECT_FALSE(model.setPage(page.page()) && model.parseContents(page.contents()));
        EXPECT_NE(model.errorCode(), 0);
        EXPECT_EQ(std::string(model.errorText()).rfind("BI (", 0), 0u) << model.errorText();
    }
}

// Data shorter than W, H and BPC say, in a space the inline record cannot count: the page
// model refuses the page (the space is of no known kind, as every run refuses it; the page
// stays as it was), and a layer that holds such data writes its XObject with the data and zeros
// for the rest, never the bytes that lie past the data in memory.
TEST(PDFIImaLayer, ShortDataIsRefusedByThePageAndPaddedByTheLayer) {
    struct Case {
        const char* name;
        bool deviceN; // else ICCBased without N
    };
    for (const Case& c :
         {Case{"ICCBased without N", false}, Case{"DeviceN of one bare name", true}}) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int i = 0; i < 3000; ++i)
            data += static_cast<char>('A' + i % 7);
        ContentPage page("q 100 0 0 100 50 50 cm BI /W 100 /H 100 /BPC 8 /CS /CS0 ID " + data +
                         "\nEI Q ");
        CosDoc doc = page.cos();
        CosObj space = CosNewArray(doc, false, 4);
        if (c.deviceN) {
            CosArrayInsert(space, 0, costest::name(doc, "DeviceN"));
            CosArrayInsert(space, 1, costest::name(doc, "Gold"));
            CosArrayInsert(space, 2, costest::name(doc, "DeviceGray"));
            CosArrayInsert(space, 3, costest::exponentialFunction(doc, {0}, {1}));
        } else {
            CosObj attrs = costest::dict(doc);
            CosDictPutKeyString(attrs, "Alternate", costest::name(doc, "DeviceGray"));
            CosArrayInsert(space, 0, costest::name(doc, "ICCBased"));
            CosArrayInsert(space, 1, costest::stream(doc, "no profile", attrs));
        }
        CosDictPutKeyString(page.category("ColorSpace"), "CS0", space);
        PDFPage model(nullptr, 1, 1);
        EXPECT_FALSE(model.setPage(page.page()));
        EXPECT_EQ(std::string(model.errorText()),
                  "BI (an image in a colour space of no known kind)");

        ImageAttrs attrs;
        CosObj dict = costest::dict(doc);
        CosDictPutKeyString(dict, "W", costest::integer(doc, 100));
        CosDictPutKeyString(dict, "H", costest::integer(doc, 100));
        CosDictPutKeyString(dict, "BPC", costest::integer(doc, 8));
        CosDictPutKeyString(dict, "CS", costest::name(doc, "CS0"));
        ASSERT_TRUE(
            pdfReadImageAttrs(dict, page.resources(), CosNewNull(), ImageDict::Inline, &attrs));
        PDFIImaLayer layer(attrs, reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<int>(data.size()), nullptr, PDFLayer::ClipFit::Bounds);
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        PDFLayer::WriteContext ctx{page.resources(), &buffer, &output, nullptr};
        ASSERT_TRUE(layer.write(ctx));
        CosObj image = CosDictGetKeyString(page.category("XObject"), "IIma1");
        ASSERT_EQ(CosObjGetType(image), CosStream);
        const std::string samples = costest::streamData(image);
        ASSERT_EQ(samples.size(), 10000u);
        EXPECT_EQ(samples.substr(0, data.size()), data);
        EXPECT_EQ(samples.find_first_not_of('\0', data.size()), std::string::npos)
            << "bytes past the data";
    }
}

namespace {

// mutool's messages drawing the file, but for its own note of a build without colour
// management and any line that holds `left`.
std::string mutoolMessages(const std::filesystem::path& pdf, const char* left = nullptr) {
    const auto r = fptest::runProgram({"mutool", "draw", "-q", "-o", "/dev/null", pdf.string()});
    std::istringstream lines(r.out);
    std::string said;
    for (std::string line; std::getline(lines, line);)
        if (line.find("ICC support is not available") == std::string::npos &&
            (!left || line.find(left) == std::string::npos))
            said += line + "\n";
    return said;
}

} // namespace

// An inline image's colour space read by the page model as the page's walk reads it: a space
// that names no resource, also as an Indexed base, is refused by name (MuPDF, poppler and
// Ghostscript draw no such image), and every other space is stored so that the stored page
// reads again and draws in mutool with the messages of the page as it was. A "/G cs" before
// the image names no resource either; the readers part over it (MuPDF keeps the colour before,
// poppler and Ghostscript read gray), so the model refuses the page there, before any image.
TEST(PDFIImaLayer, AnInlineSpaceOfNoResourceIsRefusedWhereverThePagesWalkStopped) {
    const std::string longName(256, 'x');
    struct Case {
        const char* name;
        std::string space;
        int components;      // of the samples
        std::string refusal; // empty: stored
    };
    const Case cases[] = {
        {"a name of no resource", "/Nope", 1, "BI (ColorSpace Resource /Nope missing)"},
        {"a long name of no resource", "/" + longName, 1,
         "BI (ColorSpace Resource /" + longName.substr(0, 199) + " missing)"},
        {"a name of a resource", "/CS0", 1, ""},
        {"G", "/G", 1, ""},
        {"RGB", "/RGB", 3, ""},
        {"CMYK", "/CMYK", 4, ""},
        {"Indexed of a base of no resource", "[/I /Nope 1 <00ff>]", 1,
         "BI (an image in an Indexed space over no base it may have)"},
        {"Indexed of an abbreviated base", "[/I /G 1 <20e0>]", 1, ""},
        // A placed image of such a space, for comparison (its XObject is drawn as it is).
        {"an image XObject of a name of no resource", "", 1,
         "/Im0 Do (ColorSpace Resource /Nope missing)"},
    };
    for (const char* damage : {"", "/G cs "}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (damage[0] ? " after /G cs" : ""));
            std::string data;
            for (int i = 0; i < 4 * c.components; ++i)
                data += static_cast<char>(c.space[0] == '[' ? i % 2 : 0x30 + 40 * (i % 5));
            const bool placed = c.space.empty();
            ContentPage page(std::string(damage) + "q 100 0 0 100 50 50 cm " +
                             (placed
                                  ? "/Im0 Do"
                                  : "BI /W 2 /H 2 /BPC 8 /CS " + c.space + " ID " + data + " EI") +
                             " Q");
            CosDoc doc = page.cos();
            CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                                contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
            if (placed) {
                CosObj attrs = costest::dict(doc);
                CosDictPutKeyString(attrs, "Type", costest::name(doc, "XObject"));
                CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
                CosDictPutKeyString(attrs, "Width", costest::integer(doc, 2));
                CosDictPutKeyString(attrs, "Height", costest::integer(doc, 2));
                CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
                CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc, "Nope"));
                CosDictPutKeyString(page.category("XObject"), "Im0",
                                    costest::stream(doc, data, attrs));
            }
            fptest::TempDir dir;
            page.save(dir / "before.pdf");
            const std::string content = costest::streamData(page.contents());
            const std::string refusal =
                damage[0] ? "ColorSpace Resource /G missing" : c.refusal.substr(0, 255);
            if (!refusal.empty()) {
                std::string said = mutoolMessages(dir / "before.pdf");
                for (char& ch : said)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                EXPECT_NE(said.find("colorspace"), std::string::npos) << said;
                PDFPage model(nullptr, 1, 1);
                EXPECT_FALSE(model.setPage(page.page()) && model.parseContents(page.contents()));
                EXPECT_EQ(std::string(model.errorText()), refusal);
                EXPECT_EQ(costest::streamData(page.contents()), content);
                continue;
            }
            ASSERT_TRUE(layerstest::runPass(page, [](PDFPage&) { return true; }));
            PDFPage again(nullptr, 1, 1);
            EXPECT_TRUE(again.setPage(page.page()) && again.parseContents(page.contents()))
                << again.errorText() << "\n"
                << costest::streamData(page.contents()).substr(0, 300);
            page.save(dir / "after.pdf");
            EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
            EXPECT_EQ(mutoolMessages(dir / "after.pdf"), mutoolMessages(dir / "before.pdf"));
        }
    }
}

// An inline image that leaves the content for an image XObject takes full names with it: the
// short names of its space, base and filters and its short keys are the inline image's own, and
// a base its Indexed array names in the resources goes in as that space. pikepdf reads the
// stored dictionaries; the page draws as before (mutool draw, compared with numpy).
TEST(PDFIImaLayer, AnImageLeavingTheContentTakesFullNames) {
    for (const contenttest::AbbreviatedImage& c : contenttest::abbreviatedImages()) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        contenttest::addAbbreviatedResources(page.cos(), page.category("ColorSpace"));
        fptest::TempDir dir;
        if (c.reference.empty())
            page.save(dir / "before.pdf");
        else
            ContentPage(c.reference).save(dir / "before.pdf");
        ASSERT_TRUE(layerstest::runPass(page, [](PDFPage&) { return true; }));
        const std::string text = costest::streamData(page.contents());
        EXPECT_NE(text.find("/IIma1 Do"), std::string::npos) << text.substr(0, 200);
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(contenttest::imageNames(dir / "after.pdf", dir / "before.pdf"),
                  "images 1 abbreviated [] difference 0");
    }
}
