// The preflight run's preparation, its shared helpers and the document and page geometry
// checks, over documents pikepdf makes in the set-up; qpdf and pikepdf read back what a fix run
// changed and that a run without fix-ups changed nothing.
#include "tools/report/preflight_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// pikepdf writes a document of pages described as "w h [key=value ...]" arguments; keys:
// rotate, userunit, crop, trim, art, bleed (x0,y0,x1,y1), annot (link|text|popup at
// x0,y0,x1,y1, printable). Document keys come first as doc:key=value (version, creator,
// producer, title, trapped, dates=1).
const char* const kMakeDocument = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
out = sys.argv[1]
pdf = pikepdf.new()
info = {}
version = '1.7'
pages = []
for arg in sys.argv[2:]:
    if arg.startswith('doc:'):
        k, v = arg[4:].split('=', 1)
        info[k] = v
    else:
        pages.append(arg.split())
if 'version' in info:
    version = info.pop('version')
for p in pages:
    w, h = float(p[0]), float(p[1])
    page = pdf.add_blank_page(page_size=(w, h))
    page.obj.Contents = pdf.make_stream(b'0 0 1 rg 10 10 50 50 re f')
    for kv in p[2:]:
        k, v = kv.split('=', 1)
        if k == 'rotate':
            page.obj.Rotate = int(v)
        elif k == 'userunit':
            page.obj.UserUnit = float(v)
        elif k in ('crop', 'trim', 'art', 'bleed'):
            page.obj[Name('/' + k.capitalize() + 'Box')] = Array([float(x) for x in v.split(',')])
        elif k == 'annot':
            kind, rect = v.split('@')
            a = Dictionary(Type=Name.Annot, Rect=Array([float(x) for x in rect.split(',')]), F=4)
            if kind == 'link':
                a.Subtype = Name.Link
                a.A = Dictionary(S=Name.URI, URI=String('https://example.org'))
            elif kind == 'popup':
                a.Subtype = Name.Popup
            else:
                a.Subtype = Name.Text
                a.Contents = String('note')
            if 'Annots' not in page.obj:
                page.obj.Annots = Array()
            page.obj.Annots.append(pdf.make_indirect(a))
docinfo = Dictionary()
for k, key in (('creator', 'Creator'), ('producer', 'Producer'), ('title', 'Title')):
    if k in info:
        docinfo[Name('/' + key)] = String(info[k])
if 'trapped' in info:
    docinfo.Trapped = Name('/' + info['trapped'])
if info.get('dates') == '1':
    docinfo.CreationDate = String('D:20240101120000Z')
    docinfo.ModDate = String('D:20240102120000Z')
pdf.trailer.Info = pdf.make_indirect(docinfo)
if 'Metadata' in pdf.Root:
    del pdf.Root.Metadata
pdf.save(out, min_version=version, force_version=version, fix_metadata_version=False)
)PY";

// The document's info entries and page entries as pikepdf reads them back, one per line.
const char* const kReadBack = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
info = pdf.trailer.get('/Info', {})
for key in ('/Title', '/Trapped', '/CreationDate', '/ModDate'):
    v = info.get(key)
    if isinstance(v, pikepdf.String):
        b = bytes(v)
        print(key, b.hex() if b[:2] == b'\xfe\xff' else b.decode('latin-1'))
    else:
        print(key, v)
for i, page in enumerate(pdf.pages):
    o = page.obj
    for key in ('/Rotate', '/UserUnit', '/MediaBox', '/CropBox', '/TrimBox', '/ArtBox', '/BleedBox'):
        v = o.get(key)
        if v is not None:
            v = [round(float(x), 2) for x in v] if isinstance(v, pikepdf.Array) else float(v)
        print(i, key, v)
    for a in o.get('/Annots', []):
        print(i, 'annot', a.get('/Subtype'), int(a.get('/F', 0)))
)PY";

// Runs the script in a python child process with the target path as first argument, then the
// document and page descriptions. The script tells document keys from pages by the "doc:" prefix,
// and pages get their index from their order in args. A failed run is an EXPECT with python's
// output, and the path is returned even then, so the test that opens it fails next.
fs::path makeDocument(const fs::path& file, const std::vector<std::string>& args) {
    std::vector<std::string> all = {file.string()};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = python(kMakeDocument, all);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return file;
}

// Returns the script's output as text for has() to search. An absent page entry is printed as
// None, so a test can ask for the line "0 /CropBox None" to prove that a box is gone. Boxes are
// rounded to two decimals, and other page values come out as floats, such as "0 /Rotate 90.0".
std::string readBack(const fs::path& file) {
    const auto r = python(kReadBack, {file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

using FixUps = PreflightMaker::FixUps;
using PageChecks = PreflightMaker::PageChecks;
// The documents of these tests may change.
constexpr PreflightMaker::Changes kMayChange = PreflightMaker::Changes::Permitted;

// Lets the case tables hold a plain bool where the checks take the enum.
FixUps fixUps(bool fix) {
    return fix ? FixUps::Applied : FixUps::Off;
}

// A maker with English texts over a profile whose every check is off.
struct Maker {
    // The expected findings in these tests are whole English messages, so the texts have to be
    // loaded before a check writes one.
    Maker() : maker(&blank()) {
        costest::bindHost();
        maker.texts().Load(englishTexts().c_str(), 0); }
    static PreflightProfile& blank() {
        // Built once, at the first Maker, by a lambda that runs as the static's initialiser.
        static PreflightProfile p = [] {
            PreflightProfile q;
            for (int g = 0; g < kGroupCount; ++g)
                for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i) {
                    // Severity 0 turns a check off, but a repair could still read the action or
                    // the values. Both are cleared too, so that a test sees just what it sets
                    // itself.
                    q.item(g, i)->severity = 0;
                    q.item(g, i)->action = 0;
                    q.item(g, i)->truncate(0);
                }
            return q;
        }();
        return p;
    }
    // Switches one check on and replaces what an earlier call left in it, so a test may call it
    // twice for the same check. Without values the item stays empty, which differs from holding a
    // zero: DotArea without a value makes the coverage maximum 1. The reference returned lets a
    // caller chain setText or add further values.
    CheckItem& check(int group, int index, int severity, int action = 0,
                     std::vector<double> values = {}) {
        CheckItem& c = *maker.profile().item(group, index);
        c.severity = severity;
        c.action = action;
        c.truncate(0);
        if (!values.empty())
            c.setReals(static_cast<int32_t>(values.size()), values.data());
        return c;
    }
    // Whole-number values (counts, versions, angles, keys, modes) are stored as they are.
    CheckItem& checkInts(int group, int index, int severity, int action,
                         std::vector<int32_t> values) {
        // Passes no reals, so check() leaves the item empty, and the whole numbers then become its
        // full list of values.
        CheckItem& c = check(group, index, severity, action);
        c.setInts(static_cast<int32_t>(values.size()), values.data());
        return c;
    }
    // Brings the maker to the state the checks start from. Call it after the profile is filled in,
    // because applyProfileSettings copies settings such as the length unit out of the profile. The
    // flags are the PDF/X levels each page starts with; with kPDFXAll a test can see a check take
    // them away.
    void prepare(PDFTool& doc, int flags = kPDFXAll) {
        maker.applyProfileSettings();
        maker.allocPageState(doc.numPages(), flags);
        maker.countedPages = doc.numPages();
        // The store comes last but has to exist before a check runs, since found() reads the
        // messages from it.
        maker.newStore(doc.numPages());
    }
    // "group/check severity text" of every message of the document list and the page lists.
    std::vector<std::string> found() {
        // Lists the document's messages first, then those of the pages in page order, so the
        // expected strings must follow that order too. Group 0, check 1 with severity 3 gives "0/1
        // 3 PDF version 1.7 is above the maximum 1.4".
        std::vector<std::string> out;
        auto take = [&](ReportMessageList& list) {
            for (int i = 0; i < list.count(); ++i) {
                const ReportMessage& m = list.at(i);
                out.push_back(std::to_string(m.group) + "/" + std::to_string(m.check) + " " +
                              std::to_string(m.severity) + " " + m.text());
            }
        };
        take(maker.store()->documentList());
        for (int p = 0; p < maker.store()->pageCount(); ++p)
            take(maker.store()->pageList(p));
        return out;
    }
    PreflightMaker maker;
    // The message object the tests hand to the check calls. Results are read from the store, not
    // from here.
    ReportMessage scratch;
};

// Puts a line break after each entry, so one comparison covers the number, order and text of the
// findings, and a mismatch prints both lists in full. No findings give an empty string.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += x + "\n";
    return s;
}

} // namespace

