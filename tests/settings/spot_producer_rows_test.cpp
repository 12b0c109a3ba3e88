// The spot-colour engine's rows on documents of outside producers: Ghostscript (ps2pdf from
// PostScript with Separation and DeviceN spaces) and cairo (pycairo pages whose colours pikepdf
// turns into inks), with names that clash: in letter case only, in #xx escapes only (one ink),
// Mac-encoded and UTF-8 forms of one name (each an ink of its own bytes). Ghostscript's tiffsep is
// the oracle of the plates: those of the file are the document's inks, those of the converted file
// the rows' plates. Colour-book matches: Global rows, aliases onto matches of another name, row
// sources by hand.
#include "settings/spot_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/settings_fixture.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;
using settingstest::Settings;

namespace {

struct ProducerDoc {
    explicit ProducerDoc(const fs::path& file)
        : tool(FilePath(file.c_str()), FilePath(), FilePath(DBG::tempFolder().c_str()), &info,
               nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    PDFColMatch tool;
};

// Two pages: Gold, gold (letter case), the Mac Roman "Gr\x9Fn" and the UTF-8 "Gr\xC3\xBCn"
// (both "Grün") on page 1, a DeviceN of Silver and Gold on page 2.
const char* const kGhostscriptInks = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]
setcolorspace 1 setcolor 50 50 100 100 rectfill
[/Separation /gold /DeviceCMYK {dup 0.5 mul exch dup 0 mul exch dup 0.8 mul exch 0 mul}]
setcolorspace 1 setcolor 200 50 100 100 rectfill
[/Separation (Gr\237n) cvn /DeviceCMYK {dup 1 mul exch dup 0 mul exch dup 1 mul exch 0 mul}]
setcolorspace 1 setcolor 50 200 100 100 rectfill
[/Separation (Gr\303\274n) cvn /DeviceCMYK {dup 1 mul exch dup 0 mul exch dup 1 mul exch 0 mul}]
setcolorspace 0.5 setcolor 200 200 100 100 rectfill
0.3 0 0 0 setcmykcolor 400 50 100 100 rectfill
showpage
[/DeviceN [/Silver /Gold] /DeviceCMYK {exch 0.3 mul exch dup 0.1 mul 3 -1 roll add exch dup
0.2 mul exch 0.8 mul 3 -1 roll 0 4 1 roll}] setcolorspace 0.5 1 setcolor 350 200 100 100 rectfill
showpage
)";

// argv[1]: output. cairo paints RGB squares on two pages; pikepdf makes each colour an ink.
// Gold is painted through two resources whose names differ only in a #xx escape ("G#6Fld" is
// "Gold"), GOLD differs in case, the Mac Roman "Gr\x9Fn" and the UTF-8 "Gr\xC3\xBCn" clash once
// decoded; Spare is declared on page 1 and painted nowhere, Copper is painted on page 2 only,
// and a DeviceN of Copper and Cyan too.
const char* const kCairoInks = R"(
import sys, cairo, pikepdf
out = sys.argv[1]
s = cairo.PDFSurface(out, 612, 792)
c = cairo.Context(s)
squares = ([(1, 0, 0), (0.5, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0.5, 0), (0, 0, 0)],
           [(1, 1, 0), (0, 1, 1)])
for page in squares:
    for i, rgb in enumerate(page):
        c.set_source_rgb(*rgb)
        c.rectangle(20 + 95 * i, 60, 80, 80)
        c.fill()
    c.show_page()
s.finish()
pdf = pikepdf.open(out, allow_overwriting_input=True)
def separation(name, cmyk):
    fn = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                              C1=cmyk, N=1))
    return pdf.make_indirect(pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                                            pikepdf.Name.DeviceCMYK, fn]))
def devicen(names):
    ps = b'{ pop 0 0 0 4 -1 roll 0.5 mul }'
    fn = pdf.make_stream(ps, FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1] * 4)
    return pdf.make_indirect(pikepdf.Array([pikepdf.Name.DeviceN,
                                            pikepdf.Array([pikepdf.Name('/' + n) for n in names]),
                                            pikepdf.Name.DeviceCMYK, fn]))
