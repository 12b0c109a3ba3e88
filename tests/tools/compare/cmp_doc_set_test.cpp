// The compare document set in the in-process host: pairing (page count, page list around the
// missing page, a source marked absent, a stored record, a FIFO as partner) and page following
// (wrap, panels), the inks and their groups, the colour difference against numpy on pdftoppm
// renders with transicc's Lab, and documents (rotated ones too) left exactly as they were.
#include "tools/compare/cmp_doc_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "compare_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "toolui/compare_report_service.h"
#include "toolui/toolui_environment.h"
#include "trapping/layer_color.h"
#include "tools/report/support/report_fixture.h"
#include "support/hostile_pages.h"
#include "support/window_check.h"

namespace fs = std::filesystem;
using cmptest::closeInHost;
using cmptest::openInHost;

namespace {

class CMPDocSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(pair_.made);
    }
    void TearDown() override {
        for (AVDoc d : opened_)
            if (IsOpen(d))
                closeInHost(d);
        fptest::pumpWindows();
    }
    static bool IsOpen(AVDoc d) {
        bool found = false;
        struct Probe {
            AVDoc want;
            bool* found;
        } probe{d, &found};
        static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
            auto* p = static_cast<Probe*>(data);
            if (doc == p->want)
                *p->found = true;
            return true;
        });
        AVAppEnumDocs(proc, &probe);
        return found;
    }
    AVDoc open(const fs::path& file) {
        AVDoc d = openInHost(file);
        EXPECT_NE(d, nullptr) << file;
        opened_.push_back(d);
        return d;
    }
    fs::path copyOf(const fs::path& file, const std::string& name) {
        const fs::path to = pair_.dir / name;
        fs::copy_file(file, to, fs::copy_options::overwrite_existing);
        return to;
    }
    void writeList(const std::string& text) {
        fptest::writeFile(pair_.a.string() + ".ptl", text);
    }

    cmptest::ComparePair pair_;
    std::vector<AVDoc> opened_;
};

PDDoc pdOf(AVDoc d) {
    return d ? AVDocGetPDDoc(d) : nullptr;
}

} // namespace

TEST_F(CMPDocSetTest, APartnerOfTheSamePageCountIsFoundAndFollowsThePages) {
    AVDoc a = open(pair_.a);
    {
        CMPDocSet alone(3, a);
        // B has three pages, A four: no partner.
        EXPECT_EQ(alone.docB(), nullptr);
        EXPECT_EQ(alone.viewMode(), 1);
    }
    AVDoc c = open(copyOf(pair_.a, "C.pdf"));
    CMPDocSet set(3, a);
    ASSERT_NE(set.docB(), nullptr);
    EXPECT_EQ(set.pdDocB(), pdOf(c));
    EXPECT_EQ(set.pageB(), 0);
    set.setViewMode(3);
    EXPECT_EQ(set.viewMode(), 3);
    struct Step {
        int pageA;     // the page A turns to
        int pairB;     // B re-paired at this page first (-1: as it is)
        int expectedB; // B's page afterwards
    } steps[] = {
        {1, -1, 1}, // B follows
        {3, -1, 3},
        {2, -1, 2},
        {3, 3, 0}, // from B's last page one on wraps to its first
        {2, -1, 3}, // and back again
        {1, 0, 3},  // back from B's first page wraps to its last
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pageA);
        if (s.pairB >= 0)
            ASSERT_TRUE(set.PairWith(pdOf(c), s.pairB));
        EXPECT_TRUE(set.SetPageA(s.pageA));
        EXPECT_EQ(set.pageA(), s.pageA);
        EXPECT_EQ(set.pageB(), s.expectedB);
    }
    // The page shown already: nothing to do.
    EXPECT_FALSE(set.SetPageA(1));
    // A paired with itself at its own page is no pair.
    EXPECT_FALSE(set.PairWith(pdOf(a), set.pageA()));
    EXPECT_EQ(set.docB(), nullptr);
    EXPECT_EQ(set.viewMode(), 1);
}

