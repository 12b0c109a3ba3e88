#include "graphics/document_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "graphics/obj_page_graphics.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/optimize_para.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/support/doc_fixture.h"
#include "raster_oracle.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Page 1: a JPEG RGB photo and a Flate gray ramp drawn at 300 ppi, a 4-pixel image, the gray
// ramp again at 150 ppi. Page 2: an RGB image with a colour key (its white disc shows the black
// square beneath) at 300 ppi. Made by reportlab from Pillow images.
void makeImageDocument(const fptest::TempDir& dir, const fs::path& file) {
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np
from PIL import Image
from reportlab import rl_config
rl_config.useA85 = 0
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
d, out = sys.argv[1], sys.argv[2]
x = np.linspace(0, 255, 600)
rgb = np.zeros((600, 600, 3), np.uint8)
rgb[..., 0] = x[None, :]
rgb[..., 1] = x[:, None]
rgb[..., 2] = 128
Image.fromarray(rgb).save(d + '/photo.jpg', quality=92)
gray = Image.fromarray(((x[None, :] + x[:, None]) / 2).astype(np.uint8), 'L')
tiny = Image.fromarray(np.full((4, 4), 90, np.uint8), 'L')
keyed = rgb.copy()
yy, xx = np.mgrid[0:600, 0:600]
keyed[(xx - 300) ** 2 + (yy - 300) ** 2 < 150 ** 2] = 255
c = canvas.Canvas(out, pagesize=(612, 792))
c.drawImage(d + '/photo.jpg', 36, 500, width=144, height=144)
ramp = ImageReader(gray)
c.drawImage(ramp, 300, 500, width=144, height=144)
c.drawImage(ImageReader(tiny), 500, 500, width=20, height=20)
c.drawImage(ramp, 36, 100, width=288, height=288)
c.showPage()
c.setFillColorRGB(0, 0, 0)
c.rect(36, 400, 144, 144, fill=1, stroke=0)
c.drawImage(ImageReader(Image.fromarray(keyed)), 36, 400, width=144, height=144,
            mask=[250, 255, 250, 255, 250, 255])
c.showPage()
c.save()
)",
                                           {dir.path().string(), file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

struct ListedImage {
    int page = 0, width = 0, height = 0, bpc = 0;
    std::string enc;
};

std::vector<ListedImage> listImages(const fs::path& file) {
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::vector<ListedImage> out;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 2)
            continue; // header and rule
        std::istringstream f(line);
        ListedImage i;
        std::string num, type, color, comp;
        f >> i.page >> num >> type >> i.width >> i.height >> color >> comp >> i.bpc >> i.enc;
        if (type == "image")
            out.push_back(i);
    }
    return out;
}

// The images of a saved result as pdfimages writes them, out-NNN.png in dir (those of an
// earlier result removed first); false when pdfimages failed. warnings: what it said.
bool extractPngImages(const fptest::TempDir& dir, const fs::path& result,
                      std::string* warnings = nullptr) {
    for (const auto& old : fs::directory_iterator(dir.path()))
        if (old.path().filename().string().rfind("out-", 0) == 0)
            fs::remove(old.path());
    const auto r =
        fptest::runProgram({"pdfimages", "-png", result.string(), (dir / "out").string()});
    if (warnings)
        *warnings = r.out;
    return r.exitCode == 0;
}

double meanDifference(const doctest::Gray& a, const doctest::Gray& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1e9;
    double sum = 0;
    for (size_t k = 0; k < a.pixels.size(); ++k)
        sum += std::abs(int(a.pixels[k]) - int(b.pixels[k]));
    return sum / double(a.pixels.size());
}

// A figure of /proc/self/status in KiB (0 where the kernel gives none).
long statusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

struct ResampleRun {
    explicit ResampleRun(const fs::path& source) : on(source) {
        installDocumentResampler();
        x = std::make_unique<PDFToolX>(*on.tool);
    }
    doctest::ToolOnFile on;
    std::unique_ptr<PDFToolX> x;
    // Box to 150 ppi above 225 ppi for colour and gray, bitmaps off.
    bool resample(PDFToolX::ResampleMode mode, int32_t* count, int32_t compression = 0,
                  AnyAbort* abort = nullptr) {
        return x->resampleImages(0, x->numPages() - 1, mode, count, 3, 3, 0, 150, 225, 150, 225,
                                 1200, 1800, compression, 80, compression, 80, 0, abort, nullptr);
    }
};

// Optimise settings: colour and gray boxed to 150 ppi above 225 ppi.
OptimizePara boxedTo150() {
    OptimizePara para;
    para.colorMode = para.grayMode = 3;
    para.colorReso = para.grayReso = 150;
    para.colorThresh = para.grayThresh = 225;
    return para;
}

} // namespace

TEST(DocumentResampler, OptimiseModeReplacesTheImagesByResampledOnes) {
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf", result = dir / "optimised.pdf";
    makeImageDocument(dir, source);
    const std::vector<ListedImage> before = listImages(source);
    ASSERT_GE(before.size(), 4u);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count))
        << doctest::messages(run.on.info);
    // The photo, the ramp (judged by its 150 ppi placement: not resampled) and the keyed image.
    EXPECT_EQ(count, 2) << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    const std::vector<ListedImage> after = listImages(result);
    ASSERT_EQ(after.size(), before.size());
    std::multiset<std::string> sizes;
    for (size_t k = 0; k < after.size(); ++k) {
        SCOPED_TRACE(k);
        sizes.insert(std::to_string(after[k].width) + "x" + std::to_string(after[k].height) + " " +
                     after[k].enc);
        EXPECT_EQ(after[k].bpc, 8);
    }
    // 600 pixels at 300 ppi to 150 ppi: 300; the JPEG source stays JPEG (compression auto), the
    // keyed one Flate; the ramp (listed per placement) drawn at 150 ppi too and the tiny image
    // keep their size.
    EXPECT_EQ(sizes.count("300x300 jpeg"), 1u);
    EXPECT_EQ(sizes.count("300x300 image"), 1u);
    EXPECT_EQ(sizes.count("600x600 image"), 2u);
    EXPECT_EQ(sizes.count("4x4 image"), 1u);
    // No marker and no alternate stays behind.
    const std::string json = doctest::qpdfJson(result);
    EXPECT_EQ(json.find("KRVSRes"), std::string::npos);
    EXPECT_EQ(json.find("KRVS_ViewAlternate"), std::string::npos);
    // The pages look as before; the keyed disc still shows the black square beneath.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const doctest::Gray a = doctest::renderGray(source, page, 72);
        const doctest::Gray b = doctest::renderGray(result, page, 72);
        EXPECT_LT(meanDifference(a, b), 1.5);
    }
    const doctest::Gray keyed = doctest::renderGray(result, 2, 72);
    ASSERT_GT(keyed.width, 100);
    // The disc's centre: (36 + 72, 792 - 400 - 72) points.
    EXPECT_LT(keyed.at(108, 792 - 472), 40);
}

TEST(DocumentResampler, ViewModeAddsAlternatesAndKeepsTheImages) {
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf", result = dir / "view.pdf";
    makeImageDocument(dir, source);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::View, &count))
        << doctest::messages(run.on.info);
    EXPECT_EQ(count, 2);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    const std::string json = doctest::qpdfJson(result);
    EXPECT_EQ(json.find("KRVSRes"), std::string::npos);
    EXPECT_NE(json.find("KRVS_ViewAlternate"), std::string::npos);
    // The page images keep their full size.
    std::multiset<int> widths;
    for (const ListedImage& i : listImages(result))
        widths.insert(i.width);
    EXPECT_GE(widths.count(600), 3u);
}

TEST(DocumentResampler, FailuresAndAbortLeaveNoMarkers) {
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf", result = dir / "aborted.pdf";
    makeImageDocument(dir, source);
    {
        // Without an engine the run is an error, never a success.
        ResampleRun run(source);
        setImageResampler(nullptr);
        int32_t count = 7;
        EXPECT_FALSE(run.resample(PDFToolX::ResampleMode::Optimise, &count));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(run.on.info.hasErrors());
        installDocumentResampler();
    }
    // Stopped after the first page: what was marked goes again.
    ResampleRun run(source);
    AnyAbort abort([](void*) -> uint16_t { return 1; }, nullptr);
    int32_t count = 0;
    run.resample(PDFToolX::ResampleMode::Optimise, &count, 0, &abort);
    EXPECT_EQ(count, 0);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
    EXPECT_EQ(doctest::checkAll(result), "");
}

TEST(DocumentResampler, FilterKindsAndRecompression) {
    struct Case {
        int32_t mode;
        double scale;
        bool oneBit;
        int32_t kind;
    };
    const Case cases[] = {
        {5, 0.05, false, 1}, {5, 0.3, false, 5}, {5, 0.6, false, 3}, {7, 0.05, false, 1},
        {7, 0.3, false, 5},  {1, 0.4, false, 1}, {1, 0.6, false, 3}, {1, 0.6, true, 0},
        {2, 0.6, false, 0},  {3, 0.6, false, 1}, {4, 0.6, false, 2}, {4, 0.2, false, 2},
        {4, 0.05, false, 1}, {6, 0.6, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalerKindFor(c.mode, c.scale, c.oneBit), c.kind)
            << c.mode << ' ' << c.scale << ' ' << c.oneBit;
    // Optimise mode with Flate for everything: the JPEG photo stays JPEG (never recompressed
    // from DCT), the 150 ppi ramp is not recompressed either (already Flate).
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf", result = dir / "flate.pdf";
    makeImageDocument(dir, source);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count, 1))
        << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    int jpeg = 0;
    for (const ListedImage& i : listImages(result))
        jpeg += i.enc == "jpeg";
    EXPECT_EQ(jpeg, 0); // resampled with Flate asked for
}

TEST(DocumentResampler, OptimizeRunsTheImageStep) {
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf", result = dir / "run.pdf";
    makeImageDocument(dir, source);
    ResampleRun run(source);
    OptimizePara para = boxedTo150();
    para.removeInvisible = para.removeOutside = false;
    para.colorRefilter = para.grayRefilter = false;
    para.bitmapRefilter = false;
    std::vector<int32_t> steps;
    const bool ok = run.x->optimize(
        0, run.x->numPages() - 1, para, nullptr, nullptr, nullptr,
        [](int32_t step, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(step); },
        &steps);
    EXPECT_TRUE(ok) << doctest::messages(run.on.info);
    EXPECT_EQ(steps, std::vector<int32_t>{100100});
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    // Resample on, refilter off: resampled images are written without a filter.
    int unfiltered = 0;
    for (const ListedImage& i : listImages(result))
        unfiltered += i.width == 300 && i.enc == "image";
    EXPECT_GE(unfiltered, 1);

    // The big steps in their order, each announced; a PDF/VT tree would leave the page steps
    // out (none here). Thumbnails go first.
    installPageGraphics();
    ResampleRun again(source);
    OptimizePara all = para;
    all.removeThumbnails = true;
    all.convertOn = true;
    all.shrinkOn = true;
    all.textType1 = true;
    steps.clear();
    EXPECT_TRUE(again.x->optimize(
        0, again.x->numPages() - 1, all, nullptr, nullptr, nullptr,
        [](int32_t step, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(step); },
        &steps))
        << doctest::messages(again.on.info);
    EXPECT_EQ(steps, (std::vector<int32_t>{100106, 100100, 100104, 100103, 100102}));
}