TEST(PreflightPreparation, ReportOptionsAndPageState) {
    Maker m;
    // A value that no default would give, so the next check can tell "left alone" from "set
    // again".
    m.maker.coverageMax = 2.5;
    m.maker.applyProfileSettings();
    EXPECT_DOUBLE_EQ(m.maker.coverageMax, 2.5) << "DotArea off keeps the maximum";
    m.check(kGroupColor, Check::CDotArea, 3);
    m.maker.applyProfileSettings();
    // The check is on but empty, so the maximum falls back to 1, which replaces the 2.5 from
    // before.
    EXPECT_DOUBLE_EQ(m.maker.coverageMax, 1) << "DotArea on without a value";
    m.check(kGroupColor, Check::CDotArea, 3, 0, {3.4});
    // Any severity other than 0 would do here: labRGB follows from the check being on.
    m.check(kGroupColor, Check::CLabRGB, 4);
    m.maker.profile().lengthUnit = 3;
    m.maker.profile().reportFlags = PreflightProfile::kFlagFolder | PreflightProfile::kFlagInkCov;
    m.maker.applyProfileSettings();
    EXPECT_DOUBLE_EQ(m.maker.coverageMax, 3.4);
    EXPECT_TRUE(m.maker.labRGB);
    EXPECT_TRUE(m.maker.showFolder);
    EXPECT_EQ(m.maker.lengthUnit, 3);
    // Three pages give four entries in pdfxFlags and inkedPlates, one for each page and a last one
    // for the whole document. The coverage list has no document entry and stays at three.
    m.maker.allocPageState(3, 0);
    EXPECT_EQ(m.maker.pdfxFlags, std::vector<int>(4, 0));
    EXPECT_EQ(m.maker.coverage.size(), 3u);
    EXPECT_EQ(m.maker.inkedPlates.size(), 4u);
    // After a reset the page count is 0 again, so page state has to be allocated anew before the
    // next check.
    m.maker.resetAnalysis();
    EXPECT_TRUE(m.maker.pdfxFlags.empty());
    EXPECT_EQ(m.maker.pageCount(), 0);
}

