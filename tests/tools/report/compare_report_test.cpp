// The compare report over page pairs made by pikepdf that differ in known rectangles: the areas
// found, the report's texts (pdftotext), pictures (pdfimages), links, outline and stored
// settings (pikepdf), qpdf --check, and the compared documents left as they were.
#include "tools/report/compare_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/sep_raster.h"
#include "pdf/doc/support/doc_fixture.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// Page 1: white 340 x 200 with a mid-gray bar at the bottom; page 2 the same plus a red block
// (an error at every strength) and a light gray block (a warning at the highest strength only).
// Compared as RGB renders (no press profile).
const char* kComparePairScript =
    "import pikepdf,sys\n"
    "def page(pdf, extra):\n"
    "    c = b'1 1 1 rg 0 0 340 200 re f 0.5 0.5 0.5 rg 0 0 340 20 re f ' + extra\n"
    "    p = pdf.add_blank_page(page_size=(340, 200))\n"
    "    p.obj.Contents = pdf.make_stream(c)\n"
    "    p.obj.CropBox = pikepdf.Array([0, 0, 340, 200])\n"
    "a = pikepdf.new(); page(a, b''); a.save(sys.argv[1])\n"
    "b = pikepdf.new()\n"
    "page(b, b'1 0 0 rg 100 50 40 30 re f 0.75 0.75 0.75 rg 220 120 50 40 re f')\n"
    "b.save(sys.argv[2])\n";

struct ComparePair {
    ComparePair() {
        const auto made = python(kComparePairScript, {first.string(), second.string()});
        EXPECT_EQ(made.exitCode, 0) << made.out;
    }
    fptest::TempDir dir;
    fs::path first = dir / "first.pdf";
    fs::path second = dir / "second.pdf";
};

ReportFileOptions englishOptions() {
    ReportFileOptions o;
    o.a4 = true;
    o.lengthUnit = 0;
    o.resolutionUnit = 0;
    o.language = 0;
    o.tablePath = englishTexts().string();
    o.iconsFile = (fptest::binaryDir() / "resources" / "Icons.pdf").string();
    o.backgroundFile = (fptest::binaryDir() / "resources" / "Report.pdf").string();
    return o;
}

bool frames(const DiffRegion& a, double x0, double y0, double x1, double y1) {
    // The area holds the rectangle and reaches at most a grid cell beyond it.
    const double cw = CompareJob::kCellWidth, ch = CompareJob::kCellHeight;
    return a.x0 <= x0 + 1 && a.y0 <= y0 + 1 && a.x1 >= x1 - 1 && a.y1 >= y1 - 1 &&
           a.x0 >= x0 - cw && a.y0 >= y0 - ch && a.x1 <= x1 + cw && a.y1 <= y1 + ch;
}

uint16_t compareAbortNow(void*) {
    return 1;
}

// The document's objects as pikepdf reads them, reachable from the trailer.
std::string documentDump(const fs::path& file) {
    const auto r = python("import pikepdf,sys\n"
                          "p=pikepdf.open(sys.argv[1])\n"
                          "print(repr(p.Root.Pages.Kids[0].obj.items()))\n"
                          "print(repr(p.Root.items()), repr(p.trailer.get('/Info')))\n"
                          "print(p.Root.Pages.Kids[0].obj.Contents.read_bytes())\n",
                          {file.string()});
    return r.exitCode == 0 ? r.out : "failed: " + r.out;
}

} // namespace

TEST(CompareReport, StrengthsGiveTheirThresholdsAndOutsideValuesAreClamped) {
    struct Case {
        int strength;
        int stored;
        int warning;
        int error;
    };
    const Case cases[] = {{0, 0, 51, 94}, {1, 1, 43, 87}, {2, 2, 36, 79}, {3, 3, 28, 71},
                          {4, 4, 20, 64}, {7, 4, 20, 64}, {-3, 0, 51, 94}};
    for (const Case& c : cases) {
        CompareJob job;
        job.init(c.strength, 1, 72, IgnoredInks{});
        EXPECT_EQ(job.strength(), c.stored) << c.strength;
        EXPECT_EQ(job.warningThreshold(), c.warning) << c.strength;
        EXPECT_EQ(job.errorThreshold(), c.error) << c.strength;
        EXPECT_FALSE(job.keepOutputIntent());
        job.setStrength(c.strength);
        EXPECT_EQ(job.strength(), c.stored);
    }
}

