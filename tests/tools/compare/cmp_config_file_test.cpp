// Compare result files made in the set-up (PIL separations and a key file): the rebuilt
// surfaces (qpdf --check, Ghostscript's tiffsep plates against the PNGs), the key table's cases,
// the per-ink masks and the combined raster with its levels, and hostile files.
#include "tools/compare/cmp_config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "compare_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/window_check.h"

namespace fs = std::filesystem;

namespace {

// Separations of 200 x 100 pixels over a 144 x 72 pt MediaBox (100 dpi): Cyan equal on both
// surfaces but for a 20 x 10 block of tone 200 against 60 on B; Magenta on A only; Gold
// identical but moved one pixel on B.
const char* kMakeSeparations = R"PY(
import sys
from PIL import Image
d = sys.argv[1]
def sep(name, fill):
    img = Image.new('RGB', (200, 100), (0, 0, 0))
    px = img.load()
    for y in range(100):
        for x in range(200):
            v = fill(x, y)
            px[x, y] = (v, 255 - v, 7)   # only red carries the tone
    img.save(d + '/' + name + '.png')
sep('cyanA', lambda x, y: 200 if 40 <= x < 60 and 20 <= y < 30 else 100)
sep('cyanB', lambda x, y: 60 if 40 <= x < 60 and 20 <= y < 30 else 100)
sep('magentaA', lambda x, y: 255 if 100 <= x < 150 and 50 <= y < 90 else 0)
sep('goldA', lambda x, y: 180 if 150 <= x < 190 and 10 <= y < 40 else 0)
sep('goldB', lambda x, y: 180 if 151 <= x < 191 and 10 <= y < 40 else 0)
)PY";

class CMPConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        const auto r = cmptest::runPython(kMakeSeparations, {dir_.path().string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    std::string png(const char* name) const { return (dir_ / name).string() + ".png"; }
    std::string standardKeys() const {
        return "MediaBox=0 0 144 72\nNumClipBoxes=2\nClipBox0=10 10 20 20\nClipBox1=50 60 70 "
               "80\nNameSurfaceA=front.pdf\nNameSurfaceB=back.pdf\nNumColors=3\n"
               "Name0=Cyan\nCMYK0=100 0 0 0\nSelect0=true\nPNGA0=" +
               png("cyanA") + "\nPNGB0=" + png("cyanB") +
               "\nName1=Magenta\nType1=x\nCMYK1=0 100 0 0\nSelect1=1\nPNGA1=" + png("magentaA") +
               "\nName2=Gold\nType2=opaque\nLab2=70 5 60\nSelect2=T\nPNGA2=" + png("goldA") +
               "\nPNGB2=" + png("goldB") + "\n";
    }
    fs::path write(const std::string& name, const std::string& keys) const {
        const fs::path p = dir_ / name;
        fptest::writeFile(p, keys);
        return p;
    }
    fptest::TempDir dir_;
};

int sumOf(const CMPMask& m) {
    int s = 0;
    for (uint8_t v : m.pixels)
        s += v;
    return s;
}

} // namespace