TEST(PreflightHelpers, MatchesLists) {
    // The list is split at semicolons and commas, blanks around an entry are dropped and empty
    // entries are skipped. An entry matches when it occurs inside the name, not the other way
    // round: "acme" is found in "Acme Writer", but "acme writer" is not found in "Acme". A star
    // matches even an empty name, while a blank list matches nothing.
    struct Case {
        const char* name;
        const char* list;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {"PDF Distiller 9", " ; distiller , ", false, true},
        {"PDF Distiller 9", " ; distiller , ", true, false},
        {"Page Writer 2", "writer", false, true},
        {"anything", "*", false, true},
        {"", "*", false, true},
        {"anything", "   ", false, false},
        {"anything", "", false, false},
        {"Acme Writer", "foo;bar,  acme  ", false, true},
        {"Acme", "acme writer", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreflightMaker::matchesList(c.name, c.list,
                                              c.caseSensitive
                                                  ? PreflightMaker::LetterCase::Matched
                                                  : PreflightMaker::LetterCase::Ignored),
                  c.matches)
            << c.name << " in [" << c.list << "]";
}

TEST(PreflightHelpers, ColourSpaceRecordMarksPlates) {
    fptest::TempDir dir;
    NewDoc doc(dir.path() / "spaces.pdf", dir.path());
    const double box[4] = {0, 0, 100, 100};
    ASSERT_GE(doc.tool->createPage(box, -1), 0);
    CosDoc cos = doc.tool->getCosDoc();
    // Builds the array [/Separation /ink /DeviceCMYK function] from direct objects and reads it
    // into a PDFCSpace, which the caller owns. The ink name is what the cases vary, since "Black"
    // and "All" are treated differently from other spot names.
    auto separation = [&](const char* ink) {
        CosObj a = CosNewArray(cos, false, 4);
        CosArrayPut(a, 0, CosNewName(cos, false, ASAtomFromString("Separation")));
        CosArrayPut(a, 1, CosNewName(cos, false, ASAtomFromString(ink)));
        CosArrayPut(a, 2, CosNewName(cos, false, ASAtomFromString("DeviceCMYK")));
        CosObj f = CosNewDict(cos, false, 4);
        CosDictPutKeyString(f, "FunctionType", CosNewInteger(cos, false, 2));
        CosDictPutKeyString(f, "N", CosNewInteger(cos, false, 1));
        const double d[2] = {0, 1};
        CosDictPutKeyString(f, "Domain", pdfNewNumberArray(cos, 2, d, CosStorage::Direct));
        CosArrayPut(a, 3, f);
        auto space = std::make_unique<PDFCSpace>();
        space->read(ASAtomFromString(ink), a);
        return space;
    };
    // Colour values are 16.16 fixed-point numbers, so 1 becomes 65536. Adding 0.5 rounds to the
    // nearest value: 0.005 gives 327.68 and is stored as 328, 0.02 gives 1310.72 and is stored as
    // 1311.
    auto tint = [](double v) { return static_cast<int32_t>(v * 65536 + 0.5); };
    struct Case {
        const char* what;
        std::unique_ptr<PDFCSpace> space;
        std::vector<int32_t> values;
        // Expected marks in the order cyan, magenta, yellow, black.
        std::array<uint8_t, 4> plates;
    };
    std::vector<Case> cases;
    // White in RGB leaves the paper bare, so no plate is marked, yet the space itself is still
    // recorded, as the count check in the loop shows.
    cases.push_back({"RGB white", std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB),
                     {tint(1), tint(1), tint(1)}, {0, 0, 0, 0}});
    // Three equal components are a neutral gray and count as black alone. The red case below has
    // unequal components and marks all four plates.
    cases.push_back({"RGB gray", std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB),
                     {tint(.5), tint(.5), tint(.5)}, {0, 0, 0, 1}});
    cases.push_back({"RGB red", std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB),
                     {tint(1), 0, 0}, {1, 1, 1, 1}});
    // At 0.5 % the tint is too light to count as ink: neither the plate nor the space is recorded.
    // The next case, at 2 %, marks black.
    cases.push_back({"Black 0.5 %", separation("Black"), {tint(.005)}, {0, 0, 0, 0}});
    cases.push_back({"Black 2 %", separation("Black"), {tint(.02)}, {0, 0, 0, 1}});
    // The ink name All stands for every plate of a device in PDF, but it sets none of the four
    // process marks here.
    cases.push_back({"All", separation("All"), {tint(1)}, {0, 0, 0, 0}});
    // The yellow value 600 is about 0.9 % of 65536 and stays below the limit, so just cyan at 50 %
    // and black at 100 % are marked. Magenta is 0.
    cases.push_back({"CMYK", std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK),
                     {tint(.5), 0, 600, tint(1)}, {1, 0, 0, 1}});
    // In DeviceGray 1 is white, the reverse of a tint, so a full value paints no black.
    cases.push_back({"Gray white", std::make_unique<PDFCSpace>(PDFCSpace::kDeviceGray),
                     {tint(1)}, {0, 0, 0, 0}});
    for (Case& c : cases) {
        // A new maker for each case, because the marks of the document entry would add up across
        // cases.
        Maker m;
        m.maker.allocPageState(1, kPDFXAll);
        m.maker.noteColorSpace(*doc.tool, 0, *c.space, PreflightMaker::Overprint::Off,
                               PreflightMaker::OverprintMode::Zero, CosNewNull(), c.values.data(),
                               nullptr, PreflightMaker::Placement::OnPage);
        EXPECT_EQ(m.maker.inkedPlates[0], c.plates) << c.what;
        // With one page allocated, index 1 is the document entry. It has to take on the same marks
        // as page 0.
        EXPECT_EQ(m.maker.inkedPlates[1], c.plates) << c.what << " (document)";
        ASSERT_TRUE(m.maker.colorSpaceSets[0]) << c.what;
        // Black at 0.5 % is the one case in which the space is not added to the page's set.
        const bool recorded = m.maker.colorSpaceSets[0]->count() == 1;
        EXPECT_EQ(recorded, std::string(c.what) != "Black 0.5 %") << c.what;
    }
    // The same space twice is recorded once.
    Maker m;
    m.maker.allocPageState(1, kPDFXAll);
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    // No colour values are passed this time. The maker then can't tell which plates stay empty,
    // and the CMYK space counts as painting all four, as the last check of this block expects.
    m.maker.noteColorSpace(*doc.tool, 0, cmyk, PreflightMaker::Overprint::Off,
                           PreflightMaker::OverprintMode::Zero, CosNewNull(), nullptr, nullptr,
                           PreflightMaker::Placement::OnPage);
    m.maker.noteColorSpace(*doc.tool, 0, cmyk, PreflightMaker::Overprint::Off,
                           PreflightMaker::OverprintMode::Zero, CosNewNull(), nullptr, nullptr,
                           PreflightMaker::Placement::OnPage);
    EXPECT_EQ(m.maker.colorSpaceSets[0]->count(), 1);
    EXPECT_EQ(m.maker.inkedPlates[0], (std::array<uint8_t, 4>{1, 1, 1, 1}));
    // PDF/X levels.
    PDFCSpace rgb(PDFCSpace::kDeviceRGB), gray(PDFCSpace::kDeviceGray);
    // Plain DeviceRGB fits none of the PDF/X levels, whereas gray and a Separation over DeviceCMYK
    // fit all of them.
    EXPECT_EQ(PreflightMaker::pdfxLevelsOf(rgb), 0);
    EXPECT_EQ(PreflightMaker::pdfxLevelsOf(gray), kPDFXAll);
    EXPECT_EQ(PreflightMaker::pdfxLevelsOf(*separation("Gold")), kPDFXAll);
    // Process plates a space paints and the check flags.
    CheckItem flags;
    // The check asks for cyan, magenta and black. The colour below paints cyan, magenta and yellow
    // at 50 % and no black, so what both have in common is "Cyan, Magenta": yellow is painted but
    // not asked for, black is asked for but not painted.
    const int32_t on[4] = {1, 1, 0, 1};
    flags.setInts(4, on);
    char out[64];
    const int32_t cmykValues[4] = {tint(.5), tint(.5), tint(.5), 0};
    EXPECT_TRUE(listProcessPlates(out, sizeof out, cmyk, flags, cmykValues, nullptr));
    EXPECT_STREQ(out, "Cyan, Magenta");
    // White in DeviceGray paints no black. The buffer still holds the names from the call before,
    // so the empty string below shows that a call without a hit clears it.
    const int32_t white[1] = {65536};
    EXPECT_FALSE(listProcessPlates(out, sizeof out, gray, flags, white, nullptr));
    EXPECT_STREQ(out, "");
}

TEST(PreflightHelpers, BleedBoxWithinTheTrimBoxTolerance) {
    fptest::TempDir dir;
    const fs::path file = makeDocument(dir.path() / "bleed.pdf",
                                       {"600 800 trim=10,10,590,790 bleed=10.1,9.9,590.15,790",
                                        "600 800 trim=10,10,590,790 bleed=1,1,599,799",
                                        "600 800"});
    doctest::ToolOnFile t(file);
    Maker m;
    m.prepare(*t.tool);
    // getBleedBox compares with the trim boxes kept in the maker, and this test doesn't run the
    // geometry checks, so it fills them in itself.
    for (int p = 0; p < 3; ++p)
        t.tool->getPageBox(p, "TrimBox", m.maker.trimBoxes[static_cast<size_t>(p)].data());
    EXPECT_EQ(m.maker.getBleedBox(*t.tool, 0), nullptr);
    const double* bleed = m.maker.getBleedBox(*t.tool, 1);
    // An ASSERT, because the next line reads through the pointer. Index 2 is the right edge, as
    // boxes are stored as left, bottom, right, top.
    ASSERT_NE(bleed, nullptr);
    EXPECT_DOUBLE_EQ(bleed[2], 599);
    EXPECT_EQ(m.maker.getBleedBox(*t.tool, 2), nullptr);
}

