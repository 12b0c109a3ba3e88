// Resampling error of every filter kind against an exact area average, beside Pillow and
// ImageMagick filters of the same kind, on Ghostscript renders and zone plates.
#include "graphics/image_scaler.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "graphics/raster_oracle.h"
#include "graphics/scaler_driver.h"

using scalerdriver::Raster;

namespace {

// Text, thin lines, a fan of rays and a grey ramp: edges at every angle and fine detail.
const char* kPage = R"(%!PS
/Helvetica findfont 26 scalefont setfont
0 0 0 setrgbcolor
20 300 moveto (Folioprep resampling: ABCDEFGHIJ 0123456789) show
/Times-Roman findfont 11 scalefont setfont
20 280 moveto (The quick brown fox jumps over the lazy dog, fine serifs and hairlines.) show
0.25 setlinewidth
0 1 40 { dup 6 mul 20 add 40 moveto 0 120 rlineto stroke pop } for
1 0 0 setrgbcolor 0.6 setlinewidth
0 5 90 { gsave 400 60 translate rotate 0 0 moveto 160 0 lineto stroke grestore } for
0 0.5 1 setrgbcolor
0 1 63 { dup 64 div setgray 20 exch 3 mul add 180 3 60 rectfill } for
showpage
)";

const char* kPrepare = R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
def pnm(path):
    a = np.asarray(Image.open(path))
    return a if a.ndim == 3 else a[..., None]
imgs = {'page_gray': pnm(d + '/page.pgm'), 'page_rgb': pnm(d + '/page.ppm')}
n = 360
y, x = np.mgrid[0:n, 0:n].astype(np.float64) - n / 2
imgs['zone'] = (127.5 + 127.5 * np.cos(np.pi * (x * x + y * y) / (1.6 * n))).round().astype(np.uint8)[..., None]
for name, a in imgs.items():
    a = np.ascontiguousarray(a)
    a.tofile(d + '/' + name + '.raw')
    print(name, a.shape[1], a.shape[0], a.shape[2])
)";

const char* kJudge = R"(
import sys, subprocess, numpy as np
from PIL import Image
d = sys.argv[1]
def weights(src, dst):
    m = np.zeros((dst, src)); s = src / dst
    for k in range(dst):
        a, b = k * s, (k + 1) * s
        for i in range(int(np.floor(a)), min(src, int(np.ceil(b)))):
            m[k, i] = max(0.0, min(b, i + 1) - max(a, i))
    return m / s
# Every kind beside the libraries' resize filters of its kind: the tent and the cubic widen
# with the reduction as Pillow's bilinear and bicubic and ImageMagick's triangle and Catrom do.
pil = {0: Image.NEAREST, 1: Image.BOX, 2: Image.BILINEAR, 3: Image.BICUBIC, 5: Image.LANCZOS}
im = {0: ['-filter', 'Point', '-resize'], 1: ['-filter', 'Box', '-resize'],
      2: ['-filter', 'Triangle', '-resize'],
      3: ['-filter', 'Catrom', '-resize'], 5: ['-filter', 'Lanczos', '-resize']}
refs = {}
for line in open(d + '/cases.txt'):
    name, w, h, ch, factor, kind, dw, dh = line.split()
    w, h, ch, kind, dw, dh = int(w), int(h), int(ch), int(kind), int(dw), int(dh)
    src = np.fromfile(d + '/' + name + '.raw', dtype=np.uint8).reshape(h, w, ch)
    ours = np.fromfile(d + '/' + name + '_' + factor + '_' + str(kind) + '.out', dtype=np.uint8).reshape(dh, dw, ch).astype(np.float64)
    if (name, factor) not in refs:
        wy, wx = weights(h, dh), weights(w, dw)
        refs[(name, factor)] = np.stack([wy @ src[..., c].astype(np.float64) @ wx.T for c in range(ch)], axis=-1)
    ref = refs[(name, factor)]
    rms = lambda a: float(np.sqrt(np.mean((a - ref) ** 2)))
    mode = 'L' if ch == 1 else 'RGB'
    pimg = Image.fromarray(src[..., 0] if ch == 1 else src, mode)
    p = pimg.resize((dw, dh), pil[kind])
    p = np.asarray(p).reshape(dh, dw, ch).astype(np.float64)
    ext = '.pgm' if ch == 1 else '.ppm'
    pimg.save(d + '/in' + ext)
    subprocess.run(['/usr/bin/convert', d + '/in' + ext] + im[kind] + ['%dx%d!' % (dw, dh), d + '/im' + ext], check=True)
    q = np.asarray(Image.open(d + '/im' + ext)).reshape(dh, dw, ch).astype(np.float64)
    reduce_diff = -1
    if kind == 1 and factor in ('2', '3'):
        r = np.asarray(pimg.reduce(int(factor))).reshape(-1, dw, ch)[:dh].astype(np.float64)
        reduce_diff = float(np.max(np.abs(r - ours)))
    # Pillow itself as the oracle: the mean and largest difference of the samples.
    print(name, factor, kind, rms(ours), rms(p), rms(q), reduce_diff,
          float(np.mean(np.abs(ours - p))), float(np.max(np.abs(ours - p))))
)";