namespace {

// One page by reportlab (a gray square on the page, a black square far outside it), then
// pikepdf adds comments named "KRVS:Mine" and "Other" and one without a name, Metadata on the
// catalog and the page, and PieceInfo with an entry of ours and a foreign one on both.
void makeCommentedDocument(const fptest::TempDir& dir, const fs::path& file) {
    const auto r = rasteroracle::runScript(dir, R"(
import sys, pikepdf
from reportlab import rl_config
rl_config.useA85 = 0
rl_config.pageCompression = 0
from reportlab.pdfgen import canvas
d, out = sys.argv[1], sys.argv[2]
c = canvas.Canvas(d + '/plain.pdf', pagesize=(612, 792))
c.setFillGray(0.5)
c.rect(100, 100, 200, 200, fill=1, stroke=0)
c.setFillGray(0)
c.rect(2000, 2000, 50, 50, fill=1, stroke=0)
c.showPage()
c.save()
pdf = pikepdf.open(d + '/plain.pdf')
def note(name):
    a = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text,
                           Rect=[400, 600, 420, 620], Contents=pikepdf.String('note'))
    if name:
        a.NM = pikepdf.String(name)
    return pdf.make_indirect(a)
page = pdf.pages[0].obj
page.Annots = pikepdf.Array([note('KRVS:Mine'), note('Other'), note(None)])
def piece():
    return pikepdf.Dictionary(KRVS_Tools=pikepdf.Dictionary(LastModified=pikepdf.String('D:2026')),
                              Foreign=pikepdf.Dictionary(LastModified=pikepdf.String('D:2026')))
for owner in (pdf.Root, page):
    owner.Metadata = pdf.make_stream(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"/>')
    owner.PieceInfo = piece()
pdf.save(out)
)",
                                           {dir.path().string(), file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// What pikepdf sees of the page: comment names ("-" for none), whether Metadata is on the
// catalog and the page, the PieceInfo keys of both, and whether the content still draws at
// 2000.
std::string commentedState(const fptest::TempDir& dir, const fs::path& file) {
    const auto r = rasteroracle::runScript(dir, R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0].obj
names = [str(a.NM) if '/NM' in a else '-' for a in page.get('/Annots', [])]
def keys(o):
    return ','.join(sorted(k[1:] for k in o.PieceInfo.keys())) if '/PieceInfo' in o else '-'
contents = page.Contents
content = b''.join(c.read_bytes() for c in contents) if isinstance(contents, pikepdf.Array) \
    else contents.read_bytes()
print(' '.join(names) or 'none', '/Metadata' in pdf.Root, '/Metadata' in page,
      keys(pdf.Root), keys(page), b'2000' in content)
)",
                                           {file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

TEST(DocumentResampler, OptimizeRemovesCommentsPrivateDataAndOutsideObjects) {
    fptest::TempDir dir;
    const fs::path source = dir / "commented.pdf";
    makeCommentedDocument(dir, source);
    ASSERT_EQ(commentedState(dir, source),
              "KRVS:Mine Other - True True Foreign,KRVS_Tools Foreign,KRVS_Tools True");
    struct Case {
        bool ours, others, privateData, outside;
        std::vector<int32_t> steps;
        const char* state;
    };
    const Case cases[] = {
        // Ours only: names beginning with "KRVS:" go.
        {true,
         false,
         false,
         false,
         {100105},
         "Other - True True Foreign,KRVS_Tools "
         "Foreign,KRVS_Tools True"},
        // The others only: foreign and unnamed comments go.
        {false,
         true,
         false,
         false,
         {100105},
         "KRVS:Mine True True Foreign,KRVS_Tools "
         "Foreign,KRVS_Tools True"},
        // Both: every comment.
        {true,
         true,
         false,
         false,
         {100105},
         "none True True Foreign,KRVS_Tools "
         "Foreign,KRVS_Tools True"},
        // Private data: Metadata and the foreign PieceInfo entries of catalog and page.
        {false,
         false,
         true,
         false,
         {100108},
         "KRVS:Mine Other - False False KRVS_Tools "
         "KRVS_Tools True"},
        // Objects outside the page leave the content; the page looks the same.
        {false,
         false,
         false,
         true,
         {100101},
         "KRVS:Mine Other - True True Foreign,KRVS_Tools "
         "Foreign,KRVS_Tools False"},
        {true,
         true,
         true,
         true,
         {100105, 100108, 100101},
         "none False False KRVS_Tools "
         "KRVS_Tools False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ResampleRun run(source);
        OptimizePara para;
        para.colorResample = para.grayResample = para.bitmapResample = false;
        para.colorRefilter = para.grayRefilter = para.bitmapRefilter = false;
        para.removeTovanexComments = c.ours;
        para.removeThirdPartyComments = c.others;
        para.removePrivateData = c.privateData;
        para.removeInvisible = false;
        para.removeOutside = c.outside;
        std::vector<int32_t> steps;
        EXPECT_TRUE(run.x->optimize(
            0, 0, para, nullptr, nullptr, nullptr,
            [](int32_t step, void* data) {
                static_cast<std::vector<int32_t>*>(data)->push_back(step);
            },
            &steps))
            << doctest::messages(run.on.info);
        EXPECT_EQ(doctest::codes(run.on.info), std::vector<int>{});
        EXPECT_EQ(steps, c.steps);
        const fs::path result = dir / "result.pdf";
        doctest::saveCopy(*run.on.tool, result);
        EXPECT_EQ(doctest::checkAll(result), "");
        EXPECT_EQ(commentedState(dir, result), c.state);
        const doctest::Gray a = doctest::renderGray(source, 1, 36);
        const doctest::Gray b = doctest::renderGray(result, 1, 36);
        EXPECT_LT(meanDifference(a, b), 0.5);
    }
}

namespace {

// A 600 x 600 image stream of the given dictionary entries and samples.
CosObj imageStream(CosDoc c, const std::string& data, int bits, CosObj space, bool mask = false) {
    using namespace costest;
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, 600));
    CosDictPutKeyString(attrs, "Height", integer(c, 600));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, bits));
    if (mask)
        CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(c, false, true));
    else
        CosDictPutKeyString(attrs, "ColorSpace", space);
    return stream(c, data, attrs);
}

bool inDisc(int x, int y) {
    return (x - 300) * (x - 300) + (y - 300) * (y - 300) < 150 * 150;
}

// One page with an image of every class: 16-bit gray, Indexed, an image mask, 1-bit gray, RGB
// with an SMask carrying Matte, 16-bit RGB with a colour key over a black square.
void makeClassDocument(const fs::path& file) {
    using namespace costest;
    bindHost();
    TestDoc doc(1);
    CosDoc c = doc.cos();
    std::string gray16, indexed, bits, rgb, alpha, rgb16;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const int v = (x + y) * 65535 / 1198;
            gray16 += char(v >> 8);
            gray16 += char(v & 255);
            indexed += char((x / 150 + y / 150) % 4);
            rgb += char(x * 255 / 599);
            rgb += char(y * 255 / 599);
            rgb += char(128);
            alpha += char(inDisc(x, y) ? 255 : 128);
            for (int k = 0; k < 3; ++k) {
                const int s = inDisc(x, y) ? 65535 : (k == 0 ? x : y) * 60000 / 599;
                rgb16 += char(s >> 8);
                rgb16 += char(s & 255);
            }
        }
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; x += 8) {
            int byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = byte << 1 | (inDisc(x + b, y) ? 0 : 1);
            bits += char(byte);
        }
    CosObj palette = CosNewArray(c, false, 4);
    CosArrayPut(palette, 0, name(c, "Indexed"));
    CosArrayPut(palette, 1, name(c, "DeviceRGB"));
    CosArrayPut(palette, 2, integer(c, 3));
    CosArrayPut(palette, 3,
                CosNewString(c, false, "\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12));
    CosObj smask = imageStream(c, alpha, 8, name(c, "DeviceGray"));
    CosDictPutKeyString(smask, "Matte", numbers(c, {0, 0, 0}));
    CosObj matte = imageStream(c, rgb, 8, name(c, "DeviceRGB"));
    CosDictPutKeyString(matte, "SMask", smask);
    CosObj keyed = imageStream(c, rgb16, 16, name(c, "DeviceRGB"));
    CosDictPutKeyString(keyed, "Mask", numbers(c, {65000, 65535, 65000, 65535, 65000, 65535}));
    CosObj xobjects = dict(c);
    CosDictPutKeyString(xobjects, "G16", imageStream(c, gray16, 16, name(c, "DeviceGray")));
    CosDictPutKeyString(xobjects, "Ix", imageStream(c, indexed, 8, palette));
    CosDictPutKeyString(xobjects, "Mk", imageStream(c, bits, 1, CosNewNull(), true));
    CosDictPutKeyString(xobjects, "Bw", imageStream(c, bits, 1, name(c, "DeviceGray")));
    CosDictPutKeyString(xobjects, "Mt", matte);
    CosDictPutKeyString(xobjects, "Ky", keyed);
    CosObj resources = dict(c);
    CosDictPutKeyString(resources, "XObject", xobjects);
    CosDictPutKeyString(doc.page(0), "Resources", resources);
    // Colour and gray at 300 ppi (600 pixels over 144 points), bitmaps at 600 ppi.
    doctest::setContents(doc, 0,
                         "q 144 0 0 144 36 600 cm /G16 Do Q q 144 0 0 144 200 600 cm /Ix Do Q "
                         "0 0 1 rg q 72 0 0 72 380 600 cm /Mk Do Q q 72 0 0 72 470 600 cm /Bw Do Q "
                         "q 144 0 0 144 36 400 cm /Mt Do Q 0 g 200 400 144 144 re f "
                         "q 144 0 0 144 200 400 cm /Ky Do Q");
    doc.save(file);
}

// Page 1: a CMYK photo Ghostscript distilled as DCT at 300 ppi and a 1-bit drawing as CCITT G4
// at 600 ppi; page 2: an RGB JPEG 2000 image (Pillow) at 300 ppi, added by pikepdf.
void makeGhostscriptDocument(const fptest::TempDir& dir, const fs::path& file) {
    const auto made = rasteroracle::runScript(dir, R"(
import sys, subprocess, numpy as np, pikepdf
from PIL import Image
d = sys.argv[1]
y, x = np.mgrid[0:600, 0:600]
cmyk = np.stack([x * 255 // 599, y * 255 // 599, (x + y) * 255 // 1198,
                 ((x // 100 + y // 100) % 2) * 60], axis=-1).astype(np.uint8)
open(d + '/cmyk.raw', 'wb').write(cmyk.tobytes())
bits = ((x - 300) ** 2 + (y - 300) ** 2 < 200 ** 2) ^ ((x // 40 + y // 40) % 2 == 0)
open(d + '/bits.raw', 'wb').write(np.packbits(bits, axis=1).tobytes())
open(d + '/page.ps', 'w').write('''%!PS
<< /PageSize [612 792] >> setpagedevice
gsave 36 500 translate 144 144 scale /DeviceCMYK setcolorspace
<< /ImageType 1 /Width 600 /Height 600 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
   /ImageMatrix [600 0 0 -600 0 600] /DataSource (''' + d + '''/cmyk.raw) (r) file >> image
grestore
gsave 300 500 translate 72 72 scale /DeviceGray setcolorspace
<< /ImageType 1 /Width 600 /Height 600 /BitsPerComponent 1 /Decode [0 1]
   /ImageMatrix [600 0 0 -600 0 600] /DataSource (''' + d + '''/bits.raw) (r) file >> image
grestore
showpage
''')
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '--permit-file-read=' + d + '/',
                '-sDEVICE=pdfwrite', '-dAutoFilterColorImages=false',
                '-dColorImageFilter=/DCTEncode', '-dDownsampleColorImages=false',
                '-dColorConversionStrategy=/LeaveColorUnchanged',
                '-dMonoImageFilter=/CCITTFaxEncode', '-dDownsampleMonoImages=false',
                '-sOutputFile=' + d + '/distilled.pdf', d + '/page.ps'], check=True)
rgb = np.stack([x * 255 // 599, y * 255 // 599, np.full_like(x, 128)], axis=-1).astype(np.uint8)
Image.fromarray(rgb).save(d + '/photo.jp2', quality_mode='dB', quality_layers=[45])
pdf = pikepdf.open(d + '/distilled.pdf')
page = pdf.add_blank_page(page_size=(612, 792))
jpx = pikepdf.Stream(pdf, open(d + '/photo.jp2', 'rb').read())
jpx.Type, jpx.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
jpx.Width, jpx.Height, jpx.Filter = 600, 600, pikepdf.Name.JPXDecode
jpx.ColorSpace, jpx.BitsPerComponent = pikepdf.Name.DeviceRGB, 8
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(J=jpx))
page.obj.Contents = pdf.make_stream(b'q 144 0 0 144 36 500 cm /J Do Q')
pdf.save(sys.argv[2])
)",
                                              {dir.path().string(), file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

// cairo's page: an opaque RGB photo (Flate RGB), a photo with an alpha ramp (an SMask) and a
// gray ramp drawn twice, at 300 and at 600 ppi, all 600 x 600, over a dark blue square.
void makeCairoDocument(const fptest::TempDir& dir, const fs::path& file) {
    const auto made = rasteroracle::runScript(dir, R"(
import sys, cairo, numpy as np
y, x = np.mgrid[0:600, 0:600]
def surface(fmt, argb):
    s = cairo.ImageSurface(fmt, 600, 600)
    a = np.ndarray((600, s.get_stride() // 4), np.uint32, s.get_data())
    a[:, :600] = argb
    s.mark_dirty()
    return s
r, g = (x * 255 // 599).astype(np.uint32), (y * 255 // 599).astype(np.uint32)
photo = surface(cairo.FORMAT_RGB24, (0xFF << 24) | (r << 16) | (g << 8) | 128)
alpha = (255 - x * 200 // 599).astype(np.uint32)
pre = lambda c: c * alpha // 255
faded = surface(cairo.FORMAT_ARGB32, (alpha << 24) | (pre(255 - r) << 16) | (pre(g) << 8) | pre(60))
v = ((x + y) * 255 // 1198).astype(np.uint32)
ramp = surface(cairo.FORMAT_RGB24, (0xFF << 24) | (v << 16) | (v << 8) | v)
pdf = cairo.PDFSurface(sys.argv[1], 612, 792)
cr = cairo.Context(pdf)
def draw(s, px, py, size):
    cr.save()
    cr.translate(px, py)
    cr.scale(size / 600.0, size / 600.0)
    cr.set_source_surface(s, 0, 0)
    cr.paint()
    cr.restore()
cr.set_source_rgb(0, 0, 0.5)
cr.rectangle(300, 36, 200, 200)
cr.fill()
draw(photo, 36, 36, 144)
draw(faded, 320, 56, 144)
draw(ramp, 36, 400, 144)
draw(ramp, 300, 400, 72)
pdf.show_page()
pdf.finish()
)",
                                              {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

} // namespace

TEST(DocumentResampler, EveryImageClass) {
    fptest::TempDir dir;
    const fs::path source = dir / "classes.pdf", result = dir / "classes-out.pdf";
    makeClassDocument(source);
    ASSERT_EQ(doctest::checkAll(source), "");
    ResampleRun run(source);
    int32_t count = 0;
    // Colour and gray bicubic to 150 ppi above 225; bitmaps nearest to 300 above 450.
    ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 5, 5, 2, 150,
                                      225, 150, 225, 300, 450, 0, 80, 0, 80, 0, nullptr, nullptr))
        << doctest::messages(run.on.info);
    EXPECT_EQ(count, 5) << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    const auto r = fptest::runProgram({"pdfimages", "-list", result.string()});
    // page num type width height color comp bpc ...: in drawing order.
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2) {
            std::istringstream f(line);
            std::string page, num, type, width, height, color, comp, bpc;
            f >> page >> num >> type >> width >> height >> color >> comp >> bpc;
            rows.push_back(type + " " + width + "x" + height + " " + color + " " + bpc);
        }
    const std::vector<std::string> want = {
        "image 300x300 gray 8", // 16 bits to 8
        "image 300x300 rgb 8",  // Indexed, expanded for bicubic
        "stencil 300x300 - 1",  // image mask, nearest
        "image 300x300 gray 1", // 1-bit gray
        "image 600x600 rgb 8",  // Matte: never resampled
        "smask 600x600 gray 8",
        "image 300x300 rgb 8", // colour-keyed, 16 to 8 bits
    };
    EXPECT_EQ(rows, want) << r.out << count << doctest::messages(run.on.info);
    // The keyed disc still shows the black square; the rest looks as before.
    const doctest::Gray a = doctest::renderGray(source, 1, 72);
    const doctest::Gray b = doctest::renderGray(result, 1, 72);
    EXPECT_LT(meanDifference(a, b), 2.0);
    ASSERT_GT(b.width, 300);
    EXPECT_LT(b.at(272, 792 - 472), 40);
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
}

TEST(DocumentResampler, TallImagesAreReadInBands) {
    // 200 x 5000 pixels (8 and 16 bits) drawn at 300 ppi: read in bands of 1152 rows, the
    // box to 150 ppi equals numpy-style 2 x 2 block means within a level.
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        using namespace costest;
        bindHost();
        fptest::TempDir dir;
        const fs::path source = dir / "tall.pdf";
        const int w = 200, h = 5000;
        auto level = [](int x, int y) { return (x * 7 + y * 3) % 256; };
        {
            TestDoc doc(1);
            CosDoc c = doc.cos();
            std::string data;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    data += char(level(x, y));
                    if (bits == 16)
                        data += char(level(x, y));
                }
            CosObj attrs = dict(c);
            CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
            CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
            CosDictPutKeyString(attrs, "Width", integer(c, w));
            CosDictPutKeyString(attrs, "Height", integer(c, h));
            CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, bits));
            CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceGray"));
            CosObj xobjects = dict(c);
            CosDictPutKeyString(xobjects, "Tall", stream(c, data, attrs));
            CosObj resources = dict(c);
            CosDictPutKeyString(resources, "XObject", xobjects);
            CosDictPutKeyString(doc.page(0), "Resources", resources);
            doctest::setContents(doc, 0, "q 48 0 0 1200 36 36 cm /Tall Do Q");
            doc.save(source);
        }
        ResampleRun run(source);
        int32_t count = 0;
        ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::View, &count, 3, 3, 0, 150,
                                          225, 150, 225, 1200, 1800, 3, 80, 3, 80, 0, nullptr,
                                          nullptr))
            << doctest::messages(run.on.info);
        ASSERT_EQ(count, 1);
        PDPage pd = PDDocAcquirePage(run.on.tool->getPDDoc(), 0);
        CosObj image = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(PDPageGetCosObj(pd), "Resources"), "XObject"),
            "Tall");
        PDPageRelease(pd);
        CosObj alternate = CosDictGetKeyString(image, "KRVS_ViewAlternate");
        ASSERT_EQ(CosObjGetType(alternate), CosStream);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(alternate, "Width")), w / 2);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(alternate, "Height")), h / 2);
        const std::string out = streamData(alternate);
        ASSERT_EQ(out.size(), size_t(w / 2) * (h / 2));
        int worst = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const double mean = (level(2 * x, 2 * y) + level(2 * x + 1, 2 * y) +
                                     level(2 * x, 2 * y + 1) + level(2 * x + 1, 2 * y + 1)) /
                                    4.0;
                const int got = uint8_t(out[size_t(y) * (w / 2) + size_t(x)]);
                worst = std::max(worst, int(std::lround(std::abs(got - mean))));
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(DocumentResampler, OneBitImagesOfSeveralColorantsAreScaledPlaneByPlane) {
    // 600 x 600 1-bit images at 600 ppi in DeviceCMYK, in a two-colorant DeviceN and in
    // DeviceRGB. Each plane is made of 2 x 2 blocks, so nearest sampling to 300 ppi must give
    // one pixel per block whatever its phase; pikepdf reads the samples back and numpy
    // compares them. RGB has no colorant planes: the scaler refuses it (4096) and the image
    // stays.
    using namespace costest;
    bindHost();
    fptest::TempDir dir;
    const fs::path source = dir / "bits.pdf", result = dir / "bits-out.pdf";
    auto plane = [](int c, int x, int y) {
        return ((x / 2) * (c + 1) + (y / 2) * (5 - c)) / 9 % 2;
    };
    auto packed = [&](int n) {
        std::string data;
        for (int y = 0; y < 600; ++y) {
            int bits = 0, used = 0;
            for (int x = 0; x < 600; ++x)
                for (int c = 0; c < n; ++c) {
                    bits = bits << 1 | plane(c, x, y);
                    if (++used == 8) {
                        data += char(bits);
                        bits = used = 0;
                    }
                }
            if (used)
                data += char(bits << (8 - used));
        }
        return data;
    };
    {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj fnAttrs = dict(c);
        CosDictPutKeyString(fnAttrs, "FunctionType", integer(c, 4));
        CosDictPutKeyString(fnAttrs, "Domain", numbers(c, {0, 1, 0, 1}));
        CosDictPutKeyString(fnAttrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
        CosObj names = CosNewArray(c, false, 2);
        CosArrayPut(names, 0, name(c, "Spot1"));
        CosArrayPut(names, 1, name(c, "Spot2"));
        CosObj deviceN = CosNewArray(c, false, 4);
        CosArrayPut(deviceN, 0, name(c, "DeviceN"));
        CosArrayPut(deviceN, 1, names);
        CosArrayPut(deviceN, 2, name(c, "DeviceCMYK"));
        CosArrayPut(deviceN, 3, stream(c, "{0 0}", fnAttrs));
        CosObj xobjects = dict(c);
        CosDictPutKeyString(xobjects, "K4", imageStream(c, packed(4), 1, name(c, "DeviceCMYK")));
        CosDictPutKeyString(xobjects, "N2", imageStream(c, packed(2), 1, deviceN));
        CosDictPutKeyString(xobjects, "R3", imageStream(c, packed(3), 1, name(c, "DeviceRGB")));
        CosObj resources = dict(c);
        CosDictPutKeyString(resources, "XObject", xobjects);
        CosDictPutKeyString(doc.page(0), "Resources", resources);
        doctest::setContents(doc, 0,
                             "q 72 0 0 72 36 600 cm /K4 Do Q q 72 0 0 72 136 600 cm /N2 Do Q "
                             "q 72 0 0 72 236 600 cm /R3 Do Q");
        doc.save(source);
    }
    ASSERT_EQ(doctest::checkAll(source), "");
    ResampleRun run(source);
    int32_t count = 0;
    run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 0, 0, 2, 150, 225, 150,
                          225, 300, 450, 0, 80, 0, 80, 0, nullptr, nullptr);
    EXPECT_EQ(count, 2) << doctest::messages(run.on.info);
    EXPECT_EQ(doctest::codes(run.on.info), std::vector<int>{1701})
        << doctest::messages(run.on.info);
    EXPECT_NE(doctest::messages(run.on.info).find("Image Scaler (1000)"), std::string::npos);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np, pikepdf
pdf = pikepdf.open(sys.argv[1])
xobjects = pdf.pages[0].Resources.XObject
for key, n in (('/K4', 4), ('/N2', 2), ('/R3', 3)):
    im = xobjects[key]
    w, h = int(im.Width), int(im.Height)
    bits = np.unpackbits(np.frombuffer(im.read_bytes(), np.uint8).reshape(h, -1), axis=1)
    samples = bits[:, :w * n].reshape(h, w, n)
    y, x = np.mgrid[0:h, 0:w]
    scale = 600 // w
    wrong = 0
    for c in range(n):
        X, Y = x * scale, y * scale
        want = ((X // 2) * (c + 1) + (Y // 2) * (5 - c)) // 9 % 2
        wrong += int((samples[:, :, c] != want).sum())
    print(key[1:], w, h, int(im.BitsPerComponent), wrong)
)",
                                           {result.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "K4 300 300 1 0\nN2 300 300 1 0\nR3 600 600 1 0\n");
    const doctest::Gray a = doctest::renderGray(source, 1, 72);
    const doctest::Gray b = doctest::renderGray(result, 1, 72);
    EXPECT_LT(meanDifference(a, b), 2.0);
}

TEST(DocumentResampler, GhostscriptAndJpeg2000SourcesOfEveryFilter) {
    // Ghostscript distils a CMYK photo as DCT and a 1-bit drawing as CCITT G4; pikepdf adds a
    // page with a JPEG 2000 image that Pillow encoded. All at 300 ppi (bitmaps 600), boxed to
    // 150 (bitmaps nearest to 300): JPEG stays JPEG and CCITT stays CCITT when no filter is
    // asked for; with Flate asked for, every one is rewritten with it. The pages look as
    // before.
    fptest::TempDir dir;
    const fs::path source = dir / "gs.pdf", result = dir / "gs-out.pdf";
    makeGhostscriptDocument(dir, source);
    ASSERT_EQ(doctest::checkAll(source), "");
    std::vector<std::string> before;
    for (const ListedImage& i : listImages(source))
        before.push_back(std::to_string(i.width) + " " + std::to_string(i.bpc) + " " + i.enc);
    ASSERT_EQ(before, (std::vector<std::string>{"600 8 jpeg", "600 1 ccitt", "600 8 jpx"}));
    struct Case {
        int32_t compression;
        std::vector<std::string> after;
    } cases[] = {
        // The JPEG 2000 image keeps its own filter at compression 0; that encoder's output
        // is judged elsewhere, here only its size.
        {0, {"300 8 jpeg", "300 1 ccitt", "300 8"}},
        {1, {"300 8 image", "300 1 image", "300 8 image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        ResampleRun run(source);
        int32_t count = 0;
        EXPECT_TRUE(run.x->resampleImages(
            0, 1, PDFToolX::ResampleMode::Optimise, &count, 3, 3, 2, 150, 225, 150, 225, 300, 450,
            c.compression, 80, c.compression, 80, c.compression == 0 ? 0 : 1, nullptr, nullptr))
            << doctest::messages(run.on.info);
        doctest::saveCopy(*run.on.tool, result);
        EXPECT_EQ(doctest::checkAll(result), "");
        std::vector<std::string> after;
        for (const ListedImage& i : listImages(result))
            after.push_back(std::to_string(i.width) + " " + std::to_string(i.bpc) +
                            (after.size() == 2 && c.compression == 0 ? "" : " " + i.enc));
        EXPECT_EQ(after, c.after) << count << doctest::messages(run.on.info);
        for (int page : {1, 2}) {
            const doctest::Gray a = doctest::renderGray(source, page, 72);
            const doctest::Gray b = doctest::renderGray(result, page, 72);
            EXPECT_LT(meanDifference(a, b), 2.0) << page;
        }
    }
}

TEST(DocumentResampler, RecordsOfAPdfVtDocumentAreReachedThroughTheirTree) {
    // Four pages by reportlab, each a gray ramp at 300 ppi, in two records of two pages; a
    // comment "KRVS:Note" on the first page of each record. The optimise run over the first
    // page with the record tree: every record's images are resampled, the comment goes from
    // the same page of both records, and the page steps (content, bitmaps) are left out.
    fptest::TempDir dir;
    const fs::path source = dir / "vt.pdf", result = dir / "vt-out.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, numpy as np
from PIL import Image
from reportlab import rl_config
rl_config.useA85 = 0
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
x = np.linspace(0, 255, 600)
for p in range(4):
    ramp = ((x[None, :] + x[:, None] * (p + 1) / 4) / 2).astype(np.uint8)
    c.drawImage(ImageReader(Image.fromarray(ramp, 'L')), 36, 500, width=144, height=144)
    c.showPage()
c.save()
)",
                                              {source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ResampleRun run(source);
    PDFTool& tool = *run.on.tool;
    ASSERT_TRUE(tool.createDPartRoot());
    ASSERT_TRUE(tool.addDPartRange(0, 1));
    ASSERT_TRUE(tool.addDPartRange(2, 3));
    const double color[3] = {1, 0, 0}, rect[4] = {400, 600, 420, 620};
    for (int32_t page : {0, 2})
        ASSERT_TRUE(tool.addNote(page, "KRVS:Note", "t", "note", 4, color, rect));
    std::unique_ptr<DPartNode> tree = tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    OptimizePara para = boxedTo150();
    para.removeTovanexComments = true;
    para.removeInvisible = true;
    para.convertOn = true;
    std::vector<int32_t> steps;
    EXPECT_TRUE(run.x->optimize(
        0, 0, para, nullptr, nullptr, tree.get(),
        [](int32_t step, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(step); },
        &steps))
        << doctest::messages(run.on.info);
    EXPECT_EQ(steps, (std::vector<int32_t>{100105, 100100}));
    doctest::saveCopy(tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    std::vector<int> widths;
    for (const ListedImage& i : listImages(result))
        widths.push_back(i.width);
    EXPECT_EQ(widths, (std::vector<int>{300, 300, 300, 300}));
    const auto r = rasteroracle::runScript(dir, R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(' '.join(str(len(p.obj.get('/Annots', []))) for p in pdf.pages), '/DPartRoot' in pdf.Root)
)",
                                           {result.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "0 0 0 0 True\n");
    for (int page = 1; page <= 4; ++page) {
        const doctest::Gray a = doctest::renderGray(source, page, 72);
        const doctest::Gray b = doctest::renderGray(result, page, 72);
        EXPECT_LT(meanDifference(a, b), 1.5) << page;
    }
}

TEST(DocumentResampler, LargeResultsGoThroughAScratchFile) {
    // With a spill limit of 20,000 bytes every result of the class document is written strip
    // by strip to a scratch file: the images decode to the same samples as when held in
    // memory, and no scratch file is left.
    fptest::TempDir dir;
    const fs::path source = dir / "classes.pdf";
    makeClassDocument(source);
    std::vector<std::string> decoded;
    for (const int64_t limit : {kResampleSpillLimit, int64_t(20000)}) {
        SCOPED_TRACE(limit);
        setResampleSpillLimit(limit);
        ResampleRun run(source);
        const fs::path temp = run.on.tool->getTempFolder().osPath();
        int32_t count = 0;
        const bool ok =
            run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 5, 5, 2, 150, 225,
                                  150, 225, 300, 450, 0, 80, 0, 80, 0, nullptr, nullptr);
        setResampleSpillLimit(kResampleSpillLimit);
        EXPECT_TRUE(ok) << doctest::messages(run.on.info);
        EXPECT_EQ(count, 5);
        const fs::path result = dir / ("spill" + std::to_string(limit) + ".pdf");
        doctest::saveCopy(*run.on.tool, result);
        EXPECT_EQ(doctest::checkAll(result), "");
        const auto r = rasteroracle::runScript(dir, R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
for key, im in sorted(pdf.pages[0].Resources.XObject.items()):
    print(key, int(im.Width), hashlib.md5(im.read_bytes()).hexdigest())
)",
                                               {result.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        decoded.push_back(r.out);
        if (!temp.empty() && fs::exists(temp)) {
            for (const auto& e : fs::directory_iterator(temp)) {
                EXPECT_EQ(e.path().filename().string().rfind("KRVSRes_", 0), std::string::npos)
                    << e.path();
            }
        }
    }
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], decoded[1]);
    EXPECT_NE(decoded[0].find("/G16 300"), std::string::npos) << decoded[0];
}

TEST(DocumentResampler, AbortStopsTheOptimiseRunBetweenBigSteps) {
    // The abort answers stop from the moment the step callback has seen a given step: that
    // step is the last one announced, and no "KRVSRes" marker is left.
    fptest::TempDir dir;
    const fs::path source = dir / "images.pdf";
    makeImageDocument(dir, source);
    installPageGraphics();
    struct Case {
        int32_t stopAt;
        std::vector<int32_t> steps;
    } cases[] = {
        {100101, {100101}},
        {100100, {100101, 100100}},
        {100104, {100101, 100100, 100104}},
        {0, {100101, 100100, 100104, 100103, 100102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        ResampleRun run(source);
        OptimizePara para = boxedTo150();
        para.textType1 = true;
        para.convertOn = true;
        para.shrinkOn = true;
        struct State {
            int32_t stopAt = 0;
            bool stop = false;
            std::vector<int32_t> steps;
        } state{c.stopAt, false, {}};
        AnyAbort abort([](void* d) { return uint16_t(static_cast<State*>(d)->stop ? 1 : 0); },
                       &state);
        run.x->optimize(
            0, run.x->numPages() - 1, para, nullptr, &abort, nullptr,
            [](int32_t step, void* d) {
                auto* s = static_cast<State*>(d);
                s->steps.push_back(step);
                s->stop = s->stop || step == s->stopAt;
            },
            &state);
        EXPECT_EQ(state.steps, c.steps) << doctest::messages(run.on.info);
        const fs::path result = dir / "aborted.pdf";
        doctest::saveCopy(*run.on.tool, result);
        EXPECT_EQ(doctest::checkAll(result), "");
        EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
    }
}

// A gray image of 8,000 x 8,000 pixels in 1 MB of run-length data (64 MB of samples) re-encoded
// by the optimise run with Flate and with JPEG: the samples go to the encoder a piece at a time
// as they are decoded, never held whole, and read back (pikepdf, numpy, Pillow for the JPEG) as
// they were.
TEST(DocumentResampler, ARecompressedBombGoesThroughInPieces) {
    fptest::TempDir dir;
    const fs::path source = dir / "bomb.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, pikepdf
side = 8000
rows = []
for y in range(side):
    runs = [bytes([129, y % 256])] * (side // 128)
    if side % 128:
        runs.append(bytes([257 - side % 128, y % 256]))
    rows.append(b''.join(runs))
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
s = pikepdf.Stream(pdf, b''.join(rows) + b'\x80')
s.Type, s.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
s.Width, s.Height, s.BitsPerComponent = side, side, 8
s.ColorSpace, s.Filter = pikepdf.Name.DeviceGray, pikepdf.Name.RunLengthDecode
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(B=s))
page.obj.Contents = pdf.make_stream(b'q 540 0 0 540 36 100 cm /B Do Q')
pdf.save(sys.argv[2])
)",
                                              {dir.path().string(), source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    struct Case {
        int32_t compression;
        const char* filter;
        double within; // mean difference of the samples read back
    };
    for (const Case& c : {Case{1, "/FlateDecode", 0}, Case{2, "/DCTDecode", 3}}) {
        SCOPED_TRACE(c.filter);
        const fs::path result = dir / ("bomb-" + std::to_string(c.compression) + ".pdf");
        ResampleRun run(source);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        int32_t count = 0;
        // Resampling off, the one method for every class.
        ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 0, 0, 0,
                                          150, 225, 150, 225, 300, 450, c.compression, 80,
                                          c.compression, 80, 0, nullptr, nullptr))
            << doctest::messages(run.on.info);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(statusKiB("VmHWM:") - before, 24 * 1024);
#endif
        doctest::saveCopy(*run.on.tool, result);
        const auto check = fptest::runProgram({"qpdf", "--check", result.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        const auto read = rasteroracle::runScript(dir, R"(
import io, sys, numpy as np, pikepdf
from PIL import Image
pdf = pikepdf.open(sys.argv[1])
im = pdf.pages[0].Resources.XObject.B
if im.Filter == '/DCTDecode':
    got = np.asarray(Image.open(io.BytesIO(im.read_raw_bytes())).convert('L'))
else:
    got = np.frombuffer(im.read_bytes(), np.uint8).reshape(int(im.Height), int(im.Width))
want = (np.arange(got.shape[0]) % 256)[:, None]
print(im.Filter, got.shape[1], got.shape[0], '%.2f' % np.abs(got.astype(int) - want).mean())
)",
                                                  {result.string()});
        std::istringstream said(read.out);
        std::string filter;
        int width = 0, height = 0;
        double mean = 1e9;
        said >> filter >> width >> height >> mean;
        EXPECT_EQ(filter, c.filter) << read.out;
        EXPECT_EQ(width, 8000);
        EXPECT_EQ(height, 8000);
        EXPECT_LE(mean, c.within) << read.out;
    }
}

TEST(DocumentResampler, ARecompressionThatFailsIsReportedAndKeepsItsImage) {
    // Three unscaled gray images to be re-encoded as JPEG (gray resampling off): a plain one
    // that encodes, one 65,530 pixels wide (beyond JPEG's size limit of 65,500, the host's
    // encoder refuses it) and one whose Flate data are garbage from their first byte. The run
    // answers false with the failures in the messages; the failed images keep their streams
    // byte for byte, the good one is replaced all the same.
    fptest::TempDir dir;
    const fs::path source = dir / "encode.pdf", result = dir / "encode-out.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, zlib, numpy as np, pikepdf
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
def image(width, height, data, flate):
    s = pikepdf.Stream(pdf, data)
    s.Type, s.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
    s.Width, s.Height, s.BitsPerComponent = width, height, 8
    s.ColorSpace = pikepdf.Name.DeviceGray
    if flate:
        s.Filter = pikepdf.Name.FlateDecode
    return s
y, x = np.mgrid[0:100, 0:100]
plain = ((x + y) * 255 // 198).astype(np.uint8).tobytes()
wide = zlib.compress((np.arange(65530 * 2) % 251).astype(np.uint8).tobytes())
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
    P=image(100, 100, plain, False), W=image(65530, 2, wide, True),
    B=image(100, 100, b'\x78\x9c' + bytes(range(7, 250)), True)))
page.obj.Contents = pdf.make_stream(
    b'q 100 0 0 100 36 600 cm /P Do Q q 540 0 0 20 36 500 cm /W Do Q'
    b' q 100 0 0 100 36 300 cm /B Do Q')
pdf.save(sys.argv[2])
)",
                                              {dir.path().string(), source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ResampleRun run(source);
    int32_t count = 0;
    EXPECT_FALSE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 0, 0, 0, 150,
                                       225, 150, 225, 300, 450, 2, 80, 2, 80, 0, nullptr, nullptr));
    EXPECT_EQ(count, 1) << doctest::messages(run.on.info);
    const std::vector<int> codes = doctest::codes(run.on.info);
    // Error 3 of the re-encoding (merged, both failures), 204 with the host's encoder error.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 1) << doctest::messages(run.on.info);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 204), 1) << doctest::messages(run.on.info);
    EXPECT_NE(doctest::messages(run.on.info).find("PDFToolX::recompressImage"), std::string::npos);
    doctest::saveCopy(*run.on.tool, result);
    std::vector<std::string> after;
    for (const ListedImage& i : listImages(result))
        after.push_back(std::to_string(i.width) + " " + i.enc);
    EXPECT_EQ(after, (std::vector<std::string>{"100 jpeg", "65530 image", "100 image"}));
    // The failed images' stored bytes are those of the source.
    const auto raw = rasteroracle::runScript(dir, R"(
import sys, hashlib, pikepdf
for f in sys.argv[1:3]:
    pdf = pikepdf.open(f)
    x = pdf.pages[0].Resources.XObject
    print(' '.join(hashlib.md5(x[k].read_raw_bytes()).hexdigest() + str(x[k].get('/Filter'))
                   for k in ('/W', '/B')))
)",
                                             {source.string(), result.string()});
    ASSERT_EQ(raw.exitCode, 0) << raw.out;
    const std::string lines = raw.out;
    const size_t cut = lines.find('\n');
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(lines.substr(0, cut), lines.substr(cut + 1, lines.find('\n', cut + 1) - cut - 1));
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVS_ViewAlternate"), std::string::npos);
    const auto check = fptest::runProgram({"qpdf", "--check", result.string()});
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;
}