TEST(PreflightDocumentChecks, FindingsPerDocument) {
    fptest::TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::string> document;
        // Fills in the blank profile of the case's own maker and runs before prepare().
        std::function<void(Maker&)> profile;
        std::vector<std::string> findings;
    } cases[] = {
        {"version in range",
         {"doc:version=1.7", "doc:creator=Page Writer 2", "doc:producer=x", "612 792"},
         [](Maker& m) {
             // Versions are pairs of major and minor number. A document at 1.7 meets both limits,
             // so the bounds themselves are allowed.
             m.checkInts(kGroupDocument, Check::PDFMin, 4, 0, {1, 7});
             m.checkInts(kGroupDocument, Check::PDFMax, 4, 0, {1, 7});
         },
         {}},
        {"version below",
         {"doc:version=1.6", "doc:creator=a", "doc:producer=b", "612 792"},
         [](Maker& m) {
             m.checkInts(kGroupDocument, Check::PDFMin, 4, 0, {1, 7});
             // A maximum with just a major number is incomplete and gives no finding, although the
             // document is at 1.6. The finding expected here comes from the minimum alone.
             m.checkInts(kGroupDocument, Check::PDFMax, 3, 0, {1});
         },
         {"0/0 4 PDF version 1.6 is below the minimum 1.7"}},
        {"version above",
         {"doc:version=1.7", "doc:creator=a", "doc:producer=b", "612 792"},
         [](Maker& m) { m.checkInts(kGroupDocument, Check::PDFMax, 3, 0, {1, 4}); },
         {"0/1 3 PDF version 1.7 is above the maximum 1.4"}},
        {"producer lists",
         {"doc:creator=Page Writer 2", "612 792"},
         [](Maker& m) {
             // The document has a creator but no producer, which is enough for the "not known"
             // finding. The list "writer" matches the creator. The list "page" occurs in the
             // creator as well, but no finding of the deny list is expected beside this one.
             m.check(kGroupDocument, Check::ProducerUnknown, 3);
             m.check(kGroupDocument, Check::ProducerIs, 4).setText("writer");
             m.check(kGroupDocument, Check::ProducerNot, 4).setText("page");
         },
         {"0/4 3 Creator or producer is not known"}},
        {"deny list",
         {"doc:creator=x", "doc:producer=PDF Distiller 9", "612 792"},
         [](Maker& m) {
             // Neither "x" nor "PDF Distiller 9" contains "acme", so the allow list reports. The
             // deny list finds "distiller" in spite of the empty entries and blanks around it, and
             // the message quotes the list exactly as it was typed.
             m.check(kGroupDocument, Check::ProducerIs, 3).setText("acme");
             m.check(kGroupDocument, Check::ProducerNot, 4).setText(" ; distiller , ");
         },
         {"0/2 3 Creator and producer are not in the list: acme",
          "0/3 4 Creator or producer is in the list:  ; distiller , "}},
        {"star accepts",
         {"612 792"},
         [](Maker& m) {
             // The document has neither creator nor producer. The star as an allow list accepts
             // that, and as a deny list it gives no finding either.
             m.check(kGroupDocument, Check::ProducerIs, 3).setText("*");
             m.check(kGroupDocument, Check::ProducerNot, 4).setText("*");
         },
         {}},
        {"size and count",
         {"doc:creator=a", "doc:producer=b", "612 792", "612 792"},
         [](Maker& m) {
             // A size check without a limit value has nothing to compare with and stays silent.
             m.check(kGroupDocument, Check::DocSize, 4);
             // The first value is the page count and the second the kind of comparison: 0 or no
             // value reports a count that is not equal, 2 one that is smaller and 3 one that is
             // greater. A finding means the condition holds, so {1, 3} reports two pages as
             // greater than 1. The spot colour counts further down use the same codes.
             m.checkInts(kGroupPage, Check::PNumber, 3, 0, {1});
         },
         {"2/9 3 Number of pages 2 is not equal to 1"}},
        {"count greater",
         {"doc:creator=a", "doc:producer=b", "612 792", "612 792"},
         [](Maker& m) { m.checkInts(kGroupPage, Check::PNumber, 3, 0, {1, 3}); },
         {"2/9 3 Number of pages 2 is greater than 1"}},
        {"count smaller",
         {"doc:creator=a", "doc:producer=b", "612 792", "612 792"},
         [](Maker& m) { m.checkInts(kGroupPage, Check::PNumber, 3, 0, {3, 2}); },
         {"2/9 3 Number of pages 2 is smaller than 3"}},
        {"no output intent",
         {"doc:creator=a", "doc:producer=b", "612 792"},
         [](Maker& m) { m.check(kGroupPDFX, Check::XNoOI, 4); },
         {"1/1 4 PDF/X output intent is missing"}},
        {"info entries without fix",
         {"612 792"},
         [](Maker& m) {
             // The action asks for a repair, but this is a run without fix-ups. The findings
             // therefore keep the severities 3, 3 and 4 given here.
             m.check(kGroupPDFX, Check::XTrapped, 3, kActApply);
             m.check(kGroupPDFX, Check::XTitle, 3, kActApply);
             m.check(kGroupPDFX, Check::XDate, 4, kActApply);
         },
         {"1/2 3 Trapping state is not set", "1/3 3 Document title is missing",
          "1/4 4 Document dates are missing"}},
        {"info entries present",
         {"doc:title=T", "doc:trapped=False", "doc:dates=1", "612 792"},
         [](Maker& m) {
             // The same three checks stay silent once the entries exist. Trapped=False also counts
             // as set, since the check asks for a stated trapping state and not for trapping.
             m.check(kGroupPDFX, Check::XTrapped, 3, kActApply);
             m.check(kGroupPDFX, Check::XTitle, 3, kActApply);
             m.check(kGroupPDFX, Check::XDate, 4, kActApply);
         },
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a file of its own.
        const fs::path file = makeDocument(dir.path() / ("doc" + std::to_string(n++) + ".pdf"),
                                           c.document);
        doctest::ToolOnFile t(file);
        Maker m;
        c.profile(m);
        m.prepare(*t.tool);
        // Changes are permitted here but fix-ups are off, so the outcome depends on the second of
        // these two alone.
        EXPECT_TRUE(m.maker.checkDocument(*t.tool, kMayChange, FixUps::Off, m.scratch, nullptr));
        EXPECT_EQ(joined(m.found()), joined(c.findings)) << c.what;
    }
}

TEST(PreflightDocumentChecks, FixRunSetsTrappedTitleAndDates) {
    fptest::TempDir dir;
    // The title is made from the file name. The extension goes when it is written entirely in
    // lower or upper case, so "Job.PDF" gives "Job" while "Job.Pdf" stays whole. A name that is
    // nothing but ".pdf" is kept, as the title would otherwise be empty. In the last name the
    // literal is split because the "b" would otherwise be read as a further digit of the hex
    // escape.
    struct Case {
        const char* fileName;
        const char* title;
    } cases[] = {
        {"Job.PDF", "/Title Job"},
        {"Job.Pdf", "/Title Job.Pdf"},
        {".pdf", "/Title .pdf"},
        // "Jöb" as UTF-16BE with its byte-order mark.
        {"J\xC3\xB6" "b.pdf", "/Title feff004a00f60062"},
    };
    for (const Case& c : cases) {
        const fs::path file = makeDocument(dir.path() / c.fileName, {"612 792"});
        const fs::path saved = dir.path() / "saved.pdf";
        {
            // The inner block closes the document and drops the maker before qpdf and pikepdf read
            // the saved copy.
            doctest::ToolOnFile t(file);
            Maker m;
            // The value 1 asks for Trapped to be set to True, which the read-back below looks for.
            m.checkInts(kGroupPDFX, Check::XTrapped, 3, kActApply, {1});
            m.check(kGroupPDFX, Check::XTitle, 3, kActApply);
            m.check(kGroupPDFX, Check::XDate, 4, kActApply);
            m.prepare(*t.tool);
            m.maker.checkDocument(*t.tool, kMayChange, FixUps::Applied, m.scratch, nullptr);
            // A finding that was repaired is reported with severity 1 in place of the 3, 3 and 4
            // set above.
            EXPECT_EQ(joined(m.found()), "1/2 1 Trapping state is not set\n"
                                         "1/3 1 Document title is missing\n"
                                         "1/4 1 Document dates are missing\n")
                << c.fileName;
            doctest::saveCopy(*t.tool, saved);
        }
        EXPECT_EQ(doctest::checkAll(saved), "");
        const std::string back = readBack(saved);
        // The line break is part of the search. Without it "/Title Job" would also be found in
        // "/Title Job.Pdf".
        EXPECT_TRUE(has(back, std::string(c.title) + "\n")) << c.fileName << "\n" << back;
        EXPECT_TRUE(has(back, "/Trapped /True\n")) << back;
        // The rest of the date is the time of the run, so the test compares just the prefix.
        EXPECT_TRUE(has(back, "/CreationDate D:")) << back;
    }
    // Severity information never repairs.
    const fs::path file = makeDocument(dir.path() / "info.pdf", {"612 792"});
    doctest::ToolOnFile t(file);
    Maker m;
    // The action asks for a repair just as in the cases above. The information severity alone
    // holds it back, and the message keeps severity 2.
    m.check(kGroupPDFX, Check::XTrapped, kSevInfo, kActApply);
    m.prepare(*t.tool);
    m.maker.checkDocument(*t.tool, kMayChange, FixUps::Applied, m.scratch, nullptr);
    EXPECT_EQ(joined(m.found()), "1/2 2 Trapping state is not set\n");
    // Asks the document itself, because the message would not show whether the entry had been
    // written.
    EXPECT_EQ(t.tool->getTrapped(), 2);
}

