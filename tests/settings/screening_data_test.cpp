// The screening sets of a document and the screening tool's model: set files in the tool's set
// folder, entries named and found, inks distributed, the catalogue file chosen, the set indices
// kept valid, and screening applied to and removed from ReportLab documents in the in-process
// host and on document files, judged by pikepdf walking each page's content and by qpdf --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "settings/message_capture.h"
#include "settings/screen_handler.h"
#include "settings/screen_list_file.h"
#include "settings/screen_selection.h"
#include "settings/screening_data.h"
#include "settings/settings_fixture.h"
#include "settings/xml_screenings.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

// The expected halftone strings further down are spelled out from these values: the system name,
// the 60 / 150 and 48 / 120 rulings and the minimum dot 22. A change here has to be carried into
// those strings. The second screening is of type FM and gives its rulings in Mm instead of lpcm
// and lpi.
const char* const kScrCatalogue = R"(<?xml version="1.0"?>
<ScreenList><Screenings Name="c">
<Screening Name="Velour Classic">
 <Dotshapes Default="KVX_MultiDot_24x24_B"><Dotshape Name="Round"/><Dotshape Name="KVX_MultiDot_24x24_B"/></Dotshapes>
 <Angles Default="Magenta"><Angle Color="Cyan" Angle="165"/><Angle Color="Magenta" Angle="45"/><Angle Color="Yellow" Angle="0"/><Angle Color="Black" Angle="105"/></Angles>
 <Rulings><Ruling lpcm="48" lpi="120"/><Ruling lpcm="60" lpi="150"/><Ruling lpcm="70" lpi="175"/></Rulings>
 <MinDots><MinDot Mm="20"/><MinDot Mm="22"/><MinDot Mm="25"/></MinDots>
</Screening>
<Screening Name="Stochastic" Type="FM">
 <Dotshapes><Dotshape Name="Stoch"/></Dotshapes>
 <Angles><Angle Color="Black" Angle="0"/></Angles>
 <Rulings><Ruling Mm="20"/><Ruling Mm="30"/></Rulings>
</Screening>
</Screenings></ScreenList>
)";

// Text, paths, an image, a shading, a form; CMYK and the spot ink Gold.
const char* const kScrPages = R"PY(
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.lib.colors import CMYKColorSep, CMYKColor
gold = CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1)
for n in range(3):
    c.setFillColor(CMYKColor(1, 0, 0, 0))
    c.rect(50, 50, 100, 100, stroke=0, fill=1)
    c.setFillColor(gold)
    c.rect(200, 50, 100, 100, stroke=0, fill=1)
    c.drawImage(ImageReader(Image.new('CMYK', (8, 8), (0, 255, 0, 0))), 350, 50, 50, 50)
    c.saveState()
    p = c.beginPath(); p.rect(50, 300, 100, 100); c.clipPath(p, stroke=0, fill=0)
    c.linearGradient(50, 300, 150, 400, (CMYKColor(0, 0, 1, 0), CMYKColor(0, 1, 0, 0)), extend=False)
    c.restoreState()
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont('Helvetica', 24)
    c.drawString(50, 600, 'Screened page %d' % (n + 1))
    c.showPage()
)PY";

// Per page: for each kind of painting, the halftones it is painted under ("none" without one;
// a type-5 halftone as its HalftoneName, then each component's key, angle and ScreenColor);
// and whether the page carries the program's screening record.
const char* const kScrWalk = R"PY(
import sys, re, pikepdf
pdf = pikepdf.open(sys.argv[1])
def describe(ht):
    if ht is None: return 'none'
    if isinstance(ht, pikepdf.Name): return str(ht)
    if ht.get('/HalftoneType') != 5: return 'type%d:%s' % (int(ht.get('/HalftoneType')), str(ht.get('/HalftoneName', '')))
    parts = [str(ht.get('/HalftoneName'))]
    for k in sorted(ht.keys()):
        v = ht[k]
        if isinstance(v, pikepdf.Dictionary) and '/HalftoneType' in v:
            name = str(v.get('/HalftoneName', ''))
            m = re.search(r'ScreenColor="([^"]*)"', name)
            parts.append('%s@%g/%s' % (k, float(v.get('/Angle', 0)), m.group(1) if m else ''))
    return ' '.join(parts)
def walk(content, resources, kinds, current):
    stack = []
    states = resources.get('/ExtGState', {})
    xobjects = resources.get('/XObject', {})
    for operands, op in pikepdf.parse_content_stream(content):
        op = str(op)
        if op == 'q': stack.append(current)
        elif op == 'Q': current = stack.pop() if stack else current
        elif op == 'gs':
            gs = states.get(operands[0])
            if gs is not None and '/HT' in gs: current = describe(gs.get('/HT'))
        elif op in ('Tj', 'TJ', "'", '"'): kinds.setdefault('text', set()).add(current)
        elif op in ('f', 'F', 'f*', 'B', 'B*', 'b', 'b*', 'S', 's'): kinds.setdefault('path', set()).add(current)
        elif op == 'sh': kinds.setdefault('blend', set()).add(current)
        elif op == 'INLINE IMAGE': kinds.setdefault('image', set()).add(current)
        elif op == 'Do':
            x = xobjects.get(operands[0])
            if x is None: continue
            if x.get('/Subtype') == '/Image':
                kinds.setdefault('bitmap' if x.get('/ImageMask', False) else 'image', set()).add(current)
            else:
                walk(x, x.get('/Resources', resources), kinds, current)
out = []
for i, page in enumerate(pdf.pages):
    kinds = {}
    walk(page, page.get('/Resources', pikepdf.Dictionary()), kinds, 'none')
    tools = page.obj.get('/KRVS_Tools')
    record = 'record' if tools is not None and '/Screening' in tools else 'norecord'
    out.append('page %d %s' % (i + 1, record))
    for k in sorted(kinds):
        for d in sorted(kinds[k]):
            out.append('  %s: %s' % (k, d))
print('\n'.join(out))
)PY";

// A foreign type-1 halftone in an ExtGState used by the first page.
const char* const kScrForeign = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
ht = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Halftone, HalftoneType=1,
    Frequency=85, Angle=45, SpotFunction=pikepdf.Name.Round, HalftoneName=pikepdf.String('Press')))
gs = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, HT=ht))
if '/Resources' not in page.obj: page.obj.Resources = pikepdf.Dictionary()
res = page.obj.Resources
if '/ExtGState' not in res: res.ExtGState = pikepdf.Dictionary()
res.ExtGState['/GSForeign'] = gs
page.contents_add(pikepdf.Stream(pdf, b'/GSForeign gs'), prepend=True)
pdf.save(sys.argv[2])
)PY";

// The result holds one "page N record" or "page N norecord" line per page, each followed by lines
// indented by two spaces, such as "  path: none". scrKind and the counts in the tests rely on that
// indent and on nothing else in the output starting with it.
std::string scrWalk(const fs::path& file) {
    return settingstest::runPython(kScrWalk, {file.string()});
}

// The lines of the walk that mention the kind.
std::string scrKind(const std::string& walk, const std::string& kind) {
    std::string out;
    size_t at = 0;
    // The search text is the kind plus four characters, two blanks in front and ": " behind. For
    // "path" eight characters are skipped, so "  path: none" adds "none" to the result. Pages are
    // not told apart: the lines come out in page order, and a page contributes one line for each
    // different halftone it uses for that kind.
    while ((at = walk.find("  " + kind + ": ", at)) != std::string::npos) {
        const size_t end = walk.find('\n', at);
        out += walk.substr(at + 4 + kind.size(), end - at - 4 - kind.size()) + "\n";
        at = end;
    }
    return out;
}

