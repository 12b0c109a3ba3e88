/*
 * Checks the views of 8-bit samples that PDFXImage::makeViewImage reduces from an image. Image
 * streams built in a test document go through makeViewImage, and the resulting size, colour space
 * and pixel bytes are compared with values worked out by hand. Views are also written to streams,
 * read back from a stream or a page dictionary, turned, resized and composed. Constructors that
 * can refuse their input report it through a bool, so a test reads that flag before it relies on
 * the view. Each test has its own TestDoc, so no document state passes from one to the next.
 */
#include "pdf/cos/pdf_view_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

using namespace costest;
using namespace std::string_literals;

namespace {

// Gray samples whose value tells the pixel: (x + 3 y) mod 256.
std::string grayRamp(int w, int h) {
    // Widening the width before the multiplication makes the product a size_t, not an int. The
    // bytes run row by row without padding, as 8-bit gray samples do.
    std::string s(static_cast<size_t>(w) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s[static_cast<size_t>(y) * w + x] = static_cast<char>((x + 3 * y) % 256);
    return s;
}

} // namespace

// Each axis has its own step, the smallest that brings the size down to MaxPix, and sampling
// starts at half a step. For 250 rows and MaxPix 100 the step is 3 and the rows taken are 1, 4,
// ... 247. That makes 83 rows, since the next one, 250, is outside the image.
TEST(PDFViewImage, ReducesByPointSamplingAtBlockMiddles) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        int w, h, maxPix;
        bool made;
        int vw, vh, sx, sy, ox, oy;
    } cases[] = {
        {1000, 250, 100, true, 100, 83, 10, 3, 5, 1},
        {100, 100, 100, true, 100, 100, 1, 1, 0, 0},
        {7, 5, 2, true, 2, 2, 4, 3, 2, 1},
        {10, 10, 0, false, 0, 0, 1, 1, 0, 0}, // MaxPix 0 refuses, never divides
        {10, 10, -3, false, 0, 0, 1, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " / " +
                     std::to_string(k.maxPix));
        // The ramp lets a view pixel prove where it came from. In the first case view pixel (1,1)
        // comes from source (15,4), so its value must be 15 + 3 * 4 = 27.
        const std::string data = grayRamp(k.w, k.h);
        PDFXImage img(ASAtomNull, imageStream(c, name(c, "DeviceGray"), k.w, k.h, 8, data),
                      nullptr);
        std::unique_ptr<PDFViewImage> view(img.makeViewImage(k.maxPix));
        ASSERT_EQ(view != nullptr, k.made);
        // A refused MaxPix gives a null view, so the checks below, which dereference it, have to
        // be skipped.
        if (!k.made)
            continue;
        EXPECT_EQ(view->width(), k.vw);
        EXPECT_EQ(view->height(), k.vh);
        const auto& px = view->pixels();
        // This has to stop the test on failure, because the loop below indexes px by the expected
        // size.
        ASSERT_EQ(px.size(), size_t(k.vw * k.vh));
        for (int y = 0; y < k.vh; ++y)
            for (int x = 0; x < k.vw; ++x)
                ASSERT_EQ(px[y * k.vw + x], ASUns8((k.ox + x * k.sx + 3 * (k.oy + y * k.sy)) % 256))
                    << x << "," << y;
        // The same from samples in memory.
        bool ok = false;
        // This constructor takes only the image's attributes and a buffer with its length, and
        // reports success through ok. It must sample the same positions as the path that reads the
        // stream.
        PDFViewImage mem(&img.attrs(), reinterpret_cast<const ASUns8*>(data.data()), data.size(),
                         &ok, k.maxPix);
        ASSERT_TRUE(ok);
        EXPECT_EQ(mem.pixels(), px);
        // Samples short of the record's rows make no view.
        PDFViewImage cut(&img.attrs(), reinterpret_cast<const ASUns8*>(data.data()),
                         data.size() - 1, &ok, k.maxPix);
        // The flag was left true by the full buffer, so false here shows that the constructor
        // itself cleared it for data one byte short.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(img.isViewImageCurrent(view.get()));
    }
}