TEST_F(CMPDocSetTest, APageListPairsEachPageAndLeavesTheMissingPageWithoutPartner) {
    struct Case {
        const char* what;
        std::string list;
        int expected[4]; // B's page for A's pages 0..3, -1 none
    } cases[] = {
        {"every page listed, the last outside B",
         "NUMBERORIGINALS=1\nORIG0=" + pair_.b.string() +
             "\nNUMBERPAGES=4\nPAGE0=0 : 0\nPAGE1=0 : 1\nPAGE2=0 : 2\nPAGE3=0 : 3\n",
         {0, 1, 2, -1}},
        {"a missing entry continues the previous one",
         "NUMBERORIGINALS=1\nORIG0=" + pair_.b.string() +
             "\nNUMBERPAGES=4\nPAGE0=0 : 0\nPAGE1=0 : 1\n",
         {0, 1, 2, -1}},
        {"a source marked absent",
         "NUMBERORIGINALS=1\nORIG0=NOORIGINALFILEPRESENT\nNUMBERPAGES=4\nPAGE0=0 : 0\n",
         {-1, -1, -1, -1}},
        {"a source index outside the list",
         "NUMBERORIGINALS=1\nORIG0=" + pair_.b.string() + "\nNUMBERPAGES=4\nPAGE0=0 : 2\nPAGE1=3 : 0\n",
         {2, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeList(c.list);
        AVDoc a = open(pair_.a);
        {
            CMPDocSet set(3, a);
            ASSERT_FALSE(set.pageSources().empty());
            // Forward through the pages, then back to the first.
            for (int p : {0, 1, 2, 3, 0}) {
                if (p != set.pageA())
                    set.SetPageA(p);
                EXPECT_EQ(set.pageA(), p);
                if (c.expected[p] < 0) {
                    EXPECT_EQ(set.docB(), nullptr) << p;
                } else {
                    ASSERT_NE(set.docB(), nullptr) << p;
                    EXPECT_EQ(set.pageB(), c.expected[p]) << p;
                }
            }
        }
        closeInHost(a);
        opened_.clear();
        fptest::pumpWindows();
    }
    // A list of another page count does not apply.
    writeList("NUMBERORIGINALS=1\nORIG0=" + pair_.b.string() + "\nNUMBERPAGES=3\nPAGE0=0 : 0\n");
    AVDoc a = open(pair_.a);
    CMPDocSet set(3, a);
    EXPECT_TRUE(set.pageSources().empty());
    EXPECT_EQ(set.docB(), nullptr);
}

TEST_F(CMPDocSetTest, AStoredRecordPairsTheNamedFilesAndAFifoIsNeverOpened) {
    const fs::path fifo = pair_.dir / "partner.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const char* kRecord = R"PY(
import sys, pikepdf
from pikepdf import Dictionary, Name, Array, String
p = pikepdf.open(sys.argv[1])
rec = Dictionary(Reso=150, Strgth=2, IgnTra=False, IgnDie=True, PgBox=Name.CropBox,
                 Version=String('21.00.018'), Path1=String(sys.argv[2]), PNum1=0,
                 BBox1=Array([0, 0, 200, 200]), Path2=String(sys.argv[3]), PNum2=1,
                 BBox2=Array([10, 0, 210, 200]))
p.pages[0].obj.KRVS_Tools = Dictionary(Compare=rec)
p.save(sys.argv[4])
)PY";
    const fs::path report = pair_.dir / "report.pdf", fifoReport = pair_.dir / "fiforeport.pdf";
    ASSERT_EQ(cmptest::runPython(kRecord, {pair_.b.string(), pair_.a.string(), pair_.b.string(),
                                           report.string()})
                  .exitCode,
              0);
    ASSERT_EQ(cmptest::runPython(kRecord, {pair_.b.string(), pair_.a.string(), fifo.string(),
                                           fifoReport.string()})
                  .exitCode,
              0);
    {
        AVDoc r = open(report);
        CompareRecord rec;
        ASSERT_TRUE(ReadCompareRecord(pdOf(r), rec));
        EXPECT_EQ(rec.boxKind, 1);
        EXPECT_EQ(rec.page2, 1);
        EXPECT_EQ(rec.box2[0], 10);
        EXPECT_TRUE(rec.ignoreDieline);
        AVDoc a = open(pair_.a);
        CMPDocSet set(3, a);
        ASSERT_NE(set.docB(), nullptr);
        EXPECT_EQ(set.pageB(), 1);
        EXPECT_EQ(set.boxKind(), 1);
        // The stored rectangles as they are.
        EXPECT_EQ(set.boxB()[0], 10);
        EXPECT_EQ(set.boxB()[2], 210);
        EXPECT_EQ(set.boxA()[2], 200);
        // The report itself is never the partner.
        EXPECT_NE(set.pdDocB(), pdOf(r));
    }
    fptest::pumpWindows();
    for (AVDoc d : opened_)
        if (IsOpen(d))
            closeInHost(d);
    opened_.clear();
    fptest::pumpWindows();
    {
        // The FIFO named as partner: no partner, and no hang.
        open(fifoReport);
        AVDoc a = open(pair_.a);
        CMPDocSet set(3, a);
        EXPECT_EQ(set.docB(), nullptr);
    }
}

TEST_F(CMPDocSetTest, PanelsSideBySideMoveBOnlyEveryOtherPage) {
    const char* kWide = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 200))
for n in range(4):
    c.rect(10, 10, 30, 30, fill=1); c.showPage()
c.save()
)PY";
    const fs::path wide = pair_.dir / "wide.pdf";
    ASSERT_EQ(cmptest::runPython(kWide, {wide.string()}).exitCode, 0);
    AVDoc a = open(pair_.a);
    AVDoc w = open(wide);
    CMPDocSet set(1, a);
    ASSERT_TRUE(set.PairWith(pdOf(w), 0));
    // B's box covers A's: it becomes A's, the left panel of the wide page.
    EXPECT_EQ(set.boxB()[2], 200);
    set.SetPageA(1);
    EXPECT_EQ(set.pageB(), 0); // 1 / (1 + 0 + 1)
    set.SetPageA(3);
    EXPECT_EQ(set.pageB(), 1); // 2 / 2
}

