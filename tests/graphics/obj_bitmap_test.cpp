/*
 * Drives ObjBitmap with one-bit image masks built in memory and checks its geometry, the page
 * operators it writes and the new masks it makes by spreading or choking. The path through a mask
 * test starts with a pixel predicate that fills both a packed image stream and a plain byte array.
 * The bitmap works from the stream, while the byte array goes to a Python script whose distance
 * transform gives the expected pixels. Both results are then compared pixel by pixel, leaving out
 * those where rounding may tip either way. Results also go into the source's resource dictionary,
 * so key counts there depend on what ran earlier on the same mask.
 */
#include "graphics/obj_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_path.h"
#include "graphics/raster_oracle.h"
#include "graphics/support/output_context.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace graphicstest;

namespace {

// One point in object units. These are micrometres, as 25400 units come out as 72 points below, so
// S is about 352.78 and dividing an area by 1e6 gives square millimetres.
constexpr double S = ObjBitmap::kUnit;

// Takes over the raw pointer from a new expression or a factory call, so the object is released at
// the end of the scope or statement. A null result passes through as an empty reference, which the
// failure tests rely on.
template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

// The length comes from the write count, not from a terminating zero.
std::string written(const PDFContentBuf& b) {
    return std::string(b.data(), size_t(b.totalWritten()));
}

// A one-bit image mask (painted pixels given as true) in the document's resources under "Im1".
struct MaskImage {
    int32_t w, h;
    std::vector<uint8_t> painted; // one byte per pixel
    CosObj image, resources;
    ImageAttrs attrs;
    // The predicate is a plain function pointer, so a lambda passed here cannot capture. It sees x
    // from the left and y from the top row, as the image data is stored.
    MaskImage(CosDoc doc, int32_t width, int32_t height, bool inverted,
              bool (*inside)(int32_t, int32_t))
        : w(width), h(height), painted(size_t(width * height)) {
        // Rows are padded to whole bytes: 60 pixels take 8 bytes, the last 4 bits unused.
        const int32_t bpr = (w + 7) / 8;
        // Starts with nothing painted. In an image mask a 0 sample paints by default, so the blank
        // state is all ones; with Decode [1 0] a 1 sample paints and the blank state is all zeros.
        std::string data(size_t(bpr * h), char(inverted ? 0x00 : 0xFF));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (inside(x, y)) {
                    painted[size_t(y * w + x)] = 1;
                    char& c = data[size_t(y * bpr + x / 8)];
                    // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the mask
                    // 0x20. Painting sets that bit when inverted and clears it otherwise.
                    c = char(inverted ? (c | (0x80 >> (x % 8))) : (c & ~(0x80 >> (x % 8))));
                }
        CosObj d = costest::dict(doc);
        CosDictPutKeyString(d, "Type", costest::name(doc, "XObject"));
        CosDictPutKeyString(d, "Subtype", costest::name(doc, "Image"));
        CosDictPutKeyString(d, "Width", costest::integer(doc, w));
        CosDictPutKeyString(d, "Height", costest::integer(doc, h));
        CosDictPutKeyString(d, "BitsPerComponent", costest::integer(doc, 1));
        CosDictPutKeyString(d, "ImageMask", CosNewBoolean(doc, false, true));
        // Has to agree with the fill byte and bit operation above, or painted and unpainted pixels
        // swap.
        if (inverted)
            CosDictPutKeyString(d, "Decode", costest::numbers(doc, {1, 0}));
        image = costest::stream(doc, data, d);
        resources = costest::dict(doc);
        CosDictPutKeyString(resources, "Im1", image);
        pdfInitImageAttrs(&attrs);
        // A non-fatal check, because fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(pdfReadImageAttrs(image, resources, CosNewNull(), ImageDict::XObject, &attrs));
    }
    // One pixel per point, the image's bottom left at (x, y) points.
    ObjTrfm placement(double x = 0, double y = 0) const {
        // The untransformed image is a square of one point, S by S units. The scale entries are
        // therefore plain pixel counts, while the shifts need the factor S.
        return ObjTrfm(w, 0, x * S, 0, h, y * S);
    }
};

// Pixels (1 = not painted) of a decoded result image, one byte each.
std::vector<uint8_t> unpaintedOf(CosObj image, int32_t w, int32_t h) {
    // Assumes the default Decode, where a 1 bit is unpainted. Data that is too short gives an
    // empty vector, which the callers' size assertion then catches before any pixel is compared.
    const std::string data = costest::streamData(image);
    const int32_t bpr = (w + 7) / 8;
    std::vector<uint8_t> out(size_t(w * h));
    if (data.size() < size_t(bpr * h))
        return {};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out[size_t(y * w + x)] = (uint8_t(data[size_t(y * bpr + x / 8)]) >> (7 - x % 8)) & 1;
    return out;
}

// scipy's Euclidean distance transform applied pass by pass (each pass adds R + 1 pixels of
// margin; rounded halves up, as the kernel's distances): the unpainted pixels of the result and
// the pixels whose distance lies between R and R + 1 (the rounding edge).
struct Expected {
    std::vector<uint8_t> unpainted, edge;
};
// Radii are applied in order, positive ones spreading and negative ones choking. Each pass works
// on the previous pass's larger frame, and edge marks from earlier passes are carried into it.
Expected scipyPasses(const std::vector<uint8_t>& painted, int32_t w, int32_t h,
                     const std::vector<int>& radii) {
    fptest::TempDir dir;
    rasteroracle::writeRaw(dir / "in.bin", painted);
    std::string list;
    // The trailing comma is harmless, as Python accepts [254,46,].
    for (int r : radii)
        list += std::to_string(r) + ",";
    // A pixel counts as near when its distance rounds to at most R: for R = 3 an offset of (3, 1),
    // about 3.16, is near, but (3, 2), about 3.61, is not. A choke measures from the unpainted
    // pixels, margin included, so shapes also recede from the image border. Without any source
    // pixel the transform has nothing to measure to, hence the huge constant distance.
    const std::string program = R"(
import sys
import numpy as np
from scipy.ndimage import distance_transform_edt
folder, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
P = np.fromfile(folder + "/in.bin", dtype=np.uint8).reshape(h, w).astype(bool)
edge = np.zeros(P.shape, bool)
for radius in [)" + list + R"(]:
    R = abs(radius)
    m = R + 1
    Q = np.zeros((P.shape[0] + 2 * m, P.shape[1] + 2 * m), bool)
    Q[m:m + P.shape[0], m:m + P.shape[1]] = P
    E = np.zeros(Q.shape, bool)
    E[m:m + P.shape[0], m:m + P.shape[1]] = edge
    src = Q if radius > 0 else ~Q
    dist = distance_transform_edt(~src) if src.any() else np.full(Q.shape, 1e9)
    near = np.floor(dist + 0.5) <= R
    P = near if radius > 0 else ~(src | near)
    edge = E | ((dist >= R) & (dist <= R + 1))
(~P).astype(np.uint8).tofile(folder + "/out.bin")
edge.astype(np.uint8).tofile(folder + "/edge.bin")
print(P.shape[1], P.shape[0])
)";
    const fptest::RunResult r = rasteroracle::runScript(
        dir, program, {dir.path().string(), std::to_string(w), std::to_string(h)});
    // Non-fatal because the function returns a value. If the script wrote no files, the size
    // comparison in the caller is what stops the test.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Expected e;
    const std::string out = fptest::readFile(dir / "out.bin");
    const std::string edge = fptest::readFile(dir / "edge.bin");
    e.unpainted.assign(out.begin(), out.end());
    e.edge.assign(edge.begin(), edge.end());
    return e;
}

