// The separation tool's model on pages that ReportLab drew and pikepdf gave /SeparationInfo:
// the scan's groups and texts, Create, Automatic, Regroup, Rename, then Composite and Reseparate,
// whose Ghostscript tiffsep plates match the separation pages they came from on every pixel
// within one 8-bit step; the plate choice kept in "FXSepCreate".
#include "settings/separation_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/pdfvt_data.h"
#include "settings/sep_colour_list.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

// argv[1]: output; argv[2]: "sets" (pages 1-4 one set Cyan..Black, page 5 Gold alone, page 6 a
// black composite page, page 7 a spot colour page) or "single" (pages 1-4 each a set of its own,
// plates Cyan..Black) or "plain" (four gray pages, no separation information) or "vt" (pages
// 1-4 one set Cyan..Black, then eight gray pages without separation information). Each
// separation page shows one rectangle at its own place.
const char* const kSepPages = R"(
import sys, pikepdf
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColorSep
out, kind = sys.argv[1], sys.argv[2]
c = canvas.Canvas(out, pagesize=(288, 216))
places = [(20, 20), (150, 20), (20, 120), (150, 120), (80, 70)]
plates = 5 if kind == 'sets' else 4
for i in range(plates):
    c.setFillGray(0)
    x, y = places[i]
    c.rect(x, y, 100, 60, stroke=0, fill=1)
    c.setFillGray(0.5)
    c.rect(x + 10, y + 10, 30, 20, stroke=0, fill=1)
    c.showPage()
if kind == 'vt':
    for i in range(8):
        c.setFillGray(0.3)
        c.rect(40 + 10 * i, 40, 100, 100, stroke=0, fill=1)
        c.showPage()
if kind == 'sets':
    c.setFillColorCMYK(0, 0, 0, 1)
    c.rect(40, 40, 100, 100, stroke=0, fill=1)
    c.showPage()
    c.setFillColor(CMYKColorSep(0, 0.8, 0.7, 0, spotName='PANTONE 185 C'))
    c.rect(40, 40, 100, 100, stroke=0, fill=1)
    c.showPage()
c.save()
if kind == 'plain':
    sys.exit(0)
pdf = pikepdf.open(out, allow_overwriting_input=True)
inks = [('Cyan', [1, 0, 0, 0]), ('Magenta', [0, 1, 0, 0]), ('Yellow', [0, 0, 1, 0]),
        ('Black', [0, 0, 0, 1]), ('Gold', [0, 0.3, 0.9, 0.1])]
def space(name, cmyk):
    fn = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=cmyk, N=1)
    return pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                          pikepdf.Name.DeviceCMYK, pdf.make_indirect(fn)])
for i in range(plates):
    page = pdf.pages[i].obj
    if kind in ('sets', 'vt'):
        group = [pdf.pages[j].obj for j in range(4)] if i < 4 else [page]
    else:
        group = [page]
    name, cmyk = inks[i]
    page.SeparationInfo = pikepdf.Dictionary(Pages=pikepdf.Array(group),
        DeviceColorant=pikepdf.Name('/' + name), ColorSpace=space(name, cmyk))
pdf.save(out)
)";

// Per page: its plate and the size of its set, "-" without separation information.
const char* const kSepReadInfo = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    info = p.obj.get('/SeparationInfo')
    if info is None:
        print('-'); continue
    print('%s %d' % (str(info.DeviceColorant)[1:], len(info.Pages)))
)";

// The script prints nothing on a good run, and runPython gives an empty string for a failed run
// too, so the file's existence has to be asked for as well.
bool sepMakePages(const fs::path& out, const char* kind) {
    return settingstest::runPython(kSepPages, {out.string(), kind}) == "" && fs::exists(out);
}

// Gives one line per page in page order, for example "Cyan 3" for a Cyan plate whose Pages array
// lists three pages. This reads the saved file with pikepdf, so it checks what was written, not
// what the model believes.
std::string sepInfoOf(const fs::path& file) {
    return settingstest::runPython(kSepReadInfo, {file.string()});
}

// Pixels are stored row by row without padding, width times height of them. A default plate has no
// pixels; sepDifference counts that as a mismatch and sepInk as no ink.
struct SepPlate {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // 0 full ink, 255 none
};