// Samples of any tested depth are stretched to 0..255. The 4-bit byte F7 holds 15 and 7, which
// become 255 and 7 * 17 = 119. The 2-bit byte 70 starts with 1 and 3, which become 85 and 255.
// Decode is applied as well: [0 0.5] turns the 4-bit maximum into 0.5 * 255, rounded to 128.
TEST(PDFViewImage, ScalesDepthsDecodeAndIndexedToBytes) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* what;
        CosObj space;
        int bpc;
        // Rows with a zero byte in their data use the s suffix. A plain literal would be cut at
        // its first zero when converted to std::string.
        std::string data;
        CosObj decode;
        std::vector<ASUns8> want; // a 2 x 1 image
    } cases[] = {
        {"1 bit", name(c, "DeviceGray"), 1, "\x40", CosNewNull(), {0, 255}},
        {"4 bit", name(c, "DeviceGray"), 4, "\xf7", CosNewNull(), {255, 119}},
        {"2 bit", name(c, "DeviceGray"), 2, "\x70", CosNewNull(), {85, 255}},
        {"16 bit high byte",
         name(c, "DeviceGray"),
         16,
         "\x12\x34\xff\x00"s,
         CosNewNull(),
         {0x12, 0xff}},
        {"decode inverted", name(c, "DeviceGray"), 8, "\x00\xff"s, numbers(c, {1, 0}), {255, 0}},
        {"decode 4 bit", name(c, "DeviceGray"), 4, "\xf0", numbers(c, {0, 0.5}), {128, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PDFXImage img(ASAtomNull, imageStream(c, k.space, 2, 1, k.bpc, k.data, k.decode), nullptr);
        // The limit of 100 is far above the 2 x 1 size, so no sample is skipped and only the value
        // conversion is tested.
        std::unique_ptr<PDFViewImage> view(img.makeViewImage(100));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->pixels(), k.want);
    }
    // Indexed RGB with Decode [0 255]: sample 7 takes entry 7; the view's space is the base.
    std::string table(256 * 3, '\0');
    // Entry e holds (5e, 5e + 40, 5e + 80) modulo 256. Entry 7 is 35 75 115, and entry 255 starts
    // from 1275, giving 251 35 75.
    for (int e = 0; e < 256; ++e)
        for (int j = 0; j < 3; ++j)
            table[e * 3 + j] = static_cast<char>((e * 5 + j * 40) % 256);
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, name(c, "DeviceRGB"));
    CosArrayPut(indexed, 2, integer(c, 255));
    CosArrayPut(indexed, 3, CosNewString(c, false, table.data(), table.size()));
    PDFXImage ind(ASAtomNull, imageStream(c, indexed, 2, 1, 8, "\x07\xff", numbers(c, {0, 255})),
                  nullptr);
    std::unique_ptr<PDFViewImage> view(ind.makeViewImage(100));
    ASSERT_TRUE(view);
    // The indexes are looked up while the view is made, so its pixels hold three bytes of the base
    // space each instead of one index.
    EXPECT_EQ(view->colorSpace()->kind(), PDFCSpace::kDeviceRGB);
    EXPECT_EQ(view->pixels(), (std::vector<ASUns8>{35, 75, 115, 251, 35, 75}));
    EXPECT_TRUE(ind.isViewImageCurrent(view.get()));
}