// Matches may overlap, because the search goes on one character after the last hit. A part that is
// contained in a longer word is counted there too: "record" is also found in "norecord", so the
// two counts have to be read together.
int scrCount(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Two stored sets: "Fine" (the catalogue's defaults: 60 / 150, minimum dot 22) and "Coarse"
// (48 / 120, round dots, the spot ink Gold screened like Cyan).
void scrWriteSets(const fs::path& folder) {
    // The folder is made first because the handler is to save into it. The catalogue is looked up
    // beside it, in the parent's "Config" folder, so ScreenList.xml must have been written before
    // this function is called.
    fs::create_directories(folder);
    ScreenListFile catalogue((folder.parent_path() / "Config" / "ScreenList.xml").c_str());
    // An ASSERT leaves only this function, not the test that called it. A failure here is
    // reported, but the caller runs on with fewer sets than it counts on.
    ASSERT_NE(catalogue.screenings(), nullptr);
    // With a null tool the handler works on the set folder alone, no document being involved. That
    // is enough to create and store sets.
    ScreenHandler handler(nullptr, folder.c_str(), catalogue.screenings(), nullptr);
    // The new entry starts from the first screening of the catalogue. Its 60 / 150 ruling and
    // minimum dot 22 are the second of the three values listed for each.
    const int fine = handler.newEntry(catalogue.screenings(), -1);
    ASSERT_EQ(fine, 0);
    ASSERT_TRUE(handler.saveEntry(fine, "Fine"));
    // "Coarse" starts as a further new entry, made with the index of "Fine", and gets its own
    // values below. Nothing of it is on disk until saveEntry.
    const int coarse = handler.newEntry(catalogue.screenings(), fine);
    ScreeningParams* p = handler.params(coarse);
    // The null in place of the system name leaves the name as it is: the halftone written from
    // this set later still says "Velour Classic", now with the spot function "Round".
    p->set(ScreeningParams::Modulation::AM, nullptr, "Round", 48, 120, 0, 22);
    auto gold = std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0);
    // The alias makes Gold use the screen of Cyan. In the written halftone this shows as
    // "/Gold@105/Cyan", the same angle as the component "/Cyan@105/Cyan".
    gold->setAlias("Cyan");
    handler.inks(coarse)->add(std::move(gold));
    ASSERT_TRUE(handler.saveEntry(coarse, "Coarse"));
}

// Common start of the document tests: a settings folder with the catalogue and both stored sets, a
// three-page PDF and a run context that collects its messages. Sets are listed by name, so after
// attaching "Coarse" is entry 0 and "Fine" is entry 1, and the tests use these numbers directly.
struct ScrSetup {
    explicit ScrSetup(const std::string& prefs = std::string()) : settings(prefs) {
        // The catalogue goes to disk before the sets, since scrWriteSets reads it back from there.
        fptest::writeFile(settings.config() / "ScreenList.xml", kScrCatalogue);
        scrWriteSets(settings.user() / "ScreeningSets");
        EXPECT_TRUE(settingstest::runReportLab(kScrPages, file));
        // The run context keeps a pointer to a member of this object, so the setup must outlive
        // each use of the run.
        run.reportList = &messages;
    }
    Settings settings;
    fptest::TempDir dir;
    // Members are initialised in the order they are declared, and this path is built from dir, so
    // dir has to stay above it.
    fs::path file = dir.path() / "pages.pdf";
    ToolRunContext run{nullptr};
    settingstest::CapturedMessages messages;
};

} // namespace

TEST(ScreenHandler, SetFilesNamesAndInks) {
    fptest::TempDir dir;
    const fs::path folder = dir.path() / "ScreeningSets";
    fs::create_directories(folder);
    // Three readable sets and two files that are not sets.
    for (const char* name : {"b", "A", "c"}) {
        // Each set goes through the same calls: the screening keys first, then the ink table into
        // the same ConfigFile, then one write under the set's name. The file name is what the
        // handler later offers as the entry's name.
        ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
        ScreeningParams(ScreeningParams::Modulation::AM, name, "Round", 60, 150, 0, 0).write(*cfg);
        SColTable inks;
        inks.addProcessColors();
        inks.writeConfig(*cfg);
        ASSERT_EQ(cfg->Write((folder / name).c_str()), 0);
    }
    // A file with nothing but a version key, an empty file and a subfolder all lie in the set
    // folder. The count of 3 below shows that none of them becomes an entry.
    fptest::writeFile(folder / "notes", "SCR_VERS=2\n");
    fptest::writeFile(folder / "empty", "");
    fs::create_directories(folder / "folder");
    ScreenHandler handler(nullptr, folder.c_str(), nullptr, nullptr);
    ASSERT_EQ(handler.count(), 3);
    // The entries come out as A, b, c although the files were written as b, A, c. The indices used
    // in the rest of the test build on this order.
    EXPECT_EQ(handler.name(0) + handler.name(1) + handler.name(2), "Abc");
    EXPECT_EQ(handler.findName("b"), 1);
    // Names are matched with their case: "b" is entry 1, while "B" is not found and gives -1.
    EXPECT_EQ(handler.findName("B"), -1);
    // This search goes by content, not by name: it compares the screening values and the ink table
    // together. The three files share their values apart from the name they were written with, yet
    // entry 2 is found as itself.
    EXPECT_EQ(handler.findEntry(*handler.params(2), *handler.inks(2)), 2);

    // Names made unique; the default screening is "ZentrikDefault".
    ScreeningParams def;
    SColTable defInks;
    def.setDefault(defInks);
    // For the default screening the name asked for does not count; the entry is called
    // "ZentrikDefault" all the same. The second one gets "-1" because the plain name is taken. New
    // entries are appended, so these two are 3 and 4.
    EXPECT_EQ(handler.name(handler.addEntry(def, defInks, "ignored")), "ZentrikDefault");
    EXPECT_EQ(handler.name(handler.addEntry(def, defInks, nullptr)), "ZentrikDefault-1");
    const ScreeningParams other(ScreeningParams::Modulation::AM, "X", "Round", 48, 120, 0, 0);
    EXPECT_EQ(handler.name(handler.addEntry(other, defInks, "")), "Document");
    // A name that is in use gets the next free number: "Document" is taken, which gives
    // "Document-1", and the entry added with a null name then becomes "Document-2".
    EXPECT_EQ(handler.name(handler.addEntry(other, defInks, "Document")), "Document-1");
    EXPECT_EQ(handler.name(handler.addEntry(other, defInks, nullptr)), "Document-2");

    // Saving under a new name writes the new file and deletes the old one; under its own name
    // it only rewrites it.
    EXPECT_TRUE(handler.saveEntry(1, "renamed"));
    // The entry keeps index 1 although "renamed" would sort behind "c". Renaming does not reorder
    // the list, so indices held elsewhere still point to the same sets.
    EXPECT_EQ(handler.name(1), "renamed");
    EXPECT_TRUE(fs::exists(folder / "renamed"));
    EXPECT_FALSE(fs::exists(folder / "b"));
    // A null name means the entry's current one. The file exists already and is written again,
    // which has to count as success and must not run into the deletion of the old file.
    EXPECT_TRUE(handler.saveEntry(1, nullptr));
    // Names that are no plain file name of the folder, or the document's own, are refused.
    for (const char* bad : {".", "..", "../outside", "a/b", "a\\b", "Document-7"}) {
        // "Document-7" is refused although no entry has that name: the whole pattern is kept for
        // entries that come from a document. Otherwise a stored set could not be told from one of
        // those.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(handler.saveEntry(0, bad));
    }
    // "../outside" seen from the set folder would land in the temporary folder itself, so that is
    // where a stray file would show. After the refusals entry 0 also still has its old name.
    EXPECT_FALSE(fs::exists(dir.path() / "outside"));
    EXPECT_EQ(handler.name(0), "A");

    // Removing a document's own entry touches no file; a file that does not delete keeps the
    // entry (a folder of that name stands for a locked file here).
    const int doc2 = handler.findName("Document-2");
    // This entry was only ever in memory, so its removal succeeds without a file to delete.
    EXPECT_TRUE(handler.removeEntry(doc2));
    EXPECT_EQ(handler.findName("Document-2"), -1);
    // The folder gets a subfolder so that it is not empty: a plain delete of a non-empty folder
    // fails, and this gives the failure the next lines need.
    fs::create_directories(folder / "Locked" / "inside");
    const int locked = handler.addEntry(other, defInks, "Locked");
    EXPECT_FALSE(handler.removeEntry(locked));
    // The failed removal leaves the entry at its old index. The list and the folder therefore keep
    // telling the same story: what could not be deleted is still offered.
    EXPECT_EQ(handler.findName("Locked"), locked);
    const int beforeRemove = handler.count();
    // Eight entries are left at this point, and removing "A" takes away both the entry and its
    // file, so the count drops to seven.
    EXPECT_TRUE(handler.removeEntry(0));
    EXPECT_EQ(handler.count(), beforeRemove - 1);
    EXPECT_FALSE(fs::exists(folder / "A"));

    // Distributing: Default (alias Black), the process inks with screens of their own and three
    // spot inks without: Ignore, then Cyan, then Magenta.
    SColTable inks;
    auto d = std::make_unique<SColor>("Default", 0, 0, nullptr, -1.0);
    d->setAlias("Black");
    inks.add(std::move(d));
    for (const char* n : {"Black", "Cyan", "Magenta", "Yellow"})
        inks.add(std::make_unique<SColor>(n, 0, 0, nullptr, -1.0));
    // All three spot inks start with the output Ignore and no alias. That way the check on S1
    // shows an ink left as it was, and those on S2 and S3 show aliases that only the call can have
    // set.
    for (const char* n : {"S1", "S2", "S3"}) {
        auto s = std::make_unique<SColor>(n, 0, 0, nullptr, -1.0);
        s->setOutput(kOutputIgnore);
        inks.add(std::move(s));
    }
    ScreenHandler::distributeInks(inks);
    EXPECT_EQ(inks.find("S1")->getOutput(), kOutputIgnore);
    ASSERT_NE(inks.find("S2")->getAlias(), nullptr);
    EXPECT_STREQ(inks.find("S2")->getAlias(), "Cyan");
    ASSERT_NE(inks.find("S3")->getAlias(), nullptr);
    EXPECT_STREQ(inks.find("S3")->getAlias(), "Magenta");
}