TEST_F(CMPDocSetTest, InksFormGroupsAndTheUsersChoicesSurviveAPageChange) {
    AVDoc a = open(pair_.a);
    AVDoc c = open(copyOf(pair_.a, "C.pdf"));
    CMPDocSet set(3, a);
    ASSERT_TRUE(set.PairWith(pdOf(c), 1));
    ASSERT_TRUE(set.SetPageA(1));
    SColTable* all = set.GetColors();
    ASSERT_NE(all, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < all->getCount(); ++i)
        names.push_back(all->at(i)->getName() ? all->at(i)->getName() : "");
    // The process inks of the CMYK patch, then the spot ink.
    EXPECT_GE(set.CountProcess(), 1) << ::testing::PrintToString(names);
    EXPECT_EQ(set.CountSpot(), 1) << ::testing::PrintToString(names);
    EXPECT_TRUE(all->contains("PANTONE 185 C")) << ::testing::PrintToString(names);
    EXPECT_TRUE(set.AllSpotShown());
    EXPECT_EQ(set.GetIgnoredColors(), nullptr);
    set.ShowSpot(false);
    EXPECT_FALSE(set.AllSpotShown());
    auto ignored = set.GetIgnoredColors();
    ASSERT_NE(ignored, nullptr);
    EXPECT_EQ(ignored->getCount(), 1);
    // The next page shows the spot ink too: it stays switched off there.
    set.SetPageA(2);
    ASSERT_NE(set.GetColors(), nullptr);
    ASSERT_NE(set.GetColors()->find("PANTONE 185 C"), nullptr);
    EXPECT_EQ(set.GetColors()->find("PANTONE 185 C")->getOutput(), 2);
    double w = 0, h = 0;
    EXPECT_TRUE(set.GetSizeA(0, w, h));
    EXPECT_NEAR(w, 200 * 25.4 / 72, 1e-9);
    EXPECT_TRUE(set.GetSizeB(3, w, h));
    EXPECT_NEAR(h, 200.0 / 72, 1e-9);
}

