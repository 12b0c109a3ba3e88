// The one reading of an image's samples: data that end before the image's size (stored short, cut
// in their Flate data, failing their check) are read padded with 0 up to the size by every reader
// (the reader itself, an image's samples, its view), each such image noted once for the run's
// report; read as stored (the preflight's check of missing data) they end where the data end.
#include "pdf/cos/image_stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

// A stream of the data Flate-encoded by the host, its encoded bytes cut to `keep` of them.
CosObj cutFlate(CosDoc d, const std::string& data, CosObj attrs, double keep) {
    CosObj encodedAttrs = dict(d);
    CosDictPutKeyString(encodedAttrs, "Filter", name(d, "FlateDecode"));
    ASStm mem = ASMemStmRdOpen(data.data(), data.size());
    CosObj encoded = CosNewStream(d, true, mem, 0, true, encodedAttrs, CosNewNull(), -1);
    ASStmClose(mem);
    std::string raw = streamData(encoded, cosOpenRaw);
    raw.resize(static_cast<size_t>(raw.size() * keep));
    CosDictPutKeyString(attrs, "Filter", name(d, "FlateDecode"));
    return stream(d, raw, attrs);
}

} // namespace

TEST(ImageStreamReader, ShortDataAreReadPaddedWithZeroByEveryReaderAndNoted) {
    TestDoc doc;
    CosDoc d = doc.cos();
    std::string samples; // no zero among them
    for (int i = 0; i < 40 * 30; ++i)
        samples += static_cast<char>(1 + i % 250);
    auto attrs = [&](int bits, const char* space) {
        CosObj a = dict(d);
        CosDictPutKeyString(a, "Subtype", name(d, "Image"));
        CosDictPutKeyString(a, "Width", integer(d, 40));
        CosDictPutKeyString(a, "Height", integer(d, 30));
        CosDictPutKeyString(a, "BitsPerComponent", integer(d, bits));
        if (space)
            CosDictPutKeyString(a, "ColorSpace", name(d, space));
        else
            CosDictPutKeyString(a, "ImageMask", CosNewBoolean(d, false, true));
        return a;
    };
    struct Case {
        const char* what;
        CosObj image;
        size_t size;
        bool exact; // its data's own bytes are known (else the good part of damaged data)
        size_t held;
    };
    const Case cases[] = {
        {"stored short", stream(d, samples.substr(0, 700), attrs(8, "DeviceGray")), 1200, true,
         700},
        {"Flate cut short", cutFlate(d, samples, attrs(8, "DeviceGray"), 0.5), 1200, false, 1200},
        {"16 bits", stream(d, samples.substr(0, 1000), attrs(16, "DeviceGray")), 2400, true, 1000},
        {"RGB", stream(d, samples, attrs(8, "DeviceRGB")), 3600, true, 1200},
        {"a stencil mask", stream(d, samples.substr(0, 40), attrs(1, nullptr)), 150, true, 40},
    };
    ImageStreamReader::paddedImages(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string padded(c.size + 10, 'x');
        ImageStreamReader reader(c.image);
        ASSERT_EQ(reader.read(padded.data(), padded.size()), c.size);
        padded.resize(c.size);
        const size_t held = padded.find_last_not_of('\0') + 1;
        if (c.exact)
            EXPECT_EQ(held, c.held);
        EXPECT_LT(held, c.size);
        EXPECT_EQ(padded.substr(0, held), samples.substr(0, held));
        EXPECT_EQ(reader.padding(), c.size - held);
        EXPECT_FALSE(reader.failed());
        // Noted once for the document, then taken.
        EXPECT_EQ(ImageStreamReader::paddedImages(d), std::vector<int32_t>{CosObjGetID(c.image)});
        EXPECT_TRUE(ImageStreamReader::paddedImages(d).empty());

        // As stored: the data end where they end.
        std::string stored(c.size, 'x');
        ImageStreamReader asStored(c.image, ImageStreamReader::Samples::AsStored);
        EXPECT_EQ(asStored.read(stored.data(), stored.size()), held);
        EXPECT_TRUE(ImageStreamReader::paddedImages(d).empty());

        // The image's samples and its view read the same.
        PDFXImage image(ASAtomNull, c.image, nullptr);
        std::vector<ASUns8> all(image.attrs().length);
        ASSERT_TRUE(image.readSamples(all.data()));
        EXPECT_EQ(std::string(all.begin(), all.end()), padded);
        if (image.colorSpace() && image.attrs().bits == 8) {
            bool ok = false;
            PDFViewImage view(&image.attrs(), c.image, &ok, 10);
            ASSERT_TRUE(ok);
            const std::vector<ASUns8>& px = view.pixels();
            ASSERT_FALSE(px.empty());
            EXPECT_EQ(px.back(), 0) << "the last row is padding";
        }
        ImageStreamReader::paddedImages(d);
    }
    // A stream that is no image, and an image whose data the host does not open (decoder rows
    // past any image's), are not padded.
    CosObj content = stream(d, "0 0 m", dict(d));
    std::string got(100, 'x');
    EXPECT_EQ(ImageStreamReader(content).read(got.data(), got.size()), 5u);
    CosObj unopened = stream(d, samples, attrs(1, "DeviceGray"));
    CosDictPutKeyString(CosStreamDict(unopened), "Filter", name(d, "CCITTFaxDecode"));
    CosObj parms = dict(d);
    CosDictPutKeyString(parms, "Columns", integer(d, 2147483647));
    CosDictPutKeyString(CosStreamDict(unopened), "DecodeParms", parms);
    ImageStreamReader none(unopened);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.read(got.data(), got.size()), 0u);
    EXPECT_TRUE(ImageStreamReader::paddedImages(d).empty());
}

