// Spreading and choking a 10,000 x 10,000 image mask by 254 pixels (one pass), from the image
// XObject to the new CCITT G4 XObject, beside scipy's Euclidean dilation and erosion of the same
// bitmap (distance_transform_edt on the padded bitmap and a threshold, timed inside Python
// without reading the file). The mask: seeded discs (radius 100 to 900 pixels), rings and
// hairlines. Counters: painted pixels of the result (ours decoded from the new image) and the
// result's side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_trfm.h"
#include "graphics/obj_bitmap.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// Both benchmarks read these constants, and the Python script receives them as arguments, so a
// change here reaches both sides.
constexpr int32_t kSide = 10000;
constexpr int32_t kRadius = 254;
// Bytes in one row, rounded up to a whole byte: (10000 + 7) / 8 gives 1250 with no padding bits.
constexpr size_t kRow = (kSide + 7) / 8;

// Rows of kRow bytes, most significant bit first, a set bit painted.
const std::string& maskBits() {
    // Built on the first call and then kept, so both benchmarks and both signs work on the same
    // bitmap. The first call comes before a timed loop, which keeps the drawing out of the
    // results.
    static const std::string bits = [] {
        std::string b(kRow * kSide, '\0');
        // Clips to the bitmap, so shapes may be centred near an edge and lines may run off it.
        // Pixel x = 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
        auto paint = [&](int32_t x, int32_t y) {
            if (x >= 0 && y >= 0 && x < kSide && y < kSide)
                b[size_t(y) * kRow + size_t(x) / 8] |= char(0x80 >> (x % 8));
        };
        // The fixed seed makes the shapes repeat from run to run. The order of the draws matters
        // too: an extra rng() call changes every later shape.
        std::mt19937 rng(105);
        for (int i = 0; i < 80; ++i) {
            const int32_t cx = int32_t(rng() % kSide), cy = int32_t(rng() % kSide);
            // Every third shape is a ring whose hole has half the radius, so r = 301 leaves a hole
            // of 150. For the others hole is 0 and the inner test below always holds, which gives
            // a full disc.
            const int32_t r = 100 + int32_t(rng() % 800), hole = (i % 3 == 0) ? r / 2 : 0;
            for (int32_t y = cy - r; y <= cy + r; ++y)
                for (int32_t x = cx - r; x <= cx + r; ++x) {
                    const int64_t d = int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy);
                    if (d <= int64_t(r) * r && d >= int64_t(hole) * hole)
                        paint(x, y);
                }
        }
        // The angle is drawn in tenths of a degree: 900 * pi / 1800 is a quarter turn. Each line
        // takes 3000 steps of one pixel length from its start and is clipped by paint.
        for (int i = 0; i < 300; ++i) {
            const double x0 = rng() % kSide, y0 = rng() % kSide, a = (rng() % 3600) * M_PI / 1800;
            for (int s = 0; s < 3000; ++s)
                paint(int32_t(x0 + s * std::cos(a)), int32_t(y0 + s * std::sin(a)));
        }
        return b;
    }();
    return bits;
}

// Counts the pixels whose bit differs from zeroPaints: with true the 0 bits count, with false the
// 1 bits. Rows start on a byte boundary and x stops at width, so padding bits at a row's end are
// not counted.
int64_t paintedPixels(const std::string& rows, int32_t width, int32_t height, bool zeroPaints) {
    const size_t row = (size_t(width) + 7) / 8;
    int64_t n = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool bit = (uint8_t(rows[size_t(y) * row + size_t(x) / 8]) >> (7 - x % 8)) & 1;
            n += bit != zeroPaints;
        }
    return n;
}

