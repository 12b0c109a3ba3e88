/*
 * Builds small images in fresh documents, runs one PDFXImage rewrite on each (process conversion,
 * Indexed expansion, channel removal, space replacement, colour key to stencil) and compares the
 * resulting dictionary entries and samples with values worked out here. The rewrite's outcome is
 * read back through object(), which may be the same Cos object as the source or a new one, and
 * attrs() has to agree with it. Chunk sizes are set through static calls that outlive the image,
 * so a test that lowers one puts it back before it asserts anything that could end the test.
 * Larger cases save the page and let qpdf, pikepdf or Ghostscript judge the file.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

using namespace costest;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

std::string ramp(size_t count, int step) {
    std::string s(count, '\0');
    // The i / 7 term shifts the sequence every seven bytes, so swapped rows or a wrong stride show
    // up. With step 37, byte 7 is (259 + 1) % 256 = 4.
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<char>((i * step + i / 7) % 256);
    return s;
}

// The image drawn on a page of its size, saved.
void saveWith(const fs::path& file, CosObj image, TestDoc& doc) {
    placeImage(doc.cos(), doc.page(0), image);
    doc.save(file);
}

} // namespace

TEST(PDFXImageRewrite, SpotImagesOfProcessColorantsToCMYK) {
    TestDoc d;
    CosDoc c = d.cos();
    // Separation Black converts only with force.
    PDFXImage black(ASAtomNull, imageStream(c, deviceNSpace(c, {"Black"}), 2, 2, 8, "abcd"),
                    nullptr);
    // The refusal has to leave the image as it was, because the next line converts the same
    // object.
    EXPECT_FALSE(black.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept));
    ASSERT_TRUE(black.convertToProcess(nullptr, PDFCSpace::BlackOnly::Converted));
    EXPECT_EQ(black.colorSpace()->kind(), PDFCSpace::kDeviceCMYK);
    // Each one-byte Black sample becomes four bytes with the value in the last. The s suffix
    // matters: the expected text starts with a zero byte, which would end a plain C string.
    EXPECT_EQ(streamData(black.object()), "\0\0\0a\0\0\0b\0\0\0c\0\0\0d"s);
    // DeviceN in process order: only ColorSpace changes.
    CosObj cmyk =
        imageStream(c, deviceNSpace(c, {"Cyan", "Magenta", "Yellow", "Black"}), 1, 1, 8, "wxyz");
    PDFXImage same(ASAtomNull, cmyk, nullptr);
    ASSERT_TRUE(same.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept));
    // The image is changed in place: object() is still the stream passed in, so the new ColorSpace
    // can be read from cmyk itself.
    EXPECT_TRUE(CosObjEqual(same.object(), cmyk));
    EXPECT_EQ(atomText(pdfDictGet(cmyk, "ColorSpace")), "DeviceCMYK");
    // 1-bit Magenta and Black: H x ((W x 4 + 7) / 8) bytes with Cyan and Yellow 0.
    const int w = 5, h = 3;
    // Five pixels of two 1-bit samples are 10 bits, so each row takes 2 bytes and ends in padding.
    // After conversion a row is 20 bits in 3 bytes, 9 bytes for the three rows.
    const std::string packed = ramp(packedRowBytes(w, 2, 1) * h, 37);
    PDFXImage mk(ASAtomNull, imageStream(c, deviceNSpace(c, {"Magenta", "Black"}), w, h, 1, packed),
                 nullptr);
    ASSERT_TRUE(mk.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept));
    const std::string got = streamData(mk.object());
    ASSERT_EQ(got.size(), size_t(h * ((w * 4 + 7) / 8)));
    // Both sides are unpacked to one byte a sample, so the comparison ignores row padding and the
    // differing bit positions.
    std::vector<ASUns8> src(w * h * 2), out(w * h * 4);
    unpackSamples(reinterpret_cast<const ASUns8*>(packed.data()), src.data(), w, h, 1, 2);
    unpackSamples(reinterpret_cast<const ASUns8*>(got.data()), out.data(), w, h, 1, 4);
    for (int p = 0; p < w * h; ++p) {
        EXPECT_EQ(out[p * 4], 0);
        // Source order is Magenta, Black; in CMYK order they land at offsets 1 and 3 of each
        // output pixel.
        EXPECT_EQ(out[p * 4 + 1], src[p * 2]);
        EXPECT_EQ(out[p * 4 + 2], 0);
        EXPECT_EQ(out[p * 4 + 3], src[p * 2 + 1]);
    }
    EXPECT_EQ(mk.attrs().length, got.size());
    // A spot colorant is not process; RGB and stencils are refused.
    PDFXImage spot(ASAtomNull, imageStream(c, deviceNSpace(c, {"Spot1", "Cyan"}), 1, 1, 8, "ab"),
                   nullptr);
    // Refused even with Converted, so that setting widens what is accepted for Black alone and
    // does not let a spot colorant through.
    EXPECT_FALSE(spot.convertToProcess(nullptr, PDFCSpace::BlackOnly::Converted));
}

TEST(PDFXImageRewrite, ProcessConversionOverManyChunksEqualsOneChunk) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 7, h = 10;
    struct Case {
        int bits;
        long long chunkPixels; // 15: two rows a chunk; 3: less than a row, one row a chunk
        bool throughFolder;
    } cases[] = {{8, 15, false}, {8, 3, true}, {16, 15, true}, {1, 15, false}, {2, 3, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bits << " bits, " << k.chunkPixels << " pixels");
        const std::string data = ramp(packedRowBytes(w, 2, k.bits) * h, 29);
        // Makes a new stream on each call. A conversion can change its source in place, so the two
        // runs compared below must not share one.
        auto image = [&] {
            return imageStream(c, deviceNSpace(c, {"Magenta", "Black"}), w, h, k.bits, data);
        };
        PDFXImage whole(ASAtomNull, image(), nullptr);
        // The reference result is made before the limit is lowered: its 70 pixels are far below
        // the 20,000,000 put back later, so they go in one chunk.
        ASSERT_TRUE(whole.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept));
        PDFXImage chunked(ASAtomNull, image(), nullptr);
        PDFXImage::setProcessChunkPixels(k.chunkPixels);
        // The result is kept and asserted only after the limit is restored. ASSERT_TRUE leaves the
        // test at once, and a failure here would otherwise leave the tiny chunk size in force for
        // later tests.
        const bool ok = chunked.convertToProcess(k.throughFolder ? dir.path().c_str() : nullptr,
                                                 PDFCSpace::BlackOnly::Kept);
        PDFXImage::setProcessChunkPixels(20000000);
        ASSERT_TRUE(ok);
        const std::string got = streamData(chunked.object());
        // At 1 bit a row of 7 pixels is 28 bits, rounded up to 4 bytes, so ten rows give 40 bytes.
        // Chunks must break between rows for this padding to come out the same.
        EXPECT_EQ(got.size(), packedRowBytes(w, 4, k.bits) * h);
        EXPECT_EQ(got, streamData(whole.object()));
        EXPECT_EQ(chunked.attrs().length, got.size());
        // Whatever the conversion writes to the folder must be gone once it returns.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(PDFXImageRewrite, IndexedExpansion) {
    TestDoc d;
    CosDoc c = d.cos();
    // Entry e is (e, e + 50, e + 100) modulo 256. Entry 7 is 07 39 6b, and entry 255 wraps to ff
    // 31 63.
    std::string table(256 * 3, '\0');
    for (int e = 0; e < 256; ++e)
        for (int j = 0; j < 3; ++j)
            table[e * 3 + j] = static_cast<char>((e + j * 50) % 256);
    // hival is passed apart from the table, so a space can declare more entries than its string
    // holds.
    auto indexed = [&](int hival, const std::string& t) {
        CosObj a = CosNewArray(c, false, 4);
        CosArrayPut(a, 0, name(c, "Indexed"));
        CosArrayPut(a, 1, name(c, "DeviceRGB"));
        CosArrayPut(a, 2, integer(c, hival));
        CosArrayPut(a, 3, CosNewString(c, false, t.data(), t.size()));
        return a;
    };
    CosObj extra = dict(c);
    // One pair suits a single index component. RGB needs three pairs, so the entry cannot stay
    // once the image is expanded.
    CosDictPutKeyString(extra, "Decode", numbers(c, {0, 255}));
    PDFXImage img(ASAtomNull, imageStream(c, indexed(255, table), 3, 1, 8, "\x00\x07\xff"s, extra),
                  nullptr);
    ASSERT_TRUE(img.expandIndexed());
    EXPECT_EQ(atomText(pdfDictGet(img.object(), "ColorSpace")), "DeviceRGB");
    EXPECT_EQ(streamData(img.object()), "\x00\x32\x64\x07\x39\x6b\xff\x31\x63"s);
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(img.object()), "Decode"));
    EXPECT_EQ(img.colorSpace()->kind(), PDFCSpace::kDeviceRGB);
    // A table shorter than hival: indexes beyond it take the last entry it holds.
    PDFXImage shortTable(ASAtomNull,
                         imageStream(c, indexed(200, table.substr(0, 6)), 2, 1, 8, "\x01\xc8"s),
                         nullptr);
    ASSERT_TRUE(shortTable.expandIndexed());
    // Six bytes hold entries 0 and 1. Index 0xc8 is 200, within hival but past the table, so it
    // yields entry 1, the same 01 33 65 as the pixel before it.
    EXPECT_EQ(streamData(shortTable.object()), "\x01\x33\x65\x01\x33\x65"s);
    // A colour-key Mask array and other depths are refused.
    CosObj keyed = dict(c);
    // The key range is given in index values, which no longer exist in the samples after
    // expansion. The pixel's index, 97, lies outside 0 to 3, so the refusal does not depend on a
    // pixel being masked.
    CosDictPutKeyString(keyed, "Mask", numbers(c, {0, 3}));
    PDFXImage masked(ASAtomNull, imageStream(c, indexed(255, table), 1, 1, 8, "a", keyed), nullptr);
    EXPECT_FALSE(masked.expandIndexed());
    PDFXImage four(ASAtomNull, imageStream(c, indexed(15, table), 2, 1, 4, "a"), nullptr);
    EXPECT_FALSE(four.expandIndexed());
}

namespace {

// The process's peak memory in KiB from its low-water mark: the kernel's high-water mark is set
// back to the present size first (0 where the kernel gives neither).
struct PeakGrowth {
    PeakGrowth() {
        // The temporary stream is flushed and closed at the end of this statement, so the reset
        // has taken effect before the resident size is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        start = field("VmRSS:");
    }
    // Reads the high-water mark anew at each call, so build the object just before the measured
    // work and call this straight after it.
    long grownKiB() const { return field("VmHWM:") - start; }
    static long field(const std::string& key) {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key, 0) == 0)
                return std::stol(line.substr(key.size()));
        return 0;
    }
    long start = 0;
};

// Flate data of `rows` rows, each made by row(y), packed as they are made.
template <typename Row>
std::string deflateRows(int rows, Row row) {
    // Zeroed fields make zlib use its own allocator and must be in place before deflateInit.
    z_stream z{};
    deflateInit(&z, 6);
    std::string out, line;
    std::vector<unsigned char> buffer(1 << 16);
    // Runs one turn more than there are rows: the extra turn has no input and passes Z_FINISH,
    // which writes out what zlib still holds and ends the stream.
    for (int y = 0; y <= rows; ++y) {
        // The row is kept in a variable declared outside the loop because next_in points into it
        // through every deflate call of this turn.
        line = y < rows ? row(y) : std::string();
        z.next_in = reinterpret_cast<Bytef*>(line.data());
        z.avail_in = static_cast<uInt>(line.size());
        // A completely filled buffer means more output may be waiting, so deflate is called again
        // until it leaves room.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, y == rows ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

} // namespace

// An Indexed image of 4,096 x 4,096 pixels in 50 KB of Flate data becomes 48 MiB of RGB: the
// expansion goes to the host's encoder a piece at a time, never held whole, and reads back
// (pikepdf, numpy) as the table gives each index; indexes whose data end early are read with
// index 0 for the rest, as the host reads a short image.
TEST(PDFXImageRewrite, IndexedBombExpandsInPiecesAndReadsBack) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    const int side = 4096;
    std::string table(256 * 3, '\0');
    for (int e = 0; e < 256; ++e) {
        // The three components follow different formulas, so a swapped channel or an index off by
        // one gives a different colour.
        table[e * 3] = static_cast<char>(e);
        table[e * 3 + 1] = static_cast<char>(255 - e);
        table[e * 3 + 2] = static_cast<char>(e * 7 % 256);
    }
    CosObj space = CosNewArray(c, false, 4);
    CosArrayPut(space, 0, name(c, "Indexed"));
    CosArrayPut(space, 1, name(c, "DeviceRGB"));
    CosArrayPut(space, 2, integer(c, 255));
    CosArrayPut(space, 3, CosNewString(c, false, table.data(), table.size()));
    const std::string packed = deflateRows(side, [&](int y) {
        // Each row is the one above shifted by one pixel. This repetition lets 16 MiB of indexes
        // pack so small, yet every row's position can be checked.
        std::string row(side, '\0');
        for (int x = 0; x < side; ++x)
            row[x] = static_cast<char>((x + y) % 256);
        return row;
    });
    CosObj flate = dict(c);
    CosDictPutKeyString(flate, "Filter", name(c, "FlateDecode"));
    PDFXImage img(ASAtomNull, imageStream(c, space, side, side, 8, packed, flate), nullptr);
    // Taken after the table, the packed data and the image exist, so their memory counts in the
    // starting size and not in the growth.
    const PeakGrowth peak;
    ASSERT_TRUE(img.expandIndexed());
#if !defined(__SANITIZE_ADDRESS__)
    // 48 MiB of samples made; what stays at once is a piece and the packed result.
    EXPECT_LT(peak.grownKiB(), 16 * 1024);
#endif
    EXPECT_EQ(atomText(pdfDictGet(img.object(), "ColorSpace")), "DeviceRGB");
    EXPECT_EQ(atomText(pdfDictGet(img.object(), "Filter")), "FlateDecode");
    const fs::path file = dir / "expanded.pdf";
    saveWith(file, img.object(), d);
    const auto check = fptest::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // Decodes with a reader independent of the host and rebuilds the expected colours from the
    // formulas above. It prints the side, the space and the number of pixels with a wrong
    // component; the unpacking fails unless the page has exactly one image.
    const auto read = fptest::runProgram({fptest::python3(), "-c", R"(
import sys, numpy as np, pikepdf
pdf = pikepdf.open(sys.argv[1])
(name, im), = pdf.pages[0].images.items()
side = int(im.Width)
got = np.frombuffer(im.read_bytes(), np.uint8).reshape(side, side, 3)
y, x = np.mgrid[0:side, 0:side]
e = (x + y) % 256
want = np.stack([e, 255 - e, e * 7 % 256], axis=2).astype(np.uint8)
print(side, im.ColorSpace, int((got != want).any(axis=2).sum()))
)",
                                          file.string()});
    EXPECT_EQ(read.out, "4096 /DeviceRGB 0\n") << read.out;

    // The same indexes cut at a third: the rows past the data take entry 0 (0, 255, 0).
    CosObj cut = imageStream(c, space, side, side, 8, packed.substr(0, packed.size() / 3), flate);
    PDFXImage shortData(ASAtomNull, cut, nullptr);
    ASSERT_TRUE(shortData.expandIndexed());
    EXPECT_EQ(atomText(pdfDictGet(shortData.object(), "ColorSpace")), "DeviceRGB");
    const std::string expanded = streamData(shortData.object());
    ASSERT_EQ(expanded.size(), size_t(side) * side * 3);
    // Pixels 0 and 1 use entries 0 and 1, so the part before the cut is still expanded properly.
    // The explicit length is needed because the bytes start with zero.
    EXPECT_EQ(expanded.substr(0, 6), std::string("\x00\xff\x00\x01\xfe\x07", 6));
    const std::string last = expanded.substr(expanded.size() - 3);
    // With full data the last index would be (4095 + 4095) % 256 = 254, giving fe 01 f2. Entry 0
    // here shows that the missing rows were filled.
    EXPECT_EQ(last, std::string("\x00\xff\x00", 3));
}

TEST(PDFXImageRewrite, RemovingChannelsReusesKRVSExtAndCopiesASharedSMask) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 6, h = 4;
    const std::string data = ramp(w * h * 4, 11);
    CosObj smask = stream(c, std::string(w * h, '\x80'), dict(c));
    CosObj sd = CosStreamDict(smask);
    for (auto [k, v] : {std::pair{"Width", w}, {"Height", h}, {"BitsPerComponent", 8}})
        CosDictPutKeyString(sd, k, integer(c, v));
    CosDictPutKeyString(sd, "ColorSpace", name(c, "DeviceGray"));
    // Matte has one number per colour component of the parent image, so it must shrink along with
    // the channels.
    CosDictPutKeyString(sd, "Matte", numbers(c, {0.1, 0.2, 0.3, 0.4}));
    CosObj extra = dict(c);
    CosDictPutKeyString(extra, "SMask", smask);
    CosDictPutKeyString(extra, "Decode", numbers(c, {0, 1, 1, 0, 0, 1, 0, 0.5}));
    CosObj source = imageStream(c, name(c, "DeviceCMYK"), w, h, 8, data, extra);
    // One flag per component in the space's order; nonzero removes it.
    const ASInt16 dropMagenta[4] = {0, 1, 0, 0};
    PDFXImage img(ASAtomNull, source, nullptr);
    ASSERT_TRUE(img.removeChannels(dropMagenta, nullptr));
    CosObj made = img.object();
    ASSERT_FALSE(CosObjEqual(made, source));
    EXPECT_EQ(colorantsOf(made), (std::vector<std::string>{"Cyan", "Yellow", "Black"}));
    const std::string got = streamData(made);
    ASSERT_EQ(got.size(), size_t(w * h * 3));
    for (int p = 0; p < w * h; ++p)
        for (int j = 0; j < 3; ++j)
            ASSERT_EQ(got[p * 3 + j], data[p * 4 + (j == 0 ? 0 : j + 1)]);
    // The record follows the new stream; Decode and Matte keep the kept components'.
    EXPECT_EQ(img.attrs().length, got.size());
    // The kept pairs are [0 1 0 1 0 0.5]. The last value, Black's 0.5, is 32768 in 16.16 fixed
    // point.
    EXPECT_EQ(img.attrs().decode[5], 32768);
    CosObj newMask = pdfDictGet(made, "SMask");
    ASSERT_EQ(CosObjGetType(newMask), CosStream);
    EXPECT_FALSE(CosObjEqual(newMask, smask));
    // The mask may be in use by other images, so the shortened Matte goes into a copy and the
    // original keeps its four numbers.
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(sd, "Matte")), 4);
    EXPECT_NEAR(pdfGetNumber(CosArrayGet(pdfDictGet(newMask, "Matte"), 1)), 0.3, 1e-4);
    CosObj ext = pdfDictGet(source, "KRVS_Ext");
    ASSERT_EQ(CosObjGetType(ext), CosArray);
    EXPECT_EQ(CosArrayLength(ext), 1);
    // Direct, in the source's own dictionary: a caller that takes the entry out again (the
    // colour run, for pages outside it) leaves no array behind.
    EXPECT_FALSE(CosObjIsIndirect(ext));
    // The same removal again reuses the element.
    PDFXImage again(ASAtomNull, source, nullptr);
    ASSERT_TRUE(again.removeChannels(dropMagenta, nullptr));
    EXPECT_TRUE(CosObjEqual(again.object(), made));
    EXPECT_EQ(CosArrayLength(ext), 1);
    // Nothing flagged changes nothing.
    const ASInt16 none[4] = {0, 0, 0, 0};
    PDFXImage kept(ASAtomNull, source, nullptr);
    kept.removeChannels(none, nullptr);
    EXPECT_TRUE(CosObjEqual(kept.object(), source));
    // A colour-key Mask keeps its kept pairs.
    CosObj keyed = dict(c);
    CosDictPutKeyString(keyed, "Mask", numbers(c, {0, 1, 2, 3, 4, 5, 6, 7}));
    PDFXImage key(ASAtomNull, imageStream(c, name(c, "DeviceCMYK"), w, h, 8, data, keyed), nullptr);
    ASSERT_TRUE(key.removeChannels(dropMagenta, nullptr));
    CosObj mask = pdfDictGet(key.object(), "Mask");
    ASSERT_EQ(CosArrayLength(mask), 6);
    // Dropping Magenta's pair (2, 3) leaves [0 1 4 5 6 7], so element 2 is 4.
    EXPECT_EQ(CosIntegerValue(CosArrayGet(mask, 2)), 4);
}

TEST(PDFXImageRewrite, LargeSixteenBitRemovalGoesThroughAFileAndLeavesNone) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    const int w = 9, h = 7;
    const std::string data = ramp(w * h * 3 * 2, 5);
    CosObj source = imageStream(c, deviceNSpace(c, {"Spot1", "Spot2", "Spot3"}), w, h, 16, data);
    for (int bits : {16, 2}) {
        SCOPED_TRACE(bits);
        // Nine pixels of three 2-bit samples are 54 bits, 7 bytes a row, so the 2-bit case uses
        // the first 49 bytes. A 16-bit row takes 54 bytes.
        const std::string src = bits == 16 ? data : data.substr(0, packedRowBytes(w, 3, 2) * h);
        CosObj s = bits == 16
                       ? source
                       : imageStream(c, deviceNSpace(c, {"Spot1", "Spot2", "Spot3"}), w, h, 2, src);
        PDFXImage img(ASAtomNull, s, nullptr);
        const ASInt16 drop[3] = {1, 0, 0};
        PDFXImage::setChunkLimit(20); // a row or two per chunk
        const bool ok = img.removeChannels(drop, dir.path().c_str());
        PDFXImage::setChunkLimit(104857600);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(fs::is_empty(dir.path()));
        const std::string got = streamData(img.object());
        ASSERT_EQ(got.size(), packedRowBytes(w, 2, bits) * h);
        if (bits == 16) {
            // A source pixel is 6 bytes, two per colorant. Skipping the first two leaves the 4
            // bytes of Spot2 and Spot3, high and low bytes in their order.
            for (int p = 0; p < w * h; ++p)
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ(got[p * 4 + b], data[p * 6 + 2 + b]) << p;
        } else {
            // A pixel shrinks from 6 bits to 4, so samples move across byte boundaries and have to
            // be compared unpacked.
            std::vector<ASUns8> in(w * h * 3), out(w * h * 2);
            unpackSamples(reinterpret_cast<const ASUns8*>(src.data()), in.data(), w, h, 2, 3);
            unpackSamples(reinterpret_cast<const ASUns8*>(got.data()), out.data(), w, h, 2, 2);
            for (int p = 0; p < w * h; ++p)
                for (int j = 0; j < 2; ++j)
                    ASSERT_EQ(out[p * 2 + j], in[p * 3 + j + 1]);
        }
    }
    // A folder that cannot take the file fails cleanly.
    PDFXImage img(ASAtomNull, source, nullptr);
    // A different channel from the loop's: source has already been through the removal of its
    // first one, and a stored result for that could be reused without needing the folder.
    const ASInt16 drop[3] = {0, 1, 0};
    PDFXImage::setChunkLimit(20);
    EXPECT_FALSE(img.removeChannels(drop, (dir.path() / "missing").c_str()));
    PDFXImage::setChunkLimit(104857600);
    // After the failure the image still refers to its source.
    EXPECT_TRUE(CosObjEqual(img.object(), source));
}

TEST(PDFXImageRewrite, GhostscriptPlatesAfterProcessRemovalAndExpansion) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs ghostscript";
    fptest::TempDir dir;
    const int w = 20, h = 12;
    const std::string data = ramp(w * h * 3, 13);
    struct Case {
        const char* what;
        int op; // 0 process, 1 remove Spot1, 2 expand
        std::vector<std::string> names;
        const char* gone; // ink that must be absent after
    } cases[] = {
        {"spot to process", 0, {"Magenta", "Black", "Cyan"}, ""},
        {"remove a spot", 1, {"Spot1", "Magenta", "Spot2"}, "Spot1"},
        {"expand indexed", 2, {"Spot1", "Yellow"}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Called once for each document, because the objects belong to the document they are made
        // in. Both calls give the same image, one saved untouched and one rewritten.
        auto build = [&](TestDoc& doc) {
            CosDoc c = doc.cos();
            CosObj space = deviceNSpace(c, k.names);
            if (k.op == 2) {
                std::string table = ramp(256 * 2, 3);
                CosObj a = CosNewArray(c, false, 4);
                CosArrayPut(a, 0, name(c, "Indexed"));
                CosArrayPut(a, 1, space);
                CosArrayPut(a, 2, integer(c, 255));
                CosArrayPut(a, 3, CosNewString(c, false, table.data(), table.size()));
                // Indexed samples are one byte a pixel, so only the first third of the data is
                // used; the table holds two bytes for each of its 256 entries.
                return imageStream(c, a, w, h, 8, data.substr(0, w * h));
            }
            return imageStream(c, space, w, h, 8, data);
        };
        TestDoc before, after;
        saveWith(dir / "before.pdf", build(before), before);
        PDFXImage img(ASAtomNull, build(after), nullptr);
        // Used by the removal case alone, where the first colorant is Spot1.
        const ASInt16 drop[3] = {1, 0, 0};
        ASSERT_TRUE(k.op == 0   ? img.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept)
                    : k.op == 1 ? img.removeChannels(drop, nullptr)
                                : img.expandIndexed());
        saveWith(dir / "after.pdf", img.object(), after);
        EXPECT_EQ(qpdfCheck(dir / "after.pdf"), "");
        // Gives the worst difference for each ink. An ink found only in the first file is listed
        // under a name starting with "only-first ".
        const auto diff = plateDifferences(dir / "before.pdf", dir / "after.pdf", dir / k.what);
        for (const auto& [ink, worst] : diff) {
            SCOPED_TRACE(ink);
            if (*k.gone && ink == std::string("only-first ") + k.gone)
                continue;
            // A difference of one level is allowed for rounding. A negative value fails too, so an
            // ink that vanished unexpectedly is not taken for a match.
            EXPECT_GE(worst, 0);
            EXPECT_LE(worst, 1);
        }
        if (*k.gone) {
            EXPECT_EQ(diff.count(std::string("only-first ") + k.gone), 1u);
        }
        // The loop above would pass on an empty result; this makes sure the inks were really
        // compared.
        EXPECT_GE(diff.size(), k.names.size());
        // Removed so that a later case cannot compare against this one's files.
        fs::remove(dir / "before.pdf");
        fs::remove(dir / "after.pdf");
    }
}

TEST(PDFXImageRewrite, ReplacingTheSpaceAndColourKeysToStencils) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFXImage two(ASAtomNull, imageStream(c, deviceNSpace(c, {"Spot1", "Spot2"}), 1, 1, 8, "ab"),
                  nullptr);
    PDFCSpace other(ASAtomNull, deviceNSpace(c, {"Spot3", "Spot4"}));
    ASSERT_TRUE(two.replaceColorSpace(other));
    EXPECT_EQ(colorantsOf(two.object()), (std::vector<std::string>{"Spot3", "Spot4"}));
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    // The space has three components and the image two samples a pixel, so the samples could not
    // be read through it.
    EXPECT_FALSE(two.replaceColorSpace(rgb));
    PDFXImage gray(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 1, 1, 8, "a"), nullptr);
    PDFCSpace sep(ASAtomNull, deviceNSpace(c, {"Spot5"}));
    ASSERT_TRUE(gray.replaceColorSpace(sep));
    // A list of one name makes a Separation space, which matches gray's single component.
    EXPECT_EQ(gray.colorSpace()->kind(), PDFCSpace::kSeparation);
    // The replacement space is a temporary, destroyed before the dictionary is read on the next
    // line.
    ASSERT_TRUE(gray.replaceColorSpace(*std::make_unique<PDFCSpace>(PDFCSpace::kDeviceGray)));
    EXPECT_EQ(atomText(pdfDictGet(gray.object(), "ColorSpace")), "DeviceGray");

    // RGB with Mask [0 10 0 10 0 10]: set bits exactly where all three samples are at most 10.
    const int w = 11, h = 3;
    std::string data(w * h * 3, '\0');
    for (int p = 0; p < w * h; ++p)
        for (int k = 0; k < 3; ++k)
            data[p * 3 + k] = static_cast<char>((p * (k + 3)) % 14);
    CosObj keyed = dict(c);
    CosDictPutKeyString(keyed, "Mask", numbers(c, {0, 10, 0, 10, 0, 10}));
    PDFXImage img(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), w, h, 8, data, keyed), nullptr);
    ASSERT_TRUE(img.colorKeyToMask());
    CosObj stencil = pdfDictGet(img.object(), "Mask");
    ASSERT_EQ(CosObjGetType(stencil), CosStream);
    EXPECT_TRUE(CosBooleanValue(pdfDictGet(stencil, "ImageMask")));
    const std::string bits = streamData(stencil);
    // Eleven bits round up to 2 bytes a row, 6 bytes in all.
    ASSERT_EQ(bits.size(), size_t((w + 7) / 8 * h));
    for (int p = 0; p < w * h; ++p) {
        const bool want = data[p * 3] <= 10 && data[p * 3 + 1] <= 10 && data[p * 3 + 2] <= 10;
        const int x = p % w, y = p / w;
        // Bits run from the high end of each byte. Pixel 13 is x = 2, y = 1, so it is bit 5 of
        // byte 2. The row stride of 2 is written out and holds only while w is 9 to 16.
        EXPECT_EQ(((ASUns8(bits[y * 2 + x / 8]) >> (7 - x % 8)) & 1) != 0, want) << p;
    }
    CosObj shortKey = dict(c);
    // Two pairs for three components: the key does not cover the whole pixel, so no stencil is
    // made.
    CosDictPutKeyString(shortKey, "Mask", numbers(c, {0, 10, 0, 10}));
    PDFXImage refused(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), w, h, 8, data, shortKey),
                      nullptr);
    EXPECT_FALSE(refused.colorKeyToMask());
}