TEST_F(CMPConfigFileTest, TheSurfacesAreRebuiltAsSeparationsGhostscriptSeparatesAgain) {
    const fs::path keys = write("job.pdf.ptc", standardKeys());
    std::string folder;
    {
        CMPConfigFile file(FilePath(keys.string().c_str()));
        ASSERT_TRUE(file.usable()) << doctest::messages(file.info());
        folder = file.folder();
        EXPECT_EQ(fs::weakly_canonical(fs::path(folder).parent_path()),
                  fs::weakly_canonical(fs::path(getTempDir())));
        EXPECT_EQ(file.shiftX(), -72);
        EXPECT_EQ(file.shiftY(), -36);
        EXPECT_NEAR(file.resolution(), 100, 1e-9);
        ASSERT_EQ(file.colors()->getCount(), 3);
        // The key table: names, types by first letter, selection by "T" or "t".
        const SColTable& inks = *file.colors();
        EXPECT_STREQ(inks.at(1)->getName(), "Magenta");
        EXPECT_EQ(inks.at(1)->getType(), 0); // "x" is Normal
        EXPECT_EQ(inks.at(2)->getType(), 2); // "opaque"
        EXPECT_EQ(inks.at(0)->getOutput(), 0);
        EXPECT_EQ(inks.at(1)->getOutput(), 2); // "1" leaves it off
        EXPECT_TRUE(file.IsSelected(2));
        // Trim from the clip boxes (10 10 70 80 before the shift), cut to the MediaBox.
        double trim[4];
        ASSERT_TRUE(file.surfaceA()->getPageBox(0, "TrimBox", trim));
        EXPECT_EQ(trim[0], 10 - 72);
        EXPECT_EQ(trim[1], 10 - 36);
        EXPECT_EQ(trim[2], 70 - 72);
        EXPECT_EQ(trim[3], 36); // 80 - 36 = 44, cut to the MediaBox's top
        double clip[4];
        EXPECT_TRUE(file.GetClipBox(1, clip));
        EXPECT_EQ(clip[0], 50 - 72);
        EXPECT_FALSE(file.GetClipBox(2, clip));
        EXPECT_EQ(file.GetClipBoxCount(), 2);

        const fs::path front = fs::path(folder) / "front.pdf", back = fs::path(folder) / "back.pdf";
        ASSERT_TRUE(fs::exists(front));
        ASSERT_TRUE(fs::exists(back));
        EXPECT_EQ(costest::qpdfCheck(front), "");
        EXPECT_EQ(costest::qpdfCheck(back), "");
        if (fptest::haveProgram("gs")) {
            const auto plates = doctest::readTiffsepPlates(front, dir_ / "sepA", 100);
            ASSERT_EQ(plates.size(), 1u);
            // Each ink on its own plate, equal to its PNG (plates: 255 no ink).
            for (const auto& [ink, name] :
                 {std::pair{"Cyan", "cyanA"}, std::pair{"Magenta", "magentaA"},
                  std::pair{"Gold", "goldA"}}) {
                SCOPED_TRACE(ink);
                ASSERT_TRUE(plates[0].count(ink)) << ink;
                const auto r = cmptest::runPython(
                    "import sys\nfrom PIL import Image\n"
                    "im = Image.open(sys.argv[1]).split()[0]\n"
                    "sys.stdout.buffer.write(bytes(255 - v for v in im.tobytes()))\n",
                    {png(name)});
                const std::vector<unsigned char> expected(r.out.begin(), r.out.end());
                EXPECT_LE(doctest::maxDiff(plates[0].at(ink), expected), 1);
            }
        }
    }
    // Only what the reader wrote goes, its folder with it.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(keys));
    EXPECT_TRUE(fs::exists(png("cyanA")));
}