TEST_F(CMPDocSetTest, ComparingLeavesDocumentsAndRotatedPagesAsTheyWere) {
    for (const fs::path& file : {pair_.aRotated, pair_.a}) {
        SCOPED_TRACE(file.filename().string());
        const std::string before = fptest::readFile(file);
        AVDoc a = open(file);
        AVDoc b = open(file == pair_.a ? pair_.b : pair_.bRotated);
        const int flagsA = PDDocGetFlags(pdOf(a)), flagsB = PDDocGetFlags(pdOf(b));
        {
            CMPDocSet set(3, a);
            ASSERT_TRUE(set.PairWith(pdOf(b), 0));
            set.GetColors();
            set.SetPageA(1);
            set.SetBoxKind(1);
            set.GetColors();
            double w, h;
            set.GetSizeA(2, w, h);
            EXPECT_NEAR(w, 200, 1e-6);
            // A turned page is upright through the matrix, not by turning it.
            if (file == pair_.aRotated)
                EXPECT_EQ(set.uprightA()[0], 0);
        }
        EXPECT_EQ(PDDocGetFlags(pdOf(a)), flagsA);
        EXPECT_EQ(PDDocGetFlags(pdOf(b)), flagsB);
        PDPage page = PDDocAcquirePage(pdOf(a), 1);
        EXPECT_EQ(PDPageGetRotate(page), file == pair_.a ? 0 : 90);
        PDPageRelease(page);
        closeInHost(b);
        closeInHost(a);
        opened_.clear();
        fptest::pumpWindows();
        EXPECT_EQ(fptest::readFile(file), before);
    }
}