TEST(CompareReport, AreasFrameTheChangedRectanglesByStrength) {
    ComparePair pair;
    doctest::ToolOnFile a(pair.first), b(pair.second);
    struct Case {
        int strength;
        int errors;
        int warnings;
    };
    // The light block differs by a dE of about 23 (29 on the difference scale): a warning from
    // strength 4's threshold of 20, nothing at strength 0's 51.
    const Case cases[] = {{4, 1, 1}, {0, 1, 0}};
    for (const Case& c : cases) {
        CompareJob settings, job;
        settings.init(c.strength, 1, 72, IgnoredInks{});
        ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                     nullptr, nullptr))
            << doctest::messages(a.info);
        ASSERT_EQ(job.errorAreas().count(), c.errors) << c.strength;
        ASSERT_EQ(job.warningAreas().count(), c.warnings) << c.strength;
        const DiffRegion& e = job.errorAreas().at(0);
        EXPECT_TRUE(frames(e, 100, 50, 140, 80)) << e.x0 << " " << e.y0 << " " << e.x1 << " " << e.y1;
        if (c.warnings) {
            const DiffRegion& w = job.warningAreas().at(0);
            EXPECT_TRUE(frames(w, 220, 120, 270, 160))
                << w.x0 << " " << w.y0 << " " << w.x1 << " " << w.y1;
        }
        EXPECT_EQ(job.differenceRaster()->width(), 340);
        EXPECT_EQ(job.differenceRaster()->height(), 200);
    }
}

// The press profile a report judges the pages through as the plug-in installs it.
std::string pressProfile() {
    return (fptest::binaryDir() / "plug_ins" / "profiles" / "FOGRA39_coated.icc").string();
}

// argv[1], argv[2]: the two documents, argv[3]: what differs. A 200 x 200 page: "move N" moves
// B's black 100 x 100 square N pt to the right; "KIND A B" paints one object in A's colour and
// in B's: "fill" a 100 x 100 square, "text" a 36 pt word, "rule" a 2 pt line, "spot" a square in
// the Separation Gold (tint transform 0 0.3 0.9 0 at 1), each colour "c,m,y,k" (spot: "t").
// argv[4], when given, is the press profile: the script then prints the CIE 1976 difference of
// the two colours through it (Little CMS, absolute colorimetric, as the report judges them).
const char* kCompareSizeScript = R"PY(
import sys, math, pikepdf
def doc(path, content, resources=None):
    pdf = pikepdf.new()
    p = pdf.add_blank_page(page_size=(200, 200))
    p.obj.Contents = pdf.make_stream(content.encode())
    if resources:
        p.obj.Resources = pikepdf.Dictionary(resources(pdf))
    pdf.save(path)
def gold(pdf):
    f = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.3, 0.9, 0], N=1)
    return {"/ColorSpace": pikepdf.Dictionary(CS0=pikepdf.Array([pikepdf.Name.Separation,
            pikepdf.Name("/Gold"), pikepdf.Name.DeviceCMYK, f]))}
def font(pdf):
    return {"/Font": pikepdf.Dictionary(F1=pikepdf.Dictionary(Type=pikepdf.Name.Font,
            Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))}
words = sys.argv[3].split()
if words[0] == "move":
    size = float(words[1])
    doc(sys.argv[1], "0 0 0 1 k 50 50 100 100 re f")
    doc(sys.argv[2], "0 0 0 1 k %g 50 100 100 re f" % (50 + size))
    sys.exit(0)
kind, colours = words[0], [[float(v) for v in w.split(",")] for w in words[1:3]]
def paint(c):
    if kind == "spot":
        return "/CS0 cs %g scn 50 50 100 100 re f" % c[0]
    k = "%g %g %g %g" % tuple(c)
    if kind == "fill":
        return k + " k 50 50 100 100 re f"
    if kind == "rule":
        return k + " K 2 w 20 100 m 180 100 l S"
    return "BT /F1 36 Tf " + k + " k 30 90 Td (Proof) Tj ET"
res = gold if kind == "spot" else font if kind == "text" else None
for path, c in zip(sys.argv[1:3], colours):
    doc(path, paint(c), res)