// Ghostscript's tiffsep plates of one page at 36 dpi, by ink name.
std::map<std::string, SepPlate> sepPlates(const fs::path& pdf, int page, const fs::path& dir) {
    // Stays empty when Ghostscript or the conversion fails. A caller that looks up a name with the
    // index operator then gets an empty plate, which fails its comparison.
    std::map<std::string, SepPlate> out;
    // The script below converts every sep(*).tif it finds in the folder, so plates of an earlier
    // call must go first. The composite test uses one folder for four pages in turn.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The page number counts from 1, unlike the model's pages. At 36 dpi a pixel is two points
    // wide, so the 288 x 216 point pages become 144 x 108 pixels, which keeps the rendering quick.
    const auto gs = fptest::runProgram(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep", "-r36",
         "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
         "-sOutputFile=" + (dir / "sep.tif").string(), pdf.string()});
    EXPECT_EQ(gs.exitCode, 0) << gs.out;
    // tiffsep puts the ink name in parentheses in the file name, as in sep(Cyan).tif. Each plate
    // is turned into a binary PGM, a short text header followed by one byte per pixel, which can
    // be read here without an image library. The printed names tell the loop below which files to
    // open.
    const std::string script = "import sys,glob,re\nfrom PIL import Image\n"
                               "for f in sorted(glob.glob(sys.argv[1]+'/sep(*).tif')):\n"
                               "  n=re.search(r'sep\\((.*)\\)\\.tif',f).group(1)\n"
                               "  Image.open(f).convert('L').save(sys.argv[1]+'/'+n+'.pgm')\n"
                               "  print(n)\n";
    const auto py = fptest::runProgram({fptest::python3(), "-c", script, dir.string()});
    EXPECT_EQ(py.exitCode, 0) << py.out;
    std::istringstream names(py.out);
    std::string name;
    // Read by line and not by word, because an ink name can hold spaces, as PANTONE 185 C does.
    while (std::getline(names, name)) {
        std::ifstream in(dir / (name + ".pgm"), std::ios::binary);
        std::string magic;
        int maxval = 0;
        SepPlate p;
        in >> magic >> p.width >> p.height >> maxval;
        // One whitespace byte stands between the maximum value and the pixels, and the formatted
        // reads leave it in the stream. Without this step it would be taken as the first pixel and
        // shift all the others by one.
        in.get();
        p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        in.read(reinterpret_cast<char*>(p.pixels.data()),
                static_cast<std::streamsize>(p.pixels.size()));
        out[name] = p;
    }
    return out;
}

// The largest difference of two plates over every pixel, in 8-bit steps.
int sepDifference(const SepPlate& a, const SepPlate& b) {
    // 1000 is above the largest possible difference of 255, so plates of unequal size fail any
    // tolerance. Two empty plates give 1000 too, so a plate that could not be made does not pass
    // as equal.
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1000;
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        most =
            std::max(most, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return most;
}

// The mean ink over the page, from 0 for a blank plate to 255 for a solid one. The stored values
// run the other way, hence the subtraction.
double sepInk(const SepPlate& p) {
    double sum = 0;
    for (unsigned char v : p.pixels)
        sum += 255 - v;
    // An empty plate gives 0 instead of a division by zero.
    return p.pixels.empty() ? 0 : sum / static_cast<double>(p.pixels.size());
}

// The entries as "page:group:kind:text" in table order.
std::string sepTable(const SeparationData& model) {
    std::string out;
    for (const SepPageEntry& e : model.entries())
        out += std::to_string(e.page) + ":" + std::to_string(e.group) + ":" +
               std::to_string(e.kind) + ":" + e.text + "\n";
    return out;
}

// One generated document with its view and an attached model. Members are built in the order they
// are declared and destroyed in reverse: the settings are there before the rest and go last, the
// folder outlives the file in it, and the model goes before the view and the run context it was
// attached with.
struct SepBound {
    explicit SepBound(const char* kind) {
        // A fatal assertion cannot be used in a constructor, so a failure is only recorded here
        // and each test asserts on bound before it goes on.
        EXPECT_TRUE(sepMakePages(file, kind));
        view = std::make_unique<HostView>(file);
        bound = model.AttachDocument(&run, view->view());
    }
    // Tests may have detached the model already, so this can be the second detach in a row.
    ~SepBound() { model.DetachDocument(); }
    // Writes the document as it stands now into the test's folder, so that qpdf, Ghostscript and
    // pikepdf can read it while the view stays open.
    fs::path saved(const char* name) {
        const fs::path out = dir.path() / name;
        view->saveCopy(out);
        return out;
    }
    Settings settings{"JPEGQ=90\n"};
    fptest::TempDir dir;
    fs::path file = dir.path() / "seps.pdf";
    std::unique_ptr<HostView> view;
    ToolRunContext run{GetStringTable()};
    SeparationData model;
    bool bound = false;
};

} // namespace