TEST(PreflightGeometryChecks, FindingsAndRepairsPerPage) {
    fptest::TempDir dir;
    // Severity 0 doesn't stop a fix run from turning pages: with the angle 270 a page at 180
    // degrees ends at 0 with its media box swapped to 800 by 600, without a message, while the
    // angle 0 leaves a rotated page alone. A crop box 0.05 pt off the media box counts as equal,
    // and the fix run drops it silently.
    struct Case {
        const char* what;
        // One page as kMakeDocument reads it. Margins for a missing trim box go left, bottom,
        // right, top: 10, 20, 30, 40 on 600 x 800 give 10, 20, 570, 760. On a 20 x 20 page margins
        // of 10 leave no area, so nothing is written and the finding keeps its severity 3. A
        // wanted trim size is centred: 500 x 600 on 700 x 900 starts at (700 - 500) / 2 = 100 and
        // (900 - 600) / 2 = 150.
        std::string page;
        bool fix;
        std::function<void(Maker&)> profile;
        // A repaired finding shows severity 1, an open one the severity from the profile. Sizes
        // match in either direction, so an 841.89 x 595.276 trim box passes as 595.276 x 841.89,
        // and a nominal size of 0.05 pt is too small to be compared at all.
        std::vector<std::string> findings;
        std::vector<std::string> after; // lines the read-back holds
        // The PDF/X levels left to page 0, which starts with kPDFXAll. They drop to 0 when the
        // trim box is still missing, when trim and art box stand side by side or when a printable
        // annotation remains on the page. This happens even with the matching check off, and a
        // repair keeps the levels.
        int pdfx;
    } cases[] = {
        {"rotation removed", "600 800 rotate=90 trim=0,0,600,700", true,
         [](Maker& m) { m.check(kGroupPage, Check::PRotate, 4, kActRemove); },
         {"2/0 1 Page rotation of 90 degrees removed"}, {"0 /Rotate 0.0"}, kPDFXAll},
        {"rotation reported", "600 800 rotate=90 userunit=2 trim=0,0,600,700", false,
         [](Maker& m) { m.check(kGroupPage, Check::PRotate, 4, kActRemove); },
         {"2/0 4 Page is rotated by 90 degrees"}, {"0 /Rotate 90.0", "0 /UserUnit 2.0"},
         kPDFXAll},
        {"angle turns", "600 800 rotate=180 trim=0,0,600,700", true,
         [](Maker& m) { m.checkInts(kGroupPage, Check::PRotate, 0, 0, {270}); },
         {}, {"0 /Rotate 0.0", "0 /MediaBox [0.0, 0.0, 800.0, 600.0]"}, kPDFXAll},
        {"angle 0 keeps", "600 800 rotate=90 trim=0,0,600,700", true,
         [](Maker& m) { m.checkInts(kGroupPage, Check::PRotate, 0, 0, {0}); },
         {}, {"0 /Rotate 90.0"}, kPDFXAll},
        {"crop equal within tolerance", "600 800 crop=0.05,0,600,800 trim=0,0,600,700", true,
         [](Maker& m) { m.check(kGroupPage, Check::PMediaCrop, 4, kActChange); },
         {}, {"0 /CropBox None"}, kPDFXAll},
        {"media to crop", "600 800 crop=10,10,590,790 trim=20,20,580,700", true,
         [](Maker& m) { m.check(kGroupPage, Check::PMediaCrop, 4, kActChange); },
         {"2/5 1 Media box differs from the crop box"},
         {"0 /MediaBox [10.0, 10.0, 590.0, 790.0]", "0 /CropBox None"}, kPDFXAll},
        {"crop to trim", "600 800 crop=10,10,590,790", true,
         [](Maker& m) { m.check(kGroupPage, Check::PMediaCrop, 4, kActRemove); },
         {"2/5 1 Media box differs from the crop box"},
         {"0 /MediaBox [0.0, 0.0, 600.0, 800.0]", "0 /TrimBox [10.0, 10.0, 590.0, 790.0]"},
         kPDFXAll},
        {"trim set too small", "20 20", true,
         [](Maker& m) { m.check(kGroupPage, Check::PTrimSet, 3, kActApply, {10, 10, 10, 10}); },
         {"2/1 3 Trim box is missing"}, {"0 /TrimBox None"}, 0},
        {"trim set", "600 800", true,
         [](Maker& m) { m.check(kGroupPage, Check::PTrimSet, 3, kActApply, {10, 20, 30, 40}); },
         {"2/1 1 Trim box is missing"}, {"0 /TrimBox [10.0, 20.0, 570.0, 760.0]"}, kPDFXAll},
        {"A4 landscape", "841.89 595.276 trim=0,0,841.89,595.276", false,
         [](Maker& m) { m.check(kGroupPage, Check::PTrimSize, 4, 0, {595.276, 841.89}); },
         {}, {}, kPDFXAll},
        {"smaller", "600 600 trim=0,0,600,600", false,
         [](Maker& m) {
             // Six values: the two sides and two more reals from check(), then two whole numbers
             // added by setInt. The page is 600 pt high and the nominal size 700, which makes it
             // smaller although its width of 600 is more than 500.
             CheckItem& c = m.check(kGroupPage, Check::PTrimSize, 4, 0, {500, 700, 0, 0});
             c.setInt(1, 4, 6);
             c.setInt(2, 5, 6);
             // Unit 2 writes sizes in points. The blank profile writes millimetres, so the "trim
             // size placed" case reports 700 pt as 700 x 25.4 / 72 = 246.94 mm. The unit has to be
             // set before prepare() copies it.
             m.maker.profile().lengthUnit = 2;
         },
         {"2/2 4 Trim size 600.00 x 600.00 pt is smaller than 500.00 x 700.00 pt"}, {},
         kPDFXAll},
        {"tiny nominal", "600 600 trim=0,0,600,600", false,
         [](Maker& m) { m.check(kGroupPage, Check::PTrimSize, 4, 0, {0.05, 0.05}); },
         {}, {}, kPDFXAll},
        {"trim size placed", "700 900", true,
         [](Maker& m) { m.check(kGroupPage, Check::PTrimSize, 4, kActApply, {500, 600}); },
         {"2/2 1 Trim size 246.94 x 317.50 mm is not 176.39 x 211.67 mm"},
         {"0 /TrimBox [100.0, 150.0, 600.0, 750.0]"}, kPDFXAll},
        {"trim and art without fix", "600 800 trim=0,0,600,700 art=10,10,590,690", false,
         [](Maker& m) { m.check(kGroupPage, Check::PPDFXBox, 3, kActApply); },
         {"2/6 3 Page boxes are not PDF/X compliant"}, {"0 /ArtBox [10.0, 10.0, 590.0, 690.0]"},
         0},
        {"trim and art, check off", "600 800 trim=0,0,600,700 art=10,10,590,690", false,
         [](Maker&) {}, {}, {}, 0},
        {"art removed", "600 800 trim=0,0,600,700 art=10,10,590,690", true,
         [](Maker& m) { m.check(kGroupPage, Check::PPDFXBox, 3, kActApply); },
         {"2/6 1 Page boxes are not PDF/X compliant"}, {"0 /ArtBox None"}, kPDFXAll},
        {"trim beyond crop on three sides", "600 800 trim=5,5,600,700 crop=4,6,599,701", false,
         [](Maker& m) { m.check(kGroupPage, Check::PPDFXBox, 3, kActApply); },
         {}, {}, kPDFXAll},
        {"orientation", "800 600 trim=0,0,800,600", true,
         [](Maker& m) { m.checkInts(kGroupPage, Check::POrientation, 3, kActApply, {2}); },
         {"2/4 1 Page is not portrait"}, {"0 /Rotate 0.0", "0 /MediaBox [0.0, 0.0, 600.0, 800.0]"},
         kPDFXAll},
        {"annotations removed", "600 800 trim=0,0,600,800 annot=link@10,10,50,50", true,
         [](Maker& m) { m.check(kGroupContent, Check::OAnnot, 3, kActRemove); },
         {"6/7 1 Annotations removed"}, {}, kPDFXAll},
        {"annotations kept in a run without fix-ups",
         "600 800 trim=0,0,600,800 annot=text@10,10,50,50", false,
         [](Maker& m) { m.check(kGroupContent, Check::OAnnot, 3, kActRemove); },
         {"6/7 3 Page has annotations or actions"}, {"0 annot /Text 4"}, 0},
        {"print flag goes in a fix run", "600 800 trim=0,0,600,800 annot=text@700,700,750,750",
         true, [](Maker&) {}, {}, {"0 annot /Text 0"}, kPDFXAll},
        {"pop-up outside counts nothing", "600 800 trim=0,0,600,800 annot=popup@10,10,50,50",
         false, [](Maker& m) { m.check(kGroupContent, Check::OAnnot, 3); }, {}, {}, kPDFXAll},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file =
            makeDocument(dir.path() / ("page" + std::to_string(n) + ".pdf"), {c.page});
        // The counter moves on here, after the page file took its number, so both files of a case
        // share it.
        const fs::path saved = dir.path() / ("saved" + std::to_string(n++) + ".pdf");
        // Read from the untouched file, as the reference for the runs without fix-ups.
        const std::string before = readBack(file);
        {
            doctest::ToolOnFile t(file);
            Maker m;
            c.profile(m);
            m.prepare(*t.tool);
            EXPECT_TRUE(
                m.maker.checkPageGeometry(*t.tool, 0, fixUps(c.fix), m.scratch, PageChecks::On));
            EXPECT_EQ(joined(m.found()), joined(c.findings)) << c.what;
            // The flags come from the maker's page state, not from the messages, which is how the
            // cases with a check turned off can still expect 0.
            EXPECT_EQ(m.maker.pdfxFlags[0], c.pdfx) << c.what;
            // Saved in runs without fix-ups too, since the comparison below needs a written copy
            // of those as well.
            doctest::saveCopy(*t.tool, saved);
        }
        EXPECT_EQ(doctest::checkAll(saved), "") << c.what;
        const std::string back = readBack(saved);
        // These lines name just the entries a case is about. Other entries of the page are not
        // compared in a fix run.
        for (const std::string& line : c.after) {
            EXPECT_TRUE(has(back, line + "\n")) << c.what << ": " << line << "\n" << back;
        }
        // Compares the complete read-back, so a changed box, rotation, user unit, annotation or
        // info entry fails here even if the case lists no line for it.
        if (!c.fix) {
            EXPECT_EQ(back, before) << c.what << ": a run without fix-ups";
        }
    }
}