# Placeholders as long as the bytes they stand for, replaced in the written file.
spaces = [pikepdf.Dictionary(Au=separation('Gold', [0, 0.2, 0.8, 0.1]),
                             Ax=separation('GZZZld', [0, 0.2, 0.8, 0.1]),
                             AU=separation('GOLD', [0, 0.3, 0.9, 0]),
                             Mac=separation('GrZZZn', [1, 0, 1, 0]),
                             Utf=separation('GrYYYYYYn', [1, 0, 1, 0]),
                             Sp=separation('Spare', [0.5, 0, 0, 0])),
          pikepdf.Dictionary(Cu=separation('Copper', [0, 0.5, 0.6, 0.2]),
                             Dn=devicen(['Copper', 'Cyan']))]
inks = [{'1 0 0 rg': b'/Au cs 1 scn', '0.5 0 0 rg': b'/Ax cs 0.5 scn', '0 1 0 rg': b'/AU cs 1 scn',
         '0 0 1 rg': b'/Mac cs 1 scn', '0 0.5 0 rg': b'/Utf cs 1 scn', '0 0 0 rg': b'0 0 0 1 k'},
        {'1 1 0 rg': b'/Cu cs 1 scn', '0 1 1 rg': b'/Dn cs 0.4 1 scn'}]
for page, space, ink in zip(pdf.pages, spaces, inks):
    data = page.Contents.read_bytes()
    for rgb, name in ink.items():
        assert rgb.encode() in data, rgb
        data = data.replace(rgb.encode(), name)
    page.Contents = pdf.make_stream(data)
    page.Resources.ColorSpace = space
pdf.save(out, object_stream_mode=pikepdf.ObjectStreamMode.disable, compress_streams=False)
data = open(out, 'rb').read()
for a, b in ((b'/GZZZld', b'/G#6Fld'), (b'/GrZZZn', b'/Gr#9Fn'), (b'/GrYYYYYYn', b'/Gr#C3#BCn')):
    assert data.count(a) == 1, a
    data = data.replace(a, b)
open(out, 'wb').write(data)
)";

// The ink names of Ghostscript's tiffsep plates of a file (its %XX escapes decoded), one per
// line, sorted by bytes.
const char* const kTiffsepPlates = R"(
import sys, os, glob, re, subprocess, tempfile
d = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r18',
                '-sOutputFile=' + os.path.join(d, 'p%d.tif'), sys.argv[1]], check=True)
names = set()
for f in glob.glob(os.path.join(d, 'p*(*).tif')):
    ink = re.search(r'\((.*)\)\.tif$', os.path.basename(f)).group(1)
    names.add(re.sub(rb'%([0-9A-Fa-f]{2})', lambda m: bytes([int(m.group(1), 16)]),
                     ink.encode('utf-8', 'surrogateescape')))
sys.stdout.buffer.write(b''.join(n + b'\n' for n in sorted(names)))
)";

std::set<std::string> producerLines(const std::string& text) {
    std::set<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.insert(text.substr(start, end - start));
    return out;
}

// "name:source:used plate" per row, as the ink list shows them.
std::string producerRows(const SpotHandler& h) {
    std::string out;
    for (int i = 0; i < h.rowCount(); ++i) {
        const SpotRow* r = h.row(i);
        out += std::string(i ? " " : "") + (r->color->getName() ? r->color->getName() : "?") + ":" +
               std::to_string(r->source) + ":" + (r->used ? "u" : "-") + (r->plate ? "p" : "-");
    }
    return out;
}

const std::set<std::string> kProcessPlates = {"Black", "Cyan", "Magenta", "Yellow"};

// A PDF of the PostScript text as ps2pdf makes it, `stem`.pdf in `dir`; empty where it fails.
fs::path ghostscriptPdf(const fs::path& dir, const std::string& stem, const char* ps) {
    const fs::path source = dir / (stem + ".ps"), pdf = dir / (stem + ".pdf");
    fptest::writeFile(source, ps);
    const auto made = fptest::runProgram({"ps2pdf", source.string(), pdf.string()});
    EXPECT_EQ(made.exitCode, 0) << made.out;
    return made.exitCode == 0 ? pdf : fs::path();
}