TEST(DocumentResampler, CairoImagesOptimisedRenderLikeTheOriginalsInGhostscript) {
    // cairo writes an opaque RGB photo (Flate RGB), a photo with an alpha ramp (an SMask) and
    // a gray ramp drawn twice, at 300 and at 600 ppi, all 600 x 600. Optimised to 150 ppi
    // (box, above 225): the photos halve, the ramp is judged by its 300 ppi placement and
    // halves too; the soft mask, no placed image of its own, keeps its size (a mask of
    // another size than its image is valid). Ghostscript and mutool render the page as
    // before: mean differences 0.015 and 0.011 levels, worst 8 x 8 blocks 0.3 and 0.5.
    fptest::TempDir dir;
    const fs::path source = dir / "cairo.pdf", result = dir / "cairo-out.pdf";
    makeCairoDocument(dir, source);
    // cairo names the image drawn twice twice in one dictionary: qpdf warns (exit 3), no error.
    ASSERT_NE(fptest::runProgram({"qpdf", "--check", source.string()}).exitCode, 2);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count))
        << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    std::multiset<std::string> sizes;
    for (const ListedImage& i : listImages(result))
        sizes.insert(std::to_string(i.width) + "x" + std::to_string(i.height));
    EXPECT_EQ(sizes.count("600x600"), 0u) << count << doctest::messages(run.on.info);
    EXPECT_GE(sizes.count("300x300"), 3u);
    const std::string listed = fptest::runProgram({"pdfimages", "-list", result.string()}).out;
    EXPECT_NE(listed.find("smask"), std::string::npos) << listed;
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
    // Mean and largest-block differences of Ghostscript's and mutool's renders at 72 dpi.
    const auto renders = rasteroracle::runScript(dir, R"(
import sys, subprocess, numpy as np
from PIL import Image
def gs(f):
    out = f + '.png'
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r72',
                    '-sOutputFile=' + out, f], check=True)
    return np.asarray(Image.open(out).convert('RGB'), np.float64)