int keyCount(CosObj dict) {
    int n = 0;
    // The enumeration goes on while the callback returns true; the incremented count is above
    // zero, so it runs to the last key.
    CosObjEnum(
        dict, [](CosObj, CosObj, void* data) -> ASBool { return ++*static_cast<int*>(data) > 0; },
        &n);
    return n;
}

// Fixed colour source that ignores plate and context, so expected operator strings can be written
// out in full. Lower-case g sets the fill colour, upper-case G the stroke colour.
class Grey : public ObjLayerColor {
public:
    bool writeColor(PDFContentBuf& buffer, ObjOutputContext&, PaintSide side, int32_t,
                    int32_t) override {
        return buffer.Write(side == PaintSide::Fill ? "0.5 g\n" : "0.5 G\n");
    }
};

// A disc of radius 15 around (30, 22) joined to a block in columns 41 to 54 from row 31 down. The
// block runs to the bottom edge of the image, so spreading has to use the margin. In the 8 x 8
// image no pixel satisfies it, which does not matter where only operators are checked.
bool disc(int32_t x, int32_t y) {
    return (x - 30) * (x - 30) + (y - 22) * (y - 22) < 15 * 15 || (x > 40 && y > 30 && x < 55);
}

} // namespace

class ObjBitmapTest : public testing::Test {
protected:
    // Binds the host once for the suite, before a test creates its first document.
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjBitmapTest, PlacementBoundsAndOutline) {
    costest::TestDoc doc;
    MaskImage img(doc.cos(), 60, 40, false, disc);
    // A shift within 0.01 is no placement.
    ObjTrfm tiny(0.004, 0);
    auto b = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &tiny, nullptr));
    EXPECT_FALSE(b->pendingTransform());
    ASSERT_TRUE(b->bounds());
    // With the shift ignored the bitmap keeps the one-point square, so the right edge is S.
    EXPECT_NEAR(b->bounds()->x1, S, 1e-9);
    EXPECT_FALSE(b->hasOutline());
    EXPECT_TRUE(b->isBitmap());
    EXPECT_STREQ(b->resourceName(), "Im1");
    EXPECT_NEAR(b->area(Holes::Added), S * S / 1e6 / 2, 1e-9); // half the bounds: no exact outline

    struct Case {
        double angle;
        bool box;
    } cases[] = {{0, true}, {M_PI / 2, true}, {M_PI / 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ObjTrfm t = img.placement(100, 100);
        // Turns about the placed image's lower left corner. At 0 and 90 degrees the sides stay
        // parallel to the axes and the outline can be a box; at 45 degrees it needs a general
        // path.
        t.rotate(100 * S, 100 * S, c.angle, ObjTrfm::Applied::After);
        auto r = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, nullptr));
        ObjRef<ObjGraphic> g = own(r->toGraphic(OutlineJoin::Unite));
        ASSERT_TRUE(g);
        ASSERT_EQ(g->itemCount(), 1);
        EXPECT_EQ(dynamic_cast<ObjBox*>(g->itemAt(0)) != nullptr, c.box);
        EXPECT_NEAR(std::abs(g->area(Holes::Added)), 60 * 40 * S * S / 1e6, 0.01);
        // 10000 units are one centimetre, so one pixel per point is about 28.35 pixels per
        // centimetre, whatever the rotation.
        EXPECT_NEAR(r->resolution(), 10000 / S, 1e-9);
    }

    // A clip over the whole image is dropped; one beside it leaves no bounds; one over part of
    // it cuts bounds and outline.
    ObjTrfm t = img.placement();
    auto whole = own(new ObjGraphic(ObjRect(-10, -10, 61 * S, 41 * S)));
    auto b1 = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, whole.get()));
    EXPECT_FALSE(b1->clip());
    auto beside = own(new ObjGraphic(ObjRect(70 * S, 0, 80 * S, 10 * S)));
    auto b2 = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, beside.get()));
    EXPECT_FALSE(b2->bounds());
    auto half = own(new ObjGraphic(ObjRect(-S, -S, 30 * S, 50 * S)));
    auto b3 = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, half.get()));
    ASSERT_TRUE(b3->bounds());
    EXPECT_NEAR(b3->bounds()->x1, 30 * S, 1e-6);
    ObjRef<ObjGraphic> g3 = own(b3->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(g3);
    // The clip ends at 30 points, leaving 30 of the 60 columns over the full 40 rows.
    EXPECT_NEAR(g3->area(Holes::Added), 30 * 40 * S * S / 1e6, 0.01);
}