// A set file whose value does not fit its key (screening or ink-table keys), or that was cut
// short, is not offered; the handler keeps its name and the fault with the key.
TEST(ScreenHandler, SetsWithValuesTheirFieldsCannotHoldAreRefused) {
    fptest::TempDir dir;
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ScreeningParams(ScreeningParams::Modulation::AM, "Velour", "Round", 60, 150, 0, 0).write(*cfg);
    SColTable inks;
    inks.addProcessColors();
    inks.writeConfig(*cfg);
    const fs::path written = dir.path() / "written";
    ASSERT_EQ(cfg->Write(written.c_str()), 0);
    // The cases are made from the text of a set that was really written. Each differs from a valid
    // file in one key or in its end, so a refusal can only come from that one change.
    const std::string set = fptest::readFile(written);
    auto changed = [&](const std::string& key, const std::string& value) {
        return fptest::withKeyValue(set, key, value);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* fault; // null: the set is offered
    };
    // The cases cover a number out of range, a word that parses as "nan", a flag that is neither 0
    // nor 1, and a list of ink values with "inf" in fifth place. The cut drops the last two bytes.
    // The unchanged text is the counter-check: without it a handler that refuses every file would
    // pass.
    const Case cases[] = {
        {"a negative ruling", changed("SCR_FLPCM", "-5"), "key \"SCR_FLPCM\""},
        {"a ruling that is no number", changed("SCR_FLPI", "nan"), "key \"SCR_FLPI\""},
        {"a flag of 2", changed("SCR_ISFM", "2"), "key \"SCR_ISFM\""},
        {"an ink's values that are no numbers", changed("SCT_VAL0", "0 2 0 4 inf 1 0 0 0 0 0 0 0"),
         "key \"SCT_VAL0\""},
        {"cut short", set.substr(0, set.size() - 2), "cut short"},
        {"as written", set, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.path() / "ScreeningSets";
        // The folder is emptied for each case, so the handler sees one file and the refusal list
        // can be checked for exactly one element.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fptest::writeFile(folder / "Mine", c.text);
        ScreenHandler handler(nullptr, folder.c_str(), nullptr, nullptr);
        EXPECT_EQ(handler.findName("Mine") >= 0, c.fault == nullptr);
        if (!c.fault) {
            EXPECT_TRUE(handler.refusals().empty());
            continue;
        }
        // A refusal is a pair of the file's name and a message. The message has to contain the key
        // at fault, so that a user can find the place in the file.
        ASSERT_EQ(handler.refusals().size(), 1u);
        EXPECT_EQ(handler.refusals()[0].first, "Mine");
        EXPECT_NE(handler.refusals()[0].second.find(c.fault), std::string::npos)
            << handler.refusals()[0].second;
    }
}

TEST(ScreenHandler, TablesScreenedAlike) {
    // Builds two tables that can differ only in the angle of Cyan and the alias of Gold;
    // everything else is equal. A difference found by sameScreening is then due to the two
    // arguments.
    auto table = [](double cyan, const char* alias) {
        SColTable t;
        t.addProcessColors();
        ScreeningParams::setInkAngle(*t.find("Cyan"), cyan);
        auto spot = std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0);
        spot->setAlias(alias);
        t.add(std::move(spot));
        return t;
    };
    struct Case {
        const char* what;
        double cyan;
        const char* alias;
        bool same;
    };
    // The tolerance for angles is checked from both sides: 15 against 15.05 is 0.05 apart and
    // counts as equal, 15 against 15.2 is 0.2 apart and does not.
    const Case cases[] = {
        {"equal", 15, "Cyan", true},       {"within a tenth", 15.05, "Cyan", true},
        {"angles differ", 15.2, "Cyan", false}, {"aliases differ", 15, "Black", false},
        {"no alias", 15, nullptr, false},
    };
    const SColTable base = table(15, "Cyan");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base.sameScreening(table(c.cyan, c.alias)), c.same);
    }
    // "Default" as alias stands for none; an ink missing on one side differs.
    EXPECT_TRUE(table(15, "Default").sameScreening(table(15, nullptr)));
    SColTable fewer = table(15, "Cyan");
    fewer.remove("Gold");
    // The comparison is made in both directions, because a loop over the inks of one table alone
    // would miss an ink that only the other table has.
    EXPECT_FALSE(base.sameScreening(fewer));
    EXPECT_FALSE(fewer.sameScreening(base));
}