if len(sys.argv) > 4:
    from PIL import Image, ImageCms
    t = ImageCms.buildTransform(ImageCms.getOpenProfile(sys.argv[4]), ImageCms.createProfile("LAB"),
                                "CMYK", "LAB", renderingIntent=3)
    def lab(c):
        if kind == "spot":
            c = [0, 0.3 * c[0], 0.9 * c[0], 0]
        v = ImageCms.applyTransform(Image.new("CMYK", (1, 1), tuple(round(x * 255) for x in c)),
                                    t).getpixel((0, 0))
        return (v[0] * 100 / 255, v[1] - 128, v[2] - 128)
    print("%.3f" % math.dist(lab(colours[0]), lab(colours[1])))
)PY";

// The highest strength ("Maximal": a warning from 20 of 255 on the difference scale, an error from
// 64; the scale counts 1.25 a unit of the CIE 1976 difference dE) at 72 dpi, as the guide's page
// gives it, through the installed press profile: a 40 % cyan made 5, 10 or 20 % stronger (dE 3,
// 8, 15) is not reported, 30 % (dE 23) as a warning; a square moved by 1 pt is not reported at
// all (the difference allows a pixel's misregister), by 2 pt, or by 1 pt at 144 dpi, it is an
// error at both edges.
TEST(CompareReport, WhatTheHighestStrengthAt72DpiCannotSee) {
    struct Case {
        const char* what;
        double resolution;
        int errors;
        int warnings;
    };
    const Case cases[] = {{"fill .4,0,0,0 .45,0,0,0", 72, 0, 0},
                          {"fill .4,0,0,0 .5,0,0,0", 72, 0, 0},
                          {"fill .4,0,0,0 .6,0,0,0", 72, 0, 0},
                          {"fill .4,0,0,0 .7,0,0,0", 72, 0, 1},
                          {"move 1", 72, 0, 0},
                          {"move 2", 72, 2, 0},
                          {"move 1", 144, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(c.resolution)) + " dpi");
        fptest::TempDir dir;
        const auto made = python(kCompareSizeScript,
                                 {(dir / "a.pdf").string(), (dir / "b.pdf").string(), c.what});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        doctest::ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf");
        CompareJob settings, job;
        settings.init(4, 1, c.resolution, IgnoredInks{});
        settings.setPressProfile(pressProfile());
        ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                     nullptr, nullptr))
            << doctest::messages(a.info);
        const SepRaster* d = job.differenceRaster();
        int most = 0;
        for (int i = 0; i < d->width() * d->height(); ++i)
            most = std::max(most, int(d->data()[i]));
        EXPECT_EQ(job.errorAreas().count(), c.errors) << "greatest difference " << most;
        EXPECT_EQ(job.warningAreas().count(), c.warnings) << "greatest difference " << most;
    }
}