TEST_F(ObjBitmapTest, WritesDoInItsPlacementAndClip) {
    costest::TestDoc doc;
    MaskImage img(doc.cos(), 8, 8, false, disc);
    // The shift of 25400 units is 72 points, so it shows up as the 72 before the last 0 in the
    // expected cm operator.
    ObjTrfm t(72 * S / S, 0, 25400, 0, 36, 0); // 72 x 36 points, shifted by 72 points
    auto clip = own(new ObjGraphic(ObjRect(0, 0, 25400, 25400)));
    auto b = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, clip.get()));
    ProcessContext ctx;
    Grey grey;
    PDFContentBuf buf(nullptr, 1 << 16);
    ASSERT_TRUE(b->beginOutput(buf, ctx, {.fill = true}, 0));
    // One save for the clip and one for the placement. The clip is written first, in page
    // coordinates; after cm its rectangle would be scaled along with the image.
    EXPECT_EQ(ctx.saves(), 2);
    ASSERT_TRUE(b->writePainted(buf, ctx, grey, {}));
    ASSERT_TRUE(b->endOutput(buf, ctx, {.fill = true}));
    EXPECT_EQ(ctx.saves(), 0);
    EXPECT_EQ(written(buf), "q\n0 0 72 72 re\nW n\nq\n72 0 0 36 72 0 cm\n0.5 g\n/Im1 Do\nQ\nQ\n");

    // Trap inks: the colour is a fill colour whatever the mode, the image brackets itself.
    const int16_t inks[4] = {-1, 5000, -1, 10000};
    PDFContentBuf trap(nullptr, 1 << 16);
    ProcessContext tc;
    ASSERT_TRUE(b->writeTrap(trap, tc, inks, {}));
    const std::string text = written(trap);
    EXPECT_NE(text.find("/csP cs 0.5 1 scn\n/Im1 Do\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SCN"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "Q\nQ\n");
    EXPECT_EQ(tc.saves(), 0);
}