TEST(SeparationData, TheScanGroupsSetsAndDescribesCompositePages) {
    WINDOWTEST_NEED_HOST();
    SepBound m("sets");
    ASSERT_TRUE(m.bound);
    // Kind 0 is a separation page and kind 2 a composite one. The four process plates share group
    // 0, while each composite page gets a group of its own. In +1 the number counts the spot inks
    // that are named after it.
    EXPECT_EQ(sepTable(m.model), "0:0:0:Cyan\n1:0:0:Magenta\n2:0:0:Yellow\n3:0:0:Black\n"
                                 "4:1:0:Gold\n5:2:2:K\n6:3:2:+1 - PANTONE 185 C\n");
    const SepPageEntry* gold = m.model.GetEntryForPage(4);
    ASSERT_NE(gold, nullptr);
    // The page's colour comes from C1 of its colour space's tint function, here 0, 0.3, 0.9, 0.1
    // for Gold.
    EXPECT_NEAR(gold->cmyk[1], 0.3, 1e-6);
    EXPECT_NEAR(gold->cmyk[2], 0.9, 1e-6);
    EXPECT_EQ(m.model.CountSeparated(), 5);
    // The two composite pages that were in the file from the start are not counted as combined;
    // that count rises only after MakeComposite.
    EXPECT_EQ(m.model.CountCombined(), 0);
    EXPECT_TRUE(m.model.AnySeparated());
    EXPECT_TRUE(m.model.HasNonSeparatedPages());
    EXPECT_TRUE(m.model.HasColouredPages());   // the spot page
    EXPECT_FALSE(m.model.HasLoneSeparation()); // Gold is followed by a composite page
    EXPECT_FALSE(m.model.AnySelected());
    // Without a selection there is nowhere to go, and the call reports that.
    EXPECT_FALSE(m.model.GoToSelectedPage());
    // Pages outside are clamped.
    EXPECT_EQ(m.model.GetEntryForPage(99)->page, 6);
    EXPECT_EQ(m.model.GetEntryForPage(-3)->page, 0);

    // The returned pointer leads into the model's own table, so setting the mark here is what the
    // selection queries below see.
    m.model.GetEntryForPage(2)->selected = 1;
    EXPECT_TRUE(m.model.AnySelectedSeparated());
    EXPECT_TRUE(m.model.GoToSelectedPage());
    EXPECT_EQ(m.model.GetCurrentPage(), 2);
    // The host's view must have turned to the page too, not just the model's current page.
    EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(m.view->view())), 2);
}

TEST(SeparationData, CreateMarksRunsOfPagesWithThePlatesThatAreOnAndKeepsTheChoice) {
    WINDOWTEST_NEED_HOST();
    std::string keyFile;
    {
        SepBound m("plain");
        ASSERT_TRUE(m.bound);
        EXPECT_EQ(m.model.CountSeparated(), 0);
        ASSERT_NE(m.model.plateChoice(), nullptr);
        EXPECT_EQ(m.model.plateChoice()->count(), 12);
        // The default choice: the process colours on, eight spots off.
        std::string name;
        double cmyk[4];
        // getEntry returns whether the plate is on and fills in the name in either case, as the
        // Spot1 check below relies on.
        EXPECT_TRUE(m.model.plateChoice()->getEntry(3, name, cmyk));
        EXPECT_EQ(name, "Black");
        EXPECT_FALSE(m.model.plateChoice()->getEntry(4, name, cmyk));
        EXPECT_EQ(name, "Spot1");
        // Three plates: the fourth page starts the next set.
        m.model.plateChoice()->setEntry(1, SepColourList::Plate::Ignored, nullptr, nullptr);
        // With Magenta off, the plates in use are Cyan, Yellow and Black. Four pages take them in
        // turn: page 3 comes round to Cyan again and opens group 1. The last set stays short, so
        // its size is 1.
        ASSERT_TRUE(m.model.CreateSeparations());
        EXPECT_EQ(sepInfoOf(m.saved("made.pdf")), "Cyan 3\nYellow 3\nBlack 3\nCyan 1\n");
        EXPECT_EQ(sepTable(m.model), "0:0:0:Cyan\n1:0:0:Yellow\n2:0:0:Black\n3:1:0:Cyan\n");
        m.model.DetachDocument();
        const fs::path path = SeparationData::PlateChoicePath();
        ASSERT_TRUE(fs::exists(path));
        keyFile = fptest::readFile(path);
        // Read back and written again, the key file is the same.
        SepColourList again(path.c_str(), SeparationData::kPlateCount);
        // Being off and the name Magenta both come back: turning the plate off with null for name
        // and colour has left its name alone.
        EXPECT_FALSE(again.getEntry(1, name, cmyk));
        EXPECT_EQ(name, "Magenta");
        const fs::path copy = m.dir.path() / "copy";
        ASSERT_TRUE(again.save(copy.c_str()));
        // Compared as whole files, so a key that is lost, added or written in another form on the
        // second pass is noticed.
        EXPECT_EQ(fptest::readFile(copy), keyFile);
    }
}