TEST(ScreeningData, TheCatalogueFileInUse) {
    struct Case {
        const char* what;
        bool list;
        bool master;
        const char* stored;
        const char* expected;
    };
    // The order of choice is: a stored path if its file exists, then ScreenList.xml, then
    // MD_ScreenList.xml. With neither file present the path still names ScreenList.xml, so the
    // result is never empty but need not exist.
    const Case cases[] = {
        {"both", true, true, nullptr, "ScreenList.xml"},
        {"only the master-data copy", false, true, nullptr, "MD_ScreenList.xml"},
        {"neither", false, false, nullptr, "ScreenList.xml"},
        {"a stored path to a missing file", true, false, "/nowhere/x.xml", "ScreenList.xml"},
        {"a stored path", true, true, "MD_ScreenList.xml", "MD_ScreenList.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets Settings of its own, made after the last one's are gone, so neither a
        // catalogue file nor the stored path carries over.
        fptest::TempDir dir;
        std::string prefs;
        Settings settings;
        if (c.list)
            fptest::writeFile(settings.config() / "ScreenList.xml", kScrCatalogue);
        if (c.master)
            fptest::writeFile(settings.config() / "MD_ScreenList.xml", kScrCatalogue);
        if (c.stored) {
            // A leading slash marks a path to be stored as it stands. Other names are taken as
            // files of this case's settings folder, whose location is not known before the case
            // runs.
            const std::string stored = c.stored[0] == '/'
                                           ? std::string(c.stored)
                                           : (settings.config() / c.stored).string();
            // The path is stored before the model is built, because the model's choice is read
            // right after its construction.
            GlobalSettings()->SetString("SCREEN_LIST", stored.c_str());
        }
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        EXPECT_EQ(fs::path(model->cataloguePath()).filename().string(), c.expected);
    }
    // A file that holds no catalogue is refused and the one in use stays.
    Settings settings;
    fptest::writeFile(settings.config() / "ScreenList.xml", kScrCatalogue);
    fptest::writeFile(settings.config() / "other.xml", "<Screenings></Screenings>");
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    const std::string before = model->cataloguePath();
    // The file is well-formed XML but its root is Screenings, not ScreenList. The load has to fail
    // without touching the state: a model that took over the path first would now point to a file
    // it cannot use.
    EXPECT_FALSE(model->LoadCatalogue((settings.config() / "other.xml").c_str()));
    EXPECT_EQ(model->cataloguePath(), before);
    EXPECT_TRUE(model->LoadCatalogue((settings.config() / "ScreenList.xml").c_str()));
    ASSERT_NE(model->catalogue(), nullptr);
    // After a successful load both screenings of the catalogue are there, the AM one and the FM
    // one.
    EXPECT_EQ(model->catalogue()->count(), 2);
}

TEST(ScreeningData, AttachingWithoutACatalogueFails) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "p.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 1));
    HostView view(file);
    ToolRunContext run(nullptr);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    // No ScreenList.xml was written, so attaching fails. The model then has no handler, applying
    // returns 0 instead of running, and detaching may still be called; callers need no special
    // path after a failed attach.
    EXPECT_FALSE(model->AttachDocument(&run, view.view()));
    EXPECT_EQ(model->handler(), nullptr);
    EXPECT_EQ(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
    model->DetachDocument();
}

TEST(ScreeningData, ApplyRemoveAndReadBack) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    // The walk of the untouched file is the reference: without it the counts after screening could
    // come from the source PDF.
    const std::string original = scrWalk(s.file);
    ASSERT_NE(original.find("page 3"), std::string::npos);
    EXPECT_EQ(scrCount(original, "Velour"), 0);
    fs::path screened = s.dir.path() / "screened.pdf";
    {
        HostView view(s.file);
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
        ScreenHandler* handler = model->handler();
        ASSERT_NE(handler, nullptr);
        ASSERT_EQ(handler->count(), 2); // "Coarse", "Fine"; nothing found in the document
        EXPECT_FALSE(handler->hasOwnHalftones());
        EXPECT_FALSE(handler->hasForeignHalftones());
        // "Coarse" was stored with Gold screened like Cyan, so it reports a screened spot ink.
        // "Fine" knows Gold only because the document uses it, and an ink with the output Ignore
        // does not count as screened.
        EXPECT_TRUE(handler->hasScreenedSpotInks(0));
        EXPECT_FALSE(handler->hasScreenedSpotInks(1));
        // The document's inks come in as Ignore.
        ASSERT_NE(handler->inks(1)->find("Gold"), nullptr);
        EXPECT_EQ(handler->inks(1)->find("Gold")->getOutput(), kOutputIgnore);
        // Default "Fine", texts and images "Coarse".
        model->setSetIndex(ScreeningData::kDefaultSet, 1);
        model->setSetIndex(ScreeningData::kTextSet, 0);
        model->setSetIndex(ScreeningData::kImageSet, 0);
        // Choosing a set for a kind is not enough: only the flag makes it count. Graphics and
        // blends are left without a flag here and so follow the default set, which the checks on
        // "path" and "blend" confirm.
        model->setFlag(ScreeningData::kTextSet, true);
        model->setFlag(ScreeningData::kImageSet, true);
        EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
        // The handler's knowledge of the document follows the run at once: the same object that
        // reported no halftones before now reports its own, and "Coarse" is in use.
        EXPECT_TRUE(handler->hasOwnHalftones());
        EXPECT_FALSE(handler->isUnusedSet(0));
        view.saveCopy(screened);
        model->DetachDocument();
    }
    // The walk only proves that pikepdf can read the file. qpdf's own check covers the structure
    // of the file as a whole.
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", screened.string()}).exitCode, 0);
    const std::string walk = scrWalk(screened);
    // There is no /Gold component here, since this set has the ink on Ignore, while the string for
    // "Coarse" has one. The Default component carries the ScreenColor Magenta, the ink that the
    // catalogue's Angles element names as its default.
    const std::string fine =
        "KRVS: ScreenSystem=\"Velour Classic\" SpotFunction=\"KVX_MultiDot_24x24_B\" Type=\"AM\" "
        "Frequency=\"150\" FreqLPCM=\"60\" MinDot=\"22\" /Black@45/Black /Cyan@105/Cyan "
        "/Default@165/Magenta /Magenta@165/Magenta /Yellow@0/Yellow\n";
    const std::string coarse =
        "KRVS: ScreenSystem=\"Velour Classic\" SpotFunction=\"Round\" Type=\"AM\" "
        "Frequency=\"120\" FreqLPCM=\"48\" MinDot=\"22\" /Black@45/Black /Cyan@105/Cyan "
        "/Default@165/Magenta /Gold@105/Cyan /Magenta@165/Magenta /Yellow@0/Yellow\n";
    // "norecord" contains "record", so three hits for the short word mean three marked pages only
    // together with the zero for the long one.
    EXPECT_EQ(scrCount(walk, "record"), 3) << walk;
    EXPECT_EQ(scrCount(walk, "norecord"), 0);
    // Every page: paths and blends under "Fine", text and the image under "Coarse".
    std::string fine3, coarse3;
    // The three pages are alike, so the expected text is the same line three times. Equality of
    // the whole text also rules out a second halftone on a page for the same kind, which would add
    // a line.
    for (int i = 0; i < 3; ++i) {
        fine3 += fine;
        coarse3 += coarse;
    }
    EXPECT_EQ(scrKind(walk, "path"), fine3) << walk;
    EXPECT_EQ(scrKind(walk, "blend"), fine3) << walk;
    EXPECT_EQ(scrKind(walk, "text"), coarse3) << walk;
    EXPECT_EQ(scrKind(walk, "image"), coarse3) << walk;

    // Reading back: the screened document lists its stored sets and finds no entries of its
    // own; without the stored "Coarse" its halftone becomes "Document-n".
    {
        HostView view(screened);
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
        // The halftones in the file are matched against the stored sets by their values. Both are
        // recognised, so the list stays at two and no "Document" entry is added for what is
        // already there.
        ASSERT_EQ(model->handler()->count(), 2);
        EXPECT_TRUE(model->handler()->hasOwnHalftones());
        EXPECT_FALSE(model->handler()->isUnusedSet(0));
        // The stored settings name the sets again.
        model->DetachDocument();
    }
    // The sets are stored by name and not by index, which would change with the contents of the
    // folder. SCREEN_SET0 is the default. The flags count from the first kind: the two that were
    // turned on show up as 0 and 3, and one that is off leaves no key.
    EXPECT_EQ(Settings::value("SCREEN_SET0"), "Fine");
    EXPECT_EQ(Settings::value("SCREEN_SET1"), "Coarse");
    EXPECT_EQ(Settings::value("SCREEN_FLAG0"), "1");
    EXPECT_EQ(Settings::value("SCREEN_FLAG3"), "1");
    EXPECT_EQ(Settings::value("SCREEN_FLAG1"), "<missing>");
    // With the set file moved away, the document is the only source left for the values of
    // "Coarse".
    fs::rename(s.settings.user() / "ScreeningSets" / "Coarse", s.dir.path() / "Coarse");
    fs::path removed = s.dir.path() / "removed.pdf";
    {
        HostView view(screened);
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
        ScreenHandler* handler = model->handler();
        ASSERT_EQ(handler->count(), 2);
        // Stored sets come first and those found in the document follow, so "Fine" moves up to
        // entry 0.
        EXPECT_EQ(handler->name(0), "Fine");
        EXPECT_TRUE(ScreenHandler::isDocumentName(handler->name(1))) << handler->name(1);
        // The ruling, the dot shape and even Gold's tie to Cyan are recovered from the halftone.
        // The alias is held in the file as the ScreenColor of the Gold component, as in
        // "/Gold@105/Cyan".
        EXPECT_EQ(handler->params(1)->linesPerInch(), 120);
        EXPECT_STREQ(handler->params(1)->spotFunction(), "Round");
        ASSERT_NE(handler->inks(1)->find("Gold"), nullptr);
        EXPECT_STREQ(handler->inks(1)->find("Gold")->getAlias(), "Cyan");
        // A document's own set is in use (read-only).
        EXPECT_FALSE(handler->isUnusedSet(1));
        // Its place is the text set; removal drops the entry and the indices stay valid.
        model->setSetIndex(ScreeningData::kTextSet, 1);
        model->setFlag(ScreeningData::kTextSet, true);
        model->RemoveAllScreening();
        // The document's entry disappears with its halftones, as no file backs it. The text set
        // pointed to it at index 1, which no longer exists, so the model has to bring the index
        // below the count and turn the flag off.
        EXPECT_EQ(handler->count(), 1);
        EXPECT_FALSE(handler->hasOwnHalftones());
        EXPECT_LT(model->setIndex(ScreeningData::kTextSet), handler->count());
        EXPECT_FALSE(model->flag(ScreeningData::kTextSet));
        view.saveCopy(removed);
        model->DetachDocument();
    }
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", removed.string()}).exitCode, 0);
    const std::string after = scrWalk(removed);
    // The saved file is looked at again, since the handler's flags only tell what the program
    // believes: no halftone name of the program may be left, and each of the three pages must have
    // lost its record.
    EXPECT_EQ(scrCount(after, "KRVS"), 0) << after;
    EXPECT_EQ(scrCount(after, "norecord"), 3) << after;
}