bool loadRaw(const fptest::TempDir& dir, const std::string& name, Raster& r) {
    r.bits = 8;
    const std::string data = fptest::readFile(dir / (name + ".raw"));
    r.data.assign(data.begin(), data.end());
    return static_cast<int64_t>(r.data.size()) == r.rowBytes() * r.height;
}

} // namespace

TEST(ImageScalerQuality, ErrorsStayNearPillowAndImageMagick) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "page.ps", kPage);
    for (const char* device : {"pgmraw", "ppmraw"}) {
        const std::string out =
            (dir / (std::string("page.") + (device[1] == 'g' ? "pgm" : "ppm"))).string();
        const auto gs = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                            std::string("-sDEVICE=") + device, "-r100", "-g810x480",
                                            "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                                            "-sOutputFile=" + out, (dir / "page.ps").string()});
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
    }
    const auto prep = rasteroracle::runScript(dir, kPrepare, {dir.path().string()});
    ASSERT_EQ(prep.exitCode, 0) << prep.out;

    std::ostringstream cases;
    std::istringstream images(prep.out);
    std::string name;
    int32_t w, h, ch;
    const std::pair<std::string, float> factors[] = {
        {"2", 0.5f}, {"3", 1.0f / 3}, {"4.17", 1.0f / 4.17f}};
    while (images >> name >> w >> h >> ch) {
        Raster src;
        src.width = w;
        src.height = h;
        src.channels = ch;
        ASSERT_TRUE(loadRaw(dir, name, src)) << name;
        for (const auto& [label, factor] : factors)
            for (int32_t kind : {0, 1, 2, 3, 5}) {
                ImageScaler s;
                const auto r = scalerdriver::scale(s, src, kind, factor, factor, 0, 0, 16);
                ASSERT_EQ(r.rc, 0) << name << " " << label << " " << kind;
                rasteroracle::writeRaw(
                    dir / (name + "_" + label + "_" + std::to_string(kind) + ".out"), r.out.data);
                cases << name << " " << w << " " << h << " " << ch << " " << label << " " << kind
                      << " " << r.out.width << " " << r.out.height << "\n";
            }
    }
    fptest::writeFile(dir / "cases.txt", cases.str());
    const auto judged = rasteroracle::runScript(dir, kJudge, {dir.path().string()});
    ASSERT_EQ(judged.exitCode, 0) << judged.out;
    std::cout << judged.out;

    // Allowed excess of our RMS error over the larger of Pillow's and ImageMagick's, per kind,
    // as a factor and in levels (measured on this machine, with room for other library
    // releases). Nearest and the integer box match both libraries; a box of 4.17 rounds its
    // window up to 5 pixels; linear carries the 32-step phase quantisation (a 1/64 offset at
    // exact halves) and repeats the edge pixels where Pillow's window shrinks; the bicubic's
    // a = -1.5 rings more than Catrom's -0.5, and its window stops widening at 14 taps (a
    // reduction by 3.5); the jinc's widening of 1.15 per inverse scale blurs more than Lanczos
    // at a reduction by 2.
    const std::map<int, std::pair<double, double>> margin = {
        {0, {1.01, 0.2}}, {1, {1.7, 0.3}}, {2, {1.05, 1.8}}, {3, {2.1, 0.5}}, {5, {2.1, 0.5}}};
    std::istringstream rows(judged.out);
    std::string label;
    int kind, seen = 0;
    double ours, pillow, magick, reduceDiff, pillowMean, pillowMax;
    while (rows >> name >> label >> kind >> ours >> pillow >> magick >> reduceDiff >> pillowMean >>
           pillowMax) {
        ++seen;
        SCOPED_TRACE(name + " 1/" + label + " kind " + std::to_string(kind));
        const auto [factor, levels] = margin.at(kind);
        EXPECT_LE(ours, std::max(pillow, magick) * factor + levels);
        if (reduceDiff >= 0) {
            EXPECT_LE(reduceDiff, 1.0) << "box against Pillow's reduce";
        }
        // Sample by sample against Pillow's filter of the kind: the tent at every reduction
        // (its phases are quantised to 1/32), nearest and box where the windows agree.
        if (kind == 2 || ((kind == 0 || kind == 1) && label != "4.17")) {
            EXPECT_LE(pillowMean, 1.0) << "mean difference from Pillow";
        }
    }
    EXPECT_EQ(seen, 3 * 3 * 5);
}
