// The page-box parameter set: set files of both versions (and damaged ones, left on disk as they
// were), set names, the adjustment preferences, the format rectangle, and box setting with
// adjustment on a page and on a range; boxes of saved copies read by pdfinfo -box.
#include "settings/page_box_set.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "base/config_file.h"
#include "base/fixed_point.h"
#include "base/object.h"
#include "pdf/doc/page_range.h"
#include "settings/pagebox_fixture.h"

using namespace pageboxtest;
namespace fs = std::filesystem;

namespace {

// Points per millimetre, about 2.8346; expected values given in mm are multiplied by it because
// the set holds its lengths in points.
constexpr double kMM = 72 / 25.4;

// The result of Read is dropped, so a file that cannot be read shows up only in the checks on the
// keys that follow.
ObjRef<ConfigFile> readKeys(const fs::path& file) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    cfg->Read(file.c_str());
    return cfg;
}

// A missing key and an empty value both give "", so a comparison with a non-empty text fails for
// either.
std::string keyOf(const ConfigFile& cfg, const char* key) {
    const char* v = nullptr;
    return cfg.GetString(key, &v) == ConfigFile::kOk && v ? v : "";
}

} // namespace

TEST(PageBoxSetFile, SavedSetsReadBackEqualAlsoUnderAGermanLocale) {
    fptest::TempDir dir;
    PageBoxSet a;
    // Centred placement does not use up the offsets: 3 and 0.5 mm are still saved and must come
    // back below.
    a.setFormat(PageBoxSet::FormatSize::Fixed, 210, 297, PageBoxSet::FormatPlace::Centred, 3, 0.5,
                kUnitMM);
    ASSERT_TRUE(a.saveSet(dir.path().string(), "A4 centred"));
    const fs::path file = dir / "A4 centred";
    auto cfg = readKeys(file);
    ASSERT_EQ(cfg->Count(), 7);
    const char* order[] = {"VER", "FS", "W", "H", "FO", "XO", "YO"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(cfg->Key(i), order[i]);
    EXPECT_EQ(keyOf(*cfg, "VER"), "2");
    // 3 mm are 8.503937 pt, or 85039.37 steps of 1/10000 pt, which leaves 85039.
    EXPECT_EQ(keyOf(*cfg, "XO"), "85039"); // 3 mm in 1/10000 pt, rounded

    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the text that the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // Where the locale is missing, setlocale returns null and changes nothing, so the read below
    // still runs under the old locale. With it, the decimal sign is a comma, which must not
    // disturb the numbers read.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    PageBoxSet b;
    EXPECT_TRUE(b.loadSet(dir.path().string(), "A4 centred"));
    // Put back before the checks, so that a failure here cannot leave the German locale to later
    // tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(b.FS);
    EXPECT_FALSE(b.FO);
    // Rounding to whole 1/10000 pt moves a value by at most 0.00005, which the tolerance of 1e-4
    // covers.
    EXPECT_NEAR(b.W, 210 * kMM, 1e-4);
    EXPECT_NEAR(b.H, 297 * kMM, 1e-4);
    EXPECT_NEAR(b.XO, 3 * kMM, 1e-4);
    EXPECT_NEAR(b.YO, 0.5 * kMM, 1e-4);
    if (!german)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed: read in the C locale only";
}

// Files without VER or with VER=1 count in micrometres, so W=210000 is 210 mm; version 2 counts in
// 1/10000 pt, so the cut W=20 is 0.002 pt. In an old file with FS=0, W and H are the margins:
// W=5000 lands in XO as 5 mm while the set's own W stays at 7.
TEST(PageBoxSetFile, OlderFilesAndDamagedFilesGiveTheirAnswersAndStayAsTheyWere) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, because the binary case holds a zero byte and
        // needs its length given to be written whole.
        std::string bytes;
        bool loads;
        // Expected only where the load succeeds. An old fixed format without FO reads as centred
        // (fo false), while the cut version 2 file without FO keeps the start value true.
        bool fs, fo;
        double w, h, xo, yo; // points, -1: kept at the start value 7
    } cases[] = {
        {"version 3", "VER=3\nFS=1\nW=10000\n", false, false, true, 7, 7, 7, 7},
        {"micrometres", "FS=1\nFO=1\nW=210000\nH=297000\nXO=1000\nYO=2000\n", true, true, true,
         210 * kMM, 297 * kMM, kMM, 2 * kMM},
        {"old fixed, centred", "VER=1\nFS=1\nW=100000\nH=50000\n", true, true, false, 100 * kMM,
         50 * kMM, 7, 7},
        {"old margins", "FS=0\nW=5000\nH=8000\n", true, false, true, 7, 7, 5 * kMM, 8 * kMM},
        {"no FS", "VER=2\nW=1\n", false, false, true, 7, 7, 7, 7},
        {"FS not a number", "VER=2\nFS=yes\n", false, false, true, 7, 7, 7, 7},
        {"cut", "VER=2\nFS=1\nW=20", true, true, true, 0.002, 7, 7, 7},
        {"binary", std::string("\x00\x01\xff\xfe=\x02\n", 7), false, false, true, 7, 7, 7, 7},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "set";
        fptest::writeFile(file, c.bytes);
        PageBoxSet s;
        // 7 occurs in no case as a stored value, so a field the file does not set can be told from
        // one that was read.
        s.W = s.H = s.XO = s.YO = 7;
        EXPECT_EQ(s.load(file.c_str()), c.loads);
        // Checked for refused files too: loading may neither convert an old file nor repair a
        // damaged one on disk.
        EXPECT_EQ(fptest::readFile(file), c.bytes);
        if (!c.loads)
            continue;
        EXPECT_EQ(s.FS, c.fs);
        EXPECT_EQ(s.FO, c.fo);
        EXPECT_NEAR(s.W, c.w, 1e-6);
        EXPECT_NEAR(s.H, c.h, 1e-6);
        EXPECT_NEAR(s.XO, c.xo, 1e-6);
        EXPECT_NEAR(s.YO, c.yo, 1e-6);
    }
    PageBoxSet s;
    EXPECT_FALSE(s.load((dir / "missing").c_str()));
    // The folder itself is given as the file here, which must be refused like a missing one.
    EXPECT_FALSE(s.load(dir.path().c_str()));
}