TEST(ScreeningData, ForeignHalftonesAndTheDefaultScreening) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    const fs::path foreign = s.dir.path() / "foreign.pdf";
    // The script puts its graphics state in front of the first page's content, so that page starts
    // out under a halftone that does not have the program's name.
    settingstest::runPython(kScrForeign, {s.file.string(), foreign.string()});
    ASSERT_TRUE(fs::exists(foreign));
    HostView view(foreign);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
    ScreenHandler* handler = model->handler();
    EXPECT_TRUE(handler->hasForeignHalftones());
    EXPECT_FALSE(handler->hasOwnHalftones());
    // The foreign halftone is reported by its flag but does not become an entry, so it cannot be
    // chosen as a set.
    EXPECT_EQ(handler->count(), 2);
    // Only the foreign halftones go; the document keeps everything else.
    handler->removeScreening(0, 2, ScreenHandler::OwnScreening::Kept);
    // The range 0 to 2 counts pages from zero and covers all three. The model's other state is not
    // involved; the handler is called directly.
    EXPECT_FALSE(handler->hasForeignHalftones());
    // The default screening, applied as a new entry, reads back as "ZentrikDefault".
    ScreeningParams def;
    SColTable inks;
    def.setDefault(inks);
    const int index = handler->addEntry(def, inks, nullptr);
    EXPECT_EQ(handler->name(index), "ZentrikDefault");
    model->setSetIndex(ScreeningData::kDefaultSet, index);
    EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
    // A repeated scan meets a halftone whose entry is in the list already. It has to match it: the
    // index stays the same and the count stays at 3 instead of growing with every scan.
    handler->scanDocument(ScreenHandler::UnknownHalftones::Registered, model->catalogue());
    EXPECT_EQ(handler->findName("ZentrikDefault"), index);
    EXPECT_EQ(handler->count(), 3);
    model->DetachDocument();
}