def mu(f):
    out = f + '.mu.png'
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-o', out, f, '1'], check=True)
    return np.asarray(Image.open(out).convert('RGB'), np.float64)
for render in (gs, mu):
    a, b = render(sys.argv[1]), render(sys.argv[2])
    d = np.abs(a - b)
    h, w = d.shape[0] // 8 * 8, d.shape[1] // 8 * 8
    blocks = d[:h, :w].reshape(h // 8, 8, w // 8, 8, 3).mean(axis=(1, 3, 4))
    print(round(d.mean(), 3), round(blocks.max(), 3))
)",
                                                 {source.string(), result.string()});
    ASSERT_EQ(renders.exitCode, 0) << renders.out;
    const auto rows = fptest::numberRows(renders.out);
    ASSERT_EQ(rows.size(), 2u) << renders.out;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u) << renders.out;
        EXPECT_LT(row[0], 1.5) << renders.out; // mean over the page
        EXPECT_LT(row[1], 6.0) << renders.out; // worst 8 x 8 block
    }
}

TEST(DocumentResampler, Jpeg2000ImagesWithoutAColourSpaceTakeItFromTheirCodestream) {
    // Pillow's JPEG 2000 files (a JP2 in RGB, a bare codestream in gray, a JP2 with an alpha
    // channel) placed by pikepdf without ColorSpace and BitsPerComponent, at 300 ppi. Boxed
    // to 150 ppi: the RGB and gray ones are judged by their codestream's components and
    // halve, written with their space; the one whose data carry an alpha channel
    // (SMaskInData) is left as it is. The page renders as before.
    fptest::TempDir dir;
    const fs::path source = dir / "jpx.pdf", result = dir / "jpx-out.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, io, numpy as np, pikepdf
from PIL import Image
y, x = np.mgrid[0:600, 0:600]
rgb = np.stack([x * 255 // 599, y * 255 // 599, np.full_like(x, 90)], -1).astype(np.uint8)
def encoded(img, **kw):
    b = io.BytesIO()
    img.save(b, format='JPEG2000', quality_mode='dB', quality_layers=[48], **kw)
    return b.getvalue()
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
def jpx(data, alpha=False):
    s = pikepdf.Stream(pdf, data)
    s.Type, s.Subtype, s.Filter = pikepdf.Name.XObject, pikepdf.Name.Image, pikepdf.Name.JPXDecode
    s.Width, s.Height = 600, 600
    if alpha:
        s.SMaskInData = 1
    return s
rgba = np.dstack([rgb, (x * 255 // 599).astype(np.uint8)])
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
    C=jpx(encoded(Image.fromarray(rgb))),
    G=jpx(encoded(Image.fromarray(rgb[..., 0]), no_jp2=True)),
    A=jpx(encoded(Image.fromarray(rgba, 'RGBA')), True)))
page.obj.Contents = pdf.make_stream(
    b'q 144 0 0 144 36 600 cm /C Do Q q 144 0 0 144 236 600 cm /G Do Q'
    b' q 144 0 0 144 36 400 cm /A Do Q')
pdf.save(sys.argv[1])
)",
                                              {source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ASSERT_EQ(doctest::checkAll(source), "");
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count))
        << doctest::messages(run.on.info);
    EXPECT_EQ(count, 2) << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    std::vector<std::string> rows;
    std::istringstream in(fptest::runProgram({"pdfimages", "-list", result.string()}).out);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2) {
            std::istringstream f(line);
            std::string page, num, type, width, height, color, comp, bpc, enc;
            f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
            rows.push_back(type + " " + width + " " + color + " " + bpc + " " + enc);
        }
    EXPECT_EQ(rows, (std::vector<std::string>{"image 300 rgb 8 image", "image 300 gray 8 image",
                                              "image 600 rgb 8 jpx"}));
    const doctest::Gray a = doctest::renderGray(source, 1, 72);
    const doctest::Gray b = doctest::renderGray(result, 1, 72);
    EXPECT_LT(meanDifference(a, b), 1.5);
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
}