TEST(PageBoxSetFile, SetNamesArePlainFileNamesOfTheFolder) {
    fptest::TempDir dir;
    fs::create_directory(dir / "sets");
    const std::string folder = (dir / "sets").string();
    // A loadable set on purpose: when "../outside" is refused below, the cause is the name and not
    // the contents.
    fptest::writeFile(dir / "outside", "VER=2\nFS=1\n");
    PageBoxSet s;
    // The backslash is an ordinary character in a POSIX file name, yet the name with it must be
    // refused as well.
    for (const char* name : {"", ".", "..", "../outside", "a/b", "..\\outside", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(s.saveSet(folder, name));
        EXPECT_FALSE(s.loadSet(folder, name));
    }
    // No refused save may leave a file behind, and the set outside the folder must keep its bytes.
    EXPECT_TRUE(fs::is_empty(dir / "sets"));
    EXPECT_EQ(fptest::readFile(dir / "outside"), "VER=2\nFS=1\n");
    ASSERT_TRUE(s.saveSet(folder, "b"));
    // Saved after "b" and through a folder with a trailing slash; the list below must still show
    // both sets in one folder, sorted by name.
    ASSERT_TRUE(s.saveSet(folder + "/", "a"));
    // The link leads to a loadable set and still must not be listed, nor must the sub-folder.
    fs::create_symlink(dir / "outside", dir / "sets" / "link");
    fs::create_directory(dir / "sets" / "folder");
    EXPECT_EQ(PageBoxSet::listSets(folder), (std::vector<std::string>{"a", "b"}));
}

TEST(PageBoxSetAdjustments, DefaultsStoredAndReadBackInTheCallersFile) {
    PageBoxSet s;
    EXPECT_FALSE(s.AdjMB);
    EXPECT_FALSE(s.AdjBT);
    EXPECT_NEAR(s.mediaOffsets[0], 3 * kMM, 1e-12);
    EXPECT_NEAR(s.bleedOffsets[3], 5 * kMM, 1e-12);
    EXPECT_TRUE(s.FO);
    EXPECT_FALSE(s.FS);

    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // A key that is not the set's own: it must survive the writing and keep its place ahead of the
    // new keys.
    cfg->SetString("Other", "kept");
    s.setAdjustments(PageBoxSet::MediaAdjust::AroundBleed, 1, 2, 3, 4,
                     PageBoxSet::BleedAdjust::AroundTrim, 5, 6, 7, 8, kUnitMM);
    s.writeAdjustments(*cfg);
    const char* order[] = {"Other",   "AdjMB",   "AdjX0MB", "AdjY0MB", "AdjX1MB", "AdjY1MB",
                           "AdjBT",   "AdjX0BT", "AdjY0BT", "AdjX1BT", "AdjY1BT"};
    ASSERT_EQ(cfg->Count(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_STREQ(cfg->Key(i), order[i]);
    // 1 mm is 2.8346457 pt, stored as 28346 after rounding.
    EXPECT_EQ(keyOf(*cfg, "AdjX0MB"), "28346");

    PageBoxSet r;
    cfg->SetString("AdjY1BT", "wide"); // not a number: the field stays
    cfg->Remove("AdjX0BT");            // missing: the field stays
    // r starts from the defaults, so each key that is missing or unreadable must leave the default
    // of 5 mm. The tight 1e-12 on those two fields matters: 5 mm read from a file would come back
    // as 14.1732 and miss the default by about 0.00003.
    r.readAdjustments(*cfg);
    EXPECT_TRUE(r.AdjMB);
    EXPECT_TRUE(r.AdjBT);
    EXPECT_NEAR(r.mediaOffsets[3], 4 * kMM, 1e-4);
    EXPECT_NEAR(r.bleedOffsets[1], 6 * kMM, 1e-4);
    EXPECT_NEAR(r.bleedOffsets[0], 5 * kMM, 1e-12);
    EXPECT_NEAR(r.bleedOffsets[3], 5 * kMM, 1e-12);
}

TEST(PageBoxSetFormat, TheFormatRectangleOnAPage) {
    struct Case {
        const char* name;
        // An empty crop means that the page gets no CropBox at all.
        Rect media, crop;
        PageBoxSet::FormatSize fs;
        PageBoxSet::FormatPlace fo;
        double w, h, xo, yo;
        // The return value of computeFormatBox. The rectangle is filled in and compared even when
        // this is false, as with margins of 310 on a width of 600, where left 310 passes right
        // 290.
        bool usable;
        // On landscape media both the format and its offsets turn: 595 x 842 at 10, 20 becomes 842
        // x 595 at 20, 10, hence right 862 and top 605. A centred format wider than the CropBox
        // (560 against 500) is centred on the MediaBox instead: (600 - 560) / 2 = 20.
        Rect box;
    } cases[] = {
        {"A4 turned on landscape media",
         {0, 0, 900, 620},
         {},
         PageBoxSet::FormatSize::Fixed,
         PageBoxSet::FormatPlace::AtOffsets,
         595,
         842,
         10,
         20,
         true,
         {20, 10, 862, 605}},
        {"wider than the CropBox, centred on the MediaBox",
         {0, 0, 600, 800},
         {50, 50, 550, 750},
         PageBoxSet::FormatSize::Fixed,
         PageBoxSet::FormatPlace::Centred,
         560,
         400,
         0,
         0,
         true,
         {20, 200, 580, 600}},
        {"offset from the CropBox",
         {0, 0, 600, 800},
         {50, 50, 550, 750},
         PageBoxSet::FormatSize::Fixed,
         PageBoxSet::FormatPlace::AtOffsets,
         100,
         100,
         5,
         6,
         true,
         {55, 56, 155, 156}},
        {"does not fit",
         {0, 0, 600, 800},
         {},
         PageBoxSet::FormatSize::Fixed,
         PageBoxSet::FormatPlace::AtOffsets,
         700,
         900,
         0,
         0,
         false,
         {0, 0, 700, 900}},
        {"margins",
         {0, 0, 600, 800},
         {},
         PageBoxSet::FormatSize::Free,
         PageBoxSet::FormatPlace::AtOffsets,
         0,
         0,
         10,
         20,
         true,
         {10, 20, 590, 780}},
        {"margins over half",
         {0, 0, 600, 800},
         {},
         PageBoxSet::FormatSize::Free,
         PageBoxSet::FormatPlace::AtOffsets,
         0,
         0,
         310,
         20,
         false,
         {310, 20, 290, 780}},
        {"no format, no offsets",
         {0, 0, 600, 800},
         {},
         PageBoxSet::FormatSize::Free,
         PageBoxSet::FormatPlace::Centred,
         0,
         0,
         10,
         20,
         true,
         {0, 0, 600, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d;
        d.put(0, "MediaBox", {c.media[0], c.media[1], c.media[2], c.media[3]});
        if (!c.crop.empty())
            d.put(0, "CropBox", {c.crop[0], c.crop[1], c.crop[2], c.crop[3]});
        PageBoxSet s;
        // The reference is the MediaBox even where the page has a CropBox, so an offset result
        // such as 50 + 5 = 55 must come from the page itself.
        const double ref[4] = {c.media[0], c.media[1], c.media[2], c.media[3]};
        s.setReferenceRect(ref);
        s.setFormat(c.fs, c.w, c.h, c.fo, c.xo, c.yo, kUnitPoint);
        double box[4];
        EXPECT_EQ(s.computeFormatBox(&d.tool, 0, kUnitPoint, box), c.usable);
        expectRect({box[0], box[1], box[2], box[3]}, c.box);
    }
}

// With both adjustments on, a TrimBox edge at 100 puts the BleedBox 5 mm out at 85.83 and the
// MediaBox 3 mm further at 77.32. Setting a BleedBox works inwards instead and derives the TrimBox
// from it. A MediaBox of 10 x 10 fails since two offsets of 3 mm need 17 points.
TEST(PageBoxSetSetBox, BoxesWithTheirAdjustments) {
    // Margins in points around A4 at the origin (MediaBox 0 0 595 842 unless a case says).
    struct Case {
        const char* name;
        const char* box;
        Rect value;
        // With extend false the MediaBox stays and the bleed is clipped to it: 5 - 14.17 would be
        // -9.17 and becomes 0.
        bool adjMB, adjBT, extend;
        bool ok;
        Rect media, bleed, trim, crop, art; // empty: the page does not carry it
    } cases[] = {
        {"TrimBox grows BleedBox and MediaBox", "TrimBox", {100, 100, 400, 600}, true, true, true,
         true, {100 - 8 * kMM, 100 - 8 * kMM, 400 + 8 * kMM, 600 + 8 * kMM},
         {100 - 5 * kMM, 100 - 5 * kMM, 400 + 5 * kMM, 600 + 5 * kMM}, {100, 100, 400, 600},
         {100 - 8 * kMM, 100 - 8 * kMM, 400 + 8 * kMM, 600 + 8 * kMM}, {}},
        {"BleedBox just outside snaps onto the MediaBox", "BleedBox", {-0.005, 10, 595.005, 830},
         false, false, true, true, {0, 0, 595, 842}, {0, 10, 595, 830}, {}, {0, 0, 595, 842}, {}},
        {"CropBox larger than the MediaBox fails", "CropBox", {-10, 0, 595, 842}, false, false,
         true, false, {0, 0, 595, 842}, {}, {}, {0, 0, 595, 842}, {}},
        {"MediaBox smaller than the ArtBox cuts it back", "MediaBox", {20, 20, 500, 800}, false,
         false, true, true, {20, 20, 500, 800}, {}, {}, {20, 20, 500, 800}, {20, 30, 500, 700}},
        {"MediaBox offsets over half the MediaBox fail", "MediaBox", {0, 0, 10, 10}, true, false,
         true, false, {0, 0, 595, 842}, {}, {}, {0, 0, 595, 842}, {10, 30, 580, 700}},
        {"BleedBox extends the MediaBox", "BleedBox", {-20, -20, 600, 842}, false, true, true,
         true, {-20, -20, 600, 842}, {-20, -20, 600, 842},
         {-20 + 5 * kMM, -20 + 5 * kMM, 600 - 5 * kMM, 842 - 5 * kMM}, {-20, -20, 600, 842}, {}},
        {"TrimBox bleed stops at the MediaBox", "TrimBox", {5, 5, 590, 837}, false, true, false,
         true, {0, 0, 595, 842}, {0, 0, 595, 842}, {5, 5, 590, 837}, {0, 0, 595, 842}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d;
        d.put(0, "MediaBox", {0, 0, 595, 842});
        d.put(0, "CropBox", {0, 0, 595, 842});
        // The ArtBox exists only in the MediaBox cases, where it must shrink with the page: 10 to
        // 20 and 580 to 500, the other two edges untouched.
        if (std::strcmp(c.box, "MediaBox") == 0)
            d.put(0, "ArtBox", {10, 30, 580, 700});
        PageBoxSet s;
        // Only the switches are set; the offsets stay at the defaults of 3 mm for the MediaBox and
        // 5 mm for the BleedBox.
        s.setAdjustFlags(
            c.adjMB ? PageBoxSet::MediaAdjust::AroundBleed : PageBoxSet::MediaAdjust::Off,
            c.adjBT ? PageBoxSet::BleedAdjust::AroundTrim : PageBoxSet::BleedAdjust::Off);
        // Has to come before setBox, which takes no tool of its own and works on the one handed
        // over here.
        s.snapshotPages(PageRange(1, 0), {.boxes = true}, &d.tool);
        const double v[4] = {c.value[0], c.value[1], c.value[2], c.value[3]};
        EXPECT_EQ(
            s.setBox(0, c.box, kUnitPoint, v, PageBoxSet::BoxValue::Given,
                     c.extend ? PageBoxSet::MediaGrowth::Extended : PageBoxSet::MediaGrowth::Kept),
            c.ok);
        const std::filesystem::path file = d.save("boxes.pdf");
        const std::pair<const char*, const Rect*> boxes[] = {{"MediaBox", &c.media},
                                                             {"BleedBox", &c.bleed},
                                                             {"TrimBox", &c.trim},
                                                             {"CropBox", &c.crop},
                                                             {"ArtBox", &c.art}};
        for (const auto& [name, want] : boxes) {
            SCOPED_TRACE(name);
            // Absence is asked of the tool, because pdfinfo also prints a fall-back for boxes the
            // page does not carry.
            EXPECT_EQ(d.has(0, name), !want->empty());
            // pdfinfo prints two decimals, so the tolerance is wider than the usual 0.002.
            if (!want->empty())
                expectRect(pdfinfoBox(file, 1, name), *want, 0.01);
        }
    }
}

TEST(PageBoxSetSetBox, ARangeFollowsEachPagesCropBoxAndUndoesInOneStep) {
    BoxDoc d(3);
    d.put(0, "CropBox", {10, 10, 600, 780});
    // Inherited boxes: page 2's CropBox comes from the page tree.
    CosObj parent = CosDictGetKeyString(d.doc.page(2), "Parent");
    // Set on the page tree node, so the last page has a CropBox without an entry of its own.
    CosDictPutKeyString(parent, "CropBox", costest::numbers(d.doc.cos(), {0, 0, 612, 792}));
    d.put(1, "CropBox", {0, 0, 612, 792});
    // The doubled user unit must not scale the result: this page and the next one expect the same
    // numbers.
    CosDictPutKeyString(d.doc.page(1), "UserUnit", costest::real(d.doc.cos(), 2));
    // Taken after all the preparation, as the state that the undo has to restore.
    const std::string before = maskedJson(d.save("before.pdf"));
    PageBoxSet s;
    // Measured on the first page, whose CropBox starts at 10, 10: less that corner it is 10, 10,
    // 190, 290, which is what the pages with a CropBox at 0, 0 receive.
    const double target[4] = {20, 20, 200, 300};
    const PageRange range(3, PageRange::kPageList, 0, 2, 0);
    EXPECT_EQ(s.setBoxOnRange(&d.tool, range, "TrimBox", kUnitPoint, target,
                              PageBoxSet::BoxValue::Given, PageBoxSet::MediaGrowth::Extended),
              3);
    const std::filesystem::path file = d.save("after.pdf");
    expectRect(pdfinfoBox(file, 1, "TrimBox"), {20, 20, 200, 300});
    expectRect(pdfinfoBox(file, 2, "TrimBox"), {10, 10, 190, 290});
    expectRect(pdfinfoBox(file, 3, "TrimBox"), {10, 10, 190, 290});
    // Writes the snapshot back and returns the number of pages. The pages had no TrimBox before,
    // so the comparison below also requires the new entries to be gone. The snapshot is then used
    // up, and a second call returns 0.
    EXPECT_EQ(s.writeBoxes(&d.tool), 3);
    EXPECT_EQ(maskedJson(d.save("undone.pdf")), before);
    EXPECT_EQ(s.writeBoxes(&d.tool), 0);

    // A box no page takes leaves nothing to undo.
    const double outside[4] = {-100, -100, 2000, 2000};
    EXPECT_EQ(s.setBoxOnRange(&d.tool, range, "CropBox", kUnitPoint, outside,
                              PageBoxSet::BoxValue::Given, PageBoxSet::MediaGrowth::Extended),
              0);
    // The failed run must drop the snapshot it took, or an undo would be offered for a change that
    // never happened.
    EXPECT_FALSE(s.hasSnapshot());
}