TEST(SeparationData, AutomaticAndRegroupJoinSinglePlatePages) {
    WINDOWTEST_NEED_HOST();
    {
        // This scope closes the first document and unloads its settings before the second fixture
        // loads its own. Automatic needs a fresh document, since Regroup has already changed the
        // sets of this one.
        SepBound m("single");
        ASSERT_TRUE(m.bound);
        EXPECT_EQ(sepTable(m.model), "0:0:0:Cyan\n1:1:0:Magenta\n2:2:0:Yellow\n3:3:0:Black\n");
        EXPECT_TRUE(m.model.HasLoneSeparation());
        // Regroup: the selected pages 2 and 3 become one set.
        m.model.GetEntryForPage(1)->selected = 1;
        m.model.GetEntryForPage(2)->selected = 1;
        ASSERT_TRUE(m.model.GroupSelected());
        // Only the two selected pages now list each other; Cyan and Black remain sets of one.
        EXPECT_EQ(sepInfoOf(m.saved("regrouped.pdf")), "Cyan 1\nMagenta 2\nYellow 2\nBlack 1\n");
    }
    SepBound m("single");
    ASSERT_TRUE(m.bound);
    // Four single pages with four different plates become one set, so each page lists four.
    ASSERT_TRUE(m.model.GroupAutomatically());
    EXPECT_EQ(sepInfoOf(m.saved("automatic.pdf")), "Cyan 4\nMagenta 4\nYellow 4\nBlack 4\n");
    EXPECT_EQ(sepTable(m.model), "0:0:0:Cyan\n1:0:0:Magenta\n2:0:0:Yellow\n3:0:0:Black\n");
    EXPECT_FALSE(m.model.HasLoneSeparation());
}

TEST(SeparationData, RenameChangesTheNamedPlatesOnly) {
    WINDOWTEST_NEED_HOST();
    SepBound m("sets");
    ASSERT_TRUE(m.bound);
    const double orange[4] = {0, 0.5, 1, 0};
    // The return value counts the pages changed. Only one page carries Gold.
    EXPECT_EQ(m.model.RenamePlate("Gold", "Orange", orange), 1);
    EXPECT_EQ(std::string(m.model.GetEntryForPage(4)->text), "Orange");
    EXPECT_EQ(m.model.GetEntryForPage(4)->cmyk[1], 0.5);
    // The same name with a colour: only the colour; no such plate: nothing.
    const double red[4] = {0, 1, 1, 0};
    EXPECT_EQ(m.model.RenamePlate("Orange", "Orange", red), 1);
    EXPECT_EQ(std::string(m.model.GetEntryForPage(4)->text), "Orange");
    EXPECT_EQ(m.model.GetEntryForPage(4)->cmyk[1], 1.0);
    // Gold became Orange above, so no page matches any more and the count is 0. The null colour
    // means that none is given.
    EXPECT_EQ(m.model.RenamePlate("Gold", "Silver", nullptr), 0);
    m.model.DetachDocument();
    // Attaching again scans the document anew. The name and colour found now come from the page's
    // separation information, which shows that the rename reached the document and not only the
    // table.
    m.bound = m.model.AttachDocument(&m.run, m.view->view());
    EXPECT_EQ(std::string(m.model.GetEntryForPage(4)->text), "Orange");
    EXPECT_NEAR(m.model.GetEntryForPage(4)->cmyk[2], 1.0, 1e-6);
}