TEST(ScreeningData, SetIndicesStayValid) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    // A third set: A, Coarse, Fine.
    {
        ScreenHandler h(nullptr, (s.settings.user() / "ScreeningSets").c_str(), nullptr, nullptr);
        // The new set copies the values of "Coarse" under a name that sorts before it. Once it is
        // stored, "Coarse" and "Fine" become entries 1 and 2.
        const int a = h.addEntry(*h.params(0), *h.inks(0), "A");
        ASSERT_TRUE(h.saveEntry(a, nullptr));
    }
    HostView view(s.file);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
    // The handler in the block above is gone by now; the model reads the third set from the
    // folder.
    ASSERT_EQ(model->handler()->count(), 3);
    // Attached with nothing stored: default 0, the kinds on entry 1, all off.
    EXPECT_EQ(model->setIndex(ScreeningData::kDefaultSet), 0);
    for (int place = ScreeningData::kTextSet; place < ScreeningData::kSetPlaces; ++place)
        EXPECT_EQ(model->setIndex(place), 1);
    // Default B, text C on: deleting A leaves B and C (0 and 1).
    model->setSetIndex(ScreeningData::kDefaultSet, 1);
    model->setSetIndex(ScreeningData::kTextSet, 2);
    model->setFlag(ScreeningData::kTextSet, true);
    // Both indices lie above the deleted entry, so each goes down by one, 1 to 0 and 2 to 1.
    // Without that the default would jump to "Fine" and the text set would point past the end. The
    // flag is not affected.
    ASSERT_TRUE(model->RemoveSet(0));
    EXPECT_EQ(model->setIndex(ScreeningData::kDefaultSet), 0);
    EXPECT_EQ(model->setIndex(ScreeningData::kTextSet), 1);
    EXPECT_TRUE(model->flag(ScreeningData::kTextSet));
    EXPECT_EQ(model->handler()->name(0), "Coarse");
    // A kind set equal to the default is switched off.
    model->setSetIndex(ScreeningData::kGraphicSet, 0);
    model->setFlag(ScreeningData::kGraphicSet, true);
    // Index 0 is the default at this point, so a graphic set on 0 says nothing the default does
    // not. Its flag is cleared, and the index moves on to 1, an entry that differs from the
    // default.
    model->ClampSetIndices();
    EXPECT_FALSE(model->flag(ScreeningData::kGraphicSet));
    EXPECT_EQ(model->setIndex(ScreeningData::kGraphicSet), 1);
    // A set that does not delete moves nothing.
    fs::remove(s.settings.user() / "ScreeningSets" / "Fine");
    // The file is replaced by a non-empty folder of the same name, which a plain delete cannot
    // remove.
    fs::create_directories(s.settings.user() / "ScreeningSets" / "Fine" / "x");
    // The indices may only be shifted after the file is really gone. If they moved first, this
    // failure would leave the text set pointing to another entry than the one the user chose.
    EXPECT_FALSE(model->RemoveSet(1));
    EXPECT_EQ(model->setIndex(ScreeningData::kTextSet), 1);
    EXPECT_TRUE(model->flag(ScreeningData::kTextSet));
    // Deleting the default moves it to the entry before; a single entry switches all off.
    fs::remove_all(s.settings.user() / "ScreeningSets" / "Fine");
    // Neither a file nor a folder called "Fine" exists now, and the removal succeeds: a file that
    // is already missing does not hold the entry back. With a single entry left no kind can differ
    // from the default, so all flags go off.
    ASSERT_TRUE(model->RemoveSet(1));
    EXPECT_EQ(model->handler()->count(), 1);
    EXPECT_EQ(model->setIndex(ScreeningData::kDefaultSet), 0);
    for (int place = ScreeningData::kTextSet; place < ScreeningData::kSetPlaces; ++place)
        EXPECT_FALSE(model->flag(place));
    model->DetachDocument();
}

TEST(ScreeningData, AFileRunGivesWhatTheOpenDocumentGets) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    const fs::path copy = s.dir.path() / "copy.pdf";
    const fs::path broken = s.dir.path() / "broken.pdf";
    fs::copy_file(s.file, copy);
    // This file has a PDF header but no content behind it, so it fails to open. It comes second in
    // the run and must not spoil the result of the first.
    fptest::writeFile(broken, "%PDF-1.4\nnot really\n");
    const fs::path onDoc = s.dir.path() / "ondoc.pdf";
    HostView view(s.file);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
    // An entry of the document's own, not stored: the file run hands it over by name.
    ScreeningParams odd(ScreeningParams::Modulation::AM, "Velour Classic", "Ellipse", 70, 175, 0,
                        20);
    // The entry exists in the model's list only. The file run must therefore pass on its values,
    // as nobody could look them up in the set folder.
    const int extra = model->handler()->addEntry(odd, *model->handler()->inks(1), "Unsaved");
    model->setSetIndex(ScreeningData::kDefaultSet, 1);
    model->setSetIndex(ScreeningData::kBlendSet, extra);
    model->setFlag(ScreeningData::kBlendSet, true);
    model->setSetIndex(ScreeningData::kTextSet, 0);
    model->setFlag(ScreeningData::kTextSet, true);
    // The copy and the open document start from the same bytes and go through the same three
    // choices: "Fine" as default, "Coarse" for text and the unsaved set for blends.
    model->ApplyToFiles({copy.string(), broken.string()}, FileRange::AllPages);
    EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
    view.saveCopy(onDoc);
    model->DetachDocument();
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", copy.string()}).exitCode, 0);
    const std::string fileWalk = scrWalk(copy);
    // The whole walks are compared, so a difference in any kind, angle, ink or record on any page
    // shows up.
    EXPECT_EQ(fileWalk, scrWalk(onDoc));
    // Only the unsaved set has 175 lpi and only blends use it. One blend on each of three pages
    // gives the count of 3.
    EXPECT_EQ(scrCount(fileWalk, "Frequency=\"175\""), 3) << fileWalk;
    // The file that did not open stays as it was.
    EXPECT_EQ(fptest::readFile(broken), "%PDF-1.4\nnot really\n");
}

TEST(ScreeningData, ObjectScreeningIsWrittenOnceOnCommit) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    HostView view(s.file);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
    EXPECT_FALSE(model->IsObjectEditOpen());
    // With no page open for editing there is nothing to apply to; the call returns 0 and does not
    // fail.
    EXPECT_EQ(model->ApplyToSelection(0), 0);
    model->OpenSelectionPage();
    ASSERT_TRUE(model->IsObjectEditOpen());
    ScreenSelection* selection = model->selection();
    // Clearing the selection and then inverting it selects every object of the page, whatever was
    // selected when the page was opened.
    selection->deselectAll();
    selection->invertSelection();
    EXPECT_GT(model->ApplyToSelection(1), 0);
    ScreenSelection::Counts counts;
    EXPECT_EQ(selection->describeSelection(counts), 1);
    // Nothing reaches the document before the commit.
    const fs::path before = s.dir.path() / "before.pdf";
    // The copy is saved while the edit is still open. It would show the halftones if the objects
    // were written as soon as a set is applied.
    view.saveCopy(before);
    EXPECT_EQ(scrCount(scrWalk(before), "KRVS"), 0);
    // A page change commits; the selected objects carry the set's halftone.
    ASSERT_TRUE(model->CommitPage());
    EXPECT_FALSE(model->IsObjectEditOpen());
    // The first commit closes the edit, so a second one finds nothing to write and says so with
    // false.
    EXPECT_FALSE(model->CommitPage());
    const fs::path after = s.dir.path() / "after.pdf";
    view.saveCopy(after);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", after.string()}).exitCode, 0);
    const std::string walk = scrWalk(after);
    // Only the first page was edited, so the walk is split at the heading of page 2 and each part
    // is judged by its own rule.
    const size_t page2 = walk.find("page 2");
    ASSERT_NE(page2, std::string::npos);
    const std::string first = walk.substr(0, page2);
    // Each line about a kind starts with the only double blank it contains, and a line painted
    // under "Fine" has FreqLPCM="60" once. Equal counts mean that every line of the page is under
    // that set. The next check asks for at least four lines, because 0 = 0 would pass as well.
    EXPECT_EQ(scrCount(first, "FreqLPCM=\"60\""), scrCount(first, "  ")) << walk;
    EXPECT_GT(scrCount(first, "FreqLPCM=\"60\""), 3);
    EXPECT_EQ(scrCount(walk.substr(page2), "KRVS"), 0);
    // The handler knows the new halftone: the set is in use now.
    EXPECT_FALSE(model->handler()->isUnusedSet(1));
    // Only the set that was applied counts as used. "Coarse" stays free, although it was in the
    // list all the time.
    EXPECT_TRUE(model->handler()->isUnusedSet(0));
    model->DetachDocument();
}