namespace {

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Ppm readPpm(const fs::path& file) {
    Ppm p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    in.get();
    p.rgb.resize(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return p;
}

// Checks our raster (PGM) against the rule applied to transicc's Lab of every distinct colour
// of the two renders, as the window holds it in 8 bits (L* 0..100 as 0..255, a* and b* offset by
// 128): the CIE 1976 difference of those colours times 1.25. Pixels whose 3 x 3 neighbourhood
// is one colour in both renders must be within 2 steps, and pixels where the renders agree
// must be 0.
const char* kCheckDelta = R"PY(
import sys, subprocess, numpy as np
def ppm(path):
    data = open(path, 'rb').read().split(b'\n', 3)
    w, h = map(int, data[1].split())
    return np.frombuffer(data[3], np.uint8).reshape(h, w, 3)
a, b = ppm(sys.argv[1]), ppm(sys.argv[2])
raw = open(sys.argv[3], 'rb').read().split(b'\n', 3)
ours = np.frombuffer(raw[3], np.uint8).reshape(a.shape[0], a.shape[1]).astype(int)
colours = np.unique(np.concatenate([a.reshape(-1, 3), b.reshape(-1, 3)]), axis=0)
text = ''.join('%d %d %d\n' % tuple(c) for c in colours)
out = subprocess.run(['transicc', '-i*sRGB', '-o*Lab', '-n'], input=text, capture_output=True,
                     text=True).stdout.split()
lab = np.array(out, float).reshape(-1, 3)
enc = np.stack([np.round(lab[:, 0] * 255 / 100), np.round(lab[:, 1]) + 128,
                np.round(lab[:, 2]) + 128], 1)
index = {tuple(c): i for i, c in enumerate(colours)}
def encode(img):
    flat = img.reshape(-1, 3)
    return enc[[index[tuple(p)] for p in flat]].reshape(img.shape)
la, lb = encode(a), encode(b)
d = np.sqrt((((la - lb) * np.array([100 / 255, 1, 1])) ** 2).sum(2))
expected = np.where(d >= 204, 255, np.trunc(d * 1.25 + 0.5))
def flat(img):
    ok = np.ones(img.shape[:2], bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ok &= (np.roll(np.roll(img, dy, 0), dx, 1) == img).all(2)
    ok[0, :] = ok[-1, :] = ok[:, 0] = ok[:, -1] = False
    return ok
inner = flat(a) & flat(b)
same = (a == b).all(2)
print(int(np.abs(ours - expected)[inner].max()), int(ours[same].max()),
      int(expected[inner].max()), int((ours > 0).sum()))
)PY";

} // namespace

TEST_F(CMPDocSetTest, TheColourDifferenceIsTransiccsLabDistanceOnThePdftoppmRenders) {
    for (const char* program : {"pdftoppm", "transicc"})
        if (!fptest::haveProgram(program))
            GTEST_SKIP() << "no " << program;
    AVDoc a = open(pair_.a);
    AVDoc b = open(pair_.b);
    CMPDocSet set(3, a);
    ASSERT_TRUE(set.PairWith(pdOf(b), 0));
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const std::string n = std::to_string(page);
        for (const auto& [file, stem] : {std::pair{pair_.a, "ra"}, std::pair{pair_.b, "rb"}})
            ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "72", "-f", n, "-l", n, "-singlefile",
                                          file.string(), (pair_.dir / (stem + n)).string()})
                          .exitCode,
                      0);
        const Ppm ra = readPpm(pair_.dir / ("ra" + n + ".ppm"));
        const Ppm rb = readPpm(pair_.dir / ("rb" + n + ".ppm"));
        ASSERT_EQ(ra.width, 200);
        ASSERT_EQ(rb.height, ra.height);
        ASSERT_TRUE(set.ComputeDeltaE(ra.width, ra.height, ra.rgb.data(), rb.rgb.data()));
        std::string pgm = "P5\n200 200\n255\n";
        pgm.append(reinterpret_cast<const char*>(set.deltaE()), size_t(200 * 200));
        fptest::writeFile(pair_.dir / ("d" + n + ".pgm"), pgm);
        const auto r = cmptest::runPython(kCheckDelta,
                                          {(pair_.dir / ("ra" + n + ".ppm")).string(),
                                           (pair_.dir / ("rb" + n + ".ppm")).string(),
                                           (pair_.dir / ("d" + n + ".pgm")).string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto row = fptest::numberRows(r.out);
        ASSERT_EQ(row.size(), 1u) << r.out;
        EXPECT_LE(row[0][0], 2) << r.out;  // within 2 steps where both are flat
        EXPECT_EQ(row[0][1], 0) << r.out;  // nothing where the renders agree
        EXPECT_GT(row[0][2], 0) << r.out;  // the change is there
        if (page == 1) {
            // The moved square differs at both places: twice 14 x 40 pixels at least.
            EXPECT_GE(row[0][3], 2 * 13 * 38) << r.out;
        }
    }
    // The readout at the middle of the patch (page 2: 60..140 x 40..100 pt, rows from the top).
    const std::vector<std::vector<double>> lab =
        cmptest::labOf({{pair_.patchA[0], pair_.patchA[1], pair_.patchA[2]},
                        {pair_.patchB[0], pair_.patchB[1], pair_.patchB[2]}});
    ASSERT_EQ(lab.size(), 2u);
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double f = k == 0 ? 255.0 / 100 : 1;
        const double e = (std::round(lab[0][k] * f) - std::round(lab[1][k] * f)) *
                         (k == 0 ? 100.0 / 255.0 : 1.0);
        d2 += e * e;
    }
    const double expectedByte = std::trunc(std::sqrt(d2) * 1.25 + 0.5);
    char readout[16];
    std::snprintf(readout, sizeof readout, "%4.1f", set.GetDeltaEPercent(100, 130));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%4.1f", expectedByte * 100 / 255);
    EXPECT_STREQ(readout, expected);
    EXPECT_EQ(set.GetDeltaEPercent(-1, 0), 0);
    EXPECT_EQ(set.GetDeltaEPercent(200, 0), 0);
}