// Optional entries are written only once they have been given a value, and each one has to survive
// the trip through the stream. The same view is written twice, first plain and then with the
// extras set.
TEST(PDFViewImage, WritesAndReadsBackItsStream) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    PDFXImage img(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), 3, 2, 8, std::string(18, 'a')),
                  nullptr);
    std::unique_ptr<PDFViewImage> view(img.makeViewImage(100));
    ASSERT_TRUE(view);
    // The view was made with a limit of 100, yet the plain stream is expected to carry no MaxPix.
    // The key appears only after setMaxPix(40) below.
    view->setImaLen(0);
    CosObj plain = view->write(c);
    ASSERT_EQ(CosObjGetType(plain), CosStream);
    for (const char* key : {"MaxPix", "ImaLen", "MaxDot", "Background", "Mask", "Type"})
        EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(plain), key)) << key;
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(plain), "Filter")), "FlateDecode");

    view->setMaxPix(40);
    view->setImaLen(1234);
    view->setMaxDot(3 * 65536 / 2);
    // A background needs one byte per component, three for RGB. In the stream it also yields a
    // Mask of six numbers, a low and high pair for each component.
    const ASUns8 bg[3] = {97, 97, 97};
    view->setBackground(bg);
    CosObj full = view->write(c);
    CosObj fd = CosStreamDict(full);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(fd, "MaxPix")), 40);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(fd, "ImaLen")), 1234);
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(fd, "Mask")), 6);
    bool ok = false;
    PDFViewImage back(full, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.pixels(), view->pixels());
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.maxPix(), 40);
    EXPECT_EQ(back.imaLen(), 1234);
    EXPECT_EQ(back.maxDot(), 3 * 65536 / 2);
    EXPECT_EQ(back.background(), std::vector<ASUns8>(bg, bg + 3));
    // The copy is checked for its colour space as well as its pixels, because both are needed to
    // interpret the bytes.
    PDFViewImage copy(back);
    EXPECT_EQ(copy.pixels(), back.pixels());
    EXPECT_TRUE(copy.colorSpace()->isRGB());

    // Stored as a page's ViewThumb and as its Thumb, read from the saved file.
    CosObj tools = dict(c);
    CosDictPutKeyString(tools, "ViewThumb", full);
    CosDictPutKeyString(d.page(0), "KRVS_Tools", tools);
    d.save(dir / "views.pdf");
    EXPECT_EQ(qpdfCheck(dir / "views.pdf"), "");
    TestDoc reopened(dir / "views.pdf");
    // Given a page, the constructor looks for a stored view. With false as the last argument it
    // finds the ViewThumb under KRVS_Tools, and with true, further down, it finds the page's
    // Thumb.
    PDFViewImage fromPage(reopened.page(0), &ok, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fromPage.pixels(), view->pixels());
    CosDictRemoveKeyString(reopened.page(0), "KRVS_Tools");
    // The page now has neither entry, so the constructor must turn ok from true to false.
    PDFViewImage none(reopened.page(0), &ok, true);
    EXPECT_FALSE(ok);
    // The view is written into the reopened document, because the page that will refer to the
    // stream belongs to that document and not to the first one.
    CosDictPutKeyString(reopened.page(0), "Thumb", back.write(reopened.cos()));
    PDFViewImage thumb(reopened.page(0), &ok, true);
    EXPECT_TRUE(ok);
}