// A change is judged by its colour difference alone, whatever it changes: a fill, a text's
// stems, a thin rule, a spot's tint, black into rich black. The difference each change makes is
// computed apart (Little CMS through the press profile, from the colours the pages name): the
// difference map holds 1.25 dE where the object paints in full (a fill's largest value; a
// text's or a rule's smoothed edges, of other tints, may differ more), and at the highest
// strength the change is an error from dE 51.2, a warning from dE 16, else not reported, at 72
// as at 150 dpi (the smoothed edges of a text or rule changed into an error may also warn).
TEST(CompareReport, LikeChangesAreJudgedByTheirColourDifferenceAlone) {
    const char* const changes[] = {
        "fill 0,0,0,.4 0,0,0,.48",   "fill 0,0,0,.4 0,0,0,.7",    "fill 0,0,0,0 1,0,0,0",
        "spot .5 .6",                "spot .5 .9",                "text 0,0,0,1 .6,.4,.4,1",
        "text 0,0,0,1 0,0,0,.8",     "text 0,0,0,1 1,0,0,0",      "rule 0,1,0,0 0,.9,0,0",
        "rule 0,1,0,0 0,.6,0,0",
    };
    for (const char* change : changes)
        for (double resolution : {72.0, 150.0}) {
            SCOPED_TRACE(std::string(change) + " at " + std::to_string(int(resolution)) + " dpi");
            fptest::TempDir dir;
            const auto made = python(kCompareSizeScript, {(dir / "a.pdf").string(),
                                                          (dir / "b.pdf").string(), change,
                                                          pressProfile()});
            ASSERT_EQ(made.exitCode, 0) << made.out;
            const double dE = std::stod(made.out);
            // Each change lies clear of the thresholds, so that rounding decides none.
            ASSERT_GT(std::min(std::abs(dE - 16), std::abs(dE - 51.2)), 2) << dE;
            doctest::ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf");
            CompareJob settings, job;
            settings.init(4, 1, resolution, IgnoredInks{});
            settings.setPressProfile(pressProfile());
            ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr,
                                         nullptr, nullptr, nullptr))
                << doctest::messages(a.info);
            const SepRaster* d = job.differenceRaster();
            int most = 0;
            for (int i = 0; i < d->width() * d->height(); ++i)
                most = std::max(most, int(d->data()[i]));
            const bool edges = std::string(change).rfind("fill", 0) != 0 &&
                               std::string(change).rfind("spot", 0) != 0;
            const double full = std::min(255.0, 1.25 * dE), tolerance = 3 + 0.05 * dE;
            if (edges)
                EXPECT_GE(most, full - tolerance) << "dE " << dE;
            else
                EXPECT_NEAR(most, full, tolerance) << "dE " << dE;
            EXPECT_EQ(job.errorAreas().count() > 0, dE >= 51.2) << "dE " << dE;
            if (!edges || dE < 51.2)
                EXPECT_EQ(job.warningAreas().count() > 0, dE >= 16 && dE < 51.2) << "dE " << dE;
        }
}

// pdftoppm renders both documents at 72 dpi; numpy marks the pixels that differ (any channel
// by more than 8) and prints the bounding box of each 8-connected group in PDF points
// ("x0 y0 x1 y1", y upwards), largest first.
const char* const kCompareNumpyAreas = R"PY(
import sys, subprocess, numpy as np
def render(pdf, stem):
    subprocess.run(['pdftoppm', '-r', '72', '-singlefile', pdf, stem], check=True)
    with open(stem + '.ppm', 'rb') as f:
        magic, w, h, depth = f.readline(), *map(int, f.readline().split()), int(f.readline())
        return np.frombuffer(f.read(), np.uint8).reshape(h, w, 3).astype(int)
a, b = render(sys.argv[1], sys.argv[3] + '/a'), render(sys.argv[2], sys.argv[3] + '/b')
mask = (np.abs(a - b).max(axis=2) > 8)
h, w = mask.shape
seen = np.zeros_like(mask)
boxes = []
for y0, x0 in zip(*np.nonzero(mask)):
    if seen[y0, x0]:
        continue
    stack, xs, ys = [(y0, x0)], [], []
    seen[y0, x0] = True
    while stack:
        y, x = stack.pop()
        xs.append(x); ys.append(y)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                v, u = y + dy, x + dx
                if 0 <= v < h and 0 <= u < w and mask[v, u] and not seen[v, u]:
                    seen[v, u] = True
                    stack.append((v, u))
    boxes.append((len(xs), min(xs), h - 1 - max(ys), max(xs) + 1, h - min(ys)))
for n, x0, y0, x1, y1 in sorted(boxes, reverse=True):
    print(x0, y0, x1, y1)
)PY";

TEST(CompareReport, AreasFrameWhatNumpyFindsInTheRenders) {
    ComparePair pair;
    const auto r = python(kCompareNumpyAreas,
                          {pair.first.string(), pair.second.string(), pair.dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::array<double, 4>> boxes;
    for (const std::string& line : lines(r.out)) {
        std::array<double, 4> b{};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]), 4)
            << line;
        boxes.push_back(b);
    }
    // The red block and the light grey block, as the renders show them.
    ASSERT_EQ(boxes.size(), 2u) << r.out;
    doctest::ToolOnFile a(pair.first), b(pair.second);
    CompareJob settings, job;
    settings.init(4, 1, 72, IgnoredInks{});
    ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
    ASSERT_EQ(job.errorAreas().count(), 1);
    ASSERT_EQ(job.warningAreas().count(), 1);
    // Every group numpy found lies in exactly one area, which reaches at most a cell beyond it.
    for (const auto& box : boxes) {
        int framing = 0;
        for (const DiffRegionList* list : {&job.errorAreas(), &job.warningAreas()})
            for (int i = 0; i < list->count(); ++i)
                framing += frames(list->at(i), box[0], box[1], box[2], box[3]) ? 1 : 0;
        EXPECT_EQ(framing, 1) << box[0] << " " << box[1] << " " << box[2] << " " << box[3];
    }
}