TEST_F(CMPDocSetTest, AReportOverPageRangesPassesQpdfAndItsRecordPairsTheDocumentsAgain) {
    const fs::path folder = pair_.dir / "reports";
    fs::create_directories(folder);
    std::string reportPath;
    {
        // The plug-in as the build installs it, with its press profile, and a new user's folder.
        fptest::UserData user;
        fptest::OwnEnvironment installed((fptest::binaryDir() / "plug_ins").string());
        AVDoc a = open(pair_.a);
        AVDoc b = open(pair_.b);
        CMPDocSet set(3, a);
        ASSERT_TRUE(set.PairWith(pdOf(b), 0));
        // A message left from before the run is handed to the run, not blocking it.
        set.info().addMessage(kInfoError, 53, "/gone/source.pdf", kInfoAddNew);
        CompareReportOptions options;
        options.tablePath = reporttest::englishTexts().string();
        options.iconsFile = (fptest::binaryDir() / "resources" / "Icons.pdf").string();
        options.backgroundFile = (fptest::binaryDir() / "resources" / "Report.pdf").string();
        const PageRange rangeA(4, 1, 0, 2, 0), rangeB(3, 1, 0, 2, 0);
        AnyInfo run;
        ASSERT_TRUE(set.WriteReport(4, 72, IgnoredInks{}, options,
                                    CMPDocSet::ResolutionUnit::PerInch, rangeA, rangeB,
                                    FilePath(folder.string().c_str()), nullptr, nullptr,
                                    CMPDocSet::ReportAfter::Closed, run))
            << doctest::messages(run);
        EXPECT_TRUE(doctest::hasMessage(run, 53, "/gone/source.pdf"));
        EXPECT_EQ(set.info().count(), 0);
        reportPath = set.ReportPath(FilePath(folder.string().c_str()));
        EXPECT_EQ(fs::path(reportPath).filename(), "A_p1.pdf");
    }
    ASSERT_TRUE(fs::exists(reportPath));
    EXPECT_EQ(costest::qpdfCheck(reportPath), "");
    // The window's report judges the pages as the press prints them: rendered in CMYK through
    // the installed press profile, the pictures of both pages CMYK.
    const auto images = fptest::runProgram({"pdfimages", "-list", reportPath});
    EXPECT_NE(images.out.find(" cmyk "), std::string::npos) << images.out;
    const std::string text = reporttest::pdfText(reportPath);
    EXPECT_TRUE(reporttest::has(text, "A.pdf - 1")) << text;
    EXPECT_TRUE(reporttest::has(text, "B.pdf - 3")) << text;
    // The stored record names both files and pairs them again when the report is open.
    for (AVDoc d : opened_)
        if (IsOpen(d))
            closeInHost(d);
    opened_.clear();
    fptest::pumpWindows();
    AVDoc report = open(reportPath);
    CompareRecord rec;
    ASSERT_TRUE(ReadCompareRecord(pdOf(report), rec));
    EXPECT_EQ(fs::path(rec.path1), pair_.a);
    EXPECT_EQ(fs::path(rec.path2), pair_.b);
    AVDoc a = open(pair_.a);
    CMPDocSet again(3, a);
    ASSERT_NE(again.docB(), nullptr);
    FilePath partner;
    ASSERT_TRUE(again.docB()->getPath(partner));
    EXPECT_EQ(fs::path(partner.getUtf8()), pair_.b);
}