TEST(DocumentResampler, Jpeg2000HeadersAreReadWithinTheirBytes) {
    // Pillow's JP2 and bare codestreams give their components and depth; every prefix of
    // them gives the same answer or none (never a wrong one); a palette box, a box shorter
    // than its header and seeded garbage give none or a plain answer, reading nothing past
    // the bytes (the sanitizer build runs this too).
    fptest::TempDir dir;
    const auto made = rasteroracle::runScript(dir, R"(
import sys, io, numpy as np
from PIL import Image
d = sys.argv[1]
y, x = np.mgrid[0:40, 0:50]
g = (x * 5).astype(np.uint8)
rgb = np.dstack([g, g[::-1], g])
def save(name, img, **kw):
    img.save(d + '/' + name, format='JPEG2000', **kw)
save('rgb.jp2', Image.fromarray(rgb))
save('gray.j2k', Image.fromarray(g), no_jp2=True)
save('rgba.jp2', Image.fromarray(np.dstack([rgb, g]), 'RGBA'))
save('deep.j2k', Image.fromarray((x * 1000).astype(np.uint16), 'I;16'), no_jp2=True)
data = open(d + '/rgb.jp2', 'rb').read()
# A palette box ("pclr") put at the start of the header box's contents.
at = data.index(b'jp2h') - 4
length = int.from_bytes(data[at:at + 4], 'big')
pclr = (11).to_bytes(4, 'big') + b'pclr' + b'\0\0\0'
open(d + '/palette.jp2', 'wb').write(data[:at] + (length + 11).to_bytes(4, 'big') + b'jp2h' +
                                      pclr + data[at + 8:])
open(d + '/short-box.jp2', 'wb').write(data[:12] + (4).to_bytes(4, 'big') + b'ftyp' + data[20:])
)",
                                              {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    struct Case {
        const char* file;
        bool known;
        int components, bits;
    };
    const Case cases[] = {
        {"rgb.jp2", true, 3, 8},   {"gray.j2k", true, 1, 8},     {"rgba.jp2", true, 4, 8},
        {"deep.j2k", true, 1, 16}, {"palette.jp2", false, 0, 0}, {"short-box.jp2", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = fptest::readFile(dir / c.file);
        const std::vector<uint8_t> data(text.begin(), text.end());
        ASSERT_FALSE(data.empty());
        int components = -1, bits = -1;
        EXPECT_EQ(jpxSampleFormat(data.data(), data.size(), components, bits), c.known);
        if (c.known) {
            EXPECT_EQ(components, c.components);
            EXPECT_EQ(bits, c.bits);
        }
        // Every prefix, copied so that a read past it is caught.
        int answered = 0;
        for (size_t n = 0; n <= std::min<size_t>(data.size(), 400); ++n) {
            const std::vector<uint8_t> prefix(data.begin(), data.begin() + std::ptrdiff_t(n));
            int k = -1, b = -1;
            if (jpxSampleFormat(prefix.data(), prefix.size(), k, b)) {
                ++answered;
                EXPECT_TRUE(c.known) << n;
                EXPECT_EQ(k, c.components) << n;
                EXPECT_EQ(b, c.bits) << n;
            }
        }
        EXPECT_EQ(answered > 0, c.known);
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> junk(size_t(rng() % 120));
        for (uint8_t& v : junk)
            v = uint8_t(rng());
        if (junk.size() >= 4 && round % 2) {
            // Half of them start like a codestream, so that the SIZ reading is exercised.
            junk[0] = 0xFF, junk[1] = 0x4F, junk[2] = 0xFF, junk[3] = 0x51;
        }
        int k = -1, b = -1;
        if (jpxSampleFormat(junk.data(), junk.size(), k, b)) {
            EXPECT_TRUE(k == 1 || k == 3 || k == 4);
            EXPECT_TRUE(b >= 1 && b <= 38);
        }
    }
}

namespace {

// JPEG 2000 files for the stream reader and the run: Pillow's images, and boxes written here
// around them. Writes into the directory: deep.j2k (16-bit gray codestream), deep.jp2, rgb.jp2,
// rgba.jp2, long.jp2 (rgb.jp2 with 100 KiB of XML and a 70 KiB box of the 64-bit length form
// ahead of its header box), icc.jp2 (rgb.jp2 with a real sRGB ICC profile in its colour
// ("colr") box, behind 100 KiB of XML), palette.jp2 (a palette box in its header), cut.jp2
// (long.jp2 cut within the XML) and tail.jp2 (a last XML box of length 0, no codestream).
const char* kJpxFiles = R"(
import sys, io, numpy as np
from PIL import Image
d = sys.argv[1]
y, x = np.mgrid[0:600, 0:600]
rgb = np.stack([x * 255 // 599, y * 255 // 599, np.full_like(x, 90)], -1).astype(np.uint8)
g16 = (x * 65535 // 599).astype(np.uint16)
def encoded(img, **kw):
    b = io.BytesIO()
    img.save(b, format='JPEG2000', quality_mode='dB', quality_layers=[48], **kw)
    return b.getvalue()
def box(kind, body):
    return (len(body) + 8).to_bytes(4, 'big') + kind + body
def xlbox(kind, body):
    return (1).to_bytes(4, 'big') + kind + (len(body) + 16).to_bytes(8, 'big') + body
def ahead(data, *boxes):
    at = data.index(b'jp2h') - 4
    return data[:at] + b''.join(boxes) + data[at:]
def header_edit(data, edit):
    at = data.index(b'jp2h') - 4
    n = int.from_bytes(data[at:at + 4], 'big')
    return data[:at] + box(b'jp2h', edit(data[at + 8:at + n])) + data[at + n:]
def with_icc(header):
    c = header.index(b'colr') - 4
    n = int.from_bytes(header[c:c + 4], 'big')
    profile = open('/usr/share/color/icc/sRGB.icc', 'rb').read()
    return header[:c] + box(b'colr', b'\x02\x00\x00' + profile) + header[c + n:]
xml = box(b'xml ', b'<x>' + b'a' * 100000 + b'</x>')
files = {
    'deep.j2k': encoded(Image.fromarray(g16, 'I;16'), no_jp2=True),
    'deep.jp2': encoded(Image.fromarray(g16, 'I;16')),
    'rgb.jp2': encoded(Image.fromarray(rgb)),
    'rgba.jp2': encoded(Image.fromarray(np.dstack([rgb, rgb[..., 0]]), 'RGBA')),
}
files['long.jp2'] = ahead(files['rgb.jp2'], xml, xlbox(b'uuid', bytes(16) + b'\x01' * 70000))
files['icc.jp2'] = header_edit(ahead(files['rgb.jp2'], xml), with_icc)
files['palette.jp2'] = header_edit(files['rgb.jp2'],
                                   lambda h: box(b'pclr', b'\0\0\0') + h)
files['cut.jp2'] = files['long.jp2'][:50000]
files['tail.jp2'] = files['rgb.jp2'][:files['rgb.jp2'].index(b'jp2h') - 4] + \
    (0).to_bytes(4, 'big') + b'xml ' + b'<x/>'
for name, data in files.items():
    open(d + '/' + name, 'wb').write(data)
)";

} // namespace

TEST(DocumentResampler, Jpeg2000StreamsAreJudgedPastLongBoxes) {
    // Read in pieces of 1 to 9 bytes: the reader walks past boxes of any length to the
    // codestream, and refuses what the host's 8-bit colorant samples cannot stand for.
    fptest::TempDir dir;
    const auto made = rasteroracle::runScript(dir, kJpxFiles, {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    struct Case {
        const char* file;
        bool known;
        int components, bits;
    } cases[] = {
        {"deep.j2k", true, 1, 16},    {"deep.jp2", true, 1, 16}, {"rgb.jp2", true, 3, 8},
        {"long.jp2", true, 3, 8},     {"rgba.jp2", false, 0, 0}, {"icc.jp2", false, 0, 0},
        {"palette.jp2", false, 0, 0}, {"cut.jp2", false, 0, 0},  {"tail.jp2", false, 0, 0},
    };
    std::mt19937 rng(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string data = fptest::readFile(dir / c.file);
        size_t at = 0;
        auto read = [&](uint8_t* to, size_t n) {
            const size_t k = std::min({n, data.size() - at, size_t(1 + rng() % 9)});
            std::memcpy(to, data.data() + at, k);
            at += k;
            return k;
        };
        int components = -1, bits = -1;
        EXPECT_EQ(jpxStreamFormat(read, components, bits), c.known);
        if (c.known) {
            EXPECT_EQ(components, c.components);
            EXPECT_EQ(bits, c.bits);
        }
    }
    // The old reader of the first 64 KiB could not tell the long file.
    const std::string longFile = fptest::readFile(dir / "long.jp2");
    int k = 0, b = 0;
    EXPECT_FALSE(jpxSampleFormat(reinterpret_cast<const uint8_t*>(longFile.data()), 65536, k, b));
}

TEST(DocumentResampler, Jpeg2000ImagesOfSixteenBitsAndLongHeadersAreResampled) {
    // At 300 ppi, boxed to 150 ppi: a 16-bit gray codestream without ColorSpace, a 16-bit JP2
    // saying DeviceGray and BitsPerComponent 16 (which JPEG 2000 data ignore), and an RGB JP2
    // whose header lies behind 170 KiB of other boxes are read as the 8-bit samples the host
    // decodes them to and halve. An RGB JP2 with an ICC profile and an RGBA one (no
    // SMaskInData), both without ColorSpace, stay as they are, without an error. The page
    // renders as before.
    fptest::TempDir dir;
    const auto made = rasteroracle::runScript(dir, kJpxFiles, {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path source = dir / "jpx.pdf", result = dir / "jpx-out.pdf";
    const auto placed = rasteroracle::runScript(dir, R"(
import sys, pikepdf
d = sys.argv[1]
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
def jpx(name, **extra):
    s = pikepdf.Stream(pdf, open(d + '/' + name, 'rb').read())
    s.Type, s.Subtype, s.Filter = pikepdf.Name.XObject, pikepdf.Name.Image, pikepdf.Name.JPXDecode
    s.Width, s.Height = 600, 600
    for k, v in extra.items():
        s[pikepdf.Name('/' + k)] = v
    return s
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
    D=jpx('deep.j2k'),
    E=jpx('deep.jp2', ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=16),
    L=jpx('long.jp2'), I=jpx('icc.jp2'), A=jpx('rgba.jp2')))
page.obj.Contents = pdf.make_stream(
    b'q 144 0 0 144 36 600 cm /D Do Q q 144 0 0 144 236 600 cm /E Do Q'
    b' q 144 0 0 144 436 600 cm /L Do Q q 144 0 0 144 36 400 cm /I Do Q'
    b' q 144 0 0 144 236 400 cm /A Do Q')
pdf.save(sys.argv[2])
)",
                                                {dir.path().string(), source.string()});
    ASSERT_EQ(placed.exitCode, 0) << placed.out;
    ASSERT_EQ(doctest::checkAll(source), "");
    auto listed = [](const fs::path& file) {
        std::vector<std::string> rows;
        std::istringstream in(fptest::runProgram({"pdfimages", "-list", file.string()}).out);
        std::string line;
        for (int n = 0; std::getline(in, line); ++n)
            if (n >= 2) {
                std::istringstream f(line);
                std::string page, num, type, width, height, color, comp, bpc, enc;
                f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
                // poppler's own complaints about bare codestreams come between the rows.
                if (page == "1")
                    rows.push_back(type + " " + width + " " + color + " " + bpc + " " + enc);
            }
        return rows;
    };
    const std::vector<std::string> before = listed(source);
    ASSERT_EQ(before.size(), 5u);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count))
        << doctest::messages(run.on.info);
    EXPECT_EQ(count, 3) << doctest::messages(run.on.info);
    EXPECT_EQ(doctest::messages(run.on.info), "");
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    EXPECT_EQ(listed(result),
              (std::vector<std::string>{"image 300 gray 8 image", "image 300 gray 8 image",
                                        "image 300 rgb 8 image", before[3], before[4]}));
    const doctest::Gray a = doctest::renderGray(source, 1, 72);
    const doctest::Gray b = doctest::renderGray(result, 1, 72);
    EXPECT_LT(meanDifference(a, b), 1.5);
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
}

TEST(DocumentResampler, ColourKeysOfDeepJpeg2000ImagesAreBroughtToEightBits) {
    // Gray ramps (16-bit JPEG 2000, kept clear of the keys) with a disc of one value under a
    // colour-key Mask array, each over a black square, at 300 ppi, boxed to 150 ppi. The keys of
    // a 16-bit codestream count in its units (39800 .. 40200 around the disc's 40000); after
    // the run the samples are 8-bit and so are the keys (155 .. 157), whether the image says
    // DeviceGray (K) or leaves its space to the codestream (N); an 8-bit JPEG 2000 image keeps
    // its keys (B). An RGBA JPEG 2000 image with keys, whose samples the reader refuses to
    // judge, stays as it is (U). Rendered by mutool and Ghostscript the discs show the black
    // beneath, the ramps are as before.
    fptest::TempDir dir;
    const fs::path source = dir / "keyed.pdf", result = dir / "keyed-out.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, io, numpy as np, pikepdf
from PIL import Image
y, x = np.mgrid[0:600, 0:600]
disc = (x - 300) ** 2 + (y - 300) ** 2 < 150 ** 2
deep = (x * 30000 // 599).astype(np.uint16)
deep[disc] = 40000
shallow = (x * 117 // 599).astype(np.uint8)
shallow[disc] = 156
rgb = np.stack([x * 255 // 599, y * 255 // 599, np.full_like(x, 90), np.full_like(x, 255)],
               -1).astype(np.uint8)
def encoded(img, **kw):
    b = io.BytesIO()
    img.save(b, format='JPEG2000', **kw)
    return b.getvalue()
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
def jpx(data, keys, **extra):
    s = pikepdf.Stream(pdf, data)
    s.Type, s.Subtype, s.Filter = pikepdf.Name.XObject, pikepdf.Name.Image, pikepdf.Name.JPXDecode
    s.Width, s.Height, s.Mask = 600, 600, pikepdf.Array(keys)
    for k, v in extra.items():
        s[pikepdf.Name('/' + k)] = v
    return s
page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
    K=jpx(encoded(Image.fromarray(deep, 'I;16')), [39800, 40200],
          ColorSpace=pikepdf.Name.DeviceGray),
    N=jpx(encoded(Image.fromarray(deep, 'I;16'), no_jp2=True), [39800, 40200]),
    B=jpx(encoded(Image.fromarray(shallow, 'L')), [150, 160], ColorSpace=pikepdf.Name.DeviceGray),
    U=jpx(encoded(Image.fromarray(rgb, 'RGBA')), [0, 10, 0, 10, 0, 255],
          ColorSpace=pikepdf.Name.DeviceRGB)))
page.obj.Contents = pdf.make_stream(
    b'0 g 36 600 144 144 re 236 600 144 144 re 436 600 144 144 re f'
    b' q 144 0 0 144 36 600 cm /K Do Q q 144 0 0 144 236 600 cm /N Do Q'
    b' q 144 0 0 144 436 600 cm /B Do Q q 144 0 0 144 36 400 cm /U Do Q')
pdf.save(sys.argv[1])
)",
                                              {source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ASSERT_EQ(doctest::checkAll(source), "");
    const std::vector<ListedImage> before = listImages(source);
    ASSERT_EQ(before.size(), 4u);
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.resample(PDFToolX::ResampleMode::Optimise, &count))
        << doctest::messages(run.on.info);
    EXPECT_EQ(count, 3) << doctest::messages(run.on.info);
    EXPECT_EQ(doctest::messages(run.on.info), "");
    doctest::saveCopy(*run.on.tool, result);
    EXPECT_EQ(doctest::checkAll(result), "");
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
    const std::vector<ListedImage> after = listImages(result);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].width, 300) << i;
        EXPECT_EQ(after[i].bpc, 8) << i;
        EXPECT_EQ(after[i].enc, "image") << i;
    }
    EXPECT_EQ(after[3].width, 600);
    EXPECT_EQ(after[3].enc, "jpx");
    // Keys as stored, then per renderer and keyed image: the share of disc pixels (3 pixels in
    // from its edge) that show the black beneath, and the mean difference to the original's
    // render outside it (3 pixels out; inside the image's edge). The original is judged by
    // mutool's render: neither renderer applies colour keys to JPEG 2000 data of 16 bits, and
    // Ghostscript misreads a bare codestream without ColorSpace.
    const auto judged = rasteroracle::runScript(dir, R"(
import sys, subprocess, numpy as np, pikepdf
from PIL import Image
src, out = sys.argv[1], sys.argv[2]
kept = pikepdf.open(out)
res = kept.pages[0].obj.Resources.XObject
for name in ('/K', '/N', '/B', '/U'):
    print(' '.join(str(int(v)) for v in res[name].Mask))
def gs(f):
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pnggray', '-r72',
                    '-sOutputFile=' + f + '.png', f], check=True)
    return np.asarray(Image.open(f + '.png').convert('L'), np.float64)