TEST(PDFViewImage, RefusesStreamsItCannotRead) {
    TestDoc d;
    CosDoc c = d.cos();
    // Builds a view stream from the given values without checking them, so that a case can be
    // wrong in one respect. A null colour space leaves the ColorSpace key out altogether.
    auto view = [&](int w, int h, int bpc, CosObj cs, const std::string& data) {
        CosObj dd = dict(c);
        CosDictPutKeyString(dd, "Width", integer(c, w));
        CosDictPutKeyString(dd, "Height", integer(c, h));
        CosDictPutKeyString(dd, "BitsPerComponent", integer(c, bpc));
        if (CosObjGetType(cs) != CosNull)
            CosDictPutKeyString(dd, "ColorSpace", cs);
        return stream(c, data, dd);
    };
    CosObj shortTable = CosNewArray(c, false, 4);
    CosArrayPut(shortTable, 0, name(c, "Indexed"));
    CosArrayPut(shortTable, 1, name(c, "DeviceRGB"));
    // The highest index promises 256 entries, while the string put in next holds only three bytes,
    // a single RGB entry.
    CosArrayPut(shortTable, 2, integer(c, 255));
    CosArrayPut(shortTable, 3, CosNewString(c, false, "\x01\x02\x03", 3));
    // The data must have exactly width * height * components bytes: a 2 x 2 gray view takes 4, and
    // both 3 and 5 are refused. The huge case would need 32767 * 32767 * 4 = 4294705156 bytes,
    // more than a signed 32-bit int can hold.
    struct Case {
        const char* what;
        CosObj stream;
        bool ok;
    } cases[] = {
        {"good", view(2, 2, 8, name(c, "DeviceGray"), "abcd"), true},
        {"4 bits", view(2, 2, 4, name(c, "DeviceGray"), "ab"), false},
        {"no colour space", view(2, 2, 8, CosNewNull(), "abcd"), false},
        {"short data", view(2, 2, 8, name(c, "DeviceGray"), "abc"), false},
        {"long data", view(2, 2, 8, name(c, "DeviceGray"), "abcde"), false},
        {"zero width", view(0, 2, 8, name(c, "DeviceGray"), ""), false},
        {"huge", view(32767, 32767, 8, name(c, "DeviceCMYK"), "abcd"), false},
        // An Indexed table shorter than hival: indexes clip to the entries it holds.
        {"short table", view(2, 1, 8, shortTable, "\x00\xff"s), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starting from true means a refusal is seen only if the constructor clears the flag.
        bool ok = true;
        PDFViewImage v(k.stream, &ok);
        EXPECT_EQ(ok, k.ok);
        // A refused view is left empty with a null colour space, so callers must check ok before
        // using colorSpace().
        if (!ok) {
            EXPECT_TRUE(v.pixels().empty());
            EXPECT_EQ(v.colorSpace(), nullptr);
        }
    }
    bool ok = false;
    // Index 7 is the short table row, so new cases have to go after it or this number must change.
    // Samples 0 and 255 both land on the only entry, giving 1 2 3 twice.
    PDFViewImage clipped(cases[7].stream, &ok);
    EXPECT_EQ(clipped.pixels(), (std::vector<ASUns8>{1, 2, 3, 1, 2, 3}));
}

// Builds 300 streams with missing, mistyped or out-of-range entries. The fixed seed repeats the
// generator's sequence, though the standard leaves the distribution's mapping to the library, so
// the cases can differ between toolchains.
TEST(PDFViewImage, SeededMutationsOfViewStreamsNeverCrash) {
    TestDoc d;
    CosDoc c = d.cos();
    std::mt19937 rng(20261217);
    const char* spaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern", "Nonsense"};
    int read = 0;
    for (int round = 0; round < 300; ++round) {
        CosObj dd = dict(c);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int w = pick(-2, 6), h = pick(-2, 6);
        // A draw of 0 out of 0..9 leaves the key out, so about one stream in ten has no Width.
        if (pick(0, 9))
            CosDictPutKeyString(dd, "Width", integer(c, w));
        if (pick(0, 9))
            CosDictPutKeyString(dd, "Height", pick(0, 5) ? integer(c, h) : real(c, 2.5));
        CosDictPutKeyString(dd, "BitsPerComponent", integer(c, pick(0, 6) ? 8 : pick(0, 16)));
        if (pick(0, 9))
            CosDictPutKeyString(dd, "ColorSpace", name(c, spaces[pick(0, 4)]));
        if (pick(0, 3) == 0)
            CosDictPutKeyString(dd, "MaxPix", integer(c, pick(-5, 200)));
        if (pick(0, 3) == 0)
            CosDictPutKeyString(dd, "Background", numbers(c, {double(pick(-9, 300))}));
        // The largest view these sizes allow, 6 x 6 in CMYK, needs 144 bytes, so a length of up to
        // 150 can match any acceptable one.
        std::string data(static_cast<size_t>(pick(0, 150)), '\0');
        for (char& ch : data)
            ch = static_cast<char>(pick(0, 255));
        bool ok = false;
        PDFViewImage v(stream(c, data, dd), &ok);
        if (ok) {
            ++read;
            ASSERT_EQ(v.pixels().size(), size_t(v.width()) * v.height() * v.components());
            // Angles that are not quarter turns and sizes of zero or below are passed on purpose.
            // Whatever the view does with them, its byte count must still equal width * height *
            // components.
            v.rotate(pick(-400, 400));
            v.resize(pick(-1, 9), pick(-1, 9));
            ASSERT_EQ(v.pixels().size(), size_t(v.width()) * v.height() * v.components());
        }
    }
    // Without this the test would pass even if every stream were refused and the checks inside the
    // branch never ran.
    EXPECT_GT(read, 0);
}

// Positive angles turn clockwise: after 90 the left column, read upwards as 4 1, is the top row.
// Angles are taken modulo 360, so -90 equals 270 and 450 equals 90. An angle such as 45 leaves the
// view unchanged.
TEST(PDFViewImage, TurnsModulo360AndResizes) {
    TestDoc d;
    CosDoc c = d.cos();
    // 3 x 2 gray view: row 0 = 1 2 3, row 1 = 4 5 6.
    PDFXImage img(ASAtomNull,
                  imageStream(c, name(c, "DeviceGray"), 3, 2, 8, "\x01\x02\x03\x04\x05\x06"),
                  nullptr);
    std::unique_ptr<PDFViewImage> base(img.makeViewImage(100));
    ASSERT_TRUE(base);
    struct Case {
        int angle;
        int w, h;
        std::vector<ASUns8> want;
    } cases[] = {
        {90, 2, 3, {4, 1, 5, 2, 6, 3}},   {180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {270, 2, 3, {3, 6, 2, 5, 1, 4}},  {-90, 2, 3, {3, 6, 2, 5, 1, 4}},
        {450, 2, 3, {4, 1, 5, 2, 6, 3}},  {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {360, 3, 2, {1, 2, 3, 4, 5, 6}},  {45, 3, 2, {1, 2, 3, 4, 5, 6}},
        {-180, 3, 2, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        // Each case turns a fresh copy, since rotate changes the view in place and turns would
        // otherwise add up.
        PDFViewImage v(*base);
        v.rotate(k.angle);
        EXPECT_EQ(v.width(), k.w);
        EXPECT_EQ(v.height(), k.h);
        EXPECT_EQ(v.pixels(), k.want);
    }
    // With a background the resize keeps exact colours; without it interpolates.
    PDFViewImage keyed(*base);
    const ASUns8 bg = 1;
    keyed.setBackground(&bg);
    keyed.resize(6, 4);
    EXPECT_EQ(keyed.width(), 6);
    for (ASUns8 v : keyed.pixels())
        EXPECT_TRUE(v >= 1 && v <= 6);
    PDFViewImage smooth(*base);
    smooth.resize(5, 2);
    EXPECT_EQ(smooth.pixels().size(), 10u);
    PDFViewImage same(*base);
    // A zero dimension makes resize leave the view alone, even though the other one is valid.
    same.resize(0, 7);
    EXPECT_EQ(same.width(), 3);
}

// Covers where a view's pixels come from, when a view still matches its image, and how gray views
// are combined into colour.
TEST(PDFViewImage, AlternatesCurrencyAndComposition) {
    TestDoc d;
    CosDoc c = d.cos();
    const std::string big = grayRamp(400, 200);
    CosObj image = imageStream(c, name(c, "DeviceGray"), 400, 200, 8, big);
    // A fitting view alternate (same space, smaller) is used...
    CosObj alt = imageStream(c, name(c, "DeviceGray"), 4, 2, 8, std::string(8, '\x42'));
    CosDictPutKeyString(CosStreamDict(image), "KRVS_ViewAlternate", alt);
    PDFXImage img(ASAtomNull, image, nullptr);
    // A view of 4 x 2 shows that the alternate was taken, because reducing the image itself would
    // give 100 x 100.
    std::unique_ptr<PDFViewImage> view(img.makeViewImage(100));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 4);
    EXPECT_EQ(view->pixels(), std::vector<ASUns8>(8, 0x42));
    EXPECT_TRUE(img.isViewImageCurrent(view.get()));
    // ... one in another space, or larger than the image, is not.
    for (CosObj bad : {imageStream(c, name(c, "DeviceRGB"), 4, 2, 8, std::string(24, 'x')),
                       imageStream(c, name(c, "DeviceGray"), 500, 2, 8, std::string(1000, 'x'))}) {
        // The second candidate is wider than the image but not higher, so exceeding one dimension
        // is enough to rule it out. The good alternate is removed as well, or it could still be
        // picked.
        CosDictPutKeyString(CosStreamDict(image), "DIRA_ViewAlternate", bad);
        CosDictRemoveKeyString(CosStreamDict(image), "KRVS_ViewAlternate");
        std::unique_ptr<PDFViewImage> own(img.makeViewImage(100));
        ASSERT_TRUE(own);
        EXPECT_EQ(own->width(), 100);
        EXPECT_EQ(own->height(), 100); // steps of 4 and 2
    }
    // A view whose ImaLen differs from the image's Length is not current.
    std::unique_ptr<PDFViewImage> own(img.makeViewImage(100));
    CosDictPutKeyString(CosStreamDict(image), "Length", integer(c, int(big.size())));
    // The image's Length is 400 * 200 = 80000. The view is current with the same ImaLen and stale
    // with 80001.
    own->setImaLen(int(big.size()));
    EXPECT_TRUE(img.isViewImageCurrent(own.get()));
    own->setImaLen(int(big.size()) + 1);
    EXPECT_FALSE(img.isViewImageCurrent(own.get()));
    own->setImaLen(0);
    own->setMaxPix(50);
    EXPECT_FALSE(img.isViewImageCurrent(own.get()));

    // Composition: a full-black gray view with colour (0,0,0,1) gives black; composeChannels
    // stores gray views inverted.
    PDFXImage black(ASAtomNull,
                    imageStream(c, name(c, "DeviceGray"), 2, 2, 8, std::string(4, '\0')), nullptr);
    std::unique_ptr<PDFViewImage> bv(black.makeViewImage(100));
    PDFViewImage* views[1] = {bv.get()};
    const double k[4] = {0, 0, 0, 1};
    // Composition replaces the pixels and colour space of the view it is called on. Working on a
    // copy keeps the gray source usable for the later calls.
    PDFViewImage rgb(*bv);
    rgb.composeRGB(1, views, k);
    EXPECT_TRUE(rgb.colorSpace()->isRGB());
    for (ASUns8 v : rgb.pixels())
        EXPECT_LE(v, 40);
    const double none[4] = {0, 0, 0, 0};
    // The same target is composed again, so the dark pixels must be fully replaced. With no ink in
    // the colour, the black source still gives pure white.
    rgb.composeRGB(1, views, none);
    for (ASUns8 v : rgb.pixels())
        EXPECT_EQ(v, 255);
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    PDFViewImage* four[4] = {bv.get(), bv.get(), bv.get(), bv.get()};
    PDFViewImage chans(*bv);
    // Four views of 2 x 2 pixels make 16 interleaved bytes. Each gray 0 is stored as 255 - 0 =
    // 255, full ink in CMYK terms.
    chans.composeChannels(4, four, cmyk);
    EXPECT_EQ(chans.pixels(), std::vector<ASUns8>(16, 255));
}