TEST_F(ObjBitmapTest, SpreadsAndChokesLikeScipy) {
    costest::TestDoc doc;
    const auto folder = std::filesystem::temp_directory_path();
    // The passes are the whole-pixel radii expected for the requested distance. A request of 0.2
    // pixels still gives a radius of 1, and 300 is split into 254 and 46.
    struct Case {
        const char* name;
        bool inverted;
        double pixels; // requested distance in pixels (one pixel is one point)
        std::vector<int> passes;
        bool halfClip;
    } cases[] = {
        {"spread 3", false, 3, {3}, false},
        {"choke 2", false, -2, {-2}, false},
        {"spread 5 inverted", true, 5, {5}, false},
        {"below half a pixel", false, 0.2, {1}, false},
        {"choke under a half clip", false, -3, {-3}, true},
        {"spread 300 in passes", false, 300, {254, 46}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mask per case, so its resources start with Im1 alone and the key count below
        // holds.
        MaskImage img(doc.cos(), 60, 45, c.inverted, disc);
        ObjTrfm t = img.placement(10, 20);
        // The clip keeps the image's left half (columns below 30).
        auto clip = own(new ObjGraphic(ObjRect(0, 0, 40 * S, 80 * S)));
        auto b = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t,
                                   c.halfClip ? clip.get() : nullptr));
        AnyInfo info;
        // In and out: the requested distance goes in, and the distance really applied, a whole
        // number of pixels, comes back.
        double d = c.pixels * S;
        ObjRef<ObjBitmap> out =
            own(b->offsetMask(&info, folder.c_str(), LC_Bitmap::Painted::Whole, &d));
        ASSERT_TRUE(out) << info.count();
        int total = 0;
        for (int r : c.passes)
            total += r;
        EXPECT_NEAR(d, total * S, 1e-6);
        const ImageAttrs& a = out->attrs();
        // The frame grows by R + 1 on every side per pass, for chokes too. The distance sum keeps
        // its sign but the margin adds absolute values: 254 and 46 give 255 + 47 = 302, hence a
        // width of 60 + 604 = 664.
        int32_t margin = 0;
        for (int r : c.passes)
            margin += std::abs(r) + 1;
        ASSERT_EQ(a.width, 60 + 2 * margin);
        ASSERT_EQ(a.height, 45 + 2 * margin);
        // Only the last image stays in the resources, beside the source.
        EXPECT_EQ(keyCount(img.resources), 2);
        EXPECT_EQ(CosObjGetType(CosDictGet(img.resources, ASAtomFromString(out->resourceName()))),
                  CosStream);
        // Its pixels lie on the source's grid.
        ASSERT_TRUE(out->bounds());
        // For the spread by 3 the margin is 4, so the left edge moves from 10 to 6 points and the
        // top from 65 to 69.
        EXPECT_NEAR(out->bounds()->x0, (10 - margin) * S, 0.01);
        EXPECT_NEAR(out->bounds()->y1, (20 + 45 + margin) * S, 0.01);
        // The clip ends at 40 points and the image starts at 10, so columns from 30 on are cleared
        // before the reference runs. The choke then also eats in from column 29, while the frame
        // keeps the full 60 columns plus margins.
        std::vector<uint8_t> source = img.painted;
        if (c.halfClip)
            for (int32_t y = 0; y < 45; ++y)
                for (int32_t x = 30; x < 60; ++x)
                    source[size_t(y * 60 + x)] = 0;
        const Expected e = scipyPasses(source, 60, 45, c.passes);
        const std::vector<uint8_t> got = unpaintedOf(out->image(), a.width, a.height);
        ASSERT_EQ(got.size(), e.unpainted.size());
        int apart = 0;
        // Pixels on the rounding edge may differ between the two distance calculations and are not
        // counted.
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != e.unpainted[i] && !e.edge[i])
                ++apart;
        EXPECT_EQ(apart, 0);
        CosObj info2 =
            CosDictGet(CosDictGet(CosStreamDict(out->image()), ASAtomFromString("KRVS_Tools")),
                       ASAtomFromString("TrapInfo"));
        // Each pass marks its image with its own distance.
        EXPECT_NEAR(ASFixedToFloat(CosFixedValue(CosDictGet(info2, ASAtomFromString("TW")))),
                    c.passes.back(), 0.001);
    }
}