TEST_F(CMPConfigFileTest, MasksKeepRealDifferencesAndTheCombinedRasterScalesWithoutLosingThem) {
    CMPConfigFile file(FilePath(write("job.pdf.ptc", standardKeys()).string().c_str()));
    ASSERT_TRUE(file.usable()) << doctest::messages(file.info());
    ASSERT_EQ(file.inkMaskCount(), 3);
    const CMPMask& cyan = file.inkMask(0);
    const CMPMask& magenta = file.inkMask(1);
    const CMPMask& gold = file.inkMask(2);
    // Cyan: the block differs by 140 inside; on its rim B's neighbourhood holds the plain 100.
    EXPECT_EQ(cyan.at(50, 25), 140);
    EXPECT_EQ(cyan.at(40, 20), 100);
    EXPECT_EQ(cyan.at(10, 10), 0);
    // An ink on one surface only differs wherever it has ink.
    EXPECT_EQ(magenta.at(120, 60), 255);
    EXPECT_EQ(magenta.at(10, 10), 0);
    // A one-pixel shift gives nothing.
    EXPECT_EQ(sumOf(gold), 0);

    struct Case {
        const char* what;
        int width, height;
        double area[4]; // points of the shifted page
        int expectAt[3];   // x, y, value expected there
        int levelsMade;    // half levels of the cyan mask afterwards
    } cases[] = {
        {"image size", 200, 100, {-72, -36, 72, 36}, {50, 25, 140}, 0},
        {"twice the size: pixels repeat", 400, 200, {-72, -36, 72, 36}, {101, 51, 140}, 0},
        {"a quarter of the width: two levels", 50, 25, {-72, -36, 72, 36}, {12, 6, 140}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMPConfigFile fresh(FilePath((dir_ / "job.pdf.ptc").string().c_str()));
        fresh.BuildDiffMask(c.width, c.height, c.area, nullptr);
        const uint8_t* raster = fresh.GetDiffMask();
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(raster[size_t(c.expectAt[1]) * c.width + c.expectAt[0]], c.expectAt[2]);
        int levels = 0;
        for (const CMPMask* m = &fresh.inkMask(0); m->half; m = m->half.get())
            ++levels;
        EXPECT_EQ(levels, c.levelsMade);
        EXPECT_NEAR(fresh.GetDiffPercent(c.expectAt[0], c.expectAt[1]), c.expectAt[2] * 100.0 / 255,
                    1e-9);
    }
    // Magenta switched off by the caller's table: only cyan's difference remains.
    SColTable off(*file.colors());
    off.at(1)->setOutput(2);
    const double whole[4] = {-72, -36, 72, 36};
    file.BuildDiffMask(200, 100, whole, &off);
    EXPECT_EQ(file.GetDiffMask()[size_t(60) * 200 + 120], 0);
    file.BuildDiffMask(200, 100, whole, nullptr);
    EXPECT_EQ(file.GetDiffMask()[size_t(60) * 200 + 120], 255);
    // Areas partly or wholly off the page, and reversed ones, add only what lies on the page.
    const double offPage[4] = {500, 500, 600, 600};
    file.BuildDiffMask(10, 10, offPage, nullptr);
    EXPECT_EQ(file.GetDiffMask()[0], 0);
    const double reversed[4] = {72, 36, -72, -36};
    file.BuildDiffMask(10, 10, reversed, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(file.GetDiffMask()[i], 0);
    const double overhanging[4] = {-200, -36, 72, 200};
    file.BuildDiffMask(200, 100, overhanging, nullptr);
    EXPECT_EQ(file.GetDiffPercent(-1, 0), 0);
    EXPECT_EQ(file.GetDiffPercent(200, 0), 0);
}

TEST_F(CMPConfigFileTest, HostileFilesGetMessagesAndTouchNothingOutsideTheirFolder) {
    const fs::path outside = fs::path(getTempDir()) / "evil_compare_target.pdf";
    fptest::writeFile(outside, "keep me");
    // A truncated PNG.
    const std::string whole = fptest::readFile(png("cyanB"));
    fptest::writeFile(dir_ / "cut.png", whole.substr(0, whole.size() / 2));
    struct Case {
        const char* what;
        std::string keys;
        bool usable;
        int code; // message expected, 0 none
    } cases[] = {
        {"names reaching out of the folder",
         "MediaBox=0 0 144 72\nNameSurfaceA=../../" + outside.filename().string() +
             "\nNameSurfaceB=/" + outside.string() + "\nNumColors=1\nName0=Cyan\nPNGA0=" +
             png("cyanA") + "\n",
         true, 0},
        {"a billion inks", "MediaBox=0 0 144 72\nNumColors=1000000000\nName0=Cyan\nPNGA0=" +
                               png("cyanA") + "\n",
         true, 0},
        {"a truncated PNG",
         "MediaBox=0 0 144 72\nNumColors=1\nName0=Cyan\nPNGA0=" + (dir_ / "cut.png").string() + "\n",
         false, 56},
        {"a missing PNG",
         "MediaBox=0 0 144 72\nNumColors=1\nName0=Cyan\nPNGB0=" + (dir_ / "none.png").string() +
             "\n",
         false, 53},
        {"no MediaBox", "NumColors=1\nName0=Cyan\nPNGA0=" + png("cyanA") + "\n", false, 1},
        {"a MediaBox of three numbers", "MediaBox=0 0 144\nNumColors=0\n", false, 1},
        {"twenty bytes or less", "MediaBox=0 0 1 1\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path keys = write("case.ptc", c.keys);
        std::string folder;
        {
            CMPConfigFile file(FilePath(keys.string().c_str()));
            EXPECT_EQ(file.usable(), c.usable) << doctest::messages(file.info());
            if (c.code)
                EXPECT_TRUE(doctest::hasMessage(file.info(), c.code))
                    << doctest::messages(file.info());
            folder = file.folder();
            if (file.usable()) {
                EXPECT_LE(file.colors()->getCount(), 1);
                for (PDFTool* s : {file.surfaceA(), file.surfaceB()})
                    EXPECT_EQ(fs::path(s->getTargetPath().getUtf8()).parent_path(),
                              fs::path(folder));
            }
        }
        EXPECT_EQ(fptest::readFile(outside), "keep me");
        if (!folder.empty())
            EXPECT_FALSE(fs::exists(folder));
    }
    fs::remove(outside);
}