// Page 2 (index 1) is landscape where the first page is portrait and gets the orientation finding,
// but its trim size has the same two sides and passes as equal. The last page is square: it counts
// as neither orientation and differs in trim size alone.
TEST(PreflightGeometryChecks, SeparatedPagesAndTheFirstPageComparisons) {
    fptest::TempDir dir;
    const fs::path file =
        makeDocument(dir.path() / "pages.pdf",
                     {"600 800 trim=0,0,600,800", "800 600 trim=0,0,800,600",
                      "600 800 trim=0,0,600,800", "500 500 trim=0,0,500,500"});
    doctest::ToolOnFile t(file);
    Maker m;
    // The value 0 compares each page with the first one. The value 2 in the repair cases above
    // asks for portrait.
    m.checkInts(kGroupPage, Check::POrientation, 3, 0, {0});
    m.check(kGroupPage, Check::PTrimSame, 4);
    m.maker.profile().lengthUnit = 2;
    m.prepare(*t.tool);
    // Page 0 has to be checked first, because the later pages are measured against what it had.
    for (int p = 0; p < 4; ++p)
        m.maker.checkPageGeometry(*t.tool, p, FixUps::Off, m.scratch, PageChecks::On);
    EXPECT_EQ(joined(m.found()),
              "2/4 3 Page orientation differs from the first page\n"
              "2/3 4 Trim size 500.00 x 500.00 pt differs from the first page's 600.00 x "
              "800.00 pt\n");
    // None of the pages carries separation information, so no page may be counted as a separated
    // one.
    EXPECT_EQ(m.maker.separatedPageCount, 0);
}