TEST(CompareReport, ReportShowsThePairWithLinksOutlineAndStoredSettings) {
    setReportClock([] { return std::time_t(1700000000); });
    ComparePair pair;
    doctest::ToolOnFile a(pair.first), b(pair.second);
    const std::string before1 = documentDump(pair.first);
    CompareJob settings, job;
    settings.init(4, 1, 72, IgnoredInks{});
    ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
    const fs::path report = pair.dir / "first_rep1.pdf";
    {
        // The compare tool's collecting report: pairs appended with their outline entries.
        NewDoc collected(report, pair.dir.path());
        ASSERT_TRUE(
            job.writeReport(*collected.tool, englishOptions(), CompareJob::OutlineEntry::Added))
            << doctest::messages(collected.info);
        ASSERT_TRUE(collected.tool->save(PDFTool::Save::Full));
    }
    setReportClock(nullptr);
    EXPECT_EQ(costest::qpdfCheck(report), "");

    const std::string text = pdfText(report);
    EXPECT_TRUE(has(text, "Tovanex Compare Report 21.00.018")) << text;
    EXPECT_TRUE(has(text, "[ 1 ] ") && has(text, "first.pdf - 1")) << text;
    EXPECT_TRUE(has(text, "second.pdf - 1")) << text;
    EXPECT_TRUE(has(text, "Resolution: 72.0 dpi - Compared box: CropBox - maximal")) << text;
    EXPECT_TRUE(has(text, "[ 1 ] 119.94 x 70.56 mm")) << text;
    EXPECT_TRUE(has(text, "Errors: 1") && has(text, "Warnings: 1")) << text;
    EXPECT_TRUE(has(text, "pixels")) << text;

    // X1 and X2 are JPEG, Xd Flate, all at the job's 72 dpi.
    const auto images = fptest::runProgram({"pdfimages", "-list", report.string()});
    ASSERT_EQ(images.exitCode, 0);
    const auto rows = lines(images.out);
    ASSERT_GE(rows.size(), 5u) << images.out;
    EXPECT_TRUE(has(rows[2], "jpeg") && has(rows[2], "340") && has(rows[2], "200")) << images.out;
    EXPECT_TRUE(has(rows[3], "jpeg")) << images.out;
    EXPECT_TRUE(has(rows[4], "image") && !has(rows[4], "jpeg")) << images.out;

    const auto read = python(
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "print(len(p.pages))\n"
        "c=p.pages[0].obj.KRVS_Tools.Compare\n"
        "print(int(c.Strgth), float(c.Reso), bool(c.IgnTra), bool(c.IgnDie), str(c.PgBox), "
        "str(c.Version), int(c.PNum1), int(c.PNum2), [float(v) for v in c.BBox1], "
        "str(c.Path1).endswith('first.pdf'), str(c.Path2).endswith('second.pdf'))\n"
        "print(sorted(p.pages[0].Resources.XObject.keys()))\n"
        "o=p.Root.Outlines.First\n"
        "print(str(o.Title), [float(v) for v in o.C], p.Root.PageMode)\n"
        "print(len(p.pages[0].obj.get('/Annots', [])))\n"
        "for n in (1, 2):\n"
        "    an=p.pages[n].obj.Annots\n"
        "    print(str(an[0].A.S), str(an[0].A.F), [int(v) for v in list(an[0].A.D)[2:]],\n"
        "          str(an[1].A.F), p.pages.index(pikepdf.Page(an[2].Dest[0])))\n",
        {report.string()});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    const auto out = lines(read.out);
    ASSERT_EQ(out.size(), 7u) << read.out;
    EXPECT_EQ(out[0], "3"); // overview, one error page, one warning page
    EXPECT_EQ(out[1], "4 72.0 False False /CropBox 21.00.018 0 0 [0.0, 0.0, 340.0, 200.0] True True");
    EXPECT_EQ(out[2], "['/FBg', '/Im0', '/Im1', '/Im2', '/Im3', '/X1', '/X2', '/Xd']") << read.out;
    EXPECT_EQ(out[3], "Page 1 [1.0, 0.0, 0.0] /UseOutlines");
    EXPECT_EQ(out[4], "6"); // three links per area
    // The error page's first picture opens the first document showing the area.
    EXPECT_TRUE(has(out[5], "/GoToR first.pdf [")) << out[5];
    EXPECT_TRUE(has(out[5], "second.pdf 0")) << out[5];
    EXPECT_TRUE(has(out[6], "/GoToR first.pdf [")) << out[6];

    // The compared document is as it was.
    const fs::path after = pair.dir / "after.pdf";
    doctest::saveCopy(*a.tool, after);
    EXPECT_EQ(documentDump(after), before1);
}