def mu(f):
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-c', 'gray', '-o', f + '.mu.png', f, '1'],
                   check=True)
    return np.asarray(Image.open(f + '.mu.png').convert('L'), np.float64)
yy, xx = np.mgrid[0:792, 0:612]
a = mu(src)
for render in (mu, gs):
    b = render(out)
    for left in (36, 236, 436):
        cx, cy = left + 72, 792 - 672
        d = np.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
        inside = d < 33
        box = (np.abs(xx + 0.5 - cx) < 70) & (np.abs(yy + 0.5 - cy) < 70)
        outside = box & (d > 39)
        print((b[inside] < 16).mean(), np.abs(a - b)[outside].mean())
)",
                                                {source.string(), result.string()});
    ASSERT_EQ(judged.exitCode, 0) << judged.out;
    const auto rows = fptest::numberRows(judged.out);
    ASSERT_EQ(rows.size(), 10u) << judged.out;
    EXPECT_EQ(rows[0], (std::vector<double>{155, 157})) << judged.out;
    EXPECT_EQ(rows[1], (std::vector<double>{155, 157})) << judged.out;
    EXPECT_EQ(rows[2], (std::vector<double>{150, 160})) << judged.out;
    EXPECT_EQ(rows[3], (std::vector<double>{0, 10, 0, 10, 0, 255})) << judged.out;
    for (size_t r = 4; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 2u) << judged.out;
        EXPECT_GT(rows[r][0], 0.999) << "row " << r << "\n" << judged.out;
        EXPECT_LT(rows[r][1], 1.5) << "row " << r << "\n" << judged.out;
    }
}

TEST(DocumentResampler, AbsurdSizesAndBrokenStreamsLeaveTheirImages) {
    // Images drawn far above the threshold whose dictionaries claim sizes no data back up, or
    // whose data do not decode, one a page: 100,000 x 100,000 RGB of 16 bits (60 GB of
    // samples, 12 bytes stored), 2^31 - 1 pixels wide, 3,000 x 3,000 gray with 100 bytes,
    // garbage Flate data, a Height of 0. The two of sizes no image has, the broken and the empty
    // one get no buffer of their claimed size and keep their stored bytes; the short data are
    // read padded with 0 and resampled as any image is, as is the good image on the first page;
    // no marker is left, and the file passes qpdf --check.
    fptest::TempDir dir;
    const fs::path source = dir / "absurd.pdf", result = dir / "absurd-out.pdf";
    const char* kKeys = "('/H', '/W', '/S', '/B', '/Z')";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, numpy as np, pikepdf
pdf = pikepdf.new()
def image(width, height, data, space='/DeviceGray', bits=8, flate=False):
    s = pikepdf.Stream(pdf, data)
    s.Type, s.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
    s.Width, s.Height, s.BitsPerComponent = width, height, bits
    s.ColorSpace = pikepdf.Name(space)
    if flate:
        s.Filter = pikepdf.Name.FlateDecode
    return s
y, x = np.mgrid[0:600, 0:600]
good = ((x + y) * 255 // 1198).astype(np.uint8).tobytes()
# One image a page, each drawn 10 points wide (the wide one 500 by 0.1).
for name, img, cm in (
        ('/G', image(600, 600, good), b'144 0 0 144'),
        ('/H', image(100000, 100000, bytes(12), '/DeviceRGB', 16), b'10 0 0 10'),
        ('/W', image(2147483647, 1, bytes(100)), b'500 0 0 0.1'),
        ('/S', image(3000, 3000, bytes(100)), b'10 0 0 10'),
        ('/B', image(600, 600, b'\x78\x9c' + bytes(range(7, 250)), flate=True), b'144 0 0 144'),
        ('/Z', image(600, 0, bytes(10)), b'10 0 0 10')):
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary({name: img}))
    page.obj.Contents = pdf.make_stream(b'q ' + cm + b' 36 600 cm ' + name.encode() + b' Do Q')
pdf.save(sys.argv[1])
)",
                                              {source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ResampleRun run(source);
    int32_t count = 0;
    run.resample(PDFToolX::ResampleMode::Optimise, &count);
    EXPECT_EQ(count, 2) << doctest::messages(run.on.info);
    const std::string said = doctest::messages(run.on.info);
    // The page's walk refuses the pages of the 60 GB, the too wide and the empty image as
    // every run refuses them (warning 200, the pages are left out); the broken data end their
    // read (1700).
    EXPECT_EQ(said, "1 200 /H Do (an image of 100000 x 100000 pixels, more than the 65,536 on a "
                    "side that the host's engine draws)\n"
                    "1 200 /W Do (an image of 2147483647 x 1 pixels, more than the 65,536 on a "
                    "side that the host's engine draws)\n"
                    "1 200 /Z Do (an image whose Width and Height are no positive whole "
                    "numbers)\n"
                    "1 1700 Image Scaler (0)\n");
    doctest::saveCopy(*run.on.tool, result);
    const auto raw = rasteroracle::runScript(dir, std::string(R"(
import sys, hashlib, pikepdf
for f in sys.argv[1:3]:
    pdf = pikepdf.open(f)
    x = {k: v for p in pdf.pages for k, v in p.Resources.XObject.items()}
    print(' '.join(hashlib.md5(x[k].read_raw_bytes()).hexdigest() + str(x[k].Width)
                   for k in )") + kKeys + R"())
    print(x['/G'].Width)
)",
                                             {source.string(), result.string()});
    ASSERT_EQ(raw.exitCode, 0) << raw.out;
    std::istringstream lines(raw.out);
    std::string before, goodBefore, after, goodAfter;
    std::getline(lines, before);
    std::getline(lines, goodBefore);
    std::getline(lines, after);
    std::getline(lines, goodAfter);
    // H, W, B and Z as they were; S resampled (21 pixels wide).
    auto words = [](const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    };
    const std::vector<std::string> was = words(before), now = words(after);
    ASSERT_EQ(was.size(), 5u) << before;
    ASSERT_EQ(now.size(), 5u) << after;
    for (size_t k : {0, 1, 3, 4})
        EXPECT_EQ(now[k], was[k]) << k;
    EXPECT_EQ(now[2].substr(32), "21");
    EXPECT_EQ(goodBefore, "600");
    EXPECT_EQ(goodAfter, "300");
    EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
    const auto check = fptest::runProgram({"qpdf", "--check", result.string()});
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;
}