TEST(PreflightChecks, HostileEntriesGiveFindingsNotCrashes) {
    fptest::TempDir dir;
    const fs::path file = dir.path() / "hostile.pdf";
    // Writes entries of the wrong type, length or range, which the page descriptions of
    // kMakeDocument can't express: a rotation of 45 degrees, a negative user unit, a name in place
    // of the annotation array, a crop box of three numbers, boxes with strings or huge values.
    const auto made = python(R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
for i in range(5):
    pdf.add_blank_page(page_size=(600, 800))
p = [pg.obj for pg in pdf.pages]
p[0].Rotate = 45
p[0].UserUnit = -1
p[0].TrimBox = Array([600, 800, 0, 0])
p[0].Annots = Name('/Bogus')
p[1].Rotate = -90
p[1].UserUnit = 0
p[1].CropBox = Array([0, 0, 100])
p[1].Annots = Array([5, Dictionary(Subtype=Name.Text), Dictionary(Rect=Array([String('a'), 1, 2, 3]))])
p[2].ArtBox = Array([String('x'), 0, 10, 10])
p[2].BleedBox = Array([1e30, -1e30, 1e30, 1e30])
p[3].TrimBox = Array([0, 0, 0, 0])
p[4].Rotate = 1000000000
pdf.trailer.Info = pdf.make_indirect(Dictionary(Title=5, Creator=Array([1]), Trapped=String('True')))
pdf.save(sys.argv[1])
)PY",
                             {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (bool fix : {false, true}) {
        // Opened afresh for both runs. The results go to other files, so the second run starts
        // from the same damaged entries as the first.
        doctest::ToolOnFile t(file);
        Maker m;
        // Switches on all checks of all groups, with a repair asked for and no values, so checks
        // that expect values meet an empty list as well.
        for (int g = 0; g < kGroupCount; ++g)
            for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i)
                m.check(g, i, kSevError, kActApply);
        // These four come after the loop, since check() empties an item before it sets it. They
        // give the repairs something to work with, among it margins of a million points in both
        // directions that fit no page.
        m.checkInts(kGroupPage, Check::PRotate, kSevError, kActApply, {90});
        m.check(kGroupPage, Check::PTrimSize, kSevError, kActApply, {500, 700});
        m.check(kGroupPage, Check::PTrimSet, kSevError, kActForce, {1e6, -1e6, 1e6, 1e6});
        m.checkInts(kGroupContent, Check::OAnnot, kSevError, kActRemove, {7});
        m.prepare(*t.tool);
        m.maker.checkDocument(*t.tool, kMayChange, fixUps(fix), m.scratch, nullptr);
        // A damaged entry may lead to a finding but must not end the check of the page, so the
        // call has to return true for all five pages.
        for (int p = 0; p < t.tool->numPages(); ++p)
            EXPECT_TRUE(
                m.maker.checkPageGeometry(*t.tool, p, fixUps(fix), m.scratch, PageChecks::On));
        // Which findings appear is left open. The test asks for at least one, and for a saved file
        // that qpdf accepts.
        EXPECT_FALSE(m.found().empty());
        const fs::path saved = dir.path() / (fix ? "fixed.pdf" : "kept.pdf");
        doctest::saveCopy(*t.tool, saved);
        EXPECT_EQ(costest::qpdfCheck(saved), "") << (fix ? "fix run" : "run without fix-ups");
    }
}

TEST(PreflightPreparation, DocumentInkTableOfTheCheckedRecordsAndPageInks) {
    fptest::TempDir dir;
    const fs::path file = dir.path() / "records.pdf";
    // Page i paints in "Spot i" (a Separation over DeviceCMYK).
    const auto made = python(R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
for i in range(6):
    page = pdf.add_blank_page(page_size=(200, 200))
    f = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                   C1=Array([0, 0.5, 1, 0]), N=1)
    cs = Array([Name.Separation, Name('/Spot%d' % i), Name.DeviceCMYK, f])
    page.obj.Resources = Dictionary(ColorSpace=Dictionary(CS0=cs))
    page.obj.Contents = pdf.make_stream(b'/CS0 cs 1 scn 10 10 100 100 re f')
pdf.save(sys.argv[1])
)PY",
                             {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    doctest::ToolOnFile t(file);
    // The root has to exist before page ranges can be hung below it.
    ASSERT_TRUE(t.tool->createDPartRoot());
    ASSERT_TRUE(t.tool->addDPartRange(0, 1));
    // Added before the range 2 to 3 on purpose of the test: the records stand in the order they
    // were added, so the first two cover pages 0, 1, 4 and 5.
    ASSERT_TRUE(t.tool->addDPartRange(4, 5));
    ASSERT_TRUE(t.tool->addDPartRange(2, 3));
    std::unique_ptr<DPartNode> records = t.tool->readDPartTree();
    ASSERT_TRUE(records);
    Maker m;
    m.prepare(*t.tool);
    // The colour book knows Spot4 as a die line.
    auto lookup = [](const char* name, void*) -> std::unique_ptr<SColor> {
        // Returns null for a name the book doesn't know, and the ink then stays as the page
        // defines it. For Spot4 it hands over a new colour that the caller owns.
        if (std::strcmp(name, "Spot4") != 0)
            return nullptr;
        auto found = std::make_unique<SColor>(name, kColorDieline, 0, nullptr, 0);
        found->setAlias("Cut");
        return found;
    };
    // The limit of 2 takes the first two records, so the inks of pages 2 and 3 must not show up. A
    // limit counted in page order would give Spot2 and Spot3 in place of Spot4 and Spot5.
    SColTable* table = m.maker.buildDocumentInkTable(t.tool.get(), records.get(), 2, lookup,
                                                     nullptr);
    ASSERT_NE(table, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < table->getCount(); ++i)
        names.push_back(table->at(i)->getName());
    // Sorted because the order of the inks in the table is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Spot0", "Spot1", "Spot4", "Spot5"}));
    const SColor* cut = table->find("Spot4");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getType(), kColorDieline);
    EXPECT_STREQ(cut->getAlias(), "Cut");
    EXPECT_EQ(cut->getLayer(), 1);
    // A page's inks: its flagged process plates, then its table, with the document's settings;
    // die lines are not output when asked.
    m.maker.inkedPlates[4] = {0, 0, 0, 1};
    // The page's own table says Spot4 is a normal ink. The document table says die line, and the
    // checks below show that the document's setting wins.
    m.maker.pageInks[4] = std::make_unique<SColTable>(4);
    m.maker.pageInks[4]->add(std::make_unique<SColor>("Spot4", kColorNormal, 0, nullptr, 0));
    SColTable page(4);
    m.maker.collectPageInks(page, 4, PreflightMaker::DieLines::Marked);
    // One flagged process plate plus one ink of the page's table. An ASSERT, since the next lines
    // read both entries.
    ASSERT_EQ(page.getCount(), 2);
    EXPECT_STREQ(page.at(0)->getName(), "Black");
    EXPECT_EQ(page.at(1)->getType(), kColorDieline);
    // Follows from DieLines::Marked in the call above, which takes die lines out of the output but
    // keeps them in the list.
    EXPECT_EQ(page.at(1)->getOutput(), kOutputIgnore);
    // Without a document and records there is no table, and the call has to give null.
    EXPECT_EQ(m.maker.buildDocumentInkTable(nullptr, nullptr, 0, nullptr, nullptr), nullptr);
}

TEST(PreflightDocumentChecks, OutputIntentAndItsProfileFingerprint) {
    fptest::TempDir dir;
    const fs::path profile = fptest::binaryDir() / "resources" / "profiles" / "FOGRA39_coated.icc";
    // Writes one PDF/X output intent. The second argument is the path of the ICC profile to embed,
    // or "-" for an intent that names its condition but holds no profile.
    const char* const makeIntent = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 200))
intent = Dictionary(Type=Name.OutputIntent, S=Name.GTS_PDFX,
                    OutputConditionIdentifier=String('FOGRA39'))
if sys.argv[2] != '-':
    intent.DestOutputProfile = pdf.make_stream(open(sys.argv[2], 'rb').read(), N=4)