// A compared document named in Chinese and Korean letters: the report names it in them
// (pdftotext), in fonts it embeds (pdffonts: only the standard fonts are named alone), where
// each letter came out as "?".
TEST(CompareReport, ADocumentNamedInCJKLettersIsNamedInThem) {
    ComparePair pair;
    const std::string stem = "\xE6\xA0\xA1\xE6\xAD\xA3\xEA\xB5\x90\xEC\xA0\x95"; // 校正교정
    const fs::path named = pair.dir / (stem + ".pdf");
    fs::copy_file(pair.second, named);
    doctest::ToolOnFile a(pair.first), b(named);
    CompareJob settings, job;
    settings.init(4, 1, 72, IgnoredInks{});
    ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
    const fs::path report = pair.dir / "report.pdf";
    ReportFileOptions options = englishOptions();
    options.cjkFontFile = (fptest::binaryDir() / "resources" / "CJKFonts.pdf").string();
    ASSERT_TRUE(job.writeReportFile(report.c_str(), options));
    EXPECT_EQ(costest::qpdfCheck(report), "");
    const std::string text = pdfText(report);
    EXPECT_TRUE(has(text, stem + ".pdf - 1")) << text;
    const auto fonts = fptest::runProgram({"pdffonts", report.string()});
    ASSERT_EQ(fonts.exitCode, 0);
    int embedded = 0;
    for (const std::string& row : lines(fonts.out)) {
        if (row.rfind("name", 0) == 0 || row.rfind("---", 0) == 0 || row.empty())
            continue;
        if (has(row, " yes "))
            ++embedded;
        else
            EXPECT_TRUE(row.rfind("Helvetica", 0) == 0) << row;
    }
    EXPECT_GE(embedded, 2) << fonts.out; // the Chinese and the Korean fallback font
}

TEST(CompareReport, AnAbortStopsTheComparisonAndLeavesTheDocumentsAlone) {
    ComparePair pair;
    doctest::ToolOnFile a(pair.first), b(pair.second);
    const std::string before = documentDump(pair.first);
    AnyAbort abort(compareAbortNow, nullptr);
    CompareJob settings, job;
    settings.init(2, 0, 72, {.transparent = true, .dielines = true});
    EXPECT_FALSE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                  nullptr, &abort));
    EXPECT_EQ(job.differenceRaster(), nullptr);
    EXPECT_FALSE(job.writeReportFile((pair.dir / "r.pdf").c_str(), englishOptions()));
    EXPECT_FALSE(fs::exists(pair.dir / "r.pdf"));
    const fs::path after = pair.dir / "after.pdf";
    doctest::saveCopy(*a.tool, after);
    EXPECT_EQ(documentDump(after), before);
}

TEST(CompareReport, ARegionUsesTheCallersDifferenceBytes) {
    ComparePair pair;
    doctest::ToolOnFile a(pair.first), b(pair.second);
    // 40 x 20 pixels over the rectangle 10 10 50 30; one error pixel at column 5, row 2 from
    // the top: at strength 4 (minimum one pixel) an error area, at strength 0 none.
    std::vector<uint8_t> bytes(40 * 20, 0);
    bytes[2 * 40 + 5] = 200;
    const double rect[4] = {10, 10, 50, 30};
    for (int strength : {4, 0}) {
        CompareJob settings, job;
        settings.init(strength, 0, 72, IgnoredInks{});
        ASSERT_TRUE(job.compareRegion(*a.tool, 0, *b.tool, 0, settings, 40, 20, bytes.data(),
                                      rect, nullptr, nullptr, nullptr, nullptr));
        ASSERT_EQ(job.errorAreas().count(), strength == 4 ? 1 : 0) << strength;
        if (strength == 4) {
            const DiffRegion& e = job.errorAreas().at(0);
            EXPECT_DOUBLE_EQ(e.x0, 15);
            EXPECT_DOUBLE_EQ(e.y1, 28);
            EXPECT_EQ(e.count, 1);
        }
    }
}