TEST_F(CMPDocSetTest, PickingFindsTheTopmostShownLayerOfEachPageAlsoOnTurnedPages) {
    struct Point {
        double x, y;      // page 2 of the unturned drawing, in points
        ASInt32 kind;     // of both colours (-1: nothing picked)
        int count;
        int16_t firstA;   // first component of A's colour
        int16_t firstB;
    } points[] = {
        {45, 155, PDFCSpace::kDeviceCMYK, 4, 0, 0},         // CMYK patch 0/20/100/0
        {145, 155, PDFCSpace::kSeparation, 1, 10000, 10000}, // the spot patch at full tint
        {100, 70, PDFCSpace::kDeviceRGB, 3, 2000, 8627},    // the patch of a known distance
        {100, 115, -1, 0, 0, 0},                            // between the patches
    };
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        AVDoc a = open(turned ? pair_.aRotated : pair_.a);
        AVDoc b = open(turned ? pair_.bRotated : pair_.b);
        const ASInt32 flagsA = PDDocGetFlags(pdOf(a)), flagsB = PDDocGetFlags(pdOf(b));
        {
            CMPDocSet set(3, a);
            set.SetPageA(1);
            ASSERT_TRUE(set.PairWith(pdOf(b), 1));
            for (const Point& p : points) {
                SCOPED_TRACE(p.x * 1000 + p.y);
                // A page turned by /Rotate 90 shows the point of the drawing at (y, 200 - x).
                const double x = turned ? p.y : p.x, y = turned ? 200 - p.x : p.y;
                set.PickLayers(x, y, CMPDocSet::PickStart::Top);
                bool overA = true, overB = true;
                ObjRef<LayerColor> ca = ObjRef<LayerColor>::adopt(set.GetPointColorA(x, y, overA));
                ObjRef<LayerColor> cb = ObjRef<LayerColor>::adopt(set.GetPointColorB(x, y, overB));
                EXPECT_FALSE(overA);
                EXPECT_FALSE(overB);
                if (p.kind < 0) {
                    EXPECT_EQ(ca.get(), nullptr);
                    EXPECT_EQ(cb.get(), nullptr);
                    continue;
                }
                ASSERT_NE(ca.get(), nullptr);
                ASSERT_NE(cb.get(), nullptr);
                EXPECT_EQ(ca->kind(), p.kind);
                EXPECT_EQ(cb->kind(), p.kind);
                EXPECT_EQ(ca->count(), p.count);
                EXPECT_NEAR(ca->component(0), p.firstA, 2);
                EXPECT_NEAR(cb->component(0), p.firstB, 2);
                if (p.kind == PDFCSpace::kDeviceCMYK) {
                    EXPECT_NEAR(ca->component(1), 2000, 2);
                    EXPECT_NEAR(ca->component(2), 10000, 2);
                }
                // Nothing lies below a patch but the page.
                set.PickLayers(x, y, CMPDocSet::PickStart::BelowPrevious);
                EXPECT_EQ(set.pickedA(), nullptr);
                EXPECT_EQ(set.pickedB(), nullptr);
            }
            // A layer whose inks are all switched off is passed over.
            const double sx = turned ? 155 : 145, sy = turned ? 55 : 155;
            set.GetColors();
            set.ShowSpot(false);
            set.PickLayers(sx, sy, CMPDocSet::PickStart::Top);
            EXPECT_EQ(set.pickedA(), nullptr);
            set.ShowSpot(true);
            set.PickLayers(sx, sy, CMPDocSet::PickStart::Top);
            EXPECT_NE(set.pickedA(), nullptr);
        }
        EXPECT_EQ(PDDocGetFlags(pdOf(a)), flagsA);
        EXPECT_EQ(PDDocGetFlags(pdOf(b)), flagsB);
        closeInHost(b);
        closeInHost(a);
    }
}

// The hostile and damaged files of tests/support/hostile_pages.py compared with a copy of
// themselves on the page their verdict names: the inks and the picked layers of a page the
// batch commands refuse are refused with their text (message 200 naming the page and the cycle
// or the damage) and both documents stay as they were (qpdf --json of copies saved before and
// after); the pages they do are compared whole.
TEST_F(CMPDocSetTest, HostileAndDamagedPagesGetTheVerdictEveryRunGives) {
    for (const fptest::DamagedPage& d : fptest::makeEveryHostilePage(pair_.dir.path())) {
        SCOPED_TRACE(d.file);
        const fs::path file = pair_.dir / d.file;
        AVDoc a = open(file);
        AVDoc b = open(copyOf(file, std::string("B-") + d.file));
        ASSERT_TRUE(a && b);
        const int page = d.says.rfind("page ", 0) == 0 ? std::atoi(d.says.c_str() + 5) - 1 : 0;
        auto state = [&](AVDoc doc, const char* name) {
            const fs::path copy = pair_.dir / name;
            doctest::saveCopy(pdOf(doc), copy);
            return fptest::qpdfState(copy);
        };
        const std::string beforeA = state(a, "a-before.pdf"), beforeB = state(b, "b-before.pdf");
        std::string said;
        {
            CMPDocSet set(3, a);
            set.PairWith(pdOf(b), page);
            set.SetPageA(page);
            set.GetColors();
            set.PickLayers(50, 50, CMPDocSet::PickStart::Top);
            said = doctest::messages(set.info());
        }
        if (d.says.empty()) {
            EXPECT_EQ(said.find(" 200 "), std::string::npos) << said;
        } else {
            EXPECT_NE(said.find("200 " + d.says), std::string::npos) << said;
            EXPECT_TRUE(fptest::sameText(beforeA, state(a, "a-after.pdf")));
            EXPECT_TRUE(fptest::sameText(beforeB, state(b, "b-after.pdf")));
        }
        closeInHost(b);
        closeInHost(a);
        opened_.clear();
        fptest::pumpWindows();
    }
}