// The page's walk notes each filtered image it passes; the run's own reading judges it where it
// reads the image to its size, and a count decodes it where no reader did (never read, or read
// in part), by the image as it was when noted.
TEST(ImageStreamReader, ImagesTheWalkNotesAreJudgedWhetherOrNotARunReadsThemWhole) {
    TestDoc doc;
    CosDoc d = doc.cos();
    std::string samples; // 100 x 100 gray, no zero among them
    for (int i = 0; i < 100 * 100; ++i)
        samples += static_cast<char>(1 + i % 251);
    enum class Read { None, Whole, FirstRow, MostRows };
    struct Case {
        const char* what;
        size_t held; // bytes the Flate data decode to
        Read read;
        bool resized; // the run changes the image's height after the walk noted it
        bool padded;
    };
    const Case cases[] = {
        {"short by its last row, never read", 9900, Read::None, false, true},
        {"short by its last row, read whole", 9900, Read::Whole, false, true},
        {"short by its last row, read to row 90", 9900, Read::MostRows, false, true},
        {"short by its last row, its first row read", 9900, Read::FirstRow, false, true},
        {"short by its last row, resized by the run", 9900, Read::None, true, true},
        {"whole, never read", 10000, Read::None, false, false},
        {"whole, its first row read", 10000, Read::FirstRow, false, false},
        {"whole, read to row 90", 10000, Read::MostRows, false, false},
    };
    // A Flate image whose data decode to their first `held` bytes.
    auto flateImage = [&](size_t held) {
        CosObj a = dict(d);
        CosDictPutKeyString(a, "Subtype", name(d, "Image"));
        CosDictPutKeyString(a, "Width", integer(d, 100));
        CosDictPutKeyString(a, "Height", integer(d, 100));
        CosDictPutKeyString(a, "BitsPerComponent", integer(d, 8));
        CosDictPutKeyString(a, "ColorSpace", name(d, "DeviceGray"));
        return cutFlate(d, samples.substr(0, held), a, 1.0);
    };
    ImageStreamReader::paddedImages(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CosObj image = flateImage(c.held);
        ImageStreamReader::noteReadShort(image);
        ImageStreamReader::noteReadShort(image); // a second page placing it
        const size_t rows = c.read == Read::Whole      ? 100
                            : c.read == Read::MostRows ? 90
                            : c.read == Read::FirstRow ? 1
                                                       : 0;
        if (rows > 0) {
            ImageStreamReader reader(image);
            std::string got(rows * 100, 'x');
            ASSERT_EQ(reader.read(got.data(), got.size()), got.size());
            const size_t data = std::min(got.size(), c.held);
            EXPECT_TRUE(got.substr(0, data) == samples.substr(0, data));
            EXPECT_EQ(got.find_first_not_of('\0', data), std::string::npos);
        }
        if (c.resized)
            CosDictPutKeyString(CosStreamDict(image), "Height", integer(d, 99));
        const std::vector<int32_t> named = ImageStreamReader::paddedImages(d);
        EXPECT_EQ(named,
                  c.padded ? std::vector<int32_t>{CosObjGetID(image)} : std::vector<int32_t>{});
    }
    // A run's start forgets what earlier readers noted, uncounted.
    ImageStreamReader::noteReadShort(flateImage(500));
    ImageStreamReader::forgetImages(d);
    EXPECT_TRUE(ImageStreamReader::paddedImages(d).empty());
}