TEST(CompareReport, ABoxSmallerThanACellStillMakesOneCell) {
    fptest::TempDir dir;
    const auto made = python("import pikepdf,sys\n"
                             "for name, extra in ((sys.argv[1], b''), (sys.argv[2], b'1 0 0 rg 1 1 3 3 re f')):\n"
                             "    p = pikepdf.new(); pg = p.add_blank_page(page_size=(5, 5))\n"
                             "    pg.obj.Contents = p.make_stream(b'1 1 1 rg 0 0 5 5 re f ' + extra)\n"
                             "    p.save(name)\n",
                             {(dir / "a.pdf").string(), (dir / "b.pdf").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    doctest::ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf");
    CompareJob settings, job;
    settings.init(4, 0, 72, IgnoredInks{});
    ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
    EXPECT_EQ(job.errorAreas().count(), 1);
    const fs::path report = dir / "rep.pdf";
    ASSERT_TRUE(job.writeReportFile(report.c_str(), englishOptions()));
    EXPECT_EQ(costest::qpdfCheck(report), "");
}

TEST(CompareReport, IgnoredDieLinesAndTheHiddenOutputIntentAreUndoneAfterRendering) {
    fptest::TempDir dir;
    // Both pages carry a PDF/X output intent; page 2 adds a die line in a Separation "Die".
    const auto made = python(
        "import pikepdf,sys\n"
        "for name, extra in ((sys.argv[1], b''), (sys.argv[2], b'/CS0 cs 1 scn 60 40 80 60 re f')):\n"
        "    p = pikepdf.new(); pg = p.add_blank_page(page_size=(200, 150))\n"
        "    pg.obj.Contents = p.make_stream(b'1 1 1 rg 0 0 200 150 re f ' + extra)\n"
        "    fn = p.make_stream(b'{0 exch 0 exch 0 exch}')\n"
        "    fn.FunctionType = 4; fn.Domain = [0, 1]; fn.Range = [0, 1, 0, 1, 0, 1, 0, 1]\n"
        "    pg.obj.Resources = pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(CS0=pikepdf.Array(\n"
        "        [pikepdf.Name.Separation, pikepdf.Name('/Die'), pikepdf.Name.DeviceCMYK, fn])))\n"
        "    p.Root.OutputIntents = pikepdf.Array([pikepdf.Dictionary(Type=pikepdf.Name.OutputIntent,\n"
        "        S=pikepdf.Name.GTS_PDFX, OutputConditionIdentifier='FOGRA39')])\n"
        "    p.docinfo['/GTS_PDFXVersion'] = 'PDF/X-1:2001'\n"
        "    p.save(name)\n",
        {(dir / "a.pdf").string(), (dir / "b.pdf").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    doctest::ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf");
    const std::string before = documentDump(dir / "b.pdf");
    SColTable lookup;
    const double tint[4] = {0, 1, 0, 0};
    lookup.add(std::make_unique<SColor>("Die", kColorDieline, 4, tint, 0.5));
    struct Case {
        bool ignoreDieline;
        int errors;
    };
    const Case cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases) {
        CompareJob settings, job;
        settings.init(2, 0, 72, {.dielines = c.ignoreDieline});
        ASSERT_TRUE(job.comparePages(*a.tool, 0, *b.tool, 0, settings, nullptr, &lookup, nullptr,
                                     nullptr, nullptr))
            << doctest::messages(b.info);
        EXPECT_EQ(job.errorAreas().count(), c.errors) << c.ignoreDieline;
        const fs::path after = dir / "after.pdf";
        doctest::saveCopy(*b.tool, after);
        EXPECT_EQ(documentDump(after), before) << c.ignoreDieline;
    }
}