namespace {

bool scrPageRecord(PDDoc pd, int n) {
    // The result is kept in a variable and returned behind END_HANDLER, because a plain return
    // between DURING and HANDLER would leave the handler's frame on the stack. If a call raises
    // before the value is set, the page counts as having no record.
    bool known = false;
    DURING
    PDPage page = PDDocAcquirePage(pd, n);
    const CosObj tools = CosDictGetKeyString(PDPageGetCosObj(page), "KRVS_Tools");
    // The type is checked before the key is looked up, since a page without the KRVS_Tools entry
    // does not yield a dictionary.
    known = CosObjGetType(tools) == CosDict && CosDictKnownKeyString(tools, "Screening");
    PDPageRelease(page);
    HANDLER
    END_HANDLER
    return known;
}

// Gives one character per page, "x" with a record and "." without, so that a single comparison
// shows the whole pattern: "x.x.x" is pages 1, 3 and 5 of five.
std::string scrRecords(PDDoc pd, int pages) {
    std::string out;
    for (int i = 0; i < pages; ++i)
        out += scrPageRecord(pd, i) ? "x" : ".";
    return out;
}

// Stops once the page given carries its screening record.
struct ScrStopAfterPage {
    PDDoc pd;
    int page;
    // The callback is a plain function that gets its state through the void pointer, so the struct
    // passed along must live as long as the AnyAbort that uses it. It asks the document itself,
    // which makes the stop depend on work done and not on the number of calls.
    static uint16_t ask(void* data) {
        auto* self = static_cast<ScrStopAfterPage*>(data);
        return scrPageRecord(self->pd, self->page) ? 1 : 0;
    }
};

} // namespace

TEST(ScreenHandler, OddPagesIntervalsAndAnAbort) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "five.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 5));
    HostView view(file);
    ASSERT_NE(view.pd(), nullptr);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    fs::create_directories(dir.path() / "sets");
    // The set folder is empty and there is no catalogue, so the default screening added below is
    // the only entry.
    ScreenHandler handler(&tool, (dir.path() / "sets").c_str(), nullptr, nullptr);
    ScreeningParams def;
    SColTable inks;
    def.setDefault(inks);
    const int entry = handler.addEntry(def, inks, nullptr);
    // The odd pages of five are pages 1, 3 and 5, one by one.
    EXPECT_GT(handler.apply(PageRange(5, PageRange::kOddPages, 0, 4, 0), entry, -1, -1, -1, -1, -1,
                            nullptr, nullptr),
              0);
    // Odd and even go by the page numbers a reader sees, which start at 1, while the range 0 to 4
    // counts from 0. Indices 0, 2 and 4 are pages 1, 3 and 5.
    EXPECT_EQ(scrRecords(view.pd(), 5), "x.x.x");
    EXPECT_EQ(handler.removeScreeningRange(PageRange(5, 0), ScreenHandler::OwnScreening::Removed),
              0);
    // All records have to be gone before the next run, as the stop condition looks for one and
    // would otherwise fire too early.
    EXPECT_EQ(scrRecords(view.pd(), 5), ".....");
    // Two intervals; the run is stopped once the first is done: the second stays untouched.
    PageRange two(5, 0);
    // The numbers are pairs of first and last page, counted from 0 and including both ends: pages
    // 1 to 2 and 4 to 5. The count given to setIntervals is that of the pairs, 2, and not of the
    // four numbers.
    const int32_t pairs[4] = {0, 1, 3, 4};
    two.setIntervals(pairs, 2);
    // Index 1 is the last page of the first interval, so the stop falls exactly between the two.
    ScrStopAfterPage stop{view.pd(), 1};
    AnyAbort abort(&ScrStopAfterPage::ask, &stop);
    handler.apply(two, entry, -1, -1, -1, -1, -1, &abort, nullptr);
    // The abort does not undo finished work: the first interval keeps its records, and the second
    // was not begun.
    EXPECT_EQ(scrRecords(view.pd(), 5), "xx...");
    // The even pages of the rest.
    handler.apply(PageRange(5, PageRange::kEvenPages, 2, 4, 0), entry, -1, -1, -1, -1, -1, nullptr,
                  nullptr);
    // The range 2 to 4 covers pages 3, 4 and 5, of which page 4 is the even one. The records of
    // the first two pages come from the stopped run and stay.
    EXPECT_EQ(scrRecords(view.pd(), 5), "xx.x.");
}

TEST(ScreeningData, TheDefaultScreeningReadsBackUnderItsOwnName) {
    WINDOWTEST_NEED_HOST();
    ScrSetup s;
    const fs::path screened = s.dir.path() / "default.pdf";
    {
        HostView view(s.file);
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
        ScreeningParams def;
        SColTable inks;
        def.setDefault(inks);
        // The entry is not saved, so once this model is gone the screening exists in the PDF only.
        const int index = model->handler()->addEntry(def, inks, nullptr);
        model->setSetIndex(ScreeningData::kDefaultSet, index);
        EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
        view.saveCopy(screened);
        model->DetachDocument();
    }
    // No set file holds it: the document's own screening is found again, with the catalogue's
    // angles, and it is the default one.
    HostView view(screened);
    ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
    ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
    ScreenHandler* handler = model->handler();
    // The two stored sets are 0 and 1, and the screening found in the document is added behind
    // them as 2. It gets the name of the default because its values and inks match it, not because
    // a name was stored in the settings.
    ASSERT_EQ(handler->count(), 3);
    EXPECT_EQ(handler->name(2), "ZentrikDefault");
    EXPECT_TRUE(handler->params(2)->isDefault(*handler->inks(2)));
    EXPECT_FALSE(handler->isUnusedSet(2));
    model->DetachDocument();
}

namespace {

// Ghostscript's 1-bit plate of a page, read for the shape of its dots: the ink's coverage, how
// many separate dots it has, the largest extent of one over the plate's middle, and the median
// elongation (axis ratio of each dot's second moments) and bounding-box fill of whole dots.
const char* const kScrDotShape = R"PY(
import sys
import numpy as np
from PIL import Image
from scipy import ndimage
a = np.array(Image.open(sys.argv[1]).convert('L'))
h, w = a.shape
ink = a[h // 8:h * 7 // 8, w // 8:w * 7 // 8] < 128
lab, n = ndimage.label(ink)
rh, rw = ink.shape
span, elongation, fill = 0.0, [], []
for i, sl in enumerate(ndimage.find_objects(lab)):
    ys, xs = sl
    bh, bw = ys.stop - ys.start, xs.stop - xs.start
    span = max(span, bh / rh, bw / rw)
    if ys.start == 0 or xs.start == 0 or ys.stop == rh or xs.stop == rw:
        continue
    yy, xx = np.nonzero(lab[sl] == i + 1)
    if len(yy) < 4:
        continue
    ev = np.linalg.eigvalsh(np.cov(np.vstack([xx, yy]).astype(float)))
    elongation.append(np.sqrt(ev[1] / max(ev[0], 1e-9)))
    fill.append(len(yy) / (bh * bw))
print(ink.mean(), n, span, np.median(elongation) if elongation else 0,
      np.median(fill) if fill else 0)
)PY";

} // namespace