pdf.Root.OutputIntents = Array([intent])
pdf.save(sys.argv[1])
)PY";
    struct Case {
        const char* what;
        bool embed;
        // The list the output intent is compared with. In the last case "Nothing" doesn't fit
        // either, yet the missing profile is the one finding expected.
        const char* list;
        std::vector<std::string> findings;
    } cases[] = {
        {"embedded, listed", true, "*", {}},
        {"embedded, not listed", true, "Nothing;Else",
         {"1/6 3 The output intent is not in the list: Nothing;Else"}},
        {"not embedded", false, "Nothing", {"1/1 4 The PDF/X output intent holds no profile"}},
    };
    // An ICC profile starts with a header of 128 bytes, and that is all the fingerprint is
    // computed from.
    std::vector<char> header(128);
    {
        FILE* f = std::fopen(profile.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(header.data(), 1, 128, f), 128u);
        std::fclose(f);
    }
    // The expected number comes from the file on disk, so the test shows that the profile read
    // back out of the PDF has the same header.
    const int32_t expected = iccProfileIdNumber(reinterpret_cast<const uint8_t*>(header.data()));
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir.path() / ("intent" + std::to_string(n++) + ".pdf");
        const auto made =
            python(makeIntent, {file.string(), c.embed ? profile.string() : std::string("-")});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        doctest::ToolOnFile t(file);
        Maker m;
        m.check(kGroupPDFX, Check::XNoOI, 4);
        m.check(kGroupPDFX, Check::XOINot, 3).setText(c.list);
        m.prepare(*t.tool);
        m.maker.checkDocument(*t.tool, kMayChange, FixUps::Off, m.scratch, nullptr);
        EXPECT_EQ(joined(m.found()), joined(c.findings)) << c.what;
        // Without an embedded profile the fingerprint stays 0.
        EXPECT_EQ(m.maker.outputProfileFingerprint, c.embed ? expected : 0) << c.what;
    }
}

TEST(PreflightColourChecks, DocumentSpotNumberConflictsAndMultipleDefinitions) {
    costest::bindHost();
    // Makes an ink table from name and type pairs, so a case needs no document.
    auto inks = [](std::vector<std::pair<const char*, int>> list) {
        auto table = std::make_unique<SColTable>(20);
        for (const auto& [name, type] : list)
            table->add(std::make_unique<SColor>(name, type, 0, nullptr, 0));
        return table;
    };
    struct Case {
        const char* what;
        // The last three values choose which kinds are counted, and a kind left out is off: {1, 2}
        // counts no ink, and 0 is smaller than 1. A count of 0 lowers the finding to information,
        // severity 2, although the check is set to an error.
        std::vector<int32_t> values; // Count, Compare, Normal, Transp, Dieline
        std::vector<std::string> findings;
    } cases[] = {
        {"greater", {4, 3, 1, 1, 1}, {"5/10 4 Number of spot colours 5 is greater than 4"}},
        {"not greater", {5, 3, 1, 1, 1}, {}},
        {"count 0 is information",
         {0, 0, 1, 1, 1},
         {"5/10 2 Number of spot colours 5 is not equal to 0"}},
        {"normal inks only", {3, 0, 1, 0, 0}, {}},
        {"die lines only", {1, 1, 0, 0, 1}, {"5/10 4 Number of spot colours 1 is equal to 1"}},
        {"kinds absent count as off",
         {1, 2},
         {"5/10 4 Number of spot colours 0 is smaller than 1"}},
    };
    for (const Case& c : cases) {
        Maker m;
        m.checkInts(kGroupColor, Check::CSpotNumber, kSevError, 0, c.values);
        // Allocates the state by hand in place of prepare(), which needs an open document.
        m.maker.allocPageState(1, kPDFXAll);
        m.maker.newStore(1);
        // Five inks in all. With normal inks alone the count is 3, because the opaque Varnish
        // counts with Gold and Silver. Glass is the one transparent ink and Cut the one die line.
        m.maker.documentInks = inks({{"Gold", kColorNormal},
                                     {"Silver", kColorNormal},
                                     {"Varnish", kColorOpaque},
                                     {"Glass", kColorTransparent},
                                     {"Cut", kColorDieline}});
        m.maker.checkDocumentSpots(m.scratch);
        EXPECT_EQ(joined(m.found()), joined(c.findings)) << c.what;
    }

    // An alias that names another ink of the table; two different definitions of Gold.
    fptest::TempDir dir;
    NewDoc doc(dir.path() / "spots.pdf", dir.path());
    const double box[4] = {0, 0, 100, 100};
    ASSERT_GE(doc.tool->createPage(box, -1), 0);
    ASSERT_GE(doc.tool->createPage(box, 0), 0);
    CosDoc cos = doc.tool->getCosDoc();
    // Makes a Separation named Gold whose full tint is the given magenta with 100 % yellow. Two
    // calls with different magenta values define the same ink name in two ways.
    auto gold = [&](double magenta) {
        CosObj a = CosNewArray(cos, false, 4);
        CosArrayPut(a, 0, CosNewName(cos, false, ASAtomFromString("Separation")));
        CosArrayPut(a, 1, CosNewName(cos, false, ASAtomFromString("Gold")));
        CosArrayPut(a, 2, CosNewName(cos, false, ASAtomFromString("DeviceCMYK")));
        CosObj f = CosNewDict(cos, false, 5);
        CosDictPutKeyString(f, "FunctionType", CosNewInteger(cos, false, 2));
        CosDictPutKeyString(f, "N", CosNewInteger(cos, false, 1));
        const double d[2] = {0, 1}, c0[4] = {0, 0, 0, 0}, c1[4] = {0, magenta, 1, 0};
        CosDictPutKeyString(f, "Domain", pdfNewNumberArray(cos, 2, d, CosStorage::Direct));
        CosDictPutKeyString(f, "C0", pdfNewNumberArray(cos, 4, c0, CosStorage::Direct));
        CosDictPutKeyString(f, "C1", pdfNewNumberArray(cos, 4, c1, CosStorage::Direct));
        CosArrayPut(a, 3, f);
        auto space = std::make_unique<PDFCSpace>();
        space->read(ASAtomFromString("Gold"), a);
        return space;
    };
    // The second page's magenta is compared with 0.3 on the first page: equal, 0.005 away and 0.5
    // away. A difference of 0.005 still passes as the same definition.
    for (double other : {0.3, 0.305, 0.8}) {
        Maker m;
        m.check(kGroupColor, Check::CSpotConflict, kSevWarning);
        m.check(kGroupColor, Check::CSpotMultiple, kSevError);
        m.maker.allocPageState(2, kPDFXAll);
        m.maker.newStore(2);
        m.maker.documentInks = inks({{"Gold", kColorNormal}, {"Gold 2", kColorNormal}});
        // The alias points at another ink of the same table, which is what the conflict check
        // reports. It doesn't depend on the pages, so the finding is expected in all three rounds.
        m.maker.documentInks->find("Gold 2")->setAlias("Gold");
        // Full tint, so that the space is recorded; a tint as light as 0.5 % would be passed over.
        const int32_t full[1] = {65536};
        m.maker.noteColorSpace(*doc.tool, 0, *gold(0.3), PreflightMaker::Overprint::Off,
                               PreflightMaker::OverprintMode::Zero, CosNewNull(), full, nullptr,
                               PreflightMaker::Placement::OnPage);
        // The second definition goes to the other page, so a difference can be found only by
        // comparing the spaces across pages.
        m.maker.noteColorSpace(*doc.tool, 1, *gold(other), PreflightMaker::Overprint::Off,
                               PreflightMaker::OverprintMode::Zero, CosNewNull(), full, nullptr,
                               PreflightMaker::Placement::OnPage);
        m.maker.checkDocumentSpots(m.scratch);
        std::string expected = "5/8 3 Spot colour Gold 2 conflicts with Gold\n";
        // The limit of 0.31 lies between 0.305 and 0.8, so just the last round expects the second
        // finding. It stands after the conflict because the comparison depends on the order.
        if (other > 0.31)
            expected += "5/9 4 Spot colour Gold is defined several times\n";
        EXPECT_EQ(joined(m.found()), expected) << other;
    }
}
