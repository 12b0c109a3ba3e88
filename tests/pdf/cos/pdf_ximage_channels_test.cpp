/*
 * Checks how images are joined from single-colorant channels, taken apart into them, and moved
 * between DeviceGray and Separation. Pseudo-random samples go into image streams, and the bytes of
 * the resulting streams are compared with the input at the matching channel positions. Most
 * conversions must change only the dictionary, meaning the colour space, Decode, Mask or SMask,
 * and leave the samples as they are. A failed join or extraction shows as a null object, so the
 * tests check the object type before reading a stream.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// A linear congruential generator in wrapping unsigned arithmetic, so a seed gives the same bytes
// on each run. Bits 16 to 23 are used because the low bits of such a generator repeat quickly.
// Seed 7 gives 108 as its first byte.
std::vector<ASUns8> samples(size_t count, unsigned seed) {
    std::vector<ASUns8> s(count);
    unsigned v = seed;
    for (auto& b : s) {
        v = v * 1103515245u + 12345u;
        b = static_cast<ASUns8>(v >> 16);
    }
    return s;
}

// Copying by iterators keeps zero bytes, which would end a string built from a plain char pointer.
std::string bytes(const std::vector<ASUns8>& v) {
    return std::string(v.begin(), v.end());
}

// Overload that takes samples as a byte vector. The costest qualifier in the body is needed,
// because the plain name would be found here first and this version does not accept a string.
CosObj imageStream(CosDoc c, CosObj space, int w, int h, int bpc, const std::vector<ASUns8>& data,
                   CosObj extra = CosNewNull()) {
    return costest::imageStream(c, space, w, h, bpc, bytes(data), extra);
}

} // namespace

// The four process colorants in CMYK order become DeviceCMYK. Another order or a spot colour gives
// a DeviceN whose names follow the list, and a repeated colorant is refused.
TEST(PDFXImageChannels, CombinesSeparationImagesIntoCMYKOrDeviceN) {
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 5, h = 3;
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool made;
        const char* space; // "" DeviceN
    } cases[] = {
        {"process order", {"Cyan", "Magenta", "Yellow", "Black"}, true, "DeviceCMYK"},
        {"other order", {"Magenta", "Cyan", "Yellow", "Black"}, true, ""},
        {"spot and black", {"Spot1", "Black"}, true, ""},
        {"same colorant twice", {"Spot1", "Spot1"}, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::unique_ptr<PDFXImage>> images;
        std::vector<std::vector<ASUns8>> data;
        for (size_t i = 0; i < k.names.size(); ++i) {
            // Each channel gets its own seed, so channels that were swapped or copied twice would
            // show up in the byte comparison.
            data.push_back(samples(w * h, 7 + unsigned(i)));
            images.push_back(std::make_unique<PDFXImage>(
                ASAtomNull, imageStream(c, deviceNSpace(c, {k.names[i]}), w, h, 8, data.back()),
                nullptr));
        }
        // The joining constructor takes plain pointers. Ownership stays with images, which
        // outlives the joined image.
        std::vector<PDFXImage*> list;
        for (auto& im : images)
            list.push_back(im.get());
        PDFXImage joined(static_cast<int>(list.size()), list.data());
        ASSERT_EQ(CosObjGetType(joined.object()) == CosStream, k.made);
        if (!k.made)
            continue;
        const int n = static_cast<int>(k.names.size());
        EXPECT_EQ(joined.components(), n);
        if (*k.space)
            EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(joined.object()), "ColorSpace")),
                      k.space);
        else
            EXPECT_EQ(colorantsOf(joined.object()), k.names);
        const std::string got = streamData(joined.object());
        ASSERT_EQ(got.size(), size_t(w * h * n));
        // Joined samples are interleaved by pixel: with n = 4, channel 1 of pixel 2 is at byte 2 *
        // 4 + 1 = 9.
        for (int i = 0; i < n; ++i)
            for (int p = 0; p < w * h; ++p)
                ASSERT_EQ(ASUns8(got[p * n + i]), data[i][p]) << i << " " << p;
    }
    // 33 images are refused.
    std::vector<std::unique_ptr<PDFXImage>> many;
    // The names S0 to S32 are all different, so the refusal can only come from the count. The
    // first 32 images of the same list are then accepted.
    for (int i = 0; i < 33; ++i)
        many.push_back(
            std::make_unique<PDFXImage>(ASAtomNull,
                                        imageStream(c, deviceNSpace(c, {"S" + std::to_string(i)}),
                                                    w, h, 8, samples(w * h, unsigned(i))),
                                        nullptr));
    std::vector<PDFXImage*> list;
    for (auto& im : many)
        list.push_back(im.get());
    EXPECT_EQ(CosObjGetType(PDFXImage(33, list.data()).object()), CosNull);
    EXPECT_EQ(CosObjGetType(PDFXImage(32, list.data()).object()), CosStream);
}

// Extracting one channel must also narrow whatever is stored per component: the SMask's Matte from
// four numbers to one, and a colour-key Mask from four pairs to one.
TEST(PDFXImageChannels, ExtractsAChannelWithItsMaskPairAndMatte) {
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 4, h = 2;
    const auto data = samples(w * h * 4, 3);
    CosObj smask = stream(c, std::string(w * h, '\x80'), dict(c));
    // The mask's entries are added through the dictionary of the finished stream, which works
    // because sd refers to that dictionary and is not a separate copy.
    CosObj sd = CosStreamDict(smask);
    CosDictPutKeyString(sd, "Width", integer(c, w));
    CosDictPutKeyString(sd, "Height", integer(c, h));
    CosDictPutKeyString(sd, "ColorSpace", name(c, "DeviceGray"));
    CosDictPutKeyString(sd, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(sd, "Matte", numbers(c, {0.1, 0.2, 0.3, 0.4}));
    CosObj extra = dict(c);
    CosDictPutKeyString(extra, "SMask", smask);
    PDFXImage img(ASAtomNull, imageStream(c, name(c, "DeviceCMYK"), w, h, 8, data, extra), nullptr);
    // The value 4 selects Yellow here, as the colorant check below confirms, and 8 further down
    // selects Black.
    PDFCSpace yellow(c, ASAtomNull, 4, nullptr);
    ImageAttrs rec;
    CosObj y = img.extractChannel(yellow, PDFXImage::ChannelSpace::OfColorant, &rec);
    ASSERT_EQ(CosObjGetType(y), CosStream);
    const std::string got = streamData(y);
    ASSERT_EQ(got.size(), size_t(w * h));
    // Yellow is the third of four interleaved components, so its samples lie at bytes 2, 6, 10 and
    // so on.
    for (int p = 0; p < w * h; ++p)
        EXPECT_EQ(ASUns8(got[p]), data[p * 4 + 2]);
    EXPECT_EQ(colorantsOf(y), std::vector<std::string>{"Yellow"});
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(y), "Decode"));
    CosObj newMask = CosDictGetKeyString(CosStreamDict(y), "SMask");
    ASSERT_EQ(CosObjGetType(newMask), CosStream);
    EXPECT_FALSE(CosObjEqual(newMask, smask)); // a copy; the shared SMask keeps its Matte
    EXPECT_NEAR(pdfGetNumber(CosArrayGet(CosDictGetKeyString(CosStreamDict(newMask), "Matte"), 0)),
                0.3, 1e-4);
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(sd, "Matte")), 4);
    EXPECT_EQ(rec.width, w);

    // A colour-key Mask keeps the pair of the channel; a short one is dropped.
    img.setMask(numbers(c, {0, 1, 2, 3, 4, 5, 6, 7}));
    // The extraction runs on a second PDFXImage built over the same stream object once the mask
    // has been set.
    PDFXImage keyed(ASAtomNull, img.object(), nullptr);
    PDFCSpace black(c, ASAtomNull, 8, nullptr);
    CosObj k = keyed.extractChannel(black, PDFXImage::ChannelSpace::OfColorant, nullptr);
    CosObj mask = CosDictGetKeyString(CosStreamDict(k), "Mask");
    ASSERT_EQ(CosObjGetType(mask), CosArray);
    // Black is component 3, so its pair sits at positions 6 and 7 of the eight numbers, whose
    // values are also 6 and 7.
    EXPECT_EQ(CosIntegerValue(CosArrayGet(mask, 0)), 6);
    EXPECT_EQ(CosIntegerValue(CosArrayGet(mask, 1)), 7);
    // Two numbers cover only the first component. There is no pair for Black, so the result must
    // carry no Mask at all.
    img.setMask(numbers(c, {0, 1}));
    PDFXImage shortKey(ASAtomNull, img.object(), nullptr);
    k = shortKey.extractChannel(black, PDFXImage::ChannelSpace::OfColorant, nullptr);
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(k), "Mask"));

    // A colorant the image does not hold gives nothing.
    PDFCSpace spot(ASAtomNull, deviceNSpace(c, {"Spot9"}));
    EXPECT_EQ(CosObjGetType(img.extractChannel(spot, PDFXImage::ChannelSpace::OfColorant, nullptr)),
              CosNull);
}

// An image that already has a single colorant needs no new samples. It is returned as it is, or
// described again as gray with Decode reversed.
TEST(PDFXImageChannels, OneColorantImagesAsThemselvesOrAsGray) {
    TestDoc d;
    CosDoc c = d.cos();
    const auto data = samples(6 * 4, 5);
    CosObj sep = deviceNSpace(c, {"Spot1"});
    PDFXImage img(ASAtomNull, imageStream(c, sep, 6, 4, 8, data), nullptr);
    PDFCSpace space(ASAtomNull, sep);
    // Asking for the image's own colorant returns the very same object, so a caller that edits the
    // result edits the image.
    EXPECT_TRUE(CosObjEqual(img.extractChannel(space, PDFXImage::ChannelSpace::OfColorant, nullptr),
                            img.object()));
    // Gray needs a new stream, because the dictionary differs while the original must stay as it
    // was. Decode becomes [1 0], since full tint means dark and full gray means light.
    CosObj gray = img.extractChannel(space, PDFXImage::ChannelSpace::DeviceGray, nullptr);
    ASSERT_EQ(CosObjGetType(gray), CosStream);
    EXPECT_FALSE(CosObjEqual(gray, img.object()));
    CosObj gd = CosStreamDict(gray);
    EXPECT_EQ(atomText(CosDictGetKeyString(gd, "ColorSpace")), "DeviceGray");
    CosObj decode = CosDictGetKeyString(gd, "Decode");
    ASSERT_EQ(CosObjGetType(decode), CosArray);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 0)), 1);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 1)), 0);
    EXPECT_EQ(streamData(gray), bytes(data));

    // Indexed over a DeviceN: a new table of the colorant's entries, samples untouched.
    CosObj base = deviceNSpace(c, {"Spot1", "Spot2"});
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, base);
    // A highest index of 2 means three entries, and with two colorants each the table takes 6
    // bytes.
    CosArrayPut(indexed, 2, integer(c, 2));
    CosArrayPut(indexed, 3, CosNewString(c, false, "\x10\x20\x30\x40\x50\x60", 6));
    const auto idx = std::vector<ASUns8>{0, 1, 2, 1, 0, 2};
    PDFXImage ind(ASAtomNull, imageStream(c, indexed, 3, 2, 8, idx), nullptr);
    PDFCSpace spot2(ASAtomNull, deviceNSpace(c, {"Spot2"}));
    CosObj e = ind.extractChannel(spot2, PDFXImage::ChannelSpace::DeviceGray, nullptr);
    ASSERT_EQ(CosObjGetType(e), CosStream);
    EXPECT_EQ(streamData(e), bytes(idx));
    CosObj cs = CosDictGetKeyString(CosStreamDict(e), "ColorSpace");
    EXPECT_EQ(atomText(CosArrayGet(cs, 1)), "DeviceGray");
    EXPECT_EQ(CosIntegerValue(CosArrayGet(cs, 2)), 2);
    // Spot2 has the second byte of each entry, 20 40 60 in hex. The table is inverted for gray
    // instead of using Decode, so 255 - 0x20 gives DF, followed by BF and 9F.
    EXPECT_EQ(streamData(CosArrayGet(cs, 3)), std::string("\xdf\xbf\x9f", 3));
}

// Splitting has to regroup bits when samples are smaller than a byte. The width of 11 is no
// multiple of 8, so both the packed input and the output rows end in padding bits.
TEST(PDFXImageChannels, SplitsOneBitAndEightBitImages) {
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 11, h = 3;
    // 1 bit, two components: rows of (11 * 2 + 7) / 8 = 3 bytes.
    const auto packed = samples(packedRowBytes(w, 2, 1) * h, 9);
    PDFXImage two(ASAtomNull, imageStream(c, deviceNSpace(c, {"Spot1", "Spot2"}), w, h, 1, packed),
                  nullptr);
    // The caller supplies one slot per component, here two, then three for RGB and four for CMYK.
    CosObj out[2];
    ASSERT_TRUE(two.splitChannels(out));
    std::vector<ASUns8> unpacked(w * h * 2);
    unpackSamples(packed.data(), unpacked.data(), w, h, 1, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(CosObjGetType(out[i]), CosStream);
        const std::string got = streamData(out[i]);
        // Each output row starts on a byte boundary: (11 + 7) / 8 = 2 bytes, and 6 bytes for three
        // rows.
        ASSERT_EQ(got.size(), size_t((w + 7) / 8 * h));
        std::vector<ASUns8> layer(w * h);
        // Both sides are compared one sample per byte, so the values of the padding bits do not
        // matter.
        unpackSamples(reinterpret_cast<const ASUns8*>(got.data()), layer.data(), w, h, 1, 1);
        for (int p = 0; p < w * h; ++p)
            ASSERT_EQ(layer[p], unpacked[p * 2 + i]);
        EXPECT_EQ(colorantsOf(out[i]), std::vector<std::string>{i ? "Spot2" : "Spot1"});
    }
    // 8-bit RGB is not split; CMYK gives four Separations.
    PDFXImage rgb(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), w, h, 8, samples(w * h * 3, 1)),
                  nullptr);
    CosObj three[3];
    // The false result has to be checked, because it is the sign that the array was not filled
    // with channels.
    EXPECT_FALSE(rgb.splitChannels(three));
    PDFXImage cmyk(ASAtomNull,
                   imageStream(c, name(c, "DeviceCMYK"), w, h, 8, samples(w * h * 4, 2)), nullptr);
    CosObj four[4];
    ASSERT_TRUE(cmyk.splitChannels(four));
    EXPECT_EQ(colorantsOf(four[3]), std::vector<std::string>{"Black"});
}

// Compares rendered ink plates instead of stream bytes: one document places the image directly,
// the other places it after a split and a join. It needs Ghostscript and is skipped without it.
TEST(PDFXImageChannels, SplitAndJoinKeepGhostscriptPlates) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs ghostscript";
    fptest::TempDir dir;
    const int w = 24, h = 16;
    std::vector<ASUns8> data(w * h * 3);
    // The term k * 80 keeps the three channels apart. Pixel (1,1) holds 17, 97 and 177, so
    // exchanged plates would differ by far more than the tolerance.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                data[(y * w + x) * 3 + k] = ASUns8((x * 10 + y * 7 + k * 80) % 256);
    TestDoc before;
    PDFXImage img(ASAtomNull,
                  imageStream(before.cos(),
                              deviceNSpace(before.cos(), {"Spot1", "Magenta", "Spot2"}), w, h, 8,
                              data),
                  nullptr);
    placeImage(before.cos(), before.page(0), img.object());
    before.save(dir / "before.pdf");

    // The second document builds its own source image from the same samples, since objects placed
    // on a page must belong to that page's document.
    TestDoc after;
    CosDoc c = after.cos();
    PDFXImage src(ASAtomNull,
                  imageStream(c, deviceNSpace(c, {"Spot1", "Magenta", "Spot2"}), w, h, 8, data),
                  nullptr);
    CosObj parts[3];
    ASSERT_TRUE(src.splitChannels(parts));
    std::vector<std::unique_ptr<PDFXImage>> images;
    for (CosObj p : parts)
        images.push_back(std::make_unique<PDFXImage>(ASAtomNull, p, nullptr));
    PDFXImage* list[3] = {images[0].get(), images[1].get(), images[2].get()};
    PDFXImage joined(3, list);
    ASSERT_EQ(CosObjGetType(joined.object()), CosStream);
    placeImage(c, after.page(0), joined.object());
    after.save(dir / "after.pdf");
    EXPECT_EQ(qpdfCheck(dir / "after.pdf"), "");
    const auto diff = plateDifferences(dir / "before.pdf", dir / "after.pdf", dir / "plates");
    // One plate is expected for each of the three colorants, so a lost or an added ink fails here
    // before the values are compared.
    ASSERT_EQ(diff.size(), 3u) << diff.begin()->first;
    for (const auto& [ink, worst] : diff) {
        SCOPED_TRACE(ink);
        // The worst difference on a plate may be one level at most, and a negative value is not
        // accepted either.
        EXPECT_LE(worst, 1);
        EXPECT_GE(worst, 0);
    }
}

// The first part asks whether two images could be joined. The second converts gray to Separation
// Black and back, and expects the stored samples to stay the same throughout.
TEST(PDFXImageChannels, JoinTestAndGraySeparationExchange) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFXImage spot(ASAtomNull, imageStream(c, deviceNSpace(c, {"Spot1"}), 4, 4, 8, samples(16, 1)),
                   nullptr);
    PDFXImage black(ASAtomNull, imageStream(c, deviceNSpace(c, {"Black"}), 4, 4, 8, samples(16, 2)),
                    nullptr);
    PDFXImage spotAgain(
        ASAtomNull, imageStream(c, deviceNSpace(c, {"Spot1"}), 4, 4, 8, samples(16, 3)), nullptr);
    PDFXImage small(ASAtomNull, imageStream(c, deviceNSpace(c, {"Black"}), 4, 3, 8, samples(12, 4)),
                    nullptr);
    // The pair that can merge comes first. The later refusals each change one condition: a shared
    // colorant, a height of 3 instead of 4, or a Mask.
    EXPECT_TRUE(spot.canMergeWith(&black, 8, PDFCSpace::IndexedSpaces::AsTheyAre));
    EXPECT_FALSE(spot.canMergeWith(&spotAgain, 8,
                                   PDFCSpace::IndexedSpaces::AsTheyAre)); // one colorant shared
    EXPECT_FALSE(spot.canMergeWith(&small, 8, PDFCSpace::IndexedSpaces::AsTheyAre));
    // The same two images were accepted above, so the Mask set here is what makes the difference.
    black.setMask(numbers(c, {0, 3}));
    EXPECT_FALSE(spot.canMergeWith(&black, 8, PDFCSpace::IndexedSpaces::AsTheyAre));

    // DeviceGray without Decode to Separation Black and back; the view alternate follows.
    const auto g = samples(16, 8);
    PDFXImage alt(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 2, 2, 8, samples(4, 9)),
                  nullptr);
    CosObj extra = dict(c);
    CosDictPutKeyString(extra, "KRVS_ViewAlternate", alt.object());
    PDFXImage gray(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 4, 4, 8, g, extra), nullptr);
    // A null target asks for Separation Black. The stream is edited in place, which is why gd,
    // fetched once, still shows the current entries after the second swap.
    ASSERT_TRUE(gray.swapGraySeparation(nullptr, PDFXImage::GraySpaces::DeviceGrayOnly));
    CosObj gd = CosStreamDict(gray.object());
    EXPECT_EQ(colorantsOf(gray.object()), std::vector<std::string>{"Black"});
    // The wrapper's own colour space has to follow the dictionary, or later calls on this
    // PDFXImage would work with the old one.
    EXPECT_EQ(gray.colorSpace()->kind(), PDFCSpace::kSeparation);
    CosObj decode = CosDictGetKeyString(gd, "Decode");
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 0)), 1);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 1)), 0);
    // The call was made on gray only, yet the stream under KRVS_ViewAlternate changes too, so
    // anything else that refers to that stream sees the new space.
    EXPECT_EQ(colorantsOf(alt.object()), std::vector<std::string>{"Black"});
    PDFCSpace deviceGray(PDFCSpace::kDeviceGray);
    ASSERT_TRUE(gray.swapGraySeparation(&deviceGray, PDFXImage::GraySpaces::DeviceGrayOnly));
    EXPECT_EQ(atomText(CosDictGetKeyString(gd, "ColorSpace")), "DeviceGray");
    decode = CosDictGetKeyString(gd, "Decode");
    // Going back reverses Decode to an explicit [0 1] and does not remove the key, so the
    // dictionary is equivalent to the first one but not identical.
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 0)), 0);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 1)), 1);
    EXPECT_EQ(streamData(gray.object()), bytes(g));
    // An RGB image is left alone.
    PDFXImage rgb(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), 2, 2, 8, samples(12, 1)),
                  nullptr);
    // True does not mean that something changed: an image that is not gray also returns true and
    // keeps its colour space.
    EXPECT_TRUE(rgb.swapGraySeparation(nullptr, PDFXImage::GraySpaces::Any));
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(rgb.object()), "ColorSpace")),
              "DeviceRGB");
}