// Every dot shape of the installed catalogue's screenings is written as its own shape: a set
// of each, applied to a page of a 30 % yellow tint (the catalogue's 0 degree ink) at the
// catalogue's coarsest ruling, and Ghostscript's 1200 dpi plate shows round dots, elongated
// ones, squares or lines, as the shape says.
TEST(ScreeningData, EveryShapeOfTheInstalledCatalogueShowsInTheRenderedPlate) {
    WINDOWTEST_NEED_HOST();
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs Ghostscript";
    // The common setup is not used here: the sets have to be built from the installed catalogue,
    // not from the short one at the top.
    Settings settings;
    fs::create_directories(settings.config());
    fs::copy_file(fptest::binaryDir() / "plug_ins" / "Config" / "ScreenList.xml",
                  settings.config() / "ScreenList.xml");
    ScreenListFile catalogue((settings.config() / "ScreenList.xml").c_str());
    ASSERT_NE(catalogue.screenings(), nullptr);
    enum Look { kRound, kElongated, kSquare, kLines };
    // The expected look is chosen by the exact name of the shape. A shape added to the installed
    // catalogue needs a line here, or the ASSERT in the loop below stops the test.
    const std::vector<std::pair<std::string, Look>> looks = {
        {"Round", kRound}, {"Ellipse", kElongated}, {"Square", kSquare}, {"Line", kLines}};
    struct Shape {
        std::string system, name;
        Look look;
        int lpcm, lpi;
    };
    std::vector<Shape> shapes;
    for (int s = 0; s < catalogue.screenings()->count(); ++s) {
        XMLScreening* screening = catalogue.screenings()->screening(s);
        // FM screenings are passed over, since the looks below describe the dots of a regular AM
        // grid.
        if (screening->isFM())
            continue;
        std::string system;
        screening->getKey(system);
        ASSERT_NE(screening->dotshapes(), nullptr);
        ASSERT_NE(screening->rulings(), nullptr);
        // The coarsest ruling: the largest dots.
        int lpcm = 0, lpi = 0;
        // Finds the smallest lpi, with 0 standing for none seen yet, and keeps the lpcm of the
        // same ruling so that the two stay a pair. With rulings of 120, 150 and 175 lpi the result
        // would be 120.
        for (int r = 0; r < screening->rulings()->count(); ++r) {
            XMLRuling* ruling = screening->rulings()->item(r);
            if (lpi == 0 || ruling->getInt("lpi") < lpi) {
                lpi = ruling->getInt("lpi");
                lpcm = ruling->getInt("lpcm");
            }
        }
        for (int d = 0; d < screening->dotshapes()->count(); ++d) {
            std::string name;
            screening->dotshapes()->item(d)->getKey(name);
            auto look = std::find_if(looks.begin(), looks.end(),
                                     [&](const auto& l) { return l.first == name; });
            ASSERT_NE(look, looks.end()) << "a shape of the catalogue without its look: " << name;
            shapes.push_back({system, name, look->second, lpcm, lpi});
        }
    }
    // Without this check a catalogue that yields no shapes would let the loops below run zero
    // times and the test pass.
    ASSERT_GE(shapes.size(), looks.size());
    {
        const fs::path folder = settings.user() / "ScreeningSets";
        fs::create_directories(folder);
        ScreenHandler handler(nullptr, folder.c_str(), catalogue.screenings(), nullptr);
        for (const Shape& shape : shapes) {
            ScreeningParams params;
            SColTable inks;
            // The screening is first filled from the catalogue by its system name, inks and angles
            // included. The call after it replaces only the shape, the ruling and the minimum dot.
            ASSERT_TRUE(handler.paramsFromCatalogue(catalogue.screenings(), shape.system.c_str(),
                                                    params, inks));
            params.set(ScreeningParams::Modulation::AM, nullptr, shape.name.c_str(), shape.lpcm,
                       shape.lpi, 0, 0);
            const int entry = handler.addEntry(params, inks, nullptr);
            // The set is stored under the name of its shape, and the second loop finds it again by
            // that name after attaching a document.
            ASSERT_TRUE(handler.saveEntry(entry, shape.name.c_str()));
        }
    }
    fptest::TempDir dir;
    const fs::path page = dir / "tint.pdf";
    // The page is 72 points square, which is one inch and so 1200 by 1200 pixels at 1200 dpi. The
    // script looks at the middle three quarters, 900 by 900 pixels, to stay clear of the edges.
    ASSERT_TRUE(settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColor\nc.setPageSize((72, 72))\n"
        "c.setFillColor(CMYKColor(0, 0, 0.3, 0))\nc.rect(0, 0, 72, 72, stroke=0, fill=1)\n"
        "c.showPage()\n",
        page));
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const fs::path screened = dir / (shape.name + ".pdf");
        {
            HostView view(page);
            ToolRunContext run{nullptr};
            settingstest::CapturedMessages messages;
            run.reportList = &messages;
            ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
            ASSERT_TRUE(model->AttachDocument(&run, view.view()));
            const int set = model->handler()->findName(shape.name.c_str());
            ASSERT_GE(set, 0);
            // No other kind is switched on, so the rectangle is painted under the default set.
            model->setSetIndex(ScreeningData::kDefaultSet, set);
            EXPECT_GT(model->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
            view.saveCopy(screened);
            model->DetachDocument();
        }
        const fs::path plates = dir / shape.name;
        fs::create_directories(plates);
        // The tiffsep1 device halftones each ink and writes it as a 1-bit file of its own, with
        // the ink's name in brackets behind the given one. The yellow plate is therefore
        // "p(Yellow).tif".
        ASSERT_EQ(fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                      "-sDEVICE=tiffsep1", "-r1200",
                                      "-sOutputFile=" + (plates / "p.tif").string(),
                                      screened.string()})
                      .exitCode,
                  0);
        const std::string out = settingstest::runPython(
            kScrDotShape, {(plates / "p(Yellow).tif").string()});
        std::istringstream read(out);
        double coverage = 0, dots = 0, span = 0, elongation = 0, fill = 0;
        // The five numbers are read in the order in which the script prints them. If the script
        // prints less, the ASSERT shows its output instead of judging zeros.
        ASSERT_TRUE(read >> coverage >> dots >> span >> elongation >> fill) << out;
        // A 30 % tint must cover about 30 % of the plate whatever the shape of the dots. This
        // catches a spot function that draws the right shape at the wrong size.
        EXPECT_NEAR(coverage, 0.3, 0.03) << out;
        switch (shape.look) {
        case kRound:
            // No dot may reach over more than 5 % of the plate, so the dots are separate. A disc
            // has an axis ratio near 1 and fills about 0.785 of its bounding box, a quarter of pi,
            // which the limits 1.15 and 0.85 allow for.
            EXPECT_LT(span, 0.05) << out;
            EXPECT_LT(elongation, 1.15) << out;
            EXPECT_LT(fill, 0.85) << out;
            break;
        case kElongated:
            EXPECT_LT(span, 0.05) << out;
            // The axis ratio tells an ellipse from a round dot; the gap between 1.15 and 1.3 keeps
            // the two cases apart.
            EXPECT_GT(elongation, 1.3) << out;
            EXPECT_LT(fill, 0.95) << out;
            break;
        case kSquare:
            EXPECT_LT(span, 0.05) << out;
            // A square fills its bounding box almost fully only when its sides run along the pixel
            // rows. Turned by 45 degrees it would fill about half, which is why the tint uses the
            // ink at 0 degrees.
            EXPECT_GT(fill, 0.95) << out;
            break;
        case kLines:
            // Lines run across the plate: few pieces, each as long as the plate is wide.
            EXPECT_GT(span, 0.9) << out;
            // At 120 lpi, for example, three quarters of an inch hold about 90 lines, but a grid
            // of separate dots would have about 90 x 90 = 8100. The limit of 500 lies well between
            // the two.
            EXPECT_LT(dots, 500) << out;
            break;
        }
    }
}