// The engine's run saved as `converted`, checked by qpdf: the plates tiffsep makes of it.
std::set<std::string> platesAfterRun(ProducerDoc& doc, SpotHandler& h, const fs::path& converted) {
    EXPECT_TRUE(h.Execute(nullptr, nullptr));
    doc.tool.setTargetPath(FilePath(converted.c_str()));
    EXPECT_TRUE(doc.tool.save(PDFTool::Save::Full));
    const auto check = fptest::runProgram({"qpdf", "--check", converted.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    return producerLines(settingstest::runPython(kTiffsepPlates, {converted.string()}));
}

} // namespace

TEST(SpotProducerRows, DocumentsOfGhostscriptAndCairoListTheirInksAndPlates) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path gsFile = ghostscriptPdf(dir.path(), "gs", kGhostscriptInks),
                   cairoFile = dir.path() / "cairo.pdf";
    ASSERT_FALSE(gsFile.empty());
    ASSERT_EQ(settingstest::runPython(kCairoInks, {cairoFile.string()}), "");
    ASSERT_TRUE(fs::exists(cairoFile));
    struct Case {
        const char* label;
        fs::path file;
        bool macWin;
        // Rows of the whole document, of its first page, and of its second.
        const char* rows;
        const char* firstPage;
        const char* secondPage;
    } cases[] = {
        // Gold and gold are two inks with two plates; the UTF-8 "Grün" is an ink with a plate
        // of its own, as Ghostscript wrote it; the Mac form is one too, unless the Mac rule
        // prints it as the Windows-1252 "Grün" (an ink of its own, since the document has no
        // such name). The rows in need of plates come first, swapped forward.
        {"ghostscript", gsFile, false,
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up Gr\x9Fn:0:up "
         "Gr\xC3\xBCn:0:up Silver:0:up gold:0:up",
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up Gr\x9Fn:0:up "
         "Gr\xC3\xBCn:0:up gold:0:up Silver:0:--",
         "Cyan:0:-- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up Silver:0:up "
         "Gr\xC3\xBCn:0:-- Gr\x9Fn:0:-- gold:0:--"},
        {"ghostscript, Mac rule", gsFile, true,
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up Gr\xC3\xBCn:0:up Silver:0:up "
         "gold:0:up Gr\xFCn:0:-p Gr\x9Fn:3:u-",
         "", ""},
        // "G#6Fld" is Gold itself: one row. Spare is declared but never painted.
        {"cairo", cairoFile, false,
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:u- Copper:0:up GOLD:0:up Gold:0:up "
         "Gr\x9Fn:0:up Gr\xC3\xBCn:0:up Spare:0:--",
         "Cyan:0:-- Magenta:0:-- Yellow:0:-- Black:0:u- GOLD:0:up Gold:0:up Gr\x9Fn:0:up "
         "Gr\xC3\xBCn:0:up Copper:0:-- Spare:0:--",
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Copper:0:up GOLD:0:-- Gold:0:-- "
         "Gr\x9Fn:0:-- Gr\xC3\xBCn:0:-- Spare:0:--"},
        {"cairo, Mac rule", cairoFile, true,
         "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:u- Copper:0:up GOLD:0:up Gold:0:up "
         "Gr\xC3\xBCn:0:up Gr\xFCn:0:-p Gr\x9Fn:3:u- Spare:0:--",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProducerDoc doc(c.file);
        SColTable preset(2);
        preset.AliasMacWin = c.macWin;
        const int32_t pages = doc.tool.numPages();
        ASSERT_EQ(pages, 2);
        ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(
            new SpotHandler(&doc.tool, nullptr, nullptr, 0, pages - 1, &preset, nullptr));
        EXPECT_EQ(producerRows(*h), c.rows);
        // The inks painted on the pages are those tiffsep makes plates of; every ink the
        // pages declare has a row.
        std::set<std::string> painted = kProcessPlates;
        for (int i = 4; i < h->rowCount(); ++i)
            if (h->row(i)->used)
                painted.insert(h->row(i)->color->getName());
        EXPECT_EQ(producerLines(settingstest::runPython(kTiffsepPlates, {c.file.string()})),
                  painted);
        for (int i = 0; i < h->docInks().getCount(); ++i)
            EXPECT_GE(h->findColor(h->docInks().at(i)->getName()), 0) << i;
        std::set<std::string> plates = kProcessPlates;
        for (int i = 0; i < h->rowCount(); ++i)
            if (h->row(i)->plate)
                plates.insert(h->getPlateName(i));
        EXPECT_EQ(int(plates.size() - kProcessPlates.size()), h->plateCount());
        if (*c.firstPage) {
            EXPECT_TRUE(h->setPages(0, 0));
            EXPECT_EQ(producerRows(*h), c.firstPage);
            EXPECT_TRUE(h->setPages(1, 1));
            EXPECT_EQ(producerRows(*h), c.secondPage);
            EXPECT_TRUE(h->setPages(0, 1));
            EXPECT_EQ(producerRows(*h), c.rows);
        }
        // The run leaves the plates of the rows and no other.
        EXPECT_EQ(platesAfterRun(doc, *h, dir.path() / (std::string(c.label) + " run.pdf")),
                  plates);
    }
}

// A user's table of either form on the Ghostscript document: gold prints as Gold (the clash in
// letter case settled by an alias), the table's "Grün" (read in Windows-1252) is the document's
// UTF-8 "Grün" and takes it to the process plates, Silver is ignored; the converted file keeps
// the plates of the rows only.
TEST(SpotProducerRows, TablesOfBothFormsSettleTheClashingInks) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = ghostscriptPdf(dir.path(), "gs", kGhostscriptInks);
    ASSERT_FALSE(file.empty());
    SColTable table(4);
    const double cmyk[4] = {0.6, 0, 0.8, 0};
    auto gold = std::make_unique<SColor>("gold", 0, 4, cmyk, -1);
    gold->setAlias("Gold");
    table.add(std::move(gold));
    auto green = std::make_unique<SColor>("Gr\xFCn", 0, 4, cmyk, -1);
    green->setOutput(kOutputProcess);
    table.add(std::move(green));
    auto silver = std::make_unique<SColor>("Silver", 0, 4, cmyk, -1);
    silver->setOutput(kOutputIgnore);
    table.add(std::move(silver));
    for (const char* name : {"inks.prefs", "inks.json"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir.path() / name;
        ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
        ProducerDoc doc(file);
        ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(
            new SpotHandler(&doc.tool, nullptr, path.c_str(), 0, 1, nullptr, nullptr));
        EXPECT_EQ(producerRows(*h),
                  "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up Gr\x9Fn:0:up "
                  "Gr\xC3\xBCn:1:u- Silver:1:u- gold:3:u-");
        EXPECT_EQ(h->rowColor(h->findColor("Silver"))->getOutput(), kOutputIgnore);
        EXPECT_EQ(h->rowColor(h->findColor("Gr\xC3\xBCn"))->getAlias(), nullptr);
        EXPECT_EQ(h->rowColor(h->findColor("Gr\xC3\xBCn"))->getOutput(), kOutputProcess);
        EXPECT_LT(h->findColor("Gr\xFCn"), 0);
        std::set<std::string> plates = kProcessPlates;
        plates.insert({"Gold", "Gr\x9Fn"});
        EXPECT_EQ(platesAfterRun(doc, *h, dir.path() / (std::string(name) + ".pdf")), plates);
    }
}

namespace {

// A Pantone-style book: exact names, a variant found tolerantly and a name of other case.
const char* const kProducerBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ColorBook Name=\"PANTONE Test coated\" Prefix=\"PANTONE\" ID=\"pt-1\">\n"
    "<Color Name=\"185 U\" Lab=\"50 66 33\" CMYK=\"0 0.8 0.6 0\"/>\n"
    "<Color Name=\"185 C\" Lab=\"48 72 42\" CMYK=\"0 0.91 0.76 0\"/>\n"
    "<Color Name=\"Warm Red C\" CMYK=\"0 0.75 0.9 0\"/>\n"
    "<Color Name=\"1850 C\" CMYK=\"0.1 0.2 0.3 0.4\"/>\n"
    "</ColorBook>\n";

} // namespace

// Colour-book matches on a Ghostscript document: an exact match is a Global row, a match of
// another name makes the ink an alias followed by the match's Global row, an ink of the user's
// table stays Local; the run prints the inks on the plates the rows name.
TEST(SpotProducerRows, BookMatchesGiveGlobalRowsAndAliases) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = ghostscriptPdf(dir.path(), "book", R"(%!PS
<< /PageSize [612 792] >> setpagedevice
[/Separation (PANTONE 185 C) cvn /DeviceCMYK {dup 0 mul exch dup 0.9 mul exch dup 0.7 mul exch 0 mul}]
setcolorspace 1 setcolor 50 50 100 100 rectfill
[/Separation (PANTONE 185 CVC) cvn /DeviceCMYK {dup 0 mul exch dup 0.8 mul exch dup 0.6 mul exch 0 mul}]
setcolorspace 1 setcolor 200 50 100 100 rectfill
[/Separation (PANTONE Warm Red C) cvn /DeviceCMYK {dup 0 mul exch dup 0.7 mul exch dup 0.9 mul exch 0 mul}]
setcolorspace 1 setcolor 350 50 100 100 rectfill
[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]
setcolorspace 1 setcolor 50 200 100 100 rectfill
showpage
)");
    ASSERT_FALSE(file.empty());
    fptest::writeFile(dir.path() / "pantone.xml", kProducerBook);
    int status = -1;
    auto book = std::make_unique<ColorBookFile>((dir.path() / "pantone.xml").c_str(), &status);
    ASSERT_EQ(status, 0);
    ColorBookList books(2, false, false);
    books.add(std::move(book), ColorBookList::Use::Enabled);
    // The user's table defines Warm Red itself.
    SColTable table(2);
    const double warm[4] = {0, 0.6, 0.8, 0};
    table.add(std::make_unique<SColor>("PANTONE Warm Red C", 0, 4, warm, -1));
    const fs::path path = dir.path() / "inks.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    struct Case {
        bool useTables;
        const char* rows;
        std::set<std::string> plates;
    } cases[] = {
        {true,
         "Cyan:0:-- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up PANTONE 185 C:2:up "
         "PANTONE 185 U:2:-p PANTONE Warm Red C:1:up PANTONE 185 CVC:3:u-",
         {"Gold", "PANTONE 185 C", "PANTONE 185 U", "PANTONE Warm Red C"}},
        {false,
         "Cyan:0:-- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up PANTONE 185 C:0:up "
         "PANTONE 185 CVC:0:up PANTONE Warm Red C:1:up",
         {"Gold", "PANTONE 185 C", "PANTONE 185 CVC", "PANTONE Warm Red C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useTables);
        ProducerDoc doc(file);
        SColTable preset(2);
        preset.UseTables = c.useTables;
        ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(
            new SpotHandler(&doc.tool, &books, path.c_str(), 0, 0, &preset, nullptr));
        EXPECT_EQ(producerRows(*h), c.rows);
        if (c.useTables) {
            // The Global row carries the book's values, the alias names the match.
            const SColor* exact = h->rowColor(h->findColor("PANTONE 185 C"));
            EXPECT_NEAR(exact->getComponent(1), 0.91, 1e-3);
            EXPECT_STREQ(h->rowColor(h->findColor("PANTONE 185 CVC"))->getAlias(), "PANTONE 185 U");
        }
        std::set<std::string> plates = kProcessPlates;
        plates.insert(c.plates.begin(), c.plates.end());
        EXPECT_EQ(platesAfterRun(doc, *h, dir.path() / (std::to_string(c.useTables) + ".pdf")),
                  plates);
    }
    // Row sources by hand (tables off): a Global source for an ink whose match has another
    // name aliases it and inserts the match's row right after it; PDF takes it back.
    ProducerDoc doc(file);
    ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(
        new SpotHandler(&doc.tool, &books, nullptr, 0, 0, nullptr, nullptr));
    const int cvc = h->findColor("PANTONE 185 CVC");
    ASSERT_GE(cvc, 0);
    EXPECT_EQ(h->setSource(cvc, SpotRow::kGlobal), SpotRow::kAlias);
    EXPECT_STREQ(h->rowColor(cvc)->getAlias(), "PANTONE 185 U");
    ASSERT_NE(h->row(cvc + 1), nullptr);
    EXPECT_STREQ(h->rowColor(cvc + 1)->getName(), "PANTONE 185 U");
    EXPECT_EQ(h->row(cvc + 1)->source, SpotRow::kGlobal);
    EXPECT_EQ(h->setSource(cvc, SpotRow::kPDF), SpotRow::kPDF);
    EXPECT_EQ(h->rowColor(cvc)->getAlias(), nullptr);
    // An exact match: the row takes the book's ink.
    const int exact = h->findColor("PANTONE 185 C");
    EXPECT_EQ(h->setSource(exact, SpotRow::kGlobal), SpotRow::kGlobal);
    EXPECT_NEAR(h->rowColor(exact)->getComponent(1), 0.91, 1e-3);
    // An ink of the user's own, not in the document, found in the list by name.
    const int own = h->newColor("PANTONE 1850 C", -1);
    EXPECT_EQ(h->setSource(own, SpotRow::kGlobal), SpotRow::kGlobal);
    EXPECT_NEAR(h->rowColor(own)->getComponent(3), 0.4, 1e-3);
    // Gold has no match: nothing changes.
    const int gold = h->findColor("Gold");
    EXPECT_EQ(h->setSource(gold, SpotRow::kGlobal), SpotRow::kPDF);
}

// Resolving names automatically (on in a new user folder) keeps a PANTONE ink's paper suffix
// (CVC, CVU) and so its plate, unless the colour tables are in use, where the reduced name is
// the one a book lists. Each ink is alone in its number, so no variants are aligned.
TEST(SpotProducerRows, AutomaticAliasesReducePaperSuffixesOnlyWithTheColourTables) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = ghostscriptPdf(dir.path(), "suffixes", R"(%!PS
<< /PageSize [612 792] >> setpagedevice
[/Separation (PANTONE 286 CVC) cvn /DeviceCMYK {dup 1 mul exch dup 0.7 mul exch 0 mul 0}]
setcolorspace 1 setcolor 50 50 100 100 rectfill
[/Separation (PANTONE 7621 CVU) cvn /DeviceCMYK {dup 0 mul exch dup 0.9 mul exch dup 0.8 mul exch 0.2 mul}]
setcolorspace 1 setcolor 200 50 100 100 rectfill
[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]
setcolorspace 1 setcolor 350 50 100 100 rectfill
showpage
)");
    ASSERT_FALSE(file.empty());
    struct Case {
        bool useTables;
        std::set<std::string> plates;
    } cases[] = {
        {false, {"Gold", "PANTONE 286 CVC", "PANTONE 7621 CVU"}},
        {true, {"Gold", "PANTONE 286 C", "PANTONE 7621 U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useTables);
        ProducerDoc doc(file);
        SColTable preset(2);
        preset.AutoAlias = true;
        preset.UseTables = c.useTables;
        ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(
            new SpotHandler(&doc.tool, nullptr, nullptr, 0, 0, &preset, nullptr));
        std::set<std::string> plates = kProcessPlates;
        plates.insert(c.plates.begin(), c.plates.end());
        EXPECT_EQ(platesAfterRun(doc, *h, dir.path() / (std::to_string(c.useTables) + ".pdf")),
                  plates);
    }
}