TEST(SeparationData, CompositeAndReseparateGiveTheSamePlatesAsTheSeparationPages) {
    WINDOWTEST_NEED_HOST();
    SepBound m("sets");
    ASSERT_TRUE(m.bound);
    // The separation pages as Ghostscript renders them (gray: the Black plate).
    std::vector<SepPlate> pages;
    // The separation pages are drawn in gray, so whatever their plate is called, their ink lands
    // on Ghostscript's Black plate. The vector index is the plate's place in the set: 0 is Cyan
    // and 3 is Black.
    for (int p = 1; p <= 4; ++p)
        pages.push_back(sepPlates(m.file, p, m.dir.path() / "orig")["Black"]);

    // Five separation pages make two composite ones, one from the set of four and one from Gold
    // alone.
    EXPECT_EQ(m.model.MakeComposite(), 2);
    EXPECT_EQ(m.model.CountSeparated(), 0);
    EXPECT_EQ(m.model.CountCombined(), 2);
    const fs::path composite = m.saved("composite.pdf");
    // qpdf ends with a code other than 0 for warnings as well as for errors, so the saved file
    // must pass without either.
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", composite.string()}).exitCode, 0);
    std::map<std::string, SepPlate> first = sepPlates(composite, 1, m.dir.path() / "c1");
    const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(inks[i]);
        // Asked before the index operator is used, which would quietly insert an empty plate for a
        // missing ink.
        ASSERT_TRUE(first.count(inks[i]));
        // Guards against two blank plates passing as equal. Each page has 6000 of its 62208 square
        // points covered, 600 of them in half tone, which is a mean of about 23, well above 5.
        EXPECT_GT(sepInk(first[inks[i]]), 5.0);
        EXPECT_LE(sepDifference(first[inks[i]], pages[static_cast<size_t>(i)]), 1);
    }

    // Split again and combined once more: the same plates.
    EXPECT_GE(m.model.Reseparate(0), 4);
    EXPECT_GE(m.model.CountSeparated(), 4);
    EXPECT_EQ(m.model.CountCombined(), 0);
    const fs::path reseparated = m.saved("reseparated.pdf");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", reseparated.string()}).exitCode, 0);
    EXPECT_GE(m.model.MakeComposite(), 1);
    std::map<std::string, SepPlate> second =
        sepPlates(m.saved("again.pdf"), 1, m.dir.path() / "c2");
    for (const char* ink : inks) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(second.count(ink));
        // Compared with the first composite and not with the original pages, so this measures what
        // splitting and combining once more adds.
        EXPECT_LE(sepDifference(first[ink], second[ink]), 1);
    }
}