TEST_F(ObjBitmapTest, SpreadFaults) {
    costest::TestDoc doc;
    MaskImage img(doc.cos(), 20, 20, false, disc);
    const auto folder = std::filesystem::temp_directory_path();
    // No resolution: a collapsed placement ends with warning 323, no endless passes.
    ObjTrfm flat(0, 0, 0, 0, 20, 0);
    auto b = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &flat, nullptr));
    AnyInfo info;
    double d = 1000;
    EXPECT_FALSE(own(b->offsetMask(&info, folder.c_str(), LC_Bitmap::Painted::Whole, &d)));
    int severity = 0;
    uint16_t code = 0;
    // Reads the last message, as others may come before it.
    info.getMessage(info.count() - 1, &severity, &code);
    EXPECT_EQ(code, 323);
    // A folder that cannot take the scratch file: warning 57, nothing left behind.
    ObjTrfm t = img.placement();
    auto ok = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, nullptr));
    AnyInfo info2;
    double d2 = S;
    EXPECT_FALSE(
        own(ok->offsetMask(&info2, "/nonexistent/folder", LC_Bitmap::Painted::Whole, &d2)));
    info2.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 57);
    // Checked before the successful runs below, since those add images to the same resources.
    EXPECT_EQ(keyCount(img.resources), 1);
    // No scratch file stays in the folder after a run.
    fptest::TempDir dir;
    // A private, initially empty folder, so any file found afterwards was left by the run.
    double d3 = 2 * S;
    EXPECT_TRUE(own(ok->offsetMask(nullptr, dir.path().c_str(), LC_Bitmap::Painted::Whole, &d3)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Opposite distances give opposite trap widths.
    double d4 = -2 * S;
    ObjRef<ObjBitmap> choked =
        own(ok->offsetMask(nullptr, dir.path().c_str(), LC_Bitmap::Painted::Whole, &d4));
    ASSERT_TRUE(choked);
    EXPECT_NEAR(d4, -2 * S, 1e-9);
}

// Results 65,000 pixels wide or more are written with Flate (the fax coder takes narrower
// rows); both decode to scipy's dilation.
TEST_F(ObjBitmapTest, VeryWideSpreadsAreFlateEncoded) {
    costest::TestDoc doc;
    fptest::TempDir dir;
    struct Case {
        int32_t width;
        const char* filter;
    };
    // A radius of 1 adds 2 pixels on each side, so the results are 64994 and 65004 pixels wide,
    // just either side of the limit.
    for (const Case& c : {Case{64990, "CCITTFaxDecode"}, Case{65000, "FlateDecode"}}) {
        SCOPED_TRACE(c.width);
        // Paints 66 single pixels in the middle row, at columns 0, 997 and so on up to 64805, so
        // the far end of the wide rows is covered too. Each dot's rounded spread by 1 is a 3 x 3
        // block, as the diagonal distance 1.41 rounds to 1.
        MaskImage img(doc.cos(), c.width, 3, false,
                      [](int32_t x, int32_t y) { return y == 1 && x % 997 == 0; });
        ObjTrfm t = img.placement();
        auto b = own(new ObjBitmap(img.attrs, img.image, "Im1", img.resources, &t, nullptr));
        AnyInfo info;
        double d = 1 * S;
        ObjRef<ObjBitmap> out =
            own(b->offsetMask(&info, dir.path().c_str(), LC_Bitmap::Painted::Whole, &d));
        ASSERT_TRUE(out) << info.count();
        const ImageAttrs& a = out->attrs();
        ASSERT_EQ(a.width, c.width + 4);
        ASSERT_EQ(a.height, 3 + 4);
        CosObj filter = CosDictGet(CosStreamDict(out->image()), ASAtomFromString("Filter"));
        // Comparing the whole list also makes sure that no second filter is chained.
        EXPECT_EQ(costest::nameList(filter), std::vector<std::string>{c.filter});
        const Expected e = scipyPasses(img.painted, c.width, 3, {1});
        const std::vector<uint8_t> got = unpaintedOf(out->image(), a.width, a.height);
        ASSERT_EQ(got.size(), e.unpainted.size());
        int apart = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != e.unpainted[i] && !e.edge[i])
                ++apart;
        EXPECT_EQ(apart, 0);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}