TEST(DocumentResampler, EveryClassDecodesAndRendersAfterBothModes) {
    // The documents of every image class, made by reportlab (DCT RGB, Flate gray, a colour key
    // of 8 bits), by the Cos layer (16-bit gray, Indexed, image mask, 1-bit gray, SMask with
    // Matte, a colour key of 16 bits), by Ghostscript (DCT CMYK, CCITT G4, with a JPEG 2000
    // page) and by cairo (Flate RGB, SMask, one image drawn at two sizes); each run in view
    // mode (alternates beside the images) and in optimise mode (the images replaced).
    // Colour and gray bicubic to 150 ppi above 225, bitmaps nearest to 300 above 450.
    // Afterwards qpdf, mutool and Ghostscript accept the file, no marker is left, `mutool
    // extract` decodes every image object to a file of its listed size (in view mode the
    // source's objects and one alternate per resampled image), and Ghostscript and mutool
    // each render every page as they rendered the original, judged where the two agree on
    // the original (within 16 levels): mean difference below 1.5 levels, worst 8 x 8 block
    // below 40 (a keyed edge moves by a pixel under nearest neighbour; a keyed area turned
    // opaque differs by up to 255). On the result they agree at least as widely: Ghostscript
    // 10.00 ignores the colour key of the 16-bit image, and honours it once it is 8-bit.
    using Maker = void (*)(const fptest::TempDir&, const fs::path&);
    struct Doc {
        const char* name;
        Maker make;
        int pages;
    } docs[] = {
        {"reportlab", [](const fptest::TempDir& d, const fs::path& f) { makeImageDocument(d, f); },
         2},
        {"cos", [](const fptest::TempDir&, const fs::path& f) { makeClassDocument(f); }, 1},
        {"ghostscript", makeGhostscriptDocument, 2},
        {"cairo", makeCairoDocument, 1},
    };
    for (const Doc& doc : docs) {
        fptest::TempDir dir;
        const fs::path source = dir / (std::string(doc.name) + ".pdf");
        doc.make(dir, source);
        if (HasFatalFailure())
            return;
        for (const bool view : {true, false}) {
            SCOPED_TRACE(std::string(doc.name) + (view ? " view" : " optimise"));
            const fs::path result =
                dir / (std::string(doc.name) + (view ? "-view" : "-opt") + ".pdf");
            ResampleRun run(source);
            int32_t count = 0;
            EXPECT_TRUE(run.x->resampleImages(
                0, run.x->numPages() - 1,
                view ? PDFToolX::ResampleMode::View : PDFToolX::ResampleMode::Optimise, &count, 5,
                5, 2, 150, 225, 150, 225, 300, 450, 0, 80, 0, 80, 0, nullptr, nullptr))
                << doctest::messages(run.on.info);
            EXPECT_GT(count, 0) << doctest::messages(run.on.info);
            doctest::saveCopy(*run.on.tool, result);
            EXPECT_EQ(doctest::checkAll(result), "");
            EXPECT_EQ(doctest::qpdfJson(result).find("KRVSRes"), std::string::npos);
            const std::string json = doctest::qpdfJson(result);
            size_t alternates = 0;
            for (size_t at = json.find("/KRVS_ViewAlternate"); at != std::string::npos;
                 at = json.find("/KRVS_ViewAlternate", at + 1))
                ++alternates;
            EXPECT_EQ(alternates, view ? size_t(count) : 0u);
            // Sizes listed by pdfimages (drawn images) against the files mutool extracts from
            // every image object, then the renders.
            std::ostringstream listed;
            for (const ListedImage& i : listImages(result))
                listed << i.width << 'x' << i.height << ' ';
            const fs::path out = dir / (std::string(doc.name) + (view ? "-view" : "-opt"));
            fs::create_directories(out);
            const auto judged =
                rasteroracle::runScript(dir, R"(
import sys, os, subprocess, numpy as np
from PIL import Image
src, res, out, pages = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
listed = sys.argv[5].split()
def extract(f, into):
    os.makedirs(into, exist_ok=True)
    r = subprocess.run(['mutool', 'extract', os.path.abspath(f)], cwd=into, capture_output=True)
    return r.returncode, [os.path.join(into, n) for n in sorted(os.listdir(into))]
rc, files = extract(res, out)
print('extract', rc, len(extract(src, out + '-source')[1]))
sizes = []
for p in files:
    f = os.path.basename(p)
    if f.endswith('.pam'):
        head = dict(l.split(' ', 1) for l in open(p, 'rb').read().split(b'ENDHDR')[0]
                    .decode().splitlines()[1:] if ' ' in l)
        sizes.append('%sx%s' % (head['WIDTH'].strip(), head['HEIGHT'].strip()))
    else:
        with Image.open(p) as im:
            im.load()
            sizes.append('%dx%d' % im.size)
missing = [s for s in listed if s not in sizes]
print('decoded', len(sizes), len(listed), len(missing))
def gs(f, page):
    o = f + '.%d.png' % page
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pnggray', '-r72',
                    '-dFirstPage=%d' % page, '-dLastPage=%d' % page, '-sOutputFile=' + o, f],
                   check=True)
    return np.asarray(Image.open(o).convert('L'), np.float64)
def mu(f, page):
    o = f + '.%d.mu.png' % page
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-c', 'gray', '-o', o, f, str(page)],
                   check=True)
    return np.asarray(Image.open(o).convert('L'), np.float64)
for page in range(1, pages + 1):
    ga, ma, gb, mb = gs(src, page), mu(src, page), gs(res, page), mu(res, page)
    agree = np.abs(ga - ma) < 16
    for a, b in ((ga, gb), (ma, mb)):
        d = np.abs(a - b) * agree
        h, w = d.shape[0] // 8 * 8, d.shape[1] // 8 * 8
        blocks = d[:h, :w].reshape(h // 8, 8, w // 8, 8).mean(axis=(1, 3))
        print('render', round(d.mean(), 3), round(blocks.max(), 3))
    print('agree', agree.mean(), (np.abs(gb - mb) < 16).mean())
)",
                                        {source.string(), result.string(), out.string(),
                                         std::to_string(doc.pages), listed.str()});
            ASSERT_EQ(judged.exitCode, 0) << judged.out;
            std::istringstream lines(judged.out);
            std::string line;
            int renders = 0;
            size_t sourceObjects = 0;
            while (std::getline(lines, line)) {
                std::istringstream f(line);
                std::string what;
                f >> what;
                if (what == "extract") {
                    int rc = -1;
                    f >> rc >> sourceObjects;
                    EXPECT_EQ(rc, 0) << judged.out;
                } else if (what == "decoded") {
                    size_t decoded = 0, drawn = 0, missing = 1;
                    f >> decoded >> drawn >> missing;
                    EXPECT_EQ(missing, 0u) << listed.str() << "\n" << judged.out;
                    if (view)
                        EXPECT_EQ(decoded, sourceObjects + size_t(count)) << judged.out;
                } else if (what == "agree") {
                    double before = 1, after = 0;
                    f >> before >> after;
                    EXPECT_GE(after, before - 0.005) << judged.out;
                } else if (what == "render") {
                    double mean = 1e9, worst = 1e9;
                    f >> mean >> worst;
                    EXPECT_LT(mean, 1.5) << judged.out;
                    EXPECT_LT(worst, 40.0) << judged.out;
                    ++renders;
                }
            }
            EXPECT_EQ(renders, 2 * doc.pages) << judged.out;
        }
    }
}

// A zone plate and a Ghostscript render of text (gray and RGB, Flate, 600 pixels drawn at
// 300 ppi) resampled to 150 ppi with each method: Pillow's filter of the same name, run on the
// source samples, is the oracle of the images pdfimages takes out. A JPEG 2000 result is a JP2
// file that pdfimages decodes without a word.
TEST(DocumentResampler, EachMethodMatchesPillowAndJpeg2000IsAJp2File) {
    fptest::TempDir dir;
    const fs::path source = dir / "plates.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, subprocess, numpy as np
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
d, out = sys.argv[1], sys.argv[2]
n = 600
y, x = np.mgrid[0:n, 0:n].astype(np.float64) - n / 2
zone = (127.5 + 127.5 * np.cos(np.pi * (x * x + y * y) / (1.6 * n))).round().astype(np.uint8)
open(d + '/text.ps', 'w').write('''%!PS
/Helvetica findfont 30 scalefont setfont 0 0 1 setrgbcolor
0 1 20 { dup 40 mul 20 exch moveto (Folioprep 0123456789 resampling) show pop } for
showpage
''')
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=ppmraw', '-r72',
                '-g600x600', '-dTextAlphaBits=4', '-sOutputFile=' + d + '/text.ppm',
                d + '/text.ps'], check=True)
text = np.asarray(Image.open(d + '/text.ppm'))
np.save(d + '/src0.npy', zone)
np.save(d + '/src1.npy', text)
c = canvas.Canvas(out, pagesize=(400, 200))
c.drawImage(ImageReader(Image.fromarray(zone, 'L')), 20, 20, width=144, height=144)
c.drawImage(ImageReader(Image.fromarray(text, 'RGB')), 200, 20, width=144, height=144)
c.showPage()
c.save()
)",
                                              {dir.path().string(), source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const char* judge = R"(
import sys, glob, numpy as np
from PIL import Image
d, method = sys.argv[1], int(sys.argv[2])
pil = {2: Image.NEAREST, 3: Image.BOX, 4: Image.BILINEAR}[method]
outs = sorted(glob.glob(d + '/out-*.png'))
assert len(outs) == 2, outs
for k, path in enumerate(outs):
    src = np.load(d + '/src%d.npy' % k)
    ours = np.asarray(Image.open(path)).astype(np.float64)
    ref = np.asarray(Image.fromarray(src).resize((ours.shape[1], ours.shape[0]), pil))
    diff = np.abs(ours - ref.astype(np.float64))
    print('%d %d %d %.4f %.1f' % (k, ours.shape[1], ours.shape[0], diff.mean(), diff.max()))
)";
    // Mean difference allowed per method (the tent's phases are quantised to 1/32).
    const std::pair<int32_t, double> methods[] = {{2, 0.05}, {3, 0.5}, {4, 1.0}};
    for (const auto& [method, allowed] : methods) {
        SCOPED_TRACE(method);
        const fs::path result = dir / ("m" + std::to_string(method) + ".pdf");
        ResampleRun run(source);
        int32_t count = 0;
        ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, method,
                                          method, 0, 150, 225, 150, 225, 1200, 1800, 1, 80, 1, 80,
                                          0, nullptr, nullptr))
            << doctest::messages(run.on.info);
        EXPECT_EQ(count, 2);
        doctest::saveCopy(*run.on.tool, result);
        EXPECT_EQ(doctest::checkAll(result), "");
        ASSERT_TRUE(extractPngImages(dir, result));
        const auto r = rasteroracle::runScript(
            dir, judge, {dir.path().string(), std::to_string(method)});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream rows(r.out);
        int k, w, h, seen = 0;
        double mean, largest;
        while (rows >> k >> w >> h >> mean >> largest) {
            ++seen;
            EXPECT_EQ(w, 300);
            EXPECT_EQ(h, 300);
            EXPECT_LE(mean, allowed) << "image " << k << ", largest " << largest;
        }
        EXPECT_EQ(seen, 2) << r.out;
    }
    // JPEG 2000 asked for (lossless): a JP2 file (signature box first), decoded silently into
    // the box method's samples.
    const fs::path jp2 = dir / "jp2.pdf";
    ResampleRun run(source);
    int32_t count = 0;
    ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, 3, 3, 0, 150,
                                      225, 150, 225, 1200, 1800, 5, 100, 5, 100, 0, nullptr,
                                      nullptr))
        << doctest::messages(run.on.info);
    doctest::saveCopy(*run.on.tool, jp2);
    EXPECT_EQ(doctest::checkAll(jp2), "");
    int jpx = 0;
    for (const ListedImage& i : listImages(jp2))
        jpx += i.enc == "jpx";
    EXPECT_EQ(jpx, 2);
    const auto raw = fptest::runProgram({"pdfimages", "-jp2", jp2.string(), (dir / "raw").string()});
    ASSERT_EQ(raw.exitCode, 0) << raw.out;
    const std::string file = fptest::readFile(dir / "raw-000.jp2");
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 12), std::string("\0\0\0\x0CjP  \r\n\x87\n", 12));
    EXPECT_NE(file.find("jp2h"), std::string::npos);
    std::string warnings;
    EXPECT_TRUE(extractPngImages(dir, jp2, &warnings));
    EXPECT_EQ(warnings, "") << "pdfimages warned";
    const auto r = rasteroracle::runScript(dir, judge, {dir.path().string(), "3"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream rows(r.out);
    int k, w, h, seen = 0;
    double mean, largest;
    while (rows >> k >> w >> h >> mean >> largest) {
        ++seen;
        EXPECT_LE(mean, 0.5) << "image " << k;
    }
    EXPECT_EQ(seen, 2) << r.out;
}

// "Linear" and "Bicubic" reductions to a third (100 ppi) and to 0.69 (207 ppi) of 600-pixel
// images drawn at 300 ppi, against Pillow's bilinear and bicubic resize of the source samples,
// on the images pdfimages takes out: photographs (RGB and gray: seeded noise of a 1/f
// spectrum, as photographs have, under smooth light and a few hard edges) stay near Pillow's,
// and a chirp whose stripes grow finer than the output can hold leaves no more moire beyond
// the output's limit than Pillow's (its level's spread there), where an interpolating 2 x 2
// or 4 x 4 window folds the stripes back as coarse false ones. Pillow's bicubic is Catmull-Rom
// (a = -0.5); ours, sharper (a = -1.5), stays some 18 dB further from it on the photographs.
TEST(DocumentResampler, LinearAndBicubicReductionsMatchPillow) {
    fptest::TempDir dir;
    const fs::path source = dir / "photos.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, numpy as np
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
d, out = sys.argv[1], sys.argv[2]
n = 600
rng = np.random.default_rng(20240607)
fy = np.fft.fftfreq(n)[:, None]
fx = np.fft.fftfreq(n)[None, :]
f = np.sqrt(fx * fx + fy * fy)
f[0, 0] = 1.0
def texture():
    spectrum = (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))) / f
    t = np.real(np.fft.ifft2(spectrum))
    return (t - t.mean()) / t.std()