TEST(SeparationData, APdfVtDocumentOfEqualRecordsIsScannedInItsFirstRecordOnly) {
    WINDOWTEST_NEED_HOST();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path plain = dir.path() / "twelve.pdf";
    ASSERT_TRUE(sepMakePages(plain, "vt"));
    // The same twelve pages cut into records of two lengths. The expected tables differ from page
    // 4 on, and that shows whether the scan stopped after the first record.
    struct Case {
        int pagesPerRecord;
        std::string table;
    } cases[] = {
        // Three records of four: pages 4..11 repeat the first record's entries.
        {4, "0:0:0:Cyan\n1:0:0:Magenta\n2:0:0:Yellow\n3:0:0:Black\n4:1:0:Cyan\n5:2:0:Magenta\n"
            "6:3:0:Yellow\n7:4:0:Black\n8:5:0:Cyan\n9:6:0:Magenta\n10:7:0:Yellow\n11:8:0:Black\n"},
        // Records of 5, 5 and 2 pages: the whole document is examined.
        {5, "0:0:0:Cyan\n1:0:0:Magenta\n2:0:0:Yellow\n3:0:0:Black\n4:1:2:K\n5:2:2:K\n6:3:2:K\n"
            "7:4:2:K\n8:5:2:K\n9:6:2:K\n10:7:2:K\n11:8:2:K\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pagesPerRecord);
        const fs::path vt = dir.path() / ("records" + std::to_string(c.pagesPerRecord) + ".pdf");
        {
            // The records are made in a view of their own and saved to a new file. The view closes
            // without saving, so the plain file is unchanged for the next case.
            HostView view(plain);
            ToolRunContext run(GetStringTable());
            PDFVTData records;
            ASSERT_TRUE(records.AttachDocument(&run, view.view()));
            ASSERT_TRUE(records.MakeRecords(c.pagesPerRecord));
            view.saveCopy(vt);
            records.DetachDocument();
        }
        HostView view(vt);
        ToolRunContext run(GetStringTable());
        SeparationData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        // Holds in both cases: the document with unequal records is recognised as having records
        // too, and it is their lengths that lead to the full scan.
        EXPECT_NE(model.recordTree(), nullptr);
        // Pages 4 to 11 are plain gray. With records of four they still show the plates of the
        // first record, page 9 for instance Magenta, as 9 modulo 4 is 1. Each gets a new group,
        // since only the first record was read.
        EXPECT_EQ(sepTable(model), c.table);
        model.DetachDocument();
    }
}

TEST(SeparationData, QueriesOverATableOfEntries) {
    // Builds entries from pairs of kind and group. Pages are numbered by position, kind 0 gets the
    // text Cyan and other kinds K, which stands for a page with black only.
    auto table = [](std::initializer_list<std::pair<int, int>> kindGroup) {
        std::vector<SepPageEntry> out;
        int page = 0;
        for (const auto& [kind, group] : kindGroup) {
            SepPageEntry e;
            e.page = page++;
            e.kind = kind;
            e.group = group;
            std::snprintf(e.text, sizeof e.text, "%s", kind == 0 ? "Cyan" : "K");
            out.push_back(e);
        }
        return out;
    };
    // In these rows a separation that is alone in its group counts as lone when a separation of
    // another group follows it. At the end of the table, or with a composite page next, it does
    // not count.
    struct Case {
        const char* what;
        std::vector<SepPageEntry> entries;
        bool lone;
    } cases[] = {
        {"first two apart", table({{0, 0}, {0, 1}, {2, 2}}), true},
        {"one apart inside", table({{0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 2}}), true},
        {"only the last apart", table({{0, 0}, {0, 0}, {0, 0}, {0, 1}}), false},
        {"a composite beside", table({{0, 0}, {0, 0}, {0, 1}, {2, 2}}), false},
        {"one set", table({{0, 0}, {0, 0}, {0, 0}}), false},
        {"one entry", table({{0, 0}}), false},
        {"none", {}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeparationData model;
        // The table is filled by hand with no document attached, so these queries run without the
        // host.
        model.entries() = c.entries;
        EXPECT_EQ(model.HasLoneSeparation(), c.lone);
        EXPECT_FALSE(model.AnySelected());
        EXPECT_FALSE(model.HasColouredPages()); // composite pages here are black only
    }
    // A composite page of another text is coloured; the entry of a page found off its place.
    SeparationData model;
    model.entries() = table({{0, 0}, {2, 1}, {0, 2}});
    std::snprintf(model.entries()[1].text, sizeof model.entries()[1].text, "CMYK");
    EXPECT_TRUE(model.HasColouredPages());
    // The entry of page 0 now sits at index 2. The lookup has to compare page numbers, because
    // taking the page as an index would return the entry of page 2.
    std::swap(model.entries()[0], model.entries()[2]);
    ASSERT_NE(model.GetEntryForPage(0), nullptr);
    EXPECT_EQ(model.GetEntryForPage(0)->page, 0);
    EXPECT_EQ(model.CountSeparated(), 2);
    EXPECT_EQ(model.CountCombined(), 0);
    // With an empty table there is nothing to clamp to, so the result is null.
    EXPECT_EQ(SeparationData().GetEntryForPage(0), nullptr);
}

TEST(SeparationData, AnInkTextStopsAtItsLimitAndShorterNamesStillFollow) {
    WINDOWTEST_NEED_HOST();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "spots.pdf";
    // Five spot names of 100 letters, then one of 5.
    ASSERT_TRUE(settingstest::runReportLab(R"(
from reportlab.lib.colors import CMYKColorSep
names = [chr(65 + i) * 100 for i in range(5)] + ['Short']
for i, n in enumerate(names):
    c.setFillColor(CMYKColorSep(0, 0.1 * i, 0.5, 0, spotName=n))
    c.rect(20 + 40 * i, 20, 30, 30, stroke=0, fill=1)
)",
                                           file));
    HostView view(file);
    ToolRunContext run(GetStringTable());
    SeparationData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_NE(model.GetEntryForPage(0), nullptr);
    const std::string text = model.GetEntryForPage(0)->text;
    // The number counts all six inks, including the one whose name is left out for lack of room.
    std::string want = "+6";
    for (int i = 0; i < 4; ++i)
        want += " - " + std::string(100, static_cast<char>('A' + i));
    // The four long names bring the text to 414 characters. The fifth would make it 517 and is
    // skipped whole, not cut, while Short still fits and ends it at 422.
    want += " - Short";
    EXPECT_EQ(text, want);
    EXPECT_TRUE(model.HasColouredPages());
    model.DetachDocument();
}