void BM_SpreadMask(benchmark::State& state) {
    costest::bindHost();
    costest::TestDoc doc;
    // An image mask paints where its samples are 0: the bitmap goes in inverted.
    std::string data = maskBits();
    for (char& c : data)
        c = char(~c);
    CosObj d = costest::dict(doc.cos());
    CosDictPutKeyString(d, "Type", costest::name(doc.cos(), "XObject"));
    CosDictPutKeyString(d, "Subtype", costest::name(doc.cos(), "Image"));
    CosDictPutKeyString(d, "Width", costest::integer(doc.cos(), kSide));
    CosDictPutKeyString(d, "Height", costest::integer(doc.cos(), kSide));
    CosDictPutKeyString(d, "BitsPerComponent", costest::integer(doc.cos(), 1));
    CosDictPutKeyString(d, "ImageMask", CosNewBoolean(doc.cos(), false, true));
    CosObj image = costest::stream(doc.cos(), data, d);
    CosObj resources = costest::dict(doc.cos());
    CosDictPutKeyString(resources, "Im1", image);
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    // The attributes are read once before the loop and serve every bitmap built in it.
    if (!pdfReadImageAttrs(image, resources, CosNewNull(), ImageDict::XObject, &attrs)) {
        state.SkipWithError("image attributes");
        return;
    }
    // One pixel per point.
    const double unit = ObjBitmap::kUnit;
    const ObjTrfm t(kSide, 0, 0, 0, kSide, 0);
    fptest::TempDir folder;
    // The sign comes from the benchmark argument: 1 spreads by 254 pixels, -1 chokes by as much.
    // As a pixel is one point wide here, the distance is 254 times the unit.
    const double distance = double(state.range(0)) * kRadius * unit;
    int64_t painted = 0;
    int32_t side = 0;
    for (auto _ : state) {
        // Each iteration gets a new source bitmap and its own copy of the distance, which is
        // passed by address. Building them is not timed; only offsetMask is.
        state.PauseTiming();
        auto b =
            ObjRef<ObjBitmap>::adopt(new ObjBitmap(attrs, image, "Im1", resources, &t, nullptr));
        double dist = distance;
        AnyInfo info;
        state.ResumeTiming();
        ObjRef<ObjBitmap> out = ObjRef<ObjBitmap>::adopt(
            b->offsetMask(&info, folder.path().c_str(), LC_Bitmap::Painted::Whole, &dist));
        // Decoding the result to count its pixels is checking work and stays outside the measured
        // time.
        state.PauseTiming();
        if (!out) {
            state.SkipWithError("no result");
            break;
        }
        const ImageAttrs& a = out->attrs();
        // The side is taken from the result, since the new mask need not have the size of the
        // source.
        side = a.width;
        // Decoded, the new mask paints where its samples are 0, as the source.
        painted = paintedPixels(costest::streamData(out->image()), a.width, a.height, true);
        state.ResumeTiming();
    }
    state.counters["painted"] = double(painted);
    state.counters["side"] = side;
}
BENCHMARK(BM_SpreadMask)
    ->ArgName("sign")
    ->Arg(1)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Hands the mask over as a raw file and reads back one line of three numbers: seconds, painted
// pixels and side. Starting Python, importing and loading the file fall outside the reported time.
void BM_SpreadMaskScipy(benchmark::State& state) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "mask.bin", maskBits());
    // The margin of R + 1 = 255 pixels gives a side of 10,510, with room for the spread and
    // unpainted surroundings for the choke. Choking spreads the unpainted part and takes the
    // complement. Distances are rounded before the comparison, so anything below 254.5 counts as
    // within 254.
    const std::string program = R"(
import sys, time
import numpy as np
from scipy.ndimage import distance_transform_edt
side, R, sign = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
bits = np.unpackbits(np.fromfile(sys.argv[1], dtype=np.uint8)).reshape(side, -1)[:, :side]
P = bits.astype(bool)
m = R + 1
start = time.perf_counter()
Q = np.zeros((side + 2 * m, side + 2 * m), bool)
Q[m:m + side, m:m + side] = P
src = Q if sign > 0 else ~Q
near = np.floor(distance_transform_edt(~src) + 0.5) <= R
out = near if sign > 0 else ~(src | near)
elapsed = time.perf_counter() - start
print(elapsed, int(out.sum()), out.shape[0])
)";
    fptest::writeFile(dir / "spread.py", program);
    double painted = 0, side = 0;
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), (dir / "spread.py").string(), (dir / "mask.bin").string(),
             std::to_string(kSide), std::to_string(kRadius), std::to_string(state.range(0))});
        const auto rows = fptest::numberRows(r.out);
        // The last line printed must hold exactly three numbers, as they are read by position
        // below.
        if (r.exitCode != 0 || rows.empty() || rows.back().size() != 3) {
            state.SkipWithError(("scipy: " + r.out).c_str());
            break;
        }
        // With UseManualTime the benchmark reports this value, in seconds, in place of the time
        // spent around the child process.
        state.SetIterationTime(rows.back()[0]);
        painted = rows.back()[1];
        side = rows.back()[2];
    }
    state.counters["painted"] = painted;
    state.counters["side"] = side;
}
BENCHMARK(BM_SpreadMaskScipy)
    ->ArgName("sign")
    ->Arg(1)
    ->Arg(-1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