y, x = np.mgrid[0:n, 0:n].astype(np.float64) / n
light = 0.35 + 0.4 * x + 0.2 * np.sin(3 * y)
edges = ((x - 0.6) ** 2 + (y - 0.4) ** 2 < 0.03) * 0.25 - (x + y > 1.5) * 0.2
planes = [light + edges + 0.12 * texture() for _ in range(3)]
rgb = (np.clip(np.dstack(planes), 0, 1) * 255).round().astype(np.uint8)
gray = (np.clip(light + edges + 0.12 * texture(), 0, 1) * 255).round().astype(np.uint8)
# Vertical stripes from none to the source's finest: column c has c / (2 n) cycles a pixel.
c = np.mgrid[0:n, 0:n][1].astype(np.float64)
chirp = (127.5 + 100 * np.cos(np.pi * c * c / (2 * n))).round().astype(np.uint8)
images = [(rgb, 'RGB'), (gray, 'L'), (chirp, 'L')]
c = canvas.Canvas(out, pagesize=(560, 200))
for k, (a, mode) in enumerate(images):
    np.save(d + '/src%d.npy' % k, a)
    c.drawImage(ImageReader(Image.fromarray(a, mode)), 20 + 180 * k, 20, width=144, height=144)
c.showPage()
c.save()
)",
                                              {dir.path().string(), source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // Per image: PSNR against Pillow, and the spread of the levels where the chirp's stripes
    // are finer than the output's limit, ours and Pillow's (0 0 for the photographs).
    const char* judge = R"(
import sys, glob, numpy as np
from PIL import Image
d, method = sys.argv[1], int(sys.argv[2])
pil = {4: Image.BILINEAR, 5: Image.BICUBIC}[method]
outs = sorted(glob.glob(d + '/out-*.png'))
assert len(outs) == 3, outs
for k, path in enumerate(outs):
    src = np.load(d + '/src%d.npy' % k)
    ours = np.asarray(Image.open(path)).astype(np.float64)
    ref = np.asarray(Image.fromarray(src).resize((ours.shape[1], ours.shape[0]), pil))
    ref = ref.astype(np.float64)
    mse = np.mean((ours - ref) ** 2)
    psnr = 10 * np.log10(255 * 255 / max(mse, 1e-9))
    spread = [0.0, 0.0]
    if k == 2:
        scale = src.shape[1] / ours.shape[1]
        first = int(1.1 * src.shape[1] / scale / scale)
        spread = [ours[:, first:-2].std(), ref[:, first:-2].std()]
    print('%d %d %d %.2f %.2f %.2f' % (k, ours.shape[1], ours.shape[0], psnr, *spread))
)";
    struct Case {
        int32_t mode;
        double ppi;
        int32_t pixels;
        double psnr; // least PSNR against Pillow on the photographs, dB
    };
    const Case cases[] = {
        {4, 100, 200, 50}, {4, 207, 414, 50}, {5, 100, 200, 36}, {5, 207, 414, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.ppi) + " ppi");
        const fs::path result = dir / "reduced.pdf";
        ResampleRun run(source);
        int32_t count = 0;
        ASSERT_TRUE(run.x->resampleImages(0, 0, PDFToolX::ResampleMode::Optimise, &count, c.mode,
                                          c.mode, 0, c.ppi, c.ppi + 1, c.ppi, c.ppi + 1, 1200, 1800,
                                          3, 100, 3, 100, 0, nullptr, nullptr))
            << doctest::messages(run.on.info);
        EXPECT_EQ(count, 3);
        doctest::saveCopy(*run.on.tool, result);
        ASSERT_TRUE(extractPngImages(dir, result));
        const auto r =
            rasteroracle::runScript(dir, judge, {dir.path().string(), std::to_string(c.mode)});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream rows(r.out);
        int k, w, h, seen = 0;
        double psnr, spread, pillowSpread;
        while (rows >> k >> w >> h >> psnr >> spread >> pillowSpread) {
            ++seen;
            SCOPED_TRACE("image " + std::to_string(k));
            EXPECT_EQ(w, c.pixels);
            EXPECT_EQ(h, c.pixels);
            if (k < 2) {
                EXPECT_GE(psnr, c.psnr);
            } else {
                EXPECT_LE(spread, pillowSpread * 1.25 + 2) << "moire beyond the output's limit";
            }
        }
        EXPECT_EQ(seen, 3) << r.out;
    }
}

// JPEG 2000 from the optimise run: photographic RGB, gray and CMYK images (as pikepdf writes
// them, 600 pixels drawn at 300 ppi) reduced to 150 ppi and encoded at two qualities. Each JP2
// (the stream's bytes, decoded by Pillow) is measured against the same run's uncompressed samples;
// openjpeg itself (Pillow's encoder for RGB and gray, opj_compress for CMYK, 9/7 wavelet), at
// the rate that reaches the same PSNR, writes at most a sixth fewer bytes (ours at most 1.2
// times theirs). A box reader finds the colour box's enumerated space: 16 sRGB, 17 gray, 12
// CMYK.
TEST(DocumentResampler, Jpeg2000IsAsCompactAsOpenjpegAndNamesItsColourSpace) {
    if (!fptest::haveProgram("opj_compress"))
        GTEST_SKIP() << "needs opj_compress (libopenjp2-tools)";
    fptest::TempDir dir;
    const fs::path source = dir / "photos.pdf";
    const auto made = rasteroracle::runScript(dir, R"(
import sys, zlib, numpy as np, pikepdf
from pikepdf import Name, Dictionary
out = sys.argv[1]
n = 600
rng = np.random.default_rng(7)
fy = np.fft.fftfreq(n)[:, None]
fx = np.fft.fftfreq(n)[None, :]
f = np.sqrt(fx * fx + fy * fy)
f[0, 0] = 1.0
def texture():
    spectrum = (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))) / f ** 1.6
    t = np.real(np.fft.ifft2(spectrum))
    return (t - t.mean()) / t.std()
y, x = np.mgrid[0:n, 0:n].astype(np.float64) / n
light = 0.3 + 0.4 * x + 0.15 * np.sin(4 * y)
shapes = ((x - 0.6) ** 2 + (y - 0.4) ** 2 < 0.04) * 0.2 - (x + 0.5 * y > 1.2) * 0.15
def plane():
    return np.clip(light + shapes + 0.06 * texture(), 0, 1)
images = [('DeviceRGB', np.dstack([plane() for _ in range(3)])), ('DeviceGray', plane()),
          ('DeviceCMYK', np.dstack([plane() * s for s in (0.8, 0.6, 0.7, 0.5)]))]
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(560, 200))
xobjects = Dictionary()
content = b''
for k, (space, a) in enumerate(images):
    samples = (a * 255).round().astype(np.uint8).tobytes()
    image = pdf.make_stream(zlib.compress(samples), Type=Name.XObject, Subtype=Name.Image,
                            Width=n, Height=n, ColorSpace=Name('/' + space),
                            BitsPerComponent=8, Filter=Name.FlateDecode)
    xobjects['/Im%d' % k] = image
    content += b'q 144 0 0 144 %d 20 cm /Im%d Do Q ' % (20 + 180 * k, k)
page.obj.Resources = Dictionary(XObject=xobjects)
page.obj.Contents = pdf.make_stream(content)
pdf.save(out)
)",
                                              {source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // Per image of the JPX run: its colour box's method and space, its bytes, its PSNR against
    // the run without compression, and the bytes of openjpeg's JP2 at that PSNR.
    const char* judge = R"(
import sys, io, os, struct, subprocess, numpy as np, pikepdf
from PIL import Image
plain, jpx, work = sys.argv[1], sys.argv[2], sys.argv[3]
def images(path):
    pdf = pikepdf.open(path)
    xo = pdf.pages[0].Resources.XObject
    return [(xo['/Im%d' % k], pikepdf.PdfImage(xo['/Im%d' % k])) for k in range(3)]
def boxes(data, start, end):
    while start + 8 <= end:
        length, kind = struct.unpack('>I4s', data[start:start + 8])
        head = 8
        if length == 1:
            length = struct.unpack('>Q', data[start + 8:start + 16])[0]
            head = 16
        elif length == 0:
            length = end - start
        yield kind, start + head, start + length
        start += length
def colour(data):
    for kind, s, e in boxes(data, 0, len(data)):
        if kind == b'jp2h':
            for sub, ss, se in boxes(data, s, e):
                if sub == b'colr':
                    method = data[ss]
                    return method, struct.unpack('>I', data[ss + 3:ss + 7])[0] if method == 1 else -1
    return -1, -1
def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 10 * np.log10(255 * 255 / max(mse, 1e-12))
def openjpeg(ref, rate, k):
    h, w = ref.shape[:2]
    c = 1 if ref.ndim == 2 else ref.shape[2]
    path = os.path.join(work, 'ref%d.jp2' % k)
    if c == 4:
        raw = os.path.join(work, 'ref%d.raw' % k)
        np.ascontiguousarray(ref.transpose(2, 0, 1)).tofile(raw)
        subprocess.run(['opj_compress', '-i', raw, '-o', path, '-F', '%d,%d,4,8,u' % (w, h),
                        '-I', '-r', '%.3f' % rate], check=True, capture_output=True)
    else:
        Image.fromarray(ref).save(path, quality_mode='rates', quality_layers=[rate],
                                  irreversible=True, mct=1 if c == 3 else 0)
    return os.path.getsize(path), psnr(np.asarray(Image.open(path)), ref)
for k, ((_, plainImage), (stream, ours)) in enumerate(zip(images(plain), images(jpx))):
    ref = np.asarray(plainImage.as_pil_image()) if k < 2 else np.frombuffer(
        plainImage.read_bytes(), dtype=np.uint8).reshape(plainImage.height, plainImage.width, 4)
    data = stream.read_raw_bytes()
    target = psnr(np.asarray(Image.open(io.BytesIO(data))), ref)
    low, high = 1.0, 400.0
    for _ in range(24):
        rate = (low * high) ** 0.5
        size, got = openjpeg(ref, rate, k)
        if got >= target:
            low = rate
        else:
            high = rate
    size, got = openjpeg(ref, low, k)
    method, space = colour(data)
    print(k, method, space, len(data), '%.2f' % target, size, '%.2f' % got)
)";
    // 300 and 540 pixels a side (tiles of 256 would cut both), at a low and a high quality.
    const std::pair<double, int32_t> runs[] = {{150, 30}, {270, 70}};
    for (const auto& [ppi, quality] : runs) {
        SCOPED_TRACE(std::to_string(ppi) + " ppi, quality " + std::to_string(quality));
        const fs::path plain = dir / "plain.pdf", jpx = dir / "jpx.pdf";
        for (const auto& [file, compression] : {std::pair{plain, 3}, std::pair{jpx, 5}}) {
            ResampleRun run(source);
            int32_t count = 0;
            ASSERT_TRUE(run.x->resampleImages(
                0, 0, PDFToolX::ResampleMode::Optimise, &count, 3, 3, 0, ppi, ppi + 1, ppi, ppi + 1,
                1200, 1800, compression, quality, compression, quality, 0, nullptr, nullptr))
                << doctest::messages(run.on.info);
            EXPECT_EQ(count, 3);
            doctest::saveCopy(*run.on.tool, file);
        }
        EXPECT_EQ(doctest::checkAll(jpx), "");
        const auto r = rasteroracle::runScript(
            dir, judge, {plain.string(), jpx.string(), dir.path().string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream rows(r.out);
        int k, method, space, seen = 0;
        double bytes, psnr, theirBytes, theirPsnr;
        const int spaces[] = {16, 17, 12};
        while (rows >> k >> method >> space >> bytes >> psnr >> theirBytes >> theirPsnr) {
            SCOPED_TRACE("image " + std::to_string(k));
            ASSERT_LT(seen, 3);
            ++seen;
            EXPECT_EQ(method, 1);
            EXPECT_EQ(space, spaces[k]);
            EXPECT_GE(theirPsnr, psnr);
            EXPECT_LE(bytes, theirBytes * 1.2) << psnr << " dB";
        }
        EXPECT_EQ(seen, 3) << r.out;
    }
}
